// The measurement list window driven by its messages: rows by stage with
// their times, Start with a start time now and one a minute ago, Stop
// cancelled and confirmed, command states per pane and while busy, the
// parameters of a double-clicked row, diagrams found by exact names, the
// tool bar, and the saved rectangle with its width limit.
#include <gtest/gtest.h>

#include <memory>

#include "handlertest.h"
#include "lmlist.h"
#include "measuretest.h"
#include "pxtest_answer.h"

namespace {

// A measurement of the test kind with a value table of its own.
struct TListed : TTestMeasurement {
  TListed(const char* name, int kind = MEASUREMENT_CP_LOAD, int offline = 0)
      : TTestMeasurement(name, kind, offline, "RESCP1", 0) {
    SetValueTable(&table);
    m_runTime = 90;
  }
  void StartAt(CTime at) {
    m_startMode = 1;
    m_startTime = at.GetTime();
  }
  CCellDataMap table;
};

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.WriteProfileString("Appearance", nullptr, nullptr);
    handler.SetDocuments(&documents);
    frame.SetHandler(&handler);
    frame.SetBusyFlag(&busy);
    frame.SetShownFlag(&shown);
    ASSERT_TRUE(frame.CreateFrame());
  }
  void TearDown() override {
    frame.DestroyWindow();
    app.WriteProfileString("Appearance", nullptr, nullptr);
  }
  TListed* Define(const char* name, int kind = MEASUREMENT_CP_LOAD) {
    auto* m = new TListed(name, kind);
    handler.AddMeasurement(m);
    frame.AddDefined(m);
    return m;
  }
  std::vector<std::string> Names(int pane) {
    std::vector<std::string> names;
    CMeasurementListCtrl& list = frame.Pane(pane)->List();
    for (int i = 0; i < list.GetRowCount(); ++i) names.push_back((const char*)list.GetCellText(i, 1));
    return names;
  }
  void Select(int pane, std::vector<const char*> names) {
    COwnListView* view = frame.Pane(pane);
    view->List().SetItemState(-1, 0, LVIS_SELECTED);
    for (const char* name : names) view->List().SetItemState(view->FindRow(name), LVIS_SELECTED, LVIS_SELECTED);
    frame.FocusPane(pane);
  }
  void Command(UINT id) { frame.SendMessage(WM_COMMAND, id, 0); }
  std::string Cell(int pane, const char* name, int column) {
    COwnListView* view = frame.Pane(pane);
    return (const char*)view->List().GetCellText(view->FindRow(name), column);
  }

  CWinApp app{"RavixTool list test"};
  int busy = 0, shown = 0;
  TRecordingDocuments documents;
  CActFrm frame;
  CMeasurementHandler handler{nullptr, &frame};
};

TEST_F(ListTest, PanesAndTheirLayout) {
  for (int row = 0; row < 3; ++row) {
    COwnListView* view = frame.Pane(row);
    EXPECT_EQ(frame.Splitter().IdFromRowCol(row, 0), (UINT)view->GetDlgCtrlID());
    EXPECT_EQ(6, view->List().GetColumnCount());
    EXPECT_EQ(IDC_LIST_CONTROL, view->List().GetDlgCtrlID());
  }
  EXPECT_STREQ("Defined", frame.Pane(0)->GetCaption());
  EXPECT_STREQ("Initiated/Running", frame.Pane(1)->GetCaption());
  EXPECT_STREQ("Stopped/Completed", frame.Pane(2)->GetCaption());
  EXPECT_FALSE(frame.IsWindowVisible());
  std::vector<UINT> buttons;
  for (int i = 0; i < frame.ToolBar().GetCount(); ++i) buttons.push_back(frame.ToolBar().GetItemID(i));
  EXPECT_EQ((std::vector<UINT>{ID_LIST_DELETE, 0, ID_LIST_DIAGRAM, ID_LIST_PARAMETERS, 0, ID_LIST_START, ID_LIST_STOP,
                               0, ID_LIST_HELP}),
            buttons);
  EXPECT_STREQ("Start measurement", CToolBar::TipText(ID_LIST_START));
  EXPECT_STREQ("Help on measurement list", CToolBar::TipText(ID_LIST_HELP));
}

// The tool pictures are masked on their grey background, whatever the
// system's button face: a disabled button is drawn as its picture, not as
// a grey square.
TEST_F(ListTest, ToolPicturesAreMaskedOnTheirBackground) {
  HIMAGELIST images = (HIMAGELIST)frame.ToolBar().SendMessage(TB_GETIMAGELIST);
  ASSERT_TRUE(images);
  EXPECT_EQ(6, ImageList_GetImageCount(images));
  HDC screen = GetDC(nullptr);
  for (int image = 0; image < ImageList_GetImageCount(images); ++image) {
    IMAGEINFO info = {};
    ASSERT_TRUE(ImageList_GetImageInfo(images, image, &info)) << image;
    ASSERT_TRUE(info.hbmMask) << image;
    BITMAP mask = {};
    ASSERT_TRUE(GetObjectA(info.hbmMask, sizeof mask, &mask));
    // The mask's rows read top down, a 32-bit word a pixel.
    BITMAPINFO format = {};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), mask.bmWidth, -mask.bmHeight, 1, 32, BI_RGB};
    std::vector<DWORD> pixels((size_t)mask.bmWidth * mask.bmHeight);
    ASSERT_EQ(mask.bmHeight, GetDIBits(screen, info.hbmMask, 0, mask.bmHeight, pixels.data(), &format, DIB_RGB_COLORS));
    auto at = [&](int x, int y) { return pixels[(size_t)y * mask.bmWidth + x] & 0xFFFFFF; };
    // The corner is background: transparent (white) in the mask; some
    // pixel of the picture is not.
    EXPECT_EQ(0xFFFFFFu, at(info.rcImage.left, info.rcImage.top)) << "picture " << image;
    bool drawn = false;
    for (int y = info.rcImage.top; y < info.rcImage.bottom; ++y)
      for (int x = info.rcImage.left; x < info.rcImage.right; ++x) drawn = drawn || at(x, y) == 0;
    EXPECT_TRUE(drawn) << "picture " << image;
  }
  ReleaseDC(nullptr, screen);
}

// The program's list window comes from its template: resource 113's menu
// and keys, a diagram-less document shown by the three panes (each made
// ready once), hidden, owned by the main window and without a system menu.
TEST_F(ListTest, OpenedThroughItsTemplate) {
  std::unique_ptr<CSingleDocTemplate> listTemplate(NewMeasurementListTemplate());
  EXPECT_EQ((UINT)IDR_MEASUREMENT_LIST, listTemplate->GetResourceId());
  CWnd owner;
  RECT area = {0, 0, 200, 100};
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, area, nullptr, 0));
  CDocument* document = nullptr;
  std::unique_ptr<CActFrm> list(CreateMeasurementList(*listTemplate, &owner, document));
  std::unique_ptr<CDocument> keep(document);
  ASSERT_NE(nullptr, list.get());
  ASSERT_NE(nullptr, dynamic_cast<CRavixtDoc*>(document));
  EXPECT_EQ(listTemplate.get(), document->GetDocTemplate());

  ASSERT_EQ(3, list->Splitter().GetRowCount());
  ASSERT_EQ(3, document->GetViewCount());
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(list->Pane(row), list->Splitter().GetPane(row, 0));
    EXPECT_EQ(document, list->Pane(row)->GetDocument());
    EXPECT_EQ(6, list->Pane(row)->List().GetColumnCount());
  }
  EXPECT_STREQ("Stopped/Completed", list->Pane(2)->GetCaption());

  HMENU menu = ::GetMenu(list->m_hWnd);
  ASSERT_NE(nullptr, menu);
  EXPECT_EQ(3, GetMenuItemCount(menu));
  EXPECT_EQ((UINT)ID_LIST_START, GetMenuItemID(GetSubMenu(menu, 0), 0));
  EXPECT_NE(nullptr, list->GetAccelerators());

  EXPECT_FALSE(list->IsWindowVisible());
  EXPECT_EQ(owner.m_hWnd, ::GetWindow(list->m_hWnd, GW_OWNER));
  LONG style = GetWindowLongA(list->m_hWnd, GWL_STYLE);
  EXPECT_EQ((LONG)WS_POPUP, style & (WS_POPUP | WS_SYSMENU));
  CString caption;
  list->GetWindowText(caption);
  EXPECT_STREQ("RavixTool - Measurement list", caption);
  RECT rect;
  list->GetWindowRect(&rect);
  EXPECT_EQ((std::vector<LONG>{100, 100, 600, 460}), (std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}));

  // Rows reach it as they reach any list window.
  list->SetHandler(&handler);
  auto* m = new TListed("Templated");
  handler.AddMeasurement(m);
  list->AddDefined(m);
  EXPECT_EQ(0, list->Pane(CActFrm::kDefined)->FindRow("Templated"));
  list->DestroyWindow();
  owner.DestroyWindow();
}

// Rows of the stages with their times; the data mark; the control shows
// the texts it asks for.
TEST_F(ListTest, RowsMoveThroughTheStages) {
  TListed* once = Define("At once");
  auto* timed = new TListed("Timed");
  CTime at(2030, 3, 5, 7, 5, 0);
  timed->StartAt(at);
  handler.AddMeasurement(timed);
  frame.AddDefined(timed);
  EXPECT_TRUE(frame.IsWindowVisible());
  EXPECT_EQ(1, shown);
  EXPECT_EQ("    -    ", Cell(0, "At once", 3));
  EXPECT_EQ("    -    ", Cell(0, "At once", 4));
  EXPECT_EQ((const char*)CActFrm::TimeText(at), Cell(0, "Timed", 3));
  EXPECT_EQ((const char*)CActFrm::TimeText(at + CTimeSpan(0, 0, 90, 0)), Cell(0, "Timed", 4));
  EXPECT_EQ("CP-load on-line", Cell(0, "Timed", 2));
  EXPECT_EQ("rescp1", Cell(0, "Timed", 5));
  EXPECT_EQ(2, frame.Pane(0)->List().GetItemCount());
  EXPECT_EQ("At once", std::string(frame.Pane(0)->List().GetItemText(0, 1)));

  TStoppedClock clock(CTime(2027, 6, 15, 10, 41, 59));
  frame.MoveToRunning(once);
  frame.MoveToRunning(timed);
  EXPECT_EQ(std::vector<std::string>{}, Names(0));
  EXPECT_EQ((std::vector<std::string>{"At once", "Timed"}), Names(1));
  EXPECT_EQ((const char*)CActFrm::TimeText(CTime(2027, 6, 15, 10, 41, 59)), Cell(1, "At once", 3));
  EXPECT_EQ((const char*)CActFrm::TimeText(at), Cell(1, "Timed", 3));

  frame.MarkDataReceived(timed);
  EXPECT_EQ("1", Cell(1, "Timed", 0));
  EXPECT_EQ("0", Cell(1, "At once", 0));
  EXPECT_EQ(1, frame.Pane(1)->List().GetItemImage(frame.Pane(1)->FindRow("Timed")));

  frame.MoveToStopped(timed);
  frame.MoveToStopped(timed);  // no running row any more: nothing
  EXPECT_EQ((std::vector<std::string>{"Timed"}), Names(2));
  EXPECT_EQ((const char*)CActFrm::TimeText(at), Cell(2, "Timed", 3));
  frame.RemoveMeasurement(timed);
  EXPECT_EQ(std::vector<std::string>{}, Names(2));
  frame.ClearAll();
  EXPECT_EQ(std::vector<std::string>{}, Names(1));
}

// A start time in the current minute is taken; one a minute earlier is
// refused with the message, and that measurement stays defined.
TEST_F(ListTest, StartRefusesAStartTimeInThePast) {
  // The last second of a minute: the start of the minute is still taken.
  TStoppedClock clock(CTime(2027, 6, 15, 10, 41, 59));
  TListed* current = Define("Now");
  current->StartAt(CTime(2027, 6, 15, 10, 41, 0));
  TListed* late = Define("Late");
  late->StartAt(CTime(2027, 6, 15, 10, 40, 59));
  Select(CActFrm::kDefined, {"Now", "Late"});
  DialogAnswerer answers({}, IDOK, "Ravix Tool - Message", {nullptr, 60000});
  Command(ID_LIST_START);
  ASSERT_EQ(1u, answers.Used());
  EXPECT_EQ(0u, answers.Texts()[0].find("The start time " + std::string(late->GetStartTime() ? (const char*)CTime(late->GetStartTime()).Format("%Y-%m-%d") : "") +
                                        " for the measurement Lateis not valid"))
      << answers.Texts()[0];
  EXPECT_EQ(std::vector<std::string>{"Late"}, Names(0));
  EXPECT_EQ(std::vector<std::string>{"Now"}, Names(1));
  EXPECT_EQ(MEASUREMENT_RUNNING, current->GetState());
  EXPECT_EQ(MEASUREMENT_DEFINED, late->GetState());
}

TEST_F(ListTest, StopAsksFirst) {
  TListed* m = Define("Running");
  Select(CActFrm::kDefined, {"Running"});
  Command(ID_LIST_START);
  Select(CActFrm::kRunning, {"Running"});
  {
    DialogAnswerer answers({{IDCANCEL}}, IDCANCEL, "RavixTool - Stop  measurement(s)", {nullptr, 60000});
    Command(ID_LIST_STOP);
    EXPECT_EQ(1u, answers.Used());
  }
  EXPECT_EQ(MEASUREMENT_RUNNING, m->GetState());
  EXPECT_EQ(std::vector<std::string>{"Running"}, Names(1));
  {
    DialogAnswerer answers({{IDOK}}, IDCANCEL, "RavixTool - Stop  measurement(s)", {nullptr, 60000});
    Command(ID_LIST_STOP);
    EXPECT_EQ(1u, answers.Used());
  }
  EXPECT_EQ(MEASUREMENT_STOPPED, m->GetState());
  EXPECT_EQ(std::vector<std::string>{"Running"}, Names(2));
  // Delete from the stopped pane asks nothing.
  Select(CActFrm::kStopped, {"Running"});
  Command(ID_LIST_DELETE);
  EXPECT_EQ(std::vector<std::string>{}, Names(2));
  EXPECT_EQ(1, m->deletes);
}

// Which commands a pane with a selected row offers, idle and busy.
TEST_F(ListTest, CommandStatesPerPaneAndWhileBusy) {
  Define("D");
  Define("R");
  Define("S");
  Select(CActFrm::kDefined, {"R", "S"});
  Command(ID_LIST_START);
  Select(CActFrm::kRunning, {"S"});
  {
    DialogAnswerer answers({{IDOK}}, IDOK, "RavixTool - Stop  measurement(s)", {nullptr, 60000});
    Command(ID_LIST_STOP);
  }
  ASSERT_EQ(std::vector<std::string>{"D"}, Names(0));
  ASSERT_EQ(std::vector<std::string>{"R"}, Names(1));
  ASSERT_EQ(std::vector<std::string>{"S"}, Names(2));
  struct TStateUI : CCmdUI {
    void Enable(BOOL on) override {
      m_bEnableChanged = TRUE;
      enabled = on;
    }
    BOOL enabled = FALSE;
  };
  const UINT ids[] = {ID_LIST_START, ID_LIST_STOP, ID_LIST_DELETE, ID_LIST_DIAGRAM, ID_LIST_PARAMETERS};
  struct Case {
    int pane;
    int busy;
    const char* enabled;  // S(tart) T(stop) D(elete) G(diagram) P(arameters)
  } cases[] = {
      {CActFrm::kDefined, 0, "S.D.P"}, {CActFrm::kRunning, 0, ".T.GP"}, {CActFrm::kStopped, 0, "..DG."},
      {CActFrm::kDefined, 1, "....P"}, {CActFrm::kRunning, 1, "...GP"}, {CActFrm::kStopped, 1, "...G."},
  };
  for (const Case& c : cases) {
    busy = c.busy;
    COwnListView* view = frame.Pane(c.pane);
    view->List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    frame.FocusPane(c.pane);
    std::string states;
    for (int i = 0; i < 5; ++i) {
      TStateUI ui;
      ui.m_nID = ids[i];
      ui.DoUpdate(&frame, TRUE);
      states += ui.enabled ? "STDGP"[i] : '.';
    }
    EXPECT_EQ(c.enabled, states) << c.pane << " busy " << c.busy;
    // Without a selection the pane offers none of its own.
    view->List().SetItemState(-1, 0, LVIS_SELECTED);
    TStateUI ui;
    ui.m_nID = ids[4];
    ui.DoUpdate(&frame, TRUE);
    EXPECT_FALSE(ui.enabled);
  }
  // The tool bar follows the same handlers.
  busy = 0;
  Select(CActFrm::kDefined, {"D"});
  frame.UpdateToolBar();
  EXPECT_TRUE(frame.ToolBar().IsButtonEnabled(ID_LIST_START));
  EXPECT_FALSE(frame.ToolBar().IsButtonEnabled(ID_LIST_STOP));
  EXPECT_TRUE(frame.ToolBar().IsButtonEnabled(ID_LIST_HELP));
}

// Parameters are not offered in "Stopped/Completed", but a double-click
// there opens them.
TEST_F(ListTest, DoubleClickShowsParameters) {
  TListed* m = Define("CP Load 1");
  handler.MarkRunning(m);
  frame.MoveToRunning(m);
  handler.MarkStopped(m);
  frame.MoveToStopped(m);
  Select(CActFrm::kStopped, {"CP Load 1"});
  DialogAnswerer answers({{IDOK}}, IDOK, "RavixTool - CP parameters", {nullptr, 60000});
  NMHDR header = {frame.Pane(2)->List().m_hWnd, IDC_LIST_CONTROL, (UINT)NM_DBLCLK};
  frame.Pane(2)->SendMessage(WM_NOTIFY, IDC_LIST_CONTROL, (LPARAM)&header);
  EXPECT_EQ(1u, answers.Used());
}

// Diagrams are found by the exact names they show: MP1 is not in the
// diagram of MP10 and MP2.
TEST_F(ListTest, DiagramsByExactName) {
  for (const char* name : {"MP1", "MP10", "MP2"}) {
    TListed* m = Define(name);
    handler.MarkRunning(m);
    frame.MoveToRunning(m);
  }
  documents.diagrams = {{"MP10", "MP2"}};
  {
    BoxWatcher boxes;
    Select(CActFrm::kRunning, {"MP1"});
    Command(ID_LIST_DIAGRAM);
    EXPECT_EQ(0u, boxes.Used());
  }
  ASSERT_EQ(1u, documents.opened.size());
  EXPECT_EQ("1:MP1 [On-line] (Untitled )", documents.opened[0]);
  documents.diagrams = {{"MP10", "MP2"}};
  {
    BoxWatcher boxes;
    Select(CActFrm::kRunning, {"MP10"});
    Command(ID_LIST_DIAGRAM);
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("MP10 is already shown as a diagram.\n", boxes.Texts()[0]);
  }
  EXPECT_EQ(std::vector<std::string>{"MP10"}, documents.raised);
  documents.diagrams.clear();
  Select(CActFrm::kRunning, {"MP1", "MP2"});
  Command(ID_LIST_DIAGRAM);
  ASSERT_EQ(2u, documents.opened.size());
  EXPECT_EQ("2:MP1 & MP2", documents.opened[1]);
  EXPECT_EQ(2, frame.DiagramCounter());
}

// The rectangle comes back after a restart, but not one left minimised;
// the window cannot be dragged wider than 570 pixels; closing only hides.
TEST_F(ListTest, PlacementAndWidth) {
  MINMAXINFO limits = {};
  limits.ptMaxTrackSize.x = 2000;
  frame.SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)&limits);
  EXPECT_EQ(570, limits.ptMaxTrackSize.x);
  RECT rect;
  frame.GetWindowRect(&rect);
  EXPECT_EQ(100, rect.left);
  EXPECT_EQ(460, rect.bottom);

  frame.ShowList(TRUE);
  frame.SendMessage(WM_CLOSE);
  EXPECT_TRUE(frame.m_hWnd != nullptr);
  EXPECT_FALSE(frame.IsWindowVisible());
  EXPECT_EQ(0, shown);

  frame.MoveWindow(120, 130, 450, 300);
  frame.DestroyWindow();
  {
    CActFrm again;
    ASSERT_TRUE(again.CreateFrame());
    again.GetWindowRect(&rect);
    EXPECT_EQ((std::vector<LONG>{120, 130, 570, 430}), (std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}));
    again.ShowWindow(SW_MINIMIZE);
    again.DestroyWindow();
  }
  CActFrm third;
  ASSERT_TRUE(third.CreateFrame());
  third.GetWindowRect(&rect);
  EXPECT_EQ(120, rect.left);
  EXPECT_EQ(430, rect.bottom);
  third.DestroyWindow();
  ASSERT_TRUE(frame.CreateFrame());
}

}  // namespace
