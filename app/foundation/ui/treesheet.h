// Sheets whose pages are listed in a tree: selecting an item shows its page
// beside the tree, with the page's title and hint above it. The pages hear
// the notifications of the system's property sheet, so the channel sheet's
// pages work here too. One design serves the modal and the modeless sheet.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "pxdlg.h"
#include "pxsheet.h"
#include "pxtree.h"

// Items of a sheet's template: the tree, the title above the pages and the
// hidden static that marks where the pages go.
enum { SheetTreeId = 160, SheetTitleId = 161, SheetPageAreaId = 162 };
// Commands of a sheet besides OK, Cancel and Help (9).
enum { SheetPrevPageCmd = 20, SheetNextPageCmd = 21 };
// Notifications sent to the pages, from control SheetPageAreaId.
enum {
  PageSetActive = -200,
  PageKillActive = -201,  // a nonzero answer keeps the page
  PageApply = -202,       // a nonzero answer keeps the sheet open
  PageReset = -203,
  PageHelp = -205
};

// A page made by the sheet from a template of a module.
struct SheetPageRecord {
  HINSTANCE instance;
  const char* templ;
  DLGPROC proc;
  LPARAM param;
  const char* title;
  const char* hint;
  HTREEITEM parent;
  HTREEITEM after;
};

template <class Base>
class TTreeSheet : public Base {
 public:
  // x and y are passed to the dialog base.
  TTreeSheet(HINSTANCE instance, TWin* owner, const char* templ, int x = TDialog::KeepPos,
             int y = TDialog::KeepPos);
  TTreeSheet(TWin* owner, const char* templ, int x = TDialog::KeepPos, int y = TDialog::KeepPos);
  ~TTreeSheet() override;

  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int InitDlg(int focusId) override;
  // The owner's class adds its pages here.
  virtual void AddPages();
  // Called when OK closes the sheet, after the pages have accepted.
  virtual int Commit();

  // The word keeps a checksum of the title of the page last shown; set it
  // before the sheet runs.
  void SetPageMemory(DWORD* memory) { pageMemory = memory; }
  // A page object without a window is made first, as a child of the sheet.
  // Return the new item; 0 for a parent of TVI_FIRST or TVI_LAST.
  HTREEITEM AddPage(TModelessDlg* page, HTREEITEM parent, HTREEITEM after, const char* title,
                    const char* hint);
  HTREEITEM AddPage(HWND page, HTREEITEM parent, HTREEITEM after, const char* title,
                    const char* hint);
  HTREEITEM AddPage(const SheetPageRecord& record);
  void RemovePage(HTREEITEM item);
  void SelectPage(HTREEITEM item);
  void PrevPage();
  void NextPage();

  HWND CurrentPage() const { return currentPage; }
  HTREEITEM CurrentItem() const { return currentItem; }
  TTreeView* Tree() const { return tree; }
  TTitleCtrl* Title() const { return title; }
  static HHOOK KeyHook() { return hook; }

 protected:
  // Sends a page notification; the page's answer.
  LRESULT SendToPage(HWND page, int code);
  // The item, its children and its following siblings, children first.
  LRESULT SendToTree(HTREEITEM item, int code);
  HWND PageOf(HTREEITEM item) const;
  DWORD TitleChecksum(HTREEITEM item) const;
  int Finish(int id);
  void PageSelected(HTREEITEM item);

  TTreeSheet* nextSheet;
  TTreeView* tree;
  TTitleCtrl* title;
  HWND currentPage;
  HTREEITEM currentItem;
  POINT pageOrigin;
  int initialising;
  DWORD* pageMemory;
  HTREEITEM rememberedItem;

 private:
  void Init();
  void Unlist();
  static TTreeSheet* FindSheet(HWND wnd);
  static LRESULT CALLBACK KeyFilter(int code, WPARAM wParam, LPARAM lParam);
  // The open sheets of the class, newest first, and their key filter.
  static TTreeSheet* sheets;
  static HHOOK hook;
};

// The modal sheet: Commit's answer does not keep it open.
class TSheet2Dlg : public TTreeSheet<TModalDlg> {
 public:
  using TTreeSheet<TModalDlg>::TTreeSheet;
};

// The modeless sheet: Commit returning 0 keeps it open; each page window
// carries its tree item as the property "HPAGEPROP".
class TSheet3Dlg : public TTreeSheet<TModelessDlg> {
 public:
  using TTreeSheet<TModelessDlg>::TTreeSheet;
};
