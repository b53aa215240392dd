// The inventory program's document and main frame: the open database
// with its record model and the document's commands; the frame with the
// hardware tree and the record list side by side, the status bar, the
// Add menu rebuilt for the selected node and the context menu.
#pragma once

#include <string>

#include "ivlistview.h"
#include "ivmodel.h"
#include "ivseams.h"
#include "ivtree.h"
#include "winfw.h"

class CInvtrakDoc : public CDocument {
 public:
  ~CInvtrakDoc() override;
  RecordModel m_model;
  // The completed connect string of the open database.
  std::string m_connect;
  bool m_showAll = false;

  bool IsOpen() const { return m_model.db != nullptr; }
  void SetNodeUpdate(INodeUpdate* update) { m_update = update ? update : NullNodeUpdate(); }
  // Where "Setup database" reads its files: the program directory's
  // "k880a.set" unless set.
  std::string SetupDirectory() const;
  void SetSetupDirectory(const char* directory) { m_setupDirectory = directory ? directory : ""; }

  void OpenDatabase();
  void CloseDatabase();
  // all: every table, else the meta tables alone.
  void SetupDatabase(bool all);
  void UpdateNode(bool onlyChanged);

 protected:
  DECLARE_MESSAGE_MAP()
  void OnOpenDatabase() { OpenDatabase(); }
  void OnCloseDatabase() { CloseDatabase(); }
  void OnSetupAll() { SetupDatabase(true); }
  void OnSetupMeta() { SetupDatabase(false); }
  void OnFullUpdate() { UpdateNode(false); }
  void OnUpdateIfChanged() { UpdateNode(true); }
  void OnUpdateNeedsNoDatabase(CCmdUI* ui) { ui->Enable(!IsOpen()); }
  void OnUpdateNeedsDatabase(CCmdUI* ui) { ui->Enable(IsOpen()); }

 private:
  INodeUpdate* m_update = NullNodeUpdate();
  std::string m_setupDirectory;
};

class CMainFrame : public CFrameWnd {
 public:
  // How long the splash stays, in milliseconds.
  static const UINT kSplashMs = 2500;
  static const UINT_PTR kStatusTimer = 29730;
  // The Add popup's commands.
  static const UINT kAddFirst = 5000;
  static const int kAddMax = 100;

  ~CMainFrame() override;
  CInvtrakTree* GetTree() const { return m_tree; }
  CInvtrakList* GetList() const { return m_list; }
  CInvtrakDoc* GetInvtrakDoc() const { return m_doc; }
  CSplitterWnd& GetSplitter() { return m_splitter; }
  // Whether the list pane, not the tree, is the one the commands use.
  bool ListActive() const { return m_activeView == m_list; }

  // The Add popup for the record of the tree's selected item, in the main
  // menu and the context popup.
  void RebuildAddMenu();
  HMENU AddPopup() const { return m_addMenu.m_hMenu; }
  HMENU ContextPopup() const { return m_contextPopup; }
  // The child view the Add command stands for, -1 for none.
  int AddChildView(UINT command) const;
  // Shows the context popup at the screen point, owned by the frame.
  void TrackContextMenu(POINT screen);
  // The status timer's step, also run by each timer message.
  void StatusTick();
  // What the mouse over the screen point shows in the status bar.
  void ShowStatusFor(POINT screen);
  void SetStatusText(const char* text);
  const std::string& StatusText() const { return m_statusText; }

  BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, BOOL queryOnly = FALSE) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void RecalcLayout() override;

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT create, CCreateContext* context) override;
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnClose();
  void OnDestroy();
  LRESULT OnTimerMessage(WPARAM, LPARAM);
  LRESULT OnHelpMessage(WPARAM, LPARAM);

  // The current item of a command: the list's single selected row when
  // the list is active (none when several are selected, the tree's
  // selection when none is), else the tree's selected item.
  struct TCurrent {
    TTreeItem item = nullptr;  // the tree item, or null for a list row
    int row = -1;
    const TFieldList* record = nullptr;
  };
  TCurrent CurrentItem() const;
  bool CurrentIsSearch(const TCurrent& c) const;
  bool CurrentEditable(const TCurrent& c) const;
  bool TreeSelectionIs(uint16_t view) const;

  void OnExportList();
  void OnAddItem(UINT command);
  void OnShowItem();
  void OnEditItem();
  void OnReplaceItem();
  void OnDeleteItem();
  void OnNewSearch();
  void OnEditSearch();
  void OnShowAll();
  void OnRefresh();
  void OnHelpTopics();
  void OnContextHelp();
  void OnUpdateExport(CCmdUI* ui);
  void OnUpdateAddItem(CCmdUI* ui);
  void OnUpdateShowItem(CCmdUI* ui);
  void OnUpdateEditItem(CCmdUI* ui);
  void OnUpdateReplaceItem(CCmdUI* ui);
  void OnUpdateDeleteItem(CCmdUI* ui);
  void OnUpdateNewSearch(CCmdUI* ui);
  void OnUpdateEditSearch(CCmdUI* ui);
  void OnUpdateShowAll(CCmdUI* ui);
  void OnUpdateRefresh(CCmdUI* ui);

 private:
  void EditCurrent(int mode);
  CSplitterWnd m_splitter;
  CInvtrakTree* m_tree = nullptr;
  CInvtrakList* m_list = nullptr;
  CInvtrakDoc* m_doc = nullptr;
  std::string m_statusText;
  bool m_ready = false;
  int m_dots = 0;
  CMenu m_addMenu, m_contextMenu;
  HMENU m_contextPopup = nullptr;
  HMENU m_addHolder = nullptr;  // the main menu's submenu with the Add entry
  int m_addPosition = -1;
  bool m_addHasEntries = false, m_addGrouping = false;
  int m_addViews[kAddMax];
};

// The frame of the program's main window, or null.
CMainFrame* InvtrakFrame();
