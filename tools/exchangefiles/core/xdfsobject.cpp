// The file-system object root: tables, tree, paths, ages and the defaults
// of the operations.
#include "xdfsobject.h"

#include "printrec.h"

namespace {

// Both tables are read by position, with the type or attribute index as the subscript, so a new
// constant needs its text at the same place here.
const char* const kTypeNames[kFsTypeCount] = {
    "Volume",        "Composite file", "Simple file",   "Switch",     "Device file",
    "External file", "SPG node",       "Subfile",       "Hard drive", "Flexible drive",
    "Optical drive", "Magnetic tape",  "Ravix node",    "Generation file", "External generation file",
};
const char* const kAttributeNames[kAttrCount] = {
    "Name",      "Type",    "Path",   "Channel file", "Size", "RLength", "Blk", "Exp",
    "File type", "NFields", "NUsers", "NKeys",        "FClass", "IO",    "Node",
};

// Both tables as the objects hand them out, built at the first object.
KqString* s_typeTable = nullptr;
KqString* s_attributeTable = nullptr;

// The type table's pointer is the guard for both tables, so the two must be built together.
void BuildTables() {
  if (s_typeTable) return;
  s_typeTable = new KqString[kFsTypeCount];
  for (int i = 0; i < kFsTypeCount; ++i) s_typeTable[i] = kTypeNames[i];
  s_attributeTable = new KqString[kAttrCount];
  for (int i = 0; i < kAttrCount; ++i) s_attributeTable[i] = kAttributeNames[i];
}

CFsClock s_systemClock;

}  // namespace

CFsClock* CFsClock::s_current = &s_systemClock;

// Null brings the system clock back, so s_current still points to a clock afterwards.
void CFsClock::Set(CFsClock* clock) { s_current = clock ? clock : &s_systemClock; }

CMMLCommands CExchangeObject::s_none;

// Takes the SPG from the parent, or 0 without one. The new object knows its parent but is not yet
// among its children; AddChild does that. A time of -1 marks an attribute as never read.
CFsObject::CFsObject(const KqString& name, int type, CFsObject* parent)
    : m_spg(parent ? parent->m_spg : 0), m_name(name), m_type(type), m_parent(parent) {
  BuildTables();
  for (int& t : m_attributeTimes) t = -1;
}

// Each object puts its name at the head before its parent does the same, so the finished list runs
// from the root down to this object. A record the list does not take is deleted here.
void CFsObject::AppendPathComponents(CObjList& names) const {
  CNameRecord* record = new CNameRecord(m_name);
  if (!names.AddHead(record)) delete record;
  if (m_parent) m_parent->AppendPathComponents(names);
}

// The operations below are the defaults for kinds that do not offer them; a class overrides just
// those it supports.
COpResult CFsObject::CreateFile(const KqString&, int, int, int, const KqString&, const KqString&, int,
                                const KqString&, int, int) {
  return kOpNotSupported;
}
COpResult CFsObject::CreateSubfile(const KqString&, const KqString&, int) { return kOpNotSupported; }
COpResult CFsObject::CreateExternalFile(const KqString&, const KqString&, int) { return kOpNotSupported; }
COpResult CFsObject::DefineFpu(const KqString&, int) { return kOpNotSupported; }
COpResult CFsObject::CopyTo(CFsObject*, int, const KqString&) { return kOpNotSupported; }
COpResult CFsObject::LoadVolume(const KqString&, int) { return kOpNotSupported; }
COpResult CFsObject::FormatMedia(const KqString&, const KqString&) { return kOpNotSupported; }
COpResult CFsObject::AddFields(const KqString&, int, int, const KqString&, int, int, const KqString&, int, int) {
  return kOpNotSupported;
}
COpResult CFsObject::ChangeField(int, const KqString&, int, int) { return kOpNotSupported; }
COpResult CFsObject::ChangeSize(int, int) { return kOpNotSupported; }
COpResult CFsObject::CopyInternal(const KqString&, int) { return kOpNotSupported; }
COpResult CFsObject::CopyExternal(const KqString&, const KqString&, const KqString&) { return kOpNotSupported; }
COpResult CFsObject::Transfer(const KqString&, int) { return kOpNotSupported; }

// Name, type and path come from the object itself and have no age, hence kind 0 with age left
// untouched.
bool CFsObject::GetAttributeState(int index, int& kind, int& age) const {
  (void)age;
  if (index < kAttrName || index > kAttrPath) return false;
  kind = 0;
  return true;
}

COpResult CFsObject::GetAttribute(int index, KqString& value, int maxAge) {
  (void)maxAge;
  switch (index) {
    case kAttrName: value = GetName(); return COpResult();
    case kAttrType: value = GetTypeName(); return COpResult();
    case kAttrPath: value = GetParentPath(); return COpResult();
    default: return kOpNotSupported;
  }
}

const KqString& CFsObject::GetTypeName() const {
  static const KqString none;
  return m_type >= 0 && m_type < kFsTypeCount ? s_typeTable[m_type] : none;
}

CFsObject* CFsObject::FindChild(const KqString& name) const {
  return static_cast<CFsObject*>(m_children.FindByName(name));
}

// Refuses null and a name that is already there. On nullptr the child was not taken and still
// belongs to the caller, as SyncChildren shows by deleting it. The child's parent is not set here:
// it must have been given to the constructor.
CFsObject* CFsObject::AddChild(CFsObject* child, bool atTail) {
  if (!child || FindChild(child->m_name)) return nullptr;
  if (!(atTail ? m_children.AddTail(child) : m_children.AddHead(child))) return nullptr;
  child->SetDepth(m_depth + 1);
  return child;
}

// The children are renumbered too, because an object may already have its own subtree when it is
// added.
void CFsObject::SetDepth(int depth) {
  m_depth = depth;
  for (int i = 0; i < GetChildCount(); ++i) GetChildAt(i)->SetDepth(depth + 1);
}

CFsObject* CFsObject::AddChildAtHead(CFsObject* child) { return AddChild(child, false); }
CFsObject* CFsObject::AddChildAtTail(CFsObject* child) { return AddChild(child, true); }

// The walk stops before the object without a parent, so the root's name is not in the path and the
// root itself gives an empty text.
KqString CFsObject::GetFullPath() const {
  KqString path;
  for (const CFsObject* o = this; o && o->m_parent; o = o->m_parent) path = "\\" + o->m_name + path;
  return path;
}

KqString CFsObject::GetParentPath() const { return m_parent ? m_parent->GetFullPath() : KqString("\\"); }

// A leading backslash starts the search at the exchange, otherwise it starts at this object.
// "\A\B" climbs to the switch, drops the backslash and then finds "A" and in it "B". An empty path
// gives the starting object, a backslash at the end changes nothing, and a component that is not
// found gives nullptr.
CFsObject* CFsObject::FindByPath(const KqString& path) {
  CFsObject* at = this;
  KqString rest = path;
  if (rest.Length() && rest.Text()[0] == '\\') {
    while (at && at->m_type != kFsSwitch) at = at->m_parent;
    if (!at) return nullptr;
    rest = rest.After(0);
  }
  while (at && rest.Length()) {
    int slash = rest.Find('\\');
    KqString component = slash < 0 ? rest : rest.Left(slash);
    rest = slash < 0 ? KqString() : rest.After(slash);
    at = at->FindChild(component);
  }
  return at;
}

// -1 means never refreshed, which differs from 0, refreshed within the current second.
int CFsObject::GetAge() const {
  return m_refreshTime < 0 ? -1 : CFsClock::Current().Now() - m_refreshTime;
}

bool CFsObject::GetAttributeName(int index, KqString& name) {
  if (index < 0 || index >= kAttrCount) return false;
  // The name can be asked for before the tables exist, since otherwise only the constructor builds
  // them.
  BuildTables();
  name = s_attributeTable[index];
  return true;
}

// The commands belong to the exchange at the top, found by climbing to the switch. An object
// outside such a tree gets a shared default object, so callers always have a valid reference.
CMMLCommands& CFsObject::Commands() const {
  static CMMLCommands none;
  const CFsObject* at = this;
  while (at && at->m_type != kFsSwitch) at = at->m_parent;
  const CExchangeObject* exchange = dynamic_cast<const CExchangeObject*>(at);
  return exchange ? exchange->GetCommands() : none;
}

// Makes the children match the names: missing ones are made and added first, then those not listed
// are removed. Children that stay keep their object, and with it their cached attributes and
// subtree. An empty list removes them all. make may return null, and the name is then skipped.
void CFsObject::SyncChildren(const std::vector<KqString>& names,
                             const std::function<CFsObject*(const KqString&)>& make, bool atTail) {
  for (const KqString& name : names) {
    if (FindChild(name)) continue;
    CFsObject* child = make(name);
    if (child && !AddChild(child, atTail)) delete child;
  }
  // After each removal the walk starts again at the first child.
  for (int i = 0; i < m_children.GetCount();) {
    const KqString& name = GetChildAt(i)->m_name;
    bool listed = false;
    for (const KqString& n : names) listed = listed || n == name;
    if (listed) {
      ++i;
      continue;
    }
    // The name is copied because the reference points into the very child that is being removed.
    m_children.RemoveByName(KqString(name));
    i = 0;
  }
  MarkRefreshed();
}
