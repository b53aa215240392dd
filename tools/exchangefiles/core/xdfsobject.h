// The exchange's file system as a tree of objects, one class per element
// type, all derived from CFsObject. Every operation answers a result; a
// type answers code 14 for every operation it does not implement. The
// objects reach the exchange through the command layer their exchange
// object was given.
#pragma once

#include <ctime>
#include <functional>
#include <vector>

#include "kqstring.h"
#include "objlist.h"
#include "xdmmlcommands.h"
#include "xdresult.h"

class CPropertySet;
// The properties of an object, as the operations name them.
typedef CPropertySet CPropertyList;

// Type indexes of the object types, into the type table.
enum TFsType {
  kFsVolume = 0,
  kFsCompositeFile = 1,
  kFsSimpleFile = 2,
  kFsSwitch = 3,
  kFsDeviceFile = 4,
  kFsExternalFile = 5,
  kFsSpgNode = 6,
  kFsSubfile = 7,
  kFsHardDrive = 8,
  kFsFlexibleDrive = 9,
  kFsOpticalDrive = 10,
  kFsMagneticTape = 11,
  kFsRavixNode = 12,
  kFsGenerationFile = 13,
  kFsExternalGenerationFile = 14,
  kFsTypeCount = 15,
};

// Attribute indexes, into the attribute table (the list view's columns).
enum TFsAttribute {
  kAttrName = 0,
  kAttrType = 1,
  kAttrPath = 2,
  kAttrChannelFile = 3,
  kAttrSize = 4,
  kAttrRLength = 5,
  kAttrBlk = 6,
  kAttrExp = 7,
  kAttrFileType = 8,
  kAttrNFields = 9,
  kAttrNUsers = 10,
  kAttrNKeys = 11,
  kAttrFClass = 12,
  kAttrIo = 13,
  kAttrNode = 14,
  kAttrCount = 15,
};

// The clock the objects age by: seconds since 1970. Tests put in their own.
class CFsClock {
 public:
  virtual ~CFsClock() {}
  virtual int Now() { return (int)time(nullptr); }
  static CFsClock& Current() { return *s_current; }
  // Null puts the system clock back.
  static void Set(CFsClock* clock);

 private:
  static CFsClock* s_current;
};

class CFsObject : public CData {
 public:
  CFsObject(const KqString& name, int type, CFsObject* parent);
  ~CFsObject() override {}
  CFsObject(const CFsObject&) = delete;
  CFsObject& operator=(const CFsObject&) = delete;

  // The virtual operations. The whole name is what MatchesName compares.
  bool MatchesName(const KqString& name) const override { return name == m_name; }
  virtual KqString GetName() const { return m_name; }
  // Puts the object's name at the head of the list, then its parent's.
  virtual void AppendPathComponents(CObjList& names) const;
  virtual COpResult Delete() { return kOpNotSupported; }
  virtual COpResult Refresh() { return kOpNotSupported; }
  virtual COpResult FillProperties(CPropertyList& properties) { (void)properties; return kOpNotSupported; }
  virtual COpResult CreateFile(const KqString& file, int recordLength, int expansion, int size, const KqString& type,
                               const KqString& fileClass, int blocking, const KqString& fieldType, int fieldStart,
                               int fieldLength);
  virtual COpResult CreateSubfile(const KqString& subfile, const KqString& generation, int size);
  virtual COpResult CreateExternalFile(const KqString& file, const KqString& generation, int size);
  virtual COpResult DefineFpu(const KqString& destination, int poll);
  virtual COpResult RemoveFpu(const KqString& destination) { (void)destination; return kOpNotSupported; }
  virtual COpResult CopyTo(CFsObject* destination, int method, const KqString& newName);
  virtual COpResult LoadVolume(const KqString& format, int loadCategory);
  virtual COpResult UnloadVolume() { return kOpNotSupported; }
  virtual COpResult FormatMedia(const KqString& volume, const KqString& format);
  virtual COpResult InsertVolume(const KqString& volume) { (void)volume; return kOpNotSupported; }
  virtual COpResult Rename(const KqString& newName) { (void)newName; return kOpNotSupported; }
  virtual COpResult Protect(bool on) { (void)on; return kOpNotSupported; }
  virtual COpResult AddFields(const KqString& type1, int start1, int length1, const KqString& type2, int start2,
                              int length2, const KqString& type3, int start3, int length3);
  virtual COpResult ChangeField(int number, const KqString& type, int start, int length);
  virtual COpResult ChangeSize(int size, int expansion);
  virtual COpResult CopyInternal(const KqString& target, int method);
  virtual COpResult CopyExternal(const KqString& target, const KqString& node, const KqString& ioDevice);
  virtual COpResult UploadFromPC(const KqString& path) { (void)path; return kOpNotSupported; }
  virtual COpResult DownloadToPC(const KqString& path) { (void)path; return kOpNotSupported; }
  virtual COpResult Transfer(const KqString& destination, int reverse);
  // Kind 0 always known, 1 read (with its age in seconds), 2 not read yet;
  // false for a column the object has none of.
  virtual bool GetAttributeState(int index, int& kind, int& age) const;
  // maxAge 0 answers only a value read before, a positive one reads the
  // object again when the value is older or was never read, -1 answers 14
  // and below -1 is 13.
  virtual COpResult GetAttribute(int index, KqString& value, int maxAge);

  const KqString& GetTypeName() const;
  // The name as the exchange knows it, whatever GetName shows.
  const KqString& GetWholeName() const { return m_name; }
  CFsObject* GetParent() const { return m_parent; }
  int GetType() const { return m_type; }
  int GetSpg() const { return m_spg; }
  int GetDepth() const { return m_depth; }
  int GetChildCount() const { return m_children.GetCount(); }
  CFsObject* GetChildAt(int index) const { return static_cast<CFsObject*>(m_children.GetAt(index)); }
  CFsObject* FindChild(const KqString& name) const;
  // Null, the list as it was, when a child of that name exists: the caller
  // destroys the new object then.
  CFsObject* AddChildAtHead(CFsObject* child);
  CFsObject* AddChildAtTail(CFsObject* child);
  // Removing a child destroys it and its subtree.
  void RemoveAllChildren() { m_children.RemoveAll(); }
  // "\" and each name from below the exchange down to this object; the
  // exchange itself gives "". The parent path is the parent's, "\" for the
  // exchange.
  KqString GetFullPath() const;
  KqString GetParentPath() const;
  // From the exchange when the path begins with "\", else from here; null
  // for a missing component.
  CFsObject* FindByPath(const KqString& path);
  // Seconds since the last refresh, -1 when never refreshed.
  int GetAge() const;
  void MarkRefreshed() { m_refreshTime = CFsClock::Current().Now(); }
  static bool GetAttributeName(int index, KqString& name);
  // The command layer of the exchange object above, a null one without.
  CMMLCommands& Commands() const;

 protected:
  // A listing refresh's second half: each listed name gets a child made by
  // make unless one of that name is there, every child not listed goes,
  // and the object is marked refreshed.
  void SyncChildren(const std::vector<KqString>& names, const std::function<CFsObject*(const KqString&)>& make,
                    bool atTail);
  CFsObject* AddChild(CFsObject* child, bool atTail);
  // The depth of the object and of its subtree below.
  void SetDepth(int depth);

  CObjList m_children;
  int m_depth = 0;
  int m_spg;
  KqString m_name;
  int m_type;
  int m_refreshTime = -1;
  CFsObject* m_parent;
  KqString m_attributes[kAttrCount];
  int m_attributeTimes[kAttrCount];
};

// The exchange: the root of the tree, of type "Switch". It hands its
// objects the command layer it is given.
class CExchangeObject : public CFsObject {
 public:
  explicit CExchangeObject(const KqString& name) : CFsObject(name, kFsSwitch, nullptr) {}
  // Each child in turn: the failures collected, one "name : text" line
  // each, as code 2; a stop ends it with -1. Never marked refreshed.
  COpResult Refresh() override;
  void AppendPathComponents(CObjList&) const override {}
  // Null puts the null layer back; the layer is not owned.
  void SetCommands(CMMLCommands* commands) { m_commands = commands ? commands : &s_none; }
  CMMLCommands& GetCommands() const { return *m_commands; }

 private:
  static CMMLCommands s_none;
  CMMLCommands* m_commands = &s_none;
};
