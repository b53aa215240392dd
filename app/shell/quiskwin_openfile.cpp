// The frame's Open command and File Open's dialog: the proposed name from
// what is active, several files chosen at once, each opened by its kind.
#include <string.h>

#include <string>
#include <vector>

#include "docwin.h"
#include "dropfiles.h"
#include "filedlg.h"
#include "filetypes.h"
#include "iowin.h"
#include "pxfiledlg.h"
#include "quiskwin.h"
#include "transmit.h"

namespace {

// The scheduler window's own Open command.
const int kSchedulerOpen = 1403;

// A null folder counts as empty, and an empty one leaves the bare name. The separator is added
// only when it is missing, so "C:\msgs" and "C:\msgs\" both give "C:\msgs\*.msg" for "*.msg".
std::string InFolder(const char* folder, const char* name) {
  std::string path = folder ? folder : "";
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + name;
}

}  // namespace

// The first source that applies supplies the proposed name: a transmission with a file name comes
// before the kind of the active window. A scheduler window gets the command itself and no dialog
// is shown here. The result is 1 on every path, cancelling included.
int TQuiskWin::CmdOpenFile() {
  char path[MAX_PATH] = "";
  TMdiWin* active = dynamic_cast<TMdiWin*>(GetActiveMdiChild(ClientHandle()));
  int kind = active ? active->Kind() : TMdiWin::KindNone;
  TIOWin* channel = GetChannel(0);
  TTransmitState* level = channel ? channel->Engine().transmit.Transmission() : nullptr;
  if (level && level->FileName()[0]) {
    lstrcpynA(path, level->FileName(), sizeof path);
  } else if (kind == TMdiWin::KindScheduler) {
    ::SendMessageA(active->Handle(), WM_COMMAND, kSchedulerOpen, 0);
    return 1;
  } else if (kind == TMdiWin::KindMessage) {
    char folder[MAX_PATH] = "";
    GetDefaultDirectory(QV_FT_MESSAGE, folder);
    lstrcpynA(path, InFolder(folder, "*.msg").c_str(), sizeof path);
  } else {
    char include[MAX_PATH] = "";
    // The conditions run left to right, and GetCmdFilePath fills path only once an include name
    // was found. If any of them fails, path is set from the default command-file spec instead.
    if (!(kind == TMdiWin::KindCmdFile && active->GetIncludeFile(include) && include[0] &&
          GetCmdFilePath(path, sizeof path, include)))
      GetDefaultFileSpec(QV_FT_COMMAND, path);
  }
  std::vector<std::string> chosen;
  if (!ShowFileDialog(1, "Tellarc - Open", path, FT_CMDFILE, FileDialogMultiple, &chosen) || chosen.empty())
    return 1;
  // A negative result, a message file or a macro ends the loop, and the files chosen after it are
  // not opened. The folder stored below still comes from the last chosen name, even if the loop
  // stopped before it.
  for (const std::string& file : chosen) {
    int opened = OpenFileByKind(file);
    if (opened < 0 || opened == DroppedMessage || opened == DroppedMacro) break;
  }
  // Files chosen for the message window leave the command files' folder.
  if (kind != TMdiWin::KindMessage) SetDirectoryFromPath(QV_FT_COMMAND, chosen.back().c_str());
  return 1;
}

int TQuiskWin::RunOpenDlg(TFileOpenDlg& dlg, int helpId) {
  char* name = dlg.FileName();
  if (!name) return IDCANCEL;
  // With no name given, the dialog starts from the command-file folder, its trailing backslash
  // marking it as a folder and not a file name.
  if (!name[0] && GetCmdFileDir(nullptr, name)) lstrcatA(name, "\\");
  int flags = HasCmdFileExt() ? FileDialogMatchName : 0;
  return ShowFileDialog(1, dlg.ofn.lpstrTitle, name, FT_CMDFILE, flags, nullptr) ? IDOK : IDCANCEL;
}

TIOWin* TQuiskWin::ReleaseLogFile(const char* path) {
  // Channel numbers start at 1, since 0 asks for the current channel. A null path skips the loop,
  // and the search ends at the first window that reports a release.
  for (unsigned n = 1; path && n <= ChannelLimit(); ++n)
    if (TIOWin* win = GetChannel(n))
      if (win->ReleaseLogFile(path)) return win;
  return nullptr;
}
