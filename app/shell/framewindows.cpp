// The frame's own windows and dialogs: the channel windows and the active
// child answered by the windows themselves, and the frame's operations that
// open something.
#include "framewindows.h"

#include <string.h>

#include "cfwin.h"
#include "chanmenus.h"
#include "chanrefs.h"
#include "commandforms.h"
#include "fileview.h"
#include "iowin.h"
#include "msgdlg.h"
#include "printjob.h"
#include "propaccess.h"
#include "pxapp.h"
#include "quiskwin.h"
#include "statwin.h"

namespace {

// Writes one of three texts: 0 the window's channel name, 1 the channel's file, anything else the
// channel's name property. The output is emptied first, so it needs room for at least one byte and
// is "" after a failure. An empty text answers 0, just as a failure does.
int ChannelWindowText(TIOWin* win, int which, int flag, char* out, int size) {
  out[0] = 0;
  if (!win) return 0;
  if (which == 0) {
    char name[300] = "";
    if (!win->GetChannelName(name)) return 0;
    lstrcpynA(out, name, size);
  } else if (which == 1) {
    char path[MAX_PATH] = "";
    // The function is reached through a table entry that may be null, so both the entry and the
    // channel handle are tested before the call.
    if (!Nc.GetChannelProp || !win->NcChannel()) return 0;
    unsigned got = Nc.GetChannelProp(win->NcChannel(), &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path, sizeof path - 1);
    // Terminates the text within the array whatever length was reported: with a 260-byte path, 12
    // ends it at index 12, and 400 ends it at index 259.
    path[got < sizeof path ? got : sizeof path - 1] = 0;
    const char* shown = path;
    // With flag 0 only the part after the last backslash is given, so C:\logs\a.ses becomes a.ses;
    // a path without a backslash is given whole.
    if (!flag)
      if (const char* cut = strrchr(path, '\\')) shown = cut + 1;
    lstrcpynA(out, shown, size);
  } else {
    // The channel's own name, whatever its caption shows.
    char name[QV_CHANNEL_TEXT_SIZE] = "";
    if (!win->NcChannel() || !TPropPlace::Channel(win->NcChannel()).GetText(GUID_NC_NAME, 0, name, sizeof name))
      return 0;
    lstrcpynA(out, name, size);
  }
  return out[0] != 0;
}

// ChannelQuery, ChannelCommand and ChannelText answer 0 for a null channel window, and
// ActivateChannel ignores one. The calls from SwitchNode to StopTransmission use the window
// untested, so their callers must already have one.
class TOwnWindows final : public TFrameWindows {
 public:
  explicit TOwnWindows(TQuiskWin& owner) : frame(owner) {}

  // The window has no echo printing of its own yet: that answers 0.
  int ChannelQuery(TIOWin* win, int what) override {
    if (!win) return 0;
    switch (what) {
      case ChQLocked: return win->IsLocked();
      case ChQVt100: return win->Vt100Mode();
      case ChQMaySend: return win->CanSend();
      case ChQConnected: return win->IsConnected();
      case ChQAcceptsAddress: return win->AcceptsAddress();
      // Connecting and releasing hang on opposite answers of the same test, so just one of the two
      // is possible at a time.
      case ChQMayConnect: return !win->IsPortConnected();
      case ChQMayRelease: return win->IsPortConnected();
      case ChQMayBreak: return win->IsPortConnected();
      case ChQMayChangeMode: return !win->IsLocked();
      case ChQMayLog: return win->CanLogOutput();
      case ChQPortState:
        // Connected is tested first, then released; a port that is neither counts as closed.
        return win->IsPortConnected() ? PORT_CONNECTED : win->IsPortReleased() ? PORT_RELEASED : PORT_CLOSED;
      case ChQTargetType: return win->TargetType();
      case ChQSendMode: return win->SendMode();
      case ChQTransmission: return win->TransmissionState();
      case ChQXModemState: return win->Engine().xmodem.GetXModemState();
      case ChQQueueCount: return win->Engine().send.QueuedCount();
      case ChQOutputLogOpen: return win->Logs().HasOutput();
      case ChQInputLogOpen: return win->Logs().HasInput();
      // There is one echo job for the program, so this is true only while it exists and only for
      // the channel it prints.
      case ChQPrinted: return EchoJob && EchoChannel == win->Number();
    }
    return 0;
  }
  int ChannelCommand(TIOWin* win, int id, unsigned param) override {
    if (!win) return 0;
    // A window with a handle gets the command through its window procedure, as from a menu, and
    // SendMessage waits for the result. Without a handle the command is run directly.
    if (win->Handle()) return (int)SendMessageA(win->Handle(), WM_COMMAND, MAKEWPARAM(id, 0), (LPARAM)param);
    return win->Command(id, param);
  }
  int ChannelText(TIOWin* win, int which, int flag, char* out, int size) override {
    return ChannelWindowText(win, which, flag, out, size);
  }
  int ChildQuery(int what) override {
    if (!frame.ClientHandle()) return 0;
    HWND active = (HWND)SendMessageA(frame.ClientHandle(), WM_MDIGETACTIVE, 0, 0);
    if (!active) return 0;
    TMdiWin* child = dynamic_cast<TMdiWin*>(TWin::GetWin(active));
    // Answered before the child object is tested: an active window counts as existing even if it
    // is no TMdiWin, while the other questions then get 0.
    if (what == CdQExists) return 1;
    if (!child) return 0;
    // A plug-in window answers from the state word its plug-in gave.
    if (child->Kind() == TMdiWin::KindPlugin) {
      // Questions not listed here, such as CdQCanUndo, fall through to the general switch below,
      // so a plug-in window answers those like any other child.
      switch (what) {
        case CdQCanSave: return child->CanSave();
        case CdQCanPrint: return child->CanPrint();
        case CdQCanFind: return child->CanFind();
        case CdQCanReplace: return child->CanReplace();
        case CdQCanRedo: return child->CanRedo();
      }
    }
    switch (what) {
      case CdQCanUndo: return child->CanUndo();
      // A window can be saved when it has a valid file name or has been changed; an unnamed,
      // unchanged one cannot.
      case CdQCanSave: return child->ValidFileName() || child->Modified();
      case CdQSelection: return child->AnySelected();
      case CdQChannel: return child->ChannelNumber();
      case CdQTransmitting: return child->GetTransmitState();
      case CdQMmlAtCaret: return frame.Parts().forms->CanOpen(child);
      // Reached only by windows that are not plug-ins, since a plug-in has already answered these
      // two above. Replace and redo have no case here, so for other windows they give 0.
      case CdQCanPrint:
      case CdQCanFind:
        return 1;
    }
    return 0;
  }
  void ActivateChannel(TIOWin* win) override {
    if (win && win->Handle() && frame.ClientHandle())
      SendMessageA(frame.ClientHandle(), WM_MDIACTIVATE, (WPARAM)win->Handle(), 0);
  }
  int SwitchNode(TIOWin* win, int node) override { return win->Ports().SwitchNodeConnection(node); }
  int SetSendMode(TIOWin* win, int mode) override {
    win->Engine().send.SetSendMode(mode);
    return 1;
  }
  int SendTelnetBytes(TIOWin* win, const std::string& bytes) override {
    // A length and a pointer, because Telnet data may contain zero bytes. The pointer leads into
    // the caller's string and holds only while that string is unchanged.
    struct {
      DWORD length;
      const BYTE* data;
    } record = {(DWORD)bytes.size(), (const BYTE*)bytes.data()};
    return win->Comm().Session().SendTelnetBytes(&record);
  }
  int SessionOption(TIOWin* win, int which) override {
    TSessionOptions& session = win->Comm().Session();
    switch (which) {
      case SessionCommandId: return session.SendCommandId();
      case SessionRequest: return session.RequestSessionOption();
      case SessionOffer: return session.OfferSessionOption();
      case SessionEnd: return session.EndSessionOption();
      case SessionOutputDevice: return session.SetOutputDevice();
    }
    return 0;
  }
  int ToggleSessionFlag(TIOWin* win) override {
    TSessionOptions& session = win->Comm().Session();
    // Sets the opposite of the present flag. The result is what SetSessionFlag answers, not the
    // new state of the flag.
    return session.SetSessionFlag(!session.GetSessionFlag());
  }
  int CloseChannel(TIOWin* win) override { return frame.CloseChannel((unsigned)win->Number(), 1, 0); }
  int ConnectToAddress(TIOWin* win, const char* address) override {
    return win->Ports().ConnectToAddress(address, 0);
  }
  void TimeChanged(TIOWin* win) override { win->Engine().transmit.Waits().OnTimeChange(); }
  void ApplyTraffic(TIOWin* win) override { win->ChannelTraffic().ApplyTrafficSettings(); }
  int StopTransmission(TIOWin* win) override {
    // The stop goes through the transmission's dialog object, and the answer is 1 whatever state
    // the transmission was in.
    win->Engine().transmit.Dialog().UpdateTransmitDlg(6, 0, nullptr);
    return 1;
  }
  void TimedPrompt(const char* text) override {
    if (frame.statusBar) frame.statusBar->TimePrompt(text, 0);
  }

 private:
  TQuiskWin& frame;
};

// Most calls go straight to the frame or the channel window. Those given a channel window use it
// without a null test; the ones with steps of their own are MoreChannels, ReopenChannel and
// NewCmdWindow.
class TOwnDialogs final : public TFrameDialogs {
 public:
  explicit TOwnDialogs(TQuiskWin& owner) : frame(owner) {}

  int Help(int context, int mode) override { return frame.Help(context, (unsigned)mode); }
  int About() override { return frame.AboutDlg(); }
  int ShowInfo(int page) override { return frame.ShowInfoDlg(page); }
  int SendFeedback() override { return frame.SendFeedback(); }
  int RunPreferences(int buttonValue) override { return frame.RunPreferences(buttonValue); }
  int ShowDirectoryPrefs(int index) override { return frame.ShowDirectoryPrefs(index); }
  int ShowFontPrefs() override { return frame.ShowFontPrefs(); }
  int ShowColorPrefs() override { return frame.ShowColorPrefs(); }
  int ShowMenuPrefs() override { return frame.ShowMenuPrefs(); }
  int ShowSchedulerPrefs() override { return frame.ShowSchedulerPrefs(); }
  int ShowMessagesPrefs() override { return frame.ShowMessagesPrefs(); }
  int ShowButtonsPrefs(int userButton) override { return frame.ShowButtonsPrefs(userButton); }
  int RunToolEntry(int index) override { return frame.RunToolEntry(index); }
  int RunLaunchTool(int index) override { return frame.RunLaunchTool(index); }
  int MoreWindows() override { return frame.RunMoreWindowsDlg(); }
  int TrafficSetup() override { return frame.RunTrafficSetup(); }
  int TransmitFile() override { return frame.CmdTransmitFile(nullptr); }
  int QueueDlg(TIOWin* win) override { return win->ScriptUi().RunQueueDlg(); }
  int XModem(TIOWin* win) override { return win->ScriptUi().CmdXModem(); }
  int ChannelProperties(TIOWin* win, int page) override { return win->ShowChannelProperties(page); }
  int MoreChannels(int closed, int help, const char* title) override {
    TMoreChnlDlg dialog(&frame, closed, title);
    // The choice is read only after OK; any other way out of the dialog answers 0, which callers
    // take as no channel.
    return dialog.Run(help) == IDOK ? dialog.Chosen() : 0;
  }
  int SelectChannel(unsigned number, unsigned openFlags) override {
    return frame.CmdSelectChannel(number, openFlags);
  }
  int NewChannel() override { return frame.CmdNewChannel(); }
  int OpenChannelCopy(unsigned number) override { return frame.OpenChannelCopy(number); }
  int LockChannel() override { return frame.CmdLockChannel(); }
  int UnlockChannel() override { return frame.CmdUnlockChannel(); }
  int ReopenChannel(unsigned number, const char* reference, const char* address, unsigned flags) override {
    // The reference is turned into a channel first, so one that cannot be resolved ends here
    // before any window is touched.
    HCHANNEL channel = SelectChannelDirectly(reference, flags);
    if (!channel) return 0;
    int result = frame.OpenChannelInWindow(channel, number, address, flags);
    if (!result) return 0;
    // Runs only after the channel was opened. It asks the frame for channel 0 rather than using
    // number, and skips the step when there is no such window.
    if (TIOWin* current = frame.GetChannel(0)) current->Ports().ShowDiagnostics(0);
    return result;
  }
  int OpenChannelFromParams(const char* text) override { return frame.OpenChannelFromParamString(text, 0, 0); }
  int CanShareChannel() override { return frame.CanShareChannel(); }
  int NewCmdWindow(const char* title, const char* file, int named, const CmdWinRecord* record, int channel,
                   TCFWin** made) override {
    // On failure the caller's made pointer is not written, so the result has to be tested before
    // it is used.
    TCFWin* win = new TCFWin(&frame, title, record, channel);
    if (!win->Create()) {
      // The object is deleted here only if it has no window handle; one that still has a handle is
      // left alone.
      if (!win->Handle()) delete win;
      return 0;
    }
    // The name is given after the window was created, so a failed creation never gets this far.
    win->SetFileName(file, named);
    *made = win;
    return 1;
  }
  int CheckChangedFiles() override {
    frame.CheckChangedFiles();
    return 1;
  }
  // Maximised when the children are.
  int OpenMessageWindow() override { return frame.OpenMessageWindow(frame.MenuOffset(), nullptr); }
  // The leading :: selects the global function; without it the name would mean this method, which
  // takes no arguments.
  int ShowFileView() override { return ::ShowFileView(&frame, 0, 0) != nullptr; }
  void ErrorBox(int help, const char* title, const char* text) override {
    // No box appears while the frame is hidden or has no window, and the text is then dropped. As
    // in TFrameUi, "%s" keeps percent signs in the text from being read as a format.
    if (frame.Handle() && IsWindowVisible(frame.Handle()))
      ShowMsgDlg("COMMERRDLG", frame.Handle(), help, title, 0, "%s", text);
  }
  void NoChannelBox() override {
    MessageBoxA(frame.Handle(), "No channel window exists, so a command cannot be sent", "Tellarc", MB_OK);
  }

 private:
  TQuiskWin& frame;
};

}  // namespace

// The caller owns the result, which keeps a reference to the frame and so must not be used after
// the frame is gone.
std::unique_ptr<TFrameWindows> MakeFrameWindows(TQuiskWin& frame) {
  return std::unique_ptr<TFrameWindows>(new TOwnWindows(frame));
}

// The same ownership holds here: the dialogs object belongs to the caller and refers to the frame
// without owning it.
std::unique_ptr<TFrameDialogs> MakeFrameDialogs(TQuiskWin& frame) {
  return std::unique_ptr<TFrameDialogs>(new TOwnDialogs(frame));
}
