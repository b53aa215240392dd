// Posting what the maintainer learnt, and the debug log files.
#include "transmitter.h"

#include <cstdio>
#include <memory>
#include <random>

#include "settings.h"
#include "version.h"

namespace {

// Turns each thing learnt into a heap object, posts its pointer to the channel's window, and gives
// up ownership only once the post has succeeded. All posts run through PostPayload, which throws
// on failure, so the helpers here free the payload on that path. Beside the posts, two log writers
// open their files at the first line written, usually only while the debug setting is on.
// ConsoleText and DebugMessage log before they post, while ErrorReport posts first.
template <class T>
void PostOwned(TAlarmEventTransmitter& transmitter, UINT message, WPARAM wParam, T* object) {
  std::unique_ptr<T> owned(object);
  transmitter.PostPayload(message, wParam, (LPARAM)object);
  // The receiver may already have deleted the object by now. Releasing only forgets the pointer
  // and does not touch what it points to.
  owned.release();
}

// A posted list does not own its alarms: they go with it, or with it are
// freed when the post fails.
void PostAlarms(TAlarmEventTransmitter& transmitter, UINT message, TAlarmList* list) {
  try {
    transmitter.PostPayload(message, 0, (LPARAM)list);
  } catch (...) {
    // Alarms go first, since they are reached through the list. The list must not own them, or
    // deleting it would free them a second time.
    for (int i = 0; i < list->Count(); ++i) delete list->Alarm(i);
    delete list;
    throw;
  }
}

TStringList* TextList(const AnsiString& text) {
  TStringList* list = new TStringList;
  list->Add(text);
  return list;
}

}  // namespace

// Only the folder is prepared here; the file waits for the first WriteLine.
TAlterningLogWriter::TAlterningLogWriter(const AnsiString& baseName) : folder_(LogFolder()), baseName_(baseName) {
  ForceDirectories(folder_);
}

TAlterningLogWriter::~TAlterningLogWriter() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool TAlterningLogWriter::Open() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stem[64];
  // For March 2024 at 14:07 the stem is "2403_14_07_". The day is not in it, so logs from other
  // days of the month can compete for the same name.
  snprintf(stem, sizeof stem, "%02d%02d_%02d_%02d_", now.wYear % 100, now.wMonth, now.wHour, now.wMinute);
  AnsiString base = folder_ + "\\" + stem + baseName_ + "_";
  // Mixing in the object's address gives two writers that open in the same tick different seeds.
  std::minstd_rand random((unsigned)GetTickCount() ^ (unsigned)(UINT_PTR)this);
  AnsiString name;
  for (int attempt = 0; attempt < 4000; ++attempt) {
    char digits[8];
    // The remainder is at most 3999, which is F9F, so three digits suffice; 10 becomes "00A".
    snprintf(digits, sizeof digits, "%03X", (unsigned)(random() % 4000));
    name = base + digits + ".log";
    // Made empty only when no file has the name: a second writer in the
    // same minute takes other digits.
    HANDLE made = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
      // Only a taken name is worth another draw. Other errors, such as denied access, would not
      // change with new digits.
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    // This handle shares nothing, so it must be closed before the file can be reopened with
    // reading allowed.
    CloseHandle(made);
    file_ = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return false;
    // Set only after the reopen succeeded, so a non-empty name means that a log was really opened.
    fileName_ = name;
    const TProductTexts& texts = ProductTexts();
    AnsiString rule(78, '-');
    AnsiString version = texts.VersionText + " " + (texts.ServicePack.empty() ? "" : texts.ServicePack + " ") +
                         texts.BuildText;
    // WriteLine does not call Open again from here, because file_ is already valid.
    for (const AnsiString& line : {rule, "Name    : " + texts.ProductName + " ", "Version : " + version + " ",
                                   "Product : " + texts.ProductVersion + " ", rule})
      WriteLine(line);
    return true;
  }
  return false;
}

void TAlterningLogWriter::WriteLine(const AnsiString& text) {
  // When opening fails the line is dropped, and the next call tries to open again.
  if (file_ == INVALID_HANDLE_VALUE && !Open()) return;
  AnsiString line = text + "\r\n";
  DWORD written = 0;
  WriteFile(file_, line.data(), (DWORD)line.size(), &written, nullptr);
}

void TAlterningLogWriter::WriteTimedLine(const AnsiString& text) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[16];
  snprintf(stamp, sizeof stamp, "%02d:%02d:%02d ", now.wHour, now.wMinute, now.wSecond);
  WriteLine(stamp + text);
}

// Both writers prepare the log folder even if logging stays off. The settings pointer is kept, so
// its object must outlive the transmitter.
TAlarmEventTransmitter::TAlarmEventTransmitter(HWND window, const AnsiString& channelName, TSettings* settings)
    : window_(window),
      settings_(settings),
      console_(channelName + "_Console"),
      message_(channelName + "_Message") {}

TAlarmEventTransmitter::~TAlarmEventTransmitter() {}

// Asked anew for each message, so a changed setting takes effect at once; a log already open stays
// open until destruction.
bool TAlarmEventTransmitter::Logging() const {
  TSettings* settings = settings_ ? settings_ : TSettings::Instance();
  return settings->GetDebugLogToFile();
}

bool TAlarmEventTransmitter::PostPayload(UINT message, WPARAM wParam, LPARAM lParam) {
  if (PostMessageA(window_, message, wParam, lParam)) return true;
  char text[96];
  snprintf(text, sizeof text, "Failed to post message %u, GetLastError = %lu", message, GetLastError());
  throw Exception(text);
}

void TAlarmEventTransmitter::AlarmClassesReceived(const TAlarmClasses& classes) {
  // The window handles the message later, when the caller's object may have changed or gone, so it
  // gets its own copy.
  TAlarmClasses* copy = new TAlarmClasses;
  copy->Assign(classes);
  PostOwned(*this, WM_ALARM_CLASSES, 0, copy);
}

void TAlarmEventTransmitter::AlarmCategoriesReceived(const TAlarmCategories& categories) {
  TAlarmCategories* copy = new TAlarmCategories;
  copy->Assign(categories);
  PostOwned(*this, WM_ALARM_CATEGORIES, 0, copy);
}

void TAlarmEventTransmitter::AlarmListReceived(TAlarmList* list) { PostAlarms(*this, WM_ALARM_LIST, list); }

void TAlarmEventTransmitter::AdditionalAlarmsReceived(TAlarmList* list) {
  PostAlarms(*this, WM_ADDITIONAL_ALARMS, list);
}

void TAlarmEventTransmitter::StateChanged(int state, const AnsiString& text) {
  PostOwned(*this, WM_STATE_CHANGED, (WPARAM)state, TextList(text));
}

void TAlarmEventTransmitter::ConsoleText(const AnsiString& text) {
  // Written before the post, so the line reaches the log even when the post throws.
  if (Logging()) console_.WriteTimedLine(text);
  PostOwned(*this, WM_CONSOLE_TEXT, 0, TextList(text));
}

void TAlarmEventTransmitter::DebugMessage(const AnsiString& text) {
  if (Logging()) message_.WriteTimedLine(text);
  PostOwned(*this, WM_DEBUG_MESSAGE, 0, TextList(text));
}

void TAlarmEventTransmitter::ErrorReport(const AnsiString& text, const TStrings* lines, bool fileOnlyWhenLogging) {
  TStringList* list = TextList(text);
  int count = lines ? lines->Count() : 0;
  for (int i = 0; i < count; ++i) list->Add(lines->Strings(i));
  // From here the list belongs to the receiver and may be gone, which is why the log below is
  // written from text and lines. A failed post throws and skips the log.
  PostOwned(*this, WM_ERROR_REPORT, (WPARAM)count, list);
  if (fileOnlyWhenLogging && !Logging()) return;
  message_.WriteTimedLine(text);
  for (int i = 0; i < count; ++i) message_.WriteLine(lines->Strings(i));
}

void TAlarmEventTransmitter::ProcessorLoadReceived(TProcessorLoadDataList* list) {
  PostOwned(*this, WM_PROCESSOR_LOAD, 0, list);
}

void TAlarmEventTransmitter::TimeoutProgress(int total, int remaining) {
  PostPayload(WM_TIMEOUT_PROGRESS, (WPARAM)total, (LPARAM)remaining);
}

// The object travels in wParam here, not in lParam, so PostOwned does not fit and its ownership
// steps are repeated.
void TAlarmEventTransmitter::PostEvent(int n, const AnsiString& text) {
  std::unique_ptr<TStringList> list(TextList(text));
  PostPayload(WM_USER + n, (WPARAM)list.get(), 0);
  list.release();
}
