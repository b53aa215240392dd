// The MML terminal on real channels to the exchange emulator: the open and
// its target check, commands and their printouts echoed to the console and
// its log, the receive buffer's lines, markers and time-outs, the release,
// the lock, and callbacks that come after their terminal is gone.
#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <sstream>

#include "ivconsoletest.h"
#include "ivtermfixture.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"

namespace {


// The plain case from end to end: open, send one command, and find its answer in the returned text
// and in the console pane. The other tests depart from this one.
TEST_F(TerminalTest, OpensAnswersCaclpAndEchoesTheLines) {
  ASSERT_EQ(0, Open()) << PendingMessage();
  ASSERT_TRUE(terminal != nullptr);
  EXPECT_EQ(kTermReady, terminal->GetStatus());
  EXPECT_EQ("EXCH1", std::string(static_cast<CMMLComm*>(terminal)->ChannelName()));
  EXPECT_EQ(2, GetRavixKind());
  EXPECT_FALSE(IsSarnex40Target());
  long result = 0;
  std::string printout = Printout("caclp;", &result);
  EXPECT_GT(result, 0) << PendingMessage();
  EXPECT_NE(std::string::npos, printout.find("EXCHANGE TIME")) << printout;
  EXPECT_NE(std::string::npos, printout.find("DATE    CLOCK")) << printout;
  EXPECT_NE(std::string::npos, printout.find("END")) << printout;
  EXPECT_EQ(kTermReady, terminal->GetStatus());
  EXPECT_NE(std::string::npos, PaneText(console).find("EXCHANGE TIME"));
  // The command arrives at the exchange as it was typed, in lower case.
  EXPECT_EQ("caclp;", emulator.Client(1).commands.back());
}



// Whether the module still holds the channel among its selected ones.
int WINAPI FindChannel(NCHANNEL channel, DWORD user) {
  // The callback gets one DWORD of user data, and here it is the address of the search pair. A
  // pointer fits into it in a 32-bit program.
  std::pair<NCHANNEL, bool>* search = (std::pair<NCHANNEL, bool>*)(UINT_PTR)user;
  if (channel == search->first) search->second = true;
  // Returning 1 goes on with the next channel, so the whole list is gone through even after a
  // match.
  return 1;
}
bool Selected(NCHANNEL channel) {
  std::pair<NCHANNEL, bool> search(channel, false);
  NCEnumChannels(FindChannel, (DWORD)(UINT_PTR)&search);
  return search.second;
}

// Compares the log file with the answer. Lines end in a carriage return and line feed in the log,
// while a printout returned by the terminal has line feeds alone.
TEST_F(TerminalTest, TheLogHoldsWhatThePaneShowed) {
  ASSERT_EQ(0, Open()) << PendingMessage();
  long result = 0;
  Printout("caclp;", &result);
  ASSERT_GT(result, 0) << PendingMessage();
  // The terminal goes first because it writes to the console. The file is read after both are
  // released.
  terminal->Release();
  terminal = nullptr;
  console->Release();
  console = nullptr;
  std::string log = FileText(folder + "\\mml.log");
  EXPECT_NE(std::string::npos, log.find("EXCHANGE TIME\r\n")) << log;
  EXPECT_NE(std::string::npos, log.find("DATE    CLOCK\r\n")) << log;
}

// A channel of a kind the terminal does not support is refused before any connection is made,
// which the client count of 0 at the end confirms.
TEST_F(TerminalTest, TargetKindsOutsideTheFourAreRefusedAndDeselected) {
  for (int kind : {2, 3, 4}) {
    NCHANNEL channel = Channel(kind);
    ASSERT_TRUE(channel != nullptr);
    // Checked beforehand, since finding the channel gone later would prove nothing if it had not
    // been selected at all.
    ASSERT_TRUE(Selected(channel));
    // The refusal shows its own message box during the open and then returns the code for a
    // cancelled operation, so the caller has nothing more to report.
    DialogAnswerer answers({}, IDOK, "Error Information", {nullptr, 60000});
    EXPECT_EQ(kIvCancelled, OpenMmlTerminalOn(nullptr, channel, console, &terminal)) << kind;
    EXPECT_TRUE(terminal == nullptr);
    EXPECT_FALSE(Selected(channel)) << kind << ": the refused channel is deselected";
    std::vector<std::string> texts = answers.Texts();
    ASSERT_EQ(1u, texts.size()) << kind;
    EXPECT_NE(std::string::npos, texts[0].find("Target exchange type selected in ChannelProperty is not a")) << texts[0];
  }
  EXPECT_EQ(0, emulator.ClientCount());
}

// Opens one kind of target after another in the same process, so each open also has to undo what
// the one before it set. The order matters: the last two cases go from Ravix kind 2 to a channel
// with no usage record, where it must be 0 again.
TEST_F(TerminalTest, TargetKindsSetTheFlags) {
  struct {
    int kind;  // 0: no usage record
    bool sarnex40;
    long ravixKind;
  } cases[] = {{kTargetRavix20, false, 1}, {kTargetSarnex40, true, 0}, {kTargetRavix11, false, 2},
               {kTargetSarnex30, false, 0}, {kTargetRavix11, false, 2}, {0, false, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(0, Open(c.kind)) << c.kind << " " << PendingMessage();
    EXPECT_EQ(c.sarnex40, IsSarnex40Target()) << c.kind;
    EXPECT_EQ(c.sarnex40, IsBoardInventoryRequested()) << c.kind;
    EXPECT_EQ(c.ravixKind, GetRavixKind()) << c.kind;
    // Cleared so that the next case sees just what its own open requests.
    ClearBoardInventoryRequest();
    terminal->Release();
    terminal = nullptr;
  }
}

// Emulator to be stopped by the timer below, or null. A timer callback has no argument for it.
TMmlEmulator* g_stopping = nullptr;
// Polls until a client is connected and then stops the emulator, once. Stopping it earlier would
// make the connection itself fail and not the checks that follow it.
void CALLBACK StopOnceConnected(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_stopping || g_stopping->ClientCount() == 0) return;
  KillTimer(nullptr, id);
  g_stopping->Stop();
  g_stopping = nullptr;
}

TEST_F(TerminalTest, AnExchangeThatNeverAnswersEndsTheOpenAfter49Checks) {
  NCHANNEL channel = Channel(kTargetRavix11);
  ASSERT_TRUE(channel != nullptr);
  // The exchange goes once the channel is open: every check fails, after a
  // short wait each.
  CMMLComm::s_verifyWaitMs = 50;
  // Set before the timer starts, since the callback does nothing while this is null. The timer
  // runs inside the open, which has to dispatch messages while it waits.
  g_stopping = &emulator;
  SetTimer(nullptr, 0, 20, StopOnceConnected);
  DWORD start = GetTickCount();
  long result = OpenMmlTerminalOn(nullptr, channel, console, &terminal);
  DWORD spent = GetTickCount() - start;
  // The wait is a static member and would stay short for later tests, so it is put back before the
  // checks below.
  CMMLComm::s_verifyWaitMs = 6000;
  EXPECT_EQ(kIvTimedOut, result);
  EXPECT_TRUE(terminal == nullptr);
  EXPECT_NE(std::string::npos, std::string(PendingMessage()).find("'EXCH1'\nCould not open channel\nTimeout"))
      << PendingMessage();
  SetErrorText(nullptr);
  EXPECT_FALSE(Selected(channel));
  // 49 checks of 50 ms are 2450 ms. An open that gave up after the first failure would be much
  // quicker.
  EXPECT_GE(spent, 49u * 50u) << "every one of the 49 checks ran";
}

// A line whose first character after the blanks is "<" is taken for a prompt, even in the middle
// of a printout. The console shows it, but the printout goes on from FIRST straight to LAST.
TEST_F(TerminalTest, APromptLineIsEchoedButNotStored) {
  emulator.AddCommand("TSTLP", {"FIRST", "   <NOT A LINE OF IT", "LAST"});
  ASSERT_EQ(0, Open()) << PendingMessage();
  long result = 0;
  std::string printout = Printout("tstlp;", &result);
  ASSERT_GT(result, 0) << PendingMessage();
  EXPECT_NE(std::string::npos, printout.find("FIRST\nLAST\n")) << printout;
  EXPECT_EQ(std::string::npos, printout.find("NOT A LINE")) << printout;
  EXPECT_NE(std::string::npos, PaneText(console).find("   <NOT A LINE OF IT\r\n"));
}

// On a released terminal printouts come without a command, and one text may hold several. A
// printout ends at a line with nothing but END and blanks: "END OF TABLE" does not end the first
// one, "   END" does.
TEST_F(TerminalTest, ReleasedPrintoutsEndAtALineOfEndAlone) {
  ASSERT_EQ(0, Open()) << PendingMessage();
  ASSERT_EQ(0, terminal->ReleaseChannel()) << PendingMessage();
  EXPECT_EQ(kTermReleased, terminal->GetStatus());
  // The result is the number of clients the text was sent to.
  ASSERT_EQ(1, emulator.SendPrintoutText("EXCH01   RESULT\nEND OF TABLE\nSECOND\n   END\nNEXT ONE\nEND"));
  TTermText first, second;
  long got = terminal->ReceivePrintout(&first.text, 30000);
  ASSERT_GT(got, 0) << PendingMessage();
  EXPECT_EQ(std::string::npos, first.str().find("NEXT ONE")) << first.str();
  EXPECT_NE(std::string::npos, first.str().find("END OF TABLE\nSECOND\n   END\n")) << first.str();
  // The return value is the length of the text handed out, without a terminator.
  EXPECT_EQ((long)first.str().size(), got);
  // The second printout had come with the first and waited in the buffer. It must start at the
  // line after the first END, with nothing lost or repeated.
  got = terminal->ReceivePrintout(&second.text, 30000);
  ASSERT_GT(got, 0) << PendingMessage();
  EXPECT_EQ("NEXT ONE\nEND\n", second.str().substr(second.str().find("NEXT ONE")));
}

// Goes through the states of the receive buffer: nothing sent, lines waiting, no more lines yet,
// and a wait that runs out. The slow command pauses for ten minutes, longer than all the waits
// here together, so the answer is sure to be unfinished.
TEST_F(TerminalTest, LinesMarkersAndTimeouts) {
  TMmlEmulatorOptions options = IoGroupExchange();
  options.ioGroup.slowVerb = "CACLP";
  options.ioGroup.slowMs = 600000;
  emulator.SetOptions(options);
  ASSERT_EQ(0, Open()) << PendingMessage();
  // Nothing sent yet: no buffer.
  TTermText none;
  // Before the first command each call has its own error code, and none of them waits.
  EXPECT_EQ(kTermNoBuffer, terminal->ReceiveLine(&none.text, 0));
  EXPECT_EQ(kTermNoPrintoutBuffer, terminal->ReceivePrintout(&none.text, 0));
  EXPECT_EQ(kTermWrongState, terminal->WaitForPrompt(&none.text, 0));
  SetErrorText(nullptr);

  ASSERT_EQ(0, terminal->SendCommand("caclp;"));
  EXPECT_EQ(kTermAwaiting, terminal->GetStatus());
  // The first lines come, the rest waits: a time-out of 0 answers at once.
  long got = 0;
  bool title = false;
  DWORD start = GetTickCount();
  // "Not ready" has two meanings here. Before the title it means that the first lines are still on
  // their way, and the loop goes on. After the title it means that the lines received so far are
  // used up, which is what the test wants to see.
  while (GetTickCount() - start < 60000) {
    TTermText line;
    got = terminal->ReceiveLine(&line.text, 0);
    if (got == kTermNotReady && title) break;
    if (got >= 0 && line.str() == "EXCHANGE TIME") title = true;
    // Another error ends the loop at once and is then reported by the check of got below, instead
    // of being repeated for a minute.
    if (got != kTermNotReady && got < 0) break;
  }
  EXPECT_TRUE(title);
  EXPECT_EQ(kTermNotReady, got);
  SetErrorText(nullptr);
  // A null text is allowed when the caller does not want the line. The wait ends after 300 ms with
  // a message that names the channel.
  EXPECT_EQ(kIvTimedOut, terminal->ReceiveLine(nullptr, 300));
  EXPECT_NE(std::string::npos, std::string(PendingMessage()).find("'EXCH1'\nTimeout")) << PendingMessage();
  SetErrorText(nullptr);
  EXPECT_EQ(kIvTimedOut, terminal->WaitForPrompt(nullptr, 300));
  SetErrorText(nullptr);
  // A break brings the terminal back to its prompt.
  EXPECT_EQ(0, terminal->MakeReady()) << PendingMessage();
  EXPECT_EQ(kTermReady, terminal->GetStatus());
}

// WaitForPrompt hands out the whole answer up to the prompt but does not take it from the buffer,
// so the same printout can still be received afterwards.
TEST_F(TerminalTest, WaitForPromptGivesTheWholeAnswerAndThenThePromptEndsTheNext) {
  ASSERT_EQ(0, Open()) << PendingMessage();
  ASSERT_EQ(0, terminal->SendCommand("caclp;"));
  TTermText all;
  long got = terminal->WaitForPrompt(&all.text, 30000);
  ASSERT_GT(got, 0) << PendingMessage();
  EXPECT_EQ((long)strlen(all.text), got);
  EXPECT_NE(std::string::npos, all.str().find("EXCHANGE TIME\n")) << all.str();
  // The printout's end marker is in it.
  EXPECT_NE(std::string::npos, all.str().find('\x01')) << all.str();
  // Its printout is taken; after it the prompt came without another end.
  TTermText printout, more;
  // The printout that WaitForPrompt has already shown is taken from the buffer here.
  EXPECT_GT(terminal->ReceivePrintout(&printout.text, 30000), 0);
  // Nothing but the prompt is left. It ends the wait for another printout at once, with an error
  // and not a time-out.
  EXPECT_EQ(kTermPromptBeforeEnd, terminal->ReceivePrintout(&more.text, 30000));
  EXPECT_NE(std::string::npos, std::string(PendingMessage()).find("Received incomplete printout"));
  SetErrorText(nullptr);
  EXPECT_EQ(kIvNoMoreData, terminal->ReceiveLine(&more.text, 1000));
  EXPECT_TRUE(more.text == nullptr);
}

// The lock is one flag and does not count: a second Lock fails even for the thread that holds it,
// and its time is not waited for. The time just selects the code, busy for a positive one and not
// ready for zero or less.
TEST_F(TerminalTest, LockNeverWaits) {
  ASSERT_EQ(0, Open()) << PendingMessage();
  EXPECT_EQ(0, terminal->Lock(10000));
  DWORD start = GetTickCount();
  EXPECT_EQ(kTermLockBusy, terminal->Lock(10000));
  EXPECT_EQ(kTermNotReady, terminal->Lock(0));
  EXPECT_EQ(kTermNotReady, terminal->Lock(-1));
  // The refused call was given 10 seconds, so staying below 5 shows that it did not wait.
  EXPECT_LT(GetTickCount() - start, 5000u);
  EXPECT_EQ(0, terminal->Unlock());
  // Unlocking a free terminal is no error.
  EXPECT_EQ(0, terminal->Unlock());
  EXPECT_EQ(0, terminal->Lock(0));
  // The open left one reference, so this makes two and the release goes back to one.
  EXPECT_EQ(2u, terminal->AddRef());
  EXPECT_EQ(1u, terminal->Release());
}

// A lost connection has to end the wait itself. The printout has 200 lines of 25 characters, so
// the drop comes well before its end.
TEST_F(TerminalTest, AConnectionDroppedInAPrintoutSetsIdleAndTheWaitFails) {
  TMmlEmulatorOptions options = IoGroupExchange();
  emulator.AddCommand("TSTLP", std::vector<std::string>(200, "A LINE OF A LONG PRINTOUT"));
  ASSERT_EQ(0, Open()) << PendingMessage();
  emulator.DropNextPrintout(600);
  ASSERT_EQ(0, terminal->SendCommand("tstlp;"));
  TTermText text;
  DWORD start = GetTickCount();
  long got = terminal->ReceivePrintout(&text.text, 60000);
  // The wait may last 60 seconds. Ending clearly below that shows that the drop was noticed.
  EXPECT_LT(GetTickCount() - start, 55000u) << "the wait ran into its time-out";
  EXPECT_EQ(kTermIncomplete, got) << PendingMessage();
  EXPECT_NE(std::string::npos, std::string(PendingMessage()).find("'EXCH1'\nReceived incomplete printout"));
  // The lines received before the drop are not handed out as if they were a printout.
  EXPECT_TRUE(text.text == nullptr);
  EXPECT_EQ(kTermIdle, terminal->GetStatus());
  SetErrorText(nullptr);
}

// Stops its timer first, so that the console is asked to close once.
void CALLBACK CloseConsoleSoon(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  PostMessageA(window, WM_CLOSE, 0, 0);
}

// Closes the console while a command hangs. The close counts as the operator's cancellation: the
// wait ends, the exchange gets a break, and the terminal can be used again.
TEST_F(TerminalTest, ClosingTheConsoleEndsTheOperationSilently) {
  TMmlEmulatorOptions options = IoGroupExchange();
  options.ioGroup.slowVerb = "CACLP";
  options.ioGroup.slowMs = 600000;
  emulator.SetOptions(options);
  ASSERT_EQ(0, Open()) << PendingMessage();
  console->Show();
  // The wait has to run inside an operation, which EndOperation closes below with the result of
  // the wait.
  ASSERT_TRUE(BeginOperation(0));
  ASSERT_EQ(0, terminal->SendCommand("caclp;"));
  HWND frame = static_cast<CConsole2*>(console)->Frame();
  // The operator closes the console once the first lines show.
  SetTimer(frame, 77, 200, CloseConsoleSoon);
  DialogAnswerer answers({}, IDOK, "", {nullptr, 60000});
  TTermText text;
  long got = terminal->ReceivePrintout(&text.text, 120000);
  EXPECT_EQ(kIvCancelled, got);
  EXPECT_EQ(kIvCancelled, EndOperation(got));
  EXPECT_EQ(0u, answers.Used()) << "a cancelled operation shows nothing";
  // The request for a break ends with the operation. If it stayed, the next operation would be
  // cancelled too.
  EXPECT_FALSE(IsBreakRequested());
  EXPECT_FALSE(IsWindowVisible(frame));
  EXPECT_EQ(kTermReady, terminal->GetStatus()) << "the break brought the prompt back";
}

// A callback carries its terminal as a plain number and may come after the release. It must find
// that no such terminal exists and return without touching it.
TEST_F(TerminalTest, ACallbackAfterItsTerminalIsGoneReachesNothing) {
  ASSERT_EQ(0, Open()) << PendingMessage();
  // Taken before the release, as a late callback would bring it. It is a number to be looked up
  // and no longer an address to follow.
  DWORD stale = (DWORD)(UINT_PTR)terminal;
  terminal->Release();
  terminal = nullptr;
  SinkCallbackRecord sink = {};
  sink.size = sizeof sink;
  sink.userValue = stale;
  sink.line = "LATE LINE";
  EXPECT_EQ(1u, CMMLComm::SinkCallback(SWP_RECEIVED, &sink));
  EXPECT_EQ(1u, CMMLComm::SinkCallback(SWP_PRINTOUT, &sink));
  SourceCallbackRecord source = {};
  source.size = sizeof source;
  source.userValue = stale;
  EXPECT_EQ(1u, CMMLComm::SourceCallback(SWP_PROMPT, &source));
  // A missing record is answered in the same way as an unknown terminal.
  EXPECT_EQ(1u, CMMLComm::SourceCallback(SWP_PROMPT, nullptr));
  EXPECT_EQ(std::string::npos, PaneText(console).find("LATE LINE"));
}

// A printer whose owner lets go of the terminal while a line is echoed.
struct TLettingGoPrinter : public ILinePrinter {
  // Filled by the open in the test below. It holds the one reference to the terminal.
  ITerminal* terminal = nullptr;
  // Starts at 1 for the test's own hold. The printer lives on the stack, so Release counts down
  // but deletes nothing.
  long refs = 1;
  int lines = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = this;
    return 0;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return (ULONG)--refs; }
  HRESULT STDMETHODCALLTYPE PrintLine(const char* text) override {
    ++lines;
    if (terminal && strstr(text, "EXCHANGE TIME")) {
      ITerminal* last = terminal;
      // Cleared before the release, so that the member does not point to a terminal that may be
      // gone when Release returns.
      terminal = nullptr;
      last->Release();
    }
    return 0;
  }
};

// The last reference goes while the terminal is still running its own callback. It cannot be
// destroyed there, so closing the channel and letting go of the printer have to follow once the
// callback is finished.
TEST_F(TerminalTest, TheLastReferenceLetGoInsideACallbackClosesAfterIt) {
  TLettingGoPrinter printer;
  NCHANNEL channel = Channel(kTargetRavix11);
  ASSERT_TRUE(channel != nullptr);
  ASSERT_EQ(0, OpenMmlTerminalOn(nullptr, channel, &printer, &printer.terminal)) << PendingMessage();
  // One count is the test's own and one belongs to the terminal.
  EXPECT_EQ(2, printer.refs);
  ASSERT_EQ(0, printer.terminal->SendCommand("caclp;"));
  // Both conditions are needed: the pointer is cleared inside the callback, while the count goes
  // back to 1 when the terminal drops its printer.
  EXPECT_TRUE(PumpUntil([&] { return printer.terminal == nullptr && printer.refs == 1; }, 30000));
  EXPECT_TRUE(PumpUntil([&] { return !emulator.Client(1).connected; }, 30000)) << "the channel was closed";
  EXPECT_EQ(1, printer.refs) << "the terminal let go of its printer";
}

// The channel selection sheet of cfgvault, driven from inside its own
// loop: the channel "Emulated" of a channel directory of the test's own.
const char kChannelFilesKey[] = "Software\\Norvalis\\Orvel Kit\\ChnFiles";
// Name of the channel to pick. A timer callback takes no argument, so the choice and its outcome
// are passed through these two variables.
const char* g_pick = nullptr;
bool g_picked = false;

// Returning FALSE ends the search at the first visible window with this text in its title.
BOOL CALLBACK FindSheet(HWND window, LPARAM found) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  if (IsWindowVisible(window) && strstr(text, "Roredi Dizoder")) {
    *(HWND*)found = window;
    return FALSE;
  }
  return TRUE;
}

// EnumChildWindows also visits nested windows, so the list is found by its id on whatever page of
// the sheet it sits.
BOOL CALLBACK FindLocalList(HWND child, LPARAM found) {
  if (GetDlgCtrlID(child) != 317) return TRUE;
  *(HWND*)found = child;
  return FALSE;
}

// Runs every 50 ms until the channel is picked. Each early return leaves the timer on, so a sheet
// that is not open yet, a list not created yet or one still without rows is simply tried again.
void CALLBACK PickChannel(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND sheet = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindSheet, (LPARAM)&sheet);
  if (!sheet) return;
  HWND list = nullptr;
  EnumChildWindows(sheet, FindLocalList, (LPARAM)&list);
  if (!list) return;
  int rows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int row = 0; row < rows; ++row) {
    char text[256] = "";
    LVITEMA item = {};
    item.pszText = text;
    item.cchTextMax = sizeof text;
    // The item's other fields are zero, so this reads the text of the first column.
    SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)&item);
    if (strcmp(text, g_pick) != 0) continue;
    // Stopped before the sheet is told to close, so that no later tick picks a second time.
    KillTimer(nullptr, timer);
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, row, (LPARAM)&state);
    g_picked = true;
    // Posted, so that this callback returns before the sheet handles OK and goes away.
    PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    return;
  }
}

// Points the user's channel directory at a folder with one channel, lets the timer pick it in the
// real sheet, and then opens the sheet a second time to cancel it.
TEST_F(TerminalTest, TheOperatorPicksTheChannelInTheSelectionSheet) {
  // The setting belongs to the user and not to this process, so tests that change it have to take
  // turns.
  TTestLock lock("pxtest-nc-registry");
  lock.Require();
  std::string directory = NewTestFolder("ivchannels");
  ASSERT_TRUE(WriteMmlChannelFile(directory + "\\emulated.chn", "Emulated", port, 0, kTargetRavix20));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kChannelFilesKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr));
  char old[1024] = "";
  DWORD size = sizeof old;
  // Remembers whether there was a value at all, since restoring an absent one means deleting it
  // and not writing an empty text.
  bool had = RegQueryValueExA(key, nullptr, nullptr, nullptr, (BYTE*)old, &size) == ERROR_SUCCESS;
  RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)directory.c_str(), (DWORD)directory.size() + 1);
  g_pick = "Emulated";
  g_picked = false;
  // The sheet has a modal loop of its own, which dispatches this timer while the open below is
  // waiting.
  UINT_PTR timer = SetTimer(nullptr, 0, 50, PickChannel);
  long result = OpenMmlTerminal(nullptr, "IVK - Full update", console, &terminal);
  // Needed when the channel was not picked, because the callback stops the timer just after a
  // match.
  KillTimer(nullptr, timer);
  // Put back before the first check that can end the test, so a failure does not leave the user
  // with the test's directory.
  if (had)
    RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)old, (DWORD)strlen(old) + 1);
  else
    RegDeleteValueA(key, nullptr);
  RegCloseKey(key);
  EXPECT_TRUE(g_picked) << "the sheet never showed the channel";
  ASSERT_EQ(0, result) << PendingMessage();
  EXPECT_EQ("Emulated", std::string(static_cast<CMMLComm*>(terminal)->ChannelName()));
  // Kind 1 comes from the Ravix 20 target written to the channel file, so the usage record was
  // read from the picked channel.
  EXPECT_EQ(1, GetRavixKind());
  long got = 0;
  EXPECT_NE(std::string::npos, Printout("caclp;", &got).find("EXCHANGE TIME"));

  // Cancel gives the cancellation, which nobody is shown.
  terminal->Release();
  terminal = nullptr;
  DialogAnswerer cancel({}, IDCANCEL, "", {nullptr, 120000});
  EXPECT_EQ(kIvCancelled, OpenMmlTerminal(nullptr, "IVK - Full update", console, &terminal));
  EXPECT_TRUE(terminal == nullptr);
}

}  // namespace
