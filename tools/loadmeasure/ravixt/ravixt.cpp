// ravixt.exe: the load-measurement program. Its application object runs
// the shell (lmframe.h) over the exchange link; it makes the volume query
// and the measurement handler that the application owns, and wires the
// handler, the measurement list window (made hidden with the main frame
// through its document template, shown from the main frame) and the
// definitions, the file analysis and the result logs into the shell.
#include <memory>

#include "lmframe.h"
#include "lmdefinitions.h"
#include "lmdiagrams.h"
#include "lmfiledoc.h"
#include "lmfilecommand.h"
#include "lmhandler.h"
#include "lmlist.h"
#include "lmresults.h"
#include "lmview.h"

namespace {

// The names of the list window's rows, once the window is made.
class TListNames : public IMeasurementNames {
 public:
  explicit TListNames(CActFrm*& frame) : m_frame(frame) {}
  std::vector<CString> MeasurementNames() override {
    return m_frame ? m_frame->MeasurementNames() : std::vector<CString>();
  }

 private:
  CActFrm*& m_frame;
};

class TListWindow : public IMeasurementListShow {
 public:
  TListWindow(CActFrm*& frame, CDocument*& document, CRavixtApp& app)
      : m_frame(frame), m_document(document), m_app(app) {}
  BOOL CreateList(CWnd* owner) override {
    if (!m_app.m_listTemplate) return FALSE;
    m_frame = CreateMeasurementList(*m_app.m_listTemplate, owner, m_document);
    return m_frame != nullptr;
  }
  HWND ListWindow() override { return m_frame ? m_frame->m_hWnd : nullptr; }
  void ShowList(BOOL show) override {
    if (m_frame) m_frame->ShowList(show);
  }
  void IdleUpdate() override {
    if (m_frame && m_frame->m_hWnd && m_frame->IsWindowVisible()) m_frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  }

 private:
  CActFrm*& m_frame;
  CDocument*& m_document;
  CRavixtApp& m_app;
};

class TSessionEnd : public ISessionEnd {
 public:
  explicit TSessionEnd(CMeasurementHandler& handler) : m_handler(handler) {}
  int SaveBeforeExit() override { return m_handler.SaveBeforeExit(); }
  int ExitState() override { return m_handler.ExitState(); }

 private:
  CMeasurementHandler& m_handler;
};

// The open sequence's reading of the exchange and the session's start, by
// the handler.
class TSession : public IMeasurementSession {
 public:
  explicit TSession(CMeasurementHandler& handler) : m_handler(handler) {}
  int ReadSpHardware(CExchangeLink&) override { return m_handler.ReadSpHardware(); }
  void ReadSpLinks(CExchangeLink&) override { m_handler.ReadSpLinks(); }
  int InitSession(CExchangeLink&) override { return m_handler.InitSession(); }

 private:
  CMeasurementHandler& m_handler;
};

// What the session's start keeps in the application and its main frame.
class TSessionHost : public ISessionHost {
 public:
  TSessionHost(CRavixtApp& app, IMeasurementListShow& list) : m_app(app), m_list(list) {}
  int IoGroupType() override { return m_app.m_frame.m_iogType; }
  int& SequenceCounter() override { return m_app.m_sequence; }
  int& CpNameCounter() override { return m_app.m_cpNameCounter; }
  int& SpNameCounter() override { return m_app.m_spNameCounter; }
  CSettingsSheet& Settings() override { return m_app.m_frame.m_settings; }
  void ShowSettingsPage(int page) override { m_app.m_frame.m_settings.DoModalAtPage(page); }
  void ShowMeasurementList() override {
    m_list.ShowList(TRUE);
    m_app.m_frame.m_listShown = 1;
  }
  void SetSessionInitialised() override { m_app.m_frame.m_sessionInitialised = 1; }

 private:
  CRavixtApp& m_app;
  IMeasurementListShow& m_list;
};

// The application's handler is this module's; the shell holds it by its
// interface.
CMeasurementHandler& HandlerOf(CRavixtApp& app) { return *static_cast<CMeasurementHandler*>(app.m_handler); }

class CRavixtProgram : public CRavixtApp {
 public:
  BOOL InitInstance() override {
    // The frame makes the list window with itself.
    m_frame.SetMeasurementList(&m_listShow);
    return CRavixtApp::InitInstance();
  }
  CSingleDocTemplate* NewMeasurementListTemplate() override { return ::NewMeasurementListTemplate(); }
  CDocTemplate::ViewMaker DiagramViewMaker() override { return WfNew<CRavixtView, CView>; }
  CDocTemplate::FrameMaker DiagramFrameMaker() override { return WfNew<CChildFrame, CFrameWnd>; }
  TFileAnalysisKinds FileAnalysisKinds() override {
    return {WfNew<CFileDoc, CDocument>, WfNew<CFileConfFrame, CFrameWnd>, WfNew<CTreeListViewM, CView>};
  }
  IVolumeQuery* NewVolumeQuery(CExchangeLink& link) override { return new CVolumeQuery(&link); }
  // With the frame and the list window made with it.
  IMeasurementHandler* NewMeasurementHandler() override { return new CMeasurementHandler(&m_frame, m_list); }
  BOOL AttachParts() override {
    if (!m_list || !m_handler) return FALSE;
    CMeasurementHandler& handler = HandlerOf(*this);
    handler.SetStatus(&m_frame);
    handler.SetAlarmLog(&m_frame.m_alarmLog);
    handler.SetAskedMps(&m_askedMps);
    m_list->SetHandler(&handler);
    m_list->SetShownFlag(&m_frame.m_listShown);
    handler.SetSessionHost(&m_sessionHost);
    handler.SetVolumeQuery(static_cast<CVolumeQuery*>(m_volumeQuery));
    handler.SetDocuments(&m_documents);
    m_sessionEnd.reset(new TSessionEnd(handler));
    m_frame.SetSessionEnd(m_sessionEnd.get());
    m_definitions.reset(new CLoadDefinitions(*this, handler, m_listNames));
    m_frame.SetDefinitions(m_definitions.get());
    m_session.reset(new TSession(handler));
    m_frame.SetSession(m_session.get());
    m_fileAnalysis.reset(
        new CFileAnalysisCommand(*m_link, m_frame, m_frame.m_settings, handler, m_sequence, &m_resultWindow));
    m_frame.SetFileAnalysis(m_fileAnalysis.get());
    m_resultLogs.reset(new CResultLogs(*this, &handler, [this] { return NextWindowNumber(); }));
    m_frame.SetResultLogs(m_resultLogs.get());
    m_analysisDocuments.SetResultFetch(m_resultLogs.get());
    return TRUE;
  }
  int ExitInstance() override {
    m_frame.SetMeasurementList(nullptr);
    m_frame.SetSessionEnd(nullptr);
    m_frame.SetDefinitions(nullptr);
    m_frame.SetSession(nullptr);
    m_frame.SetFileAnalysis(nullptr);
    m_frame.SetResultLogs(nullptr);
    m_analysisDocuments.SetResultFetch(nullptr);
    if (m_handler) {
      CMeasurementHandler& handler = HandlerOf(*this);
      handler.SetSessionHost(nullptr);
      handler.SetVolumeQuery(nullptr);
      handler.SetListWindow(nullptr);
      handler.SetDocuments(nullptr);
    }
    // The result windows went with the main frame; their documents are the
    // application's.
    for (CDocument* document : m_fileAnalysisDocs) delete document;
    m_fileAnalysisDocs.clear();
    delete m_list;
    m_list = nullptr;
    delete m_listDocument;
    m_listDocument = nullptr;
    return CRavixtApp::ExitInstance();
  }

 private:
  // The list window's counter, which the diagrams and result windows share.
  int NextWindowNumber() { return m_list ? m_list->NextDiagramNumber() : 0; }
  CDocument* m_listDocument = nullptr;
  CActFrm* m_list = nullptr;
  TListWindow m_listShow{m_list, m_listDocument, *this};
  TListNames m_listNames{m_list};
  // Over the application's handler, once it is made.
  std::unique_ptr<TSessionEnd> m_sessionEnd;
  std::unique_ptr<CLoadDefinitions> m_definitions;
  std::unique_ptr<TSession> m_session;
  std::unique_ptr<CFileAnalysisCommand> m_fileAnalysis;
  std::unique_ptr<CResultLogs> m_resultLogs;
  TSessionHost m_sessionHost{*this, m_listShow};
  CAnalysisDocuments m_analysisDocuments{m_fileAnalysisDocs};
  CDiagramDocuments m_documents{m_analysisDocuments, *this};
  // Numbered by the list window's counter, which the diagrams share.
  CAnalysisResultWindow m_resultWindow{m_frame, [this] { return NextWindowNumber(); }};
};

}  // namespace

CRavixtProgram theApp;
