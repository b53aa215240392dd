// ravixt.exe: the load-measurement program. Its application object runs
// the shell (lmframe.h) over the exchange link, with the measurement
// handler taking the load results and the measurement list window, made
// hidden at start-up through its document template, shown from the main
// frame.
#include <memory>

#include "lmframe.h"
#include "lmdefinitions.h"
#include "lmhandler.h"
#include "lmlist.h"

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
  explicit TListWindow(CActFrm*& frame) : m_frame(frame) {}
  void ShowList(BOOL show) override {
    if (m_frame) m_frame->ShowList(show);
  }
  void IdleUpdate() override {
    if (m_frame && m_frame->m_hWnd && m_frame->IsWindowVisible()) m_frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  }

 private:
  CActFrm*& m_frame;
};

class TSessionEnd : public ISessionEnd {
 public:
  explicit TSessionEnd(CMeasurementHandler& handler) : m_handler(handler) {}
  int SaveBeforeExit() override { return m_handler.SaveBeforeExit(); }

 private:
  CMeasurementHandler& m_handler;
};

// The open sequence's reading of the exchange, by the handler.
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
  int& SequenceCounter() override { return m_app.m_frame.m_sequence; }
  int& CpNameCounter() override { return m_app.m_cpNameCounter; }
  int& SpNameCounter() override { return m_app.m_spNameCounter; }
  CSettingsSheet& Settings() override { return m_app.m_frame.m_settings; }
  void ShowSettingsPage(int page) override { m_app.m_frame.m_settings.ShowPage(page, &m_app.m_frame); }
  void ShowMeasurementList() override {
    m_list.ShowList(TRUE);
    m_app.m_frame.m_listShown = 1;
  }
  void SetSessionInitialised() override { m_app.m_frame.m_sessionInitialised = 1; }

 private:
  CRavixtApp& m_app;
  IMeasurementListShow& m_list;
};

class CRavixtProgram : public CRavixtApp {
 public:
  BOOL InitInstance() override {
    m_results = &m_handler;
    return CRavixtApp::InitInstance();
  }
  BOOL AttachParts() override {
    m_handler.SetStatus(&m_frame);
    m_handler.SetAlarmLog(&m_frame.m_alarmLog);
    m_handler.SetAskedMps(&m_askedMps);
    m_listTemplate.reset(NewMeasurementListTemplate());
    m_list = CreateMeasurementList(*m_listTemplate, &m_frame, m_listDocument);
    if (!m_list) return FALSE;
    m_list->SetHandler(&m_handler);
    m_list->SetShownFlag(&m_frame.m_listShown);
    m_handler.SetListWindow(m_list);
    m_frame.SetMeasurementList(&m_listShow);
    m_frame.SetSessionEnd(&m_sessionEnd);
    m_frame.SetDefinitions(&m_definitions);
    m_handler.SetSessionHost(&m_sessionHost);
    m_handler.SetVolumeQuery(&m_volumeQuery);
    m_frame.m_settings.SetVolumeQuery(&m_volumeQuery);
    m_frame.SetSession(&m_session);
    return TRUE;
  }
  int ExitInstance() override {
    m_frame.SetMeasurementList(nullptr);
    m_frame.SetSessionEnd(nullptr);
    m_frame.SetDefinitions(nullptr);
    m_frame.SetSession(nullptr);
    m_frame.m_settings.SetVolumeQuery(nullptr);
    m_handler.SetSessionHost(nullptr);
    m_handler.SetVolumeQuery(nullptr);
    m_handler.SetListWindow(nullptr);
    delete m_list;
    m_list = nullptr;
    delete m_listDocument;
    m_listDocument = nullptr;
    return CRavixtApp::ExitInstance();
  }

 private:
  std::unique_ptr<CSingleDocTemplate> m_listTemplate;
  CDocument* m_listDocument = nullptr;
  CActFrm* m_list = nullptr;
  CMeasurementHandler m_handler{&m_frame, nullptr};
  TListWindow m_listShow{m_list};
  TSessionEnd m_sessionEnd{m_handler};
  TListNames m_listNames{m_list};
  CLoadDefinitions m_definitions{*this, m_handler, m_listNames};
  // Made at start-up; the session's start and the settings' volume list
  // share it.
  CVolumeQuery m_volumeQuery;
  TSession m_session{m_handler};
  TSessionHost m_sessionHost{*this, m_listShow};
};

}  // namespace

CRavixtProgram theApp;
