// Saves what the screen shows of a window as a 24-bit BMP file, for the
// picture scripts run under Xvfb.
#pragma once

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

inline bool SaveWindow(HWND window, const std::string& path) {
  // What was painted last may still wait in Wine's copy of the window, not
  // yet on the screen read below: a wait, even of no time, puts it there.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, 0);
  RECT box;
  GetWindowRect(window, &box);
  int width = box.right - box.left, height = box.bottom - box.top;
  HDC screen = GetDC(0);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = 0;
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, 0, 0);
  HGDIOBJ old = SelectObject(memory, picture);
  BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
  SelectObject(memory, old);
  DWORD rowBytes = ((DWORD)width * 3 + 3) & ~3u, size = rowBytes * (DWORD)height;
  BITMAPFILEHEADER head;
  memset(&head, 0, sizeof head);
  head.bfType = 0x4D42;
  head.bfOffBits = sizeof head + sizeof info.bmiHeader;
  head.bfSize = head.bfOffBits + size;
  bool saved = false;
  if (FILE* file = fopen(path.c_str(), "wb")) {
    saved = fwrite(&head, sizeof head, 1, file) == 1 && fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file) == 1 &&
            fwrite(bits, size, 1, file) == 1;
    fclose(file);
  }
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(0, screen);
  return saved;
}

// Lets the thread's windows paint: a few rounds of its messages.
inline void ShotSettle(int rounds = 20) {
  for (int round = 0; round < rounds; ++round) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// Brings the window up at the top left, paints it and saves it as
// folder\name.bmp.
inline bool ShotWindow(const std::string& folder, HWND window, const char* name) {
  SetWindowPos(window, HWND_TOP, 16, 16, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  ShotSettle();
  bool saved = SaveWindow(window, folder + "\\" + name + ".bmp");
  if (saved) printf("picture: %s.bmp\n", name);
  return saved;
}
