// The naming and configuration module, the login engine and the browser
// library as the program reaches them: loaded once by name, their calls
// bound by ordinal (the browser library by name). A call whose module or
// entry is missing fails as the module would.
#pragma once

#include <windows.h>

#include "cfgvault.h"

typedef void* HCHANNEL;

struct TNcBinding {
  HMODULE nc = nullptr;
  HMODULE ca = nullptr;
  HMODULE bl = nullptr;

  int(WINAPI* Startup)(int version, unsigned flags) = nullptr;
  int(WINAPI* ShutDown)() = nullptr;
  int(WINAPI* AllocIndex)() = nullptr;
  int(WINAPI* FreeIndex)(unsigned index) = nullptr;
  DWORD(WINAPI* SetHandleToLocalData)(NCHANNEL channel, int index, DWORD value) = nullptr;
  DWORD(WINAPI* GetHandleToLocalData)(NCHANNEL channel, int index) = nullptr;
  unsigned(WINAPI* GetChannelProp)(NCHANNEL channel, const GUID* guid, unsigned index, void* buffer, unsigned size) = nullptr;
  int(WINAPI* SetChannelProp)(NCHANNEL channel, const GUID* guid, unsigned index, const void* data, unsigned size) = nullptr;
  NCHANNEL(WINAPI* SelectChannel)(HWND parent, unsigned flags, const char* text) = nullptr;
  int(WINAPI* DeselectChannel)(NCHANNEL channel) = nullptr;
  int(WINAPI* IsChannelSelected)(NCHANNEL channel) = nullptr;
  NCHANNEL(WINAPI* SelectChannelDirectly)(char* identifier, unsigned flags) = nullptr;
  NCHANNEL(WINAPI* SelectChannelParam)(const char* parameters, unsigned flags) = nullptr;
  NCHANNEL(WINAPI* CreateChannelFromTemplate)(const char* text, const char* name, unsigned flags) = nullptr;
  int(WINAPI* RegisterCallBack)(unsigned order, NCPAGEPROVIDER provider) = nullptr;
  int(WINAPI* ShowProperties)(NCHANNEL channel, HWND parent, unsigned page, const char* caption) = nullptr;
  int(WINAPI* WritePropertiesToFile)(NCHANNEL channel, unsigned reserved, unsigned flags) = nullptr;
  int(WINAPI* IsDistinguishedName)(const char* text) = nullptr;
  int(WINAPI* GetFolderPath)(int folder, HANDLE token, unsigned flags, char* path) = nullptr;
  int(WINAPI* SetChannelDirectory)(char* path, int machine) = nullptr;
  int(WINAPI* GetDefaultChannelDirectory)(char* buffer, unsigned* size) = nullptr;
  int(WINAPI* CloneChannelFile)(const char* source, char* newPath, void* reserved) = nullptr;
  int(WINAPI* GetFreeValue)() = nullptr;
  NCHANNEL(WINAPI* CreateChannel)(HWND parent, unsigned flags, const char* text) = nullptr;

  int(WINAPI* CAStartUp)(HCHANNEL channel, DWORD callerValue, HWND eventWindow) = nullptr;
  int(WINAPI* CAShutdown)(HCHANNEL channel) = nullptr;
  int(WINAPI* CAOpen)(HCHANNEL channel, const char* parameter) = nullptr;
  int(WINAPI* CAClose)(HCHANNEL channel, int force) = nullptr;
  int(WINAPI* CAMode)(HCHANNEL channel, int mode, int value) = nullptr;
  int(WINAPI* CAError)(HCHANNEL channel, int* code, char* buffer, int size) = nullptr;
  int(WINAPI* CAWrite)(HCHANNEL channel, const void* data, int length) = nullptr;
  int(WINAPI* CARead)(HCHANNEL channel, void* buffer, int size) = nullptr;
  int(WINAPI* CASetupConnection)(HCHANNEL channel, int value) = nullptr;
  int(WINAPI* CAConfigInfo)(HCHANNEL channel, char* buffer, int size) = nullptr;
  int(WINAPI* CAInitialisation)(HWND appWindow, const char* appText, DWORD reserved) = nullptr;
  int(WINAPI* CAFinale)(DWORD reserved) = nullptr;
  int(WINAPI* LoginAbort)(HCHANNEL channel) = nullptr;
  int(WINAPI* CAOpenAsynchronous)(HCHANNEL channel, const char* parameter) = nullptr;
  int(WINAPI* CAOpenFinished)(HCHANNEL channel, int event) = nullptr;
  int(WINAPI* CAAbortOpen)(HCHANNEL channel, int value) = nullptr;
  int(WINAPI* CARequest)(HCHANNEL channel, int request, void* data) = nullptr;

  // The browser library's end of a channel's browser context.
  int(WINAPI* BLShutDown)(void* context) = nullptr;

  // Loads what is there; 1 when the naming module and all its entries are
  // bound. Calling it again does nothing.
  int Load();
  void Unload();
};

extern TNcBinding Nc;
