// Channel desktop records, file window records and session restore.
#include "desktoprec.h"

#include "fileview.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "apprec.h"
#include "cmdargs.h"
#include "msgdlg.h"
#include "msgwin.h"
#include "propaccess.h"
#include "pxutil.h"
#include "quiskwin.h"
#include "schedulerlink.h"
#include "shellui.h"

// Keeps the state of a session in the desktop storage and reopens windows from it. A file window
// record is the 56-byte window record followed by the path and its null, a layout that
// StoreFileWindowRecord and ReadFileWindowRecord must share. RestoreSession opens the stored files
// first, then the command line's file, the message window, the scheduler and the file view;
// activating a channel and maximising come after, once the windows exist.
int StoreFileWindowRecord(const GUID& guid, unsigned index, const char* path, const void* windowRecord) {
  if (!path || !windowRecord) return 0;
  size_t length = std::min(strlen(path), (size_t)259);
  // The zero fill supplies the null after the path: a path of 10 characters makes a record of 56 +
  // 10 + 1 = 67 bytes.
  std::vector<BYTE> record(QV_FILE_WINDOW_RECORD + length + 1, 0);
  memcpy(record.data(), windowRecord, QV_FILE_WINDOW_RECORD);
  memcpy(record.data() + QV_FILE_WINDOW_RECORD, path, length);
  return TPropPlace::Desktop().Save(guid, index, record.data(), (unsigned)record.size());
}

int ReadFileWindowRecord(const GUID& guid, unsigned index, std::string& path, BYTE* windowRecord) {
  BYTE record[QV_FILE_WINDOW_RECORD + 261];
  // One byte is held back for the null set below. The longest record stored above, 56 + 259 + 1 =
  // 316 bytes, just fits.
  unsigned size = TPropPlace::Desktop().Read(guid, index, record, sizeof record - 1);
  // A record of 56 bytes or fewer has no path; the outputs are then left untouched.
  if (size <= QV_FILE_WINDOW_RECORD) return 0;
  record[size] = 0;
  memcpy(windowRecord, record, QV_FILE_WINDOW_RECORD);
  path = (const char*)record + QV_FILE_WINDOW_RECORD;
  return !path.empty();
}

// With the current version 0x720 (1824), 1824 gives 0, 1823 and 1168 give 1, 1167 gives 2, and no
// version gives 3.
int DesktopVersionState(const LONG* version) {
  if (!version) return 3;
  if (*version < 1168) return 2;
  if (*version <= 1823) return 1;
  return 0;
}

// ------------------------------------------------------------ the frame

int TQuiskWin::HasChannelDesktopRecord(unsigned number) {
  return TPropPlace::Desktop().Has(GUID_QV_DESKTOP_CHANNEL, number) != 0;
}

int TQuiskWin::ChannelRecordMatches(unsigned number, const char* name, const char* file) {
  const char* identifier = nullptr;
  BYTE* record = GetChannelDesktopRecord(number, &identifier, nullptr, nullptr);
  if (!record) return 0;
  const ChannelDesktopRecord* head = (const ChannelDesktopRecord*)record;
  // Either the name or the file is enough. An empty stored file matches nothing, and the result is
  // taken before the record is freed.
  int match = (name && StrEqual(identifier, name)) || (file && head->file[0] && FileEqual(head->file, file));
  delete[] record;
  return match;
}

void TQuiskWin::SaveOpenChannelIdentities() {
  DesktopOptions options;
  options.Load();
  for (unsigned number = 1; number <= channelLimit; ++number) {
    // A channel the start has not reopened yet keeps its record.
    if (options.ReopenChnl && restore.active && number <= restore.next && !GetChannel(number)) continue;
    // With ReopenChnl off the identity is empty for each number, so the loop deletes all the
    // records up to channelLimit.
    std::string identity = options.ReopenChnl ? OpenChannelIdentity(number) : std::string();
    if (identity.empty())
      TPropPlace::Desktop().Delete(GUID_QV_OPEN_CHANNEL_ID, number);
    else
      TPropPlace::Desktop().Save(GUID_QV_OPEN_CHANNEL_ID, number, identity.c_str(), (unsigned)identity.size() + 1);
  }
}

int TQuiskWin::CheckDesktopVersion() {
  LONG version = 0;
  // A stored value of another size counts as absent, which gives state 3.
  int present = TPropPlace::Desktop().Read(GUID_QV_DESKTOP_VERSION, 0, &version, sizeof version) == sizeof version;
  desktopState = DesktopVersionState(present ? &version : nullptr);
  // The stored version is brought up to date at once, so desktopState is what still tells this run
  // about the old one.
  if (desktopState) {
    LONG current = QV_DESKTOP_VERSION;
    TPropPlace::Desktop().Save(GUID_QV_DESKTOP_VERSION, 0, &current, sizeof current);
  }
  return desktopState;
}

void TQuiskWin::RestoreSession(int activate, int skipRestore, int openCmdLineFiles) {
  // Taken before windows open, since that may change activeChannel; without activate the focus
  // goes back to this channel.
  unsigned remembered = activeChannel;
  DesktopOptions options;
  options.Load();
  int windowShown = 0, fileOpened = 0, cmdLineOpened = 0;
  if (!skipRestore && options.ReopenWin) {
    // Runs from the highest index down, so record 0 opens last. An unreadable record or a missing
    // file skips that window and the rest still open.
    for (int index = options.NumCFWin - 1; index >= 0; --index) {
      std::string path;
      BYTE window[QV_FILE_WINDOW_RECORD];
      if (!ReadFileWindowRecord(GUID_QV_OPEN_FILE_WINDOW, index, path, window)) continue;
      if (!FileExists(path.c_str())) {
        ui->ReportError(46, path.c_str());
        continue;
      }
      ui->OpenCmdFile(path.c_str(), window);
      fileOpened = 1;
      if (!(window[16] & 1)) windowShown = 1;
    }
  }
  if (openCmdLineFiles) cmdLineOpened = OpenCmdLineFile(ProcessCmdLine().c_str());
  if (!skipRestore) {
    MsgWinOptions messages;
    LoadMsgWinOptions(messages);
    // Open at start-up: 2 always, 1 when it was open at the end.
    int messageStart = messages.openAtStart;
    if (messageStart == 2 || (messageStart == 1 && options.MsgWin)) ui->OpenMessageWindow(options.Maximized, nullptr);
    parts.scheduler->Restore(options.ScdWin, options.Maximized);
    // Behind maximised children the pane takes its default place.
    if (options.FileTree) ShowFileView(this, options.Maximized, StartupFlag());
  }
  if (activate) {
    // The channel is left alone when both a stored file and a command-line file were opened.
    if (activeChannel && !(fileOpened && cmdLineOpened)) ui->ActivateChannel(activeChannel, 3);
  } else if (remembered) {
    ui->ActivateChannel(remembered, 2);
  }
  (void)windowShown;
  if (options.Maximized && GetWindow(ClientHandle(), GW_CHILD)) ui->MaximiseFirstChild();
  ResetHelpFilterKey();
}

void TQuiskWin::ResetHelpFilterKey() { HelpKey = VK_F1; }
