// The left pane: the containers of the exchange's file system as a tree
// mirrored from the document's objects. It follows the update hints,
// offers the object under the selection as the commands' target and opens
// the context menu at a node.
#pragma once

#include <vector>

#include "winfw.h"
#include "xdfsobject.h"

class CMainFrame;

// Whether objects of the kind get a node.
bool KindHasNode(int kind);

class CXDTreeView : public CTreeView {
 public:
  // Image list, then an empty tree.
  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, void* hintObject) override;

  // The nodes brought in line with the objects from the document's root;
  // a level whose nodes still match keeps them (and their expansion and
  // selection).
  void Resync();
  // The node's children (the top level for null) made again from the
  // object's shown children, each with its own subtree.
  void RebuildChildren(HTREEITEM node, CFsObject* object);
  void InsertSubtree(HTREEITEM parent, CFsObject* object);
  // The node holding the object: the selected one when it does, else the
  // first after it in depth-first order, wrapping once; null for none.
  HTREEITEM FindNode(CFsObject* object) const;
  // The drop-highlighted node's object, else the selected one's, else null.
  CFsObject* GetCurrentObject() const;
  // Appends the current object, if any; the list's size.
  int GetTargets(std::vector<CFsObject*>& targets) const;
  BOOL SelectParent();
  BOOL SelectedHasParent() const;
  CFsObject* NodeObject(HTREEITEM node) const { return node ? (CFsObject*)m_tree.GetItemData(node) : nullptr; }

  // The node a context menu opens at for the client point: one whose icon,
  // label, the room right of it or its state icon is there; null elsewhere.
  HTREEITEM ContextMenuNode(POINT client) const;
  // Where the keyboard's context menu opens, in client coordinates: the
  // centre of the selected node's label, scrolled into view first when
  // outside; FALSE without a selected node.
  BOOL KeyboardMenuPoint(POINT& client);
  // The ticks between scroll steps for a cursor at y against the client
  // rectangle's top and bottom (screen coordinates): 0 for no scrolling,
  // negative for up.
  static int AutoScrollPeriod(int y, int top, int bottom);

  enum { kContextMenu = 210, kScrollTimer = 1, kScrollMs = 75 };

  // Registered as a drop target once the window is there.
  BOOL CreateView(CWnd* parent, UINT id, const RECT& rect) override;
  // The drag over the tree, in the view's client points: the node under
  // the point drop-highlighted and asked of the frame; the scroll timer
  // runs from enter to leave or drop; a drop on no node has no target.
  DWORD OnDragEnter(COleDataObject* data, DWORD keyState, POINT point) override;
  DWORD OnDragOver(COleDataObject* data, DWORD keyState, POINT point) override;
  void OnDragLeave() override;
  BOOL OnDrop(COleDataObject* data, DWORD effect, POINT point) override;
  // The node's object dragged as the frame's copy data, copying only.
  void BeginDrag(HTREEITEM node);
  COleDropTarget& GetDropTarget() { return m_dropTarget; }
  bool IsDragOver() const { return m_dragOver; }

 protected:
  DWORD TreeStyle() const override {
    return WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
  }
  DECLARE_MESSAGE_MAP()
  void OnSelChanged(NMHDR* header, LRESULT* result);
  void OnDoubleClick(NMHDR* header, LRESULT* result);
  void OnRightClick(NMHDR* header, LRESULT* result);
  void OnKeyDown(NMHDR* header, LRESULT* result);
  void OnTreeFocus(NMHDR* header, LRESULT* result);
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  void OnBeginDrag(NMHDR* header, LRESULT* result);
  void ShowContextMenu(POINT screen);
  CMainFrame* Frame() const;

 private:
  void SyncLevel(HTREEITEM node, CFsObject* object);
  static void ShownChildren(CFsObject* object, std::vector<CFsObject*>& shown);
  HTREEITEM NextInOrder(HTREEITEM node) const;
  // The node on whose icon, label, right room or state icon the view's
  // client point lies; null elsewhere.
  HTREEITEM DropNode(POINT point) const;
  void StopScrolling();
  void HighlightDrop(HTREEITEM node);

  CImageList m_images;
  bool m_dragOver = false;
  UINT_PTR m_scrollTimer = 0;
  int m_scrollTicks = 0;
  COleDropTarget m_dropTarget;
  COleDataSource m_dragSource;
  HTREEITEM m_dropNode = nullptr;
};
