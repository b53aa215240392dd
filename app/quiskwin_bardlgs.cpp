// The frame's side of the bar customisation: a small sheet of its own that
// holds the "Tool bars" and "Buttons" pages until the preferences sheet
// takes them over, and the plug-in items of the context menus.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "bardlgs.h"
#include "laterwin.h"
#include "pluginbar.h"
#include "quiskwin.h"

namespace {

// A tab strip over the pages, OK, Cancel and Apply. The pages hear the
// property sheet's notifications as they would in the system's sheet.
class TBarSheet : public TModalDlg, public TPageSheet {
 public:
  TBarSheet(TWin* parent, TBarWin* barWin, int barOrientation, int userButton, std::function<void(int)> location)
      : TModalDlg("BARPREFSHEET", parent),
        bars(barWin),
        orientation(barOrientation),
        select(userButton),
        setLocation(std::move(location)) {}

  void AddPage(TPageDlg* page, const char* title, const char*) override {
    HWND tabs = GetDlgItem(hWnd, IDC_BARSHEET_TABS);
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = (char*)title;
    SendMessageA(tabs, TCM_INSERTITEMA, pages.size(), (LPARAM)&item);
    page->Run();
    RECT r;
    GetWindowRect(tabs, &r);
    MapWindowPoints(nullptr, hWnd, (POINT*)&r, 2);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, (LPARAM)&r);
    SetWindowPos(page->Handle(), HWND_TOP, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_HIDEWINDOW);
    pages.push_back(page);
  }

  int InitDlg(int focusId) override {
    TBandDlg* band = nullptr;
    TListButDlg* buttons = nullptr;
    AddButtonBarPages(this, this, bars, orientation, select, &band, &buttons);
    if (band && setLocation) band->setLocation = setLocation;
    Show(1);
    return TModalDlg::InitDlg(focusId);
  }

  // Shows page i (it becomes active) and hides the one before.
  void Show(int i) {
    if (i == current || i < 0 || i >= (int)pages.size()) return;
    if (current >= 0) {
      Tell(pages[current], PSN_KILLACTIVE);
      ShowWindow(pages[current]->Handle(), SW_HIDE);
    }
    current = i;
    TabCtrl_SetCurSel(GetDlgItem(hWnd, IDC_BARSHEET_TABS), i);
    ShowWindow(pages[i]->Handle(), SW_SHOW);
    Tell(pages[i], PSN_SETACTIVE);
  }

  int Notify(int id, NMHDR* hdr, long* result) override {
    if (id == IDC_BARSHEET_TABS && hdr && (int)hdr->code == (int)TCN_SELCHANGE) {
      Show(TabCtrl_GetCurSel(GetDlgItem(hWnd, IDC_BARSHEET_TABS)));
      return 1;
    }
    return TModalDlg::Notify(id, hdr, result);
  }

  int Command(int id, unsigned code) override {
    if (id == IDC_BARSHEET_APPLY && code == BN_CLICKED) {
      ApplyAll();
      return 1;
    }
    return TModalDlg::Command(id, code);
  }

  int Ok() override {
    if (!ApplyAll()) return 1;
    Close(IDOK);
    return 1;
  }

  int Cancel() override {
    for (TPageDlg* page : pages) Tell(page, PSN_RESET);
    Close(IDCANCEL);
    return 1;
  }

  TPageDlg* Page(int i) { return i >= 0 && i < (int)pages.size() ? pages[i] : nullptr; }

 private:
  long Tell(TPageDlg* page, UINT code) {
    NMHDR hdr = {page->Handle(), 162, code};
    long result = 0;
    page->Notify(162, &hdr, &result);
    return result;
  }
  bool ApplyAll() {
    for (TPageDlg* page : pages)
      if (Tell(page, PSN_APPLY)) return false;
    // Customise mode goes with Apply; the active page takes it up again.
    if (current >= 0) Tell(pages[current], PSN_SETACTIVE);
    return true;
  }
  void Close(int code) {
    for (TPageDlg* page : pages)
      if (IsWindow(page->Handle())) DestroyWindow(page->Handle());
    pages.clear();
    EndDlg(code);
  }

  TBarWin* bars;
  int orientation;
  int select;
  std::function<void(int)> setLocation;
  std::vector<TPageDlg*> pages;
  int current = -1;
};

}  // namespace

int TQuiskWin::ShowButtonsPrefs(int userButton) {
  int select = userButton >= 0 && userButton < QV_MAX_USER_BUTTONS ? QV_FIRST_USER_TOOL + userButton : -1;
  TBarSheet sheet(this, ButtonBars, barPos, select, [this](int location) {
    barPos = location;
    if (ButtonBars) ButtonBars->SetOrientation((unsigned)location);
  });
  return sheet.Run(672);
}

void TQuiskWin::InsertPluginMenus(HMENU menu, DWORD menuIndex) {
  InsertPluginMenuEntries(menu, menuIndex, GetPluginMenuState());
}

void TQuiskWin::InsertPluginMenusOf(HMENU menu, int menuIndex, void* frame) {
  if (frame) static_cast<TQuiskWin*>(frame)->InsertPluginMenus(menu, (DWORD)menuIndex);
}
