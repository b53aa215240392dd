// The file tool's frame, about box and document as the start makes them:
// the frame binds its session and makes the MML console; a channel file
// reaches the session, a missing one or one without a channel is named in
// a message; the printout models are checked together; the splash closes
// by itself with Close hidden; the about box has its caption; the
// document's automation answers "Window", "Quit" and the window's
// "Visible"; while a channel is open the document's objects reach the
// exchange through the frame's command layer.
#include <gtest/gtest.h>
#include <windows.h>
#include <olectl.h>

#include <fstream>
#include <string>
#include <vector>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_answer.h"
#include "pxtest_dispatch.h"
#include "pxtest_program.h"
#include "xdapp.h"
#include "xddoc.h"
#include "xdframe.h"
#include "xdframepeer.h"
#include "xdfsfile.h"
#include "xdmodels.h"
#include "xdres.h"

namespace {

// The session as the frame uses it, recorded.
class TRecordingSession : public CMMLSession {
 public:
  // The call is recorded before the result is returned, so a creation that is made to fail is
  // counted as well.
  BOOL Create(CWnd* frame) override {
    created.push_back(frame);
    return createResult;
  }
  // Hands back whatever the test put into channel; null plays a file in which no channel was
  // found.
  NCHANNEL SelectChannelFile(const char* path) override {
    selected.push_back(path);
    return channel;
  }
  COpResult OpenChannel(NCHANNEL opened) override {
    // The parameter has the same name as the list and hides it, hence the this.
    this->opened.push_back(opened);
    return openResult;
  }
  CString GetChannelName() override { return "EXCH1"; }
  // OpenChannel does not set this handle. A test that needs an open channel sets open itself.
  NCHANNEL GetChannel() const override { return open; }
  // Counts the call and clears the handle, so that GetChannel reports no channel from then on.
  COpResult CloseChannel() override {
    ++closed;
    open = nullptr;
    return COpResult(0);
  }

  std::vector<CWnd*> created;
  std::vector<std::string> selected;
  std::vector<NCHANNEL> opened;
  NCHANNEL open = nullptr;
  int closed = 0;
  BOOL createResult = TRUE;
  NCHANNEL channel = (NCHANNEL)0x1234;
  COpResult openResult = COpResult(0);
};

std::string Caption(HWND wnd) {
  char text[256] = "";
  GetWindowTextA(wnd, text, sizeof text);
  return text;
}

// Runs this thread's message loop until done is true or the limit in milliseconds is over, and
// tells which it was. Posted messages and timers are handled only while messages are being
// dispatched, so a plain wait would never see their effect. The condition is tested before the
// time, so one that already holds succeeds at once.
bool PumpUntil(const std::function<bool()>& done, DWORD limit) {
  DWORD start = GetTickCount();
  while (!done()) {
    // The unsigned difference stays right when the tick count wraps round to 0.
    if (GetTickCount() - start > limit) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Gives up the processor between rounds, so that the wait does not keep it busy.
    Sleep(10);
  }
  return true;
}

class FileToolFrame : public ::testing::Test {
 protected:
  // The switch is static and outlives each test, so TearDown has to set it back for the tests that
  // follow.
  void SetUp() override { CMainFrame::s_showSplash = FALSE; }
  void TearDown() override { CMainFrame::s_showSplash = TRUE; }
  CWinApp app{"Xferdesk frame test"};
};

TEST_F(FileToolFrame, CreationBindsTheSessionAndMakesTheConsole) {
  TRecordingSession session;
  CMainFrame frame(&session);
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  ASSERT_EQ(1u, session.created.size());
  // The session is given the frame itself, and this happens during LoadFrame.
  EXPECT_EQ(&frame, session.created[0]);
  EXPECT_EQ("Xferdesk - No Channel", Caption(frame.m_hWnd));
  ASSERT_NE(nullptr, frame.GetStatusBar());
  EXPECT_EQ(4, frame.GetStatusBar()->GetCount());
  EXPECT_STREQ("0 objects selected", frame.GetStatusBar()->GetPaneText(1));
  EXPECT_STREQ("", frame.GetStatusBar()->GetPaneText(2)) << "never refreshed";
  EXPECT_STREQ("", frame.GetStatusBar()->GetPaneText(3)) << "no activity";
  CMMLConsoleWnd& console = frame.GetConsole();
  ASSERT_NE(nullptr, console.m_hWnd);
  EXPECT_FALSE(console.IsWindowVisible());
  EXPECT_EQ(frame.m_hWnd, GetWindow(console.m_hWnd, GW_OWNER)) << "owned by the frame";
  console.AppendText("\nINFIP;");
  // A lone line feed becomes a carriage return and line feed, while a pair that is already there
  // stays one pair and is not doubled.
  console.AppendText("\nEND\r\n");
  EXPECT_STREQ("\r\nINFIP;\r\nEND\r\n", console.GetText());
  // Past 10,000 characters the first 20 lines go before the next text.
  console.Clear();
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "LINE " + std::to_string(100 + i) + "\n";
  console.AppendText(lines.c_str());
  // Fills up to exactly 10001, one past the limit: 9701 characters after the 300 of the lines. The
  // text is still whole afterwards, since the cut comes only with the next append.
  console.AppendText(std::string(10001 - strlen(console.GetText()), 'x').c_str());
  ASSERT_EQ(10001u, strlen(console.GetText()));
  console.AppendText("NEXT\n");
  std::string text = console.GetText().GetString();
  EXPECT_EQ(0u, text.find("LINE 120\r\n")) << text.substr(0, 40);
  // NEXT with its two line end characters is 6 long, so it stands at the very end.
  EXPECT_EQ(text.size() - 6, text.rfind("NEXT\r\n"));
  frame.SendMessage(WM_COMMAND, ID_VIEW_MMLCONSOLE);
  EXPECT_TRUE(console.IsWindowVisible());
  console.SendMessage(WM_CLOSE);
  EXPECT_TRUE(IsWindow(console.m_hWnd)) << "closing the console hides it";
  EXPECT_FALSE(console.IsWindowVisible());
  // Kept before the frame goes, so that the last check asks about the real window and not about
  // what the member holds by then.
  HWND consoleWindow = console.m_hWnd;
  frame.DestroyWindow();
  EXPECT_FALSE(IsWindow(consoleWindow)) << "the console goes with the frame";
}

TEST_F(FileToolFrame, SessionThatFailsFailsTheFrame) {
  TRecordingSession session;
  session.createResult = FALSE;
  CMainFrame frame(&session);
  EXPECT_FALSE(frame.LoadFrame(IDR_MAINFRAME));
  // The session was asked once; its FALSE is what makes LoadFrame fail.
  EXPECT_EQ(1u, session.created.size());
}

TEST_F(FileToolFrame, ChannelFileReachesTheSessionOrIsNamed) {
  const std::string file = BesideTest("xdframe-test.chn");
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // frame opens it.
  std::ofstream(file) << "[channel]\n";
  // The session's answers and what must follow from them. For a missing file selected is 0: the
  // frame finds that out itself and does not ask the session. The open codes 16 and 2 give
  // different messages.
  struct Case {
    const char* what;
    std::string path;
    NCHANNEL channel;
    int openCode;
    BOOL opened;
    size_t selected;
    const char* box;  // part of the message, or null for none
  } cases[] = {
      {"opened", file, (NCHANNEL)0x55, 0, TRUE, 1, nullptr},
      {"missing file", file + ".gone", (NCHANNEL)0x55, 0, FALSE, 0, "could not be opened."},
      {"no channel in the file", file, nullptr, 0, FALSE, 1, "could not be opened."},
      {"wrong target type", file, (NCHANNEL)0x55, 16, FALSE, 1, "Error when opening the channel."},
      {"other failure", file, (NCHANNEL)0x55, 2, FALSE, 1, "The channel could not be opened."},
  };
  for (const Case& c : cases) {
    // A new session and frame for each case, so that the recorded calls start from none.
    TRecordingSession session;
    session.channel = c.channel;
    session.openResult = COpResult(c.openCode);
    CMainFrame frame(&session);
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    DialogAnswerer answerer({}, IDOK);
    EXPECT_EQ(c.opened, frame.OpenChannelFile(c.path.c_str())) << c.what;
    ASSERT_EQ(c.selected, session.selected.size()) << c.what;
    if (c.selected) {
      EXPECT_EQ(c.path, session.selected[0]) << c.what;
    }
    std::vector<std::string> texts = answerer.Texts();
    if (c.box) {
      ASSERT_EQ(1u, texts.size()) << c.what;
      EXPECT_NE(std::string::npos, texts[0].find(c.box)) << c.what << ": " << texts[0];
      // The path is expected in the message when the file is missing or holds no channel. When the
      // open itself fails, only the text is checked.
      if (!c.selected || !c.channel) {
        EXPECT_NE(std::string::npos, texts[0].find("'" + c.path + "'")) << c.what << ": the path";
      }
    } else {
      EXPECT_TRUE(texts.empty()) << c.what;
      // The name in the title is the one that the session's GetChannelName gives.
      EXPECT_EQ("Xferdesk - EXCH1", Caption(frame.m_hWnd)) << c.what;
      EXPECT_EQ(1u, session.opened.size());
    }
    frame.DestroyWindow();
  }
  DeleteFileA(file.c_str());
}

TEST_F(FileToolFrame, LostConnectionClosesTheChannelWithANotice) {
  struct {
    UINT message;
    const char* description;
  } cases[] = {{WM_XD_REMOTE_CLOSED, "Connection to exchange lost."}, {WM_XD_INTERRUPTED, "CONNECTION INTERRUPTED"}};
  for (const auto& c : cases) {
    UINT message = c.message;
    TRecordingSession session;
    CMainFrame frame(&session);
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.SetWindowText("Xferdesk - EXCH1");
    // Set directly, so that the frame finds a channel to close without opening one first.
    session.open = (NCHANNEL)0x55;
    {
      DialogAnswerer answerer({}, IDOK);
      // Both messages are only queued here. They are handled in the pump below, after the answerer
      // is ready for the box.
      frame.PostMessage(message);
      // A second report of the same loss says nothing more.
      frame.PostMessage(message);
      // Waits for the box and the close together, since either may be seen first.
      EXPECT_TRUE(PumpUntil([&] { return answerer.SeenBoxes().size() >= 1 && session.closed == 1; }, 10000));
      // The condition is never true, so this always pumps for the full 300 milliseconds. It gives
      // a second box the time to appear before the boxes are counted.
      PumpUntil([] { return false; }, 300);
      std::vector<DialogAnswerer::Seen> seen = answerer.SeenBoxes();
      ASSERT_EQ(1u, seen.size()) << message;
      EXPECT_NE(std::string::npos, seen[0].text.find(c.description)) << message;
      EXPECT_NE(std::string::npos, seen[0].text.find(message == WM_XD_INTERRUPTED ? "restarting/reloading"
                                                                                    : "For some reason"))
          << message;
    }
    // Two reports were posted, but the channel was closed once.
    EXPECT_EQ(1, session.closed);
    EXPECT_EQ(CMainFrame::kNoChannelTitle, Caption(frame.m_hWnd));
    frame.DestroyWindow();
  }
}

TEST_F(FileToolFrame, MissingPrintoutModelsAreListedInOneMessage) {
  std::string folder = BesideTest("xdmodels-test");
  CreateDirectoryA(folder.c_str(), nullptr);
  // The file names are appended directly to the folder, so it has to end in a backslash.
  folder += "\\";
  // Removes what an earlier run may have left, because a leftover file would count as present.
  for (int i = 0; i < kPrintoutModelCount; ++i) DeleteFileA((folder + kPrintoutModels[i].file).c_str());
  // Starts at 2, so that exactly the models 0 and 1 are missing.
  for (int i = 2; i < kPrintoutModelCount; ++i) std::ofstream(folder + kPrintoutModels[i].file) << "#@PPM\n";
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  {
    DialogAnswerer answerer({}, IDOK);
    EXPECT_FALSE(frame.CheckModelFiles(folder.c_str()));
    std::vector<std::string> texts = answerer.Texts();
    ASSERT_EQ(1u, texts.size()) << "one message for all";
    EXPECT_NE(std::string::npos, texts[0].find(kPrintoutModels[0].file)) << texts[0];
    EXPECT_NE(std::string::npos, texts[0].find(kPrintoutModels[1].file)) << texts[0];
    EXPECT_EQ(std::string::npos, texts[0].find(kPrintoutModels[2].file)) << "present ones are not named";
    // A line each, beginning with ".".
    EXPECT_NE(std::string::npos, texts[0].find("The following PPM-files are missing:\r\n.file_table.ppm\r\n"
                                               ".fms_file_data.ppm \r\n Please verify that these files"))
        << texts[0];
  }
  // Adds the two missing models, after which the check passes without a message.
  for (int i = 0; i < 2; ++i) std::ofstream(folder + kPrintoutModels[i].file) << "#@PPM\n";
  {
    DialogAnswerer answerer({}, IDOK);
    EXPECT_TRUE(frame.CheckModelFiles(folder.c_str()));
    EXPECT_TRUE(answerer.Texts().empty());
  }
  EXPECT_STREQ("", MissingPrintoutModels(folder.c_str()));
  for (int i = 0; i < kPrintoutModelCount; ++i) DeleteFileA((folder + kPrintoutModels[i].file).c_str());
  frame.DestroyWindow();
}

TEST_F(FileToolFrame, SplashClosesByItselfWithCloseHidden) {
  CAboutDlg* splash = new CAboutDlg;
  ASSERT_TRUE(splash->ShowSplash(300));
  // From here on only the window handle is used, since the splash ends by itself while the
  // messages are pumped.
  HWND window = splash->m_hWnd;
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ("Xferdesk", Caption(window));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDOK))) << "Close is hidden";
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // The splash was given 300 milliseconds. The minute is only the upper limit for a slow machine;
  // the wait ends as soon as the window is gone.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 60000)) << "the splash ends itself";
}

TEST_F(FileToolFrame, AboutBoxHasItsCaption) {
  // Must be there before DoModal, which returns only when the box has been answered.
  DialogAnswerer answerer({}, IDOK);
  CAboutDlg about;
  EXPECT_EQ(IDOK, about.DoModal());
  std::vector<DialogAnswerer::Seen> seen = answerer.SeenBoxes();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("Xferdesk - About", seen[0].caption);
  EXPECT_NE(std::string::npos, seen[0].text.find("Xferdesk"));
}

TEST_F(FileToolFrame, DocumentAutomation) {
  ASSERT_TRUE(AfxOleInit());
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  // The document's Window and Quit work on the application's main window, which the test has to
  // name itself.
  app.m_pMainWnd = &frame;
  // Compared as a difference, one more while the document lives and the same again after it, so
  // locks held by others do not matter.
  LONG locks = AfxOleLockCount();
  EXPECT_TRUE(AfxOleGetUserCtrl()) << "a program the user started is the user's";
  // Switched off so that it can be seen to come back on when automation makes the window visible.
  AfxOleSetUserCtrl(FALSE);
  {
    CXferdeskDoc doc;
    EXPECT_EQ(locks + 1, AfxOleLockCount()) << "the document locks the application";
    ASSERT_NE(nullptr, doc.GetRoot());
    EXPECT_EQ("Ravix", std::string(doc.GetRoot()->GetName().Text()));
    EXPECT_EQ(kFsSwitch, doc.GetRoot()->GetType());
    EXPECT_EQ(nullptr, doc.GetRoot()->GetParent());
    // TRUE asks for a reference of our own, which is released below before the document goes.
    IDispatch* dispatch = doc.GetIDispatch(TRUE);
    VARIANT window;
    VariantInit(&window);
    ASSERT_EQ(S_OK, DispatchByName(dispatch, L"Window", DISPATCH_PROPERTYGET, nullptr, &window));
    ASSERT_EQ(VT_DISPATCH, window.vt);
    VARIANT visible;
    VariantInit(&visible);
    ASSERT_EQ(S_OK, DispatchByName(window.pdispVal, L"Visible", DISPATCH_PROPERTYGET, nullptr, &visible));
    EXPECT_EQ(VARIANT_FALSE, visible.boolVal);
    VARIANT on;
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    ASSERT_EQ(S_OK, DispatchByName(window.pdispVal, L"Visible", DISPATCH_PROPERTYPUT, &on, nullptr));
    EXPECT_TRUE(frame.IsWindowVisible());
    EXPECT_TRUE(AfxOleGetUserCtrl());
    // Hidden again, which shows that the property works in both directions.
    on.boolVal = VARIANT_FALSE;
    ASSERT_EQ(S_OK, DispatchByName(window.pdispVal, L"Visible", DISPATCH_PROPERTYPUT, &on, nullptr));
    EXPECT_FALSE(frame.IsWindowVisible());
    VARIANT other;
    // Borrows the pointer held in window without a reference of its own, so only window is cleared
    // afterwards.
    other.vt = VT_DISPATCH;
    other.pdispVal = window.pdispVal;
    EXCEPINFO exception = {};
    EXPECT_EQ(DISP_E_EXCEPTION, DispatchByName(dispatch, L"Window", DISPATCH_PROPERTYPUT, &other, nullptr, &exception))
        << "Window is read-only";
    EXPECT_EQ(CTL_E_SETNOTSUPPORTED, exception.scode);
    // The caller owns the description string that comes back with the exception.
    SysFreeString(exception.bstrDescription);
    VariantClear(&window);

    doc.SetModifiedFlag();
    MSG msg;
    // Takes out any close message that is already waiting, so that the one found after Quit can
    // only be from Quit.
    while (PeekMessageA(&msg, frame.m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
    }
    ASSERT_EQ(S_OK, DispatchByName(dispatch, L"Quit", DISPATCH_METHOD, nullptr, nullptr));
    EXPECT_FALSE(doc.IsModified()) << "no question about changes";
    // The close is posted and not sent. Taking it out of the queue keeps the frame alive for the
    // rest of the test.
    EXPECT_TRUE(PeekMessageA(&msg, frame.m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "the main window is closed";
    dispatch->Release();
  }
  EXPECT_EQ(locks, AfxOleLockCount());
  // The frame is a local object, so the application must not keep pointing to it.
  app.m_pMainWnd = nullptr;
  frame.DestroyWindow();
  // The flag belongs to the whole program and is set back to what the test found.
  AfxOleSetUserCtrl(TRUE);
}

TEST_F(FileToolFrame, ChangedDocumentAsksBeforeCloseButQuitDoesNot) {
  CXferdeskDoc* doc = nullptr;
  CMainFrame* mainFrame = nullptr;
  ASSERT_TRUE(AfxOleInit());
  ASSERT_TRUE(xdtest::OpenProgramFrame(app, doc, mainFrame));
  EXPECT_FALSE(doc->IsModified()) << "a new document is unchanged";
  // The handle is kept because the frame may be gone when it is checked below.
  HWND frame = mainFrame->m_hWnd;
  doc->SetModifiedFlag();
  {
    // Answers the question about changes with No, which here means that the close is called off.
    DialogAnswerer answerer({}, IDNO);
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(1u, answerer.Used()) << "a changed document asks";
    EXPECT_TRUE(IsWindow(frame)) << "No keeps the tool";
  }
  {
    DialogAnswerer answerer({}, IDNO);
    doc->Quit();
    // Quit does not close the window before it returns, so messages have to be pumped until it is
    // gone.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(frame); }, 60000)) << "Quit closes";
    EXPECT_EQ(0u, answerer.Used()) << "without a question";
  }
  AfxOleTerm();
}

// The objects of the document reach the exchange through the frame's
// command layer while its channel is open, and no exchange before it
// opens and after the exchange has gone.
TEST_F(FileToolFrame, ObjectsReachTheExchangeOfTheOpenChannel) {
  TMmlIoFile plainFile;
  plainFile.name = "PLAIN";
  TMmlEmulator emulator(xdtest::IoGroupOptions({plainFile}));
  int port = emulator.Start();
  // Port 0 means that the emulator did not start.
  ASSERT_NE(0, port);
  const std::string channelFile = BesideTest("xdframe-exchange.chn");
  ASSERT_TRUE(WriteMmlChannelFile(channelFile, "EXCH1", port, 0, 1));
  CXferdeskDoc* doc = nullptr;
  CMainFrame* frame = nullptr;
  ASSERT_TRUE(AfxOleInit());
  ASSERT_TRUE(xdtest::OpenProgramFrame(app, doc, frame));
  CMMLChannelSession* session = dynamic_cast<CMMLChannelSession*>(&frame->GetSession());
  // The frame made this session itself. The test needs the real channel session, not a recording
  // one, to begin and end an operation.
  ASSERT_NE(nullptr, session);
  CExchangeObject* root = doc->GetRoot();
  CSimpleFile* plain = new CSimpleFile(root, "PLAIN");
  root->AddChildAtTail(plain);
  // Code 4 is what an object's command gives while no channel is open; the same code must come
  // back after the exchange has gone.
  EXPECT_EQ(4, plain->Protect(true).Code()) << "no channel yet";

  ASSERT_TRUE(frame->OpenChannelFile(channelFile.c_str()));
  EXPECT_TRUE(root->GetCommands().IsLinked());
  // The channel's tree replaced the objects there were.
  ASSERT_EQ(1, root->GetChildCount());
  EXPECT_EQ(kFsRavixNode, root->GetChildAt(0)->GetType());
  // Opening the channel replaced the document's objects, so the old pointer must not be used and
  // the file is made anew.
  plain = new CSimpleFile(root, "PLAIN");
  root->AddChildAtTail(plain);
  // The command runs between BeginOperation and EndOperation. The operation is ended before the
  // result is asserted, so that a failure does not leave it open.
  ASSERT_TRUE(session->BeginOperation());
  COpResult protectedResult = plain->Protect(true);
  session->EndOperation();
  ASSERT_EQ(0, protectedResult.Code()) << protectedResult.CStr();
  std::vector<TMmlIoFile> files = emulator.Client(1).ioFiles;
  ASSERT_EQ(1u, files.size());
  EXPECT_TRUE(files[0].protectedFile);
  std::vector<std::string> sent = emulator.Client(1).commands;
  // Protecting the file sent this command, and nothing was sent after it.
  EXPECT_EQ("INPFI:FILE=PLAIN;", sent.back());

  // The exchange goes: the frame closes the channel, and what the objects
  // do reaches nothing.
  {
    DialogAnswerer answerer({}, IDOK);
    emulator.Stop();
    // Stopping the emulator breaks the connection. The frame learns of it through messages, so
    // they are pumped until the notice has been shown.
    EXPECT_TRUE(PumpUntil([&] { return answerer.SeenBoxes().size() >= 1; }, 60000));
  }
  EXPECT_EQ(nullptr, session->GetChannel());
  // The document and its objects stay, but their commands no longer lead anywhere.
  EXPECT_FALSE(root->GetCommands().IsLinked());
  EXPECT_EQ(4, plain->Protect(false).Code());
  HWND window = frame->m_hWnd;
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(root->GetCommands().IsLinked()) << "the frame's layer went with it";
  AfxOleTerm();
}

TEST(ProgramFolder, DriveAndDirectoryWithBackslash) {
  // The backslash at the end is kept, so a file name can be appended directly. A path without a
  // folder gives an empty text.
  EXPECT_STREQ("C:\\tools\\", ProgramFolderOf("C:\\tools\\xferdesk.exe"));
  EXPECT_STREQ("", ProgramFolderOf("xferdesk.exe"));
  EXPECT_STREQ("", ProgramFolderOf(""));
}

TEST(CommandLine, EveryShellCommandKeepsTheFileName) {
  // The command line, then the file, the shell command and the automation flag expected from it.
  // The /p case shows that the file name is kept for a command other than open.
  struct Case {
    const char* line;
    const char* file;
    int command;
    BOOL automated;
  } cases[] = {
      {"x.exe C:\\a.chn", "C:\\a.chn", CCommandLineInfo::FileOpen, FALSE},
      {"x.exe /p C:\\a.chn", "C:\\a.chn", CCommandLineInfo::FilePrint, FALSE},
      {"x.exe /Automation", "", CCommandLineInfo::FileNothing, TRUE},
      {"x.exe -Embedding", "", CCommandLineInfo::FileNothing, TRUE},
      {"x.exe", "", CCommandLineInfo::FileNew, FALSE},
  };
  for (const Case& c : cases) {
    // A new object for each line, so that no flag or file name is carried over from the one
    // before.
    CXferdeskCommandLine info;
    WfParseCommandLine(info, c.line);
    EXPECT_STREQ(c.file, info.m_channelFile) << c.line;
    EXPECT_EQ(c.command, (int)info.m_nShellCommand) << c.line;
    // The two automation switches set different flags, and either one counts as automated.
    EXPECT_EQ(c.automated, info.m_bRunAutomated || info.m_bRunEmbedded) << c.line;
  }
}

}  // namespace
