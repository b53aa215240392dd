// alertdesk: the alarm tool. Reads its product texts and settings, shows
// the splash when wanted, makes the main window, the settings dialog and
// the error report window and runs the message loop.
#include <windows.h>

#include "mainform.h"
#include "prefs.h"
#include "settings.h"
#include "version.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const TProductTexts& texts = ProductTexts();
  TSettings* settings = TSettings::Instance();
  ShowStartSplash(*settings);
  Application->Title = texts.ProductName;
  {
    TFormMain main(settings);
    Application->MainForm = &main;
    Application->OnException = [&main](const Exception& error) { main.Report(error); };
    TForm_Preferences preferences(main.Handle(), settings);
    TForm_ErrorReport report(main.Handle());
    main.Preferences = &preferences;
    preferences.OnHelp = [&main] { main.Action_ShowHelp->Execute(); };
    main.Show();
    Application->Run();
    Application->OnException = nullptr;
    main.Preferences = nullptr;
  }
  FreeSingletons();
  return 0;
}
