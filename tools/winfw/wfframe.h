// Frame windows: a top-level window with a menu, a status bar at its foot
// and the command routing and enabling of its menus.
#pragma once

#include <windows.h>

#include "wfcoll.h"
#include "wfwnd.h"

struct CCreateContext;
class CDocument;
class CToolBar;
class CView;

// Pane styles: a stretching pane takes the width the others leave.
#define SBPS_NORMAL 0x0000
#define SBPS_STRETCH 0x0800
// Panes that show the state of the lock keys: "CAP", "NUM" and "SCRL" (or
// the ids' own strings) while the key is on, nothing while it is off.
#define ID_INDICATOR_CAPS 0xE701
#define ID_INDICATOR_NUM 0xE702
#define ID_INDICATOR_SCRL 0xE703

class CStatusBar : public CWnd {
 public:
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0xE801);
  // One pane per id; pane 0 stretches, the others are sized to the text of
  // their id's string (or 80 pixels when it has none).
  BOOL SetIndicators(const UINT* ids, int count);
  // A pane of its own width (or stretching) and id; its text is only what
  // is set, never its id's string.
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
  CString GetPaneText(int index) const;
  int GetCount() const { return m_ids.GetSize(); }
  UINT GetItemID(int index) const { return index >= 0 && index < m_ids.GetSize() ? m_ids[index] : 0; }
  int CommandToIndex(UINT id) const;
  // The text a pane of the id shows: its string, or for a lock key's
  // indicator the key's short name.
  static CString IndicatorText(UINT id);
  // Lays the panes out over the bar's width.
  void Layout();

 private:
  CUIntArray m_ids;
  CDWordArray m_widths;
  CDWordArray m_ownText;  // 1: the pane shows no string of its id
  int m_stretch = 0;
};

class CFrameWnd : public CWnd {
 public:
  ~CFrameWnd() override;
  // The window of the frame's own class unless one is given; the menu is a
  // resource name of the resource module.
  BOOL Create(const char* className, const char* title, DWORD style = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* parent = nullptr, const char* menuName = nullptr,
              DWORD exStyle = 0);
  static const RECT rectDefault;
  // The frame of a template: menu and accelerators of the resource id, the
  // client area built from the context (see OnCreateClient).
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  // Builds the client area while the window is created; by default one
  // view of the context's kind, showing the context's document, becomes
  // the active view. FALSE fails the creation.
  virtual BOOL OnCreateClient(LPCREATESTRUCT create, CCreateContext* context);
  // Makes the views of the document ready once they are in place, then
  // shows the frame when asked.
  virtual void InitialUpdateFrame(CDocument* document, BOOL visible);
  HACCEL GetAccelerators() const { return m_hAccelTable; }
  // The frame's keys turned into its commands.
  BOOL PreTranslateMessage(MSG* msg) override;

  // The window that gets commands first (a view, later); this frame
  // routes to it, then to itself, then to the application.
  CWnd* GetActiveView() const { return m_activeView; }
  void SetActiveView(CWnd* view) { m_activeView = view; }
  BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, BOOL queryOnly = FALSE) override;

  // The status bar, once created; the frame keeps it at its foot.
  CStatusBar* GetStatusBar() { return m_statusBar.m_hWnd ? &m_statusBar : nullptr; }
  BOOL CreateStatusBar(const UINT* ids, int count);
  void SetMessageText(const char* text);
  // A tool bar along the top (not owned): laid out above the client, its
  // buttons enabled by their commands' handlers, its tips from their
  // strings.
  void SetTopBar(CToolBar* bar) { m_topBar = bar; }
  CToolBar* GetTopBar() const { return m_topBar; }
  // The bars at the top and the foot, the client (the child of the first
  // pane's id, else the active view) in between; hidden bars take no room.
  virtual void RecalcLayout();
  // Menu items without any handler along the route are disabled.
  BOOL m_bAutoMenuEnable = TRUE;

 protected:
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnInitMenuPopup(WPARAM menu, LPARAM);
  LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
  void OnUpdateKeyIndicator(CCmdUI* ui);
  void PostNcDestroy() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CStatusBar m_statusBar;
  CToolBar* m_topBar = nullptr;
  CWnd* m_activeView = nullptr;
  HACCEL m_hAccelTable = nullptr;
  CView* m_ownView = nullptr;  // the view made from a context, destroyed with the frame
  CCreateContext* m_creating = nullptr;  // the context while LoadFrame creates the window
};
