// The host callbacks the plug-ins get in their init block, in
// plugincallbacks.cpp.
#pragma once

#include "plugins.h"

class TPluginHost;

// Fills the init block of a plug-in just before its PLInit.
void BuildPluginInit(TPlugin* plugin, PLInitData* data);
// The program that holds the plug-ins while they are loaded, or null.
TPluginHost* CurrentPluginHost();
