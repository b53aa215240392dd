// OLE data transfer of the library, in plain COM: the data source that
// offers global memory blocks to the clipboard or to a drag, the data
// object that reads what the clipboard or a drop offers, the drop target
// a window registers (it hands the drag's steps to its view) and the drop
// source that ends a drag when the mouse button is let go.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <vector>

#include "wfstring.h"
#include "wfwnd.h"

typedef DWORD DROPEFFECT;

// The format registered under the name; 0 when the system refuses it.
CLIPFORMAT WfRegisterClipboardFormat(const char* name);
// A global block holding the text and its ending zero; null when no
// memory is left.
HGLOBAL WfGlobalText(const char* text);

// What a clipboard or a drag offers, over the data object it was given.
class COleDataObject {
 public:
  COleDataObject() {}
  ~COleDataObject() { Release(); }
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  // The data object read from here on; with autoRelease its reference goes
  // with this object (the caller's reference is taken over).
  void Attach(IDataObject* data, BOOL autoRelease = TRUE);
  IDataObject* Detach();
  void Release();
  // The clipboard's data object; FALSE when the clipboard gives none.
  BOOL AttachClipboard();
  IDataObject* GetIDataObject() const { return m_data; }

  BOOL IsDataAvailable(CLIPFORMAT format) const;
  // A copy of the format's block in global memory, the caller's to free;
  // null when the format is not offered as global memory.
  HGLOBAL GetGlobalData(CLIPFORMAT format) const;
  // The format's block as text, up to its first zero or its end; FALSE
  // when it is not offered.
  BOOL GetText(CLIPFORMAT format, CString& text) const;
  // The paths of dropped-file data (CF_HDROP), in their order; FALSE when
  // none is offered.
  BOOL GetFileNames(std::vector<CString>& paths) const;

 private:
  IDataObject* m_data = nullptr;
  BOOL m_autoRelease = FALSE;
};

// Ends a drag: dropped when the button that started it is let go,
// cancelled by Escape; the system's cursors.
class COleDropSource {
 public:
  virtual ~COleDropSource() {}
  virtual SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState);
  virtual SCODE GiveFeedback(DROPEFFECT effect);
};

// The blocks a data source offers, in the order they were cached. The
// clipboard and a running drag hold their own references: the source may
// go while they still read.
class COleDataSource {
 public:
  COleDataSource();
  virtual ~COleDataSource();
  COleDataSource(const COleDataSource&) = delete;
  COleDataSource& operator=(const COleDataSource&) = delete;

  // The block is offered under the format from now on and freed by the
  // source; a format cached again replaces its block.
  void CacheGlobalData(CLIPFORMAT format, HGLOBAL data);
  // Every block freed: nothing offered.
  void Empty();
  int GetFormatCount() const;
  // The blocks handed to the clipboard, which keeps them until replaced
  // (they are rendered into it at once); FALSE when it refuses.
  BOOL SetClipboard();
  // A drag of the blocks with the allowed effects: the effect chosen by the
  // target, DROPEFFECT_NONE when cancelled or refused. Without a drop
  // source the standard one ends the drag.
  DROPEFFECT DoDragDrop(DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        COleDropSource* dropSource = nullptr);
  // The source's data object, with a reference added when asked.
  IDataObject* GetDataObject(BOOL addRef);

 private:
  class TDataObject;
  TDataObject* m_object;
};

class CView;

// A window's drop target. Registered on a window, it tells the window's
// view (CView::OnDragEnter and its others) of each step by default, with
// the point in the window's client coordinates; OnDragScroll comes first
// on every enter and over and answers DROPEFFECT_NONE by default.
class COleDropTarget {
 public:
  COleDropTarget();
  virtual ~COleDropTarget();
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;

  // FALSE when OLE refuses the window (OLE not started, already taken).
  BOOL Register(CWnd* window);
  void Revoke();
  CWnd* GetWindow() const { return m_window; }
  // The interface OLE calls, for a caller that drives a drop itself.
  IDropTarget* GetIDropTarget();

  virtual DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, POINT point);
  virtual DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, POINT point);
  virtual BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, POINT point);
  virtual void OnDragLeave(CWnd* window);
  virtual DROPEFFECT OnDragScroll(CWnd* window, DWORD keyState, POINT point);

 private:
  class TTarget;
  friend class TTarget;
  TTarget* m_target;
  CWnd* m_window = nullptr;
  COleDataObject m_data;
  // The answer of the last enter or over, the drop's effect.
  DROPEFFECT m_last = DROPEFFECT_NONE;
};
