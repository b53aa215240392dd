// Saves what the screen shows of a window as a 24-bit BMP file, for the
// picture scripts run under Xvfb.
#pragma once

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

// What the screen shows of the window: rows from the top, 3 bytes (blue,
// green, red) a pixel, no padding; its size in width and height.
inline std::vector<BYTE> ScreenPixels(HWND window, int* width = nullptr, int* height = nullptr) {
  RECT box;
  GetWindowRect(window, &box);
  const int w = box.right - box.left, h = box.bottom - box.top;
  if (width) *width = w;
  if (height) *height = h;
  HDC screen = GetDC(0);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = 0;
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, 0, 0);
  HGDIOBJ old = SelectObject(memory, picture);
  BitBlt(memory, 0, 0, w, h, screen, box.left, box.top, SRCCOPY);
  SelectObject(memory, old);
  const size_t row = ((size_t)w * 3 + 3) & ~(size_t)3;
  std::vector<BYTE> pixels;
  for (int y = 0; bits && y < h; ++y) {
    const BYTE* line = (const BYTE*)bits + row * y;
    pixels.insert(pixels.end(), line, line + (size_t)w * 3);
  }
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(0, screen);
  return pixels;
}

inline bool SaveWindow(HWND window, const std::string& path) {
  // What was painted last may still wait in Wine's copy of the window, not
  // yet on the screen read below: a wait, even of no time, puts it there.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, 0);
  int width = 0, height = 0;
  std::vector<BYTE> pixels = ScreenPixels(window, &width, &height);
  if (width <= 0 || height <= 0 || pixels.size() != (size_t)width * height * 3) return false;
  BITMAPINFOHEADER info;
  memset(&info, 0, sizeof info);
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  DWORD rowBytes = ((DWORD)width * 3 + 3) & ~3u, size = rowBytes * (DWORD)height;
  BITMAPFILEHEADER head;
  memset(&head, 0, sizeof head);
  head.bfType = 0x4D42;
  head.bfOffBits = sizeof head + sizeof info;
  head.bfSize = head.bfOffBits + size;
  bool saved = false;
  if (FILE* file = fopen(path.c_str(), "wb")) {
    saved = fwrite(&head, sizeof head, 1, file) == 1 && fwrite(&info, sizeof info, 1, file) == 1;
    // The file's rows go from the bottom up, each padded to four bytes.
    std::vector<BYTE> line(rowBytes, 0);
    for (int y = height - 1; saved && y >= 0; --y) {
      memcpy(&line[0], &pixels[(size_t)y * width * 3], (size_t)width * 3);
      saved = fwrite(&line[0], rowBytes, 1, file) == 1;
    }
    fclose(file);
  }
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
