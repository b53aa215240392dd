// The preference record: defaults, the program-wide copies and applying a
// changed record to the open windows.
#include "prefs.h"

#include "docwin.h"
#include "propaccess.h"
#include "pxwnd.h"
#include "tabline.h"

namespace {

// Fields not named here start at zero through the empty initializer.
PreferenceRecord StartValues() {
  PreferenceRecord r = {};
  r.iLineSize = 170;
  r.iTabSize = 4;
  r.bTrack = 1;
  r.uBlockType = 2;
  r.iUndoLevels = 100;
  r.bDynCaret = 1;
  r.bCaretInTabs = 1;
  r.bAutoSwitch = 1;
  r.bBeepMsg = 1;
  r.bCircular = 0;
  r.bAutoFill = 1;
  r.bShareMinimize = r.bShareHideData = r.bShareLockChnl = 1;
  return r;
}

LONG Clamp(LONG value, LONG low, LONG high) { return value < low ? low : value > high ? high : value; }

}  // namespace

PreferenceRecord ProgramPreferences = StartValues();

int DocumentChildKind(HWND child) {
  TMdiWin* win = dynamic_cast<TMdiWin*>(TWin::GetWin(child));
  // A window that is no TMdiWin makes the cast null and is treated as KindNone, which ends as
  // QV_CHILD_OTHER.
  switch (win ? win->Kind() : TMdiWin::KindNone) {
    case TMdiWin::KindChannel: return QV_CHILD_CHANNEL;
    case TMdiWin::KindCmdFile: return QV_CHILD_CMDFILE;
    case TMdiWin::KindMessage: return QV_CHILD_MESSAGES;
  }
  return QV_CHILD_OTHER;
}

unsigned LoadPreferences(PreferenceRecord& record) {
  PreferenceRecord defaults = StartValues();
  // These two follow whatever the program runs with now.
  defaults.bCircular = ProgramPreferences.bCircular;
  defaults.bAutoFill = ProgramPreferences.bAutoFill;
  // The defaults go along with the request. When nothing was read, the toolbar style is chosen by
  // the shell instead of the fixed default.
  unsigned got = TPropPlace::Desktop().Load(GUID_QV_PREFERENCES, 0, &record, sizeof record, &defaults);
  if (!got) record.bFlatToolBar = IsNewShell();
  return got;
}

int SavePreferences(const PreferenceRecord& record) {
  return TPropPlace::Desktop().Save(GUID_QV_PREFERENCES, 0, &record, sizeof record);
}

int GetPreferenceLogMode() {
  PreferenceRecord record;
  LoadPreferences(record);
  // Read from the stored record, because SetPreferenceValues never lets this field reach
  // ProgramPreferences.
  return record.uAutoLogMethod;
}

void SetPreferenceValues(const PreferenceRecord& record) {
  PreferenceRecord& p = ProgramPreferences;
  // The assignment below overwrites the whole structure, so the five fields that must keep their
  // starting values are saved first and put back after it.
  const LONG keepLog = p.uAutoLogMethod, keepFlat = p.bFlatToolBar;
  const LONG keepShare[3] = {p.bShareMinimize, p.bShareHideData, p.bShareLockChnl};
  p = record;
  p.uAutoLogMethod = keepLog;
  p.bFlatToolBar = keepFlat;
  p.bShareMinimize = keepShare[0];
  p.bShareHideData = keepShare[1];
  p.bShareLockChnl = keepShare[2];
  // Only the program-wide copy is bounded: a line size of 5000 becomes 1999 and a tab size of 0
  // becomes 2, while the caller's record stays as given.
  p.iLineSize = Clamp(record.iLineSize, QV_LINESIZE_MIN, QV_LINESIZE_MAX);
  p.iTabSize = Clamp(record.iTabSize, QV_TABSIZE_MIN, QV_TABSIZE_MAX);
  // TTabLine expands with its own static tab size, which has to follow the copy or columns would
  // be computed with the old one.
  TTabLine::TabSize = p.iTabSize;
}

void InitPreferenceValues() {
  PreferenceRecord record;
  LoadPreferences(record);
  SetPreferenceValues(record);
}

void ApplyPreferencesTo(HWND client, const PreferenceRecord& record, TChildKindOf kindOf) {
  const PreferenceRecord before = ProgramPreferences;
  const bool measure = record.iTabSize != before.iTabSize || record.iRightMargin != before.iRightMargin;
  const bool undo = record.iUndoLevels != before.iUndoLevels;
  // The record against what the windows work with: an oversized line size
  // counts as a change every time, so the windows are told again.
  const bool lineSize = record.iLineSize != before.iLineSize;
  // Must come before the messages: windows that read ProgramPreferences while handling them then
  // find the new values, and the numbers sent below are the bounded ones.
  SetPreferenceValues(record);
  if (!client) return;
  for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (::GetParent(child) != client) continue;
    // Without a kindOf function each child counts as QV_CHILD_OTHER, so it can get the first two
    // messages but not the line size.
    const int kind = kindOf ? kindOf(child) : QV_CHILD_OTHER;
    if (kind != QV_CHILD_MESSAGES) {
      if (measure) SendMessageA(child, WM_FONTCHANGE, 1, 0);
      if (undo) SendMessageA(child, QV_WM_UNDOLEVELS, (WPARAM)ProgramPreferences.iUndoLevels, 0);
    }
    if (lineSize && (kind == QV_CHILD_CHANNEL || kind == QV_CHILD_CMDFILE))
      SendMessageA(child, QV_WM_LINESIZE, (WPARAM)ProgramPreferences.iLineSize, 0);
  }
}
