// The counted doubly linked lists of CData items.
#include "objlist.h"

#include <new>

// Keeps data items in a doubly linked list, updating the two ends and the count together on each
// insertion and removal. Lookups walk from the first node, skip null items and answer the first
// match. Removal by name and clearing both go through Unlink, the one place that decides whether
// an item is destroyed with its node.
bool CObjListBase::AddHead(CData* item) {
  TNode* node = new (std::nothrow) TNode{item, m_first, nullptr};
  if (!node) return false;
  if (m_first) m_first->prev = node;
  else m_last = node;
  m_first = node;
  ++m_count;
  return true;
}

bool CObjListBase::AddTail(CData* item) {
  TNode* node = new (std::nothrow) TNode{item, nullptr, m_last};
  if (!node) return false;
  if (m_last) m_last->next = node;
  else m_first = node;
  m_last = node;
  ++m_count;
  return true;
}

CData* CObjListBase::GetAt(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  TNode* node = m_first;
  while (index-- > 0) node = node->next;
  return node->item;
}

CObjListBase::TNode* CObjListBase::NodeOfName(const KqString& name, int* index) const {
  int i = 0;
  for (TNode* node = m_first; node; node = node->next, ++i) {
    if (node->item && node->item->MatchesName(name)) {
      if (index) *index = i;
      return node;
    }
  }
  if (index) *index = -1;
  return nullptr;
}

int CObjListBase::IndexOfName(const KqString& name) const {
  int index;
  NodeOfName(name, &index);
  return index;
}

CData* CObjListBase::FindByName(const KqString& name) const {
  TNode* node = NodeOfName(name, nullptr);
  return node ? node->item : nullptr;
}

int CObjListBase::IndexOfId(uint32_t key) const {
  int i = 0;
  for (TNode* node = m_first; node; node = node->next, ++i)
    if (node->item && node->item->MatchesKey(key)) return i;
  return -1;
}

// A miss gives index -1, which GetAt turns into null. A hit walks the list twice, once for the
// index and once for the item.
CData* CObjListBase::FindById(uint32_t key) const { return GetAt(IndexOfId(key)); }

void CObjListBase::Unlink(TNode* node) {
  if (node->prev) node->prev->next = node->next;
  else m_first = node->next;
  if (node->next) node->next->prev = node->prev;
  else m_last = node->prev;
  --m_count;
  // By now the neighbours or the list ends no longer point at the node, so it can go; a list that
  // does not own leaves the item alive.
  if (m_owning) delete node->item;
  delete node;
}

bool CObjListBase::RemoveByName(const KqString& name) {
  TNode* node = NodeOfName(name, nullptr);
  if (!node) return false;
  Unlink(node);
  return true;
}

void CObjListBase::RemoveAll() {
  while (m_first) Unlink(m_first);
}
