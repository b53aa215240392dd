// Files on the hard disk.
#include "xdfsfile.h"

#include "printrec.h"
#include "xdprops.h"
#include "xdtext.h"

namespace {

// The attributes a file caches, from the first to the last index.
const int kFirstFileAttribute = kAttrSize;
const int kLastFileAttribute = kAttrFClass;
// How old a properties page's values may be, in seconds.
const int kPropertiesMaxAge = 600;

bool IsFileAttribute(int index) { return index >= kFirstFileAttribute && index <= kLastFileAttribute; }

// A value of -1 leaves the attribute as it is, so a number read earlier survives an answer that
// does not give it.
void StoreNumber(KqString& attribute, int32_t value) {
  if (value != -1) attribute = KqString((long)value);
}

}  // namespace

// ---- CFsFile

COpResult CFsFile::ReadAttributes(std::vector<KqString>* names) {
  CObjList subfiles;
  CFileAttrRecord record;
  COpResult result = Commands().InfipFile(m_spg, m_name, subfiles, record);
  if (!result.Succeeded()) return result;
  StoreNumber(m_attributes[kAttrRLength], record.m_recordLength);
  StoreNumber(m_attributes[kAttrBlk], record.m_blockingFactor);
  StoreNumber(m_attributes[kAttrSize], record.m_size);
  StoreNumber(m_attributes[kAttrExp], record.m_expansionFactor);
  m_attributes[kAttrFileType] = record.m_fileType;
  StoreNumber(m_attributes[kAttrNFields], record.m_fieldCount);
  StoreNumber(m_attributes[kAttrNKeys], record.m_keyCount);
  StoreNumber(m_attributes[kAttrNUsers], record.m_userCount);
  m_attributes[kAttrFClass] = record.m_fileClass;
  int now = CFsClock::Current().Now();
  // The whole range gets the same time, also the entries StoreNumber left alone: the age tells
  // when the exchange was last asked, not when a value last changed.
  for (int i = kFirstFileAttribute; i <= kLastFileAttribute; ++i) m_attributeTimes[i] = now;
  if (names)
    for (int i = 0; i < subfiles.GetCount(); ++i) {
      // Entries of another class are passed over. CCompositeFile::Refresh keeps only the children
      // whose names are collected here, so a name left out costs its child.
      const CNameRecord* name = dynamic_cast<const CNameRecord*>(subfiles.GetAt(i));
      if (name) names->push_back(name->m_name);
    }
  MarkRefreshed();
  return result;
}

COpResult CFsFile::Refresh() { return ReadAttributes(nullptr); }

// Asks the exchange on each call, whatever the age of the cached type. On a failure fileType keeps
// what the caller put there.
COpResult CFsFile::GetFileType(KqString& fileType) {
  CObjList subfiles;
  CFileAttrRecord record;
  COpResult result = Commands().InfipFile(m_spg, m_name, subfiles, record);
  if (result.Succeeded()) fileType = record.m_fileType;
  return result;
}

// Kind 2 is a file attribute that was never read, and age is then left untouched; kind 1 is a
// cached one with its age. Other indexes go to the base class.
bool CFsFile::GetAttributeState(int index, int& kind, int& age) const {
  if (!IsFileAttribute(index)) return CFsObject::GetAttributeState(index, kind, age);
  if (m_attributeTimes[index] < 0) {
    kind = 2;
  } else {
    kind = 1;
    age = CFsClock::Current().Now() - m_attributeTimes[index];
  }
  return true;
}

// maxAge decides where the value comes from: 0 takes the cache only and fails if nothing was read
// yet, a positive number accepts a cached value up to that age and otherwise asks the exchange. -1
// is not supported and anything lower is a bad parameter. Name, type and path go to the base class
// before these checks, so maxAge does not matter for them.
COpResult CFsFile::GetAttribute(int index, KqString& value, int maxAge) {
  if (index >= kAttrName && index <= kAttrPath) return CFsObject::GetAttribute(index, value, maxAge);
  if (maxAge < -1) return kOpBadParameters;
  if (!IsFileAttribute(index) || maxAge == -1) return kOpNotSupported;
  int readAt = m_attributeTimes[index];
  if (maxAge == 0) {
    if (readAt < 0) return kOpNotSupported;
    value = m_attributes[index];
    return COpResult();
  }
  // The limit itself still counts as fresh: with maxAge 600, a value read 600 seconds ago is taken
  // from the cache and one read 601 seconds ago is not.
  if (readAt >= 0 && CFsClock::Current().Now() - readAt <= maxAge) {
    value = m_attributes[index];
    return COpResult();
  }
  // Refresh is virtual, so for a composite file this also brings the children in line with the
  // exchange. After a failed read the value handed out is the old cached one, and only the result
  // tells the caller so.
  COpResult result = Refresh();
  value = m_attributes[index];
  return result;
}

COpResult CFsFile::FillProperties(CPropertyList& properties) {
  properties.SetPageName(0, "General");
  COpResult result;
  for (int i = kFirstFileAttribute; i <= kLastFileAttribute && result.Succeeded(); ++i) {
    KqString value;
    // When the cache is too old, the first call reads the whole range and stamps it, so the
    // following indexes are normally answered from the cache and the page costs one query. The
    // loop stops at the first failure, and entries added before it stay in the list.
    result = GetAttribute(i, value, kPropertiesMaxAge);
    KqString name;
    if (result.Succeeded() && GetAttributeName(i, name)) properties.AddEntry(0, name, value);
  }
  return result;
}

KqString CFsFile::Prefix() const {
  int dash = m_name.Find('-');
  return dash < 0 ? m_name : m_name.Left(dash);
}

// An empty destination selects the command without one, InfueAll.
COpResult CFsFile::RemoveFpuOf(const KqString& file, const KqString& destination) {
  if (destination.Length()) return Commands().InfueDest(file, destination);
  return Commands().InfueAll(file);
}

COpResult CFsFile::ProtectWhole(bool on) { return on ? Commands().Inpfi(m_name) : Commands().Inpfr(m_name); }

// The -1 stands where ChangeFieldWhole passes a field number: both use the same command, and here
// no existing field is named.
COpResult CFsFile::AddFieldsWhole(const KqString& type1, int start1, int length1, const KqString& type2, int start2,
                                  int length2, const KqString& type3, int start3, int length3) {
  return Commands().InficFields(m_spg, m_name, -1, type1, start1, length1, type2, start2, length2, type3, start3,
                                length3);
}

COpResult CFsFile::ChangeFieldWhole(int number, const KqString& type, int start, int length) {
  // Only the first of the three field places is used; the other two are filled with an empty type
  // and -1.
  return Commands().InficFields(m_spg, m_name, number, type, start, length, "", -1, -1, "", -1, -1);
}

// ---- CCompositeFile

COpResult CCompositeFile::Refresh() {
  std::vector<KqString> names;
  COpResult result = ReadAttributes(&names);
  if (!result.Succeeded()) return result;
  // A failed read has returned above, so children are removed only against a list the exchange
  // really gave.
  SyncChildren(
      names,
      [this](const KqString& name) -> CFsObject* {
        // Names are whole names: "ABC-X" has one dash and becomes a subfile, "ABC-X-1" has two and
        // becomes a generation file.
        if (name.Count('-') >= 2) return new CGenerationFile(this, name);
        return new CSubfile(this, name);
      },
      true);
  return result;
}

COpResult CCompositeFile::Delete() { return RemoveWhole(); }

// Builds the whole name from its parts: file "ABC", subfile "X" and generation "1" give "ABC-X-1",
// and an empty generation gives "ABC-X". No child is added here; the new file shows up in the
// tree's children at the next Refresh.
COpResult CCompositeFile::CreateSubfile(const KqString& subfile, const KqString& generation, int size) {
  KqString name = m_name + "-" + subfile;
  if (generation.Length()) name += "-" + generation;
  return Commands().Infii(m_spg, name, "", -1, -1, size, "", "", -1, "", -1, -1);
}

COpResult CCompositeFile::DefineFpu(const KqString& destination, int poll) {
  return Commands().Infdi(m_name, destination, poll);
}

COpResult CCompositeFile::RemoveFpu(const KqString& destination) { return RemoveFpuOf(m_name, destination); }

COpResult CCompositeFile::Rename(const KqString& newName) { return RenameTo(newName); }

COpResult CCompositeFile::Protect(bool on) { return ProtectWhole(on); }

COpResult CCompositeFile::AddFields(const KqString& type1, int start1, int length1, const KqString& type2, int start2,
                                    int length2, const KqString& type3, int start3, int length3) {
  KqString fileType;
  // The type is asked for anew and not taken from the cache, so the test holds for the file as it
  // is now. A failed query ends the command before any field is sent.
  COpResult result = GetFileType(fileType);
  if (!result.Succeeded()) return result;
  if (fileType != KqString("KEY")) {
    CString text = FormatVarText("Fields are only allowed for keyed files.\n'<VAR_0>' is of type '<VAR_1>'.", "ss",
                                 m_name.Text() ? m_name.Text() : "", fileType.Text() ? fileType.Text() : "");
    return COpResult(kOpNotProcessed, text.GetString());
  }
  return AddFieldsWhole(type1, start1, length1, type2, start2, length2, type3, start3, length3);
}

COpResult CCompositeFile::ChangeField(int number, const KqString& type, int start, int length) {
  return ChangeFieldWhole(number, type, start, length);
}

COpResult CCompositeFile::ChangeSize(int size, int expansion) {
  return Commands().InficSize(m_spg, m_name, size, expansion);
}

// ---- CSimpleFile

COpResult CSimpleFile::Delete() { return RemoveWhole(); }

COpResult CSimpleFile::DefineFpu(const KqString&, int) { return kOpNotProcessed; }

COpResult CSimpleFile::RemoveFpu(const KqString& destination) { return RemoveFpuOf(m_name, destination); }

COpResult CSimpleFile::Rename(const KqString& newName) { return RenameTo(newName); }

COpResult CSimpleFile::Protect(bool on) { return ProtectWhole(on); }

COpResult CSimpleFile::AddFields(const KqString& type1, int start1, int length1, const KqString& type2, int start2,
                                 int length2, const KqString& type3, int start3, int length3) {
  return AddFieldsWhole(type1, start1, length1, type2, start2, length2, type3, start3, length3);
}

COpResult CSimpleFile::ChangeField(int number, const KqString& type, int start, int length) {
  return ChangeFieldWhole(number, type, start, length);
}

// ---- CSubfile

KqString CSubfile::GetName() const { return SecondPart(); }

// For "ABC-X-1" the dashes are at 3 and 5, and Substring(4, 4) gives "X": its second argument is
// the last position, not a length. "ABC-X" has no second dash and gives all that follows the
// first.
KqString CFsFile::SecondPart() const {
  int first = m_name.Find('-');
  if (first < 0) return KqString();
  int second = m_name.Find('-', first + 1);
  if (second < 0) return m_name.After(first);
  // Two dashes side by side enclose nothing; the Substring below would get an end before its
  // start.
  if (second == first + 1) return KqString();
  return m_name.Substring(first + 1, second - 1);
}

COpResult CSubfile::Delete() { return RemoveWhole(); }

COpResult CSubfile::DefineFpu(const KqString& destination, int poll) {
  if (!m_parent) return kOpNotProcessed;
  // The call is virtual, so a composite parent sends the definition under its own name. Infsi
  // follows whatever came back, and the caller sees only the result of Infsi.
  m_parent->DefineFpu(destination, poll);
  return Commands().Infsi(m_name);
}

COpResult CSubfile::RemoveFpu(const KqString& destination) {
  return RemoveFpuOf(Prefix() + "-" + GetName(), destination);
}

// Takes only the new subfile part: "ABC-X" renamed to "Y" becomes "ABC-Y".
COpResult CSubfile::Rename(const KqString& newName) { return RenameTo(Prefix() + "-" + newName); }

// ---- CGenerationFile

KqString CFsFile::AfterPrefix() const {
  int first = m_name.Find('-');
  return first < 0 ? KqString() : m_name.After(first);
}

KqString CGenerationFile::GetName() const { return AfterPrefix(); }

COpResult CGenerationFile::Delete() { return RemoveWhole(); }

// The new name replaces both the subfile and the generation part: "ABC-X-1" renamed to "Y-2"
// becomes "ABC-Y-2".
COpResult CGenerationFile::Rename(const KqString& newName) { return RenameTo(Prefix() + "-" + newName); }
