// The file-analysis document and its window: the analysis log's lines, its
// saving through the save dialog (the overwrite question, a log that cannot
// be written), the window's close question and the handler's exit question
// over the application's list of analyses.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "handlertest.h"
#include "lmfiledoc.h"
#include "lmmeasureres.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "resulttest.h"

namespace {

const UINT kMainFrame = 2;

// One plain file and one composite file of two subfiles: the main record of
// each, then the subfiles' records.
std::vector<CFileRow*> TwoFiles() {
  std::vector<CFileRow*> rows;
  CFileRecord* plain = File("PLAIN", "SEQ", "12/40", "5/9", 1200);
  plain->m_infinite = 1;
  plain->m_destText = "DEST1,DEST2";
  plain->m_remove = "7";
  rows.push_back(new CFileRow(plain));
  CFileRecord* composite = File("COMP", "CMP", "3", "", 800);
  composite->m_subfileCount = 2;
  composite->m_fpu = 1;
  composite->m_activeSub = "1";
  composite->m_nextSub = "2";
  std::vector<CFileRecord*> subfiles;
  for (const char* name : {"COMP-1", "COMP-2"}) {
    CFileRecord* subfile = File(name, "CMP", "1", "", 400);
    subfile->m_infinite = 1;  // a subfile's flags are never written
    subfile->m_startTime = "0101";
    subfile->m_stopTime = "0202";
    subfile->m_failTime = "";
    subfiles.push_back(subfile);
  }
  rows.push_back(new CFileRow(composite, subfiles));
  return rows;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(AnalysisLogTest, PlainAndCompositeFilesWriteTheirRecords) {
  std::vector<CFileRow*> rows = TwoFiles();
  CString text = AnalysisLogText(rows, CTime(2026, 12, 20, 9, 5, 0));
  std::string log = (const char*)text;
  EXPECT_EQ(std::string::npos, log.find('\r'));
  ASSERT_EQ('\n', log.back());
  std::vector<std::string> lines = Lines(log);
  ASSERT_EQ(6u, lines.size()) << log;
  EXPECT_EQ("File Analysis Result", lines[0]);
  EXPECT_EQ("2026-12-20  09:05", lines[1]);
  // A comma inside a text is written as it stands.
  EXPECT_EQ("PLAIN,,12/40,5/9,VOL1,A,IO1,SEQ,64,8,1200,3,Yes,No,,,,,DEST1,DEST2,7,,,", lines[2]);
  EXPECT_EQ("COMP,2,3,,VOL1,A,IO1,CMP,64,8,800,3,No,Yes,1,2,,,,,,,", lines[3]);
  EXPECT_EQ("COMP-1,,1,,VOL1,A,IO1,CMP,64,8,400,3,,,,,,,,,0101,0202,", lines[4]);
  EXPECT_EQ("COMP-2,,1,,VOL1,A,IO1,CMP,64,8,400,3,,,,,,,,,0101,0202,", lines[5]);
  for (CFileRow* row : rows) delete row;
}

// A record of a file the exchange did not describe: its name, the numbers
// as 0 and the flags as "No".
TEST(AnalysisLogTest, ARecordByNameOnlyWritesZerosAndNo) {
  CFileRecord record("LOST");
  record.m_exchangeError = 1;
  EXPECT_STREQ("LOST,,,,,,,,0,0,0,0,No,No,,,,,,,,,", AnalysisLogLine(record, FALSE));
  EXPECT_STREQ("LOST,,,,,,,,0,0,0,0,,,,,,,,,,,", AnalysisLogLine(record, TRUE));
}

TEST(AnalysisLogTest, TheDocumentTakesTheRows) {
  std::vector<CFileRow*> rows = TwoFiles();
  CFileDoc document(rows);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(2u, document.ResultRows().size());
  EXPECT_FALSE(document.IsSaved());
}

// Result windows in an MDI main frame, made as the main frame makes them.
class FileDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterTreeListClass());
    ASSERT_TRUE(main.LoadFrame(kMainFrame));
    app.m_pMainWnd = &main;
    main.ShowWindow(SW_SHOW);
    folder = NewTestFolder("filedoc");
  }
  void TearDown() override {
    for (CDocument* document : documents) delete document;
    // Not the main window as it goes: that would leave a quit message for
    // the next test's dialogs.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
  }
  CFileConfFrame* Open(const char* title, int number) {
    std::vector<CFileRow*> rows = TwoFiles();
    CFileDoc* document = new CFileDoc(rows);
    document->SetTitle(title);
    document->m_windowNumber = number;
    documents.push_back(document);
    auto* frame = dynamic_cast<CFileConfFrame*>(
        docs.CreateNewFrame(document, &main, WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    EXPECT_TRUE(frame);
    if (!frame) return nullptr;
    frame->m_windowNumber = number;
    frame->m_documents = &documents;
    document->m_frame = frame;
    docs.InitialUpdateFrame(frame, document, TRUE);
    return frame;
  }
  CFileDoc* Document(size_t index) { return dynamic_cast<CFileDoc*>(documents[index]); }

  CWinApp app{"RavixToolFileDoc"};
  CMDIFrameWnd main;
  CMultiDocTemplate docs{191, WfNew<CFileDoc, CDocument>, WfNew<CFileConfFrame, CFrameWnd>,
                         WfNew<CTreeListViewM, CView>};
  std::vector<CDocument*> documents;
  std::string folder;
};

TEST_F(FileDocTest, ClosingAsksOnlyForAnUnsavedAnalysis) {
  CFileConfFrame* first = Open("Analysis 1", 1);
  CFileConfFrame* second = Open("Analysis 2", 2);
  ASSERT_TRUE(first && second);
  HWND firstWindow = first->m_hWnd, secondWindow = second->m_hWnd;
  {
    // Cancel keeps the window and its document.
    DialogAnswerer answers({{IDCANCEL}}, IDCANCEL, "RavixTool", {nullptr, 60000});
    SendMessageA(secondWindow, WM_CLOSE, 0, 0);
    ASSERT_EQ(1u, answers.Used());
    EXPECT_TRUE(Holds(answers.Texts()[0], "Save Analysis 2?")) << answers.Texts()[0];
  }
  EXPECT_TRUE(IsWindow(secondWindow));
  ASSERT_EQ(2u, documents.size());
  {
    // "No" closes it, its document leaves the list.
    DialogAnswerer answers({{IDC_ASK_SECOND}}, IDCANCEL, "RavixTool", {nullptr, 60000});
    SendMessageA(secondWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(1u, answers.Used());
  }
  EXPECT_FALSE(IsWindow(secondWindow));
  ASSERT_EQ(1u, documents.size());
  EXPECT_EQ(1, Document(0)->m_windowNumber);
  // A saved analysis closes without a question.
  first->MarkSaved();
  EXPECT_TRUE(Document(0)->IsSaved());
  {
    BoxWatcher boxes;
    SendMessageA(firstWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, boxes.Used());
  }
  EXPECT_FALSE(IsWindow(firstWindow));
  EXPECT_TRUE(documents.empty());
}

// "Yes" saves the log under the name asked for, then the window closes.
TEST_F(FileDocTest, YesSavesTheLogAndCloses) {
  CFileConfFrame* frame = Open("Yes analysis", 3);
  ASSERT_TRUE(frame);
  HWND window = frame->m_hWnd;
  std::string path = folder + "\\yes.log";
  {
    DialogAnswerer question({{IDC_ASK_FIRST}}, IDCANCEL, "RavixTool", {nullptr, 60000});
    DialogAnswerer save({{IDOK, path}}, IDCANCEL, "Save As", {nullptr, 60000});
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(1u, question.Used());
    EXPECT_EQ(1u, save.Used());
  }
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(documents.empty());
  std::vector<std::string> lines = Lines(ReadAll(path));
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("File Analysis Result", lines[0]);
}

// The second save to one name asks before replacing the first log.
TEST_F(FileDocTest, SavingTwiceToOneNameAsksBeforeOverwriting) {
  ASSERT_TRUE(Open("Twice", 4));
  CFileDoc* document = Document(0);
  std::string path = folder + "\\twice.log";
  {
    DialogAnswerer answers({{IDOK, path}}, IDCANCEL, "", {nullptr, 60000});
    document->SaveAnalysisLog();
    ASSERT_EQ(1u, answers.Used());
  }
  EXPECT_TRUE(document->IsSaved());
  ASSERT_EQ(6u, Lines(ReadAll(path)).size());
  {
    // The replace question comes before the first log is replaced.
    std::ofstream(path, std::ios::binary) << "first\n";
    DialogAnswerer answers({{IDOK, path}, {IDYES}}, IDCANCEL, "", {nullptr, 60000});
    document->SaveAnalysisLog();
    ASSERT_EQ(2u, answers.Used());
    EXPECT_TRUE(Holds(answers.SeenBoxes()[1].text, "already exists")) << answers.SeenBoxes()[1].text;
  }
  EXPECT_EQ(6u, Lines(ReadAll(path)).size());
}

// A log that cannot be put in place: the old file and the saved flag stay
// as they were, and the operator is told.
TEST_F(FileDocTest, ALogThatCannotBeWrittenLeavesTheOldFileAndTheFlag) {
  ASSERT_TRUE(Open("Locked", 5));
  CFileDoc* document = Document(0);
  std::string path = folder + "\\locked.log";
  std::ofstream(path, std::ios::binary) << "old log\n";
  // Held open without sharing its deletion: it cannot be replaced.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  {
    DialogAnswerer answers({{IDOK, path}, {IDYES}, {IDOK}}, IDCANCEL, "", {nullptr, 60000});
    document->SaveAnalysisLog();
    ASSERT_EQ(3u, answers.Used());
    EXPECT_TRUE(Holds(answers.Texts()[2], "Can not create file.")) << answers.Texts()[2];
  }
  CloseHandle(held);
  EXPECT_FALSE(document->IsSaved());
  EXPECT_EQ("old log\n", ReadAll(path));
  // A folder that is not there: the same, with nothing written.
  std::string nowhere = folder + "\\missing\\x.log";
  {
    DialogAnswerer answers({{IDOK, nowhere}, {IDOK}}, IDCANCEL, "", {nullptr, 60000});
    document->SaveAnalysisLog();
  }
  EXPECT_FALSE(document->IsSaved());
}

// The handler's exit question finds the unsaved analyses of the list, each
// once, and saves the one answered "Yes".
TEST_F(FileDocTest, TheExitQuestionFindsTheUnsavedAnalyses) {
  ASSERT_TRUE(Open("Kept", 6));
  ASSERT_TRUE(Open("Done", 7));
  ASSERT_TRUE(Open("Asked", 8));
  Document(1)->MarkSaved();
  CAnalysisDocuments analyses(documents);
  EXPECT_EQ(2, analyses.UnsavedAnalysisCount());
  EXPECT_STREQ("Asked", analyses.AnalysisTitle(1));
  TRecordingList list;
  CMeasurementHandler handler(&main, &list);
  handler.SetDocuments(&analyses);
  std::string path = folder + "\\kept.log";
  {
    DialogAnswerer questions({{IDC_ASK_FIRST}, {IDC_ASK_SECOND}}, IDCANCEL, "RavixTool", {nullptr, 60000});
    DialogAnswerer save({{IDOK, path}}, IDCANCEL, "Save As", {nullptr, 60000});
    EXPECT_EQ(1, handler.SaveBeforeExit());
    ASSERT_EQ(2u, questions.Used());
    EXPECT_TRUE(Holds(questions.Texts()[0], "Save Kept?")) << questions.Texts()[0];
    EXPECT_TRUE(Holds(questions.Texts()[1], "Save Asked?")) << questions.Texts()[1];
    EXPECT_EQ(1u, save.Used());
  }
  EXPECT_TRUE(Document(0)->IsSaved());
  EXPECT_FALSE(Document(2)->IsSaved());
  EXPECT_EQ(6u, Lines(ReadAll(path)).size());
  handler.SetDocuments(nullptr);
}

}  // namespace
