// Multiple-document windows: the main frame whose client area is the
// system's MDI client, the child frames inside it, and the template that
// makes one document and one child frame per new document or file.
#pragma once

#include <windows.h>

#include "wfdoc.h"
#include "wfframe.h"
#include "wfviews.h"

// The Window menu's commands and the printer set-up.
#define ID_WINDOW_ARRANGE 0xE131  // "&Arrange icons"
#define ID_WINDOW_CASCADE 0xE132  // "&Cascade"
#define ID_WINDOW_TILE_HORZ 0xE133  // "&Tile"
// The frame's caption carries the active document's title.
#define FWS_ADDTOTITLE 0x00008000L
// The first id of the Window menu's list of child windows.
#define WF_IDM_FIRST_MDICHILD 0xFF00

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
 public:
  // The MDI client, made with the frame; null before.
  HWND m_hWndMDIClient = nullptr;
  // The frame's own title; with FWS_ADDTOTITLE the caption is this title
  // followed by " - " and the active child's document title, when one is.
  CString m_strTitle;

  BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                 CCreateContext* context = nullptr) override;
  BOOL OnCreateClient(LPCREATESTRUCT create, CCreateContext* context) override;
  // The active child frame, or null.
  CMDIChildWnd* MDIGetActive() const;
  void MDIActivate(CWnd* child);
  void MDICascade() { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
  void MDITile() { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, MDITILE_HORIZONTAL, 0); }
  void MDIIconArrange() { ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }
  // The submenu that lists the child windows: the one holding "&Cascade",
  // else the last but one.
  virtual HMENU GetWindowMenuPopup(HMENU menuBar);
  virtual void OnUpdateFrameTitle();

  // Pane 0 of the status bar shows the prompt of the menu item or tool
  // bar button under the mouse (its string before the line feed), and
  // this text when the menu closes or the mouse leaves the bar.
  CString m_idlePrompt = "Ready";

  // A bar the frame keeps along its top (above the client), shown or not.
  void ShowControlBar(CWnd* bar, BOOL show);
  void RecalcLayout() override;
  BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, BOOL queryOnly = FALSE) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The tool bar's tips come from its commands' strings.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  DECLARE_MESSAGE_MAP()
  void OnWindowCascade() { MDICascade(); }
  void OnWindowTile() { MDITile(); }
  void OnWindowArrange() { MDIIconArrange(); }
  void OnFilePrintSetup();
  // The tool bar's buttons follow their commands, and the caption the
  // active document.
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);
  void ShowPrompt(UINT id);

};

// A child frame inside the MDI client of the main window; made on the
// heap, it deletes itself when its window goes, and its document with it
// when the document has no other view.
class CMDIChildWnd : public CFrameWnd {
 public:
  // The parent is the MDI frame (the application's main window when none).
  BOOL LoadFrame(UINT resourceId, DWORD style = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
  CMDIFrameWnd* GetMDIFrame() const { return m_mdiFrame; }
  void MDIActivate();
  BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, BOOL queryOnly = FALSE) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The document of the child's view, or null.
  CDocument* GetActiveDocument() const;
  BOOL m_bAutoDelete = TRUE;

 protected:
  DECLARE_MESSAGE_MAP()
  // The system's MDI code sees the size too (maximised children).
  void OnSize(UINT type, int cx, int cy);
  void PostNcDestroy() override;
  void RecalcLayout() override;

 private:
  CMDIFrameWnd* m_mdiFrame = nullptr;
};

// A template of which any number of documents are open, each in a child
// frame of its own. The template owns the documents it made until their
// frames close.
class CMultiDocTemplate : public CDocTemplate {
 public:
  using CDocTemplate::CDocTemplate;
  ~CMultiDocTemplate() override;
  CDocument* OpenDocumentFile(const char* path, BOOL visible = TRUE) override;
  int GetDocumentCount() const { return m_docs.GetSize(); }
  CDocument* GetDocument(int index) const { return index >= 0 && index < m_docs.GetSize() ? m_docs[index] : nullptr; }
  // The document leaves the template's list (and is not deleted by it).
  void RemoveDocument(CDocument* document);

 private:
  TWfArray<CDocument*> m_docs;
};
