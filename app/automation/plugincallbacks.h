// The host callbacks the plug-ins get in their init block
// (plugincallbacks.cpp), and the state they keep: the script plug-in bound
// to each channel with its context record.
#pragma once

#include "plugins.h"

class TIOWin;
class TPluginHost;

// Fills the init block of a plug-in just before its PLInit.
void BuildPluginInit(TPlugin* plugin, PLInitData* data);
// The program that holds the plug-ins while they are loaded, or null.
TPluginHost* CurrentPluginHost();
// The channel handle and the anchor page of the sheet being built while the
// plug-ins are asked for pages, else null.
void* CurrentPluginSheetChannel();
void* CurrentPluginSheetAnchor();

// The channel's script plug-in and its context record; null when none is
// bound.
TPlugin* ChannelScriptPlugin(TIOWin* win);
QvScriptContext* ChannelScriptContext(TIOWin* win);
// The record's variables flag: 1 unless the channel's setup, or a
// script's OPTION -VAR, turned references in plain lines off.
int ScriptVariablesOn(TIOWin* win);
// A plug-in going, or a channel window: their bindings end and the
// records are freed.
void ForgetScriptRegistrations(TPlugin* plugin);
void ForgetChannelScript(TIOWin* win);

extern "C" {
// The callbacks, also exported from the program under their decorated
// names (_PLEnumPlugin@8, ...).
int WINAPI PLEnumPlugin(int index, PLInfo* info);
int WINAPI PLGetWindowInfo(void* window, QvWindowInfo* info);
int WINAPI PLGetChannelInfo(void* window, QvChannelInfo* info);
int WINAPI PLNewWindow(void* plugin, QvWindowCreate* create);
int WINAPI PLGetFreeValue(void* plugin, int code);
int WINAPI PLGetAttr(int index, void* window);
int WINAPI PLRegisterScript(void* plugin, void* window, void* context, int reg);
int WINAPI PLScriptCommand(void* plugin, QvScriptContext* context, int code, int number, const char* text);
int WINAPI PLScriptCommand2(void* plugin, QvScriptContext* context, int code, int value, void* data);
int WINAPI PLNewMenu(void* menu);
int WINAPI PLShowDoc2(int channel, const char* text, DWORD value, DWORD type);
int WINAPI PLFetchDoc(int channel, const char* text, char* buffer, int size);
int WINAPI PLGetLine(void* window, int line, char* buffer);
int WINAPI PLAddUserMsg(void* window, const QvUserMsg* message);
int WINAPI PLGetFileInfo(int type, char* buffer, int size);
int WINAPI PLExecute(int code, int channel, const char* text);
int WINAPI PLGetProp(int channel, const GUID* guid, int index, void* buffer, int size);
int WINAPI PLPutProp(int channel, const GUID* guid, int index, const void* data, int size);
int WINAPI PLAddPropertyPage(void* sheet, const QvPropertyPage* page);
}
