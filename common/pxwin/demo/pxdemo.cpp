// pxdemo: one main window whose caption and size come from a property file.
// Usage: pxdemo [file]; without a file, "pxdemo.prp" beside the program is
// used and written with the defaults when it does not exist.
#include <stdio.h>
#include <string.h>

#include "pxwin.h"

namespace {

// {6B1C3A52-9E0F-4C1B-8A5D-2F3E4D5C6B7A}
const GUID kWindowProps = {0x6b1c3a52, 0x9e0f, 0x4c1b, {0x8a, 0x5d, 0x2f, 0x3e, 0x4d, 0x5c, 0x6b, 0x7a}};
// These keys are stored in the property files, so renumbering them would keep existing files from
// being read correctly.
enum { kCaption = 0, kSize = 1 };
const char kSignature[] = "PXD";
const unsigned kVersion = 1;

struct TWindowSettings {
  char caption[128];
  int size[2];
};

class TDemoWin final : public TWin {
public:
  explicit TDemoWin(const TWindowSettings& s) : TWin("PxDemoWin", 0, 0) {
    InitAsMain(WS_OVERLAPPEDWINDOW);
    wca.wc.lpszMenuName = 0;
    // Set after InitAsMain, so that its own values for the window cannot overwrite the size from
    // the settings.
    wca.cx = s.size[0];
    wca.cy = s.size[1];
  }
  int Paint() override {
    PAINTSTRUCT ps;
    // BeginPaint validates the update region; without it WM_PAINT would keep arriving.
    HDC dc = BeginPaint(Handle(), &ps);
    TRect r;
    GetClientRect(Handle(), &r);
    DrawTextA(dc, "panelux32", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(Handle(), &ps);
    return 1;
  }
};

class TDemoApp final : public TApp {
public:
  TDemoApp(HINSTANCE inst, const TWindowSettings& s) : TApp(inst, PxClientWndProc), settings(s) {}
  void Start() override {
    TDemoWin* win = new TDemoWin(settings);
    // On failure the message loop is not entered, and WinMain carries on with Done and the exit
    // code.
    if (!win->Create(settings.caption)) {
      ErrorBox("Cannot create the main window");
      delete win;
      return;
    }
    SetMainWin(win);
    Run(ShowState());
  }

private:
  TWindowSettings settings;
};

// Reads the settings; writes the defaults when the file does not exist yet.
int LoadSettings(const char* file, TWindowSettings& s) {
  // The defaults go in first, so a property that is missing or unusable leaves its default in
  // place.
  strcpy(s.caption, "Tellarc demo");
  s.size[0] = 640;
  s.size[1] = 400;
  TPropList props(kSignature, kVersion);
  if (GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES) {
    // The + 1 stores the terminator as well.
    props.Set(&kWindowProps, kCaption, s.caption, (unsigned)strlen(s.caption) + 1);
    props.Set(&kWindowProps, kSize, s.size, sizeof s.size);
    return props.Write(file, 0);
  }
  if (!props.Read(file, 0))
    return 0;
  // The buffer is zeroed and one byte is withheld from Get, so a stored text without a terminator
  // still ends within it.
  char caption[sizeof s.caption] = {0};
  if (props.Get(&kWindowProps, kCaption, caption, sizeof caption - 1))
    strcpy(s.caption, caption);
  int size[2];
  // With a null buffer only the stored length is asked for. A length other than that of two ints
  // is ignored, as is a size such as 640x0; the default then stays.
  if (props.Get(&kWindowProps, kSize, 0, 0) == sizeof size) {
    props.Get(&kWindowProps, kSize, size, sizeof size);
    if (size[0] > 0 && size[1] > 0)
      memcpy(s.size, size, sizeof size);
  }
  return 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE prev, LPSTR cmdLine, int show) {
  if (!CheckPxWinDebugVersion(inst, 0, 1))
    return 1;
  TSystem system;
  char file[MAX_PATH];
  TModule self(inst);
  const char* args = self.GetCmdLine();
  if (args && *args) {
    // For "a b.prp" in quotes the opening quote is skipped and the text is cut at the closing one.
    // Without quotes the whole argument text, blanks included, is the file name.
    if (*args == '"')
      ++args;
    lstrcpynA(file, args, sizeof file);
    char* quote = strchr(file, '"');
    if (quote)
      *quote = 0;
  } else {
    GetModuleFileNameA(0, file, sizeof file);
    char* slash = strrchr(file, '\\');
    strcpy(slash ? slash + 1 : file, "pxdemo.prp");
  }
  TPxTrace& trace = TPxTrace::instance();
  TWindowSettings settings;
  if (!LoadSettings(file, settings)) {
    trace.Log(0x8001, "pxdemo: cannot read the property file %s", file);
    ErrorBox("The property file %s is damaged or not a pxdemo file.", file);
    return 1;
  }
  trace.Log(0x8007, "pxdemo: caption \"%s\", size %dx%d from %s", settings.caption,
            settings.size[0], settings.size[1], file);

  STARTUPINFOA si;
  GetStartupInfoA(&si);
  TDemoApp* app = new TDemoApp(inst, settings);
  app->Init(prev, cmdLine, (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : 1);
  app->Start();
  app->Done();
  // Read before the application object is deleted.
  int code = app->ExitCode();
  trace.Log(0x8007, "pxdemo: exit code %d", code);
  delete app;
  return code;
}
