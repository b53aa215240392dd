// The documentation link of a channel window in a hidden frame, through the
// real browser library and its steerable test driver bltest.brs, which
// records each request and answers the error code it is told to.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string.h>

#include <string>
#include <vector>

#include "apptest.h"
#include "cfwin.h"
#include "docbrowser.h"
#include "docdriver.h"
#include "edithooks.h"
#include "editwin.h"
#include "frametest.h"
#include "iowin.h"
#include "mmlemu.h"
#include "ncbind.h"
#include "plugincallbacks.h"
#include "pxhelp.h"
#include "pxstatus.h"
#include "statwin.h"
#include "tabline.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "shotcase.h"
#include "viewwin.h"

namespace {

// The driver's own record: tests read from it what reached the driver, and write into it what the
// driver is to answer next.
TdRecord* Driver() { return DocTestDriver(); }

// A request runs from the window through its TChannelDocLink and the browser library to the
// driver, and the driver's answer comes back the same way. The tests act at one end of that path
// and check at the other.
class DocLink : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() { StartEmulator(); }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override { Begin("bltest.brs"); }
  void TearDown() override {
    // The frame uses docs, a member of this fixture, so the frame is deleted here, while docs
    // still exists. After a failed start the pointer may be null, which delete accepts.
    delete bench;
    bench = nullptr;
  }

  // A hidden frame with the program's documentation link and one channel
  // whose browser is the driver (none when null).
  void Begin(const char* driver) {
    // The callback gives the new frame its documentation part before any channel is opened in it.
    bench = new TFrameBench("dlchn", "doclink", nullptr, [this](TQuiskWin* made) { made->Parts().docs = &docs; });
    frame = bench->frame;
    folder = bench->folder;
    // ASSERT returns from Begin only, which works here because SetUp has nothing left to do after
    // calling it.
    ASSERT_EQ(1, bench->started);
    TTestChannelFile setup;
    setup.name = "docs";
    setup.target = "tgtravix.trg";
    // A null pointer cannot become a std::string, so no driver is carried as an empty text, and
    // the setup then selects no browser.
    std::string file = driver ? driver : "";
    setup.extra = [file](TPropList& list) {
      if (!file.empty()) SelectDocBrowser(list, file.c_str());
    };
    // Reset before the channel opens, because opening it starts the link and calls the driver, and
    // the tests count those calls from zero.
    ASSERT_TRUE(ResetDocTestDriver());
    std::string path = WriteTestChannelFile(folder, "docs.chn", Emulator->Port(), setup);
    // The file names the emulator's port, but the channel stays unconnected; the tests put their
    // output into it directly.
    ASSERT_TRUE(frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
    win = frame->GetChannel(0);
    ASSERT_TRUE(win);
    // The link is found by the channel's number and stays the property of the documentation part;
    // the test must not delete it.
    link = TDocumentation::LinkOf(win->Number());
    ASSERT_TRUE(link);
    ASSERT_TRUE(Driver());
  }

  // The input line holds text, the caret at column; then Ctrl+F1.
  void CtrlF1OnInput(const char* text, int column) {
    TViewWin* input = win->InputPane();
    input->SetLineText(0, text);
    ASSERT_STREQ(text, input->GetDocument()->GetLinePtr(0));
    ASSERT_EQ(1, input->GetDocument()->GetLineCount());
    // Leaves no marked block, so the look-up goes by the caret alone.
    input->ClearBlock(column, 0);
    input->SetCaretPos(column, 0);
    input->Command(380, 0);
  }

  void Output(std::initializer_list<const char*> lines) {
    // The lines enter at the channel's receive side, so a reply can be set up without traffic to a
    // target.
    for (const char* line : lines) win->Engine().receive.ShowMessage(line);
  }

  // Has to outlive the bench, whose frame points to it.
  TDocumentation docs;
  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
  TIOWin* win = nullptr;
  TChannelDocLink* link = nullptr;
};

// Follows one link through start, shut-down, restart and the closing of its window, and counts the
// driver's start and end calls against each other.
TEST_F(DocLink, StartsReadyWithTheBrowsersInformationAndShutsDownOncePerStart) {
  EXPECT_EQ(TChannelDocLink::LinkReady, link->State());
  EXPECT_EQ("Test driver bltest", link->Name());
  EXPECT_EQ(0x20900u, link->Flags());
  EXPECT_EQ("Test driver bltest", docs.BrowserName(win->Number()));
  EXPECT_EQ(1, docs.CanShowDocuments());
  // The start record reached the driver through the library.
  TdRecord* state = Driver();
  EXPECT_EQ(1, state->inits);
  // The library is given the channel's number as the owner word.
  EXPECT_EQ((DWORD)win->Number(), state->init.ownerWord);
  EXPECT_EQ(5u, state->init.driverOptions);
  EXPECT_EQ(frame->Handle(), state->init.owner);
  // A browser change shuts the link down and starts it again.
  link->ShutDown();
  link->ShutDown();
  EXPECT_EQ(1, state->dones) << "once per start";
  EXPECT_EQ(TChannelDocLink::NotStarted, link->State());
  EXPECT_EQ(7, link->RequestDocument("EXIDP", 0, 0, 7)) << "a link not started answers 7";
  link->Start();
  EXPECT_EQ(TChannelDocLink::LinkReady, link->State());
  SendMessageA(win->Handle(), WM_CLOSE, 0, 0);
  PumpPending();
  EXPECT_EQ(nullptr, frame->GetChannel(1));
  // One end for the shut-down above and one for closing the window, matching the two starts.
  EXPECT_EQ(2, state->dones);
}

TEST_F(DocLink, ClientLookUpsCarryTheirOwnBookAndFaultText) {
  TClientDocuments clients;
  TdRecord* state = Driver();
  // FindDocument answers 1 for a look-up that was accepted and 0 for one that failed, unlike
  // RequestDocument, which hands back the library's error code.
  ASSERT_EQ(1, clients.FindDocument(win->Number(), "Core", "ALLIP", "FAULT CODE 3", 8));
  EXPECT_EQ(1, state->requests);
  EXPECT_EQ("Core", state->book);
  EXPECT_EQ("ALLIP", state->word);
  EXPECT_EQ("FAULT CODE 3", state->faultCode);
  EXPECT_EQ(8u, state->category);
  // No book of its own: the channel's.
  ASSERT_EQ(1, clients.FindDocument(win->Number(), nullptr, "EXIDP", nullptr, 0));
  EXPECT_EQ("EXIDP", state->word);
  // The fault text of the first look-up must not linger: a look-up without one clears it in the
  // driver.
  EXPECT_EQ("", state->faultCode);
  // The library's refusal, and a channel without a link, fail.
  state->requestAnswer = 2;
  EXPECT_EQ(0, clients.FindDocument(win->Number(), nullptr, "NONE", nullptr, 0));
  // No channel has the number 99, so there is no link to ask.
  EXPECT_EQ(0, clients.FindDocument(99, nullptr, "NONE", nullptr, 0));
}

TEST_F(DocLink, CtrlF1OnATypedCommandAsksForTheCommandWithTheParameterUnderTheCaret) {
  struct Row {
    const char* line;
    // In "CRE:DEV=X,CELL=A;" column 12 is the first L of CELL, so the parameter is CELL=A. Column
    // 1 lies in the command's name and gives none.
    int column;
    const char* word;
    // 7 is expected for a line with a colon behind the name; the bare word ALLOCATE goes out as 0.
    DWORD category;
    const char* parameter;
  } rows[] = {
      {"CRE:DEV=X;", 1, "CRE", 7, ""},
      {"CRE:DEV=X,CELL=A;", 12, "CRE", 7, "CELL=A"},
      {"<CREDIT:ACC=1;", 3, "CREDIT", 7, ""},
      {"ALLOCATE", 2, "ALLOCATE", 0, ""},
      // The caret's column is a display column of the tab-expanded line.
      {"\t\tCRE:DEV=X,CELL=A;", 2 * TTabLine::TabSize + 11, "CRE", 7, "CELL=A"},
      {"CRE:DEV=X,\t\t\tCELL=A,UNIT=B;", (10 / TTabLine::TabSize + 3) * TTabLine::TabSize + 1, "CRE", 7, "CELL=A"},
  };
  // In the last row ten characters stand before three tabs. With a tab size of 8, say, the tabs
  // lead to columns 16, 24 and 32, so CELL begins at 32 and the caret, at (10 / 8 + 3) * 8 + 1 =
  // 33, is on its E.
  TdRecord* state = Driver();
  for (const Row& row : rows) {
    // The driver's count runs on through the rows, so each row is measured against the count
    // before it.
    int before = state->requests;
    CtrlF1OnInput(row.line, row.column);
    ASSERT_EQ(before + 1, state->requests) << row.line;
    EXPECT_EQ(row.word, state->word) << row.line;
    EXPECT_EQ(row.category, state->category) << row.line;
    EXPECT_EQ(row.parameter, state->parameter) << row.line;
    EXPECT_EQ("", state->faultCode) << row.line;
  }
  // A comment asks for nothing.
  int before = state->requests;
  CtrlF1OnInput("!just a note", 3);
  EXPECT_EQ(before, state->requests);
}

// Outside the test because the hook is a lambda that captures nothing and can reach only such a
// list.
std::vector<std::string> prompts;

// A printout line under the mouse is a hot spot of the focused output
// pane when the channel allows look-ups there; a click on it looks it up.
TEST_F(DocLink, AHotSpotUnderTheMouseIsShownAndOpenedByAClick) {
  Output({"<EXIDP;", "\tEXCHANGE IDENTITY DATA", "<"});
  TViewWin* view = win->OutputPane();
  // The prompt is the last line of the pane, so the printout line is the one before it.
  const int line = view->GetDocument()->GetLineCount() - 2;
  ASSERT_STREQ("\tEXCHANGE IDENTITY DATA", view->GetDocument()->GetLinePtr(line));
  TTabLine tab;
  tab.Load(view->GetDocument(), line);
  // The frame is hidden and gets no real focus; the message makes the view believe it has it,
  // which a hot spot needs.
  SendMessageA(view->Handle(), WM_SETFOCUS, 0, 0);
  ASSERT_TRUE(view->ViewHasFocus());
  // This field of the record is what allows or forbids look-ups in the output pane; it is put back
  // at the end.
  const LONG saved = win->Records().dde.fastMachine;
  struct Case {
    LONG allowed;
    int kind;
  } cases[] = {{0, 0}, {1, DocKindPrintout}};
  // The same line and the same focus with the setting off and on, so the difference can come from
  // the setting alone.
  for (const Case& c : cases) {
    win->Records().dde.fastMachine = c.allowed;
    int first = -1, last = -1;
    EXPECT_EQ(c.kind, view->GetDocLinkAt(tab.Expanded(), line, &first, &last)) << c.allowed;
    if (c.kind) {
      EXPECT_EQ(TTabLine::TabSize, first) << "display columns";
      // The tab fills the first TabSize columns and the text has 22 characters, so its last column
      // is TabSize + 21; the range includes both ends.
      EXPECT_EQ(TTabLine::TabSize + 21, last);
    }
  }
  // A click on it, after a move with the focus that shows the program's own
  // hand over it.
  const LPARAM at = MAKELPARAM(view->ColumnToX(TTabLine::TabSize + 3) + 1, view->LineToY(line) + 1);
  // The hook is static and shared by all windows, so the old one is kept and put back.
  const TEditHooks::PromptHook savedPrompt = TEditHooks::prompt;
  TEditHooks::prompt = [](const char* text, int) { prompts.push_back(text ? text : ""); };
  prompts.clear();
  SendMessageA(view->Handle(), WM_MOUSEMOVE, 0, at);
  EXPECT_EQ((std::vector<std::string>{"Show the Printout Description (POD) in the documentation browser"}), prompts);
  // LoadCursor returns the same handle when a cursor is loaded again, so handles can be compared
  // to see which cursor is shown.
  HCURSOR hand = LoadCursorA(GetModuleHandleA(nullptr), "HANDCUR");
  ASSERT_TRUE(hand);
  EXPECT_EQ(hand, TViewWin::HandCursor());
  EXPECT_EQ(hand, GetCursor());
  // A click is the button pressed and released at one place.
  SendMessageA(view->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(view->Handle(), WM_LBUTTONUP, 0, at);
  ASSERT_EQ(1, Driver()->requests);
  EXPECT_EQ("EXCHANGE IDENTITY DATA", Driver()->word);
  EXPECT_EQ(8u, Driver()->category);
  prompts.clear();
  SendMessageA(view->Handle(), WM_KILLFOCUS, 0, 0);
  EXPECT_EQ((std::vector<std::string>{""}), prompts) << "the hint goes with the focus";
  TEditHooks::prompt = savedPrompt;
  int first, last;
  // Look-ups are still allowed here, as the loop ended with the setting at 1, so the 0 comes from
  // the lost focus.
  EXPECT_EQ(0, view->GetDocLinkAt(tab.Expanded(), line, &first, &last)) << "only the focused view";
  win->Records().dde.fastMachine = saved;
}

// With nothing typed, the request is taken from the last exchange in the output: a refused command
// asks for the command itself, while a printout asks for its heading.
TEST_F(DocLink, CtrlF1OnTheEmptyInputLineLooksUpTheLastCommandsReply) {
  Output({"<CRE:DEV=X;", "NOT ACCEPTED", "<"});
  CtrlF1OnInput("", 0);
  TdRecord* state = Driver();
  ASSERT_EQ(1, state->requests);
  EXPECT_EQ("CRE", state->word);
  EXPECT_EQ(7u, state->category);
  // The newer exchange wins, although the refused command still stands above it in the pane.
  Output({"<EXIDP;", "EXCHANGE IDENTITY DATA", "<"});
  CtrlF1OnInput("", 0);
  ASSERT_EQ(2, state->requests);
  EXPECT_EQ("EXCHANGE IDENTITY DATA", state->word);
  EXPECT_EQ(0u, state->category);
}

TEST_F(DocLink, TwoErrorRepliesBeforeTheTimerGiveOneLookUpOfTheSecond) {
  TdRecord* state = Driver();
  // Off: no look-up waits.
  win->Records().dde.reserved0 = 0;
  Output({"<CRE:DEV=X;", "NOT ACCEPTED"});
  // With the setting at 0 the reply leaves no record behind, although the output holds a refused
  // command.
  win->Host().DocLink().ErrorReplyLine("NOT ACCEPTED", 0);
  EXPECT_EQ(nullptr, link->Pending());

  win->Records().dde.reserved0 = 1;
  win->Host().DocLink().ErrorReplyLine("NOT ACCEPTED", 0);
  ASSERT_TRUE(link->Pending());
  // The call passes the error line; the command's name comes from the exchange in the output pane.
  EXPECT_STREQ("CRE", link->Pending()->text);
  Output({"<", "<DEL:DEV=Y;", "NOT ACCEPTED", "FAULT CODE 12"});
  // There is one pending record, and the newer reply replaces the older one, with its command and
  // its fault text.
  win->Host().DocLink().ErrorReplyLine("FAULT CODE 12", 12);
  ASSERT_TRUE(link->Pending());
  EXPECT_STREQ("DEL", link->Pending()->text);
  EXPECT_STREQ("FAULT CODE 12", link->Pending()->text2);
  EXPECT_EQ(0, state->requests) << "nothing goes out before the timer";
  // The test fires timer 48.
  EXPECT_EQ(1, win->Timer(TChannelDocLink::LookUpTimer));
  ASSERT_EQ(1, state->requests);
  EXPECT_EQ("DEL", state->word);
  EXPECT_EQ("FAULT CODE 12", state->faultCode);
  EXPECT_EQ(7u, state->category);
  EXPECT_EQ(nullptr, link->Pending());
  EXPECT_EQ(1, win->Timer(TChannelDocLink::LookUpTimer));
  EXPECT_EQ(1, state->requests) << "one look-up only";
}

// Four combinations of transmitting and pausing. Just one holds the look-up back: a transmission
// that runs on after errors.
TEST_F(DocLink, ARunningTransmissionLetsTheLookUpThroughOnlyWhenItPausesOnErrors) {
  win->Records().dde.reserved0 = 1;
  Output({"<CRE:DEV=X;", "NOT ACCEPTED"});
  const int savedPause = win->traffic.pauseError;
  struct Case {
    int transmitting, pauseError;
    int answer;
    bool waits;
  } cases[] = {{0, 0, 1, true}, {0, 1, 1, true}, {1, 1, 1, true}, {1, 0, 0, false}};
  for (const Case& c : cases) {
    win->transmissionState = c.transmitting;
    win->traffic.pauseError = c.pauseError;
    EXPECT_EQ(c.answer, win->Host().DocLink().ErrorReplyLine("NOT ACCEPTED", 0)) << c.transmitting << c.pauseError;
    EXPECT_EQ(c.waits, link->Pending() != nullptr) << c.transmitting << c.pauseError;
    // Sends the waiting look-up, so the next case starts without a pending record.
    win->Timer(TChannelDocLink::LookUpTimer);
  }
  win->transmissionState = 0;
  win->traffic.pauseError = savedPause;
  // Three of the four cases let the reply through.
  EXPECT_EQ(3, Driver()->requests) << "one look-up per reply let through";
}

// Filled by a hook that captures nothing, so it has to stand outside the test.
std::vector<TViewWin*> rechecked;

TEST_F(DocLink, ModelNotificationsRecheckTheInputAndTheChannelsCommandFiles) {
  std::string own = WriteBenchFile(folder, "own.cmd", "EXA;\r\n");
  std::string other = WriteBenchFile(folder, "other.cmd", "EXB;\r\n");
  ASSERT_TRUE(frame->OpenCmdFile(own.c_str(), 0, nullptr, 1, 0));
  ASSERT_TRUE(frame->OpenCmdFile(other.c_str(), 0, nullptr, 1, 0));
  TCFWin* ownWin = frame->FindCmdFileWin(own.c_str());
  TCFWin* otherWin = frame->FindCmdFileWin(other.c_str());
  ASSERT_TRUE(ownWin && otherWin);
  // Binds the first command file to the channel; the second stays unbound and must not be
  // rechecked.
  ownWin->Channel(win->Number());
  const TEditHooks::Hook saved = TEditHooks::hooks[TEditHooks::SyntaxRecheck];
  // Notes the view in place of a real syntax check.
  TEditHooks::hooks[TEditHooks::SyntaxRecheck] = [](TViewWin* view, int, int) {
    rechecked.push_back(view);
    return 1;
  };
  struct Case {
    DWORD type;
    DWORD answer;
    // Types 1 and 5 answer 1 and cause a recheck; types 4 and 6 answer 0 and cause none.
    bool rechecks;
  } cases[] = {{1, 1, true}, {5, 1, true}, {4, 0, false}, {6, 0, false}};
  for (const Case& c : cases) {
    rechecked.clear();
    EXPECT_EQ(c.answer, link->Notify(c.type, 0, 0)) << c.type;
    std::vector<TViewWin*> expected;
    // Compared with its order: the channel's input pane first, then the view of the bound command
    // file.
    if (c.rechecks) expected = {win->InputPane(), ownWin->GetActiveView()};
    EXPECT_EQ(expected, rechecked) << c.type;
  }
  TEditHooks::hooks[TEditHooks::SyntaxRecheck] = saved;
  EXPECT_EQ(TChannelDocLink::LinkReady, link->State()) << "a notification leaves the state";
}

// A command-file window has no link of its own: the answer depends on the channel it is bound to
// and on the state of that channel's link at the moment of asking.
TEST_F(DocLink, ACommandFileWindowHasTheDocumentLinkOfItsChannel) {
  std::string path = WriteBenchFile(folder, "linked.cmd", "EXA;\r\n");
  ASSERT_TRUE(frame->OpenCmdFile(path.c_str(), 0, nullptr, 1, 0));
  TCFWin* cmd = frame->FindCmdFileWin(path.c_str());
  ASSERT_TRUE(cmd);
  EXPECT_EQ(0, cmd->HasDocumentLink()) << "no channel";
  cmd->Channel(win->Number());
  EXPECT_EQ(1, cmd->HasDocumentLink());
  EXPECT_EQ(1, win->HasDocumentLink());
  link->ShutDown();
  EXPECT_EQ(0, cmd->HasDocumentLink()) << "the link is down";
  // No new binding is needed; the window sees the restarted link by itself.
  link->Start();
  EXPECT_EQ(1, cmd->HasDocumentLink());
}

TEST_F(DocLink, AKeywordFromTheExchangeIsCutToThePendingRecord) {
  win->Records().dde.reserved0 = 1;
  std::string word(3000, 'K');
  std::string command = "<" + word + ";";
  Output({command.c_str(), "NOT ACCEPTED"});
  win->Host().DocLink().ErrorReplyLine("NOT ACCEPTED", 0);
  ASSERT_TRUE(link->Pending());
  // A copy, because the timer empties the pending record and the text is compared again after it.
  const std::string kept = link->Pending()->text;
  // The output pane may hold less of the line than the exchange sent; what
  // the record keeps is never more than its field.
  EXPECT_LE(kept.size(), 2047u);
  EXPECT_EQ(std::string(kept.size(), 'K'), kept);
  EXPECT_EQ(1, win->Timer(TChannelDocLink::LookUpTimer));
  // The driver gets the keyword exactly as the record kept it.
  EXPECT_EQ(kept, Driver()->word);
}

TEST_F(DocLink, FetchesGoThroughTheLibraryToTheDestinationFile) {
  TdRecord* state = Driver();
  char path[MAX_PATH] = "C:\\fetched\\exidp.pcm";
  // Hides the fixture's docs: here it is the channel's own link as the host offers it.
  TDocLink& docs = win->Host().DocLink();
  EXPECT_EQ(1, docs.FetchDocument("EXIDP", path, sizeof path));
  EXPECT_EQ(1, state->fetches);
  EXPECT_EQ("EXIDP", state->fetchDocument);
  EXPECT_EQ(path, state->fetchDestination);
  EXPECT_EQ(1, docs.FetchFile("filelist.xml", path)) << "the grammar catalogue's fetch";
  EXPECT_EQ("filelist.xml", state->fetchDocument);
  state->fetchAnswer = 2;
  // The library's error 2 becomes a plain 0 for the caller.
  EXPECT_EQ(0, docs.FetchDocument("EXIDP", path, sizeof path));
  EXPECT_EQ(0, docs.FetchFile("filelist.xml", path));
  EXPECT_EQ(0, docs.FetchDocument(nullptr, path, sizeof path));
  EXPECT_EQ(0, docs.FetchDocument("EXIDP", nullptr, 0));
  // Two fetches that succeeded and two that the driver refused. The two calls with a null argument
  // ended before reaching it.
  EXPECT_EQ(4, state->fetches) << "no fetch without a text or a destination";
}

TEST_F(DocLink, LibraryErrorsBecomeStatusPrompts) {
  struct Row {
    int code;
    const char* prompt;
  } rows[] = {
      {2, "Test driver bltest has not found any documents with specified text."},
      {3, "Test driver bltest is busy."},
      {4, "Test driver bltest cannot be started or located."},
      {7, "No documentation browser loaded."},
      {10, "The name of the book is invalid."},
      {12, "Test driver bltest not yet ready -please retry."},
      {5, ""},
      {0, ""},
  };
  TdRecord* state = Driver();
  for (const Row& row : rows) {
    // Cleared for each row, so an empty text shows that the code produced no prompt, not that an
    // old one was missed.
    frame->statusBar->szTimeText[0] = 0;
    state->requestAnswer = row.code;
    // The code comes back unchanged whether or not a prompt is shown for it.
    EXPECT_EQ(row.code, link->RequestDocument("EXIDP", 0, 0, 7)) << row.code;
    EXPECT_STREQ(row.prompt, frame->statusBar->szTimeText) << row.code;
  }
}

TEST_F(DocLink, AResultTheBrowserReportsLaterIsShownToo) {
  // The driver accepts the request and finds nothing 50 ms later.
  TdRecord* state = Driver();
  state->mode = TD_DONE_LATER;
  state->laterMs = 50;
  state->finishCode = 2;
  frame->statusBar->szTimeText[0] = 0;
  EXPECT_EQ(0, link->RequestDocument("EXIDP", 0, 0, 7));
  EXPECT_STREQ("", frame->statusBar->szTimeText) << "accepted";
  // The later result arrives through the message loop, so messages are pumped until the text
  // appears. Ten seconds are a limit for a slow machine; the driver needs about 50 ms.
  EXPECT_TRUE(PumpUntil([&] { return frame->statusBar->szTimeText[0] != 0; }, 10000));
  EXPECT_STREQ("Test driver bltest has not found any documents with specified text.", frame->statusBar->szTimeText);
}

TEST_F(DocLink, TextTheViewerHandsOverIsPastedIntoTheInputLine) {
  const char text[] = "CRE:DEV=X;extra";
  // Data from the viewer: its bytes, not a string of its own.
  EXPECT_EQ(1u, DocTestDriverNotifies(2, 10, (DWORD)(DWORD_PTR)text));
  EXPECT_STREQ("CRE:DEV=X;", win->InputPane()->GetDocument()->GetLinePtr(0));
  // What the link does not know it answers with 0.
  EXPECT_EQ(0u, DocTestDriverNotifies(9, 0, 0));
}

TEST_F(DocLink, TheFramesBrowserCommandActivatesTheActiveChannelsBrowser) {
  TdRecord* state = Driver();
  EXPECT_EQ(0, docs.ActivateBrowser());
  EXPECT_EQ(0, state->lastActivate) << "started and brought to the front";
  // The hidden frame shows no box; the library's error is the answer.
  state->activateAnswer = 4;
  // The library's error is passed on as it is, not turned into 0 or 1.
  EXPECT_EQ(4, docs.ActivateBrowser());
}

TEST_F(DocLink, PluginRequestsSwapCategoriesThirteenAndFourteen) {
  TdRecord* state = Driver();
  struct Row {
    DWORD type;
    DWORD category;
  } rows[] = {{13, 14}, {14, 13}, {8, 8}};
  // 13 arrives as 14 and 14 as 13, while 8 passes unchanged.
  for (const Row& row : rows) {
    EXPECT_EQ(0, PLShowDoc2(win->Number(), "EXIDP", 0, row.type)) << row.type;
    EXPECT_EQ(row.category, state->category) << row.type;
  }
  // A plug-in's number in a text field reaches no driver as a text.
  EXPECT_EQ(0, PLShowDoc2(win->Number(), "EXIDP", 5, 7));
  EXPECT_EQ("", state->faultCode);
}

TEST_F(DocLink, AtLinesOpenTheProgramsHelpAtTheLettersContext) {
  struct Row {
    // "@l" gives the same context as "@L", and leading blanks are skipped. "@LOOP" has a context
    // of its own, so the whole word is looked at and not just its first letter.
    const char* line;
    ULONG_PTR context;
  } rows[] = {{"@L", 1457}, {"@l", 1457}, {"  @LOOP 3", 406}, {"@/", 1464}};
  for (const Row& row : rows) {
    CtrlF1OnInput(row.line, 1);
    // Zeroed first, so no field holds a chance value if nothing was recorded.
    TPxHelpRequest help = {};
    ASSERT_TRUE(PxLastHelp(&help)) << row.line;
    EXPECT_EQ((UINT)HELP_CONTEXT, help.command) << row.line;
    EXPECT_EQ(row.context, help.data) << row.line;
  }
  EXPECT_EQ(0, Driver()->requests) << "help, not the browser";
}

// What the document-type dialog showed, read while it runs; then the
// dialog is answered.
struct TDialogLook {
  std::string first;
  int count = 0;
  bool okEnabled = false;
  std::vector<std::string> types;
  int pick = -1;  // the keyword to take; -1 cancels
  int type = 0;   // the type box's item it is taken with; -1 keeps the shown one
  std::string shownType;  // the box's text once the keyword was selected
} Look;

// The dialog is modal and blocks the test, so it is read and answered from a timer that the
// dialog's own message loop runs. Until the window exists the function returns and the next tick
// tries again.
void CALLBACK LookAtDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = FindWindowA(nullptr, "Tellarc - Documentation");
  if (!dialog) return;
  // Stopped at once, so a later tick cannot answer the dialog a second time.
  KillTimer(nullptr, id);
  HWND list = GetDlgItem(dialog, TBModDlg::IdKeywords);
  Look.count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  char text[300] = "";
  SendMessageA(list, LB_GETTEXT, 0, (LPARAM)text);
  Look.first = text;
  // Read before anything is selected by the test, so it is the state in which the dialog opened.
  Look.okEnabled = IsWindowEnabled(GetDlgItem(dialog, TBModDlg::IdOk)) != 0;
  HWND types = GetDlgItem(dialog, TBModDlg::IdTypes);
  for (int i = 0; i < (int)SendMessageA(types, CB_GETCOUNT, 0, 0); ++i) {
    SendMessageA(types, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
    Look.types.push_back(text);
  }
  if (Look.pick < 0) {
    // Posted, so this function has returned before the dialog begins to close.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  SendMessageA(list, LB_SETCURSEL, (WPARAM)Look.pick, 0);
  // Setting the selection by message raises no notification; without this one the dialog would not
  // adjust the type box to the keyword.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(TBModDlg::IdKeywords, LBN_SELCHANGE), (LPARAM)list);
  // With no type selected the next call fails and writes nothing, so the text is emptied to keep
  // an old one from being taken for the answer.
  text[0] = 0;
  SendMessageA(types, CB_GETLBTEXT, (WPARAM)SendMessageA(types, CB_GETCURSEL, 0, 0), (LPARAM)text);
  Look.shownType = text;
  if (Look.type >= 0) {
    // Item numbers of the type box, not categories: item 0 is any type and item 3 the operational
    // instructions.
    SendMessageA(types, CB_SETCURSEL, (WPARAM)Look.type, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(TBModDlg::IdTypes, CBN_SELCHANGE), (LPARAM)types);
  }
  PostMessageA(dialog, WM_COMMAND, TBModDlg::IdOk, 0);
}

TEST_F(DocLink, TheDocumentTypeDialogOverPromptsOffersNoKeyword) {
  Output({"<", "<", "<"});
  // The record outlives a test, so it is reset before each dialog. In its default state it
  // cancels.
  Look = TDialogLook();
  // Started before the dialog opens, since the next call returns only when the dialog has ended.
  SetTimer(nullptr, 0, 50, LookAtDialog);
  EXPECT_EQ(0, TDocumentation::ChooseDocument(win->OutputPane()));
  EXPECT_EQ(1, Look.count);
  // A placeholder takes the single line of the list, and the disabled OK button keeps it from
  // being looked up.
  EXPECT_EQ("<no keyword available>", Look.first);
  EXPECT_FALSE(Look.okEnabled);
  // The test driver knows document kinds, not job procedures.
  EXPECT_EQ((std::vector<std::string>{"Any document type", "Command Descriptions", "Printout Descriptions",
                                      "Operational Instructions", "Manual Pages"}),
            Look.types);
  EXPECT_EQ(0, Driver()->requests);
}

TEST_F(DocLink, TheDocumentTypeDialogLooksUpTheChosenKeywordAnyTypeAsThirteen) {
  Output({"<EXIDP;", "EXCHANGE IDENTITY DATA", "<"});
  win->OutputPane()->ScrollCaretIntoView();
  Look = TDialogLook();
  // Item 0 is the command and item 1 the heading of its printout. The type stays at its default,
  // item 0, which is any type.
  Look.pick = 1;
  SetTimer(nullptr, 0, 50, LookAtDialog);
  EXPECT_EQ(1, TDocumentation::ChooseDocument(win->OutputPane()));
  EXPECT_EQ("EXIDP", Look.first);
  EXPECT_TRUE(Look.okEnabled);
  ASSERT_EQ(1, Driver()->requests);
  EXPECT_EQ("EXCHANGE IDENTITY DATA", Driver()->word);
  // Any type goes out as category 13, although the box's item is 0.
  EXPECT_EQ(13u, Driver()->category);
}

TEST_F(DocLink, TheDocumentTypeDialogRemembersThePrintoutTypeChosenLast) {
  Output({"<EXIDP;", "EXCHANGE IDENTITY DATA", "<"});
  win->OutputPane()->ScrollCaretIntoView();
  // Static, so a choice made in an earlier dialog would carry over into this test.
  TBModDlg::lastType = 0;
  // The rows build on one another and their order matters. The second takes the printout as item
  // 3, category 6, and the third finds that type offered. A command in the fourth and any type in
  // the fifth leave the memory alone, so the sixth still shows the instructions.
  struct Case {
    int pick, type;
    const char* shown;
    unsigned category;
  } cases[] = {
      {1, -1, "Printout Descriptions", 8},
      {1, 3, "Printout Descriptions", 6},     // taken as an instruction
      {1, -1, "Operational Instructions", 6},  // and offered so the next time
      {0, -1, "Command Descriptions", 7},      // a command keeps its own
      {1, 0, "Operational Instructions", 13},  // any type is not remembered
      {1, -1, "Operational Instructions", 6},
  };
  int requests = 0;
  for (const Case& c : cases) {
    Look = TDialogLook();
    Look.pick = c.pick;
    Look.type = c.type;
    SetTimer(nullptr, 0, 50, LookAtDialog);
    EXPECT_EQ(1, TDocumentation::ChooseDocument(win->OutputPane()));
    EXPECT_EQ(c.shown, Look.shownType) << c.pick << " " << c.type;
    // One look-up per dialog; a missing or doubled one stops the test here, before its category is
    // compared.
    ASSERT_EQ(++requests, Driver()->requests);
    EXPECT_EQ(c.category, Driver()->category) << c.pick << " " << c.type;
  }
  // A job procedure is offered as an instruction by a browser without them.
  TBModDlg::lastType = DocJobProcedures;
  Look = TDialogLook();
  Look.pick = 1;
  Look.type = -1;
  SetTimer(nullptr, 0, 50, LookAtDialog);
  EXPECT_EQ(1, TDocumentation::ChooseDocument(win->OutputPane()));
  EXPECT_EQ("Operational Instructions", Look.shownType);
  // The remembered type itself is replaced, not merely shown differently.
  EXPECT_EQ(DocInstructions, TBModDlg::lastType);
  // Put back, so the other tests start with nothing remembered.
  TBModDlg::lastType = 0;
}

// ------------------------------------------------------------ pictures

class DocLinkPictures : public TShotCase, public DocLink {};
// A timer callback gets no object, so the running test is reached through this pointer. It is set
// just for the time the dialog is open.
DocLinkPictures* Shooter = nullptr;

void CALLBACK ShootDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = FindWindowA(nullptr, "Tellarc - Documentation");
  if (!dialog) return;
  KillTimer(nullptr, id);
  TShotCase::Paint(dialog);
  TShotCase::Settle();
  if (Shooter) Shooter->Shot(dialog, "doclink-dialog");
  // Cancelled once the picture is taken, so no look-up follows.
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

// Not a test: the pictures that scripts/doclink-shots.sh takes under Xvfb,
// as QV_SHOT_FOLDER\doclink-*.bmp: a printout line of a channel's output
// as a link under the hand cursor, a hover tip with a command's full name
// over the input line, and the document-type dialog over the output.
TEST_F(DocLinkPictures, DISABLED_Pictures) {
  if (!Shooting()) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  Output({"<EXIDP;", "EXCHANGE IDENTITY DATA", "IDENTITY  NODE-A", "END", "<ALLIP;", "*** ALARM 12 A1/APT \"NODE-A\"",
          "CP FAULT", "END", "<CRE:DEV=X;", "NOT ACCEPTED", "FAULT CODE 12", "<"});
  HWND shown = frame->Handle();
  TShotCase::Paint(shown);
  TShotCase::Settle();

  TViewWin* output = win->OutputPane();
  win->Records().dde.fastMachine = 1;
  SendMessageA(output->Handle(), WM_SETFOCUS, 0, 0);
  int line = -1;
  // Found by its text, as the number of lines above it is not fixed; -1 means that it is missing
  // and ends the test.
  for (int i = 0; i < output->GetDocument()->GetLineCount(); ++i)
    if (!strcmp(output->GetDocument()->GetLinePtr(i), "EXCHANGE IDENTITY DATA")) line = i;
  ASSERT_GE(line, 0);
  POINT mouse = {output->ColumnToX(4), output->LineToY(line) + 4};
  SendMessageA(output->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(mouse.x, mouse.y));
  TShotCase::Paint(shown);
  TShotCase::Settle();
  // The screen has no cursor in it: the hand is drawn where the mouse is.
  HDC dc = GetDC(output->Handle());
  ICONINFO hand = {};
  // GetIconInfo creates copies of the cursor's bitmaps, and the caller has to delete them.
  GetIconInfo(TViewWin::HandCursor(), &hand);
  // A black-and-white cursor: its mask over its picture, one below the other.
  HDC masks = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(masks, hand.hbmMask);
  // The hot spot, not the bitmap's corner, has to lie on the mouse position.
  const int x = mouse.x - (int)hand.xHotspot, y = mouse.y - (int)hand.yHotspot;
  // The upper 32 rows of the mask cut the hand's shape out of the picture, and the lower 32 are
  // then drawn into the hole. The order of the two calls matters.
  BitBlt(dc, x, y, 32, 32, masks, 0, 0, SRCAND);
  BitBlt(dc, x, y, 32, 32, masks, 0, 32, SRCINVERT);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(masks, old);
  DeleteDC(masks);
  // GDI may collect drawing calls; this puts them on the screen before the picture is taken.
  GdiFlush();
  ReleaseDC(output->Handle(), dc);
  TShotCase::Settle();
  if (hand.hbmMask) DeleteObject(hand.hbmMask);
  // A black-and-white cursor has no colour bitmap, so this handle may be null.
  if (hand.hbmColor) DeleteObject(hand.hbmColor);
  Shot(shown, "doclink-link");
  SendMessageA(output->Handle(), WM_KILLFOCUS, 0, 0);

  TViewWin* input = win->InputPane();
  input->SetLineText(0, "CRE:DEV=X;");
  TShotCase::Paint(shown);
  TShotCase::Settle();
  POINT tip = {input->ColumnToX(1), input->LineToY(0) + 4};
  // The tip is placed in screen coordinates, while the view answers in its own.
  ClientToScreen(input->Handle(), &tip);
  input->OpenToolTip(tip.x - 6, tip.y + 12, "CREATE DEVICE");
  TShotCase::Settle();
  Shot(shown, "doclink-hover");
  input->CloseToolTip();

  Shooter = this;
  SetTimer(nullptr, 0, 100, ShootDialog);
  TDocumentation::ChooseDocument(output);
  Shooter = nullptr;
  // The link, the hover tip and the dialog; the dialog's picture was added by the timer callback.
  EXPECT_EQ(3u, taken.size());
}

// The same frame and channel without a browser selected; the driver library is loaded but no link
// reaches it.
class NoBrowser : public DocLink {
 protected:
  void SetUp() override { Begin(nullptr); }
};

TEST_F(NoBrowser, TheLinkWaitsForABrowserAndAnswersSeven) {
  EXPECT_EQ(TChannelDocLink::Started, link->State()) << "no driver: the library answers 7 and the link waits";
  EXPECT_EQ(0, link->Ready());
  frame->statusBar->szTimeText[0] = 0;
  // The link did start, yet the answer is the same 7 that a link that was shut down gives.
  EXPECT_EQ(7, link->RequestDocument("EXIDP", 0, 0, 7));
  EXPECT_STREQ("No documentation browser loaded.", frame->statusBar->szTimeText);
  EXPECT_EQ(1, link->ActivateDocBrowser(0)) << "not ready";
  EXPECT_EQ("", docs.BrowserName(win->Number()));
  // Filled beforehand, so a buffer left untouched would be noticed.
  char text[100] = "x";
  EXPECT_EQ(1, link->BrowserError(text, sizeof text));
  EXPECT_STREQ("Browser driver cannot be loaded", text);
}

}  // namespace
