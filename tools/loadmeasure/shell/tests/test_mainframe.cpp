// The main frame's creation and end: the splash and the about box, its
// placement and "Appearance" flags in the profile, the tool bar and the
// status panes, the windows made with it, the printout model check, the
// diagram template's child frames inside it, and the record of the
// command line's channel.
#include <gtest/gtest.h>

#include "frametest.h"
#include "lmframe.h"
#include "pxhelp.h"
#include "pxtest_answer.h"

#include <fstream>
#include <sstream>

namespace {

const char kAppearanceKey[] = "Software\\Norvalis\\RavixTool\\Appearance";

DWORD ReadAppearance(const char* value, DWORD missing = 0xFFFFFFFF) {
  HKEY key;
  DWORD data = missing, size = sizeof data;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kAppearanceKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return missing;
  if (RegQueryValueExA(key, value, nullptr, nullptr, (BYTE*)&data, &size) != ERROR_SUCCESS) data = missing;
  RegCloseKey(key);
  return data;
}

void WriteAppearance(const char* value, DWORD data) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, kAppearanceKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  RegSetValueExA(key, value, 0, REG_DWORD, (const BYTE*)&data, sizeof data);
  RegCloseKey(key);
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

RECT Rect(HWND wnd) {
  RECT rect = {};
  GetWindowRect(wnd, &rect);
  return rect;
}

TEST(MainFrame, FirstStartPlacesShowsAndWritesTheFlagsAtTheEnd) {
  RegDeleteKeyA(HKEY_CURRENT_USER, kAppearanceKey);
  {
    CRavixtApp app;
    ASSERT_TRUE(LoadFrameWithModels(app.m_frame));
    CMainFrame& frame = app.m_frame;
    frame.ShowWindow(SW_SHOWNORMAL);
    RECT placed = Rect(frame.m_hWnd);
    EXPECT_EQ(20, placed.left);
    EXPECT_EQ(20, placed.top);
    EXPECT_EQ(580, placed.right - placed.left);
    EXPECT_EQ(440, placed.bottom - placed.top);
    CString caption;
    frame.GetWindowText(caption);
    EXPECT_STREQ("RavixTool", caption);
    EXPECT_TRUE(frame.m_toolBar.IsWindowVisible());
    ASSERT_NE(nullptr, frame.GetStatusBar());
    EXPECT_TRUE(frame.GetStatusBar()->IsWindowVisible());
    // The windows made with the frame, hidden.
    EXPECT_TRUE(frame.m_console.IsCreated());
    EXPECT_FALSE(frame.m_console.IsWindowVisible());
    EXPECT_TRUE(IsWindow(frame.m_alarmLog.m_hWnd));
    EXPECT_FALSE(frame.m_alarmLog.IsWindowVisible());
    EXPECT_TRUE(IsWindow(frame.m_commandShell.m_hWnd));
    EXPECT_FALSE(frame.m_commandShell.IsWindowVisible());
    // Four panes; pane 2 is not written, pane 1 tells there is no channel.
    EXPECT_EQ(4, frame.GetStatusBar()->GetCount());
    EXPECT_STREQ("", frame.PaneText(2));
    EXPECT_STREQ("No channel", frame.PaneText(1));
    RECT pane0 = {}, pane2 = {}, pane3 = {};
    frame.GetStatusBar()->SendMessage(SB_GETRECT, 0, (LPARAM)&pane0);
    frame.GetStatusBar()->SendMessage(SB_GETRECT, 2, (LPARAM)&pane2);
    frame.GetStatusBar()->SendMessage(SB_GETRECT, 3, (LPARAM)&pane3);
    EXPECT_NEAR(250, pane0.right - pane0.left, 4);
    EXPECT_NEAR(75, pane2.right - pane2.left, 4);
    // The toggles' commands change the flags; the end writes them.
    frame.m_toolBarShown = 0;
    frame.m_listShown = 1;
    frame.MoveWindow(100, 110, 300, 200);
    frame.DestroyWindow();
  }
  EXPECT_EQ(100u, ReadAppearance("Ml"));
  EXPECT_EQ(110u, ReadAppearance("Mt"));
  EXPECT_EQ(400u, ReadAppearance("Mr"));
  EXPECT_EQ(310u, ReadAppearance("Mb"));
  EXPECT_EQ(1u, ReadAppearance("StatusBar"));
  EXPECT_EQ(0u, ReadAppearance("ToolBar"));
  EXPECT_EQ(0u, ReadAppearance("MMLCommandDlg"));
  EXPECT_EQ(1u, ReadAppearance("Measlist"));
  EXPECT_EQ(0u, ReadAppearance("MMLConsole"));
}

TEST(MainFrame, ClosedMaximisedKeepsTheLastNormalPlacementAndFlagsDecide) {
  RegDeleteKeyA(HKEY_CURRENT_USER, kAppearanceKey);
  WriteAppearance("Ml", 50);
  WriteAppearance("Mt", 60);
  WriteAppearance("Mr", 450);
  WriteAppearance("Mb", 360);
  WriteAppearance("ToolBar", 0);
  WriteAppearance("MMLConsole", 1);
  WriteAppearance("MMLCommandDlg", 1);
  {
    CRavixtApp app;
    ASSERT_TRUE(LoadFrameWithModels(app.m_frame));
    CMainFrame& frame = app.m_frame;
    RECT placed = Rect(frame.m_hWnd);
    EXPECT_EQ(50, placed.left);
    EXPECT_EQ(60, placed.top);
    EXPECT_EQ(400, placed.right - placed.left);
    EXPECT_FALSE(frame.m_toolBar.IsWindowVisible());
    EXPECT_TRUE(frame.m_console.IsWindowVisible());
    // The command shell's flag decides nothing, and is written unchanged.
    EXPECT_FALSE(frame.m_commandShell.IsWindowVisible());
    frame.ShowWindow(SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(frame.m_hWnd));
    frame.DestroyWindow();
  }
  EXPECT_EQ(50u, ReadAppearance("Ml"));
  EXPECT_EQ(60u, ReadAppearance("Mt"));
  EXPECT_EQ(450u, ReadAppearance("Mr"));
  EXPECT_EQ(360u, ReadAppearance("Mb"));
  EXPECT_EQ(1u, ReadAppearance("MMLCommandDlg"));
  RegDeleteKeyA(HKEY_CURRENT_USER, kAppearanceKey);
}

// The 14 places of the tool bar, separators as 0.
TEST(MainFrame, ToolBarButtonsInTheirOrder) {
  CRavixtApp app;
  ASSERT_TRUE(LoadFrameWithModels(app.m_frame));
  app.m_frame.ShowWindow(SW_SHOWNORMAL);
  CToolBar& bar = app.m_frame.m_toolBar;
  const UINT expected[] = {ID_FILE_OPEN_CHANNEL, ID_FILE_CLOSE_CHANNEL, 0, 32798, 57607, 0, 32774, 32775, 32777, 0,
                           32894, 32896, 0, 32917};
  ASSERT_EQ(14, bar.GetCount());
  for (int i = 0; i < 14; ++i) EXPECT_EQ(expected[i], bar.GetItemID(i)) << i;
  EXPECT_TRUE(bar.GetStyle() & TBSTYLE_TOOLTIPS);
  // Ten pictures of 19 by 16 pixels, each in a button of its own size.
  HIMAGELIST images = (HIMAGELIST)bar.SendMessage(TB_GETIMAGELIST);
  int width = 0, height = 0;
  ASSERT_TRUE(images && ImageList_GetIconSize(images, &width, &height));
  EXPECT_EQ(19, width);
  EXPECT_EQ(16, height);
  EXPECT_EQ(10, ImageList_GetImageCount(images));
  DWORD button = (DWORD)bar.SendMessage(TB_GETBUTTONSIZE);
  EXPECT_EQ(26, LOWORD(button));
  EXPECT_EQ(23, HIWORD(button));
  // Closing without a channel is off; a log opens from disk without one.
  app.m_frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_FALSE(bar.IsButtonEnabled(ID_FILE_CLOSE_CHANNEL));
  EXPECT_TRUE(bar.IsButtonEnabled(32798));
  EXPECT_TRUE(bar.IsButtonEnabled(ID_FILE_OPEN_CHANNEL));
  EXPECT_TRUE(bar.IsButtonEnabled(32894));
  // The last button opens the help contents.
  TPxHelpRequest before = {}, last = {};
  PxLastHelp(&before);
  app.m_frame.SendMessage(WM_COMMAND, ID_HELP_CONTENTS, 0);
  ASSERT_TRUE(PxLastHelp(&last));
  EXPECT_EQ(before.count + 1, last.count);
  EXPECT_EQ((UINT)HELP_CONTEXT, last.command);
  EXPECT_EQ(1000u, last.data);
  app.m_frame.DestroyWindow();
}

// The splash comes with the frame's creation, shows no Close button and
// goes by itself; About shows the same dialog with its own caption.
TEST(MainFrame, SplashGoesByItselfAndAboutHasItsCaption) {
  CRavixtApp app;
  ASSERT_TRUE(LoadFrameWithModels(app.m_frame));
  HWND splash = FindSplash();
  ASSERT_TRUE(splash) << "the splash shows with the frame";
  EXPECT_TRUE(IsWindowVisible(splash));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(splash, IDOK)));
  EXPECT_TRUE(GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);
  DWORD began = GetTickCount();
  while (IsWindow(splash) && GetTickCount() - began < 120000) {
    Pump();
    Sleep(20);
  }
  EXPECT_FALSE(IsWindow(splash)) << "the splash did not go";
  EXPECT_GE(GetTickCount() - began, 1000u) << "the splash went at once";

  DialogAnswerer answers({{IDOK}}, IDOK, "RavixTool - About", {nullptr, 60000});
  app.m_frame.SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
  std::vector<DialogAnswerer::Seen> seen = answers.SeenBoxes();
  ASSERT_EQ(1u, seen.size());
  EXPECT_NE(std::string::npos, seen[0].text.find("For Norvalis support, contact")) << seen[0].text;
  app.m_frame.DestroyWindow();
}

// The model check at creation: none missing, no box; two missing, one box
// listing those two, in the table's order.
TEST(MainFrame, ModelCheckListsTheMissingOnes) {
  struct TCase {
    std::set<std::string> without;
    const char* listed;
  } cases[] = {{{}, ""}, {{"infup2.ppm", "ilttp.ppm"}, ".\\ilttp.ppm\n.\\infup2.ppm\n"}};
  for (const TCase& c : cases) {
    std::string folder = ModelFolder("lmppm", c.without);
    EXPECT_STREQ(c.listed, MissingPpmFiles(folder.c_str()));
    CRavixtApp app;
    DialogAnswerer answers({{IDOK}}, IDOK, "RavixTool - Information", {nullptr, 60000});
    ASSERT_TRUE(InFolder(folder, [&] { return app.m_frame.LoadMainFrame(); }));
    std::vector<DialogAnswerer::Seen> seen = answers.SeenBoxes();
    if (!*c.listed) {
      EXPECT_TRUE(seen.empty());
    } else {
      ASSERT_EQ(1u, seen.size());
      EXPECT_NE(std::string::npos, seen[0].text.find("The following PPM-files are missing:")) << seen[0].text;
      EXPECT_NE(std::string::npos, seen[0].text.find(".\\ilttp.ppm")) << seen[0].text;
      EXPECT_NE(std::string::npos, seen[0].text.find(".\\infup2.ppm")) << seen[0].text;
      EXPECT_LT(seen[0].text.find("ilttp"), seen[0].text.find("infup2"));
      EXPECT_EQ(std::string::npos, seen[0].text.find("tridp")) << seen[0].text;
    }
    app.m_frame.DestroyWindow();
  }
}

// A window of the diagram template is a child frame inside the main frame,
// its document's title in the caption; "&Cascade" arranges the children.
TEST(MainFrame, DiagramChildrenLiveInTheFrame) {
  CRavixtApp app;
  ASSERT_TRUE(LoadFrameWithModels(app.m_frame));
  app.m_pMainWnd = &app.m_frame;
  app.m_frame.ShowWindow(SW_SHOWNORMAL);
  app.AddTemplates();
  ASSERT_EQ(2, app.GetDocTemplateCount()) << "no list template without the program";
  CDocument* first = app.m_diagramTemplate->OpenDocumentFile(nullptr);
  CDocument* second = app.m_diagramTemplate->OpenDocumentFile(nullptr);
  ASSERT_TRUE(first && second);
  CMDIChildWnd* child = app.m_frame.MDIGetActive();
  ASSERT_NE(nullptr, child);
  EXPECT_TRUE(::IsChild(app.m_frame.m_hWnd, child->m_hWnd));
  EXPECT_TRUE(child->IsWindowVisible());
  app.m_frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  CString caption;
  app.m_frame.GetWindowText(caption);
  EXPECT_STREQ("RavixTool - Untitled", caption);
  HWND other = ::GetParent(first->GetView(0)->m_hWnd);
  // From one place, "&Cascade" lays them out one below the other.
  ::MoveWindow(other, 40, 40, 200, 150, TRUE);
  child->MoveWindow(40, 40, 200, 150);
  app.m_frame.SendMessage(WM_COMMAND, ID_WINDOW_CASCADE, 0);
  RECT a = Rect(other), b = Rect(child->m_hWnd);
  EXPECT_NE(a.left, b.left);
  EXPECT_NE(a.top, b.top);
  app.m_pMainWnd = nullptr;
  app.m_frame.DestroyWindow();
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The command line's channel is appended to "channelName.txt", an empty
// line without one; a file that cannot be opened is passed over.
TEST(MainFrame, TheChannelNameIsRecorded) {
  std::string path = NewTestFolder("lmchannel") + "\\channelName.txt";
  CRavixtApp::RecordChannelName("", path.c_str());
  EXPECT_EQ("\r\n", FileText(path));
  CRavixtApp::RecordChannelName("C:\\channels\\x.chn", path.c_str());
  EXPECT_EQ("\r\nC:\\channels\\x.chn\r\n", FileText(path));
  CRavixtApp::RecordChannelName("x", "C:\\no such folder\\channelName.txt");
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\no such folder\\channelName.txt"));
}

// Recording stand-ins for the measurement module's volume query and
// handler: what they are made with and given, and their end.
class TRecordingVolumeQuery : public TNullVolumeQuery {
 public:
  explicit TRecordingVolumeQuery(std::vector<std::string>& log) : m_log(log) {}
  ~TRecordingVolumeQuery() override { m_log.push_back("volume query deleted"); }
  int Query(std::vector<CString>& volumes) override {
    volumes.push_back("VOL9");
    return 1;
  }

 private:
  std::vector<std::string>& m_log;
};
class TRecordingHandler : public IMeasurementHandler {
 public:
  explicit TRecordingHandler(std::vector<std::string>& log) : m_log(log) {}
  ~TRecordingHandler() override { m_log.push_back("handler deleted"); }
  int TakeCpLoadResult(const char* piece, const char*) override {
    m_log.push_back(std::string("cp result: ") + piece);
    return 0;
  }
  int TakeSpLoadResult(const char*, const char*) override { return 0; }

 private:
  std::vector<std::string>& m_log;
};
class TOwningApp : public CRavixtApp {
 public:
  explicit TOwningApp(std::vector<std::string>& log) : m_log(log) {}
  IVolumeQuery* NewVolumeQuery(CExchangeLink& link) override {
    m_log.push_back(link.m_hWnd && &link == m_link ? "volume query over the link" : "volume query without it");
    return new TRecordingVolumeQuery(m_log);
  }
  IMeasurementHandler* NewMeasurementHandler() override {
    m_log.push_back(m_volumeQuery ? "handler after the query" : "handler first");
    return new TRecordingHandler(m_log);
  }

 private:
  std::vector<std::string>& m_log;
};

// The application makes the link, the volume query over it and the
// handler in that order, hands the link's load results to the handler and
// the settings' volume list to the query, and deletes both at its end.
TEST(MainFrame, TheApplicationOwnsTheLinkTheVolumeQueryAndTheHandler) {
  std::vector<std::string> log;
  {
    TOwningApp app(log);
    std::string folder = ModelFolder("lmowner");
    ASSERT_TRUE(InFolder(folder, [&] { return app.m_frame.LoadMainFrame() && app.MakeRunObjects(); }));
    ASSERT_TRUE(app.m_link);
    EXPECT_EQ(app.m_link, app.m_frame.Link());
    EXPECT_EQ((std::vector<std::string>{"volume query over the link", "handler after the query"}), log);
    app.m_link->ProcessMeasurementResult("PROCESSOR LOAD MEASUREMENT RESULT\nMP  1\nLOAD 21\nEND\n");
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ("cp result: PROCESSOR LOAD MEASUREMENT RESULT\nMP  1\nLOAD 21\nEND", log[2]);
    std::vector<CString> volumes;
    EXPECT_EQ(1, app.m_frame.m_settings.VolumeQuery().Query(volumes));
    EXPECT_EQ(1u, volumes.size());
    app.m_frame.DestroyWindow();
    log.clear();
  }
  EXPECT_EQ((std::vector<std::string>{"handler deleted", "volume query deleted"}), log);
}

}  // namespace
