// Result logs and result files: a measurement log or a file-analysis log
// read back from disk into its window, an off-line measurement's result
// file fetched from the I/O group, cut into its result printouts and shown
// as a diagram or handed to the measurement handler.
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "lmcpload.h"
#include "lmdoc.h"
#include "lmframe.h"
#include "lmhandler.h"
#include "lmspload.h"
#include "winfw.h"


typedef std::vector<std::unique_ptr<CSpLoadResultReader>> TSpReaders;
typedef std::vector<std::unique_ptr<CCpLoadResultReader>> TCpReaders;

// Cut a result file's text into its result printouts, each read with its
// model from the folder (the link's working folder): 1, or 0 when a
// printout has no "END". A printout that does not parse is left out and
// reported once through the host, unless the text had a deleted recording
// instance before it; the errors carry the link's error text.
int SplitSpResults(const char* text, TSpReaders& readers, const char* modelFolder, ILinkHost& host,
                   const CString& linkError);
int SplitCpResults(const char* text, TCpReaders& readers, const char* modelFolder, ILinkHost& host,
                   const CString& linkError);

// The main frame's result-log commands and the measurements' fetch of
// result files, over the application's templates and link.
class CResultLogs : public IResultLogCommands, public IResultFileFetch {
 public:
  // The window numbers come from the measurement list's counter; the
  // handler takes the results of off-line measurements.
  CResultLogs(CRavixtApp& app, CMeasurementHandler* handler, std::function<int()> nextNumber);

  void OpenLogFromDisk() override;
  void OpenLogFromRavix() override;
  int OpenMeasurementLog(CMeasurement* measurement) override;

  // Read from the file's position to its end; the window, or null when the
  // log was corrupt (reported) or no window could be made.
  CFrameWnd* ReadMeasurementLog(FILE* file, const char* fileName);
  CFrameWnd* ReadAnalysisLog(FILE* file, const char* fileName);
  // Every subfile's result printouts, appended to the text: nonzero when
  // all were transferred; each failure is shown.
  int TransferRavixFile(const char* name, CString& text, int spg);
  CFrameWnd* ShowSpDiagram(const TSpReaders& readers, const char* fileName);
  CFrameWnd* ShowCpDiagram(const TCpReaders& readers, const char* fileName);
  static void SetDiagramRow(CRavixtDoc& document, long row, const char* time, const char* load);
  CFrameWnd* OpenResultDiagram(CRavixtDoc* document, long lastRow, const char* startText, const char* fileName);

 private:
  CString ModelFolder() const;
  // A result diagram of the samples (time texts of minutes, load texts)
  // from row 2 on, started at the first.
  struct TSample {
    CString time, load;
  };
  CFrameWnd* ShowSamples(const std::vector<TSample>& samples, const char* fileName);
  // The application's diagram window for the document under the title;
  // null (the document deleted) when it could not be made.
  IDiagramWindow* OpenDiagramWindow(CRavixtDoc* document, const char* title);

  CRavixtApp& m_app;
  CMeasurementHandler* m_handler;
  std::function<int()> m_nextNumber;
};
