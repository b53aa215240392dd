// A reader of the file dialogs a test runs: what one of a caption shows as
// it comes up (its proposed name, its OK button's text, its selected file
// type, whether it has a Help button), then the answer typed and the
// command that ends it.
#pragma once

#include <windows.h>

#include <string>

#include "pxtest_answer.h"

struct TFileBoxReader {
  std::string caption, name, okText, filter, answer;
  int command = IDCANCEL;
  bool help = false, found = false;
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = nullptr;
  TFileBoxReader(const std::string& wanted, int end, const std::string& typed = "")
      : caption(wanted), answer(typed), command(end) {
    thread = CreateThread(nullptr, 0, Main, this, 0, nullptr);
  }
  ~TFileBoxReader() {
    SetEvent(stop);
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    CloseHandle(stop);
  }
  static BOOL CALLBACK HelpButton(HWND child, LPARAM out) {
    if (GetDlgCtrlID(child) == 9) *(bool*)out = true;
    return TRUE;
  }
  static DWORD WINAPI Main(void* arg) {
    TFileBoxReader* self = (TFileBoxReader*)arg;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
      if (WaitForSingleObject(self->stop, 20) != WAIT_TIMEOUT) return 0;
      HWND box = FindWindowA("#32770", self->caption.c_str());
      if (!box || !IsWindowVisible(box)) continue;
      // The name box is filled when the dialog is ready.
      Sleep(100);
      self->name = WindowText(NameBox(box));
      self->okText = WindowText(GetDlgItem(box, IDOK));
      // The file-type list (cmb1).
      HWND types = GetDlgItem(box, 1136);
      LRESULT at = types ? SendMessageA(types, CB_GETCURSEL, 0, 0) : CB_ERR;
      char text[400] = "";
      if (at != CB_ERR && SendMessageA(types, CB_GETLBTEXTLEN, (WPARAM)at, 0) < (LRESULT)sizeof text)
        SendMessageA(types, CB_GETLBTEXT, (WPARAM)at, (LPARAM)text);
      self->filter = text;
      EnumChildWindows(box, HelpButton, (LPARAM)&self->help);
      if (!self->answer.empty()) SetWindowTextA(NameBox(box), self->answer.c_str());
      self->found = true;
      PostMessageA(box, WM_COMMAND, self->command, 0);
      return 0;
    }
    return 0;
  }
};
