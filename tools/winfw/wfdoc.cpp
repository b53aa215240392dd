// Documents and document templates.
#include "wfdoc.h"

#include "wfapp.h"
#include "wfframe.h"
#include "wfviews.h"

// Keeps documents and views linked in both directions and has templates build document, frame and
// view as one set. A template passes the document and its view maker to the frame in a creation
// context, so the view is made and attached while the frame's window is being created. The
// single-document template opens the path only once a frame exists, and stores document and frame
// only when that succeeds; later opens reuse them. A document that goes first clears the back
// pointer of each view still in its list.
CDocument::~CDocument() {
  for (int i = 0; i < m_views.GetSize(); ++i) m_views[i]->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view) {
  if (!view || view->m_pDocument == this) return;
  // A view belongs to one document at a time, so it leaves the old list first; otherwise the old
  // document would go on updating it.
  if (view->m_pDocument) view->m_pDocument->RemoveView(view);
  m_views.Add(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  for (int i = 0; i < m_views.GetSize(); ++i)
    if (m_views[i] == view) {
      m_views.RemoveAt(i);
      view->m_pDocument = nullptr;
      return;
    }
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, void* hintObject) {
  for (int i = 0; i < m_views.GetSize(); ++i)
    if (m_views[i] != sender) m_views[i]->OnUpdate(sender, hint, hintObject);
}

CDocument* CDocTemplate::CreateNewDocument() {
  CDocument* document = m_makeDocument ? m_makeDocument() : nullptr;
  if (document) document->m_pDocTemplate = this;
  return document;
}

BOOL CDocTemplate::LoadFrame(CFrameWnd* frame, CDocument* document, DWORD style, CWnd* parent) {
  if (!frame) return FALSE;
  // The context can live on the stack because the frame keeps its pointer only while LoadFrame
  // runs.
  CCreateContext context;
  context.m_pCurrentDoc = document;
  context.m_pNewDocTemplate = this;
  context.m_pNewViewClass = m_makeView;
  return frame->LoadFrame(m_nIDResource, style, parent, &context);
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CWnd* parent, DWORD style) {
  CFrameWnd* frame = m_makeFrame ? m_makeFrame() : nullptr;
  if (frame && !LoadFrame(frame, document, style, parent)) {
    delete frame;
    frame = nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL visible) {
  if (frame) frame->InitialUpdateFrame(document, visible);
}

BOOL CDocument::OnOpenDocument(const char* path) {
  // This only probes that the file can be opened for reading; no content is read. The share flags
  // let it succeed while another program has the file open for writing.
  HANDLE file = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr)
                     : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) {
    CString text;
    text.Format("The document %s cannot be opened.", path ? path : "");
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    return FALSE;
  }
  CloseHandle(file);
  return TRUE;
}

void CDocument::SetPathName(const char* path, BOOL addToRecentFiles) {
  m_strPathName = path ? path : "";
  int slash = m_strPathName.ReverseFind('\\');
  // For "C:\docs\a.txt" the last backslash is at 7, so the title is the text from 8, "a.txt".
  SetTitle(m_strPathName.Mid(slash + 1));
  if (addToRecentFiles && !m_strPathName.IsEmpty())
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
}

CSingleDocTemplate::~CSingleDocTemplate() {
  // The frame's views leave the document as they go: the frame first.
  if (m_pFrame && m_pFrame->m_hWnd) m_pFrame->DestroyWindow();
  delete m_pFrame;
  delete m_pOnlyDoc;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* path, BOOL visible) {
  // A frame whose window was closed is made again.
  if (m_pFrame && !m_pFrame->m_hWnd) {
    delete m_pFrame;
    m_pFrame = nullptr;
  }
  bool newDocument = !m_pOnlyDoc;
  CDocument* document = newDocument ? CreateNewDocument() : m_pOnlyDoc;
  if (!document) return nullptr;
  CFrameWnd* frame = m_pFrame ? m_pFrame : CreateNewFrame(document, nullptr);
  bool newFrame = frame && frame != m_pFrame;
  if (!frame || !(path ? document->OnOpenDocument(path) : document->OnNewDocument())) {
    if (newFrame) {
      CWinApp* app = AfxGetApp();
      // Cleared before the window goes, because CFrameWnd::PostNcDestroy posts a quit message when
      // the main window is destroyed.
      if (app && app->m_pMainWnd == frame) app->m_pMainWnd = nullptr;
      frame->DestroyWindow();
      delete frame;
    }
    // A document kept from an earlier open survives a failed one; only one made in this call is
    // deleted.
    if (newDocument) delete document;
    return nullptr;
  }
  m_pOnlyDoc = document;
  m_pFrame = frame;
  if (path)
    document->SetPathName(path);
  else
    document->SetTitle("Untitled");
  if (newFrame) {
    CWinApp* app = AfxGetApp();
    if (app && !app->m_pMainWnd) app->m_pMainWnd = frame;
    // The first update waits until the document is opened and titled, so the views start from its
    // final state.
    InitialUpdateFrame(frame, document, visible);
  }
  return document;
}
