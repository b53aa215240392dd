// The load-measurement program's application object and main frame: the
// start, the document templates, the multiple-document main frame with its
// tool bar, status panes, owned windows and placement, the exchange link,
// and the frame's commands: the channel's opening and closing, the
// session, the measurements' definitions, the file analysis, the
// preferences, the side windows and the program's close. The measurement
// module's parts are reached through interfaces the program fills.
#pragma once

#include <windows.h>

#include <vector>

#include "lmabout.h"
#include "lmalarm.h"
#include "lmconsole.h"
#include "lmlink.h"
#include "lmshell.h"
#include "winfw.h"

// The measurement handler's part of the channel: the open sequence reads
// the I/O group type and the SP information; "&Init session..." brings
// back the measurements the exchange holds (1 when the session was
// initialised). Until the program gives one the type stays unknown and
// nothing is brought back.
class IMeasurementSession {
 public:
  virtual ~IMeasurementSession() {}
  virtual int ReadSpHardware(CExchangeLink& link) = 0;  // the I/O group type
  virtual void ReadSpLinks(CExchangeLink& link) = 0;
  virtual int InitSession(CExchangeLink& link) = 0;
};
class TNullMeasurementSession : public IMeasurementSession {
 public:
  int ReadSpHardware(CExchangeLink&) override { return IOG_UNKNOWN; }
  void ReadSpLinks(CExchangeLink&) override {}
  int InitSession(CExchangeLink&) override { return 0; }
};

// The measurement list window as the main frame makes it with itself
// (hidden, owned by the frame), shows and hides it, and lets it follow its
// commands' states while the program is idle. Until the program gives it
// one there is none.
class IMeasurementListShow {
 public:
  virtual ~IMeasurementListShow() {}
  virtual void ShowList(BOOL show) = 0;
  virtual void IdleUpdate() = 0;
  // FALSE when the window cannot be made, which fails the frame.
  virtual BOOL CreateList(CWnd* /*frame*/) { return TRUE; }
  virtual HWND ListWindow() { return nullptr; }
};
class TNullMeasurementListShow : public IMeasurementListShow {
 public:
  void ShowList(BOOL) override {}
  void IdleUpdate() override {}
};

// The end of a measurement session, asked before the channel closes with
// the "&Close" command or the main window: 1 when it may end. Its exit
// state is 1 while that clean-up runs. Until the program gives one, it
// always may, at once.
class ISessionEnd {
 public:
  virtual ~ISessionEnd() {}
  virtual int SaveBeforeExit() = 0;
  virtual int ExitState() = 0;
};
class TNullSessionEnd : public ISessionEnd {
 public:
  int SaveBeforeExit() override { return 1; }
  int ExitState() override { return 0; }
};

// The "&Measurement" menu's definitions of CP and SP load measurements.
// Until the program gives them, the commands do nothing.
class IMeasurementDefinition {
 public:
  virtual ~IMeasurementDefinition() {}
  virtual void DefineCpLoad() = 0;
  virtual void DefineSpLoad() = 0;
};
class TNullMeasurementDefinition : public IMeasurementDefinition {
 public:
  void DefineCpLoad() override {}
  void DefineSpLoad() override {}
};

// The "&File analysis..." command: the I/O group's files, the dialog that
// chooses among them, the run and its result window. Until the program
// gives one, the command does nothing.
class IFileAnalysisCommand {
 public:
  virtual ~IFileAnalysisCommand() {}
  virtual void RunFileAnalysis() = 0;
};
class TNullFileAnalysisCommand : public IFileAnalysisCommand {
 public:
  void RunFileAnalysis() override {}
};

// The "File" menu's result logs: a measurement or file-analysis log from
// disk, and a result file from the I/O group. Until the program gives
// them, the commands do nothing.
class IResultLogCommands {
 public:
  virtual ~IResultLogCommands() {}
  virtual void OpenLogFromDisk() = 0;
  virtual void OpenLogFromRavix() = 0;
};
class TNullResultLogCommands : public IResultLogCommands {
 public:
  void OpenLogFromDisk() override {}
  void OpenLogFromRavix() override {}
};

// The measurement handler as the application holds it for the whole run:
// it takes the load results the link receives. The measurement module,
// above the shell, makes it.
class IMeasurementHandler : public ILoadResultTaker {};

class CRavixtApp;
class CRavixtDoc;
class IDiagramWindow;

// The printout model files the frame checks at its creation, in the
// order of the exchange link's table.
extern const char* const kPpmFiles[17];
// The missing ones of the folder ("." the current one), each followed by
// a line feed; empty when all are there.
CString MissingPpmFiles(const char* folder = ".");

class CMainFrame : public CMDIFrameWnd, public ILinkHost, public IStatusText, public ISettingsOwner {
 public:
  // Reads the "Appearance" flags.
  explicit CMainFrame(CRavixtApp& app);
  // Writes them back.
  ~CMainFrame() override;
  // The frame of resource 2 with its bars and owned windows; FALSE ends
  // the start.
  BOOL LoadMainFrame();
  // The link, made after the frame.
  void SetLink(CExchangeLink* link);

  // pane 1 with an empty text: the channel's name, or "No channel".
  void SetChannelStatus(const char* text, int pane) override;
  CString PaneText(int pane);
  HWND FrameWindow() override { return m_hWnd; }
  int TimeoutSeconds() override { return m_settings.GetTimeout(); }
  int IoGroupType() override { return m_iogType; }
  int& BusyFlag() override;
  void ShowError(const CErrorInfo& info) override { CErrorDlg(info, this).DoModal(); }
  void ShowMessage(const char* text) override { AfxMessageBox(text); }

  // The open sequence, of the channel given or, with none, of the one the
  // operator selects: 1 when it is open. While it runs its waits dispatch
  // the program's messages, and what would close the channel or the frame
  // under it is put off until it ends (a second open is refused).
  int OpenChannel(HCHANNEL channel);
  BOOL IsOpening() const { return m_opening; }
  // A channel named on the command line, its identifier or channel file:
  // 0 only when the name selects none.
  int OpenChannelByName(const char* name);
  // The close of the channel, as "&Close" and the program's close run it:
  // 0 when the operator kept the session.
  int CloseChannelForExit();
  CExchangeLink* Link() { return m_link; }
  // The caption's prefix followed by the channel's name.
  CString ChannelCaption() const;

  // The printout models of the current folder: one error dialog listing
  // the missing ones.
  void CheckPpmFiles();

  int m_iogType = IOG_UNKNOWN;
  // 1 once "&Init session..." ran on the open channel.
  int m_sessionInitialised = 0;
  // The open channel's name; empty without one.
  CString m_channelName;
  // The "Appearance" flags, 0 or 1, written at destruction.
  int m_statusBarShown = 1;
  int m_toolBarShown = 1;
  int m_commandShellFlag = 0;  // kept as read; it decides nothing
  // Read with the frame, written when it goes.
  CSettingsSheet m_settings;
  CSettingsSheet& Settings() override { return m_settings; }
  // The MML console, the command shell and the alarm log, made hidden with
  // the frame and shown by their flags and commands; a console that could
  // not be made stays unmade (what comes waits in it), its commands do
  // nothing.
  CMMLWnd m_console;
  int m_consoleShown = 0;
  CCommandShellDlg m_commandShell;
  CAlarmLogDlg m_alarmLog{this};
  // 1 while the measurement list window is shown.
  int m_listShown = 0;
  void SetMeasurementList(IMeasurementListShow* list) { m_list = list ? list : &m_nullList; }
  CToolBar m_toolBar;
  void SetSessionEnd(ISessionEnd* end) { m_sessionEnd = end ? end : &m_nullSessionEnd; }
  void SetSession(IMeasurementSession* session) { m_session = session ? session : &m_nullSession; }
  void SetDefinitions(IMeasurementDefinition* definitions) {
    m_definitions = definitions ? definitions : &m_nullDefinitions;
  }
  void SetFileAnalysis(IFileAnalysisCommand* command) { m_fileAnalysis = command ? command : &m_nullFileAnalysis; }
  void SetResultLogs(IResultLogCommands* logs) { m_resultLogs = logs ? logs : &m_nullResultLogs; }

 protected:
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnDestroy();
  void OnOpenChannel();
  void OnCloseChannel();
  void OnInitSession();
  void OnCpLoad();
  void OnSpLoad();
  void OnFileAnalysis();
  void OnPreferences();
  void OnChannelPreferences();
  void OnStopOperation();
  void OnExitSubMode();
  void OnToolBarShown();
  void OnStatusBarShown();
  void OnMeasurementList();
  void OnMmlConsole();
  void OnCommandShell();
  void OnRegistryEntries();
  void OnAlarmLog();
  void OnHelpContents();
  void OnOpenLogFromDisk() { m_resultLogs->OpenLogFromDisk(); }
  // Put off while the open sequence runs, as the file analysis.
  void OnOpenLogFromRavix();
  // "&Clock synch...": the I/O group's clock beside the PC's, and the PC's
  // set to it when asked (lmclock.cpp).
  void OnClockSynch();
  void OnClose();
  LRESULT OnIdleUpdate(WPARAM wParam, LPARAM lParam);
  // The commands' states.
  void OnUpdateNoChannel(CCmdUI* ui);
  void OnUpdateChannel(CCmdUI* ui);
  void OnUpdateChannelIdle(CCmdUI* ui);
  void OnUpdateSessionIdle(CCmdUI* ui);
  void OnUpdateInitSession(CCmdUI* ui);
  void OnUpdateStop(CCmdUI* ui);
  void OnUpdateToolBarShown(CCmdUI* ui);
  void OnUpdateStatusBarShown(CCmdUI* ui);
  void OnUpdateMeasurementList(CCmdUI* ui);
  void OnUpdateMmlConsole(CCmdUI* ui);

 private:
  BOOL CreateBars();
  void RestorePlacement();
  int RunOpenSequence(HCHANNEL channel);
  // The caption and pane 1 of a channel just opened.
  void ShowOpenedChannel();
  void SetCaption(const CString& caption);
  BOOL ChannelOpen() const { return m_link && m_link->GetSource() != nullptr; }
  // No command is being sent and no channel is being opened.
  BOOL Idle() const;
  // The exit's question; TRUE for "Exit".
  BOOL AskExit(UINT text);
  // TRUE when the open sequence runs: the message (WM_CLOSE, or WM_COMMAND
  // with the command) is then kept to be posted once it has ended.
  BOOL PutOffWhileOpening(UINT message, UINT command = 0);
  BOOL m_opening = FALSE;
  UINT m_afterOpenMessage = 0, m_afterOpenCommand = 0;
  // The close asked for while a command ran: it comes once the program is
  // idle again.
  BOOL m_closeWhenIdle = FALSE;
  // A console frame that could not be made is not tried again.
  BOOL m_consoleDropped = FALSE;
  CRavixtApp& m_app;
  CExchangeLink* m_link = nullptr;
  TNullMeasurementSession m_nullSession;
  IMeasurementSession* m_session = &m_nullSession;
  TNullMeasurementListShow m_nullList;
  IMeasurementListShow* m_list = &m_nullList;
  TNullSessionEnd m_nullSessionEnd;
  ISessionEnd* m_sessionEnd = &m_nullSessionEnd;
  TNullMeasurementDefinition m_nullDefinitions;
  IMeasurementDefinition* m_definitions = &m_nullDefinitions;
  TNullFileAnalysisCommand m_nullFileAnalysis;
  IFileAnalysisCommand* m_fileAnalysis = &m_nullFileAnalysis;
  TNullResultLogCommands m_nullResultLogs;
  IResultLogCommands* m_resultLogs = &m_nullResultLogs;
};

// One open diagram: its child frame and the identifier the list window
// gave it.
struct TDiagramEntry {
  CFrameWnd* frame = nullptr;
  int id = 0;
};

class CRavixtApp : public CWinApp {
 public:
  CRavixtApp() : CWinApp("RavixTool"), m_frame(*this) { s_instance = this; }
  // Deletes the link, the measurement handler and the volume query.
  ~CRavixtApp() override;
  static CRavixtApp* Instance() { return s_instance; }
  BOOL InitInstance() override;
  int ExitInstance() override;
  void OnAppAbout();
  // The templates of the start, in their order: diagrams (3), the
  // measurement list (113, given by the program; none here) and file
  // analysis (191). The application owns them.
  void AddTemplates();
  virtual CSingleDocTemplate* NewMeasurementListTemplate() { return nullptr; }
  // The diagram window's view; the program's is the chart view.
  virtual CDocTemplate::ViewMaker DiagramViewMaker() { return WfNew<CView, CView>; }
  // The diagram window's frame; the program's is the diagram child frame.
  virtual CDocTemplate::FrameMaker DiagramFrameMaker() { return WfNew<CMDIChildWnd, CFrameWnd>; }
  // A document of the diagram template, the caller's until a window shows
  // it (its window then closes it with its last view).
  CRavixtDoc* NewDiagramDocument();
  // A window of the diagram template inside the main frame for the
  // document, its views' initial update run, shown; null when it could
  // not be made (the document is then still the caller's).
  IDiagramWindow* OpenDiagramDocument(CRavixtDoc* document);
  // The file-analysis window's document, frame and view; the program's are
  // the analysis document, its frame and the result view.
  struct TFileAnalysisKinds {
    CDocTemplate::DocumentMaker document;
    CDocTemplate::FrameMaker frame;
    CDocTemplate::ViewMaker view;
  };
  virtual TFileAnalysisKinds FileAnalysisKinds() {
    return {WfNew<CDocument, CDocument>, WfNew<CMDIChildWnd, CFrameWnd>, WfNew<CView, CView>};
  }
  CMultiDocTemplate* m_diagramTemplate = nullptr;
  CSingleDocTemplate* m_listTemplate = nullptr;
  CMultiDocTemplate* m_fileAnalysisTemplate = nullptr;
  // The channel named on the command line (empty: none), and where the
  // start records it ("channelName.txt" of the current folder).
  CString m_commandLineChannel;
  static void RecordChannelName(const char* name, const char* path = "channelName.txt");
  // The program's parts (the measurement handler, the list window, the
  // definitions) given to the frame once it and the link are made, before
  // a channel named on the command line opens: its open sequence needs
  // them. FALSE ends the start.
  virtual BOOL AttachParts() { return TRUE; }

  int m_busy = 0;
  // The running measurement number of the CP and SP load definitions.
  int m_sequence = 0;
  std::vector<TDiagramEntry> m_diagrams;
  std::vector<CDocument*> m_fileAnalysisDocs;
  int m_cpNameCounter = 0;
  int m_spNameCounter = 0;
  std::vector<CString> m_askedMps;  // never emptied
  CMainFrame m_frame;
  // The objects of the whole run, made after the frame in this order and
  // owned here: the link, the volume query over it (the settings' volume
  // list asks it) and the measurement handler (the link hands it the load
  // results). FALSE when the link's window cannot be made.
  BOOL MakeRunObjects();
  // The measurement module's two, made by the program; none here.
  virtual IVolumeQuery* NewVolumeQuery(CExchangeLink&) { return nullptr; }
  virtual IMeasurementHandler* NewMeasurementHandler() { return nullptr; }
  CExchangeLink* m_link = nullptr;
  IVolumeQuery* m_volumeQuery = nullptr;
  IMeasurementHandler* m_handler = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  static CRavixtApp* s_instance;
};

