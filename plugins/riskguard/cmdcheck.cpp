#include "cmdcheck.h"

#include <stdio.h>
#include <string.h>

#include "pathutil.h"
#include "pxutil.h"

const GUID GUID_RISKGUARD_LISTS = {0xC8888EE1, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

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
  path[0] = 0;
  char stored[260] = "";
  int size = host.GetProp(channel, index, stored, sizeof stored);
  if (size > 0) {
    stored[size < (int)sizeof stored ? size : (int)sizeof stored - 1] = 0;
    char expanded[260];
    ExpandDollarPath(stored, expanded, sizeof expanded);
    lstrcpynA(path, expanded, 260);
  }
  writable = path[0] && FileExists(path) && HasWriteAccess(path) ? 1 : 0;
}

void ReportUnloaded(const CheckChannel& record, const char* path, const DangerousCommandList* list,
                    TCheckHost& host) {
  if (!path[0] || list->Loaded()) return;
  char text[400];
  snprintf(text, sizeof text, "cannot load file '%s'  (see Channel properties | Links)", path);
  host.Message(record.window, text);
}

}  // namespace

void OpenCheckChannel(CheckChannel& record, void* window, int channel, TCheckHost& host) {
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
  memset(&record, 0, sizeof record);
}
