// The exchange link: the load-measurement program's one connection to an
// exchange's I/O group. A hidden window that owns the selected channel, its
// MML channel, one command source and one printout sink, and offers
// blocking send operations with result codes; callbacks of the MML module
// become window messages and timers that end the waits.
#pragma once

#include <windows.h>

#include "cfgvault.h"
#include "cmdcore.h"
#include "lmerror.h"
#include "winfw.h"

class CPrintoutReader;

// Result codes of the link's operations (GetErrorText gives their texts).
enum {
  LINK_OK = 0,
  LINK_NOT_ACCEPTED = 1,
  LINK_TIMEOUT = 3,
  LINK_SEND_FAILED = 4,
  LINK_CANCELLED = 5,
  LINK_NO_CHANNEL = 6,
  LINK_BUSY = 7,
  LINK_NO_MODEL = 20,
  LINK_MODEL_MISSING = 24
};

// Window messages of the link (and, for the stop request and the idle
// notice, of the main frame).
enum {
  WM_LINK_REPLY_COMPLETE = 1026,
  WM_LINK_TIMEOUT = 1027,
  WM_LINK_NOT_ACCEPTED = 1028,
  WM_LINK_STOP = 1030,
  WM_LINK_SUBMODE_PROMPT = 1031,
  WM_LINK_WAIT_ELAPSED = 1032,
  WM_LINK_CONNECTED = 1033,
  WM_LINK_RELEASED = 1034,
  WM_LINK_MASTER_EVENT = 1035,
  WM_LINK_MASTER_REPOSTED = 1036,
  WM_LINK_IDLE = 1040
};

// Timers of the link's window.
enum {
  LINK_TIMER_TIMEOUT = 100,
  LINK_TIMER_REPLY = 110,
  LINK_TIMER_NOT_ACCEPTED = 120,
  LINK_TIMER_WAIT = 130,
  LINK_TIMER_IDLE_RELEASE = 150
};

enum { LINK_WINDOW_ID = 236, LINK_IDLE_RELEASE_MS = 60000 };

// The terminal kinds the first printout header of a channel tells.
enum { TERMINAL_UNKNOWN = 0, TERMINAL_AT = 1, TERMINAL_NVT = 2 };
// The I/O group types the main frame keeps.
enum { IOG_UNKNOWN = -1, IOG_RAVIX11 = 0, IOG_RAVIX20 = 1 };

// What the link needs of the program around it: the main frame's window
// (stop requests come there, the idle notice goes there), the command
// time-out, the I/O group type, the busy flag and the status bar, and the
// error dialog. The shell implements it.
class ILinkHost {
 public:
  virtual ~ILinkHost() {}
  virtual HWND FrameWindow() = 0;
  virtual int TimeoutSeconds() = 0;
  virtual int IoGroupType() = 0;
  virtual int& BusyFlag() = 0;
  virtual void SetChannelStatus(const char* text, int pane) = 0;
  virtual void ShowError(const CErrorInfo& info) = 0;
  virtual void ShowMessage(const char* text) = 0;
};

// Where the link's traffic goes: every received line and the end of each
// printout are echoed to the MML console.
class IMmlConsoleSink {
 public:
  virtual ~IMmlConsoleSink() {}
  virtual void AppendText(const char* text) = 0;
};

// Spontaneous load results: each piece, from its header to its "END", is
// read with the model and handed to the measurement handler. Answers the
// reader's result (0: read and handed on).
class ILoadResultTaker {
 public:
  virtual ~ILoadResultTaker() {}
  virtual int TakeCpLoadResult(const char* piece, const char* modelPath) = 0;
  virtual int TakeSpLoadResult(const char* piece, const char* modelPath) = 0;
};

// Until the console and the measurement handler exist, the program's link
// echoes nowhere and takes no result.
class TNullMmlConsole : public IMmlConsoleSink {
 public:
  void AppendText(const char*) override {}
};
class TNullLoadResultTaker : public ILoadResultTaker {
 public:
  int TakeCpLoadResult(const char*, const char*) override { return 0; }
  int TakeSpLoadResult(const char*, const char*) override { return 0; }
};

// The label the link gives its source and its sink.
constexpr char kLinkLabel[] = "RavixTool exchange link";
constexpr char kLinkClientName[] = "RavixTool";

class CExchangeLink : public CWnd {
 public:
  // The host must outlive the link; console and results may be null (then
  // nothing is echoed or taken).
  explicit CExchangeLink(ILinkHost& host, IMmlConsoleSink* console = nullptr, ILoadResultTaker* results = nullptr);
  ~CExchangeLink() override;
  // The handler is made after the link; null: nothing takes them.
  void SetResults(ILoadResultTaker* results) { m_results = results ? results : &m_nullResults; }

  // The hidden child window (id 236) of the parent, by default the
  // application's main window; a message-only window when there is none.
  BOOL Create(CWnd* parent = nullptr);

  HCHANNEL SelectChannel();
  int OpenChannel(HCHANNEL channel);
  int VerifyConnection();
  int CloseChannel();
  int ShowChannelProperties();
  CString GetChannelProperty(HCHANNEL channel = nullptr);
  CString GetChannelName() const { return m_channelName; }
  HCHANNEL GetSource() const { return m_channel; }
  static CString GetFilesRegistryKey();

  // Commands: a ";" is appended to one that holds none.
  int SendCommand(const char* cmd);
  int SendAndWait(const char* cmd, int ignored, int releaseInstead);
  int SendCommandExpectExecuted(const char* cmd, int stayInSubMode, int noCheck);
  int SendCommandAndRead(const char* cmd, CPrintoutReader* reader, int stayInSubMode, int parse);
  int SendOrderedCommandAndRead(const char* cmd, CPrintoutReader* reader, int stayInSubMode, int parse);
  // For commands the exchange carries out only when they come a second
  // time: the command, "END;", the command again, whose reply is read.
  int SendCommandTwiceAndRead(const char* cmd, CPrintoutReader* reader, int stayInSubMode, int parse);
  void SendNoWait(const char* cmd);
  int Connect();
  int Release();
  int InSubMode();
  void Wait(UINT ms);
  void StartIdleRelease();
  void StopIdleRelease();

  // The model file for a text from its first line (1), or none (0, the
  // path emptied). The time schedule's heading is cut from the reply text.
  int FindPrintoutModel(CString& modelPath, const char* text);
  static void FirstLine(CString& out, const char* text);

  CString GetErrorText() const;
  static CString ErrorText(int code);
  CString GetModuleErrorText() const { return m_moduleError; }
  const CString& GetReplyText() const { return m_reply; }
  const CString& GetFullPrintoutText() const { return m_fullPrintout; }
  int GetLastResult() const { return m_lastResult; }
  int GetFaultCode() const { return m_faultCode; }
  const CString& GetWorkingDirectory() const { return m_workingDirectory; }

  // For SP and CP load results that arrive as printouts.
  void ProcessMeasurementResult(const char* text);

  // Values kept once per process.
  static int TerminalKind();
  // The main frame clears the checked flag before it opens a channel, so
  // that the channel's first header decides the kind again.
  static void ClearTerminalKindChecked();

  static DWORD CALLBACK SourceCallback(DWORD code, SourceCallbackRecord* record);
  static DWORD CALLBACK SinkCallback(DWORD code, SinkCallbackRecord* record);

 protected:
  DECLARE_MESSAGE_MAP()
  void OnTimer(UINT_PTR id);
  LRESULT OnMasterEvent(WPARAM wParam, LPARAM lParam);

 private:
  DWORD OnSource(DWORD code, SourceCallbackRecord* record);
  DWORD OnSink(DWORD code, SinkCallbackRecord* record);
  void OnLine(SinkCallbackRecord* record);
  void OnPrintout(SinkCallbackRecord* record);

  // The waits: the message that ended the loop.
  UINT PumpUntil(const UINT* ends, int count, bool stopToo);
  static bool NextMessage(MSG& msg);
  static void Dispatch(MSG& msg);
  UINT WaitForMessage(UINT message, WPARAM* wParam, LPARAM* lParam);
  // Removes what stale timers may have left for the next wait.
  void Purge(UINT first, UINT last);
  void ArmReplyComplete();
  void ArmNotAccepted();
  void StopStep();
  int AwaitReply(UINT success, UINT alsoSuccess = 0);
  int IsSubModePrompt();
  int IsDisconnected();
  HMMLSINK InitSink();
  void ApplyTrafficSettings();
  void StoreModuleError(HCHANNEL channel);
  void ForgetChannel();
  int TrimToKnownHeader(CString& text);
  int CheckResultComplete();
  void EndCollection();
  int CheckNvtResultEnd(const char* line);
  void SetChannelNameFromHeader(const char* line);
  int ReadReply(CPrintoutReader* reader, int parse);
  int SendFromTheRightMode(const char* cmd, int stayInSubMode);
  static bool IsMeasurementResultHeader(const char* line);

  ILinkHost& m_host;
  TNullMmlConsole m_nullConsole;
  TNullLoadResultTaker m_nullResults;
  IMmlConsoleSink& m_console;
  ILoadResultTaker* m_results;

  CString m_moduleError;
  CString m_reply;
  CString m_fullPrintout;
  int m_lastResult = 0;
  int m_faultCode = 0;
  HMMLSINK m_sink = nullptr;
  HCHANNEL m_channel = nullptr;
  CString m_channelName;
  int m_waitingForReply = 0;
  int m_reconnect = 0;
  int m_collecting = 0;
  int m_alreadyHandled = 0;
  int m_awaitingOrdered = 0;
  CString m_workingDirectory;
  int m_idleReleaseOn = 0;
  CString m_parseWhere;  // the parser's line and character of the last failed read
};
