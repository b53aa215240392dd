// Dropped files: the frame opens channel, message, macro and command files;
// a channel window transmits, schedules or opens each file as the operator
// chooses in the "Dropped file" dialog.
#include "dropfiles.h"

#include <stdio.h>
#include <string.h>

#include <commctrl.h>

#include "iowin.h"
#include "macrorunner.h"
#include "msgdlg.h"
#include "msgwin.h"
#include "quiskwin.h"
#include "scdwin.h"
#include "schedulerlink.h"
#include "shellui.h"

namespace {

// The file must yield three bytes, so a shorter or unreadable one does not match. Sharing for read
// and write lets the check succeed on a file that another program holds open for writing, if that
// program shares it too.
bool HasSignature(const char* path, const char* signature) {
  char head[3] = {0, 0, 0};
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  ReadFile(file, head, 3, &got, nullptr);
  CloseHandle(file);
  return got == 3 && memcmp(head, signature, 3) == 0;
}

bool IsChannelWindow(HWND window) {
  char name[32] = "";
  ::GetClassNameA(window, name, sizeof name);
  return strcmp(name, "QvChannel") == 0;
}

std::string Quoted(const std::string& text) {
  // The length test keeps a lone quote character from passing as an already quoted text.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text;
  return "\"" + text + "\"";
}

}  // namespace

// The value is also the offset of the radio button from IDC_DROP_TRANSMIT, and it outlasts a drop,
// so the next dialog starts with the last choice.
int RememberedDropAction = DropTransmit;
int DropAutoLog = 0;

// Extension and content must agree: "a.CHN" starting with "CHN" is a channel file, but the same
// name with other content is plain. The extension is compared without regard to case, the
// signature exactly.
int DroppedFileKind(const char* path) {
  const char* dot = path ? strrchr(path, '.') : nullptr;
  if (!dot) return DroppedPlain;
  if (lstrcmpiA(dot, ".chn") == 0 && HasSignature(path, "CHN")) return DroppedChannel;
  if (lstrcmpiA(dot, ".msg") == 0 && HasSignature(path, "MSG")) return DroppedMessage;
  if (lstrcmpiA(dot, ".qvm") == 0 && HasSignature(path, "MAC")) return DroppedMacro;
  return DroppedPlain;
}

std::vector<std::string> DroppedFileNames(HDROP drop) {
  std::vector<std::string> names;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char name[MAX_PATH] = "";
    if (DragQueryFileA(drop, i, name, sizeof name)) names.push_back(name);
  }
  return names;
}

// Gives 0 to refuse, 2 when all files are plain and 1 otherwise. Two channel files with three free
// channels give 1; a channel file beside a plain one gives 0, as do two messages or two macros.
// The kinds index counts, so a new kind needs a larger array.
int CheckFrameDrop(const std::vector<std::string>& files, int freeChannels) {
  int counts[4] = {0, 0, 0, 0};
  for (const std::string& file : files) counts[DroppedFileKind(file.c_str())]++;
  int total = (int)files.size();
  if (total == 0) return 0;
  if (counts[DroppedChannel] && counts[DroppedChannel] != total) return 0;
  if (counts[DroppedMessage] && (counts[DroppedMessage] != total || total > 1)) return 0;
  if (counts[DroppedMacro] && (counts[DroppedMacro] != total || total > 1)) return 0;
  if (counts[DroppedChannel] > freeChannels) return 0;
  return counts[DroppedPlain] == total ? 2 : 1;
}

// ------------------------------------------------------------ dialog

TDropDlg::TDropDlg(TWin* parent, int* dropAction, int dropOptions, const char* fileName, int* line, int* log)
    : TModalDlg("TRSMDROPDLG", parent), action(dropAction), options(dropOptions), startLine(line), autoLog(log) {
  // The name is copied and cut to the buffer, but the action, start line and log flag stay the
  // caller's variables and must outlive the dialog.
  lstrcpynA(file, fileName ? fileName : "", sizeof file);
}

TDropDlg::~TDropDlg() {}

int TDropDlg::InitDlg(int focusId) {
  int focus = TModalDlg::InitDlg(focusId);
  SetDlgItemTextA(IDC_DROP_FILE, file);
  SendDlgItemMsg(IDC_DROP_SPIN, UDM_SETRANGE32, 1, 2147483647);
  SendDlgItemMsg(IDC_DROP_SPIN, UDM_SETPOS32, 0, *startLine);
  char number[16];
  snprintf(number, sizeof number, "%d", *startLine);
  SetDlgItemTextA(IDC_DROP_START, number);
  CheckDlgButton(IDC_DROP_AUTOLOG, *autoLog ? BST_CHECKED : BST_UNCHECKED);
  // Works only while the three radio buttons have consecutive ids in the order of the action
  // values.
  CheckDlgButton(IDC_DROP_TRANSMIT + *action, BST_CHECKED);
  bool transmit = *action == DropTransmit;
  EnableDlgItem(IDC_DROP_START, transmit);
  EnableDlgItem(IDC_DROP_SPIN, transmit);
  EnableDlgItem(IDC_DROP_AUTOLOG, transmit);
  if (options & DropTransmitting) EnableDlgItem(IDC_DROP_TRANSMIT, FALSE);
  // "OK to all" needs further files and an action other than transmit. During a transmission the
  // transmit button is disabled, so further files alone are enough.
  EnableDlgItem(DropOkToAll, (options & DropMoreFiles) && ((options & DropTransmitting) || !transmit));
  // Set last, because Command ignores radio button clicks until the controls are filled.
  initialised = 1;
  return focus;
}

void TDropDlg::UpdateStates() {
  bool transmit = DlgButtonChecked(IDC_DROP_TRANSMIT) == BST_CHECKED;
  EnableDlgItem(IDC_DROP_START, transmit);
  EnableDlgItem(IDC_DROP_SPIN, transmit);
  EnableDlgItem(IDC_DROP_AUTOLOG, transmit);
  // During a transmission the button keeps the state InitDlg gave it, as no choice can change it.
  if (!(options & DropTransmitting)) EnableDlgItem(DropOkToAll, (options & DropMoreFiles) && !transmit);
}

void TDropDlg::ReadControls() {
  for (int i = 0; i < 3; ++i)
    if (DlgButtonChecked(IDC_DROP_TRANSMIT + i) == BST_CHECKED) *action = i;
  char number[16] = "";
  GetDlgItemTextA(IDC_DROP_START, number, sizeof number);
  long line = strtol(number, nullptr, 10);
  *startLine = line < 1 ? 1 : (int)line;
  *autoLog = DlgButtonChecked(IDC_DROP_AUTOLOG) == BST_CHECKED;
}

int TDropDlg::Ok() {
  ReadControls();
  return TModalDlg::Ok();
}

int TDropDlg::Command(int id, unsigned notifyCode) {
  if (initialised && id >= IDC_DROP_TRANSMIT && id <= IDC_DROP_OPEN && notifyCode == BN_CLICKED) {
    UpdateStates();
    return 1;
  }
  // Ends the dialog with its own result, which RunChannelDrop tells apart from IDOK. The controls
  // are read here because this path does not pass through Ok.
  if (id == DropOkToAll) {
    ReadControls();
    EndDlg(DropOkToAll);
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}

// ------------------------------------------------------ channel drop

int RunChannelDrop(TWin* parent, int channel, int transmitting, const std::vector<std::string>& files,
                   const TChannelDropActions& actions) {
  // The start line carries over from file to file within one drop but begins at 1 for the next,
  // unlike the remembered action and log flag.
  int startLine = 1, okToAll = 0, handled = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const char* file = files[i].c_str();
    // Checked before the action is known, so the active log ends the drop even if it would only be
    // scheduled or opened.
    if (actions.isActiveLog && actions.isActiveLog(actions.context, file)) {
      if (parent && IsWindowVisible(parent->Handle()))
        ShowMsgDlg("COMMERRDLG", parent->Handle(), 0, nullptr, 1, "Cannot transmit active log file");
      break;
    }
    int options = (i + 1 < files.size() ? DropMoreFiles : 0) | (transmitting ? DropTransmitting : 0);
    // The dialog cannot offer transmit now, so the remembered choice moves to schedule. This
    // change stays for later drops.
    if ((options & DropTransmitting) && RememberedDropAction == DropTransmit) RememberedDropAction = DropSchedule;
    if (!okToAll) {
      TDropDlg dialog(parent, &RememberedDropAction, options, file, &startLine, &DropAutoLog);
      char title[64];
      snprintf(title, sizeof title, "Tellarc - Dropped file #%d", channel);
      dialog.SetTitle(title);
      int result = dialog.Run(4052);
      if (result == DropOkToAll)
        okToAll = 1;
      else if (result != IDOK)
        break;
    }
    int ok = 1;
    // Only scheduling can fail and end the loop; a missing schedule callback counts as failure,
    // while transmit and open count as handled without a result.
    switch (RememberedDropAction) {
      case DropTransmit:
        if (actions.transmit) actions.transmit(actions.context, file, startLine, DropAutoLog);
        break;
      case DropSchedule:
        ok = actions.schedule ? actions.schedule(actions.context, file, channel) : 0;
        break;
      default:
        if (actions.open) actions.open(actions.context, file);
        break;
    }
    if (!ok) break;
    ++handled;
  }
  // Files done before a stop stay done: cancelling at the third of four gives 2.
  return handled;
}

// ------------------------------------------------------ the windows


int TQuiskWin::DropFiles(HDROP drop) {
  if (::IsIconic(hWnd)) ShowWindow(hWnd, SW_RESTORE);
  std::vector<std::string> files = DroppedFileNames(drop);
  // Open channels: the channel windows among the MDI children.
  int open = 0;
  if (HWND client = ClientHandle())
    for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
      if (IsChannelWindow(child)) ++open;
  // With a limit of 10 and 8 channel windows open, at most two channel files are accepted.
  int verdict = CheckFrameDrop(files, (int)ChannelLimit() - open);
  if (!verdict) {
    Ui().RefuseDrop();
    return 0;
  }
  // Only plain files depend on where they were dropped; channel, message and macro files are
  // opened by the frame itself.
  if (verdict == 2) {
    POINT p;
    DragQueryPoint(drop, &p);
    if (HWND client = ClientHandle()) {
      // The drop point is relative to the frame's client area and must be converted before the MDI
      // client can look up the child under it.
      MapWindowPoints(hWnd, client, &p, 1);
      HWND child = ChildWindowFromPointEx(client, p, CWP_SKIPINVISIBLE);
      if (child && child != client) {
        if (IsChannelWindow(child)) {
          // The cast relies on the class name test just above, so the "QvChannel" class must
          // belong to TIOWin windows alone.
          if (TWin* window = TWin::GetWin(child)) static_cast<TIOWin*>(window)->DropFiles(drop);
          return 1;
        }
        char name[64] = "";
        ::GetClassNameA(child, name, sizeof name);
        if (!lstrcmpA(name, ScdWinClass)) {
          parts.scheduler->DropFiles(drop);
          return 1;
        }
      }
    }
  }
  SetForegroundWindow(hWnd);
  // The first file that fails ends the loop and leaves the rest unopened, yet the drop still
  // counts as handled.
  for (const std::string& file : files)
    if (OpenFileByKind(file) < 0) return 1;
  return 1;
}

// Gives the kind of the file, or -1 when a channel file cannot be opened. The other kinds report
// no failure, so only a channel file can stop the loop in DropFiles.
int TQuiskWin::OpenFileByKind(const std::string& file) {
  int kind = DroppedFileKind(file.c_str());
  switch (kind) {
    case DroppedChannel:
      if (!OpenNamedChannel(file.c_str(), 1, 0)) {
        ShowMsgDlg("COMMERRDLG", hWnd, 3879, nullptr, 1, "Invalid channel file '%s'", file.c_str());
        return -1;
      }
      break;
    case DroppedMessage:
      Ui().OpenMessageWindow(0, file.c_str());
      break;
    case DroppedMacro:
      parts.macros->RunMacro(Quoted(file).c_str());
      break;
    default:
      Ui().OpenCmdFile(file.c_str(), nullptr);
      break;
  }
  return kind;
}

void TQuiskWin::ChannelNumberChanged(int channel, int flag) {
  if (MessageWindow) MessageWindow->DetachChannel(channel, flag);
  parts.scheduler->ChannelNumberChanged(channel, flag);
}
