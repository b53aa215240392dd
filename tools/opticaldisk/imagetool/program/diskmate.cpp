// diskmate: the optical disk image tool. One instance ("DiskmateTestMap");
// the main window, its dialogs and the link to the boot server, then the
// message loop. Exit code 1 when the start is refused or the operator
// declines to create the image directory.
#include <windows.h>

#include "mainw.h"
#include "singlestart.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Application->Title = "Diskmate";
  HANDLE single = StartSingleInstance("DiskmateTestMap", "Diskmate", "Disk Mate is already running.");
  if (!single) return 1;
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
