// Recording stand-ins for what the measurement handler moves and asks
// about: the list window's rows, the program's documents; and the CP load
// result printout as the exchange prints it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lmcpload.h"
#include "lmhandler.h"

class TRecordingList : public IMeasurementListWindow {
 public:
  void AddDefined(CMeasurement* m) override { Note("defined", m); }
  void MoveToRunning(CMeasurement* m) override { Note("running", m); }
  void MoveToStopped(CMeasurement* m) override { Note("stopped", m); }
  void AddRunning(CMeasurement* m) override { Note("add running", m); }
  void AddStopped(CMeasurement* m) override { Note("add stopped", m); }
  void RemoveMeasurement(CMeasurement* m) override { Note("removed", m); }
  void ClearAll() override { calls.push_back("clear"); }
  void MarkDataReceived(CMeasurement* m) override { Note("data", m); }
  std::vector<std::string> calls;

 private:
  void Note(const char* what, CMeasurement* m) { calls.push_back(std::string(what) + " " + (const char*)m->GetName()); }
};

// The CP load result model beside the test program.
inline std::string ModelPath() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  return folder.substr(0, folder.rfind('\\')) + "\\trtsi.ppm";
}

// Diagrams by the names they show; the result files of off-line
// measurements as the printouts they hold, fed to the handler.
class TRecordingDocuments : public IMeasurementDocuments {
 public:
  int IsShownAsDiagram(const char* name) override {
    for (const std::vector<std::string>& diagram : diagrams)
      for (const std::string& shown : diagram)
        if (shown == name) return 1;
    return 0;
  }
  void BringDiagramToTop(const char* title) override { raised.push_back(title); }
  void CloseDiagramsOf(const char* name) override { closed.push_back(name); }
  void RefreshDiagramsOf(CMeasurement* m) override { refreshed.push_back((const char*)m->GetName()); }
  int OpenDiagram(int number, const std::vector<CMeasurement*>& ms, const char* title) override {
    std::vector<std::string> names;
    for (CMeasurement* m : ms) names.push_back((const char*)m->GetName());
    diagrams.push_back(names);
    opened.push_back(std::to_string(number) + ":" + title);
    return 1;
  }
  int OpenMeasurementLog(CMeasurement* m) override {
    ++fetches;
    if (!handler || !fetchWorks) return 0;
    for (const std::string& printout : resultFile) {
      CCpLoadResultReader reader;
      EXPECT_EQ(0, reader.Read(printout.c_str(), ModelPath().c_str())) << printout;
      handler->OnMeasurementData(reader, 0);
    }
    (void)m;
    return 1;
  }
  int UnsavedAnalysisCount() override { return (int)analyses.size(); }
  CString AnalysisTitle(int index) override { return analyses[index].c_str(); }
  void SaveAnalysis(int index) override { savedAnalyses.push_back(analyses[index]); }

  CMeasurementHandler* handler = nullptr;
  bool fetchWorks = true;
  int fetches = 0;
  std::vector<std::string> resultFile;
  std::vector<std::vector<std::string>> diagrams;
  std::vector<std::string> raised, closed, refreshed, opened, analyses, savedAnalyses;
};

// The lines of a CP load result between the header and END.
inline std::string CpResultLines(int mp, const char* date, const char* time, int load, int rpl = 15, int nrp = 2) {
  char text[512];
  snprintf(text, sizeof text,
           "PROCESSOR LOAD MEASUREMENT RESULT\n\nMP  NRP  RPL  RPER  GRN  DATE    TIME\n%-3d %-4d %-4d 6     6    %s  %s\n"
           "\nPLOAD  OFFDO  OFFDI  FTCHDO  FTCHDI  OFFMH  OFFML  FTCHH  FTCHL\n"
           "%-6d 0.0    0.0    0.0     0.0     0.0    0.0    0.0    0.0\n",
           mp, nrp, rpl, date, time, load);
  return text;
}
// The whole printout, as the link cuts it from what it received.
inline std::string CpResultPrintout(int mp, const char* date, const char* time, int load, int rpl = 15) {
  return CpResultLines(mp, date, time, load, rpl) + "\nEND\n";
}

// The stored values of a measurement, each row as "time,value".
inline std::vector<std::string> ValueRows(CMeasurement* m) {
  std::vector<std::string> rows;
  for (int row = 2; row < m->GetNextRow(); ++row)
    rows.push_back(std::string(m->GetValueTable()->GetCellText(row, 0)) + "," +
                   (const char*)m->GetValueTable()->GetCellText(row, 1));
  return rows;
}
