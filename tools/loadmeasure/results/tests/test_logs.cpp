// Logs read back from disk: a measurement log into a diagram window, a
// file-analysis log into a result window; a corrupt log is reported and
// leaves no window, a log the analysis window saved reads back into the
// same rows, and the main frame's command picks the reader by the first
// line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "resultstest.h"

namespace {

// Feeds log texts to the two readers through real files and checks the windows, documents and
// message boxes that result. The fixture writes a text to a file, opens it in text mode and runs a
// reader while a dialog answerer closes the boxes and keeps their texts. One table of cases covers
// the rules for a sample line, another the field count and the grouping of composites. A round
// trip through a saved analysis and the frame's own menu command complete the set. Window counts
// are taken before and after, since windows opened earlier in a test may still be there.
bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string Folder() {
  // Made on the first call and shared by the tests of this process, so a file written under the
  // same name replaces the one before.
  static std::string folder = NewTestFolder("lmlogs");
  return folder;
}

// The text written as a text stream writes it (line feeds as CR LF).
std::string WriteLog(const char* name, const std::string& text) {
  std::string path = Folder() + "\\" + name;
  // The stream is closed when the function returns, so the file is complete before a reader opens
  // it.
  std::ofstream out(path);
  out << text;
  return path;
}

class LogsTest : public TResultsTest {
 protected:
  // The log read by the reader from a file of the name, the texts of the
  // boxes of the caption kept.
  CFrameWnd* Read(CFrameWnd* (CResultLogs::*reader)(FILE*, const char*), const char* name, const char* caption,
                  const std::string& text, std::vector<std::string>* errors) {
    std::string path = WriteLog(name, text);
    FILE* file = fopen(path.c_str(), "rt");
    EXPECT_TRUE(file);
    if (!file) return nullptr;
    // Has to exist before the reader runs, because a corrupt log opens a modal box that would
    // otherwise wait for a user.
    DialogAnswerer boxes({}, IDOK, caption, {nullptr, 60000});
    CFrameWnd* frame = (logs.*reader)(file, name);
    fclose(file);
    if (errors) *errors = boxes.Texts();
    return frame;
  }
  CFrameWnd* ReadMeasurement(const std::string& text, std::vector<std::string>* errors = nullptr) {
    return Read(&CResultLogs::ReadMeasurementLog, "measurement.log", "RavixTool - Information", text, errors);
  }
  CFrameWnd* ReadAnalysis(const std::string& text, std::vector<std::string>* errors = nullptr) {
    return Read(&CResultLogs::ReadAnalysisLog, "analysis.log", "RavixTool - Open Log file", text, errors);
  }
  // Null for a null frame, for one that is not an MDI child, and for a window over another kind of
  // document.
  static CFileDoc* Analysis(CFrameWnd* frame) {
    CMDIChildWnd* child = dynamic_cast<CMDIChildWnd*>(frame);
    return child ? dynamic_cast<CFileDoc*>(child->GetActiveDocument()) : nullptr;
  }
};

// Exactly the three head lines, so whatever a test appends begins with the first sample and lands
// in row 2.
const char kHead[] = "CP Load 1\n2001-05-03 11:45\nTime,Load(%)\n";

// One sample line after the head: the sample read, or a corrupt log.
TEST_F(LogsTest, SampleLinesAreReadOrTheLogIsCorrupt) {
  // The cases stand on both sides of each limit in ReadSample: year 2037 against 2038, a load of
  // "57" against "1000", a time of five characters against eight. "2001-5-03" fails by its nine
  // characters, and "057" comes back as "57" because the load goes through a number.
  struct Case {
    const char* line;
    const char* time;  // column 0; null: the log is corrupt
    const char* load;
  } cases[] = {
      {"2037-05-03 12:00,57", "2037-05-03 12:00", "57"},
      {"2038-05-03 12:00,57", nullptr, nullptr},
      {"2001-05-03 12:00,57", "2001-05-03 12:00", "57"},
      {"2001-05-03,12:00,57", "2001-05-03 12:00", "57"},
      {"2001-05-03 12:00:00,57", nullptr, nullptr},
      {"2001-05-03 12:00,057", "2001-05-03 12:00", "57"},
      {"2001-05-03 12:00,1000", nullptr, nullptr},
      {"2001-05-03 12:00,57,extra", "2001-05-03 12:00", "57"},
      {"2001-5-03 12:00,57", nullptr, nullptr},
      {"01-05-2003 12:00,57", nullptr, nullptr},
      {"2001/05/03 12:00,57", nullptr, nullptr},
      {"2001-05-03 12:00", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    int before = WindowCount();
    std::vector<std::string> errors;
    CFrameWnd* frame = ReadMeasurement(std::string(kHead) + c.line + "\n", &errors);
    if (!c.time) {
      EXPECT_EQ(nullptr, frame);
      // The document is filled before a window is made, so a refused log must leave the count as
      // it was.
      EXPECT_EQ(before, WindowCount());
      ASSERT_EQ(1u, errors.size());
      EXPECT_TRUE(Holds(errors[0], "The diaigram could not be created.")) << errors[0];
      EXPECT_TRUE(Holds(errors[0], "Corrupt file format.")) << errors[0];
      continue;
    }
    EXPECT_TRUE(errors.empty());
    CRavixtDoc* diagram = Diagram(frame);
    ASSERT_TRUE(diagram);
    EXPECT_EQ(before + 1, WindowCount());
    EXPECT_EQ(c.time, Cell(diagram, 2, 0));
    EXPECT_EQ(c.load, Cell(diagram, 2, 1));
    // The first ten characters are the date, which the disk reader also puts in column 2.
    EXPECT_EQ(std::string(c.time).substr(0, 10), Cell(diagram, 2, 2));
    EXPECT_EQ(2, diagram->m_lastDataRow);
    // SendMessage returns after the window has dealt with the close, so the next case takes its
    // count without it.
    frame->SendMessage(WM_CLOSE);
  }
}

TEST_F(LogsTest, AMeasurementLogGivesALogDiagram) {
  CFrameWnd* frame =
      ReadMeasurement(std::string(kHead) + "2001-05-03 12:00,57\n2001-05-03 12:15,61\n2001-05-03 12:30,7\n");
  CRavixtDoc* diagram = Diagram(frame);
  // Three samples fill rows 2 to 4, hence the last row 4; row 5 must still be empty.
  ExpectLogDiagram(diagram, 4, "2001-05-03 11:45", "measurement.log", "CP Load 1");
  ASSERT_TRUE(diagram);
  EXPECT_EQ("2001-05-03 12:30", Cell(diagram, 4, 0));
  EXPECT_EQ("7", Cell(diagram, 4, 1));
  EXPECT_EQ("", Cell(diagram, 5, 0));
  CChildFrame* window = dynamic_cast<CChildFrame*>(frame);
  ASSERT_TRUE(window);
  EXPECT_EQ(1, window->ChartView()->GetSeriesCount());
  // The same cell is read through the grid view, which shows that the window displays the document
  // that was filled.
  EXPECT_STREQ("2001-05-03 12:30", window->GridView()->GetCellText(4, 0));
}

// A log of a measurement that got no value: its name only, or no samples.
TEST_F(LogsTest, ALogWithoutSamplesGivesAnEmptyDiagram) {
  // The first text ends after its title line, so the start text and column titles are missing too.
  // Neither has a sample: the row stays at 2, and the last row is 1.
  for (const char* text : {"CP Load 2\n", "CP Load 2\n2001-05-03 11:45\nTime,Load(%)\n"}) {
    CRavixtDoc* diagram = Diagram(ReadMeasurement(text));
    ASSERT_TRUE(diagram);
    EXPECT_EQ(1, diagram->m_lastDataRow);
    EXPECT_EQ("CP Load 2", Cell(diagram, 0, 0));
  }
}

// One plain file and a composite of two subfiles, as the analysis makes
// them (a subfile has no class).
std::vector<CFileRow*> AnalysedFiles() {
  std::vector<CFileRow*> rows;
  CFileRecord* plain = new CFileRecord("PLAIN", 64, 8, 1200, 3, "SEQ");
  plain->m_volume = "VOL1";
  plain->m_infinite = 1;
  // The semicolon does not collide with the comma that separates the fields, so both names come
  // back in one field.
  plain->m_destText = "DEST1;DEST2";
  plain->m_remove = "7";
  rows.push_back(new CFileRow(plain));
  CFileRecord* composite = new CFileRecord("COMP", 64, 8, 800, 3, "CMP");
  composite->m_subfileCount = 2;
  composite->m_fpu = 1;
  composite->m_expand = "3";
  std::vector<CFileRecord*> subfiles;
  for (const char* name : {"COMP-1", "COMP-2"}) {
    // The empty class is what lets the reader put these two back under the head; with a class the
    // second one would become a row of its own.
    CFileRecord* subfile = new CFileRecord(name, 64, 8, 400, 3, "");
    subfile->m_startTime = "0101";
    subfile->m_stopTime = "0202";
    subfiles.push_back(subfile);
  }
  rows.push_back(new CFileRow(composite, subfiles));
  return rows;
}

// Two lines, as many as the reader skips. The first also holds the words by which the open command
// recognises an analysis log.
const char kAnalysisHead[] = "File Analysis Result\n2026-12-20  09:05\n";
// A full line: 22 commas make 23 fields. DEST1 is field 19, 7 is field 20, and the three commas at
// the end leave fields 21 to 23 empty.
const char kPlain[] = "PLAIN,,12/40,5/9,VOL1,A,IO1,SEQ,64,8,1200,3,Yes,No,,,,,DEST1,7,,,";

// The log of an analysis' window, written by its document, opens a window
// of the same rows.
TEST_F(LogsTest, AnAnalysisLogSavedByItsWindowReadsBackIntoTheSameRows) {
  std::vector<CFileRow*> rows = AnalysedFiles();
  CFileDoc* analysed = OpenAnalysisDocument(app, &app.m_frame, rows, "Analysis 1", 7);
  ASSERT_TRUE(analysed);
  std::string path = Folder() + "\\saved.log";
  ASSERT_EQ(1, analysed->WriteAnalysisLog(path.c_str()));
  FILE* file = fopen(path.c_str(), "rt");
  ASSERT_TRUE(file);
  CFileDoc* analysis = Analysis(logs.ReadAnalysisLog(file, "saved.log"));
  fclose(file);
  ASSERT_TRUE(analysis);
  CTime written(2026, 12, 20, 9, 5, 0);
  // Both sides are written out with the same fixed time, so a difference can come only from the
  // rows.
  EXPECT_STREQ(AnalysisLogText(analysed->ResultRows(), written), AnalysisLogText(analysis->ResultRows(), written));
  ASSERT_EQ(2u, analysis->ResultRows().size());
  EXPECT_EQ(2u, analysis->ResultRows()[1]->m_subfiles.size());
  EXPECT_TRUE(analysis->IsSaved());
  EXPECT_STREQ("saved.log", analysis->GetTitle());
  // The fixture's counter starts at 0 and is raised before use, so the first log read gets 1. The
  // 7 was given to the other window directly.
  EXPECT_EQ(1, analysis->m_windowNumber);
  ASSERT_EQ(2u, app.m_fileAnalysisDocs.size());
  EXPECT_EQ(analysis, app.m_fileAnalysisDocs[1]);
  RECT rect;
  analysis->m_frame->GetWindowRect(&rect);
  // The reader sets two sizes in turn, and the second one is what remains.
  EXPECT_EQ(750, rect.right - rect.left);
  EXPECT_EQ(360, rect.bottom - rect.top);
}

TEST_F(LogsTest, AnalysisLogRecordsAreGroupedOrTheLogIsCorrupt) {
  struct Case {
    const char* name;
    std::string records;
    // A composite is written as "COMP:COMP-1,COMP-2", a plain file as its name alone.
    std::vector<std::string> rows;  // each row's files; empty with corrupt
    bool corrupt;
  } cases[] = {
      {"two lines only", "", {}, false},
      {"24 fields", std::string(kPlain) + ",\n", {}, true},
      {"a short line before another", "PLAIN,,,\n" + std::string(kPlain) + "\n", {}, true},
      {"a short last line", std::string(kPlain) + "\nLAST,,\n", {"PLAIN", "LAST"}, false},
      {"a composite head last", std::string(kPlain) + "\nCOMP,2,3,,VOL1,A,IO1,CMP,64,8,800,3,No,Yes,,,,,,,,,\n",
       {"PLAIN"}, false},
      {"a composite and its subfiles",
       "COMP,2,3,,VOL1,A,IO1,CMP,64,8,800,3,No,Yes,,,,,,,,,\nCOMP-1,,,,VOL1,A,IO1,,64,8,400,3,,,,,,,,,,,\n"
       "COMP-2,,,,VOL1,A,IO1,,64,8,400,3,,,,,,,,,,,\n" + std::string(kPlain) + "\n",
       {"COMP:COMP-1,COMP-2", "PLAIN"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken afresh for each case, because the windows of earlier cases are left open here.
    int before = WindowCount();
    size_t documents = app.m_fileAnalysisDocs.size();
    std::vector<std::string> errors;
    CFrameWnd* frame = ReadAnalysis(kAnalysisHead + c.records, &errors);
    if (c.corrupt) {
      EXPECT_EQ(nullptr, frame);
      EXPECT_EQ(before, WindowCount());
      // A corrupt log is given up before a document is made, so the application's list must not
      // grow either.
      EXPECT_EQ(documents, app.m_fileAnalysisDocs.size());
      ASSERT_EQ(1u, errors.size());
      EXPECT_EQ("Corrupt file format.", errors[0]);
      continue;
    }
    EXPECT_TRUE(errors.empty());
    CFileDoc* analysis = Analysis(frame);
    // This also holds for the log with just its two head lines: it opens a window without rows.
    ASSERT_TRUE(analysis);
    EXPECT_EQ(before + 1, WindowCount());
    std::vector<std::string> shown;
    for (CFileRow* row : analysis->ResultRows()) {
      std::string files = (const char*)row->m_record->m_name;
      for (size_t i = 0; i < row->m_subfiles.size(); ++i)
        files += (i ? "," : ":") + std::string((const char*)row->m_subfiles[i]->m_name);
      shown.push_back(files);
    }
    EXPECT_EQ(c.rows, shown);
  }
}

TEST_F(LogsTest, TheFieldsGoBackIntoTheirMembers) {
  CFileDoc* analysis = Analysis(ReadAnalysis(std::string(kAnalysisHead) + kPlain + "\n"));
  ASSERT_TRUE(analysis);
  ASSERT_EQ(1u, analysis->ResultRows().size());
  const CFileRecord& r = *analysis->ResultRows()[0]->m_record;
  EXPECT_STREQ("12/40", r.m_expand);
  EXPECT_STREQ("5/9", r.m_transfer);
  EXPECT_EQ(64, r.m_recordLength);
  EXPECT_EQ(1200, r.m_size);
  // "Yes" in field 13 gives 1, and "No" in field 14 gives 0.
  EXPECT_EQ(1, r.m_infinite);
  EXPECT_EQ(0, r.m_fpu);
  EXPECT_STREQ("DEST1", r.m_destText);
  EXPECT_STREQ("7", r.m_remove);
  EXPECT_STREQ("", r.m_failTime);
}

// The frame's "Open log" command: the open dialog, then the reader the
// first line names; a file that is gone is reported.
TEST_F(LogsTest, TheOpenCommandPicksTheReaderByTheFirstLine) {
  std::string measurement = WriteLog("cmd1.log", std::string(kHead) + "2001-05-03 12:00,57\n");
  std::string analysis = WriteLog("cmd2.log", std::string(kAnalysisHead) + kPlain + "\n");
  int before = WindowCount();
  {
    // The answers are used in order: the first command gets the measurement log and the second the
    // analysis log.
    DialogAnswerer open({{IDOK, measurement}, {IDOK, analysis}}, IDCANCEL, "RavixTool - Open Log file",
                        {nullptr, 60000});
    app.m_frame.SendMessage(WM_COMMAND, ID_FILE_OPEN_LOG);
    app.m_frame.SendMessage(WM_COMMAND, ID_FILE_OPEN_LOG);
    EXPECT_EQ(2u, open.Used());
  }
  EXPECT_EQ(before + 2, WindowCount());
  // Two windows have opened but one document is listed here, which shows that the logs went to
  // different readers.
  ASSERT_EQ(1u, app.m_fileAnalysisDocs.size());
  EXPECT_STREQ("cmd2.log", app.m_fileAnalysisDocs[0]->GetTitle());
  // An empty file opens nothing.
  std::string empty = WriteLog("cmd3.log", "");
  {
    DialogAnswerer open({{IDOK, empty}}, IDCANCEL, "RavixTool - Open Log file", {nullptr, 60000});
    // A second answerer for the other caption, so that an error box would be closed and counted
    // instead of blocking the test.
    DialogAnswerer errors({}, IDOK, "RavixTool - Information", {nullptr, 60000});
    app.m_frame.SendMessage(WM_COMMAND, ID_FILE_OPEN_LOG);
    EXPECT_EQ(1u, open.Used());
    // The empty file is left at the failed read of its first line, before a reader could call it
    // corrupt.
    EXPECT_EQ(0u, errors.Used());
  }
  EXPECT_EQ(before + 2, WindowCount());
}

}  // namespace
