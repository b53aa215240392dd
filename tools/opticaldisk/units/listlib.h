// A ring of nodes with a cursor: the volume layer's lists of descriptors
// and blocks. The header keeps the last node; the first is last->next.
#pragma once

#include <stdint.h>

struct OdListNode {
  OdListNode* next;
  OdListNode* prev;
  void* data;
};

class OdList {
 public:
  // A list that owns its data frees each node's block (malloc'd) with it.
  static OdList* Create(bool ownsData);
  // Frees the nodes (and owned data) and the header; null in list.
  // True when the list held nodes.
  static bool Destroy(OdList*& list);

  bool First();
  bool Last();
  bool Next();  // false at the end, where the cursor stays
  bool Prev();
  bool Find(const void* data);
  int32_t Count() const { return count_; }
  int32_t Position() const { return position_; }
  bool GoTo(int32_t n);
  OdListNode* InsertAfter(void* data);
  OdListNode* InsertBefore(void* data);
  OdListNode* Append(void* data);
  OdListNode* InsertFirst(void* data);
  void* Remove();  // the cursor node's data; null on an empty list
  void* RemoveLast();
  bool Current(void*& data) const;
  void SetOwnsData(bool flag) { ownsData_ = flag; }
  OdListNode* LastNode() const { return last_; }
  OdListNode* CursorNode() const { return cursor_; }

 private:
  explicit OdList(bool ownsData) : ownsData_(ownsData) {}
  ~OdList() {}
  OdListNode* last_ = nullptr;
  OdListNode* cursor_ = nullptr;
  int32_t count_ = 0;
  int32_t position_ = 0;
  bool ownsData_;
};
