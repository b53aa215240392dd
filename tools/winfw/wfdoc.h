// Documents and their templates: a document knows the views that show it;
// a template ties a resource (menu, accelerators) to the kinds of
// document, frame and view it makes, and loads frames with a creation
// context that tells the frame's client area what to show.
#pragma once

#include <windows.h>

#include "wfcoll.h"
#include "wfstring.h"
#include "wfwnd.h"

class CView;
class CFrameWnd;
class CDocTemplate;

class CDocument : public CCmdTarget {
 public:
  ~CDocument() override;
  // A new document's set-up and a file's reading; FALSE fails the step.
  // By default a new document is ready and a file must be readable.
  virtual BOOL OnNewDocument() { return TRUE; }
  virtual BOOL OnOpenDocument(const char* path);
  // The file the document holds; its name becomes the title, and the path
  // goes to the application's recent-file list when asked.
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(const char* path, BOOL addToRecentFiles = TRUE);
  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const char* title) { m_strTitle = title ? title : ""; }
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  void AddView(CView* view);
  void RemoveView(CView* view);
  int GetViewCount() const { return m_views.GetSize(); }
  CView* GetView(int index) const { return index >= 0 && index < m_views.GetSize() ? m_views[index] : nullptr; }
  // Every view but the sender is told of the change.
  void UpdateAllViews(CView* sender, LPARAM hint = 0, void* hintObject = nullptr);

 private:
  friend class CDocTemplate;
  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  TWfArray<CView*> m_views;
};

// What a frame being created needs for its client area.
struct CCreateContext {
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  // Makes a view of the template's kind (null: the frame makes none).
  CView* (*m_pNewViewClass)() = nullptr;
};

// The maker a template keeps for each of its kinds.
template <class T, class Base>
Base* WfNew() {
  return new T;
}

class CDocTemplate {
 public:
  typedef CDocument* (*DocumentMaker)();
  typedef CFrameWnd* (*FrameMaker)();
  typedef CView* (*ViewMaker)();
  CDocTemplate(UINT resourceId, DocumentMaker document, FrameMaker frame, ViewMaker view)
      : m_nIDResource(resourceId), m_makeDocument(document), m_makeFrame(frame), m_makeView(view) {}
  virtual ~CDocTemplate() {}
  CDocTemplate(const CDocTemplate&) = delete;
  CDocTemplate& operator=(const CDocTemplate&) = delete;
  UINT GetResourceId() const { return m_nIDResource; }
  ViewMaker GetViewMaker() const { return m_makeView; }
  // A new document of the template's kind, owned by the caller.
  CDocument* CreateNewDocument();
  // Loads the given frame object from the template's resource with the
  // document and the template's view kind in its creation context.
  BOOL LoadFrame(CFrameWnd* frame, CDocument* document, DWORD style, CWnd* parent);
  // A new frame of the template's kind, loaded as above; null when it
  // could not be created. The caller owns it.
  CFrameWnd* CreateNewFrame(CDocument* document, CWnd* parent, DWORD style = WS_OVERLAPPEDWINDOW);
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL visible = TRUE);
  // A new document (null path) or the file, with a frame that shows it;
  // null when either could not be made.
  virtual CDocument* OpenDocumentFile(const char* path, BOOL visible = TRUE) = 0;

 private:
  UINT m_nIDResource;
  DocumentMaker m_makeDocument;
  FrameMaker m_makeFrame;
  ViewMaker m_makeView;
};

// A template of which one document is open at a time. The document and
// frame its OpenDocumentFile made are its own: a second new document or
// file reuses them, and they go with the template.
class CSingleDocTemplate : public CDocTemplate {
 public:
  using CDocTemplate::CDocTemplate;
  ~CSingleDocTemplate() override;
  CDocument* OpenDocumentFile(const char* path, BOOL visible = TRUE) override;
  CDocument* GetOnlyDocument() const { return m_pOnlyDoc; }
  CFrameWnd* GetFrame() const { return m_pFrame; }

 private:
  CDocument* m_pOnlyDoc = nullptr;
  CFrameWnd* m_pFrame = nullptr;
};
