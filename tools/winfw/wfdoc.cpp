// Documents and document templates.
#include "wfdoc.h"

#include "wfframe.h"
#include "wfviews.h"

CDocument::~CDocument() {
  for (int i = 0; i < m_views.GetSize(); ++i) m_views[i]->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view) {
  if (!view || view->m_pDocument == this) return;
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
