// The entry kit every plug-in links: it exports the 19 PL entry points the
// program binds by name, checks the information and init calls, keeps the
// host's callbacks and forwards each entry point to the plug-in's own Qv
// handler. The plug-in supplies all 19 handlers (the groups it has no use
// for may come from tellarc_plquiet) and reaches the host only through the
// wrappers below.
#pragma once

#include <windows.h>

#include "plrecords.h"

// ---- the handlers each plug-in supplies
// 1 when the host name is "Tellarc" and the record is filled.
int QvGetPluginInfo(PLInfo* info, const char* host);
int QvInitPlugin(HINSTANCE hostInstance, HWND mainWindow, DWORD hostVersion);
int QvDonePlugin(DWORD word);
int QvNotifyPlugin(DWORD code, void* window, int channel, DWORD extra);
int QvPluginWindowProc(DWORD word);
int QvHasReceived(int channel, const char* line, int kind);
int QvErrorReceived(int channel, const char* error, const char* command, const char* fault, int kind);
// 0 stops the line.
int QvWillSend(int channel, const char* line, int kind);
int QvLineAttr2(const char* line, DWORD* attributes, DWORD length, DWORD flags);
int QvDdeRequest(DWORD channel, DWORD item, DWORD name);
int QvDdeExecute(DWORD channel, DWORD command, DWORD parameter);
int QvScriptEvent(QvScriptContext* context, int event);
int QvScriptSend(QvScriptContext* context, const char* line, int length);
int QvScriptCheck(QvScriptContext* context);
int QvScriptReceived(QvScriptContext* context, const char* line, int length);
int QvScriptLabel(DWORD context, DWORD line, DWORD label, DWORD buffer);
int QvScriptBreakPoint(QvScriptContext* context, DWORD record);
int QvScriptHelp(const char* text);
int QvCanAddPropertyPage(HWND parent, int channel);

// ---- the kit's state
// The module's instance: its own until PLInit, then the module the host
// loaded.
HINSTANCE QvModuleInstance();
// The host handle of the init block.
void* QvHostHandle();
// Fills the information record for the host "Tellarc" only, zeroed first:
// the interface version of the kit, flags 0 and an empty notice. 1 when
// filled.
int QvFillPluginInfo(PLInfo* info, const char* host, const char* name, DWORD version, const char* help);
// The plug-in's help file: the name in the host program's directory.
void QvHelpFilePath(const char* name, char* path, int size);

// ---- the host callbacks. Each answers what the callback answers, or 0
// when the host gave none.
int QvEnumPlugin(int index, PLInfo* info);
int QvNewWindow(QvWindowCreate* create);
int QvGetFreeValue(int code);
int QvGetWindowInfo(void* window, QvWindowInfo* info);
int QvGetChannelInfo(void* window, QvChannelInfo* info);
// The program's order: the colour index first, then the window.
int QvGetAttr(int index, void* window);
int QvRegisterScript(void* window, void* object);
int QvUnregisterScript(void* window);
int QvScriptCommand(QvScriptContext* context, int code, int number, const char* text);
int QvScriptCommand2(QvScriptContext* context, int code, int value, void* data);
int QvNewMenu(void* menu);
int QvShowDoc2(int channel, const char* text, DWORD value, DWORD type);
int QvFetchDoc(int channel, const char* text, char* buffer, int size);
int QvGetLine(void* window, int line, char* buffer);
int QvAddUserMsg(void* window, const QvUserMsg* message);
int QvGetFileInfo(int type, char* buffer, int size);
int QvExecute(int code, int channel, const char* text);
int QvAddPropertyPage(int channel, const QvPropertyPage* page);
int QvGetProp(int channel, const GUID* guid, int index, void* buffer, int size);
int QvPutProp(int channel, const GUID* guid, int index, const void* data, int size);
