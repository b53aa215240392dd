// TTargetRavix: connect, release and break by key characters, the release
// mark of the types whose release key ends the session, and the answer to
// the network-element question of the OSS (Corvid) login.
#include "tgtravix.h"

#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "company.h"
#include "cfgvault.h"
#include "prompts.h"
#include "textutil.h"

namespace {

const char kSettingsKey[] = ORVEL_KIT_KEY "\\Target";
const DWORD kDefaultConnectTimeout = 2000;
const DWORD kDefaultBreakTimeout = 300;

const char kPromptsFile[] = "prompts.xml";

// In the test suite's own type row the value in this column comes back as driverValue of the
// information record, and the one in the next column as flags.
const DWORD kVersion = 0x200;
const DWORD kCapabilities = 0x60001;

// Rows stand in the order of the type index enum, because TrgTypeInfo and the constructor index by
// it. The leading number is a separate one, reported to the host as the record's type: index 4
// (OSS_CORVID) reports 11 and index 5 (SARNEX_40) reports 7. Reordering the rows would pair types
// with the wrong keys and lists.
const TTargetTypeInfo kTypes[RAVIX_TYPE_COUNT] = {
    {1, "Ravix 11 (Corvid)", "TRGICON1", kVersion, kCapabilities},
    {2, "Ravix 3 (Corvid)", "TRGICON0", kVersion, kCapabilities},
    {5, "Ravix 20 (Corvid)", "TRGICON2", kVersion, kCapabilities},
    {6, "Sarnex 30 (Corvid)", "TRGICON3", kVersion, kCapabilities},
    {11, "OSS (Corvid)", "TRGICON5", kVersion, kCapabilities},
    {7, "Sarnex 40 (Corvid)", "TRGICON4", kVersion, kCapabilities},
    {10, "Generic NE", "TRGICON5", kVersion, kCapabilities},
    {12, "Hexo (NCLI)", "TRGICON5", kVersion, kCapabilities},
};

// TargetPropertyKey of each type.
const GUID kTypeKeys[RAVIX_TYPE_COUNT] = {
    {0x53225593, 0x9C61, 0x11D1, {0xB9, 0xCD, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0x53225594, 0x9C61, 0x11D1, {0xB9, 0xCD, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0x236FF320, 0x0A87, 0x11D2, {0xB9, 0xFF, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
    {0x73FA4070, 0xC4B0, 0x11D2, {0x83, 0x65, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}},
    {0x73FA4071, 0xC4B0, 0x11D2, {0x83, 0x65, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}},
    {0x32A81300, 0x6763, 0x11D3, {0xB8, 0xA6, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}},
    {0x91146A31, 0x019E, 0x4F77, {0xB4, 0x6B, 0x88, 0x3E, 0x88, 0xEB, 0x2C, 0x2D}},
    {0xC6A443CD, 0x6F01, 0x4266, {0x9A, 0x07, 0xA8, 0x2A, 0xB7, 0x80, 0x3C, 0x4F}},
};

// Works on counted text, which needs no terminating zero. The size test comes first because the
// subtraction would otherwise point before the buffer: two bytes checked against "NE:" give false
// at once.
bool TextEndsWith(const char* text, size_t size, const char* ending) {
  size_t length = strlen(ending);
  return size >= length && memcmp(text + size - length, ending, length) == 0;
}

// The types whose release key character ends the session at once.
bool ReleaseKeyMarksRelease(int typeIndex) {
  return typeIndex == RAVIX_20 || typeIndex == SARNEX_30 || typeIndex == SARNEX_40;
}

}  // namespace

const TTargetTypeInfo* TrgTypeInfo(int index) {
  return index >= 0 && index < RAVIX_TYPE_COUNT ? &kTypes[index] : 0;
}

TTarget* TrgCreateTarget(HCHANNEL channel, TargetInitRecord* record) {
  // The index has to be checked before construction, since the constructor's initializer list
  // already uses it to pick from kTypeKeys. Running out of memory gives null, like a refused
  // record.
  if (!record || record->typeIndex >= RAVIX_TYPE_COUNT) return 0;
  return new (std::nothrow) TTargetRavix(channel, record);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) TrgLibraryAttach(instance);
  return TRUE;
}

TTargetRavix::TTargetRavix(HCHANNEL channel, TargetInitRecord* record)
    : TTarget(channel, record, &kTypeKeys[record->typeIndex]),
      passwordSeen(false),
      passwordLooked(false),
      failureLooked(false) {
  // Entries start out as the built-in pointers, possibly null. The destructor later compares
  // against them to tell which lists it has to free.
  for (int type = 0; type < RAVIX_TYPE_COUNT; ++type) {
    passwordLists[type] = RavixDefaultList(type, TRG_LIST_PASSWORD);
    failureLists[type] = RavixDefaultList(type, TRG_LIST_LOGIN_FAILURE);
  }
}

TTargetRavix::~TTargetRavix() {
  StopTimer(TRG_TIMER_CONNECT);
  StopTimer(TRG_TIMER_BREAK);
  for (int type = 0; type < RAVIX_TYPE_COUNT; ++type) {
    // A pointer that differs from the built-in one came from ReadPromptLists and belongs to this
    // object. The test relies on RavixDefaultList returning the same pointer for the same
    // arguments throughout.
    if (passwordLists[type] != RavixDefaultList(type, TRG_LIST_PASSWORD))
      FreePromptList(const_cast<char*>(passwordLists[type]));
    if (failureLists[type] != RavixDefaultList(type, TRG_LIST_LOGIN_FAILURE))
      FreePromptList(const_cast<char*>(failureLists[type]));
  }
}

int TTargetRavix::OnTimer(UINT id) {
  if (id == TRG_TIMER_CONNECT)
    ConnectTimedOut();
  else if (id == TRG_TIMER_BREAK)
    EndLineBreak();
  return 0;
}

const char* TTargetRavix::GetStrings(int list, int useDefault) {
  // The list stored in the channel's properties wins. A stored but empty list is not null, so it
  // too keeps the prompts file and the built-in list out.
  if (const char* stored = TTarget::GetStrings(list, useDefault)) return stored;
  if (list == TRG_LIST_PASSWORD || list == TRG_LIST_LOGIN_FAILURE) return PromptList(list);
  return RavixDefaultList(TypeIndex(), list);
}

const char* TTargetRavix::PromptList(int list) {
  int type = TypeIndex();
  bool password = list == TRG_LIST_PASSWORD;
  // The flag is bound by reference, so the test below sees the list being asked for, while the
  // block itself updates both flags.
  bool& looked = password ? passwordLooked : failureLooked;
  const char** lists = password ? passwordLists : failureLists;
  if (!looked) {
    // Read once; the host keeps the pointer for the life of the target. The
    // host asks for both lists, and one reading of the file serves the two.
    const char* names[2] = {passwordLooked ? nullptr : "Password", failureLooked ? nullptr : "LoginFailure"};
    char* fromFile[2] = {};
    ReadPromptLists(RavixPromptsName(type), names, 2, kPromptsFile, fromFile);
    if (names[0]) {
      // Set even when the file has no such list, so the built-in pointer stays and later calls do
      // not open the file again.
      passwordLooked = true;
      if (fromFile[0]) passwordLists[type] = fromFile[0];
    }
    if (names[1]) {
      failureLooked = true;
      if (fromFile[1]) failureLists[type] = fromFile[1];
    }
  }
  return lists[type];
}

int TTargetRavix::IsPrintout(int kind, const char* line) {
  // The Sarnex 40 has its own header rule: "REPORT  TIME 123456 1234 NODE" starts a printout for
  // the other types but not for this one.
  return ExchangeIsPrintout(kind, line, TypeIndex() == SARNEX_40);
}

int TTargetRavix::Default(TargetInitRecord* record) {
  if (!record || !RavixDefaultKeys((int)record->typeIndex, &record->keys)) return 0;
  return 1;
}

int TTargetRavix::Connect(const char*, const char*, int) {
  // The setting is read at each call, so a changed timeout applies from the next connect without a
  // new target.
  return StandardConnect(ReadTimeoutSetting(kSettingsKey, "ConnectTimeout", kDefaultConnectTimeout));
}

int TTargetRavix::Break() {
  return StandardBreak(ReadTimeoutSetting(kSettingsKey, "BreakTimeout", kDefaultBreakTimeout));
}

int TTargetRavix::Write(const void* data, int length) {
  // Just a one-character write counts as the key; the same byte inside a longer block is ordinary
  // data. The mask takes the character out of the key code, 0x30004 giving 4, and the unsigned
  // cast keeps characters above 0x7F from comparing as negative.
  if (ReleaseKeyMarksRelease(TypeIndex()) && data && length == 1 &&
      *(const unsigned char*)data == (Record()->keys.release & TRG_KEY_CHAR))
    SetPortState(PORT_RELEASED);
  return HostWrite(data, length);
}

int TTargetRavix::Read(void* buffer, int size) {
  int count = HostRead(buffer, size);
  // A filled buffer is passed on unexamined, because its last bytes need not be where the output
  // stopped.
  if (TypeIndex() != OSS_CORVID || PortState() != PORT_CONNECTED || count <= 0 || count >= size) return count;
  // Looked at where it lies: a read may bring a large block.
  const char* text = (const char*)buffer;
  // The login is followed across reads: "Password:" arms the flag, then "NE:" is answered here, or
  // a "<" prompt disarms it. Without the flag, ordinary output that happens to end in "NE:" would
  // be answered as well.
  if (TextEndsWith(text, (size_t)count, "Password:")) {
    passwordSeen = true;
  } else if (passwordSeen && TextEndsWith(text, (size_t)count, "NE:")) {
    passwordSeen = false;
    // Returning 0 hides the answered question from the host, although its text is already in the
    // buffer.
    if (AnswerElementQuestion()) return 0;
  } else if (passwordSeen && TextEndsWith(text, (size_t)count, "<")) {
    passwordSeen = false;
  }
  return count;
}

bool TTargetRavix::AnswerElementQuestion() {
  std::string plugins = TextProp(GUID_NC_PLUGINS, 0);
  if (plugins.empty()) return false;
  // A value cut out of the plugin text cannot be longer than that text, so this size leaves room
  // for it and its terminating zero.
  std::vector<char> name(plugins.size() + 1);
  if (!GetKeyValue(&name[0], plugins.c_str(), "pontusInternalName", ",")) return false;
  std::string answer(&name[0]);
  // The answer is entered with the connect key's character: a code of 0x3000D adds a carriage
  // return after the name.
  answer += (char)(Record()->keys.connect & TRG_KEY_CHAR);
  // A question nobody answered would hang the login: when the answer could
  // not be written, the host gets the question after all.
  return HostWrite(answer.data(), (int)answer.size()) > 0;
}
