// The frame's side of the button bars: the band records before the bar,
// building the bar, and the forwarders that do nothing without it.
#include <string.h>

#include <memory>
#include <string>

#include "barwin.h"
#include "launch.h"
#include "toolbuts.h"
#include "dispatch.h"
#include "docwin.h"
#include "edithooks.h"
#include "macrorunner.h"
#include "commandforms.h"
#include "quiskwin.h"

namespace {

// The share buttons come from the launch tools; the Command Form button
// comes with the command-form library, which the frame loads before it
// builds its bars.
class TFrameBarEnvironment : public BarEnvironment {
 public:
  explicit TFrameBarEnvironment(TQuiskWin* owner) : frame(owner) {}
  bool CommandFormLoaded() override { return frame->Parts().forms->Loaded() != 0; }
  bool ShareToolHasIcon(int tool) override {
    HBITMAP picture = ShareToolPicture(tool, 0);
    if (!picture) return false;
    DeleteObject(picture);
    return true;
  }
  bool TakeLaunchDirtyFlag() override { return frame->TakeLaunchDirtyFlag() != 0; }
  HBITMAP ShareToolPicture(int tool, int large) override {
    const char* command = GetLaunchToolCommand(tool);
    if (!command) return nullptr;
    // The program is the command's first token, quoted or up to a blank.
    std::string program = command;
    if (!program.empty() && program[0] == '"')
      program = program.substr(1, program.find('"', 1) - 1);
    else
      program = program.substr(0, program.find(' '));
    return IconToBitmap(program.c_str(), large);
  }
  std::string ShareToolName(int tool) override {
    const char* name = GetLaunchToolName(tool);
    return name ? name : "";
  }

 private:
  TQuiskWin* frame;
};

// A view's function key that is a user button's hot key.
int UserButtonHotKeyHook(TViewWin*, int code, int) { return RunUserButtonByHotKey((DWORD)code); }

}  // namespace

void TQuiskWin::BuildButtonBars() {
  TEditHooks::hooks[TEditHooks::UserButtonHotKey] = UserButtonHotKeyHook;
  // One frame's bars at a time.
  static std::unique_ptr<TFrameBarEnvironment> environment;
  environment.reset(new TFrameBarEnvironment(this));
  InitBandRecords(*environment);
  TBarWin* bars = new TBarWin(this, (unsigned)barPos, environment.get());
  if (!bars || !bars->Create() || !bars->Handle()) return;
  ButtonBars = bars;
  barWnd = bars->Handle();
  // One layout with the bands all in: the bar's changes of height while
  // they went in were not laid out (see Notify).
  if (!IsIconic()) {
    RECT client;
    GetClientRect(hWnd, &client);
    TRect rect(client);
    LayoutFrame(rect);
  }
}

void TQuiskWin::ToggleBand(int band) {
  if (ButtonBars) ButtonBars->ToggleBand(band);
}

void TQuiskWin::CheckToolButton(int tool, int checked) {
  if (ButtonBars) ButtonBars->CheckButtons(tool, checked);
}

void TQuiskWin::SaveBandLayout() {
  if (ButtonBars) ButtonBars->SaveBandLayout();
}

int TQuiskWin::SetBarLocation(int side) {
  if (side < 0 || side > 3) return 0;
  barPos = side;
  if (ButtonBars) ButtonBars->SetOrientation((unsigned)side);
  if (hWnd && !IsIconic()) {
    RECT client;
    GetClientRect(hWnd, &client);
    TRect rect(client);
    LayoutFrame(rect);
  }
  return 1;
}

void TQuiskWin::UpdateToolBarForChild() {
  if (!ButtonBars) return;
  HWND active = ClientHandle() ? (HWND)SendMessageA(ClientHandle(), WM_MDIGETACTIVE, 0, 0) : nullptr;
  TMdiWin* child = active ? dynamic_cast<TMdiWin*>(TWin::GetWin(active)) : nullptr;
  ButtonBars->EnableDocButtons(child && child->HasDocumentation() ? 1 : 0);
}

void TQuiskWin::ReloadUserButtons() {
  if (!ButtonBars) return;
  TMacroRunner* macros = parts.macros;
  ButtonBars->RefreshMacroButtons([macros](const char* file, std::string& title) {
    char text[64] = "";
    if (!macros || !macros->MacroTitle(file, text, sizeof text) || !text[0]) return false;
    title = text;
    return true;
  });
}

void TQuiskWin::MacroFileSaved(const char* path) {
  const char* dot = path ? strrchr(path, '.') : nullptr;
  if (dot && !strchr(dot, '\\') && lstrcmpiA(dot, ".qvm") == 0) ReloadUserButtons();
}

int TQuiskWin::HitTestButton(int x, int y) { return ButtonBars ? ButtonBars->HitTestButton(x, y) : 0; }

int TQuiskWin::TrackButtonDrop(int tool, int x, int y, int phase) {
  return ButtonBars ? ButtonBars->TrackDrop(tool, x, y, phase) : 0;
}

int TQuiskWin::Notify(int id, NMHDR* hdr, long* result) {
  // Only the layout: the frame's size did not change, so the plug-ins hear
  // nothing of it.
  if (id == QV_BAR_CONTROL_ID && hdr && (int)hdr->code == QV_BAR_HEIGHT_CHANGED) {
    // A bar still being built is laid out once it is complete.
    if (hdr->hwndFrom == barWnd && !IsIconic()) {
      RECT client;
      GetClientRect(hWnd, &client);
      TRect rect(client);
      LayoutFrame(rect);
    }
    return 1;
  }
  return TMdiFrame::Notify(id, hdr, result);
}
