// The dialogs of a scheduled job: the sheet of a transmission (General,
// Repeat and Log), the dialog of a sleep, and the choice of a command
// file. Each runs modally for a job and stores the result in it on OK.
#pragma once

#include <windows.h>

#include "pxfiledlg.h"

class TScheduler;
class TScdItem;
class TWin;

// What the job dialogs and the scheduler window ask of the frame, beyond
// the scheduler's host. The defaults are those of a frame that is not
// shown and has no channel directory.
class TScdUiHost {
 public:
  virtual ~TScdUiHost() {}
  // The owner of the dialogs.
  virtual TWin* OwnerWin() { return nullptr; }
  // While the frame is not shown no question is put.
  virtual int FrameVisible() { return 0; }
  // The entered command file with the directory of transmit files.
  virtual void MakeTransmitPath(const char* entered, char* out, int size);
  // The channel directory's choice: the chosen channel's identity; 0
  // when none was chosen.
  virtual int SelectChannel(char* identity, int size) { return 0; }
  // The class library's calendar; 1 on OK (month 1-12, day 1-31).
  virtual int ShowCalendar(unsigned* year, unsigned* month, unsigned* day);
  // The choice of a command file (TSelFileDlg); 1 on OK.
  virtual int SelectCommandFile(char* path);

  // ---- the scheduler window's
  // The frame's active channel number (0: none).
  virtual int ActiveChannel() { return 0; }
  // Opens the command file in a command-file window bound to the channel.
  virtual int OpenCmdFile(const char* path, int channel) { return 0; }
  // The preferences on their scheduler page.
  virtual void ShowPrefs() {}
  // The status bar's message area (a blank while a menu is open; null
  // clears it).
  virtual void StatusMessage(const char* text) {}
  // While the frame is being made, and while the program is closing.
  virtual int Starting() { return 0; }
  virtual int Closing() { return 0; }
  // The scheduler-file dialog (open 1 to load, 0 to save); 1 on OK.
  virtual int ChooseScheduleFile(int open, char* path);
  // The window is going: the frame forgets it.
  virtual void WindowGone() {}
};

// Controls of the dialogs.
enum {
  ScdSheetTabs = 1628,
  ScdName = 1623,
  ScdFile = 1378,
  ScdFileButton = 1394,
  ScdChannelList = 1377,
  ScdChannelButton = 1374,
  ScdStartTime = 1379,
  ScdStartDate = 1381,
  ScdCalendarButton = 1383,
  ScdStartStatus = 1373,
  ScdRepeatGroup = 1625,
  ScdRunOnce = 1626,
  ScdRunForEver = 1627,
  ScdRunCount = 1384,
  ScdTimesText = 1520,
  ScdRunsText = 1375,
  ScdInterval = 1395,
  ScdUnitList = 1393,
  ScdLogToFile = 1619,
  ScdLogOption = 1620,
  // the sleep dialog
  ScdSleepChannelList = 1597,
  ScdSleepChannelButton = 1600,
  ScdSleepStartTime = 1592,
  ScdSleepStartDate = 1594,
  ScdSleepStartCalendar = 1596,
  ScdSleepStopTime = 1386,
  ScdSleepStopDate = 1388,
  ScdSleepStopCalendar = 1390,
  ScdStopStatus = 1397,
  ScdSleepRunCount = 1598,
  ScdSleepInterval = 1601,
  ScdSleepUnitList = 1603
};

// The transmission job's sheet; the job after OK, null after Cancel.
TScdItem* RunJobSheet(TScheduler& scheduler, TScdUiHost& ui, TScdItem* job, int isNew);
// The sleep's dialog; the job after OK, null after Cancel.
TScdItem* RunSleepDialog(TScheduler& scheduler, TScdUiHost& ui, TScdItem* job, int isNew);

// The open-file dialog of the ">" button: command files, a file that
// need not exist yet.
class TSelFileDlg : public TFileOpenDlg {
 public:
  TSelFileDlg(TWin* parent, char* path);
};

// "Sunday, <short date> at <hh:mm>" after the format's words, as the
// status lines of the dialogs show a time: format has three %s.
void ScdWhenText(char* out, int size, const char* format, const SYSTEMTIME& t);
