// Combo-box data sources over the driver information tree.
#include "infoiter.h"

#include <string.h>

#include "textutil.h"

// Presents the children of one information tree node as combo box items, with current as the
// cursor all the methods share. FirstItem and NextItem move it, and the getters read it. Selected
// walks the children again to leave it on the chosen node.
TInfoTreeIterator::TInfoTreeIterator(TKeyValTree* listNode)
    : TComboData(0, 0, 0), current(0), list(listNode), index(0) {
  selection = &index;
  FirstItem();
  index = 0;
}

int TInfoTreeIterator::FirstItem() {
  current = list ? list->Query("<firstsub>") : 0;
  return current != 0;
}

// Past the last sibling current is null and stays so until FirstItem restarts the walk.
int TInfoTreeIterator::NextItem() {
  current = current ? current->Query("<next>") : 0;
  return current != 0;
}

void TInfoTreeIterator::GetItemText(char* text, int size) {
  if (!text || size <= 0) return;
  CopyStringN(text, current ? current->Name().c_str() : "", size);
}

unsigned long TInfoTreeIterator::GetItemData() { return (unsigned long)(ULONG_PTR)current; }

void TInfoTreeIterator::Selected(char* text, unsigned long) {
  // Returning early keeps current on the match; a null text matches nothing and ends with no
  // current node.
  for (bool more = FirstItem() != 0; more; more = NextItem() != 0)
    if (text && current->Name() == text) return;
  current = 0;
}

bool TInfoTreeIterator::Preselect(TComboBox* box, const char* const* names, int count) {
  // Order in names is priority: with both protocols listed, SSH wins wherever it stands in the
  // box.
  for (int i = 0; i < count; ++i) {
    int found = box->FindString(-1, names[i]);
    if (found != CB_ERR) {
      index = found;
      return true;
    }
  }
  return false;
}

int TTargetTreeIterator::FillList(TComboBox* box, int redraw) {
  int filled = TInfoTreeIterator::FillList(box, redraw);
  static const char* const names[] = {"Sarnex 40 (Corvid)"};
  if (filled) Preselect(box, names, 1);
  return filled;
}

int TProtocolTreeIterator::FillList(TComboBox* box, int redraw) {
  int filled = TInfoTreeIterator::FillList(box, redraw);
  static const char* const names[] = {"TCP/IP (SSH)", "TCP/IP (telnet)"};
  if (filled) Preselect(box, names, 2);
  return filled;
}
