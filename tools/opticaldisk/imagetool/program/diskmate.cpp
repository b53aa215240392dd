// diskmate: the optical disk image tool. One instance ("DiskmateTestMap");
// the main window, its dialogs and the link to the boot server, then the
// message loop. Exit code 1 when the start is refused or the operator
// declines to create the image directory.
#include <windows.h>

#include "mainw.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Application->Title = "Diskmate";
  OSVERSIONINFOA os = {sizeof os};
  GetVersionExA(&os);
  bool nt35 = os.dwPlatformId == VER_PLATFORM_WIN32_NT &&
              ((os.dwMajorVersion == 3 && os.dwMinorVersion >= 50) || os.dwMajorVersion > 3);
  if (!nt35) {
    MessageBoxA(nullptr, "You need Windows NT 3.5 or higher to run this application", "Diskmate", MB_OK);
    return 1;
  }
  HANDLE single = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, "DiskmateTestMap");
  if (!single) {
    MessageBoxA(nullptr, "Error creating mapping", "Diskmate", MB_OK);
    return 1;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    MessageBoxA(nullptr, "Disk Mate is already running.", "Diskmate", MB_OK);
    CloseHandle(single);
    return 1;
  }
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir = path;
  dir.erase(dir.find_last_of('\\'));
  int code = 0;
  {
    Tmainw form(dir);
    Application->MainForm = &form;
    bool created = false;
    try {
      created = form.FormCreate();
    } catch (const std::exception& error) {
      Application->HandleException(Exception(error.what()));
    }
    if (created) {
      form.Show();
      Application->Run();
    } else {
      code = 1;
    }
    form.FormDestroy();
    Application->MainForm = nullptr;
  }
  CloseHandle(single);
  return code;
}
