// The channel's operations for the main window: opening, names, starting
// and stopping, documentation, properties and the CSV export.
#include <stdio.h>

#include "channel.h"
#include "datetext.h"
#include "regutil.h"
#include "settings.h"

bool TChannel::OpenChannel(const AnsiString& identifier) {
  identifier_ = identifier;
  if (!source_->Open(identifier)) return false;
  identifier_ = source_->ChannelIdentifier();
  return true;
}

AnsiString TChannel::ChannelIdentifier() const {
  if (!identifier_.empty()) return identifier_;
  return source_ ? source_->ChannelIdentifier() : AnsiString("<Unknown>");
}

AnsiString TChannel::ChannelName() const { return source_ ? source_->DisplayName() : AnsiString("Unknown Name"); }

AnsiString TChannel::StateText() const { return ::StateText(state_); }

void TChannel::Start() {
  if (source_) source_->Start();
}

void TChannel::Stop() {
  if (source_) source_->Stop();
}

bool TChannel::ViewOPI(const TAlarm* alarm) {
  return source_ && alarm && source_->RequestDocumentation(alarm->GetSloganLine(), DOCUMENTATION_INSTRUCTION);
}

bool TChannel::ViewPOD(const TAlarm* alarm) {
  return source_ && alarm && source_->RequestDocumentation(alarm->GetSloganLine(), DOCUMENTATION_DESCRIPTION);
}

bool TChannel::BrowserReady() { return source_ && source_->BrowserReady(); }

bool TChannel::ShowProperties(HWND owner, const AnsiString& title) {
  return source_ && source_->ShowProperties(owner, title);
}

namespace {

void AlarmBlock(const TAlarmList& list, const TAlarmClasses& classes, const TAlarmCategories& categories,
                TStrings& lines) {
  lines.Add("Severity;Category;Number;Time;Slogan;CpName;CpAlias");
  for (int i = 0; i < list.Count(); ++i) {
    const TAlarm* alarm = list.Alarm(i);
    AnsiString number = alarm->Number < 0 ? AnsiString("XXX") : IntToStr(alarm->Number);
    AnsiString time = DateToStr(alarm->Time) + " " + FormatHourMinute(alarm->Time);
    lines.Add(classes.Get(alarm->ClassIndex) + ";" + categories.Get(alarm->CategoryIndex) + ";" + number + ";" +
              time + ";" + alarm->GetSloganLine() + ";" + alarm->CpName + ";" + alarm->CpAlias);
  }
  lines.Add("");
  lines.Add("");
}

}  // namespace

void TChannel::CsvLines(TStrings& lines) const {
  lines.Clear();
  lines.Add(ChannelName());
  lines.Add("");
  lines.Add("Active Alarms");
  AlarmBlock(active_, classes_, categories_, lines);
  const struct {
    const char* title;
    const TAlarmList* list;
  } others[] = {{"Acknowledged Alarms", &acknowledged_}, {"Ceased Alarms", &ceased_}, {"Full Alarm List", &full_}};
  for (const auto& other : others) {
    if (!other.list->Count()) continue;
    lines.Add(other.title);
    AlarmBlock(*other.list, classes_, categories_, lines);
  }
}

void TChannel::ExportCsv(const AnsiString& fileName) {
  TStringList lines;
  CsvLines(lines);
  AnsiString text = lines.Text();
  // A new file beside the old one, moved over it once it is whole.
  AnsiString folder = fileName.substr(0, fileName.find_last_of("\\/") == AnsiString::npos
                                             ? 0
                                             : fileName.find_last_of("\\/") + 1);
  if (folder.empty()) folder = ".\\";
  char temporary[MAX_PATH] = "";
  auto failed = [&](DWORD code) {
    if (temporary[0]) DeleteFileA(temporary);
    throw Exception("Cannot write the file \"" + fileName + "\": " + GetSystemErrorText(code));
  };
  if (!GetTempFileNameA(folder.c_str(), "csv", 0, temporary)) {
    temporary[0] = '\0';
    failed(GetLastError());
  }
  HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) failed(GetLastError());
  DWORD written = 0;
  BOOL ok = WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
  DWORD code = ok ? 0 : GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = FALSE;
    code = GetLastError();
  }
  if (!ok) failed(code ? code : ERROR_WRITE_FAULT);
  if (!MoveFileExA(temporary, fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    failed(GetLastError());
}
