// The frame's start-up pieces (fixed font, converter position, printer,
// menu items of missing parts, the recent-file hook) and the questions and
// desktop records of its end.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "calcdlg.h"
#include "cfwin.h"
#include "commandforms.h"
#include "desktoprec.h"
#include "install.h"
#include "lazyimports.h"
#include "iowin.h"
#include "msgdlg.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "quiskwin.h"

namespace {

enum { CmCommandFormItem = 378, CmPhoneBookItem = 340 };

// The program's own terminal face; bold, so that it reads on any screen.
WindowFontRecord DefaultFixedFont() {
  WindowFontRecord record = {};
  record.font.lfHeight = -13;
  record.font.lfWeight = 700;
  record.font.lfCharSet = DEFAULT_CHARSET;
  record.font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  lstrcpynA(record.font.lfFaceName, "tellarc_fixed", sizeof record.font.lfFaceName);
  return record;
}

}  // namespace

void TQuiskWin::ResetFixedFont() {
  WindowFontRecord record;
  if (LoadWindowFont(nullptr, &record) != sizeof record) {
    record = DefaultFixedFont();
    SaveWindowFont(nullptr, &record);
  }
  HFONT made = CreateFontIndirectA(&record.font);
  if (!made) return;
  if (fixedFont) DeleteObject(fixedFont);
  fixedFont = made;
  fixedFontRecord = record;
}

void TQuiskWin::RestoreCalculatorPosition() {
  FramePlacement placement;
  placement.Load();
  SetCalcDlgPos(placement.position56, placement.position60);
}

int TQuiskWin::InitPrinterName(int mayLoadSpooler) {
  printerPending = 0;
  char stored[81] = "";
  int have = GetPrinterName(stored, sizeof stored) && stored[0];
  char device[81] = "";
  GetProfileStringA("windows", "device", ",,,", device, sizeof device);
  std::string text = device;
  std::string first = text.substr(0, text.find(','));
  // The entry is current once the spooler has run (on Wine, once it loaded
  // in some process); it is loaded only when the entry names none, as the
  // start should not wait for the print system.
  if (first.empty() && !mayLoadSpooler) {
    printerPending = 1;
    return 0;
  }
  if (first.empty() && LoadPrintSpooler()) {
    GetProfileStringA("windows", "device", ",,,", device, sizeof device);
    text = device;
    first = text.substr(0, text.find(','));
  }
  // The system names no printer: none, whatever was stored.
  if (first.empty()) {
    printerName.clear();
    return 1;
  }
  if (have) {
    printerName = stored;
    return 1;
  }
  printerName = first;
  SetPrinterName(first.c_str());
  return 1;
}

void TQuiskWin::ResolvePrinterName() {
  if (printerPending) InitPrinterName();
}

void TQuiskWin::SetupFrameMenu() {
  HMENU bar = FrameMenu();
  if (!bar) return;
  if (!parts.forms->Loaded()) DeleteMenu(bar, CmCommandFormItem, MF_BYCOMMAND);
  if (IsPhoneBookOff()) EnableMenuItem(bar, CmPhoneBookItem, MF_BYCOMMAND | MF_GRAYED);
}

int TQuiskWin::OpenRecentFile(void* data, const char* name) { return PrepareOpenDlg(data, name); }

int TQuiskWin::PrepareOpenDlg(void* data, const char* name) {
  if (!name || !*name) return 0;
  // The record keeps no read-only mark: the window opens as the file allows.
  const CmdWinRecord* record = (const CmdWinRecord*)data;
  int channel = record && record->channel > 0 && GetChannel((unsigned)record->channel) ? record->channel : 0;
  return OpenCmdFile(name, 1, record, 0, channel);
}

int TQuiskWin::AskExit(int helpContext, const char* text) {
  return ShowMsgDlg("DELBUTDLG", hWnd, helpContext, "Exit Tellarc", IDYES, "%s", text);
}

void TQuiskWin::TellTransmissions(int event) {
  for (unsigned number = 1; number <= channelLimit; ++number)
    if (TIOWin* win = GetChannel(number)) win->Engine().transmit.Dialog().UpdateTransmitDlg(event, 0, nullptr);
}

int TQuiskWin::StoreOpenFileWindows() {
  int count = 0;
  for (TMdiWin* win = NextMdiWin(ClientHandle(), nullptr); win; win = NextMdiWin(ClientHandle(), win)) {
    TCFWin* cmd = win->Kind() == TMdiWin::KindCmdFile ? dynamic_cast<TCFWin*>(win) : nullptr;
    if (!cmd || !cmd->ValidFileName()) continue;
    CmdWinRecord record;
    cmd->GetPlacement((MdiPlacement*)&record);
    if (StoreFileWindowRecord(GUID_QV_OPEN_FILE_WINDOW, (unsigned)count, cmd->FileName(), &record)) ++count;
  }
  return count;
}

