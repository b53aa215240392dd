// The channel's operations for the main window: opening, names, starting
// and stopping, documentation, properties and the CSV export.
#include <stdio.h>

#include "channel.h"
#include "datetext.h"
#include "regutil.h"
#include "settings.h"
#include "inifiles.h"

// Passes the main window's operations on to the channel's alarm source and builds the CSV export
// from the alarm lists. The requested identifier is stored before the source opens and is then
// replaced by the one the source reports, so after a failed open the requested text stays. Names
// come from the source, the state text from state_, and ExportCsv writes what CsvLines gathers
// through AlarmBlock.
bool TChannel::OpenChannel(const AnsiString& identifier) {
  identifier_ = identifier;
  if (!source_->Open(identifier)) return false;
  identifier_ = source_->ChannelIdentifier();
  return true;
}

AnsiString TChannel::ChannelIdentifier() const {
  // The stored identifier wins; the source is asked only while it is empty.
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
    // A negative number is written as XXX: -7 gives XXX, while 7 gives 7.
    AnsiString number = alarm->Number < 0 ? AnsiString("XXX") : IntToStr(alarm->Number);
    AnsiString time = DateToStr(alarm->Time) + " " + FormatHourMinute(alarm->Time);
    lines.Add(classes.Get(alarm->ClassIndex) + ";" + categories.Get(alarm->CategoryIndex) + ";" + number + ";" +
              time + ";" + alarm->GetSloganLine() + ";" + alarm->CpName + ";" + alarm->CpAlias);
  }
  // Two blank lines close the block, so that the next title stands apart from the rows.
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
    // An empty list gets neither title nor heading here, whereas the active block above is written
    // even with no alarms.
    if (!other.list->Count()) continue;
    lines.Add(other.title);
    AlarmBlock(*other.list, classes_, categories_, lines);
  }
}

void TChannel::ExportCsv(const AnsiString& fileName) {
  TStringList lines;
  CsvLines(lines);
  AnsiString text = lines.Text();
  unsigned long code = 0;
  // The whole text is built before the write begins; on failure the code set here supplies the
  // exception's system error text.
  if (!WriteWholeFile(fileName, text, &code))
    throw Exception("Cannot write the file \"" + fileName + "\": " + GetSystemErrorText(code));
}
