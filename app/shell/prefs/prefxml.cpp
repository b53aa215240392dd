// The editor's preferences and the scheduler's options in the settings XML
// file.
#include "prefxml.h"

#include "xmlfields.h"

namespace {

// The order in which they are written.
const TIntField<PreferenceRecord> kPreferences[] = {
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

// The strings are the names used in the XML file for both writing and reading, so renaming one
// loses that value from files already written. historyItems and historyDays are not in the table:
// they are not exported, and an import leaves them as they were.
const TIntField<SchedulerOptions> kScheduler[] = {{"AskTime", &SchedulerOptions::AskTime}, {"AskMissed", &SchedulerOptions::AskMissed},
                                     {"Show", &SchedulerOptions::Show},       {"History", &SchedulerOptions::History},
                                     {"Missed", &SchedulerOptions::Missed},   {"Time", &SchedulerOptions::Time}};

}  // namespace

void ExportPreferencesXml(const PreferenceRecord& record, TXmlWriter* writer) {
  // The table decides both which fields are written and their order.
  WriteIntFields(writer, record, kPreferences);
}

int ImportPreferencesXml(PreferenceRecord& record, XML4::Element* first) {
  // With no first element the record stays untouched and the result is 0, the same as when no
  // value was read.
  return first ? ReadIntFields(first, record, kPreferences) : 0;
}

// Loads the options from their store itself, so changes that a caller holds in memory and has not
// stored do not reach the file.
void ExportSchedulerOptionsXml(TXmlWriter* writer) {
  SchedulerOptions options;
  LoadSchedulerOptions(options);
  WriteIntFields(writer, options, kScheduler);
}

// Fills the caller's record and saves nothing; storing it is left to the caller. Unlike the import
// of the preferences, it does not report whether a value was found.
void ImportSchedulerOptionsXml(SchedulerOptions& record, XML4::Element* first) {
  ReadIntFields(first, record, kScheduler);
}
