// The item base and the counted doubly linked lists the inventory and file
// tools keep their records in: CObjList owns its items, CObjRefList only
// links items that live elsewhere.
#pragma once

#include <cstdint>

#include "kqstring.h"

class CData {
 public:
  virtual ~CData() {}
  // Whether the item carries the number; the file tool's records carry none.
  virtual bool MatchesKey(uint32_t key) const { (void)key; return false; }
  // Whether the item bears the name (whole name, case matters).
  virtual bool MatchesName(const KqString& name) const = 0;
};

// The list code both variants share; whether removing destroys the item is
// the one difference. Null items are kept but never match.
class CObjListBase {
 public:
  CObjListBase(const CObjListBase&) = delete;
  CObjListBase& operator=(const CObjListBase&) = delete;

  // False when no node could be allocated; the caller keeps the item then.
  bool AddHead(CData* item);
  bool AddTail(CData* item);
  int GetCount() const { return m_count; }
  // Null when the index is negative or at or beyond the count.
  CData* GetAt(int index) const;
  int IndexOfName(const KqString& name) const;
  CData* FindByName(const KqString& name) const;
  int IndexOfId(uint32_t key) const;
  CData* FindById(uint32_t key) const;
  // Unlinks the first item of the name; false when there is none.
  bool RemoveByName(const KqString& name);
  void RemoveAll();

 protected:
  explicit CObjListBase(bool owning) : m_owning(owning) {}
  ~CObjListBase() { RemoveAll(); }

 private:
  struct TNode {
    CData* item;
    TNode* next;
    TNode* prev;
  };
  TNode* NodeOfName(const KqString& name, int* index) const;
  void Unlink(TNode* node);

  int m_count = 0;
  TNode* m_first = nullptr;
  TNode* m_last = nullptr;
  bool m_owning;
};

// Destroying the list or removing an item destroys the item.
class CObjList : public CObjListBase {
 public:
  CObjList() : CObjListBase(true) {}
};

// Removing unlinks only; the items belong to someone else.
class CObjRefList : public CObjListBase {
 public:
  CObjRefList() : CObjListBase(false) {}
};
