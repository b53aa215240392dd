// xwindowof CLASS: prints the X window of each shown top-level window of
// that window class, one "0x..." a line, for the picture scripts, which see
// only X windows; Wine keeps a window's X window in a property of it. Exits
// 1 when there is none.
#include <windows.h>
#include <stdio.h>
#include <string.h>

namespace {

const char* wanted = nullptr;
int found = 0;

BOOL CALLBACK Visit(HWND wnd, LPARAM) {
  char name[256] = "";
  if (!IsWindowVisible(wnd) || !GetClassNameA(wnd, name, sizeof name) || strcmp(name, wanted) != 0) return TRUE;
  HANDLE x = GetPropA(wnd, "__wine_x11_whole_window");
  if (!x) return TRUE;
  printf("0x%lx\n", (unsigned long)(ULONG_PTR)x);
  ++found;
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: xwindowof CLASS\n");
    return 2;
  }
  wanted = argv[1];
  EnumWindows(Visit, 0);
  fflush(stdout);
  return found ? 0 : 1;
}
