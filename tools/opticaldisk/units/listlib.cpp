// The optical disk library's ring list.
#include "listlib.h"

#include <stdlib.h>

// Keeps untyped pointers in a ring of nodes, with a cursor that moves, inserts and removes. The
// cursor node and its position, counted from 1, must change together; both are empty or zero when
// the list is. Movement is bounded by the position and the count, because the ring itself has no
// end.
OdList* OdList::Create(bool ownsData) { return new OdList(ownsData); }

bool OdList::Destroy(OdList*& list) {
  if (!list) return false;
  bool held = list->count_ > 0;
  OdListNode* node = list->last_;
  // The count ends the walk, as no link in the ring is null; next is read before its node is
  // deleted.
  for (int32_t i = 0; i < list->count_; ++i) {
    OdListNode* next = node->next;
    if (list->ownsData_) free(node->data);
    delete node;
    node = next;
  }
  delete list;
  list = nullptr;
  return held;
}

bool OdList::First() {
  if (!last_) return false;
  cursor_ = last_->next;
  position_ = 1;
  return true;
}

bool OdList::Last() {
  if (!last_) return false;
  cursor_ = last_;
  position_ = count_;
  return true;
}

bool OdList::Next() {
  if (position_ >= count_) return false;
  cursor_ = cursor_->next;
  ++position_;
  return true;
}

bool OdList::Prev() {
  if (position_ <= 1) return false;
  cursor_ = cursor_->prev;
  --position_;
  return true;
}

// Compares addresses, not contents. A miss leaves the cursor on the last node.
bool OdList::Find(const void* data) {
  if (!First()) return false;
  do {
    if (cursor_->data == data) return true;
  } while (Next());
  return false;
}

bool OdList::GoTo(int32_t n) {
  if (n <= 0 || n > count_) return false;
  First();
  for (int32_t i = 1; i < n; ++i) Next();
  return true;
}

OdListNode* OdList::InsertAfter(void* data) {
  OdListNode* node = new OdListNode{nullptr, nullptr, data};
  if (!last_) {
    node->next = node->prev = node;
    last_ = node;
    position_ = 0;
  } else {
    // The cursor is set whenever the list holds nodes. With the cursor at 2 of 3, the new node
    // becomes 3 of 4.
    node->prev = cursor_;
    node->next = cursor_->next;
    cursor_->next->prev = node;
    cursor_->next = node;
    if (cursor_ == last_) last_ = node;
  }
  cursor_ = node;
  ++count_;
  ++position_;
  return node;
}

OdListNode* OdList::InsertBefore(void* data) {
  if (position_ <= 1) return InsertFirst(data);
  Prev();
  return InsertAfter(data);
}

OdListNode* OdList::Append(void* data) {
  Last();
  return InsertAfter(data);
}

OdListNode* OdList::InsertFirst(void* data) {
  // After the last and before the first are the same place in the ring, so only last_ has to
  // change.
  OdListNode* node = Append(data);
  // The ring is unchanged; the node before the new one is the last again.
  last_ = node->prev;
  position_ = 1;
  return node;
}

// Hands the data to the caller, even from a list that owns it. Removing B from A, B, C leaves the
// cursor on C at position 2; removing C steps back to B.
void* OdList::Remove() {
  if (!last_) return nullptr;
  OdListNode* node = cursor_;
  void* data = node->data;
  if (count_ == 1) {
    last_ = cursor_ = nullptr;
    count_ = position_ = 0;
  } else {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    if (node == last_) {
      cursor_ = last_ = node->prev;
      --position_;
    } else {
      cursor_ = node->next;
    }
    --count_;
  }
  delete node;
  return data;
}

void* OdList::RemoveLast() {
  if (!Last()) return nullptr;
  return Remove();
}

bool OdList::Current(void*& data) const {
  data = cursor_ ? cursor_->data : nullptr;
  return cursor_ != nullptr;
}
