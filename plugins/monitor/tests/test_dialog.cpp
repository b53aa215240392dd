// The monitoring dialog driven by messages from a second thread: a document
// edited through every operation of the dialog saves, loads and saves again
// byte for byte.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string.h>

#include <functional>
#include <string>
#include <thread>

#include "monitorhost.h"
#include "pxhelp.h"
#include "pxtest_app.h"
#include "pxtest_wait.h"
#include "qvkinds.h"
#include "qvmondlg.h"
#include "qvstorage.h"
#include "shotsave.h"

namespace {

// Milliseconds. Limits each single wait, so a window that fails to appear or to close can't hold
// up the driver thread forever.
const DWORD kDeadline = 20000;

// Called from the driver thread while the dialog runs on the test's thread. Answers null when the
// deadline passes, which callers turn into a failure text.
HWND WaitWindow(const char* caption) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < kDeadline) {
    // Shown only once its initialisation is over; the round trip lets it
    // handle what that posted.
    if (HWND found = FindOwnWindow(nullptr, caption))
      if (IsWindowVisible(found)) {
        SendMessageA(found, WM_NULL, 0, 0);
        return found;
      }
    Sleep(20);
  }
  return nullptr;
}

// Waits until a closed window is really destroyed. Without it the next WaitWindow with the same
// caption could find the old chooser. Returns quietly at the deadline.
void WaitGone(HWND window) {
  DWORD start = GetTickCount();
  while (IsWindow(window) && GetTickCount() - start < kDeadline) Sleep(20);
}

std::string Image(QvEveMonDocument& document) {
  QvStorage store(65536);
  document.Save(store);
  // The first CopyOut has no buffer and only tells the size; the second fills the string made to
  // that size.
  std::string out(store.CopyOut(nullptr, 65536, 1), '\0');
  store.CopyOut(&out[0], (int)out.size(), 1);
  return out;
}

// One "kind:name;" for each row in document order, as "1:#2 ;" for the entry of channel 2, whose
// name ends in a blank.
std::string Rows(const QvEveMonDocument& document) {
  std::string out;
  for (QvEveMonComponentRow* row = document.First(); row; row = row->next)
    out += std::to_string(row->Own()->Kind()) + ":" + row->Own()->GetName() + ";";
  return out;
}

HTREEITEM Root(HWND tree) { return (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); }
HTREEITEM Next(HWND tree, HTREEITEM item, UINT code) {
  return (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, code, (LPARAM)item);
}

void Choose(HWND chooser, int listId, int index) {
  SendDlgItemMessageA(chooser, listId, LB_SETCURSEL, index, 0);
  // LB_SETCURSEL does not notify the parent, so the message a user's click would cause is sent by
  // hand; the chooser enables OK in response to it.
  SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE), (LPARAM)GetDlgItem(chooser, listId));
}

// Filled in on the driver thread and compared after the join. A step that was not reached leaves
// its -1, which matches none of the expected values.
struct Seen {
  int actionsDisabledAtStart = -1;
  int channelKeepsEditingOff = -1;
  int okDisabledBeforeChoice = -1;
  int okEnabledAfterChoice = -1;
  int proposedChannel = -1;
  int newEntryAtEnd = -1;
  int byActionsDisablesNewEvent = -1;
};

TEST(MonitorDialog, EveryOperationRoundTripsThroughTheStore) {
  TTestApp app;
  monitorhost::Start();
  monitorhost::HighestChannel = 10;
  QvEveMonDocument document;
  // Loads as two entries: channel 2 with the handler for a paused or finished transmission, and
  // channel 5 with the one for a closed port.
  std::string start = "1 0 2 2 1 1 1 1 1 1 0 5 2 6 1 1 ";
  QvStorage loaded(start.data(), (int)start.size());
  ASSERT_EQ(1, document.Load(loaded));

  Seen seen;
  std::string failure;
  // Run keeps this thread in the dialog's message loop until the dialog closes, so a second thread
  // has to play the user.
  std::thread driver([&] {
    HWND dialog = WaitWindow("Tellarc - Monitoring");
    if (!dialog) {
      failure = "no monitoring dialog";
      return;
    }
    HWND tree = GetDlgItem(dialog, 1000);
    seen.actionsDisabledAtStart = !IsWindowEnabled(GetDlgItem(dialog, 357)) && !IsWindowEnabled(GetDlgItem(dialog, 215));
    // The entry of channel 2 selected: a channel entry keeps them off.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)Root(tree));
    seen.channelKeepsEditingOff = !IsWindowEnabled(GetDlgItem(dialog, 215));

    // Runs a chooser from the dialog's command: `before` looks at it, then
    // the kind is chosen (and the channel, when one is given) and confirmed.
    auto choose = [&](int command, const char* caption, int listId, int index, int channel,
                      std::function<void(HWND)> before) {
      // Posted, not sent: the command opens a modal chooser, and SendMessage would return only
      // after it had closed, leaving nobody to operate it.
      PostMessageA(dialog, WM_COMMAND, command, 0);
      HWND chooser = WaitWindow(caption);
      if (!chooser) {
        failure = std::string("no ") + caption;
        // Closes the monitoring dialog even after a failure; otherwise Run would not return and
        // the join would wait forever.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return false;
      }
      if (before) before(chooser);
      // The position in the list equals the channel number, so 7 selects channel 7.
      if (channel >= 0) SendDlgItemMessageA(chooser, 361, CB_SETCURSEL, channel, 0);
      Choose(chooser, listId, index);
      if (listId == 359) seen.okEnabledAfterChoice = IsWindowEnabled(GetDlgItem(chooser, IDOK));
      PostMessageA(chooser, WM_COMMAND, IDOK, 0);
      WaitGone(chooser);
      return true;
    };
    // An alarm handler on channel 2, proposed from the selection; a beep
    // under it.
    if (!choose(212, "Tellarc - New Event", 359, 3, -1, [&](HWND chooser) {
          seen.okDisabledBeforeChoice = !IsWindowEnabled(GetDlgItem(chooser, IDOK));
          seen.proposedChannel = (int)SendDlgItemMessageA(chooser, 361, CB_GETCURSEL, 0, 0);
        }))
      return;
    if (!choose(357, "Tellarc - New Action", 363, 1, -1, nullptr)) return;
    // A port handler on channel 7, which has no entry yet.
    if (!choose(212, "Tellarc - New Event", 359, 5, 7, nullptr)) return;
    HTREEITEM last = Root(tree);
    // Follows the top-level entries to the last one, where the new channel entry is expected.
    for (HTREEITEM item = last; item; item = Next(tree, item, TVGN_NEXT)) last = item;
    char text[64] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = last;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
    seen.newEntryAtEnd = std::string(text) == "#7 ";

    // An action there, deleted again; then its handler, which takes the
    // entry with it.
    if (!choose(357, "Tellarc - New Action", 363, 0, -1, nullptr)) return;
    // Each delete applies to the current selection. The first removes the new action; the second
    // works only because the selection has then moved to its handler.
    SendMessageA(dialog, WM_COMMAND, 215, 0);
    SendMessageA(dialog, WM_COMMAND, 215, 0);

    // Both views, then Disable and Cancel.
    SendMessageA(dialog, WM_COMMAND, 355, 0);
    seen.byActionsDisablesNewEvent = !IsWindowEnabled(GetDlgItem(dialog, 212));
    SendMessageA(dialog, WM_COMMAND, 352, 0);
    // BM_SETCHECK only changes the mark. The command after it tells the dialog, as a click would.
    SendDlgItemMessageA(dialog, 404, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(dialog, WM_COMMAND, 404, 0);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });

  int disabled = 0;
  QvMonitorDialog dialog(nullptr, document, disabled);
  int answer = dialog.Run(130);
  // The join has to come before failure and seen are read, since the driver writes both.
  driver.join();
  ASSERT_EQ("", failure);
  // Cancel takes back neither the Disable mark, which has set disabled to 1, nor the edits: the
  // alarm handler and the beep are still in the rows below.
  EXPECT_EQ(IDCANCEL, answer);
  EXPECT_EQ(1, disabled);
  EXPECT_EQ(1, seen.actionsDisabledAtStart);
  EXPECT_EQ(1, seen.channelKeepsEditingOff);
  EXPECT_EQ(1, seen.okDisabledBeforeChoice);
  EXPECT_EQ(1, seen.okEnabledAfterChoice);
  EXPECT_EQ(2, seen.proposedChannel);
  EXPECT_EQ(1, seen.newEntryAtEnd);
  EXPECT_EQ(1, seen.byActionsDisablesNewEvent);

  EXPECT_EQ("1:#2 ;2:Transmission paused/finished;2:Alarm/ceasing from target exchange;3:Beep / Sound;"
            "1:#5 ;2:Communication port closed/error;",
            Rows(document));
  std::string saved = Image(document);
  QvEveMonDocument fresh;
  QvStorage store(saved.data(), (int)saved.size());
  ASSERT_EQ(1, fresh.Load(store));
  EXPECT_EQ(saved, Image(fresh));
}

// Answers "" when nothing is selected. The tree belongs to this process, so it can write straight
// into the local buffer even when called from another thread.
std::string SelectedText(HWND tree) {
  char text[64] = "";
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
  tv.pszText = text;
  tv.cchTextMax = sizeof text;
  if (tv.hItem) SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
  return text;
}

// OK remembers the selection's row; the next run selects it again. Help
// follows the selected component's context.
TEST(MonitorDialog, RemembersTheSelectionAndFollowsItsHelp) {
  TTestApp app;
  monitorhost::Start();
  QvEveMonDocument document;
  std::string start = "1 0 2 2 1 1 1 1 1 1 0 5 2 6 1 1 ";
  QvStorage loaded(start.data(), (int)start.size());
  ASSERT_EQ(1, document.Load(loaded));
  // The position is static and survives from dialog to dialog, so what an earlier test left is
  // cleared first.
  QvMonitorDialog::RememberedPosition = -1;

  std::string firstHelp, secondHelp, reselected, failure;
  // The first run moves the selection and leaves with OK; the second only reads what the dialog
  // has selected by itself.
  for (int run = 0; run < 2; ++run) {
    std::thread driver([&, run] {
      HWND dialog = WaitWindow("Tellarc - Monitoring");
      if (!dialog) {
        failure = "no dialog";
        return;
      }
      HWND tree = GetDlgItem(dialog, 1000);
      if (run == 0) {
        HTREEITEM second = Next(tree, Root(tree), TVGN_NEXT);
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)second);
        SendMessageA(dialog, WM_COMMAND, 9, 0);
        TPxHelpRequest help = {};
        PxLastHelp(&help);
        // Drops the folder of the help file, which depends on where the tests are run.
        firstHelp = std::string(strrchr(help.file, '\\') ? strrchr(help.file, '\\') + 1 : help.file) + " " +
                    std::to_string(help.data);
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)Next(tree, second, TVGN_CHILD));
        // SendMessageA returns after the dialog has handled the new selection, so the context
        // already belongs to the handler.
        secondHelp = std::to_string(QvCurrentHelpContext);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      } else {
        reselected = SelectedText(tree);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    });
    int disabled = 0;
    QvMonitorDialog dialog(nullptr, document, disabled);
    int answer = dialog.Run(130);
    driver.join();
    ASSERT_EQ("", failure);
    EXPECT_EQ(run == 0 ? IDOK : IDCANCEL, answer);
    // Rows count from 0 over the whole document: channel 2, its handler, channel 5, its handler,
    // so the last one is 3.
    if (run == 0) EXPECT_EQ(3, QvMonitorDialog::RememberedPosition);
  }
  // The tree selects its first entry when it takes the focus.
  EXPECT_EQ("plugins_monitor_test_dialog.hlp 172", firstHelp);
  EXPECT_EQ("160", secondHelp);
  EXPECT_EQ("Communication port closed/error", reselected);
}

// A handler kind whose setup dialog refuses its settings until told.
int SettingsValid = 0;

// Its check depends only on SettingsValid, which the driver thread switches while the dialog is
// open.
class TCheckedDialog : public QvDriverDialog {
 public:
  explicit TCheckedDialog(QvEveMonComponentInterface* component) : QvDriverDialog(600, component) {}
  int Validate(QvDriverDialogError& error) override {
    if (SettingsValid) return 1;
    error.SetText("The cause must be given");
    return 0;
  }
};

class TCheckedHandler : public QvEventHandler {
 public:
  TCheckedHandler() : QvEventHandler(2, "checked", 149) {}
  int OpenSetupDialog(HWND parent, int) override {
    TCheckedDialog* dialog = new TCheckedDialog(this);
    // Once attached, the dialog is left to the handler; if attaching fails it still belongs to
    // this method and is deleted here.
    if (AttachSetupDialog(dialog, parent)) return 1;
    delete dialog;
    return 0;
  }
};

// The message box of a failed check, answered; its text.
std::string AnswerCheck() {
  // Runs on the driver thread. #32770 is the window class of dialogs and message boxes, and 0xFFFF
  // the id of a box's text. The text is read before the box is answered, and the box must be gone
  // before returning, or the next call could find it again.
  DWORD start = GetTickCount();
  while (GetTickCount() - start < kDeadline) {
    if (HWND box = FindOwnWindow("#32770", "Error")) {
      char text[256] = "";
      GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      WaitGone(box);
      return text;
    }
    Sleep(20);
  }
  return "(no box)";
}

// Settings that fail their check keep the selection and the dialog open;
// once they pass, both move on.
TEST(MonitorDialog, FailedSettingsBlockLeavingAndOk) {
  TTestApp app;
  monitorhost::Start();
  QvEveMonDocument document;
  // Channel and handlers are handed to the document; the test does not delete them.
  QvChannelX* channel = new QvChannelX(2);
  TCheckedHandler* checked = new TCheckedHandler;
  document.AddEventHandler(channel, checked);
  document.AddEventHandler(channel, (QvEventHandler*)QvEventHandlerCreator().Create(0));
  SettingsValid = 0;
  // Row 0 is the channel and row 1 the "checked" handler, so the dialog opens with the handler
  // under test selected.
  QvMonitorDialog::RememberedPosition = 1;

  std::string leaving, atOk, stayed, moved, failure;
  int openAfterOk = 0;
  std::thread driver([&] {
    HWND dialog = WaitWindow("Tellarc - Monitoring");
    if (!dialog) {
      failure = "no dialog";
      return;
    }
    HWND tree = GetDlgItem(dialog, 1000);
    HTREEITEM other = Next(tree, Next(tree, Root(tree), TVGN_CHILD), TVGN_NEXT);
    // Posted because the failing check opens a message box while the selection is being changed. A
    // sent message would block this thread, which has to answer that box.
    PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)other);
    leaving = AnswerCheck();
    // Returns only when the dialog's thread takes messages again, so the refused change is over
    // before the selection is read.
    SendMessageA(dialog, WM_NULL, 0, 0);
    stayed = SelectedText(tree);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    atOk = AnswerCheck();
    SendMessageA(dialog, WM_NULL, 0, 0);
    openAfterOk = IsWindow(dialog);
    SettingsValid = 1;
    // With the settings now valid no box appears, so the message can be sent and the result read
    // at once.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)other);
    moved = SelectedText(tree);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  int disabled = 0;
  QvMonitorDialog dialog(nullptr, document, disabled);
  int answer = dialog.Run(130);
  driver.join();
  ASSERT_EQ("", failure);
  EXPECT_EQ("The cause must be given", leaving);
  EXPECT_EQ("checked", stayed);
  EXPECT_EQ("The cause must be given", atOk);
  EXPECT_EQ(1, openAfterOk);
  EXPECT_EQ("Transmission paused/finished", moved);
  EXPECT_EQ(IDOK, answer);
  // The second handler is row 2, after the channel and the "checked" handler.
  EXPECT_EQ(2, QvMonitorDialog::RememberedPosition);
}

// The monitoring dialog with an alarm handler and its file action, the
// action selected, as the picture scripts take it (QV_SHOT_FOLDER).
TEST(MonitorDialog, DISABLED_Picture) {
  // The DISABLED_ prefix keeps this out of normal runs; even when asked for, it is skipped unless
  // the variable names a folder.
  char folder[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  TTestApp app;
  monitorhost::Start();
  QvEveMonDocument document;
  // A text is stored as its length, a blank and its characters, with nothing after it. The path
  // has 21 characters, each doubled backslash counting once, and the format 60, so changing either
  // text means changing its number.
  std::string image = "1 0 0 2 4 1 2 A23 EMU0 3 3 0 1 21 C:\\Monitor\\alarms.txt"
                      "60 <%channelnr%> <%alarmclass%>/<%alarmcategory%> <%alarmname%>";
  QvStorage loaded(image.data(), (int)image.size());
  ASSERT_EQ(1, document.Load(loaded));
  QvMonitorDialog::RememberedPosition = -1;
  bool shot = false;
  std::string failure;
  std::thread driver([&] {
    HWND dialog = WaitWindow("Tellarc - Monitoring");
    if (!dialog) {
      failure = "no dialog";
      return;
    }
    HWND tree = GetDlgItem(dialog, 1000);
    HTREEITEM handler = Next(tree, Root(tree), TVGN_CHILD);
    // The handler is opened first, then the file action below it is selected, so that the picture
    // shows the action's page.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)handler);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)Next(tree, handler, TVGN_CHILD));
    SetWindowPos(dialog, HWND_TOP, 16, 16, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    // The display gets what was painted on the dialog's own thread.
    for (int round = 0; round < 20; ++round) {
      // Repeated 20 times with 50 ms between, about one second in all, to let the painting reach
      // the display.
      RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
      Sleep(50);
    }
    shot = SaveWindow(dialog, std::string(folder) + "\\plugins-monitoring-dialog.bmp");
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  int disabled = 0;
  QvMonitorDialog dialog(nullptr, document, disabled);
  dialog.Run(130);
  driver.join();
  ASSERT_EQ("", failure);
  EXPECT_TRUE(shot);
}

}  // namespace
