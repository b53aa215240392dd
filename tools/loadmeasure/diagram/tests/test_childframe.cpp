// The diagram window in the program's main frame: its two panes at seven
// and three tenths, a log diagram saved as a log that holds its values
// (Save disabled), a log that cannot be written keeping the title and the
// old file, Save and Save As of live diagrams, the list of open diagrams
// losing a window's entry however it goes, and a measurement's diagram
// opened from the measurement list window showing its values as they
// arrive.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frametest.h"
#include "handlertest.h"
#include "lmchildfrm.h"
#include "lmdiagrams.h"
#include "lmlist.h"
#include "measuretest.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"

namespace {

// The program's diagram kinds.
class TDiagramApp : public CRavixtApp {
 public:
  CDocTemplate::ViewMaker DiagramViewMaker() override { return WfNew<CRavixtView, CView>; }
  CDocTemplate::FrameMaker DiagramFrameMaker() override { return WfNew<CChildFrame, CFrameWnd>; }
};

// A measurement of the test kind with a value table of its own.
struct TShown : TTestMeasurement {
  explicit TShown(const char* name, int offline = 0) : TTestMeasurement(name, MEASUREMENT_CP_LOAD, offline, "RESCP1", 0) {
    SetValueTable(&table);
  }
  CCellDataMap table;
};

// What a command's enabling handler says.
struct TState : CCmdUI {
  void Enable(BOOL on) override {
    enabled = on;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetText(const char*) override {}
  BOOL enabled = -1;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

class ChildFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.AddTemplates();
    ASSERT_TRUE(LoadFrameWithModels(app.m_frame));
    app.m_pMainWnd = &app.m_frame;
    app.m_frame.ShowWindow(SW_SHOW);
    // The splash goes at once, as its timer ends it: the tests' boxes are
    // then the only dialogs.
    if (HWND splash = FindSplash()) SendMessageA(splash, WM_TIMER, 1, 0);
    app.m_handler = &handler;
    handler.SetDocuments(&documents);
    list.SetHandler(&handler);
    list.SetBusyFlag(&busy);
    list.SetShownFlag(&shown);
    ASSERT_TRUE(list.CreateFrame());
    folder = NewTestFolder("childframe");
  }
  void TearDown() override {
    list.DestroyWindow();
    app.m_pMainWnd = nullptr;
    app.m_frame.DestroyWindow();
    handler.SetDocuments(nullptr);
    app.m_handler = nullptr;
  }
  // A log diagram of the samples, opened as a log's reader opens one.
  CChildFrame* OpenLog(const std::vector<std::pair<const char*, const char*>>& samples) {
    CRavixtDoc* document = app.NewDiagramDocument();
    EXPECT_TRUE(document);
    if (!document) return nullptr;
    long row = 2;
    for (const auto& sample : samples) {
      document->m_valueGrid.SetCellText(row, 0, sample.first);
      document->m_valueGrid.SetCellText(row++, 1, sample.second);
    }
    document->m_lastDataRow = row - 1;
    document->m_startText = "2026-12-20 10:00";
    document->m_log = 1;
    IDiagramWindow* window = app.OpenDiagramDocument(document);
    EXPECT_TRUE(window);
    if (!window) return nullptr;
    document->SetTitle("loaded.log");
    window->SetCellText(0, 0, "MP7 [Off-line] ( loaded.log )");
    window->SetCellText(1, 0, "Time");
    window->SetCellText(1, 1, "Load(%)");
    window->LayOutPanes();
    return dynamic_cast<CChildFrame*>(window->Frame());
  }
  TShown* Running(const char* name, int offline = 0) {
    auto* m = new TShown(name, offline);
    handler.AddMeasurement(m);
    list.AddDefined(m);
    handler.MarkRunning(m);
    list.MoveToRunning(m);
    return m;
  }
  BOOL Enabled(CChildFrame* frame, UINT id) {
    TState state;
    state.m_nID = id;
    state.DoUpdate(frame, FALSE);
    return state.enabled;
  }
  std::string Caption(CWnd* window) {
    CString text;
    window->GetWindowText(text);
    return (const char*)text;
  }
  void Select(std::vector<const char*> names) {
    COwnListView* view = list.Pane(CActFrm::kRunning);
    view->List().SetItemState(-1, 0, LVIS_SELECTED);
    for (const char* name : names) view->List().SetItemState(view->FindRow(name), LVIS_SELECTED, LVIS_SELECTED);
    list.FocusPane(CActFrm::kRunning);
  }
  CChildFrame* Listed(size_t index) {
    return index < app.m_diagrams.size() ? CDiagramDocuments::FrameOf(app.m_diagrams[index]) : nullptr;
  }

  TDiagramApp app;
  int busy = 0, shown = 0;
  CActFrm list;
  CMeasurementHandler handler{&app.m_frame, &list};
  TNullMeasurementDocuments rest;
  CDiagramDocuments documents{rest, app};
  std::string folder;
};

TEST_F(ChildFrameTest, TheChartTakesSevenTenthsAndTheGridTheRest) {
  CChildFrame* frame = OpenLog({{"2026-12-20 10:15", "40"}});
  ASSERT_TRUE(frame);
  frame->MoveWindow(0, 0, 520, 300);
  RECT client, chart, grid;
  frame->GetClientRect(&client);
  frame->ChartView()->GetWindowRect(&chart);
  frame->GridView()->GetWindowRect(&grid);
  EXPECT_EQ(7 * (client.right / 10), chart.right - chart.left);
  EXPECT_EQ(client.right - 7 * (client.right / 10) - CSplitterWnd::kBar, grid.right - grid.left);
  EXPECT_EQ(client.bottom, chart.bottom - chart.top);
  EXPECT_EQ(frame->ChartView(), frame->Splitter().GetPane(0, 0));
  EXPECT_EQ(frame->GridView(), frame->Splitter().GetPane(0, 1));
  EXPECT_EQ(frame->GetDiagram(), frame->ChartView()->GetDiagram());
  EXPECT_EQ("loaded.log", Caption(frame));
}

// The main frame's File menu reaches the active diagram window: its Close,
// Save and Save As are enabled by that window and greyed without one, and
// Close closes it.
TEST_F(ChildFrameTest, TheMainFramesFileMenuActsOnTheActiveDiagram) {
  auto menuState = [&](UINT id) {
    TState state;
    state.m_nID = id;
    state.DoUpdate(&app.m_frame, TRUE);
    return state.enabled;
  };
  EXPECT_FALSE(menuState(ID_DIAGRAM_CLOSE));
  EXPECT_FALSE(menuState(ID_DIAGRAM_SAVE_AS));
  CChildFrame* frame = OpenLog({{"2026-12-20 10:15", "40"}});
  ASSERT_TRUE(frame);
  EXPECT_TRUE(menuState(ID_DIAGRAM_CLOSE));
  EXPECT_TRUE(menuState(ID_DIAGRAM_SAVE_AS));
  EXPECT_FALSE(menuState(ID_DIAGRAM_SAVE));  // a log has no measurement to save
  HWND window = frame->m_hWnd;
  app.m_frame.SendMessage(WM_COMMAND, ID_DIAGRAM_CLOSE);
  Pump();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(menuState(ID_DIAGRAM_CLOSE));
}

// Save As writes the log that the diagram was read from, line for line;
// Save has no measurement to save.
TEST_F(ChildFrameTest, ALogDiagramSavedAsReadsBackTheSameValues) {
  CChildFrame* frame = OpenLog({{"2026-12-20 10:15", "40"}, {"2026-12-20 10:30", "57"}, {"2026-12-20 10:45", "7"}});
  ASSERT_TRUE(frame);
  EXPECT_FALSE(Enabled(frame, ID_DIAGRAM_SAVE));
  EXPECT_TRUE(Enabled(frame, ID_DIAGRAM_SAVE_AS));
  std::string path = folder + "\\saved.log";
  {
    DialogAnswerer save({{IDOK, path}}, IDCANCEL, "", {nullptr, 60000});
    app.m_frame.SendMessage(WM_COMMAND, ID_DIAGRAM_SAVE_AS);
    EXPECT_EQ(1u, save.Used());
  }
  EXPECT_EQ(
      "MP7 [Off-line] ( loaded.log )\r\n2026-12-20 10:00\r\nTime,Load(%)\r\n"
      "2026-12-20 10:15,40\r\n2026-12-20 10:30,57\r\n2026-12-20 10:45,7\r\n",
      ReadAll(path));
  EXPECT_STREQ("saved.log", frame->GetDiagram()->GetTitle());
  EXPECT_EQ("saved.log", Caption(frame));
  // The values as the diagram holds them, read back from the file.
  std::istringstream lines(ReadAll(path));
  std::vector<std::string> read;
  for (std::string line; std::getline(lines, line);) read.push_back(line.substr(0, line.size() - 1));
  ASSERT_EQ(6u, read.size());
  for (long row = 2; row <= 4; ++row)
    EXPECT_EQ(std::string(frame->GetCellText(row, 0)) + "," + (const char*)frame->GetCellText(row, 1),
              read[row + 1]);
}

// A log that cannot be put in place: the operator is told, the old file
// stays, and the diagram keeps the title of the file it is in.
TEST_F(ChildFrameTest, ALogThatCannotBeWrittenKeepsTheTitleAndTheOldFile) {
  CChildFrame* frame = OpenLog({{"2026-12-20 10:15", "40"}});
  ASSERT_TRUE(frame);
  std::string path = folder + "\\held.log";
  std::ofstream(path, std::ios::binary) << "old log\r\n";
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  {
    DialogAnswerer answers({{IDOK, path}, {IDYES}, {IDOK}}, IDCANCEL, "", {nullptr, 60000});
    app.m_frame.SendMessage(WM_COMMAND, ID_DIAGRAM_SAVE_AS);
    ASSERT_EQ(3u, answers.Used());
    EXPECT_NE(std::string::npos, answers.Texts()[2].find("Can not create file.")) << answers.Texts()[2];
  }
  CloseHandle(held);
  EXPECT_EQ("old log\r\n", ReadAll(path));
  EXPECT_STREQ("loaded.log", frame->GetDiagram()->GetTitle());
  EXPECT_EQ("loaded.log", Caption(frame));
}

// Save As is for diagrams of fewer than two measurements; Save for one
// on-line measurement with unsaved values.
TEST_F(ChildFrameTest, SaveAndSaveAsOfLiveDiagrams) {
  TShown* first = Running("MP1");
  TShown* second = Running("MP2");
  TShown* offline = Running("MP3", 1);
  ASSERT_TRUE(documents.OpenDiagram(1, {first, second}, "MP1 & MP2"));
  CChildFrame* both = Listed(0);
  ASSERT_TRUE(both);
  EXPECT_EQ(2, both->ChartView()->GetSeriesCount());
  EXPECT_FALSE(Enabled(both, ID_DIAGRAM_SAVE_AS));
  EXPECT_FALSE(Enabled(both, ID_DIAGRAM_SAVE));

  ASSERT_TRUE(documents.OpenDiagram(2, {first}, first->GetTitle()));
  CChildFrame* one = Listed(1);
  ASSERT_TRUE(one);
  EXPECT_TRUE(Enabled(one, ID_DIAGRAM_SAVE_AS));
  EXPECT_FALSE(Enabled(one, ID_DIAGRAM_SAVE));  // nothing unsaved yet
  first->SetLocalLog("mp1.log", 0);
  EXPECT_TRUE(Enabled(one, ID_DIAGRAM_SAVE));
  one->SendMessage(WM_COMMAND, ID_DIAGRAM_SAVE);
  EXPECT_EQ(1, first->saves);
  EXPECT_STREQ("MP1 [On-line] (mp1.log )", one->GetDiagram()->GetTitle());
  EXPECT_FALSE(Enabled(one, ID_DIAGRAM_SAVE));

  ASSERT_TRUE(documents.OpenDiagram(3, {offline}, offline->GetTitle()));
  CChildFrame* off = Listed(2);
  ASSERT_TRUE(off);
  offline->SetLocalLog("", 0);
  EXPECT_FALSE(Enabled(off, ID_DIAGRAM_SAVE));
  EXPECT_TRUE(Enabled(off, ID_DIAGRAM_SAVE_AS));
}

// The entry of a window goes with it: by its Close command, by WM_CLOSE,
// when its measurement goes, and when the main frame goes without asking.
TEST_F(ChildFrameTest, ClosingADiagramRemovesItsListEntry) {
  TShown* a = Running("MPA");
  TShown* b = Running("MPB");
  TShown* c = Running("MPC");
  ASSERT_TRUE(documents.OpenDiagram(4, {a}, "A"));
  ASSERT_TRUE(documents.OpenDiagram(5, {b}, "B"));
  ASSERT_TRUE(documents.OpenDiagram(6, {c}, "C"));
  ASSERT_TRUE(documents.OpenDiagram(7, {a, b}, "A & B"));
  ASSERT_EQ(4u, app.m_diagrams.size());
  EXPECT_TRUE(documents.IsShownAsDiagram("MPA"));
  EXPECT_FALSE(documents.IsShownAsDiagram("MP"));
  HWND second = Listed(1)->m_hWnd;
  Listed(1)->SendMessage(WM_COMMAND, ID_DIAGRAM_CLOSE);
  Pump();
  EXPECT_FALSE(IsWindow(second));
  ASSERT_EQ(3u, app.m_diagrams.size());
  EXPECT_EQ((std::vector<int>{4, 6, 7}),
            (std::vector<int>{app.m_diagrams[0].id, app.m_diagrams[1].id, app.m_diagrams[2].id}));
  HWND third = Listed(1)->m_hWnd;
  SendMessageA(third, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindow(third));
  ASSERT_EQ(2u, app.m_diagrams.size());
  // MPA's two diagrams close with it.
  handler.CloseMeasurement(a);
  Pump();
  EXPECT_TRUE(app.m_diagrams.empty());
  EXPECT_FALSE(documents.IsShownAsDiagram("MPA"));
  EXPECT_FALSE(documents.IsShownAsDiagram("MPB"));
  ASSERT_TRUE(documents.OpenDiagram(8, {b}, "B"));
  ASSERT_EQ(1u, app.m_diagrams.size());
  app.m_pMainWnd = nullptr;
  app.m_frame.DestroyWindow();
  EXPECT_TRUE(app.m_diagrams.empty());
}

// The list window's Diagram command opens a real window over the
// measurement's values, and each new value reaches its grid and chart.
TEST_F(ChildFrameTest, AMeasurementsDiagramFromTheListShowsItsLiveValues) {
  TShown* m = Running("MP4");
  CTime start(2026, 12, 20, 10, 0, 0);
  handler.StoreSample(m, CTime(2026, 12, 20, 10, 15, 0), "33", 15);
  Select({"MP4"});
  {
    BoxWatcher boxes;
    list.SendMessage(WM_COMMAND, ID_LIST_DIAGRAM);
    EXPECT_EQ(0u, boxes.Used());
  }
  ASSERT_EQ(1u, app.m_diagrams.size());
  CChildFrame* frame = Listed(0);
  ASSERT_TRUE(frame);
  EXPECT_EQ(list.DiagramCounter(), app.m_diagrams[0].id);
  EXPECT_EQ(list.DiagramCounter(), frame->m_diagramId);
  EXPECT_STREQ("MP4", frame->GetCellText(0, 0));
  EXPECT_STREQ("2026-12-20 10:15", frame->GetCellText(2, 0));
  EXPECT_STREQ("33", frame->GetCellText(2, 1));
  handler.StoreSample(m, CTime(2026, 12, 20, 10, 30, 0), "61", 15);
  EXPECT_STREQ("2026-12-20 10:30", frame->GetCellText(3, 0));
  EXPECT_STREQ("61", frame->GetCellText(3, 1));
  EXPECT_EQ(4, frame->GridView()->GetRowCount());
  EXPECT_EQ(2u, XrtDataPoints(frame->ChartView()->GetData(), 0).size());
  // Asked again while another diagram is on top, the list raises the
  // window it has.
  TShown* other = Running("MP5");
  ASSERT_TRUE(documents.OpenDiagram(list.NextDiagramNumber(), {other}, other->GetTitle()));
  EXPECT_NE(frame, app.m_frame.MDIGetActive());
  Select({"MP4"});
  {
    BoxWatcher boxes;
    list.SendMessage(WM_COMMAND, ID_LIST_DIAGRAM);
    EXPECT_EQ(1u, boxes.Used());
  }
  EXPECT_EQ(2u, app.m_diagrams.size());
  EXPECT_EQ(frame, app.m_frame.MDIGetActive());
  (void)start;
}

}  // namespace
