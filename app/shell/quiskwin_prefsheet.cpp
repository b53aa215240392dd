// The frame's side of the preferences sheet: opening it on a page and
// taking over what it changed.
#include <windows.h>

#include "msgwin.h"
#include "prefs.h"
#include "prefsheet.h"
#include "quiskwin.h"
#include "schedulerlink.h"
#include "syntaxcheck.h"
#include "viewwin.h"

void TQuiskWin::InitPreferences() { InitPreferenceValues(); }

void TQuiskWin::ApplyPreferences(const PreferenceRecord& preferences) {
  ApplyPreferencesTo(ClientHandle(), preferences);
}

// The sheet works on a separate data object, so cancelling drops the edits and returns 0. After OK
// the values are copied into the individual records, which are saved and applied one after the
// other.
int TQuiskWin::RunPreferences(int buttonValue) {
  HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  TPrefSheetData* data = new TPrefSheetData;
  data->Read(this);
  data->autoBackup = checkPeriod > 0;
  // checkPeriod holds seconds, and its sign tells whether the backup is on: -600 shows as off with
  // 10 minutes, and 0 as off with 5. The limits below keep the result within 1 to 30, so 45
  // seconds, which divides to 0, shows as 1.
  data->backupMinutes = checkPeriod ? (checkPeriod < 0 ? -checkPeriod : checkPeriod) / 60 : 5;
  if (data->backupMinutes < 1) data->backupMinutes = 1;
  if (data->backupMinutes > 30) data->backupMinutes = 30;
  data->MakeMaps();
  int changed = 0;
  int result;
  {
    // The inner block destroys the sheet, which was given the data pointer, before data can be
    // deleted. The sheet reports through changed which groups were edited.
    TPref2Dlg sheet(this, data, buttonValue, &changed);
    sheet.SetPageMemory(&prefPage);
    SetCursor(before);
    result = sheet.Run(QV_HELP_PREF_SESSION);
  }
  if (result != IDOK) {
    delete data;
    return 0;
  }
  PreferenceRecord& prefs = data->prefs;
  // The minutes survive switching the backup off: 10 minutes gives 600 when on and -600 when off.
  checkPeriod = (int)data->backupMinutes * 60 * (data->autoBackup ? 1 : -1);
  if (!data->autoBackup) backupCount = 0;
  prefs.iLineSize = data->lineSize;
  prefs.iRightMargin = data->rightMargin;
  prefs.iTabSize = data->tabSize;
  prefs.iUndoLevels = data->undoLevels;
  prefs.uAutoLogMethod = data->dirs.logMode;
  prefs.bHorCaret = data->cursorShape;
  prefs.bFlatToolBar = 1;
  ApplyPreferences(prefs);
  DesktopOptions& desktop = data->desktop;
  desktop.ReopenWin = data->session[0];
  desktop.SaveHist = data->session[1];
  desktop.ReopenChnl = data->session[2];
  desktop.AskQuit = data->session[3];
  desktop.Save();
  SavePreferences(prefs);
  FramePlacement placement;
  // Loading first keeps the other placement fields, as only two are replaced before the save.
  // AutoBackup takes the signed period in minutes, so -600 is stored as -10.
  placement.Load();
  placement.BakFile = data->bakFile;
  placement.AutoBackup = checkPeriod / 60;
  placement.Save();
  // Font, colours and tools menu are handled only when their bit is set, while the settings around
  // them are written on every OK.
  if (changed & PREF_FONT_CHANGED) {
    SaveWindowFont(nullptr, (const WindowFontRecord*)&data->font);
    SendFontChangeToAllWins();
  }
  if (changed & PREF_COLORS_CHANGED) {
    SaveWindowStyles(nullptr, &data->output, &data->input);
    ApplyColors((const COLORREF*)data->input.values);
  }
  if (changed & PREF_TOOLS_CHANGED) BuildToolsMenu();
  SchedulerOptions& scheduler = data->scheduler;
  scheduler.Show = data->scdStartup;
  scheduler.History = data->scdKeep;
  scheduler.Missed = data->scdMissed;
  scheduler.Time = data->scdTime;
  scheduler.historyItems = data->scdItems;
  scheduler.historyDays = data->scdDays;
  SaveSchedulerOptions(scheduler);
  parts.scheduler->ApplyOptions(scheduler);
  data->BuildMessageWords();
  TPropPlace::Desktop().Save(GUID_QV_MSGWIN_OPTIONS, 0, &data->messages, sizeof data->messages);
  if (MessageWindow) MessageWindow->SetOptions(data->messages);
  parts.syntax->StoreOptions(data->syntax, (int)(sizeof data->syntax / sizeof *data->syntax));
  // The first eight syntax switches are also kept as bar options, reduced to true or false;
  // StoreOptions above takes the whole array.
  for (int i = 0; i < 8; ++i) barOptions.options[i] = data->syntax[i] != 0;
  barOptions.Save();
  ApplyAssistOptions(barOptions.options, 8);
  // The remember flags and the directories that were given and differ.
  SaveDirPageData(this, data->dirs);
  // prefs, desktop and scheduler are references into data, so it can be freed only after their
  // last use.
  delete data;
  return 1;
}

// The page is chosen by storing the checksum of its name in prefPage, which RunPreferences hands
// to the sheet as its page memory. The other openers below work the same way. An index outside 0
// to 4 falls back to "Directories".
int TQuiskWin::ShowDirectoryPrefs(int index) {
  static const char* const names[5] = {"Directories", "Command files", "Transmit files", "Log files", "Other files"};
  prefPage = PrefPageChecksum(names[index >= 0 && index <= 4 ? index : 0]);
  return RunPreferences(0);
}

int TQuiskWin::ShowFontPrefs() {
  prefPage = PrefPageChecksum("Font");
  return RunPreferences(0);
}

int TQuiskWin::ShowColorPrefs() {
  prefPage = PrefPageChecksum("Colors");
  return RunPreferences(0);
}

int TQuiskWin::ShowMenuPrefs() {
  prefPage = PrefPageChecksum("Menu");
  return RunPreferences(0);
}

int TQuiskWin::ShowSchedulerPrefs() {
  prefPage = PrefPageChecksum("Scheduler");
  return RunPreferences(0);
}

int TQuiskWin::ShowMessagesPrefs() {
  prefPage = PrefPageChecksum("Messages");
  return RunPreferences(0);
}
