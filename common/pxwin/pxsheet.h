// Sheet dialogs: a row of page tabs drawn by the library above an area in
// which one child dialog per page is shown at a time; pages of the system's
// property sheet; and the title bar used at the top of pages.
#pragma once

#include "pxdefs.h"
#include "pxgeom.h"
#include "pxwnd.h"
#include "pxctrl.h"
#include "pxdlg.h"

class TSheetDlg;

// Makes the dialog of a page (TChildDlg::NewChildDlg has this form).
typedef TModelessDlg* (*TPageFactory)(const char* templ, TWin* sheetDlg, TControlMap* map);

// A header (the sheet dialog) followed by one entry per page.
struct TSheetMap {
  const char* title;    // header: window title (when set); entry: tab text
  const char* templ;    // header: the sheet dialog; entry: page dialog or null
  TControlMap* map;     // of that dialog
  int helpId;           // header: used for pages without their own
  TPageFactory factory;  // entries only
};

// The tab strip: a static control painted by the library. Code 1 of its
// notifications means the current page is being left, 2 that a page has
// been selected.
class PXAPI TSheet : public TControl {
public:
  enum { Leaving = 1, Selected = 2 };

  TSheet(TWin* parent, int id, long style);
  ~TSheet() override;
  // Style 9, for control maps.
  static TControl* New(TWin* parent, int id);

  int IsDialog() override;
  int Key(TMsg& msg) override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int Other(TMsg& msg) override;
  int Paint() override;
  // data: array of count page titles (kept, not copied).
  void SetDataLink(void* data, int size) override;
  void SetDataLink(const char** titles, int count);

  int PageEnabled(int page) const;
  void EnablePage(int page, int enable);
  int Active() const { return active; }
  void Active(int page) { active = page; }
  int Count() const { return count; }
  int HasFocus() const { return focus; }
  int TabHeight() const { return tabHeight; }
  // Left edge of tab i, up to i = count (the right edge of the last one).
  int TabPos(int i) const { return tabPos && i >= 0 && i <= count ? tabPos[i] : 0; }
  void NextPage(int wrap);
  void PrevPage(int wrap);
  // p in the sheet's client coordinates; 1 when a tab was hit.
  int MouseClick(TPoint p);

protected:
  const char** titles;
  int* tabPos;
  int* enabled;
  int count;
  int active;
  int tabHeight;
  int focus;

private:
  TSheet(const TSheet&) = delete;
  TSheet& operator=(const TSheet&) = delete;
  void Select(int page);
  void RedrawTabs();
};

// A modal dialog with a tab strip (the template's item sheetId) and one
// child dialog per page.
class PXAPI TSheetDlg : public TModalDlg {
public:
  // Codes the sheet dialog posts itself: next page, previous page.
  enum { NextPageCode = 3, PrevPageCode = 4 };

  TSheetDlg(HINSTANCE instance, TWin* parent, int pages, int sheetId, TSheetMap* map,
            int x = KeepPos, int y = KeepPos);
  TSheetDlg(TWin* parent, int pages, int sheetId, TSheetMap* map, int x = KeepPos,
            int y = KeepPos);
  ~TSheetDlg() override;

  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Command(int id, unsigned notifyCode) override;
  void FocusChanged(int id) override;
  int InitDlg(int focusId) override;
  // Makes and runs the dialog of a page; null when it has no template or
  // the factory fails. show: leave it visible.
  virtual TModelessDlg* CreateChildDlg(int page, int show);

  int Pages() const { return pages; }
  int GetPage() const { return page; }
  // Without notification.
  void SetPage(int newPage);
  TSheet* GetSheetCtrl() const { return sheet; }
  TModelessDlg* GetChildDlg(int index) const;
  // Applies (apply != 0) or cancels the page's dialog and makes it anew.
  int EndChildDlg(int index, int apply);

  // The sheet dialogs that have started, newest first.
  static TSheetDlg* DlgList;
  // Ctrl+Tab in the dialogs' loops, while the list is not empty.
  static HHOOK hDlgHook;

protected:
  int pages;
  int page;
  int sheetId;
  TSheetMap* sheetMap;
  const char** titles;
  TModelessDlg** childDlgs;
  TSheet* sheet;
  TSheetDlg* nextSheet;

private:
  void InitSheet(int pageCount, int id, TSheetMap* map);
  void Unlist();
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
};

// A page of a sheet dialog.
class PXAPI TChildDlg : public TModelessDlg {
public:
  TChildDlg(HINSTANCE instance, const char* templ, TWin* parent, TControlMap* map = 0,
            int x = KeepPos, int y = KeepPos)
      : TModelessDlg(instance, templ, parent, map, x, y) {}
  TChildDlg(const char* templ, TWin* parent, TControlMap* map = 0, int x = KeepPos,
            int y = KeepPos)
      : TModelessDlg(templ, parent, map, x, y) {}
  // At the template's position.
  static TModelessDlg* NewChildDlg(const char* templ, TWin* parent, TControlMap* map);

  // Command 10 (apply) reads the controls first.
  int Command(int id, unsigned notifyCode) override;
  void FocusChanged(int id) override;
};

// A page of the system's property sheet.
class PXAPI TPageDlg : public TModelessDlg {
public:
  TPageDlg(const char* templ, TWin* parent, TControlMap* map = 0)
      : TModelessDlg(templ, parent, map, KeepPos, KeepPos) {}

  int Notify(int id, NMHDR* hdr, long* result) override;
  // Asked when the sheet applies; 0 refuses.
  virtual int Apply();
};

// Title bar at the top of a page: a bold caption at the left and a hint at
// the right.
class PXAPI TTitleCtrl : public TControl {
public:
  enum { TextSize = 2048 };

  TTitleCtrl(TWin* parent, int id);
  ~TTitleCtrl() override;
  static TControl* New(TWin* parent, int id);

  int Paint() override;

  // The caption buffer; callers write the caption into it.
  char* Name() { return caption; }
  // Takes that window's text as hint.
  void SetHint(HWND wnd);
  const char* Hint() const { return hint; }
  COLORREF BackColor() const { return bkColor; }

protected:
  HFONT normalFont;
  HFONT boldFont;
  char caption[TextSize];
  char hint[TextSize];
  HPALETTE palette;
  COLORREF bkColor;

private:
  TTitleCtrl(const TTitleCtrl&) = delete;
  TTitleCtrl& operator=(const TTitleCtrl&) = delete;
};
