/*
 * Follows one channel's command-file transmission and appends faulty commands, their replies and
 * totals to a text log. ErrbookLineSent keeps the current command and empties the reply buffer,
 * ErrbookLineReceived fills it, and ErrbookFaultyReply opens the log and writes the command. Under
 * the methods that log replies, the log then stays open until a prompt, an END line, the next
 * transmitted line or the end of the transmission has the buffered reply written. All state sits
 * in the caller's ErrbookChannel, which must be zeroed before its first opening, since
 * OpenErrbookChannel starts by closing it.
 */
#include "errlog.h"

#include <share.h>
#include <string.h>

const GUID GUID_ERRBOOK_SETTINGS = {0xF099B790, 0xAB83, 0x11D0, {0x96, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
const GUID GUID_ERRBOOK_TARGET = {0x5A365320, 0xA937, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

bool TReplyBuffer::Add(const char* line) {
  int length = (int)strlen(line);
  // Each entry costs the text plus 2 bytes, and that sum must fit the length byte: 253 + 2 = 255
  // is the largest.
  if (length > EB_LONGEST_STORED || used + length + 2 > EB_BUFFER) {
    ++dropped;
    return false;
  }
  // A sum above 127 may turn negative in a char; Each reads it back as unsigned char, so 255
  // survives.
  data[used] = (char)(length + 2);
  memcpy(data + used + 1, line, (size_t)length + 1);
  used += length + 2;
  return true;
}

namespace {

const char* SkipBlanks(const char* text) {
  while (*text == ' ') ++text;
  return text;
}

void PutLine(FILE* log, const std::string& line) {
  fputs(line.c_str(), log);
  fputs("\n", log);
}

std::string Stamp(TErrbookHost& host) {
  SYSTEMTIME t = host.Now();
  char text[80];
  snprintf(text, sizeof text, " Timestamp: %d%02d%02d, %d:%02d:%02d ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  return text;
}

void Framed(ErrbookChannel& record, const std::string& text) {
  PutLine(record.log, std::string(record.headerOpen) + text + record.headerClose);
}

void WriteReply(ErrbookChannel& record) {
  if (!record.reply) return;
  bool commented = record.settings.method == EB_COMMENTED;
  record.reply->Each([&](const char* line) {
    PutLine(record.log, commented ? std::string(record.printoutOpen) + line + record.printoutClose : line);
  });
  // Lines the buffer could not hold are not silently missing.
  if (int dropped = record.reply->Dropped()) {
    char text[120];
    snprintf(text, sizeof text, " %d reply line%s cut: too long for the error log ", dropped,
             dropped == 1 ? "" : "s");
    Framed(record, text);
  }
  PutLine(record.log, "");
  record.reply->Clear();
}

// An open log means a faulty command still waits for its reply, so the reply is written before the
// file closes. With no log open this does nothing, and the buffer keeps its lines.
void CloseLog(ErrbookChannel& record) {
  if (!record.log) return;
  if (record.settings.method != EB_COMMANDS) WriteReply(record);
  fclose(record.log);
  record.log = nullptr;
  if (record.reply) record.reply->Clear();
}

bool OpenLog(ErrbookChannel& record) {
  // Append mode keeps earlier entries and creates a missing file; _SH_DENYWR lets others read the
  // log meanwhile but not write it. A log still open from an earlier fault is used again.
  if (!record.log) record.log = _fsopen(record.settings.path, "at", _SH_DENYWR);
  return record.log != nullptr;
}

void WriteHeader(ErrbookChannel& record, TErrbookHost& host) {
  if (!record.settings.addFileName || !record.headerPending) return;
  // Cleared before the host is asked, so one transmission tries its header once, at its first
  // logged fault or at the totals.
  record.headerPending = 0;
  QvChannelInfo info = {};
  info.size = sizeof info;
  if (!host.ChannelInfo(record.window, info)) return;
  const char* name = info.transmitFile && *info.transmitFile ? info.transmitFile : record.transmitFile.c_str();
  std::string file = std::string(" Transmitting file: ") + name + " ";
  std::string stamp = Stamp(host);
  // Both lines are padded to the longer one so the frame is even: a 38-character file line brings
  // a 30-character stamp up to 38.
  size_t width = file.size() > stamp.size() ? file.size() : stamp.size();
  file.resize(width, ' ');
  stamp.resize(width, ' ');
  std::string stars(width, '*');
  Framed(record, stars);
  Framed(record, file);
  Framed(record, stamp);
  Framed(record, stars);
  PutLine(record.log, "");
}

void RememberFile(ErrbookChannel& record, TErrbookHost& host) {
  QvChannelInfo info = {};
  info.size = sizeof info;
  if (host.ChannelInfo(record.window, info) && info.transmitFile && *info.transmitFile)
    record.transmitFile = info.transmitFile;
}

}  // namespace

ErrbookSettings SettingsFrom(const void* data, int size) {
  ErrbookSettings settings = {};
  settings.size = sizeof settings;
  if (data && size == (int)sizeof settings) {
    memcpy(&settings, data, sizeof settings);
    // The path is used as a C string later, so stored bytes without a terminator must not run past
    // the field.
    settings.path[sizeof settings.path - 1] = 0;
    if (settings.method > EB_COMMENTED) settings.method = EB_COMMANDS;
  }
  settings.size = sizeof settings;
  return settings;
}

void ChooseDelimiters(ErrbookChannel& record, int targetType) {
  bool kestrax = targetType == EB_KESTRAX_TYPE;
  // Reply lines come bare, so these delimiters carry the inner blanks; header texts bring their
  // own and need none.
  record.printoutOpen = kestrax ? "/* " : "!";
  record.printoutClose = kestrax ? " */" : ";";
  record.headerOpen = kestrax ? "/*" : "!";
  record.headerClose = kestrax ? "*/" : ";";
}

// Leading blanks and case are ignored, but the rest must match exactly: " n;" is an answer, while
// "Y" without its semicolon is a command.
bool IsConfirmationAnswer(const char* line) {
  std::string text = SkipBlanks(line ? line : "");
  CharUpperBuffA(&text[0], (DWORD)text.size());
  return text == "Y;" || text == "YES;" || text == "N;" || text == "NO;" || text == ";";
}

void OpenErrbookChannel(ErrbookChannel& record, void* window, int channel, const ErrbookSettings& settings,
                        int targetType) {
  CloseErrbookChannel(record);
  record.window = window;
  record.channel = channel;
  record.settings = settings;
  record.reply = new TReplyBuffer;
  ChooseDelimiters(record, targetType);
}

// Closes the file without writing a buffered reply. The pointers are nulled, so closing twice does
// no harm; settings and delimiters are kept.
void CloseErrbookChannel(ErrbookChannel& record) {
  if (record.log) fclose(record.log);
  delete record.reply;
  record.window = nullptr;
  record.channel = 0;
  record.tracking = record.headerPending = 0;
  record.command.clear();
  record.answer.clear();
  record.transmitFile.clear();
  record.reply = nullptr;
  record.log = nullptr;
  record.sent = record.faulty = 0;
}

void ErrbookLineSent(ErrbookChannel& record, const char* line, int kind, TErrbookHost& host) {
  if (!line) line = "";
  if (kind == 1 || kind == 2) {
    record.tracking = 1;
    if (record.transmitFile.empty()) RememberFile(record, host);
    // Must come before the buffer is cleared below: the previous command's reply is still in it
    // and goes to the log here.
    CloseLog(record);
    std::string text(line, strnlen(line, EB_MAX_LINE));
    // An answer belongs to the command before it, so that command stays current and the sent count
    // does not rise.
    if (IsConfirmationAnswer(line)) {
      record.answer = text;
    } else {
      record.command = text;
      record.answer.clear();
      ++record.sent;
    }
    if (record.reply) record.reply->Clear();
  } else if (kind == 14) {
    if (record.reply) record.reply->Clear();
  } else {
    record.tracking = 0;
  }
}

void ErrbookLineReceived(ErrbookChannel& record, const char* line, int kind) {
  if (!line) return;
  const char* text = SkipBlanks(line);
  if (!*text || kind == 1 || kind == 2 || kind == 3 || !record.tracking) return;
  bool prompt = text[0] == '<' || text[0] == ':';
  if (!prompt && record.reply) record.reply->Add(line);
  // An END line was stored just above, so it is logged with its reply. If the prompt comes before
  // the fault is reported, no log is open yet and the reply waits in the buffer.
  if (record.log && (prompt || strcmp(text, "END") == 0)) CloseLog(record);
}

void ErrbookPrompt(ErrbookChannel& record) {
  if (record.tracking && record.log) CloseLog(record);
}

void ErrbookFaultyReply(ErrbookChannel& record, TErrbookHost& host) {
  if (!record.tracking) return;
  // Counted before the checks below, so the total includes faults that were not logged.
  ++record.faulty;
  if (!record.settings.enabled) return;
  if (!OpenLog(record)) {
    char text[300];
    snprintf(text, sizeof text, "Cannot open log file '%s'", record.settings.path);
    host.Message(record.window, text);
    return;
  }
  WriteHeader(record, host);
  if (record.settings.method != EB_PRINTOUTS) {
    PutLine(record.log, record.command);
    if (!record.answer.empty()) {
      PutLine(record.log, record.answer);
      record.answer.clear();
    }
  }
  // This method has no reply to wait for; the others leave the log open for CloseLog to add it.
  if (record.settings.method == EB_COMMANDS) CloseLog(record);
}

void ErrbookTransmissionStarted(ErrbookChannel& record, TErrbookHost& host) {
  record.headerPending = 1;
  // Emptied first, because RememberFile leaves the old name in place when the host names no file.
  record.transmitFile.clear();
  RememberFile(record, host);
}

void ErrbookTransmissionStopped(ErrbookChannel& record, TErrbookHost& host) {
  if (record.settings.enabled && record.settings.addStatistics) {
    // The pending reply must be written ahead of the totals, or it would end up below them.
    if (record.log && record.settings.method != EB_COMMANDS) WriteReply(record);
    if (OpenLog(record)) {
      WriteHeader(record, host);
      char text[80];
      // 38 is the width of the two count lines: 32 characters of text, a 5-digit field and a
      // blank.
      Framed(record, std::string(38, '*'));
      snprintf(text, sizeof text, " Total number of commands sent: %5d ", record.sent);
      Framed(record, text);
      snprintf(text, sizeof text, " Number of faulty commands:     %5d ", record.faulty);
      Framed(record, text);
      std::string stamp = Stamp(host);
      stamp.resize(38, ' ');
      Framed(record, stamp);
      Framed(record, std::string(38, '*'));
      PutLine(record.log, "");
      // Closed directly, because CloseLog would write whatever the buffer still holds after the
      // totals.
      fclose(record.log);
      record.log = nullptr;
      // Reset once the totals are written; if the log did not open, the counts run on into the
      // next transmission.
      record.sent = record.faulty = 0;
    }
  }
  // The reply of the last faulty command is not left in the buffer.
  CloseLog(record);
  record.tracking = 0;
}

std::string ErrorLogName(const char* chosen) {
  std::string name = chosen ? chosen : "";
  if (!name.empty() && name.find('.') == std::string::npos) name += ".log";
  return name;
}
