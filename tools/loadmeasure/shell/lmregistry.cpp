// The registry library and the measurement name entries built on it.
#include "lmregistry.h"

#include <string.h>

#include "lmframe.h"
#include "lmlink.h"
#include "lmtext.h"

// ------------------------------------------------------------ pair

CStringPair MakeStringPair(const char* first, const char* second) {
  CStringPair pair;
  pair.first = first;
  pair.second = second;
  return pair;
}

// ------------------------------------------------------------ value

CRegistryValue::CRegistryValue() : m_heap(::HeapCreate(0, 0, 0)) {}

// The delegated constructor makes the heap first, since SetText allocates from it. The value then
// holds a REG_SZ text ready for WriteValue.
CRegistryValue::CRegistryValue(const char* text) : CRegistryValue() { SetText(text, FALSE); }

// Each value owns a heap of its own, so the block has to go back before the heap is destroyed.
CRegistryValue::~CRegistryValue() {
  Free();
  if (m_heap) ::HeapDestroy(m_heap);
}

// The old data goes first, so a failed allocation leaves the value empty rather than unchanged.
// The recorded size is the one asked for: Alloc(0) reserves one byte but leaves m_size at 0.
BOOL CRegistryValue::Alloc(DWORD bytes) {
  Free();
  if (!m_heap) return FALSE;
  // One byte at least: an empty value still has a buffer to read into.
  m_data = (BYTE*)::HeapAlloc(m_heap, HEAP_ZERO_MEMORY, bytes ? bytes : 1);
  if (!m_data) return FALSE;
  m_size = bytes;
  return TRUE;
}

// Pointer and size are reset so that Free may run again, as it does when ReadValue fails and the
// destructor follows. The type is left as it was.
void CRegistryValue::Free() {
  if (m_data) ::HeapFree(m_heap, 0, m_data);
  m_data = nullptr;
  m_size = 0;
}

// Null is stored as an empty text. The size counts the closing zero, as the registry expects for
// texts: "CP1" takes 4 bytes. The text must not lie in this value's own buffer, because Alloc
// releases that before the copy.
void CRegistryValue::SetText(const char* text, BOOL expandable) {
  if (!text) text = "";
  DWORD bytes = (DWORD)strlen(text) + 1;
  if (Alloc(bytes)) memcpy(m_data, text, bytes);
  m_type = expandable ? REG_EXPAND_SZ : REG_SZ;
}

// Other types return FALSE and leave the caller's text alone. The text ends at the first zero or
// at the stored size, whichever comes first: the bytes A, B, 0, C give "AB". Variables in a
// REG_EXPAND_SZ text are not expanded.
BOOL CRegistryValue::GetText(CString& text) const {
  if (m_type != REG_SZ && m_type != REG_EXPAND_SZ && m_type != REG_LINK) return FALSE;
  // A stored text need not end in a zero.
  DWORD length = 0;
  while (length < m_size && m_data[length]) ++length;
  text = CString((const char*)m_data, (int)length);
  return TRUE;
}

// ------------------------------------------------------------ key

BOOL CRegistryKey::OnValue(const char*, const char*, CRegistryValue&, int) { return 0; }
// Answering 0 ends the walk, so a class that wants to enumerate has to override the visits it asks
// for.
BOOL CRegistryKey::OnSubkey(const char*, int) { return 0; }

// Two queries: the first gives only the size, the second fills a buffer of that size. A key that
// cannot be opened leaves the value untouched, while a later failure empties it. LastError keeps
// the reason in both cases.
BOOL CRegistryKey::ReadValue(const char* path, const char* name, CRegistryValue& value) {
  HKEY key;
  if ((m_lastError = RegOpenKeyExA(m_root, path, 0, KEY_QUERY_VALUE, &key)) != ERROR_SUCCESS) return 0;
  DWORD type = 0, size = 0;
  m_lastError = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (m_lastError == ERROR_SUCCESS) {
    if (!value.Alloc(size)) m_lastError = ERROR_NOT_ENOUGH_MEMORY;
    else m_lastError = RegQueryValueExA(key, name, nullptr, &type, value.Data(), &size);
  }
  RegCloseKey(key);
  if (m_lastError != ERROR_SUCCESS) {
    value.Free();
    return 0;
  }
  value.SetType(type);
  return 1;
}

BOOL CRegistryKey::WriteValue(const char* path, const char* name, const CRegistryValue& value) {
  HKEY key;
  // Creating also opens a key that is already there, and makes the missing levels of the path, so
  // callers need not prepare the parents of an entry.
  m_lastError =
      RegCreateKeyExA(m_root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
  if (m_lastError != ERROR_SUCCESS) return 0;
  m_lastError = RegSetValueExA(key, name, 0, value.Type(), value.Data(), value.Size());
  RegCloseKey(key);
  return m_lastError == ERROR_SUCCESS;
}

// With a value name only that value goes; with null the key itself goes, together with everything
// below it.
BOOL CRegistryKey::DeleteKey(const char* path, const char* valueName) {
  if (valueName) {
    HKEY key;
    if ((m_lastError = RegOpenKeyExA(m_root, path, 0, KEY_WRITE | KEY_QUERY_VALUE, &key)) != ERROR_SUCCESS)
      return 0;
    m_lastError = RegDeleteValueA(key, valueName);
    RegCloseKey(key);
    return m_lastError == ERROR_SUCCESS;
  }
  return DeleteTree(path);
}

// The first remaining subkey each time, until none is left; then the key.
BOOL CRegistryKey::DeleteTree(const CString& path) {
  HKEY key;
  m_lastError = RegOpenKeyExA(m_root, path, 0, KEY_WRITE | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key);
  if (m_lastError != ERROR_SUCCESS) return 0;
  for (;;) {
    char name[256];
    // The call overwrites the length with that of the name found, so it is set again on each pass.
    // Index 0 is right each time because the subkey just deleted has left the list.
    DWORD length = sizeof name;
    LONG status = RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    // A subkey that stays would be met again: stop there.
    if (status != ERROR_SUCCESS || !DeleteTree(path + "\\" + name)) {
      if (status != ERROR_SUCCESS) m_lastError = status;
      RegCloseKey(key);
      return 0;
    }
  }
  RegCloseKey(key);
  // RegDeleteKeyA refuses a key that still has subkeys, which is why the loop empties it first.
  // Subkeys deleted before a failure stay deleted.
  m_lastError = RegDeleteKeyA(m_root, path);
  return m_lastError == ERROR_SUCCESS;
}

// A null path starts at the root itself. The result is 0 when the key cannot be opened, and also
// when a visit stopped the walk.
BOOL CRegistryKey::Enumerate(const char* path, int flags) {
  HKEY key;
  if ((m_lastError = RegOpenKeyExA(m_root, path ? path : "", 0, KEY_READ, &key)) != ERROR_SUCCESS) return 0;
  m_depth = 0;
  BOOL walked = Walk(path ? path : "", key, flags);
  return walked;
}

// Closes the key it is given.
BOOL CRegistryKey::Walk(const CString& path, HKEY key, int flags) {
  DWORD subkeys = 0, maxSubkey = 0, values = 0, maxValueName = 0, maxData = 0;
  m_lastError = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values,
                                 &maxValueName, &maxData, nullptr, nullptr);
  if (m_lastError != ERROR_SUCCESS) {
    // Opening an empty path on a predefined root can hand back the root's own handle, which must
    // not be closed here; the same test guards each later close.
    if (key != m_root) RegCloseKey(key);
    return 0;
  }
  if (flags & VISIT_VALUES) {
    CRegistryValue value;
    // The reported maximum leaves out the closing zero, hence the extra character; the subkey
    // names below need it too.
    std::vector<char> name(maxValueName + 1);
    for (DWORD i = 0;; ++i) {
      DWORD nameLength = (DWORD)name.size(), size = maxData, type = 0;
      // A fresh zeroed buffer for each value keeps a longer text read before from showing behind a
      // shorter one.
      if (!value.Alloc(maxData)) break;
      LONG status = RegEnumValueA(key, i, name.data(), &nameLength, nullptr, &type, value.Data(), &size);
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status != ERROR_SUCCESS) continue;
      value.SetType(type);
      if (!OnValue(path, name.data(), value, m_depth)) {
        if (key != m_root) RegCloseKey(key);
        return 0;
      }
    }
  }
  std::vector<char> name(maxSubkey + 1);
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = (DWORD)name.size();
    LONG status = RegEnumKeyExA(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;
    // A subkey is announced before its own contents are walked. Without VISIT_SUBKEYS it is not
    // announced but still entered, so values at deeper levels are reached.
    if ((flags & VISIT_SUBKEYS) && !OnSubkey(name.data(), m_depth)) {
      if (key != m_root) RegCloseKey(key);
      return 0;
    }
    HKEY subkey;
    if (RegOpenKeyExA(key, name.data(), 0, KEY_READ, &subkey) != ERROR_SUCCESS) continue;
    ++m_depth;
    // The names are joined from the starting path downwards, and an empty start adds no leading
    // backslash. A stop at a deeper level is passed up through each caller, which closes its own
    // key.
    BOOL walked = Walk(path.IsEmpty() ? CString(name.data()) : path + "\\" + name.data(), subkey, flags);
    --m_depth;
    if (!walked) {
      if (key != m_root) RegCloseKey(key);
      return 0;
    }
  }
  if (key != m_root) RegCloseKey(key);
  return 1;
}

BOOL CRegistry::OnValue(const char*, const char*, CRegistryValue&, int) { return 1; }

// Depth 0 means the direct subkeys of the starting key. Deeper ones are walked too but not kept:
// of "7" and "7\\1" only "7" is collected.
BOOL CRegistry::OnSubkey(const char* name, int depth) {
  if (depth == 0) m_names.push_back(name);
  return 1;
}

// The names are added behind those the caller already has, and only after a complete walk; on
// failure the list stays as it was.
BOOL CRegistry::ReadSubkeyNames(const char* path, std::vector<CString>& names) {
  m_names.clear();
  if (!Enumerate(path, VISIT_VALUES | VISIT_SUBKEYS)) return 0;
  names.insert(names.end(), m_names.begin(), m_names.end());
  return 1;
}

// ------------------------------------------------------------ entries

namespace {

// For key name "12" this gives the base followed by "\\CP\\12", or "\\SP\\12" when cp is 0.
CString EntryKey(const char* keyName, int cp) {
  return MeasurementNamesBase() + (cp ? "\\CP\\" : "\\SP\\") + keyName;
}

// The outer level comes first in the path although it is the second argument: inner "3" and outer
// "A" give "A\\3".
CString TwoLevels(const char* inner, const char* outer) { return CString(outer) + "\\" + inner; }

}  // namespace

// The base follows the link's current channel name, so entries written under one channel are not
// found under another. Without an application or a link they go under "Default".
CString MeasurementNamesBase() {
  CRavixtApp* app = CRavixtApp::Instance();
  CString channel = app && app->m_link ? app->m_link->GetChannelName() : CString("Default");
  return CExchangeLink::GetFilesRegistryKey() + channel;
}

int ReadMeasurementNamesAt(const char* keyName, CStringPair& pair, int cp) {
  CRegistryKey machine(HKEY_LOCAL_MACHINE);
  CString key = EntryKey(keyName, cp);
  CRegistryValue localValue, ravixValue;
  CString localName, ravixName;
  if (!machine.ReadValue(key, "LocalName", localValue) || !localValue.GetText(localName)) return 0;
  if (!machine.ReadValue(key, "Ravix", ravixValue) || !ravixValue.GetText(ravixName)) return 0;
  // The pair is filled only once both names are read, so an entry lacking either one returns 0 and
  // leaves it unchanged.
  pair = MakeStringPair(localName, ravixName);
  return 1;
}

int ReadMeasurementNames(int number, CStringPair& pair, int cp) {
  return ReadMeasurementNamesAt(Decimal(number), pair, cp);
}

int WriteMeasurementNamesAt(const char* keyName, const char* localName, const char* ravixName, int cp,
                            CErrorInfo* error) {
  CRegistryKey machine(HKEY_LOCAL_MACHINE);
  CString key = EntryKey(keyName, cp);
  // The second write is tried only after the first succeeded, so LastError below belongs to the
  // write that failed.
  if (machine.WriteValue(key, "LocalName", CRegistryValue(localName)) &&
      machine.WriteValue(key, "Ravix", CRegistryValue(ravixName)))
    return 1;
  if (error) {
    CString why;
    why.Format("The registry key \"%s\" could not be written (error %ld). The off-line measurement \"%s\" "
               "will not be known when the program starts again.",
               (const char*)key, machine.LastError(), localName ? localName : "");
    *error = CErrorInfo("Could not store the off-line measurement.", why);
  }
  return 0;
}

int WriteMeasurementNames(int number, const char* localName, const char* ravixName, int cp, CErrorInfo* error) {
  return WriteMeasurementNamesAt(Decimal(number), localName, ravixName, cp, error);
}

int RemoveMeasurementRegKeyAt(const char* keyName, int cp, CErrorInfo* error) {
  CRegistryKey machine(HKEY_LOCAL_MACHINE);
  CString key = EntryKey(keyName, cp);
  if (machine.DeleteKey(key, nullptr)) return 1;
  // An entry that is not there still returns 0 but fills in no error, so a caller showing errors
  // stays quiet about it.
  if (error && machine.LastError() != ERROR_FILE_NOT_FOUND) {
    CString why;
    why.Format("The registry key \"%s\" could not be removed (error %ld).", (const char*)key, machine.LastError());
    *error = CErrorInfo("Could not remove the off-line measurement.", why);
  }
  return 0;
}

int RemoveMeasurementRegKey(int number, int cp, CErrorInfo* error) {
  return RemoveMeasurementRegKeyAt(Decimal(number), cp, error);
}

// The two-level entries share the single-level code; only the key name differs. Removing the outer
// name with RemoveMeasurementRegKeyAt therefore takes all its inner entries along.
int ReadSpMeasurementNames(const char* inner, const char* outer, CStringPair& pair, int cp) {
  return ReadMeasurementNamesAt(TwoLevels(inner, outer), pair, cp);
}

int WriteSpMeasurementNames(const char* inner, const char* outer, const char* localName, const char* ravixName,
                            int cp, CErrorInfo* error) {
  return WriteMeasurementNamesAt(TwoLevels(inner, outer), localName, ravixName, cp, error);
}
