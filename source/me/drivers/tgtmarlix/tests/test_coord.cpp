// Several channels of one process logging in with one shared account: the
// login master, the channels that wait for it, and the user-name dialog.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "marlixtest.h"

namespace {

using Coordination = MarlixTest;

// The first target becomes the login master. The second leaves its input unread until the master
// is in and the event for it has been dispatched, then logs in with the same credentials.
TEST_F(Coordination, SecondChannelWaitsForTheMaster) {
  auto first = MakeHost(), second = MakeHost();
  void* master = FirstWithPassword(*first);
  void* waiting = Create(*second);
  ASSERT_TRUE(master && waiting);
  // Stays queued on the fake host through all the waiting reads, and is the prompt that the first
  // resumed step answers.
  second->incoming.push_back("\r\nUserid:");
  EXPECT_EQ("", ReadOnce(waiting));
  EXPECT_EQ(1u, second->incoming.size()) << "nothing is read while the master logs in";
  EXPECT_EQ((DWORD)PORT_CONNECTING, second->record.portState);

  Run(master, *first, NewLogin(WindowsUser(), "pw1"), "master");
  // A read dispatches no messages, so the finished login alone does not resume the channel;
  // PumpFor below does.
  EXPECT_EQ("", ReadOnce(waiting)) << "the master's event is not dispatched yet";
  EXPECT_EQ(1u, second->incoming.size());
  // A marker value: resuming must leave it alone, whereas a cancelled login sets the waiting
  // channel's result to 0.
  second->record.result = 99;
  PumpFor(200);
  EXPECT_EQ(99u, second->record.result) << "resuming leaves the result";

  // Resumed: the shared credentials answer, and no gateway prompt is waited for.
  std::string user = WindowsUser();
  // The first step adds no input, as the prompt is already queued. The last step reaches
  // PORT_CONNECTED on the first "<", without the extra "\r" and second prompt that end NewLogin.
  Run(waiting, *second,
      {{"", "\r\n", user + "\r", PORT_CONNECTING},
       {user + "\r\nPassword:", "", "pw1\r", PORT_CONNECTING},
       {"\r\nNE:", "", "EXCH01\r", PORT_CONNECTING},
       {"EXCH01\r\nCONNECTED\r\n<", "\n<", "", PORT_CONNECTED}},
      "resumed");
  ASSERT_TRUE(second->record.userName);
  EXPECT_EQ(user, second->record.userName);

  // A channel opened once the master is in logs in without waiting.
  auto third = MakeHost();
  void* late = Create(*third);
  Run(late, *third, {{"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING}}, "late");
}

// A login that the master can't complete ends the waiting of the others too: they are released
// with result 0, while the master alone reports TRG_LOGIN_REFUSED.
TEST_F(Coordination, CancelledLoginStopsTheWaitingChannels) {
  TCommandWindow window;
  auto first = MakeHost(), second = MakeHost();
  first->record.hostWindow = window;
  void* master = Create(*first);  // no password known: the operator would be asked
  void* waiting = Create(*second);
  EXPECT_EQ("", ReadOnce(waiting));
  EXPECT_EQ((DWORD)PORT_CONNECTING, second->record.portState);
  // Any value but 0 will do; it makes the later check prove that the result was really written.
  second->record.result = 99;

  Run(master, *first, {{"", "", "", PORT_CONNECTING}, {"\r\nUserid:", "\r\nUserid:", "", PORT_RELEASED}}, "master");
  EXPECT_EQ((DWORD)TRG_LOGIN_REFUSED, first->record.result);
  ASSERT_TRUE(first->record.userName);
  EXPECT_STREQ("", first->record.userName);
  // The host command and the end of the waiting both come through the message loop, so the test
  // pumps until both have happened, whatever their order.
  EXPECT_TRUE(PumpUntil([&] { return !window.commands.empty() && second->record.portState == PORT_RELEASED; }));
  EXPECT_EQ(std::vector<WPARAM>{245}, window.commands);
  EXPECT_EQ((DWORD)PORT_RELEASED, second->record.portState) << "stopped waiting";
  EXPECT_EQ(0u, second->record.result);
  // It no longer holds back what arrives.
  Run(waiting, *second, {{"\r\nUserid:", "\r\nUserid:", "", PORT_RELEASED}}, "stopped");
}

// When the master is destroyed in the middle of its login, the next channel takes over its part
// and logs in with the credentials already fetched.
TEST_F(Coordination, DestroyedMasterHandsOver) {
  auto first = MakeHost(), second = MakeHost();
  void* master = FirstWithPassword(*first);
  void* heir = Create(*second);
  second->incoming.push_back("\r\nUserid:");
  EXPECT_EQ("", ReadOnce(heir));
  Destroy(master);
  // Destroying the master only sends the event; the heir changes its state when the loop
  // dispatches it.
  EXPECT_EQ("", ReadOnce(heir)) << "still waiting until the event arrives";
  PumpFor(200);

  // A channel opened now waits for the new master.
  auto third = MakeHost();
  // Its unread prompt below shows that the heir now counts as the master.
  void* waiting = Create(*third);
  third->incoming.push_back("\r\nUserid:");
  EXPECT_EQ("", ReadOnce(waiting));

  // The heir logs in as a new login, gateway prompt included.
  std::string user = WindowsUser();
  // Unlike a resumed channel, the heir answers the first gateway prompt with "\r" and is connected
  // only at the next one.
  Run(heir, *second,
      {{"", "\r\n", user + "\r", PORT_CONNECTING},
       {"\r\nPassword:", "", "pw1\r", PORT_CONNECTING},
       {"\r\nNE:", "", "EXCH01\r", PORT_CONNECTING},
       {"\r\n>", "", "\r", PORT_CONNECTING},
       {"\r\n<", "\n<", "", PORT_CONNECTED}},
      "heir");
  // Delivers the heir's own login event, which lets the third channel answer its queued prompt.
  PumpFor(200);
  Run(waiting, *third, {{"", "\r\n", user + "\r", PORT_CONNECTING}}, "resumed by the heir");
}

// The counterpart of DestroyedMasterHandsOver: once the master's login is complete, its end leaves
// nothing to hand over.
TEST_F(Coordination, MasterDestroyedWhenLoggedInGivesNoEvent) {
  auto first = MakeHost(), second = MakeHost();
  void* master = FirstWithPassword(*first);
  Run(master, *first, NewLogin(WindowsUser(), "pw1"), "master");
  void* other = Create(*second);
  Destroy(master);
  // Gives a wrongly sent event the chance to arrive, so that the step below would notice it.
  PumpFor(200);
  // Without a new-login event the other channel goes on as it was: a new login.
  Run(other, *second, {{"\r\nUserid:", "\r\n", WindowsUser() + "\r", PORT_CONNECTING}}, "other");
}

// A user logged off by the host makes the first target start a new login and become the one the
// others wait for.
TEST_F(Coordination, LoggedOffUserStartsOverForAll) {
  auto first = MakeHost(), second = MakeHost();
  void* master = FirstWithPassword(*first);
  Run(master, *first, NewLogin(WindowsUser(), "pw1"), "login");
  void* other = Create(*second);

  // The target reads once with the port closed and once with it released and the flag set; the
  // second read starts the new login.
  first->record.portState = PORT_CLOSED;
  EXPECT_EQ("", ReadOnce(master));
  first->record.portState = PORT_RELEASED;
  first->record.loggedOff = 1;
  EXPECT_EQ("", ReadOnce(master));
  EXPECT_EQ(0u, first->record.loggedOff) << "the flag is taken";
  EXPECT_EQ((DWORD)PORT_CONNECTING, first->record.portState);

  // Every other channel waits for the master again.
  second->incoming.push_back("\r\nUserid:");
  EXPECT_EQ("", ReadOnce(other));
  EXPECT_EQ(1u, second->incoming.size());

  // The master must ask the operator (not allowed here), and the others stop.
  Run(master, *first, {{"\r\nUserid:", "\r\nUserid:", "", PORT_RELEASED}}, "master");
  EXPECT_EQ((DWORD)TRG_LOGIN_REFUSED, first->record.result);
  // The others are told through the message loop.
  EXPECT_TRUE(PumpUntil([&] { return second->record.portState == (DWORD)PORT_RELEASED; }, 30000))
      << second->record.portState;
}

// A host may pass the shorter record, which ends before userName and loggedOff. The markers 1 and
// 7 must survive a whole login, which shows that the driver respects the record's size.
TEST_F(Coordination, SmallRecordKeepsItsTail) {
  auto host = MakeHost("pontusInternalName=EXCH01", TARGET_INIT_SIZE_MML);
  host->record.userName = (const char*)1;
  host->record.loggedOff = 7;
  void* target = FirstWithPassword(*host);
  Run(target, *host, NewLogin(WindowsUser(), "pw1"), "login");
  EXPECT_EQ((const char*)1, host->record.userName);
  EXPECT_EQ(7u, host->record.loggedOff);
}

// Answers the user-name dialog from another thread, as an operator would.
class TOperator {
 public:
  // Create it on the thread that will show the dialog, since that thread's windows are the ones
  // searched, and before the read that opens the dialog, since that read does not return until the
  // dialog is closed.
  TOperator(bool ok, const std::string& user, const std::string& password, DWORD patience = 60000)
      : thread(GetCurrentThreadId()),
        ok(ok),
        patience(patience),
        user(user),
        password(password),
        worker([this] { Run(); }) {}
  // Destroying a std::thread that is still joinable ends the program. Join may take as long as the
  // patience when no dialog appears.
  ~TOperator() { Join(); }
  void Join() {
    if (worker.joinable()) worker.join();
  }
  // The worker writes this and the next two members; their values are final once Join has
  // returned.
  bool seen = false;
  bool focusOnPassword = false;
  std::string prefilled;

 private:
  static BOOL CALLBACK FindDialog(HWND window, LPARAM data) {
    char cls[32];
    GetClassNameA(window, cls, sizeof cls);
    // #32770 is the window class of every standard dialog, so the name field 515 and the password
    // field 514 must both be there to tell this one from a message box.
    if (strcmp(cls, "#32770") == 0 && GetDlgItem(window, 515) && GetDlgItem(window, 514)) {
      *(HWND*)data = window;
      // Ends the enumeration at the first match, so a later window can't replace it.
      return FALSE;
    }
    return TRUE;
  }
  void Run() {
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32 ms.
    while (GetTickCount() - start < patience) {
      HWND dialog = 0;
      EnumThreadWindows(thread, FindDialog, (LPARAM)&dialog);
      if (!dialog) {
        Sleep(20);
        continue;
      }
      char text[128] = "";
      // Read before the field is overwritten below, to keep the name that the driver filled in.
      GetDlgItemTextA(dialog, 515, text, sizeof text);
      prefilled = text;
      // The dialog can be found before it has placed the focus, so this looks up to 250 times, 20
      // ms apart. A dialog that keeps the focus elsewhere costs the full 5 seconds and is then
      // answered all the same.
      for (int i = 0; i < 250 && !focusOnPassword; ++i) {
        GUITHREADINFO info;
        memset(&info, 0, sizeof info);
        // GetGUIThreadInfo fails unless the size is set.
        info.cbSize = sizeof info;
        // Asks for the dialog thread's focus; GetFocus would report only on the worker's own
        // message queue.
        focusOnPassword = GetGUIThreadInfo(thread, &info) && info.hwndFocus == GetDlgItem(dialog, 514);
        if (!focusOnPassword) Sleep(20);
      }
      if (ok) {
        SetDlgItemTextA(dialog, 515, user.c_str());
        SetDlgItemTextA(dialog, 514, password.c_str());
      }
      // Posted rather than sent, so the worker does not wait for the dialog's handling of the
      // button.
      PostMessageA(dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
      seen = true;
      return;
    }
  }
  DWORD thread;
  bool ok;
  DWORD patience;
  std::string user, password;
  // Declared last because members are initialised in the order of declaration: the thread starts
  // running when everything it reads is already set.
  std::thread worker;
};

TEST_F(Coordination, OperatorGivesTheCredentials) {
  auto host = MakeHost();
  host->record.hostFlags = 0;  // dialogs allowed, no host window
  void* target = Create(*host);
  // Seven characters more than the field takes, so the password step below can show the cut from
  // 70 to 63.
  TOperator op(true, "opuser", std::string(70, 'p'));
  Run(target, *host, {{"", "", "", PORT_CONNECTING}, {"\r\nUserid:", "\r\n", "opuser\r", PORT_CONNECTING}},
      "user");
  op.Join();
  EXPECT_TRUE(op.seen);
  EXPECT_EQ("", op.prefilled);
  // The fields take 63 characters.
  Run(target, *host, {{"\r\nPassword:", "", std::string(63, 'p') + "\r", PORT_CONNECTING}}, "password");
  EXPECT_STREQ("opuser", host->record.userName);
}

// The stored password is tried once. When the gateway asks for the user again, the operator is
// asked instead, with the last name already filled in.
TEST_F(Coordination, DialogAfterARefusedPassword) {
  auto host = MakeHost();
  host->record.hostFlags = 0;
  void* target = FirstWithPassword(*host);
  std::vector<Step> steps = NewLogin(WindowsUser(), "pw1");
  // Keeps the steps up to the sent password, so that the refusal arrives in place of the "NE:"
  // prompt.
  steps.resize(3);
  Run(target, *host, steps, "first try");
  TOperator op(true, WindowsUser(), "second");
  Run(target, *host,
      {{"\r\nLogin incorrect\r\n\r\nUserid:", "\r\nLogin incorrect\r\n\r\n", WindowsUser() + "\r", PORT_CONNECTING},
       {"\r\nPassword:", "", "second\r", PORT_CONNECTING}},
      "second try");
  op.Join();
  EXPECT_TRUE(op.seen);
  EXPECT_EQ(WindowsUser(), op.prefilled);
  EXPECT_TRUE(op.focusOnPassword) << "a known name moves the focus to the password";
}

TEST_F(Coordination, DialogCancelled) {
  TCommandWindow window;
  // The dialog is not opened over a hidden host window, as NoDialogOverAHiddenHostWindow shows, so
  // the window must be visible here.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  auto first = MakeHost(), second = MakeHost();
  first->record.hostFlags = 0;
  first->record.hostWindow = window;
  void* master = Create(*first);
  void* waiting = Create(*second);
  EXPECT_EQ("", ReadOnce(waiting));
  // Presses Cancel, which has the same outcome as a host that forbids dialogs: refused login,
  // command 245, and the waiting channel released.
  TOperator op(false, "", "");
  Run(master, *first, {{"", "", "", PORT_CONNECTING}, {"\r\nUserid:", "\r\nUserid:", "", PORT_RELEASED}}, "master");
  op.Join();
  EXPECT_TRUE(op.seen);
  EXPECT_EQ((DWORD)TRG_LOGIN_REFUSED, first->record.result);
  EXPECT_TRUE(PumpUntil([&] { return !window.commands.empty() && second->record.portState == PORT_RELEASED; }));
  EXPECT_EQ(std::vector<WPARAM>{245}, window.commands);
  EXPECT_EQ((DWORD)PORT_RELEASED, second->record.portState);
}

// OK with an empty name also releases the port, but leaves the result at 0 where Cancel gives
// TRG_LOGIN_REFUSED. The typed password is not used.
TEST_F(Coordination, EmptyNameInTheDialog) {
  auto host = MakeHost();
  host->record.hostFlags = 0;
  void* target = Create(*host);
  TOperator op(true, "", "secret");
  Run(target, *host, {{"", "", "", PORT_CONNECTING}, {"\r\nUserid:", "\r\nUserid:", "", PORT_RELEASED}}, "empty");
  op.Join();
  EXPECT_TRUE(op.seen);
  EXPECT_EQ(0u, host->record.result);
}

TEST_F(Coordination, NoDialogOverAHiddenHostWindow) {
  TCommandWindow window;  // never shown
  auto host = MakeHost();
  host->record.hostFlags = 0;
  host->record.hostWindow = window;
  void* target = Create(*host);
  // The short patience keeps the test quick, as here the worker normally waits its whole time in
  // vain.
  TOperator op(false, "", "", 3000);  // closes a dialog that should not be there
  Run(target, *host, {{"", "", "", PORT_CONNECTING}, {"\r\nUserid:", "\r\nUserid:", "", PORT_RELEASED}}, "hidden");
  EXPECT_FALSE(op.seen);
  EXPECT_EQ((DWORD)TRG_LOGIN_REFUSED, host->record.result);
  EXPECT_TRUE(PumpUntil([&] { return !window.commands.empty(); }));
  EXPECT_EQ(std::vector<WPARAM>{245}, window.commands);
}

TEST_F(Coordination, TwoTargetsTimersIndependent) {
  // Written before the first Create, which loads the driver.
  WriteSettingsFile("[OSSPontus]\r\nConnectTimeout=50\r\n");
  auto first = MakeHost(), second = MakeHost();
  void* a = Create(*first);
  void* b = Create(*second);
  ASSERT_EQ(1, Driver().connect(a, 0, 0, 0));
  ASSERT_EQ(1, Driver().connect(b, 0, 0, 0));
  // Must stop the first target's timer only; the second still has to run into its own timeout.
  Destroy(a);
  // The 30 second limit turns a lost timer into a failed check instead of an endless loop.
  DWORD start = GetTickCount();
  while (second->record.portState == PORT_CONNECTING && GetTickCount() - start < 30000) PumpFor(20);
  EXPECT_EQ((DWORD)PORT_RELEASED, second->record.portState);
}

}  // namespace
