// formdeck.dll of the tests: the bridge's four entries without a form
// program. A request is answered from the bridge's hidden window as a form
// would: it reads the default of MODE (channel first, then the program),
// stores the code as the program's LASTCODE and hands back the command with
// MODE set. The variants answer -1 from newCmForm2 (FORMDECK_REFUSE) or
// initCmForm2 (FORMDECK_NO_INIT), fault in newCmForm2 (FORMDECK_FAULT) or
// give back a command past the line size (FORMDECK_LONG).
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "standin.h"

namespace {

StandInRecord record;
HWND window = nullptr;
FormDeckStandInRequest pending;
const UINT kAnswer = WM_APP + 1;

void Copy(char* to, size_t size, const char* from) {
  if (!from) {
    to[0] = 0;
    return;
  }
  lstrcpynA(to, from, (int)size);
}

void Answer() {
  char value[64] = "";
  record.getResult = pending.getDefault(pending.channel, 3, "MODE", value, sizeof value);
  Copy(record.gotValue, sizeof record.gotValue, value);
  record.setResult = pending.setDefault(pending.channel, 1, "LASTCODE", record.code);
  std::string command = record.command;
#ifdef FORMDECK_LONG
  command = "CRE:" + std::string(2100, 'A') + ";";
#else
  command += std::string(",MODE=") + (record.getResult == 0 ? value : "ON") + ";";
#endif
  ++record.answered;
  pending.cmdReady(command.c_str(), pending.view);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAnswer) {
    Answer();
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

extern "C" {

StandInRecord* WINAPI standInRecord() { return &record; }

int WINAPI initCmForm2() {
  ++record.inits;
#ifdef FORMDECK_NO_INIT
  return -1;
#endif
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA("formdeck.dll");
  wc.lpszClassName = "FormDeckStandIn";
  RegisterClassA(&wc);
  window = CreateWindowExA(0, "FormDeckStandIn", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  return window ? 0 : -1;
}

int WINAPI exitCmForm2() {
  ++record.exits;
  if (!window) return -1;
  DestroyWindow(window);
  window = nullptr;
  UnregisterClassA("FormDeckStandIn", GetModuleHandleA("formdeck.dll"));
  return 0;
}

#ifndef FORMDECK_SHORT
int WINAPI closeCmForm2() {
  ++record.closes;
  return record.open ? (record.open = 0, 1) : 0;
}
#endif

int WINAPI newCmForm2(FormDeckStandInRequest* request) {
  ++record.requests;
#ifdef FORMDECK_FAULT
  *(volatile int*)nullptr = 1;
#endif
#ifdef FORMDECK_REFUSE
  return -1;
#endif
  if (!window) return -1;
  pending = *request;
  record.size = request->size;
  Copy(record.command, sizeof record.command, request->command);
  Copy(record.code, sizeof record.code, request->code);
  Copy(record.grammar, sizeof record.grammar, request->grammar);
  Copy(record.action, sizeof record.action, request->action);
  record.hasAction = request->action != nullptr;
  record.view = request->view;
  record.channel = request->channel;
  record.linkState = request->linkState;
  record.targetType = request->targetType;
  record.open = 1;
  PostMessageA(window, kAnswer, 0, 0);
  return 0;
}
}
