// Channels named by reference (a channel file or a directory name), their
// target and node settings.
#pragma once

#include <windows.h>

#include <string>

#include "ncbind.h"

// Whether a text names a channel: a channel file ("...chn", case as written)
// or a directory distinguished name.
int IsChannelReference(const char* text);
HCHANNEL SelectChannelDirectly(const char* reference, unsigned openFlags);
HCHANNEL SelectChannelParam(const char* parameters);
char* GetChannelConfigByName(const char* reference);
// The channel the user picks in the naming module's selection dialog: a
// copy of its CHANNEL_ID (freed with free), null when none was chosen.
char* SelectChannelConfig(HWND owner);
char* GetChannelIdText(const char* reference);
int GetChannelNameOf(const char* reference, char* buffer, int length);
int GetTargetIndexOf(HCHANNEL channel);
int GetTargetIndexByName(const char* reference);
const char* GetNodeLabel(int index);
int GetNodeSelection(HCHANNEL channel);
int SetNodeSelection(HCHANNEL channel, int value);
int SetNodeByName(const char* reference, int value);
// The type id of the channel's target layer (usage record), 0 without one.
int GetTargetTypeOf(HCHANNEL channel);

// Builds a driver configuration text from a parameter text: each pair
// key=value becomes keyword.key="value". 0 when a pair is malformed or a
// key or value holds a double quote.
int BuildDriverConfig(const char* keyword, const char* parameters, std::string& config);
