// The main frame's channel lifecycle: a failed open reports with "Select
// New" and leaves the channel and the model there were; "Select New" then
// Cancel leaves no channel; the automatic refresh at an open reports its
// failures once; the recent channels keep a deleted file's entry; a close
// that fails keeps the frame; the panes, the tool bar and the activity
// mark.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "pxtest_answer.h"
#include "pxtest_program.h"
#include "xddoc.h"
#include "xdframe.h"
#include "xdframepeer.h"
#include "xdnodes.h"
#include "xdprefs.h"
#include "xdres.h"

namespace {

// The session as the frame uses it, recorded; it opens what it is told to.
class TLifecycleSession : public CMMLSession {
 public:
  BOOL Create(CWnd*) override { return TRUE; }
  // The path is recorded and the answer is fileChannel whatever the path says. A null fileChannel
  // plays a file that gives no channel.
  NCHANNEL SelectChannelFile(const char* path) override {
    selectedFiles.push_back(path);
    return fileChannel;
  }
  NCHANNEL SelectChannel() override {
    ++picks;
    return picked;
  }
  // An attempt is recorded before its outcome is known, so a refused open counts in opened too.
  // While a channel is open the call fails without using up a scripted result; otherwise the front
  // of openResults is taken, and an empty list means success. The channel becomes the open one on
  // success alone.
  COpResult OpenChannel(NCHANNEL channel) override {
    opened.push_back(channel);
    if (open) return COpResult(kOpMmlError, "A channel is already open. Please close and then try again.");
    COpResult result = openResults.empty() ? COpResult(kOpOk) : openResults.front();
    if (!openResults.empty()) openResults.erase(openResults.begin());
    if (result.Succeeded()) open = channel;
    return result;
  }
  // The name follows the handle, 0x77 giving EXCH2 and everything else EXCH1, so a frame caption
  // tells which channel was opened last.
  CString GetChannelName() override { return open == (NCHANNEL)0x77 ? "EXCH2" : "EXCH1"; }
  NCHANNEL GetChannel() const override { return open; }
  // Failed attempts count in closes as well. A failing closeResult returns before open is cleared,
  // so the channel stays open, as the close tests expect.
  COpResult CloseChannel() override {
    ++closes;
    if (!closeResult.Succeeded()) return closeResult;
    open = nullptr;
    return COpResult(kOpOk);
  }
  // The answer is 2 even while no channel is open, so a count of 0 read from the frame is the
  // frame's own doing.
  int GetSpgCount() const override { return 2; }
  CString GetChannelFileName() override { return fileName.c_str(); }
  COpResult ShowChannelProperties() override {
    ++sheets;
    return sheetResult;
  }

  std::vector<std::string> selectedFiles;
  std::vector<NCHANNEL> opened;
  // Results for the coming opens, the first one used first. A test that expects a retry to succeed
  // scripts the failure alone and lets the list run empty.
  std::vector<COpResult> openResults;
  // The handles are made-up values that this session compares and hands on but does not
  // dereference.
  NCHANNEL fileChannel = (NCHANNEL)0x55;
  // What the channel selection returns; null plays a user who cancels it.
  NCHANNEL picked = nullptr;
  NCHANNEL open = nullptr;
  int picks = 0;
  int closes = 0;
  int sheets = 0;
  COpResult sheetResult = COpResult(kOpOk);
  COpResult closeResult = COpResult(kOpOk);
  std::string fileName = "C:\\channels\\exch1.chn";
};

// The text comes from the window itself, not from the frame object. A caption of more than 255
// characters would be cut, and a failed read gives an empty string.
std::string Caption(HWND wnd) {
  char text[256] = "";
  GetWindowTextA(wnd, text, sizeof text);
  return text;
}

class FrameLifecycle : public ::testing::Test {
 protected:
  // The splash flag is static, so it has to be set before a test makes its frame. The null entry
  // name removes the whole MRU section, because LoadFrame would otherwise read the channels an
  // earlier case left behind.
  void SetUp() override {
    CMainFrame::s_showSplash = FALSE;
    // Each case starts with a list of its own.
    app.WriteProfileString("MRU", nullptr, nullptr);
  }
  // The flag outlives the fixture, so it is put back for tests that run later in the same process.
  void TearDown() override { CMainFrame::s_showSplash = TRUE; }
  CWinApp app{"Xferdesk lifecycle test"};
};

TEST_F(FrameLifecycle, FailedOpenReportsAndKeepsTheChannelAndModel) {
  TLifecycleSession session;
  // The session is declared before the frame that is given its address, so it is destroyed after
  // it.
  CMainFrame own(&session);
  ASSERT_TRUE(own.LoadFrame(IDR_MAINFRAME));
  CMainFrame* frame = &own;
  // The code of the result picks the summary sentence, while the reason text is passed through
  // unchanged; the box has to show both.
  struct Case {
    const char* what;
    int code;
    const char* summary;
  } cases[] = {
      {"wrong target type", 16, "Error when opening the channel."},
      {"login failed", 2, "The channel could not be opened."},
  };
  for (const Case& c : cases) {
    // The list is replaced in each round, so exactly one open fails. The failure leaves no channel
    // open, and the next case can use the same frame.
    session.openResults = {COpResult(c.code, "the reason")};
    DialogAnswerer answerer({{IDOK}}, IDOK);
    EXPECT_FALSE(frame->OpenChannel((NCHANNEL)0x55)) << c.what;
    ASSERT_EQ(1u, answerer.Used()) << c.what;
    std::string text = answerer.Texts()[0];
    EXPECT_NE(std::string::npos, text.find(c.summary)) << c.what << ": " << text;
    EXPECT_NE(std::string::npos, text.find("the reason")) << c.what << ": " << text;
    EXPECT_EQ(nullptr, session.GetChannel()) << c.what;
    EXPECT_EQ("Xferdesk - No Channel", Caption(frame->m_hWnd)) << c.what;
    // The session would say 2 here, so 0 shows that the frame does not take a count from it after
    // a failed open.
    EXPECT_EQ(0, frame->GetSpgCount()) << c.what;
    EXPECT_EQ(0, frame->GetRecentList().GetSize()) << c.what << ": only an opened channel is recent";
  }
  EXPECT_EQ(0, session.picks) << "Close does not ask for another channel";
  frame->DestroyWindow();
}

// The program's frame and document: a second open while the first channel
// is open fails and the first channel's model stays, the same objects.
TEST_F(FrameLifecycle, FailedOpenLeavesTheOpenChannelsModel) {
  xdtest::TFrameOnEmulator peer("Xferdesk lifecycle model", xdtest::IoGroupOptions());
  peer.Open("xdlife-model.chn");
  // An ASSERT that fails inside Open returns from Open alone. This check ends the test before it
  // uses a document or frame that is not ready.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  CExchangeObject* root = peer.doc->GetRoot();
  ASSERT_EQ(1, root->GetChildCount());
  CFsObject* node = root->GetChildAt(0);
  // A channel without settings has one SPG.
  ASSERT_EQ(1, node->GetChildCount()) << "the SPG node";
  // A mark of this model: a new node would never have been read.
  node->MarkRefreshed();
  // The title is kept before the second attempt, to be compared with the one after it.
  const std::string title = Caption(peer.frame->m_hWnd);
  EXPECT_EQ("Xferdesk - EXCH1", title);
  // Another channel's file: refused before it is reached.
  const std::string second = BesideTest("xdlife-second.chn");
  ASSERT_TRUE(WriteMmlChannelFile(second, "EXCH2", 1, 0, 1));
  // The answerer has to be in place before the open, since the report is modal and would otherwise
  // wait for a user.
  DialogAnswerer answerer({{IDOK}}, IDOK);
  EXPECT_FALSE(peer.frame->OpenChannelFile(second.c_str()));
  ASSERT_EQ(1u, answerer.Used());
  EXPECT_NE(std::string::npos, answerer.Texts()[0].find("A channel is already open.")) << answerer.Texts()[0];
  ASSERT_EQ(1, root->GetChildCount());
  EXPECT_EQ(node, root->GetChildAt(0)) << "the same node object";
  // The same address alone could also belong to a new node put where the old one was freed. A node
  // that was never read has the age -1, so the mark set above rules that out.
  EXPECT_NE(-1, root->GetChildAt(0)->GetAge()) << "the model there was";
  EXPECT_EQ(1, node->GetChildCount());
  EXPECT_EQ(title, Caption(peer.frame->m_hWnd));
  EXPECT_NE(nullptr, peer.frame->GetSession().GetChannel()) << "the first channel stays open";
}

// The report is answered with "Select New" in both cases, and what the selection returns decides
// the rest. Null stops after the one open of 0x55; 0x77 leads to a second open, which makes two
// entries in opened.
TEST_F(FrameLifecycle, SelectNewAsksAgainAndCancelLeavesNoChannel) {
  struct Case {
    const char* what;
    NCHANNEL picked;
    const char* title;
    size_t opens;
  } cases[] = {
      {"cancelled", nullptr, "Xferdesk - No Channel", 1},
      {"another picked", (NCHANNEL)0x77, "Xferdesk - EXCH2", 2},
  };
  for (const Case& c : cases) {
    TLifecycleSession session;
    // Just the first open is scripted to fail. The second finds the list empty and succeeds, so
    // the case with another channel ends with EXCH2 in the title.
    session.openResults = {COpResult(kOpMmlError, "Unable to verify connection.")};
    session.picked = c.picked;
    CMainFrame frame(&session);
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    {
      // The second button of the report ("Select New") ends it with 10.
      DialogAnswerer answerer({{IDCANCEL}}, IDOK);
      frame.OpenChannel((NCHANNEL)0x55);
      ASSERT_EQ(1u, answerer.Used()) << c.what;
      EXPECT_NE(std::string::npos, answerer.Texts()[0].find("Unable to verify connection.")) << c.what;
    }
    EXPECT_EQ(1, session.picks) << c.what << ": the channel selection again";
    EXPECT_EQ(c.opens, session.opened.size()) << c.what;
    // One comparison serves both cases: a cancelled selection has picked null, and the session
    // must then have no channel.
    EXPECT_EQ(c.picked, session.GetChannel()) << c.what;
    EXPECT_EQ(c.title, Caption(frame.m_hWnd)) << c.what;
    frame.DestroyWindow();
  }
}

TEST_F(FrameLifecycle, AutomaticRefreshReportsItsFailuresOnce) {
  TMmlEmulatorOptions options = xdtest::IoGroupOptions();
  // Neither SPG can list its drives.
  options.ioGroup.refusedVerbs = {"INFIP"};
  xdtest::TFrameOnEmulator peer("Xferdesk lifecycle refresh", options);
  // The automatic refresh runs as part of the open, so it is switched on before Open is called.
  peer.autoUpdate = true;
  // The reports, not the Working dialog.
  DialogAnswerer answerer({}, IDOK, "Xferdesk");
  peer.Open("xdlife-refresh.chn");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // The refresh gathers what went wrong and shows it in one box, a heading followed by the SPG's
  // name and its failure, instead of a box for each refusal.
  ASSERT_EQ(1u, answerer.Used()) << "one report";
  std::string text = answerer.Texts()[0];
  EXPECT_NE(std::string::npos, text.find(CMainFrame::kRefreshErrors)) << text;
  EXPECT_NE(std::string::npos, text.find("SPG_0: ")) << text;
  // The command did reach the emulator, so the report comes from its refusal and not from a
  // refresh that failed earlier.
  EXPECT_TRUE(peer.WasSent("INFIP:FCLASS=DEV;"));
  EXPECT_FALSE(peer.frame->GetSession().IsBusy()) << "the operation ended";
  // The model stands, with its SPG nodes, whatever the refresh found.
  ASSERT_EQ(1, peer.doc->GetRoot()->GetChildCount());
  EXPECT_EQ(1, peer.doc->GetRoot()->GetChildAt(0)->GetChildCount());
}

// The counterpart of the refresh test: autoUpdate is left as the helper sets it. Other commands
// may be sent during the open, so the search is for the one verb that lists the drives.
TEST_F(FrameLifecycle, AutomaticRefreshOffReadsNothing) {
  xdtest::TFrameOnEmulator peer("Xferdesk lifecycle no refresh", xdtest::IoGroupOptions());
  DialogAnswerer answerer({}, IDOK, "Xferdesk");
  peer.Open("xdlife-norefresh.chn");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_EQ(0u, answerer.Used());
  for (const std::string& sent : peer.Sent()) EXPECT_EQ(std::string::npos, sent.find("INFIP")) << sent;
}

TEST_F(FrameLifecycle, RecentChannelsKeepADeletedFilesEntry) {
  const std::string file = BesideTest("xdlife-recent.chn");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the frame looks for it. Its content does not matter, as the recorded session does not
  // read it.
  std::ofstream(file) << "[channel]\n";
  const std::string gone = BesideTest("xdlife-gone.chn");
  // A file left from an earlier run would turn the missing entry into an existing one.
  DeleteFileA(gone.c_str());
  // The entries must be in the profile before LoadFrame, which is when the frame reads them.
  app.WriteProfileString("MRU", "File1", gone.c_str());
  app.WriteProfileString("MRU", "File2", file.c_str());
  TLifecycleSession session;
  // The session reports the same path as the File2 entry, so a successful open moves that entry up
  // instead of adding a third.
  session.fileName = file;
  CMainFrame frame(&session);
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  ASSERT_EQ(2, frame.GetRecentList().GetSize()) << "read as the frame is made";
  {
    DialogAnswerer answerer({}, IDOK);
    frame.SendMessage(WM_COMMAND, ID_RECENT_FIRST);
    ASSERT_EQ(1u, answerer.Used());
    EXPECT_EQ("The file '" + gone + "' could not be found.", answerer.Texts()[0]);
  }
  // The frame notices the missing file by itself: the session was not asked to select it.
  EXPECT_TRUE(session.selectedFiles.empty());
  ASSERT_EQ(2, frame.GetRecentList().GetSize()) << "the entry stays";
  EXPECT_STREQ(gone.c_str(), frame.GetRecentList()[0]);
  {
    // A file that gives no channel.
    session.fileChannel = nullptr;
    // The file exists this time, so the session is asked, and its null channel gives the other
    // message. The entry stays in the list after this failure too, as the next command uses the
    // same position.
    DialogAnswerer answerer({}, IDOK);
    frame.SendMessage(WM_COMMAND, ID_RECENT_FIRST + 1);
    ASSERT_EQ(1u, answerer.Used());
    EXPECT_EQ("The file '" + file + "' could not be opened.\n", answerer.Texts()[0]);
  }
  session.fileChannel = (NCHANNEL)0x55;
  frame.SendMessage(WM_COMMAND, ID_RECENT_FIRST + 1);
  EXPECT_EQ("Xferdesk - EXCH1", Caption(frame.m_hWnd));
  ASSERT_EQ(2, frame.GetRecentList().GetSize());
  // The list was gone, file and is now file, gone, still with two entries.
  EXPECT_STREQ(file.c_str(), frame.GetRecentList()[0]) << "the opened channel first";
  // The profile is read after the window has gone, to see that the new order was stored and not
  // just kept in memory.
  frame.DestroyWindow();
  EXPECT_STREQ(file.c_str(), app.GetProfileString("MRU", "File1"));
  EXPECT_STREQ(gone.c_str(), app.GetProfileString("MRU", "File2"));
  DeleteFileA(file.c_str());
}

TEST_F(FrameLifecycle, CloseThatFailsKeepsTheFrame) {
  TLifecycleSession session;
  CMainFrame* frame = new CMainFrame(&session);
  ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
  // The handle is kept apart from the object, because IsWindow can be asked about it after the
  // window is destroyed without touching the frame.
  HWND window = frame->m_hWnd;
  frame->OpenChannel((NCHANNEL)0x55);
  ASSERT_EQ("Xferdesk - EXCH1", Caption(window));
  session.closeResult = COpResult(kOpMmlError, "busy");
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window)) << "the channel would not close";
  EXPECT_EQ("Xferdesk - EXCH1", Caption(window));
  session.closeResult = COpResult(kOpOk);
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  // The refused close and the successful one each asked the session once.
  EXPECT_EQ(2, session.closes);
}

// A changed channel is opened again from its file once the user agrees;
// a channel that will not close is not opened again.
TEST_F(FrameLifecycle, ChangedChannelPropertiesReopenTheChannel) {
  // Each row gives the sheet's result, the answer to the question and the result of the close,
  // then what must follow. With "close fails" the question is the first box and the failure the
  // second, one close is tried, and no file is selected again.
  struct Case {
    const char* what;
    COpResult sheet;
    int answer;
    COpResult close;
    size_t boxes;
    int closes;
    size_t reopened;
    const char* last;  // part of the last box
  } cases[] = {
      {"changed, OK", COpResult(kOpOk), IDOK, COpResult(kOpOk), 1, 1, 1, "Do you want to reopen the channel?"},
      {"changed, Cancel", COpResult(kOpOk), IDCANCEL, COpResult(kOpOk), 1, 0, 0, "'EXCH1' have been changed."},
      {"not changed", COpResult(kOpCancelled), IDOK, COpResult(kOpOk), 0, 0, 0, nullptr},
      {"close fails", COpResult(kOpOk), IDOK, COpResult(kOpMmlError, "busy"), 2, 1, 0, "Unable to open channel"},
  };
  for (const Case& c : cases) {
    TLifecycleSession session;
    CMainFrame frame(&session);
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.OpenChannel((NCHANNEL)0x55);
    // The results are set after the first open, so they affect just the properties command.
    session.sheetResult = c.sheet;
    session.closeResult = c.close;
    // The row's answer goes to the question; the second box of "close fails" gets the default
    // IDOK.
    DialogAnswerer answerer({{c.answer}}, IDOK);
    frame.SendMessage(WM_COMMAND, ID_PREFS_CHANNEL);
    EXPECT_EQ(1, session.sheets) << c.what;
    ASSERT_EQ(c.boxes, answerer.Used()) << c.what;
    if (c.last) {
      EXPECT_NE(std::string::npos, answerer.Texts().back().find(c.last)) << c.what << ": " << answerer.Texts().back();
    }
    EXPECT_EQ(c.closes, session.closes) << c.what;
    EXPECT_EQ(c.reopened, session.selectedFiles.size()) << c.what;
    if (c.reopened) {
      EXPECT_EQ(session.fileName, session.selectedFiles[0]) << c.what;
      // Two opens are the one that set up the case and the one after the close.
      EXPECT_EQ(2u, session.opened.size()) << c.what;
    }
    // This holds in all four rows: the channel was either opened again or not closed at all.
    EXPECT_NE(nullptr, session.GetChannel()) << c.what;
    // A close during the teardown must not meet the failure scripted for the case.
    session.closeResult = COpResult(kOpOk);
    frame.DestroyWindow();
  }
}

// The list's modes with their radio marks, and Up one level in the tree.
TEST_F(FrameLifecycle, ViewModesAndUpOneLevel) {
  xdtest::TFrameOnEmulator peer("Xferdesk lifecycle views", xdtest::IoGroupOptions());
  peer.Open("xdlife-views.chn");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  CXDListView* list = peer.frame->GetListView();
  CXDTreeView* tree = peer.frame->GetTreeView();
  ASSERT_NE(nullptr, list);
  ASSERT_NE(nullptr, tree);
  // Panes are addressed by row and column, so the tree is on the left and the list on the right.
  EXPECT_EQ(list, peer.frame->GetSplitter().GetPane(0, 1));
  EXPECT_EQ(tree, peer.frame->GetSplitter().GetPane(0, 0));
  HMENU menu = CreatePopupMenu();
  // The loops count on the four command ids being consecutive and in the order of styles, so that
  // mode, menu position and list style share one index.
  for (UINT id = ID_VIEW_LARGE_ICONS; id <= ID_VIEW_DETAILS; ++id) AppendMenuA(menu, MF_STRING, id, "mode");
  const LONG styles[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  for (int mode = 0; mode < 4; ++mode) {
    peer.frame->SendMessage(WM_COMMAND, ID_VIEW_LARGE_ICONS + mode);
    EXPECT_EQ(mode, list->GetViewMode());
    EXPECT_EQ(styles[mode], list->GetListCtrl().GetStyle() & LVS_TYPEMASK) << mode;
    // MFC updates a menu's entries when it is about to open. Sending that message sets the marks
    // on this menu without showing it; the one at position mode must be checked and the other
    // three not.
    peer.frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)menu, 0);
    for (int item = 0; item < 4; ++item)
      EXPECT_EQ(item == mode, (GetMenuState(menu, item, MF_BYPOSITION) & MF_CHECKED) != 0) << mode << " " << item;
  }
  DestroyMenu(menu);
  // The SPG node selected, Up one level selects the Ravix node, which has
  // no parent node.
  CFsObject* node = peer.doc->GetRoot()->GetChildAt(0);
  CFsObject* spg = node->GetChildAt(0);
  HTREEITEM spgItem = tree->FindNode(spg);
  ASSERT_NE(nullptr, spgItem);
  tree->GetTreeCtrl().SelectItem(spgItem);
  // This is the state that enables Up one level, so it is asserted before the command is sent.
  ASSERT_TRUE(tree->SelectedHasParent());
  peer.frame->SendMessage(WM_COMMAND, ID_VIEW_UP_ONE_LEVEL);
  EXPECT_EQ(node, tree->GetCurrentObject());
  EXPECT_FALSE(tree->SelectedHasParent()) << "Up one level is disabled there";
}

TEST_F(FrameLifecycle, ToolBarPanesAndActivityMark) {
  TLifecycleSession session;
  CMainFrame frame(&session);
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  // Tool buttons follow their commands while the frame is shown.
  frame.ShowWindow(SW_SHOW);
  CToolBar& bar = frame.GetToolBar();
  ASSERT_NE(nullptr, bar.m_hWnd);
  std::vector<UINT> buttons;
  // Separators have the id 0 and are left out, so the comparison covers the buttons and their
  // order but not the gaps.
  for (int i = 0; i < bar.GetCount(); ++i)
    if (bar.GetItemID(i)) buttons.push_back(bar.GetItemID(i));
  const std::vector<UINT> expected = {ID_CHANNEL_OPEN,     ID_CHANNEL_CLOSE,    ID_VIEW_UP_ONE_LEVEL,
                                      ID_EDIT_COPY_OBJECTS, ID_EDIT_PASTE_OBJECTS, ID_VIEW_MMLCONSOLE,
                                      ID_VIEW_LARGE_ICONS, ID_VIEW_SMALL_ICONS, ID_VIEW_LIST,
                                      ID_VIEW_DETAILS,     ID_HELP_INDEX};
  EXPECT_EQ(expected, buttons);
  // Open while no channel is open, Close while one is.
  frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(bar.IsButtonEnabled(ID_CHANNEL_OPEN));
  EXPECT_FALSE(bar.IsButtonEnabled(ID_CHANNEL_CLOSE));
  EXPECT_STREQ("0 objects selected", frame.GetStatusBar()->GetPaneText(1));
  frame.OpenChannel((NCHANNEL)0x55);
  frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_FALSE(bar.IsButtonEnabled(ID_CHANNEL_OPEN));
  EXPECT_TRUE(bar.IsButtonEnabled(ID_CHANNEL_CLOSE));
  EXPECT_EQ(2, frame.GetSpgCount());

  // The refresh pane for one target: never read, then its age.
  CExchangeObject root("Ravix");
  CRavixNode* node = RebuildExchangeTree(root, "RAVIX", 2);
  frame.SetSelectedObject(node);
  frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_STREQ("1 objects selected", frame.GetStatusBar()->GetPaneText(1));
  EXPECT_STREQ("Never", frame.GetStatusBar()->GetPaneText(2));
  // The age pane depends on the current time, so a clock that moves when told makes its text
  // exact.
  struct TClock : CFsClock {
    int now = 1000000;
    int Now() override { return now; }
  } clock;
  CFsClock::Set(&clock);
  node->MarkRefreshed();
  // That is 10800 + 1500 + 7 = 12307 seconds, shown as 03:25:07. A further 86400 seconds give
  // 98707, which shows the same text because whole days are dropped.
  clock.now += 3 * 3600 + 25 * 60 + 7;
  frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_STREQ("03:25:07", frame.GetStatusBar()->GetPaneText(2));
  clock.now += 24 * 3600;
  frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_STREQ("03:25:07", frame.GetStatusBar()->GetPaneText(2)) << "the clock starts again after 24 hours";
  // The clock is a local object, so it must be taken out before the function ends.
  CFsClock::Set(nullptr);
  frame.SetSelectedObjects({node->GetChildAt(0), node->GetChildAt(1)});
  frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_STREQ("2 objects selected", frame.GetStatusBar()->GetPaneText(1));
  EXPECT_STREQ("", frame.GetStatusBar()->GetPaneText(2)) << "only for one target";
  // The tree is declared after the frame and destroyed before it, so the selection is emptied
  // while its nodes still exist.
  frame.SetSelectedObjects({});

  // Each answer of the exchange turns the mark.
  frame.SendMessage(WM_USER + 11);
  EXPECT_STREQ("x", frame.GetStatusBar()->GetPaneText(3));
  // A second and a third message show that the mark alternates and does not stop at its second
  // form.
  frame.SendMessage(WM_USER + 11);
  EXPECT_STREQ("X", frame.GetStatusBar()->GetPaneText(3));
  frame.SendMessage(WM_USER + 11);
  EXPECT_STREQ("x", frame.GetStatusBar()->GetPaneText(3));
  frame.DestroyWindow();
}

}  // namespace
