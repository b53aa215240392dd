// A host as the monitor's code sees it through the entry kit: an init block
// whose callbacks answer the highest channel number and channel records,
// and the plug-in's handlers, which these tests never call.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "plkit.h"

extern "C" int WINAPI PLInit(const PLInitData* block);

namespace monitorhost {

int HighestChannel = 10;
std::map<void*, std::string> ChannelNames;
int ChannelInfoCalls = 0;

int WINAPI GetFreeValue(void*, int code) { return code == 5 ? HighestChannel : 0; }

int WINAPI GetChannelInfo(void* window, QvChannelInfo* info) {
  ++ChannelInfoCalls;
  auto found = ChannelNames.find(window);
  if (!info || info->size < 48 || found == ChannelNames.end()) return 0;
  info->window = window;
  info->name = found->second.c_str();
  return 1;
}

int WINAPI Answer0() { return 0; }

// Starts the kit once with the recording callbacks; the module is this
// program, whose resources hold the dialogs.
void Start() {
  static int started = 0;
  if (started) return;
  started = 1;
  PLInitData block = {};
  block.size = sizeof block;
  block.hostVersion = 0x720;
  block.module = GetModuleHandleA(nullptr);
  block.instance = GetModuleHandleA(nullptr);
  void** callbacks = (void**)&block.enumPlugin;
  // Every callback answers 0 unless a test needs it to say more.
  for (void** p = callbacks; p <= (void**)&block.execute; ++p) *p = (void*)Answer0;
  block.getProp = (PLGetPropProc)(void*)Answer0;
  block.putProp = (PLPutPropProc)(void*)Answer0;
  block.addPropertyPage = (PLAddPropertyPageProc)(void*)Answer0;
  block.getFreeValue = GetFreeValue;
  block.getChannelInfo = GetChannelInfo;
  PLInit(&block);
}

}  // namespace monitorhost

// The plug-in's handlers: the monitor's core is tested without them.
int QvGetPluginInfo(PLInfo*, const char*) { return 0; }
int QvInitPlugin(HINSTANCE, HWND, DWORD) { return 1; }
int QvDonePlugin(DWORD) { return 1; }
int QvNotifyPlugin(DWORD, void*, int, DWORD) { return 0; }
int QvPluginWindowProc(DWORD) { return 0; }
int QvHasReceived(int, const char*, int) { return 0; }
int QvErrorReceived(int, const char*, const char*, const char*, int) { return 0; }
int QvWillSend(int, const char*, int) { return 1; }
int QvLineAttr2(const char*, DWORD*, DWORD, DWORD) { return 0; }
int QvDdeRequest(DWORD, DWORD, DWORD) { return 0; }
int QvDdeExecute(DWORD, DWORD, DWORD) { return 0; }
int QvScriptEvent(QvScriptContext*, int) { return 0; }
int QvScriptSend(QvScriptContext*, const char*, int) { return 0; }
int QvScriptCheck(QvScriptContext*) { return 0; }
int QvScriptReceived(QvScriptContext*, const char*, int) { return 0; }
int QvScriptLabel(DWORD, DWORD, DWORD, DWORD) { return 0; }
int QvScriptBreakPoint(QvScriptContext*, DWORD) { return 0; }
int QvScriptHelp(const char*) { return 0; }
int QvCanAddPropertyPage(HWND, int) { return 0; }
