// pxshot: shows a dialog or a sheet dialog of the library for a screenshot.
// Usage: pxshot dialog | sheet. Each stays up until it is closed or two
// minutes have passed.
#include <string.h>

#include "pxwin.h"
#include "pxshot_res.h"

namespace {

class TShotApp final : public TApp {
public:
  explicit TShotApp(HINSTANCE inst) : TApp(inst, PxClientWndProc) {}
  void Start() override {}
};

// Ends itself after a while, so that a forgotten window does not stay.
template <class Base>
class TTimed : public Base {
public:
  using Base::Base;
  int InitDlg(int focusId) override {
    int wanted = Base::InitDlg(focusId);
    ::SetTimer(this->Handle(), 77, 120000, 0);
    return wanted;
  }
  int Timer(int id) override {
    if (id != 77)
      return Base::Timer(id);
    this->EndDlg(IDCANCEL);
    return 1;
  }
};

class TShotDlg : public TTimed<TModalDlg> {
public:
  using TTimed<TModalDlg>::TTimed;
  int InitDlg(int focusId) override {
    int wanted = TTimed<TModalDlg>::InitDlg(focusId);
    SetDlgItemFile(IDC_PATH, "C:\\Program Files\\Tellarc\\Stations\\Northern district\\main.cfg");
    return wanted;
  }
};

class TTitledPage : public TChildDlg {
public:
  using TChildDlg::TChildDlg;
  static TModelessDlg* New(const char* templ, TWin* parent, TControlMap* map) {
    return new TTitledPage(templ, parent, map);
  }
  int InitDlg(int focusId) override {
    TTitleCtrl* title = new TTitleCtrl(this, IDC_TITLE);
    strcpy(title->Name(), "Connection");
    strcpy(hint, "settings of the station");
    SetDlgItemTextA(IDC_TITLE, hint);
    title->SetHint(GetDlgItem(hWnd, IDC_TITLE));
    return TChildDlg::InitDlg(focusId);
  }
  char hint[64];
};

int ShowDialog() {
  static char name[64] = "North 1";
  static long count = 3;
  static int flag = 1;
  static int speed = 1;
  static TSpinData countData(&count, 1, 9, 1);
  TControlMap map[] = {
      {IDC_NAME, name, sizeof name - 1, TEdit::New, 0},
      {IDC_COUNT, &countData, 4, TSpinEdit::New, 0},
      {IDC_FLAG, &flag, sizeof flag, TButton::New, 0},
      {IDC_GROUP, &speed, 3, TRBGroup::New, 0},
      {0, 0, 0, 0, 0},
  };
  TShotDlg dlg(MAKEINTRESOURCEA(IDD_SHOT), 0, map, TDialog::CentreOnScreen,
               TDialog::CentreOnScreen);
  dlg.SetLocalPrompt();
  return dlg.Run();
}

int ShowSheet() {
  static char station[64] = "North 1";
  static char address[64] = "10.0.0.7";
  static int callBack = 1;
  TControlMap page1[] = {
      {IDC_PAGETEXT, station, sizeof station - 1, TEdit::New, 0},
      {IDC_PAGEFLAG, &callBack, sizeof callBack, TButton::New, 0},
      {0, 0, 0, 0, 0},
  };
  TControlMap page3[] = {
      {IDC_PAGETEXT, address, sizeof address - 1, TEdit::New, 0},
      {0, 0, 0, 0, 0},
  };
  TSheetMap map[] = {
      {"PxShot sheet", MAKEINTRESOURCEA(IDD_SHOTSHEET), 0, 0, 0},
      {"Station", MAKEINTRESOURCEA(IDD_SHOTPAGE1), page1, 0, TTitledPage::New},
      {"Schedule", MAKEINTRESOURCEA(IDD_SHOTPAGE2), 0, 0, TChildDlg::NewChildDlg},
      {"Network", MAKEINTRESOURCEA(IDD_SHOTPAGE3), page3, 0, TChildDlg::NewChildDlg},
  };
  struct TShotSheet : TTimed<TSheetDlg> {
    using TTimed<TSheetDlg>::TTimed;
    int InitDlg(int focusId) override {
      int wanted = TTimed<TSheetDlg>::InitDlg(focusId);
      if (GetSheetCtrl())
        GetSheetCtrl()->EnablePage(1, 0);
      return wanted;
    }
  } dlg(0, 3, IDC_SHEET, map, TDialog::CentreOnScreen, TDialog::CentreOnScreen);
  return dlg.Run();
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE prev, LPSTR cmdLine, int show) {
  if (!CheckPxWinDebugVersion(inst, 0, 1))
    return 1;
  TSystem system;
  TShotApp app(inst);
  app.Init(prev, cmdLine, show);
  TSpinBut::Register();
  const char* args = app.GetCmdLine();
  if (args && !strcmp(args, "sheet"))
    return ShowSheet();
  return ShowDialog();
}
