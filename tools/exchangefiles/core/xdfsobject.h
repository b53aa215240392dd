// The root of the exchange's file-system objects as far as the start needs
// it: an object with a name, a type, a parent and the children it owns.
// The object types with their attributes and operations come later.
#pragma once

#include "kqstring.h"
#include "objlist.h"

// Type indexes of the object types.
enum TFsType {
  kFsVolume = 0,
  kFsCompositeFile = 1,
  kFsSimpleFile = 2,
  kFsSwitch = 3,
};

class CFsObject : public CData {
 public:
  CFsObject(const KqString& name, int type, CFsObject* parent)
      : m_spg(parent ? parent->m_spg : 0), m_name(name), m_type(type), m_parent(parent) {}
  bool MatchesName(const KqString& name) const override { return name == m_name; }

  const KqString& GetName() const { return m_name; }
  int GetType() const { return m_type; }
  CFsObject* GetParent() const { return m_parent; }
  int GetChildCount() const { return m_children.GetCount(); }
  // Removing a child destroys it and its subtree.
  void RemoveAllChildren() { m_children.RemoveAll(); }

 protected:
  CObjList m_children;
  int m_depth = 0;
  int m_spg;
  KqString m_name;
  int m_type;
  int m_refreshTime = -1;
  CFsObject* m_parent;
};

// The exchange: the root of the tree, of type "Switch".
class CExchangeObject : public CFsObject {
 public:
  explicit CExchangeObject(const KqString& name) : CFsObject(name, kFsSwitch, nullptr) {}
};
