// Test helper: the data a drag or the clipboard brings, as the shell and
// the file tool make it, and a drag driven through a view's drop target
// at a point of one of its controls, without a mouse.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "winfw.h"

namespace xdtest {

// Dropped-file data as the shell makes it: the paths, each ended by a
// zero, and one more zero.
inline HGLOBAL DroppedFiles(const std::vector<std::string>& paths) {
  std::string names;
  for (const std::string& path : paths) names += path + '\0';
  names += '\0';
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
  DROPFILES* files = (DROPFILES*)GlobalLock(block);
  files->pFiles = sizeof(DROPFILES);
  memcpy((char*)files + sizeof(DROPFILES), names.data(), names.size());
  GlobalUnlock(block);
  return block;
}

// A source offering the shell's files.
inline void OfferFiles(COleDataSource& source, const std::vector<std::string>& paths) {
  source.CacheGlobalData(CF_HDROP, DroppedFiles(paths));
}

// A source offering the objects format's text as it stands.
inline void OfferObjects(COleDataSource& source, const std::string& text) {
  source.CacheGlobalData(WfRegisterClipboardFormat("Xferdesk-27A49E10-40F4-11D2-B454-00C04FA9975C"),
                         WfGlobalText(text.c_str()));
}

// A drag of the source's data over a drop target, at the screen point of
// a control's client point; copy is all the drag allows.
class TDrag {
 public:
  TDrag(COleDropTarget& target, COleDataSource& source) : m_target(target.GetIDropTarget()), m_source(source) {}
  static POINTL Screen(HWND control, POINT client) {
    ClientToScreen(control, &client);
    return {client.x, client.y};
  }
  DWORD Enter(HWND control, POINT client) {
    DWORD effect = DROPEFFECT_COPY;
    m_target->DragEnter(m_source.GetDataObject(FALSE), MK_LBUTTON, Screen(control, client), &effect);
    return effect;
  }
  DWORD Over(HWND control, POINT client) {
    DWORD effect = DROPEFFECT_COPY;
    m_target->DragOver(MK_LBUTTON, Screen(control, client), &effect);
    return effect;
  }
  DWORD Drop(HWND control, POINT client) {
    DWORD effect = DROPEFFECT_COPY;
    m_target->Drop(m_source.GetDataObject(FALSE), 0, Screen(control, client), &effect);
    return effect;
  }
  void Leave() { m_target->DragLeave(); }

 private:
  IDropTarget* m_target;
  COleDataSource& m_source;
};

// The middle of a tree node's label and of a list row's label, in the
// control's client points.
inline POINT NodePoint(HWND tree, HTREEITEM node) {
  RECT label = {};
  memcpy(&label, &node, sizeof node);
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&label);
  return {(label.left + label.right) / 2, (label.top + label.bottom) / 2};
}

inline POINT RowPoint(HWND list, int row) {
  RECT label = {};
  label.left = LVIR_LABEL;
  SendMessageA(list, LVM_GETITEMRECT, row, (LPARAM)&label);
  return {label.left + 4, (label.top + label.bottom) / 2};
}

// The clipboard's text of a format, empty when it has none.
inline std::string ClipboardText(CLIPFORMAT format) {
  COleDataObject data;
  CString text;
  if (!data.AttachClipboard() || !data.GetText(format, text)) return "";
  return (const char*)text;
}

}  // namespace xdtest
