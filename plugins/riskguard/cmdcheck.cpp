/*
 * Cuts a line down to its command name and keeps, per channel, the two lists such names are looked
 * up in. OpenCheckChannel gets both paths from the host, loads the lists and reports those that
 * failed; the setup functions then work on the same record. Pending edits are flags on the list
 * entries until ApplyCheckLists settles and writes them or CancelCheckLists undoes them.
 * UnwritableCheckLists must run before ApplyCheckLists, whose purge clears the flags it looks for.
 * The record owns both lists, and CloseCheckChannel frees them.
 */
#include "cmdcheck.h"

#include <stdio.h>
#include <string.h>

#include "pathutil.h"
#include "pxutil.h"

const GUID GUID_RISKGUARD_LISTS = {0xC8888EE1, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

// Blanks are skipped twice: first so that a "!" can be seen at the start, then behind the comment.
// "  !note! abc-def:1;" gives "ABC-DEF". Without a closing "!" only the mark itself goes, so
// "!abc" gives "ABC". Null gives an empty name.
std::string CommandNameOf(const char* line) {
  std::string text(line ? line : "");
  size_t start = text.find_first_not_of(' ');
  text = start == std::string::npos ? "" : text.substr(start);
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  if (!text.empty() && text[0] == '!') {
    size_t close = text.find('!', 1);
    text.erase(0, close == std::string::npos ? 1 : close + 1);
  }
  start = text.find_first_not_of(' ');
  text = start == std::string::npos ? "" : text.substr(start);
  size_t end = text.find_first_of(";:! ");
  return end == std::string::npos ? text : text.substr(0, end);
}

bool UncheckedSendKind(int kind) { return kind == 1 || kind == 2 || kind == 12 || kind == 13 || kind == 14; }

namespace {

void ReadPath(int channel, int index, char* path, int& writable, TCheckHost& host) {
  // Cleared first, so that a property that is not there leaves an empty path and writable 0.
  path[0] = 0;
  char stored[260] = "";
  int size = host.GetProp(channel, index, stored, sizeof stored);
  if (size > 0) {
    // The terminating zero is set here at the returned size; a size of 260 or more puts it in the
    // last byte, index 259.
    stored[size < (int)sizeof stored ? size : (int)sizeof stored - 1] = 0;
    char expanded[260];
    ExpandDollarPath(stored, expanded, sizeof expanded);
    lstrcpynA(path, expanded, 260);
  }
  writable = path[0] && FileExists(path) && HasWriteAccess(path) ? 1 : 0;
}

void ReportUnloaded(const CheckChannel& record, const char* path, const DangerousCommandList* list,
                    TCheckHost& host) {
  // An empty path means that no list was chosen, which is nothing to report.
  if (!path[0] || list->Loaded()) return;
  char text[400];
  snprintf(text, sizeof text, "cannot load file '%s'  (see Channel properties | Links)", path);
  host.Message(record.window, text);
}

}  // namespace

void OpenCheckChannel(CheckChannel& record, void* window, int channel, TCheckHost& host) {
  // Frees the lists of an earlier opening. The record must therefore be zeroed before its first
  // use, or stray pointers would be deleted.
  CloseCheckChannel(record);
  record.window = window;
  record.channel = channel;
  ReadPath(channel, 0, record.systemPath, record.systemWritable, host);
  ReadPath(channel, 1, record.publicPath, record.publicWritable, host);
  record.publicList = new DangerousCommandList(record.publicPath);
  record.systemList = new DangerousCommandList(record.systemPath);
  ReportUnloaded(record, record.systemPath, record.systemList, host);
  ReportUnloaded(record, record.publicPath, record.publicList, host);
}

void CloseCheckChannel(CheckChannel& record) {
  delete record.publicList;
  delete record.systemList;
  // Zeroing also clears the list pointers, so closing twice does no harm. It works because the
  // record holds plain data only; a member with a constructor would be destroyed by it.
  memset(&record, 0, sizeof record);
}

// Unlike CommandNameOf this keeps blanks and "!" marks: "abc-def:1" gives "ABC-DEF", " abc" gives
// " ABC".
std::string StoredCommandName(const char* typed) {
  std::string name(typed ? typed : "");
  size_t cut = name.find_first_of(":;");
  if (cut != std::string::npos) name.resize(cut);
  if (!name.empty()) CharUpperBuffA(&name[0], (DWORD)name.size());
  return name;
}

bool ReplaceCheckList(CheckChannel& record, bool publicList, const char* path) {
  char* kept = publicList ? record.publicPath : record.systemPath;
  int& writable = publicList ? record.publicWritable : record.systemWritable;
  // A reference to the record's own pointer, so that the delete and the new below change the
  // record.
  DangerousCommandList*& list = publicList ? record.publicList : record.systemList;
  lstrcpynA(kept, path ? path : "", 260);
  writable = 0;
  // An existing file is loaded, and an empty path gives an empty list that counts as loaded. A
  // missing system file changes only the path: the old list stays, and writable stays 0 so that
  // ApplyCheckLists does not write it.
  bool exists = kept[0] && FileExists(kept);
  if (exists || !kept[0]) {
    delete list;
    list = new DangerousCommandList(kept);
    if (!kept[0]) list->SetLoaded(true);
  } else if (publicList) {
    // A save under a new name.
    if (!list) list = new DangerousCommandList();
    list->SetLoaded(true);
    list->Write(kept);
  }
  // The file is looked for again because Write may just have created it.
  if (kept[0] && FileExists(kept) && HasWriteAccess(kept) && (publicList || exists)) writable = 1;
  return list && list->Loaded();
}

namespace {

bool HasChanges(const DangerousCommandList* list) {
  for (int n = 0; list && n < DC_BUCKETS; ++n)
    for (const DangerousCommandEntry* e = list->Bucket(n); e; e = e->next)
      if (e->flags) return true;
  return false;
}

// Whether the file can be replaced now: another program may hold it.
bool CanWrite(const char* path) {
  // Opening for writing with OPEN_EXISTING tests the access without creating the file or changing
  // its contents.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

void StorePath(CheckChannel& record, int index, const char* path, TCheckHost& host) {
  // The size includes the terminating zero: "a.txt" is stored with 6 bytes.
  host.PutProp(record.channel, index, path, path[0] ? (int)strlen(path) + 1 : 0);
}

}  // namespace

std::vector<std::string> UnwritableCheckLists(const CheckChannel& record) {
  std::vector<std::string> failed;
  // Lists not marked writable are passed over, as ApplyCheckLists does not write them either.
  if (record.systemWritable && HasChanges(record.systemList) && !CanWrite(record.systemPath))
    failed.push_back(record.systemPath);
  if (record.publicWritable && HasChanges(record.publicList) && !CanWrite(record.publicPath))
    failed.push_back(record.publicPath);
  return failed;
}

std::vector<std::string> ApplyCheckLists(CheckChannel& record, TCheckHost& host) {
  std::vector<std::string> failed;
  // The purge comes before the writable test, so deleted entries leave memory even when the list
  // is not written. It reports a change for added entries too, which is how they reach the file.
  bool systemChanged = record.systemList && record.systemList->Purge(DCE_DELETED);
  bool publicChanged = record.publicList && record.publicList->Purge(DCE_DELETED);
  if (systemChanged && record.systemWritable && !record.systemList->Write(record.systemPath))
    failed.push_back(record.systemPath);
  if (publicChanged && record.publicWritable && !record.publicList->Write(record.publicPath))
    failed.push_back(record.publicPath);
  StorePath(record, 0, record.systemPath, host);
  StorePath(record, 1, record.publicPath, host);
  return failed;
}

void CancelCheckLists(CheckChannel& record) {
  // The purge removes entries with the added flag, even if also marked deleted, and clears the
  // flags of the rest, which brings deleted ones back.
  if (record.systemList) record.systemList->Purge(DCE_ADDED);
  if (record.publicList) record.publicList->Purge(DCE_ADDED);
}
