// Combo-box data sources over the driver information tree: the children of
// one node as the items, the chosen item's node afterwards.
#pragma once

#include "infotree.h"
#include "pxcombo.h"

class TInfoTreeIterator : public TComboData {
 public:
  // The children of list are the items; no current node until one is
  // chosen or walked to.
  explicit TInfoTreeIterator(TKeyValTree* list);

  int FirstItem() override;
  int NextItem() override;
  void GetItemText(char* text, int size) override;
  unsigned long GetItemData() override;
  // The first item named exactly text becomes current; none when no item is.
  void Selected(char* text, unsigned long data) override;

  TKeyValTree* Current() const { return current; }
  TKeyValTree* ListNode() const { return list; }
  int Index() const { return index; }
  void SetIndex(int value) { index = value; }

 protected:
  // The first box item whose text begins with one of the names (case
  // ignored) becomes the selection; false when none does.
  bool Preselect(TComboBox* box, const char* const* names, int count);

  TKeyValTree* current;
  TKeyValTree* list;
  int index;

 private:
  TInfoTreeIterator(const TInfoTreeIterator&) = delete;
  TInfoTreeIterator& operator=(const TInfoTreeIterator&) = delete;
};

// Target types: "Sarnex 40 (Corvid)" is proposed when installed.
class TTargetTreeIterator : public TInfoTreeIterator {
 public:
  explicit TTargetTreeIterator(TKeyValTree* list) : TInfoTreeIterator(list) {}
  int FillList(TComboBox* box, int redraw) override;
};

// Protocols: SSH is proposed when installed, else telnet.
class TProtocolTreeIterator : public TInfoTreeIterator {
 public:
  explicit TProtocolTreeIterator(TKeyValTree* list) : TInfoTreeIterator(list) {}
  int FillList(TComboBox* box, int redraw) override;
};
