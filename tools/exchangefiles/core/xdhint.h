// How the document tells its views of a change: the update carries the
// affected object as the hint value and a CUpdateHint with the change's
// type.
#pragma once

#include "winfw.h"

class CFsObject;

enum TUpdateHint {
  HINT_RESYNC = 0,
  HINT_SHOW_CONTENTS = 1,
  HINT_CHANGED = 2,
  HINT_RESYNC_TREE = 3,
  HINT_SELECT = 4,
  HINT_RESYNC_SHOW = 5,
};

class CUpdateHint {
 public:
  explicit CUpdateHint(int type) : m_type(type) {}
  int m_type;
};

// Every view of the document but the sender told of the object's change.
inline void SendUpdateHint(CDocument* document, CView* sender, CFsObject* object, int type) {
  if (!document) return;
  CUpdateHint hint(type);
  document->UpdateAllViews(sender, (LPARAM)object, &hint);
}

// What an update's values say: the object and the hint, either null.
inline CFsObject* HintObject(LPARAM value) { return reinterpret_cast<CFsObject*>(value); }
inline const CUpdateHint* HintOf(void* hintObject) { return static_cast<const CUpdateHint*>(hintObject); }
