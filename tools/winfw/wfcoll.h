// The collections: arrays that grow in blocks and doubly linked lists whose
// positions stay valid while other elements come and go. None owns what a
// pointer element points to.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

#include "wfstring.h"

// Two containers share this header. The array wraps a vector and adds its own growth step, so
// growing can move its elements. The list carves nodes out of raw blocks: an insertion takes a
// node from the free list, builds the value in it and links it in, and a removal destroys the
// value and puts the node back. A POSITION is the node's address, which is why it holds until that
// very element is removed.
struct TWfListNode;
typedef TWfListNode* POSITION;

// An array that grows by growBy elements at a time (0: by its own rule).
template <class T>
class TWfArray {
 public:
  TWfArray() {}
  int GetSize() const { return (int)items_.size(); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return items_.empty(); }
  // A growBy of -1 leaves the growth step as it was. New elements are set to T(), and shrinking
  // keeps the capacity until FreeExtra is called.
  void SetSize(int size, int growBy = -1) {
    if (growBy >= 0) growBy_ = growBy;
    Reserve(size);
    items_.resize(size > 0 ? size : 0, T());
  }
  void FreeExtra() { items_.shrink_to_fit(); }
  void RemoveAll() { items_.clear(); }
  const T& GetAt(int index) const { return items_[index]; }
  T& ElementAt(int index) { return items_[index]; }
  void SetAt(int index, const T& value) { items_[index] = value; }
  // Grows the array as needed.
  void SetAtGrow(int index, const T& value) {
    // Storing at 5 in an array of 2 makes the size 6, with elements 2 to 4 set to T().
    if (index >= GetSize()) SetSize(index + 1);
    items_[index] = value;
  }
  int Add(const T& value) {
    Reserve(GetSize() + 1);
    items_.push_back(value);
    return GetSize() - 1;
  }
  void InsertAt(int index, const T& value, int count = 1) {
    // An index past the end first fills the gap with T(), so the insertion below happens exactly
    // at the end.
    if (index >= GetSize()) SetSize(index);
    Reserve(GetSize() + count);
    items_.insert(items_.begin() + index, count, value);
  }
  void RemoveAt(int index, int count = 1) {
    if (index < 0 || index >= GetSize() || count <= 0) return;
    items_.erase(items_.begin() + index, items_.begin() + std::min(GetSize(), index + count));
  }
  const T& operator[](int index) const { return items_[index]; }
  T& operator[](int index) { return items_[index]; }
  int GetGrowBy() const { return growBy_; }

 private:
  // Adds at least one whole step to the capacity. With growBy_ 0 and 40 elements filling a
  // capacity of 40, one more asks for 40 + max(4, 40 / 8) = 45; with growBy_ 16 it would ask for
  // 56. A larger requested size wins over the step.
  void Reserve(int size) {
    if ((size_t)size <= items_.capacity()) return;
    size_t block = growBy_ > 0 ? growBy_ : std::max<size_t>(4, items_.size() / 8);
    items_.reserve(std::max<size_t>(size, items_.capacity() + block));
  }
  std::vector<T> items_;
  int growBy_ = 0;
};

class CStringArray : public TWfArray<CString> {};
class CPtrArray : public TWfArray<void*> {};
class CDWordArray : public TWfArray<DWORD> {};
class CUIntArray : public TWfArray<UINT> {};
class CWordArray : public TWfArray<WORD> {};
class CByteArray : public TWfArray<BYTE> {};

struct TWfListNode {
  TWfListNode* next;
  TWfListNode* prev;
};

// A doubly linked list; nodes are taken from blocks of blockSize nodes and
// reused, as the lists of the Parts are created with a block size.
template <class T>
class TWfList {
  struct Node : TWfListNode {
    T value;
  };

 public:
  // A block size of zero or less becomes 10, so a new block gives NewNode at least one node.
  explicit TWfList(int blockSize = 10) : blockSize_(blockSize > 0 ? blockSize : 10) {}
  TWfList(const TWfList&) = delete;
  TWfList& operator=(const TWfList&) = delete;
  ~TWfList() {
    // The blocks are freed as raw memory, which runs no destructors, so the values have to be
    // destroyed first.
    RemoveAll();
    for (Node* block : blocks_) ::operator delete(block);
  }

  int GetCount() const { return count_; }
  int GetSize() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  int GetBlockSize() const { return blockSize_; }

  T& GetHead() { return Value(head_); }
  const T& GetHead() const { return Value(head_); }
  T& GetTail() { return Value(tail_); }
  const T& GetTail() const { return Value(tail_); }
  POSITION GetHeadPosition() const { return head_; }
  POSITION GetTailPosition() const { return tail_; }
  // Moves the position on before returning, so it is null after the last element. The element just
  // returned may then be removed without disturbing the walk.
  T& GetNext(POSITION& at) { T& v = Value(at); at = at->next; return v; }
  const T& GetNext(POSITION& at) const { const T& v = Value(at); at = at->next; return v; }
  T& GetPrev(POSITION& at) { T& v = Value(at); at = at->prev; return v; }
  const T& GetPrev(POSITION& at) const { const T& v = Value(at); at = at->prev; return v; }
  T& GetAt(POSITION at) { return Value(at); }
  const T& GetAt(POSITION at) const { return Value(at); }
  void SetAt(POSITION at, const T& value) { Value(at) = value; }

  POSITION AddHead(const T& value) { return InsertBefore(head_, value); }
  POSITION AddTail(const T& value) { return InsertAfter(tail_, value); }
  // A null position appends at the tail. AddHead relies on this when the list is empty.
  POSITION InsertBefore(POSITION at, const T& value) {
    Node* n = NewNode(value);
    n->next = at;
    n->prev = at ? at->prev : tail_;
    Link(n);
    return n;
  }
  // A null position inserts at the head, the mirror of InsertBefore.
  POSITION InsertAfter(POSITION at, const T& value) {
    Node* n = NewNode(value);
    n->prev = at;
    n->next = at ? at->next : head_;
    Link(n);
    return n;
  }
  // The list must not be empty. The value is copied out before RemoveAt destroys it.
  T RemoveHead() { T v = Value(head_); RemoveAt(head_); return v; }
  T RemoveTail() { T v = Value(tail_); RemoveAt(tail_); return v; }
  void RemoveAt(POSITION at) {
    if (!at) return;
    (at->prev ? at->prev->next : head_) = at->next;
    (at->next ? at->next->prev : tail_) = at->prev;
    Node* n = static_cast<Node*>(at);
    n->value.~T();
    // From here the next pointer links the free list instead; the neighbours were joined above
    // while it still held the old value.
    n->next = free_;
    free_ = n;
    --count_;
  }
  void RemoveAll() {
    while (head_) RemoveAt(head_);
  }
  // The search begins behind the given position, so passing the last hit finds the next equal
  // element.
  POSITION Find(const T& value, POSITION after = nullptr) const {
    for (POSITION p = after ? after->next : head_; p; p = p->next)
      if (Value(p) == value) return p;
    return nullptr;
  }
  // Walks from the head, so the cost grows with the index; an index at or past the count gives
  // null.
  POSITION FindIndex(int index) const {
    if (index < 0) return nullptr;
    POSITION p = head_;
    while (p && index--) p = p->next;
    return p;
  }

 private:
  static T& Value(POSITION at) { return static_cast<Node*>(at)->value; }
  Node* NewNode(const T& value) {
    if (!free_) {
      Node* block = static_cast<Node*>(::operator new(sizeof(Node) * blockSize_));
      blocks_.push_back(block);
      // Threaded from the back, so that nodes are handed out in rising address order.
      for (int i = blockSize_ - 1; i >= 0; --i) {
        block[i].next = free_;
        free_ = &block[i];
      }
    }
    Node* n = static_cast<Node*>(free_);
    free_ = free_->next;
    // Only the value needs constructing; the caller sets both links before Link uses them.
    new (&n->value) T(value);
    return n;
  }
  // Expects next and prev to be set; a missing neighbour means that the head or tail pointer is
  // updated instead.
  void Link(Node* n) {
    (n->prev ? n->prev->next : head_) = n;
    (n->next ? n->next->prev : tail_) = n;
    ++count_;
  }
  TWfListNode* head_ = nullptr;
  TWfListNode* tail_ = nullptr;
  TWfListNode* free_ = nullptr;
  std::vector<Node*> blocks_;
  int count_ = 0;
  int blockSize_;
};

class CStringList : public TWfList<CString> {
 public:
  explicit CStringList(int blockSize = 10) : TWfList<CString>(blockSize) {}
};
class CPtrList : public TWfList<void*> {
 public:
  explicit CPtrList(int blockSize = 10) : TWfList<void*>(blockSize) {}
};
