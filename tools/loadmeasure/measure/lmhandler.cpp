// The measurement handler.
#include "lmhandler.h"

#include "lmcpload.h"
#include "lmdialogs.h"
#include "lmframe.h"
#include "lmmeasureres.h"
#include "lmspload.h"
#include "lmtext.h"

// Keeps the session's measurements from definition to exit and feeds arriving results into them.
// m_all owns the defined objects; the running, stopped and queue lists only refer to them, and
// removed ones wait in m_retired until DeleteAll frees everything. Start, stop and delete are
// queued first and then carried out by RunQueue. Results are matched to a measurement by number,
// stored as rows, checked against the alarm threshold and, for on-line measurements, counted until
// the last one completes the run. SaveBeforeExit asks what to keep and then empties the lists.
CMeasurementHandler::CMeasurementHandler(CWnd* mainFrame, IMeasurementListWindow* listWindow)
    : m_mainFrame(mainFrame), m_list(listWindow ? listWindow : &m_nullList) {}

CMeasurementHandler::~CMeasurementHandler() {
  DeleteAll();
}

// A link set on the handler itself goes before the application's. The result is null when there is
// neither, so callers that use it directly test it first.
CExchangeLink* CMeasurementHandler::Link() const {
  if (m_link) return m_link;
  CRavixtApp* app = CRavixtApp::Instance();
  return app ? app->m_link : nullptr;
}

HWND CMeasurementHandler::Owner() const {
  if (m_mainFrame && m_mainFrame->m_hWnd) return m_mainFrame->m_hWnd;
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

void CMeasurementHandler::ShowError(const CErrorInfo& info) { CErrorDlg(info, m_mainFrame).DoModal(); }

// Takes out the first entry with this name and leaves the object itself alive. GetNext moves the
// position on before the comparison, so the entry's own position is kept for RemoveAt.
bool CMeasurementHandler::RemoveByName(CMeasurementList& list, const CString& name) {
  for (POSITION at = list.GetHeadPosition(); at;) {
    POSITION here = at;
    if (list.GetNext(at)->GetName() == name) {
      list.RemoveAt(here);
      return true;
    }
  }
  return false;
}

// ------------------------------------------------------------ definition and runs

void CMeasurementHandler::DefineMeasurement(CMeasurement* measurement) {
  // Ownership passes to the handler here: a successful definition enters m_all, a failed one is
  // reported and the object deleted. The link and the result fetch are set before Define runs.
  CString text;
  FormatVarText(text, IDS_DEFINING, "S", measurement->GetName());
  CProgressDlg progress(LoadResString(IDS_WORKING), text, "Please Wait. Cleaning up...", TRUE, 0, m_status);
  progress.Show(m_mainFrame);
  progress.SetRange(0, 1);
  measurement->SetLink(Link());
  measurement->SetResultFetch(m_documents);
  CErrorInfo error;
  if (measurement->Define(error) == 0) {
    m_all.AddTail(measurement);
    m_list->AddDefined(measurement);
  } else {
    ShowError(error);
    delete measurement;
  }
  progress.Step();
  progress.DestroyWindow();
}

void CMeasurementHandler::QueueStart(CMeasurement* measurement) {
  measurement->PrepareStart();
  m_startQueue.AddTail(measurement);
}

void CMeasurementHandler::QueueStop(CMeasurement* measurement) {
  // Only marks and queues the measurement; its Stop is called when StopQueued runs the queue.
  measurement->SetStopRequested(1);
  measurement->PrepareStop();
  m_stopQueue.AddTail(measurement);
}

void CMeasurementHandler::QueueDelete(CMeasurement* measurement) {
  measurement->PrepareStop();
  m_deleteQueue.AddTail(measurement);
}

void CMeasurementHandler::StartQueued() { RunQueue(kStart); }
void CMeasurementHandler::StopQueued() { RunQueue(kStop); }
void CMeasurementHandler::DeleteQueued() { RunQueue(kDelete); }

// Carries out one kind of queued action, entry by entry. A result of 0 moves the measurement on in
// the handler's lists and in the list window; a failure is shown, leaves the lists as they were
// and does not end the run. The queue itself is not emptied here.
void CMeasurementHandler::RunQueue(TRun run) {
  CMeasurementList& queue = run == kStart ? m_startQueue : run == kStop ? m_stopQueue : m_deleteQueue;
  const char* verb = run == kStart ? "Starting " : run == kStop ? "Stopping " : "Deleting ";
  CProgressDlg progress(LoadResString(IDS_WORKING), "", run == kStop ? "Wait. Cleaning up..." : "", TRUE, 0,
                        m_status);
  progress.Show(m_mainFrame);
  progress.SetRange(0, queue.GetCount());
  progress.SetStep(1);
  // The queue is walked on a copy: a pumped message may not change the
  // run, and a deleted measurement stays valid until the session ends.
  std::vector<CMeasurement*> order;
  for (POSITION at = queue.GetHeadPosition(); at;) order.push_back(queue.GetNext(at));
  for (CMeasurement* measurement : order) {
    progress.SetText(verb + measurement->GetName() + "...");
    CErrorInfo error;
    int result = run == kStart ? measurement->Start(error) : run == kStop ? measurement->Stop(error)
                                                                          : measurement->Delete(error);
    if (result == 0) {
      if (run == kStart) {
        MarkRunning(measurement);
        m_list->MoveToRunning(measurement);
      } else if (run == kStop) {
        MarkStopped(measurement);
        m_list->MoveToStopped(measurement);
      } else {
        RemoveMeasurement(measurement);
        m_list->RemoveMeasurement(measurement);
      }
    } else {
      ShowError(error);
    }
    progress.Step();
    if (CExchangeLink* link = Link()) link->Wait(1000);
  }
  progress.DestroyWindow();
}

// ------------------------------------------------------------ look-ups

CMeasurement* CMeasurementHandler::FindMeasurement(const char* name) const {
  for (POSITION at = m_all.GetHeadPosition(); at;) {
    CMeasurement* measurement = m_all.GetNext(at);
    if (measurement->GetName() == name) return measurement;
  }
  return nullptr;
}

// A CP load is identified by its MP alone and spg is ignored; an SP load needs both TRG and SPG to
// match, so the same TRG may occur on two SPGs. The state plays no part, so callers check it
// themselves.
CMeasurement* CMeasurementHandler::FindByNumber(int number, int kind, int spg) const {
  if (kind != MEASUREMENT_CP_LOAD && kind != MEASUREMENT_SP_LOAD) return nullptr;
  for (POSITION at = m_all.GetHeadPosition(); at;) {
    CMeasurement* m = m_all.GetNext(at);
    if (m->GetKind() != kind) continue;
    if (kind == MEASUREMENT_CP_LOAD && m->GetMp() == number) return m;
    if (kind == MEASUREMENT_SP_LOAD && m->GetTrg() == number && m->GetSpg() == spg) return m;
  }
  return nullptr;
}

int CMeasurementHandler::HasSpOnOtherSpg(int spg) const {
  for (POSITION at = m_all.GetHeadPosition(); at;) {
    CMeasurement* m = m_all.GetNext(at);
    if (m->GetKind() == MEASUREMENT_SP_LOAD && m->GetSpg() != spg) return 1;
  }
  return 0;
}

// Tries 1, 2, 3 and so on until no measurement in m_all has the name. With prefix "cp" and the
// files CP1 and CP2 in use it returns "cp3", in the prefix's own case. Files on disk are not
// looked at.
CString CMeasurementHandler::MakeUniqueFileName(const char* prefix) const {
  for (int n = 1;; ++n) {
    CString name;
    name.Format("%s%d", prefix, n);
    // Result files are kept in capitals.
    CString upper = name;
    upper.MakeUpper();
    bool taken = false;
    for (POSITION at = m_all.GetHeadPosition(); at && !taken;) taken = m_all.GetNext(at)->GetResultFile() == upper;
    if (!taken) return name;
  }
}

// ------------------------------------------------------------ list maintenance

void CMeasurementHandler::MarkRunning(CMeasurement* measurement) {
  measurement->SetRunning();
  m_running.AddTail(measurement);
}

// The name leaves the running list before it enters the stopped one, so a measurement is not left
// in both.
void CMeasurementHandler::MarkStopped(CMeasurement* measurement) {
  measurement->SetStopped();
  RemoveByName(m_running, measurement->GetName());
  m_stopped.AddTail(measurement);
}

// Parks a removed object instead of deleting it, because a caller such as RunQueue still holds its
// pointer. The check for duplicates keeps DeleteAll from deleting the same object twice.
void CMeasurementHandler::Retire(CMeasurement* measurement) {
  for (CMeasurement* each : m_retired)
    if (each == measurement) return;
  m_retired.push_back(measurement);
}

// Diagrams are closed and the removed mark set only for a measurement found in the stopped list;
// one that never ran just leaves m_all. A second call finds no name in m_all and retires nothing.
void CMeasurementHandler::RemoveMeasurement(CMeasurement* measurement) {
  CString name = measurement->GetName();
  if (measurement->GetState() == MEASUREMENT_STOPPED && RemoveByName(m_stopped, name)) {
    measurement->SetRemoved(1);
    m_documents->CloseDiagramsOf(name);
  }
  // Also out of a running list it may still be in (a stop that failed
  // before a deletion), so that no list refers to it any more.
  RemoveByName(m_running, name);
  if (RemoveByName(m_all, name)) Retire(measurement);
}

// Drops a measurement whatever its state and closes its diagrams, without setting the removed mark
// or sending a command.
void CMeasurementHandler::CloseMeasurement(CMeasurement* measurement) {
  CString name = measurement->GetName();
  if (!RemoveByName(m_all, name)) return;
  RemoveByName(m_running, name);
  RemoveByName(m_stopped, name);
  m_documents->CloseDiagramsOf(name);
  Retire(measurement);
}

void CMeasurementHandler::DeleteAll() {
  // The borrowing lists are cleared before the objects they point to go. An object enters
  // m_retired only after leaving m_all, so the two loops that follow delete each one once.
  m_startQueue.RemoveAll();
  m_stopQueue.RemoveAll();
  m_deleteQueue.RemoveAll();
  m_running.RemoveAll();
  m_stopped.RemoveAll();
  while (!m_all.IsEmpty()) delete m_all.RemoveHead();
  for (CMeasurement* measurement : m_retired) delete measurement;
  m_retired.clear();
}

// ------------------------------------------------------------ results

void CMeasurementHandler::NotRunningMessage(CMeasurement* measurement) {
  ::MessageBoxA(Owner(),
                "Receiving data from measurement " + measurement->GetName() +
                    " that is not in a running mode according to RavixTool.",
                LoadResString(IDS_INFORMATION), MB_OK | MB_ICONINFORMATION);
}

// Ends a run whose last result has come in, without a Stop on the measurement. The log is saved
// before the completed mark is set.
void CMeasurementHandler::Complete(CMeasurement* measurement) {
  measurement->PrepareStop();
  MarkStopped(measurement);
  m_list->MoveToStopped(measurement);
  measurement->SaveLog();
  measurement->SetCompleted(1);
}

void CMeasurementHandler::CountResult(CMeasurement* measurement, bool complete) {
  if (complete) Complete(measurement);
}

void CMeasurementHandler::OnMeasurementData(const CCpLoadResultReader& result, int live) {
  CMeasurement* measurement = FindByNumber(result.m_mp, MEASUREMENT_CP_LOAD, 0);
  if (!measurement) {
    CString mp;
    IntToText(result.m_mp, mp, FALSE);
    // Each unknown MP is asked about once. It is noted before the message box opens, because the
    // box pumps messages and further results with the same MP may arrive meanwhile.
    for (const CString& asked : *m_askedMps)
      if (asked == mp) return;
    m_askedMps->push_back(mp);
    CString text = "Receiving data from unknown measurement with MP = " + mp +
                   ".\nTry to stop and remove the measurement?\n";
    if (::MessageBoxA(Owner(), text, LoadResString(IDS_INFORMATION), MB_YESNO | MB_ICONINFORMATION) == IDYES) {
      CString command;
      command.Format("TRTSE:MP=%d,MPE;", result.m_mp);
      CExchangeLink* link = Link();
      if (!link) {
        ShowError(CErrorInfo(kGeneralFailureHeadline, CExchangeLink::ErrorText(LINK_NO_CHANNEL)));
      } else if (link->SendCommandExpectExecuted(command, 0, 0)) {
        ShowError(CErrorInfo(kGeneralFailureHeadline, link->GetErrorText()));
      }
    }
    return;
  }
  // An off-line measurement accepts results in any state; an on-line one must be running.
  if (!measurement->IsOffline() && measurement->GetState() != MEASUREMENT_RUNNING) {
    NotRunningMessage(measurement);
    return;
  }
  measurement->SetLastResultDate(result.m_date);
  CTime sampleTime;
  ParseShortDateTime(result.m_date, result.m_time, sampleTime);
  CString value;
  IntToText(result.m_load, value, FALSE);
  StoreSample(measurement, sampleTime, value, result.m_rpl);
  if (live == 1 && m_alarms) {
    if (result.m_load >= m_host->Settings().GetCpThreshold())
      m_alarms->AddAlarm(measurement->GetName(), value, result.m_date, result.m_time, 1);
  }
  if (!measurement->IsOffline()) {
    measurement->CountReceived();
    // Complete when every period of every day has been received: 12 periods on 2 days need 24
    // results.
    CountResult(measurement, measurement->GetReceivedCount() ==
                                 measurement->GetPeriodCount() * measurement->GetDayCount());
  }
}

void CMeasurementHandler::OnSpMeasurementData(const TSpLoadResult& result, int live) {
  // The recording object is 16 times the SPG plus the node (1 A, 2 B),
  // on every SPG the exchange has.
  int spg = result.object / 16;
  // The integer division drops the node: object 33 is SPG 2, node 1. Unlike an unknown MP, an
  // unknown TRG is passed over without a question.
  CMeasurement* measurement = FindByNumber(result.trg, MEASUREMENT_SP_LOAD, spg);
  if (!measurement) return;
  if (!measurement->IsOffline() && measurement->GetState() != MEASUREMENT_RUNNING) {
    NotRunningMessage(measurement);
    return;
  }
  measurement->SetLastResultDate(result.date);
  CTime sampleTime;
  ParseLongDateTime(result.date, result.time, sampleTime);
  StoreSample(measurement, sampleTime, result.value, result.periodLength);
  if (live == 1 && m_alarms) {
    int value = 0;
    TextToInt(result.value, value);
    if (value >= m_host->Settings().GetSpThreshold()) m_alarms->AddAlarm(measurement->GetName(), result.value, result.date, result.time, 0);
  }
  if (!measurement->IsOffline()) {
    measurement->CountReceived();
    int days = measurement->GetDayCount(), periods = measurement->GetPeriodCount();
    // On a single day the number of the last period decides, so with 12 periods the result for
    // period 12 completes the run even if an earlier one was lost. Over several days the total
    // count decides instead.
    CountResult(measurement, days > 1 ? measurement->GetReceivedCount() == periods * days : result.period == periods);
  }
}

void CMeasurementHandler::StoreSample(CMeasurement* measurement, CTime sampleTime, const char* value,
                                      int periodLength) {
  // A sample is stamped with the end of its period, so the first period began one period length in
  // minutes earlier: a first sample at 10:15 with length 5 gives 10:10.
  if (!measurement->HasFirstValue()) {
    m_list->MarkDataReceived(measurement);
    measurement->SetFirstPeriodStart((sampleTime - CTimeSpan(0, 0, periodLength, 0)).GetTime());
  }
  AddSample(measurement, sampleTime, value);
  if (!measurement->IsOffline()) m_documents->RefreshDiagramsOf(measurement);
}

void CMeasurementHandler::AddSample(CMeasurement* measurement, CTime sampleTime, const char* value) {
  CString timeText = sampleTime.Format("%Y-%m-%d %H:%M");
  if (measurement->IsOffline()) {
    // With the next row at 2 there is no earlier value to compare with. Otherwise the time in
    // column 0 of the row before decides: after 10:10, another 10:10 is skipped and 10:15 is
    // stored.
    if (measurement->GetNextRow() != 2) {
      CCellDataMap* table = measurement->GetValueTable();
      CString previous = table ? table->GetCellText(measurement->GetNextRow() - 1, 0) : CString();
      // A value no later than the last one stored was read before.
      if (!(ParseTimestamp(timeText) > ParseTimestamp(previous))) return;
    }
    measurement->StoreRow(timeText, value);
  } else {
    measurement->StoreRow(timeText, value);
    measurement->MarkUnsaved();
  }
}

int CMeasurementHandler::TakeCpLoadResult(const char* piece, const char* modelPath) {
  CCpLoadResultReader reader;
  // A nonzero reader result goes back to the caller unchanged and nothing is stored.
  if (int result = reader.Read(piece, modelPath)) return result;
  OnMeasurementData(reader, 1);
  return 0;
}

int CMeasurementHandler::TakeSpLoadResult(const char* piece, const char* modelPath) {
  CSpLoadResultReader reader;
  if (int result = reader.Read(piece, modelPath)) return result;
  OnSpMeasurementData(reader.Result(), 1);
  return 0;
}

// ------------------------------------------------------------ end of session

int CMeasurementHandler::SaveBeforeExit() {
  // Its waits let the main window's close in; that asks before it goes on.
  struct TExiting {
    int& state;
    ~TExiting() { state = 0; }
  } exiting{m_exitState};
  // The guard above puts the state back to 0 on every return, including the cancelled ones.
  m_exitState = 1;
  const CString exitCaption = LoadResString(IDS_EXIT);
  // The three-button question: 1038 "Yes", 3 "No", 2 Cancel.
  auto ask = [&](const char* caption, const char* text) {
    return (int)CStopMeasurementsDlg(m_mainFrame, caption, text, "Yes", "No").DoModal();
  };
  // Each unsaved analysis is asked once: a saved one leaves the unsaved
  // ones, so the same index then names the next.
  for (int i = 0, left = m_documents->UnsavedAnalysisCount(); left > 0; --left) {
    if (ask(LoadResString(IDS_MEASURE_CAPTION), "Save " + m_documents->AnalysisTitle(i) + "?") == IDC_ASK_FIRST) {
      // A save that leaves the count unchanged is treated like a "No": the index moves on. The
      // number of questions is fixed at the start, so a failing save cannot repeat the loop for
      // ever.
      int before = m_documents->UnsavedAnalysisCount();
      m_documents->SaveAnalysis(i);
      if (m_documents->UnsavedAnalysisCount() < before) continue;
    }
    ++i;
  }

  int defined = 0, runningOnline = 0, stoppedUnsaved = 0, finishedOffline = 0;
  for (POSITION at = m_all.GetHeadPosition(); at;) {
    CMeasurement* m = m_all.GetNext(at);
    int state = m->GetState();
    if (state == MEASUREMENT_DEFINED) ++defined;
    if (state == MEASUREMENT_RUNNING && !m->IsOffline() && !m->IsExternal()) ++runningOnline;
    if (state == MEASUREMENT_STOPPED && !m->IsSaved() && !m->IsExternal()) ++stoppedUnsaved;
    if (state == MEASUREMENT_STOPPED && m->IsOffline()) ++finishedOffline;
  }
  // Gathers the matches into a separate vector, because the loops over it take entries out of
  // m_all as they go.
  auto collect = [&](auto keep) {
    std::vector<CMeasurement*> list;
    for (POSITION at = m_all.GetHeadPosition(); at;) {
      CMeasurement* m = m_all.GetNext(at);
      if (keep(m)) list.push_back(m);
    }
    return list;
  };
  if (defined) {
    // Anything but OK calls the exit off by returning 0, here before any measurement has been
    // touched.
    if (CInformationDlg(m_mainFrame, exitCaption, LoadResString(IDS_DELETE_DEFINED), LoadResString(IDS_OK))
            .DoModal() != IDOK)
      return 0;
    for (CMeasurement* m : collect([](CMeasurement* m) { return m->GetState() == MEASUREMENT_DEFINED; })) {
      CErrorInfo error;
      if (m->Delete(error) == 0) {
        RemoveMeasurement(m);
        m_list->RemoveMeasurement(m);
      } else {
        ShowError(error);
      }
    }
  }
  if (runningOnline) {
    if (CInformationDlg(m_mainFrame, exitCaption, LoadResString(IDS_STOP_ONLINE), "OK").DoModal() != IDOK) return 0;
    // RunQueue leaves its entries behind, so without this an earlier stop would be carried out
    // again.
    m_stopQueue.RemoveAll();
    for (CMeasurement* m : collect([](CMeasurement* m) {
           return m->GetState() == MEASUREMENT_RUNNING && !m->IsOffline() && !m->IsExternal();
         })) {
      // These were still running when the unsaved ones were counted, so they are added here for
      // the question about saving.
      if (!m->IsSaved()) ++stoppedUnsaved;
      QueueStop(m);
    }
    StopQueued();
  }
  // "No" stands when the question is not asked. Cancelling it ends the exit, but deletions and
  // stops already carried out remain.
  int save = IDC_ASK_SECOND;
  if (stoppedUnsaved > 0) {
    save = ask(exitCaption, "Save unsaved measurements?");
    if (save == IDCANCEL) return 0;
  }
  int removeFiles = IDC_ASK_SECOND;
  if (finishedOffline) {
    removeFiles = ask(exitCaption, "Delete files for finished offline measurements?");
    if (removeFiles == IDCANCEL) return 0;
  }
  m_spgs.RemoveAll();
  for (CMeasurement* m : collect([](CMeasurement*) { return true; })) {
    int state = m->GetState();
    // Still running here are off-line and external measurements and those whose stop failed; they
    // are closed without a stop command.
    if (state == MEASUREMENT_RUNNING) {
      CloseMeasurement(m);
    } else if (state == MEASUREMENT_STOPPED && m->IsOffline()) {
      if (removeFiles == IDC_ASK_FIRST) m->DeleteResultFile(0, 0);
      RemoveMeasurement(m);
    } else if (state == MEASUREMENT_STOPPED && !m->IsExternal()) {
      if (save == IDC_ASK_FIRST) m->SaveLog();
      // An error from Delete is not shown, and the measurement leaves the lists either way, so a
      // failure does not hold up the exit.
      CErrorInfo ignored;
      m->Delete(ignored);
      RemoveMeasurement(m);
    }
  }
  // The list window lets go of its entries before DeleteAll frees the measurements behind them.
  m_list->ClearAll();
  DeleteAll();
  if (CExchangeLink* link = Link()) link->StopIdleRelease();
  return 1;
}
