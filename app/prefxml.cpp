// The editor's preferences and the scheduler's options in the settings XML
// file.
#include <shlwapi.h>

#include "apprec.h"
#include "laterwin.h"
#include "xml4.h"
#include "xmlwriter.h"

namespace {

// Carries two settings records to and from XML by tables that pair a value's name with a member
// pointer, so export and import walk the same rows and a new field needs one new row. Export
// writes the fields as int values; import looks the names up from the element it is given. The
// preferences get a section element of their own, while the scheduler values go into the element
// the caller has open.
struct TPreferenceName {
  const char* name;
  LONG PreferenceRecord::*field;
};

// The order in which they are written.
const TPreferenceName kPreferences[] = {
    {"BlockType", &PreferenceRecord::uBlockType},       {"CaretInTabs", &PreferenceRecord::bCaretInTabs},
    {"HorCaret", &PreferenceRecord::bHorCaret},         {"Indent", &PreferenceRecord::bIndent},
    {"OldKeys", &PreferenceRecord::bOldKeys},           {"UndoLevels", &PreferenceRecord::iUndoLevels},
    {"AutoConnect", &PreferenceRecord::bAutoConnect},   {"AutoFill", &PreferenceRecord::bAutoFill},
    {"AutoSwitch", &PreferenceRecord::bAutoSwitch},     {"BeepMsg", &PreferenceRecord::bBeepMsg},
    {"MoveCursor", &PreferenceRecord::bMoveCursor},     {"SwitchChannel", &PreferenceRecord::bSwitchChannel},
    {"Track", &PreferenceRecord::bTrack},               {"LineSize", &PreferenceRecord::iLineSize},
    {"RightMargin", &PreferenceRecord::iRightMargin},   {"TabSize", &PreferenceRecord::iTabSize},
    {"Circular", &PreferenceRecord::bCircular},         {"DynCaret", &PreferenceRecord::bDynCaret},
    {"FlatToolBar", &PreferenceRecord::bFlatToolBar},   {"ShareHideData", &PreferenceRecord::bShareHideData},
    {"ShareLockChnl", &PreferenceRecord::bShareLockChnl}, {"ShareMinimize", &PreferenceRecord::bShareMinimize},
    {"AutoLogMethod", &PreferenceRecord::uAutoLogMethod}};

struct TSchedulerName {
  const char* name;
  LONG SchedulerOptions::*field;
};

const TSchedulerName kScheduler[] = {{"AskTime", &SchedulerOptions::AskTime}, {"AskMissed", &SchedulerOptions::AskMissed},
                                     {"Show", &SchedulerOptions::Show},       {"History", &SchedulerOptions::History},
                                     {"Missed", &SchedulerOptions::Missed},   {"Time", &SchedulerOptions::Time}};

// A non-empty value becomes the field; conversion stops at the first
// character that is not a digit.
bool ReadField(XmlElement* first, const char* name, LONG& field) {
  std::string text = first->ReadSettingValue(name);
  // Empty text leaves the field alone, but text without digits, such as "abc", stores 0.
  if (text.empty()) return false;
  field = StrToIntA(text.c_str());
  return true;
}

}  // namespace

void ExportPreferencesXml(const PreferenceRecord& record, TXmlWriter* writer) {
  // Must be a named local: a temporary would be destroyed before the loop writes the values.
  XmlElementScope section(writer, "Preferences");
  for (const TPreferenceName& item : kPreferences) writer->WriteInt(item.name, record.*item.field, "int");
}

// Returns how many fields had a value; a stored "0" counts too. A null first gives 0 and changes
// nothing.
int ImportPreferencesXml(PreferenceRecord& record, XmlElement* first) {
  if (!first) return 0;
  int read = 0;
  for (const TPreferenceName& item : kPreferences)
    if (ReadField(first, item.name, record.*item.field)) ++read;
  return read;
}

// Takes no record: it loads the stored options itself, so changes held in a caller's copy are not
// exported.
void ExportSchedulerOptionsXml(TXmlWriter* writer) {
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  for (const TSchedulerName& item : kScheduler) writer->WriteInt(item.name, options.*item.field, "int");
}

void ImportSchedulerOptionsXml(SchedulerOptions& record, XmlElement* first) {
  if (!first) return;
  // ReadField's result is dropped, so the caller can't tell whether a value was found.
  for (const TSchedulerName& item : kScheduler) ReadField(first, item.name, record.*item.field);
}
