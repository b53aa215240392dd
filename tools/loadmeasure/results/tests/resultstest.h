// What the result-log tests share: the program's application with its
// diagram and file-analysis windows inside its main frame, loaded in a
// folder with every printout model, and the result logs over it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "frametest.h"
#include "lmchildfrm.h"
#include "lmdoc.h"
#include "lmfiledoc.h"
#include "lmresults.h"
#include "lmresultview.h"
#include "lmview.h"

class TResultsApp : public CRavixtApp {
 public:
  CDocTemplate::ViewMaker DiagramViewMaker() override { return WfNew<CRavixtView, CView>; }
  CDocTemplate::FrameMaker DiagramFrameMaker() override { return WfNew<CChildFrame, CFrameWnd>; }
  TFileAnalysisKinds FileAnalysisKinds() override {
    return {WfNew<CFileDoc, CDocument>, WfNew<CFileConfFrame, CFrameWnd>, WfNew<CTreeListViewM, CView>};
  }
};

class TResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterTreeListClass());
    app.AddTemplates();
    ASSERT_TRUE(LoadFrameWithModels(app.m_frame));
    app.m_pMainWnd = &app.m_frame;
    app.m_frame.ShowWindow(SW_SHOW);
    ASSERT_TRUE(app.MakeRunObjects());
    app.m_frame.SetResultLogs(&logs);
  }
  void TearDown() override {
    app.m_frame.SetResultLogs(nullptr);
    if (app.m_link && app.m_link->GetSource()) app.m_link->CloseChannel();
    app.m_pMainWnd = nullptr;
    app.m_frame.DestroyWindow();
    for (CDocument* document : app.m_fileAnalysisDocs) delete document;
    app.m_fileAnalysisDocs.clear();
  }
  // The MDI windows of the main frame.
  int WindowCount() {
    HWND client = FindWindowExA(app.m_frame.m_hWnd, nullptr, "MDICLIENT", nullptr);
    int count = 0;
    for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
      ++count;
    return count;
  }
  static CRavixtDoc* Diagram(CFrameWnd* frame) {
    CMDIChildWnd* child = dynamic_cast<CMDIChildWnd*>(frame);
    return child ? dynamic_cast<CRavixtDoc*>(child->GetActiveDocument()) : nullptr;
  }
  static std::string Cell(CRavixtDoc* document, long row, int column) {
    return (const char*)document->m_valueGrid.GetCellText(row, column);
  }

  // A diagram of a log or a result file: its flag, last row, start,
  // title and header cells.
  static void ExpectLogDiagram(CRavixtDoc* diagram, int lastRow, const char* start, const char* title,
                               const char* heading) {
    ASSERT_TRUE(diagram);
    EXPECT_EQ(1, diagram->m_log);
    EXPECT_EQ(lastRow, diagram->m_lastDataRow);
    EXPECT_STREQ(start, diagram->m_startText);
    EXPECT_STREQ(title, diagram->GetTitle());
    EXPECT_EQ(heading, Cell(diagram, 0, 0));
    EXPECT_EQ("Time", Cell(diagram, 1, 0));
    EXPECT_EQ("Load(%)", Cell(diagram, 1, 1));
  }

  TResultsApp app;
  int number = 0;
  CResultLogs logs{app, nullptr, [this] { return ++number; }};
};
