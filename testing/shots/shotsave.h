// The picture of a window as it is on the screen, saved as a 24-bit BMP.
#pragma once

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

inline bool SaveWindowPicture(HWND window, const std::string& path) {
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
