// discvault: the optical disk manager. The first parameter, when given and
// readable, is an OD image file shown in place of the PC's OD drives.
#include <windows.h>

#include "fmform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Application->Title = "Discvault";
  std::string first;
  if (__argc > 1) first = __argv[1];
  TFMForm form(first);
  Application->MainForm = &form;
  form.Show();
  try {
    form.FormCreate();
  } catch (const Exception& error) {
    Application->HandleException(error);
  } catch (const std::exception& error) {
    Application->HandleException(Exception(error.what()));
  }
  Application->Run();
  CloseOdUnits();
  return 0;
}
