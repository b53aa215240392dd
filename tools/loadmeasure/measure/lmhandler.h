// The measurement handler: owns every CP and SP load measurement of the
// session, keeps them in lists by life stage, defines, starts, stops and
// deletes them on the exchange one at a time under a progress window,
// stores the load results the exchange prints, raises threshold alarms and
// completes a measurement that delivered all its periods.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "lmalarm.h"
#include "lmerror.h"
#include "lmframe.h"
#include "lmlink.h"
#include "lmmeasure.h"
#include "lmsession.h"
#include "lmshell.h"
#include "winfw.h"

class CCpLoadResultReader;

// What the handler moves in the measurement list window; the window
// finds rows by the measurement's name.
class IMeasurementListWindow {
 public:
  virtual ~IMeasurementListWindow() {}
  virtual void AddDefined(CMeasurement* measurement) = 0;
  virtual void MoveToRunning(CMeasurement* measurement) = 0;
  virtual void MoveToStopped(CMeasurement* measurement) = 0;
  virtual void AddRunning(CMeasurement* measurement) = 0;
  virtual void AddStopped(CMeasurement* measurement) = 0;
  virtual void RemoveMeasurement(CMeasurement* measurement) = 0;
  virtual void ClearAll() = 0;
  // The running pane's row of the measurement gets its data mark.
  virtual void MarkDataReceived(CMeasurement* measurement) = 0;
};
// The names of the rows of the measurement list window's panes.
class IMeasurementNames {
 public:
  virtual ~IMeasurementNames() {}
  virtual std::vector<CString> MeasurementNames() = 0;
};

class TNullMeasurementListWindow : public IMeasurementListWindow {
 public:
  void AddDefined(CMeasurement*) override {}
  void MoveToRunning(CMeasurement*) override {}
  void MoveToStopped(CMeasurement*) override {}
  void AddRunning(CMeasurement*) override {}
  void AddStopped(CMeasurement*) override {}
  void RemoveMeasurement(CMeasurement*) override {}
  void ClearAll() override {}
  void MarkDataReceived(CMeasurement*) override {}
};

// The program's documents that the measurements meet: diagrams of
// measurements, unsaved file-analysis results, and the fetch of an
// off-line measurement's result file, which feeds its values back to the
// handler. A diagram shows a measurement when one of its names equals the
// measurement's name.
class IMeasurementDocuments : public IResultFileFetch {
 public:
  virtual ~IMeasurementDocuments() {}
  virtual int IsShownAsDiagram(const char* name) = 0;
  // Raises every diagram whose title equals the text.
  virtual void BringDiagramToTop(const char* title) = 0;
  virtual void CloseDiagramsOf(const char* name) = 0;
  virtual void RefreshDiagramsOf(CMeasurement* measurement) = 0;
  // A new diagram of the measurements under the number and title; 1 when
  // its window opened.
  virtual int OpenDiagram(int number, const std::vector<CMeasurement*>& measurements, const char* title) = 0;
  virtual int UnsavedAnalysisCount() = 0;
  virtual CString AnalysisTitle(int index) = 0;
  virtual void SaveAnalysis(int index) = 0;
};
// Until the diagram and file-analysis documents exist: no diagram, no
// analysis result, and a result file that cannot be fetched.
class TNullMeasurementDocuments : public IMeasurementDocuments {
 public:
  int IsShownAsDiagram(const char*) override { return 0; }
  void BringDiagramToTop(const char*) override {}
  void CloseDiagramsOf(const char*) override {}
  void RefreshDiagramsOf(CMeasurement*) override {}
  int OpenDiagram(int, const std::vector<CMeasurement*>&, const char*) override { return 0; }
  int OpenMeasurementLog(CMeasurement*) override { return 0; }
  int UnsavedAnalysisCount() override { return 0; }
  CString AnalysisTitle(int) override { return CString(); }
  void SaveAnalysis(int) override {}
};

// One SP load result as its reader gives it.
struct TSpLoadResult {
  int trg = 0;
  CString date, time;  // YYYY?MM?DD and hhmmss
  int periodLength = 0;
  int period = 0;
  int object = 0;  // the SPG times 16 plus the node
  CString value;
};

// What the start of a session keeps in the program around the handler:
// the I/O group type the main frame read, its measurement sequence, the
// default-name counters, the settings with the result files' volume, the
// list window and the session-initialised flag.
class ISessionHost {
 public:
  virtual ~ISessionHost() {}
  virtual int IoGroupType() = 0;
  virtual int& SequenceCounter() = 0;
  virtual int& CpNameCounter() = 0;
  virtual int& SpNameCounter() = 0;
  virtual CSettingsSheet& Settings() = 0;
  // Opens the settings sheet on the page.
  virtual void ShowSettingsPage(int page) = 0;
  virtual void ShowMeasurementList() = 0;
  virtual void SetSessionInitialised() = 0;
};
// Without a program around it: a Ravix 11 I/O group, counters of its own
// and a sheet of its own, read from the profile when first asked for.
class TOwnSessionHost : public ISessionHost {
 public:
  int IoGroupType() override { return IOG_RAVIX11; }
  int& SequenceCounter() override { return m_sequence; }
  int& CpNameCounter() override { return m_cpNames; }
  int& SpNameCounter() override { return m_spNames; }
  CSettingsSheet& Settings() override {
    if (!m_settings) m_settings.reset(new CSettingsSheet);
    return *m_settings;
  }
  void ShowSettingsPage(int) override {}
  void ShowMeasurementList() override {}
  void SetSessionInitialised() override {}

 private:
  int m_sequence = 0, m_cpNames = 0, m_spNames = 0;
  std::unique_ptr<CSettingsSheet> m_settings;
};

typedef TWfList<CMeasurement*> CMeasurementList;

class CMeasurementHandler : public CWnd, public IMeasurementHandler {
 public:
  CMeasurementHandler(CWnd* mainFrame, IMeasurementListWindow* listWindow);
  ~CMeasurementHandler() override;

  // Services; null gives the program's default (the application's link,
  // no documents, no alarm log).
  void SetLink(CExchangeLink* link) { m_link = link; }
  void SetDocuments(IMeasurementDocuments* documents) { m_documents = documents ? documents : &m_nullDocuments; }
  void SetAlarmLog(CAlarmLogDlg* alarms) { m_alarms = alarms; }
  void SetListWindow(IMeasurementListWindow* list) { m_list = list ? list : &m_nullList; }
  void SetStatus(IStatusText* status) { m_status = status; }
  void SetAskedMps(std::vector<CString>* asked) { m_askedMps = asked ? asked : &m_ownAskedMps; }
  IMeasurementDocuments& Documents() { return *m_documents; }
  void SetSessionHost(ISessionHost* host) { m_host = host ? host : &m_ownHost; }
  void SetVolumeQuery(CVolumeQuery* query) { m_volumeQuery = query ? query : &m_ownVolumeQuery; }

  // The start of a session (lmsession.cpp): the I/O group type (1 for
  // a Ravix 20), the SPGs (0, -1 on failure), whether an SPG's recording
  // files are there (1, or the link's result), and the measurements the
  // exchange holds brought back (1, 0 when it stopped on an error).
  int ReadSpHardware();
  int ReadSpLinks();
  int CheckSystemFiles(int& trgFilePresent, int& timeTableFilePresent, int spg);
  int InitSession();

  void DefineMeasurement(CMeasurement* measurement);
  void QueueStart(CMeasurement* measurement);
  void StartQueued();
  void QueueStop(CMeasurement* measurement);
  void StopQueued();
  void QueueDelete(CMeasurement* measurement);
  void DeleteQueued();
  // The questions and the clean-up before the channel closes: 0 when the
  // operator kept the session. The exit state is 1 while it runs.
  int SaveBeforeExit();
  int ExitState() const { return m_exitState; }

  CMeasurement* FindMeasurement(const char* name) const;
  int NameExists(const char* name) const { return FindMeasurement(name) ? 1 : 0; }
  CMeasurement* FindByNumber(int number, int kind, int spg) const;
  int HasSpOnOtherSpg(int spg) const;
  CString MakeUniqueFileName(const char* prefix) const;

  void AddMeasurement(CMeasurement* measurement) { m_all.AddTail(measurement); }
  void MarkRunning(CMeasurement* measurement);
  void MarkStopped(CMeasurement* measurement);
  void RemoveMeasurement(CMeasurement* measurement);
  void CloseMeasurement(CMeasurement* measurement);
  void DeleteAll();

  void OnMeasurementData(const CCpLoadResultReader& result, int live);
  void OnSpMeasurementData(const TSpLoadResult& result, int live);
  void StoreSample(CMeasurement* measurement, CTime sampleTime, const char* value, int periodLength);
  void AddSample(CMeasurement* measurement, CTime sampleTime, const char* value);

  // The link's spontaneous results: read, then stored as live data.
  int TakeCpLoadResult(const char* piece, const char* modelPath) override;
  int TakeSpLoadResult(const char* piece, const char* modelPath) override;

  CMeasurementList& All() { return m_all; }
  CMeasurementList& Running() { return m_running; }
  CMeasurementList& Stopped() { return m_stopped; }
  CMeasurementList& StartQueue() { return m_startQueue; }
  CMeasurementList& StopQueue() { return m_stopQueue; }
  CMeasurementList& DeleteQueue() { return m_deleteQueue; }
  CStringList& SpgList() { return m_spgs; }
  // Measurements that left the handler and wait for their end (see
  // RemoveMeasurement).
  int RetiredCount() const { return (int)m_retired.size(); }

 private:
  enum TRun { kStart, kStop, kDelete };
  void RunQueue(TRun run);
  CExchangeLink* Link() const;
  HWND Owner() const;
  void ShowError(const CErrorInfo& info);
  void NotRunningMessage(CMeasurement* measurement);
  void CountResult(CMeasurement* measurement, bool complete);
  void Complete(CMeasurement* measurement);
  // Takes the first element with the measurement's name out of the list.
  static bool RemoveByName(CMeasurementList& list, const CString& name);
  void Retire(CMeasurement* measurement);
  // Parts of the session's start.
  int FailAndRelease(CExchangeLink& link, const char* headline);
  int RestoreSpgMeasurements(CExchangeLink& link, CProgressDlg& progress, const CString& spgText);
  int RestoreCpMeasurements(CExchangeLink& link, CProgressDlg& progress);
  CString NameFor(int cp, int found, const CStringPair& pair);
  void NoFileFound(const CString& device, const CString& what, const char* why, CString& file);
  void ScheduledFile(CExchangeLink& link, const CString& device, const CString& what, CString& file,
                     CString& afDevice);
  void Restore(CMeasurement* measurement, int running);

  CWnd* m_mainFrame;
  IMeasurementListWindow* m_list;
  int m_exitState = 0;
  CMeasurementList m_all{10};
  CMeasurementList m_running{10};
  CMeasurementList m_stopped{10};
  CMeasurementList m_startQueue{10};
  CMeasurementList m_stopQueue{10};
  CMeasurementList m_deleteQueue{10};
  CStringList m_spgs{10};

  CExchangeLink* m_link = nullptr;
  TNullMeasurementListWindow m_nullList;
  TNullMeasurementDocuments m_nullDocuments;
  IMeasurementDocuments* m_documents = &m_nullDocuments;
  CAlarmLogDlg* m_alarms = nullptr;
  IStatusText* m_status = nullptr;
  std::vector<CString> m_ownAskedMps;
  std::vector<CString>* m_askedMps = &m_ownAskedMps;
  std::vector<CMeasurement*> m_retired;
  TOwnSessionHost m_ownHost;
  ISessionHost* m_host = &m_ownHost;
  CVolumeQuery m_ownVolumeQuery;
  CVolumeQuery* m_volumeQuery = &m_ownVolumeQuery;
};
