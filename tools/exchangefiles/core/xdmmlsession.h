// The file tool's MML channel session: a hidden window of the main frame
// that selects and opens one channel through the MML module, runs each
// exchange command as a fixed sequence of steps and waits for the answers
// by pumping this thread's messages, so the user can stop an operation.
#pragma once

#include <cstdint>

#include "cfgvault.h"
#include "cmdcore.h"
#include "kqstring.h"
#include "winfw.h"
#include "xddecoder.h"
#include "xdftp.h"
#include "xdsession.h"
#include "xdworking.h"

// The session window's messages.
enum {
  WM_XD_ANSWER = WM_USER + 1,
  WM_XD_PROMPT = WM_USER + 2,
  WM_XD_DELAYED = WM_USER + 4,
  WM_XD_BREAK = WM_USER + 5,
  WM_XD_SPONTANEOUS = WM_USER + 7,
  WM_XD_TRANSFER_TICK = WM_USER + 8,  // wParam 4 a refresh, 3 the end
  WM_XD_SOURCE = WM_USER + 9,
  WM_XD_SINK = WM_USER + 10,
  WM_XD_LINE = WM_USER + 11,  // to the main frame
  WM_XD_STOP = WM_USER + 12,
  WM_XD_CHANNEL = WM_USER + 13,
  WM_XD_CHANNEL_REPOSTED = WM_USER + 14,
  WM_XD_INTERRUPTED = WM_USER + 16,  // to the main frame
  WM_XD_REMOTE_CLOSED = WM_USER + 17,  // to the main frame
};

// The spontaneous result headers, by the index a caller expects.
extern const char* const kSpontaneousHeaders[];
extern const int kSpontaneousHeaderCount;

// An answer's class: 0, or 9 / 11 with the answer as text.
COpResult CheckResponse(const char* answer);
// The model for the answer: the folder (ending in "\") and the file of the
// first table header found in it; 7 when none is.
COpResult FindPrintoutModel(const char* answer, const char* folder, CString& path);

class CMMLChannelSession : public CWnd, public CMMLSession {
 public:
  CMMLChannelSession();
  ~CMMLChannelSession() override;

  BOOL Create(CWnd* frame) override;
  NCHANNEL SelectChannelFile(const char* path) override;
  COpResult OpenChannel(NCHANNEL channel) override;
  CString GetChannelName() override;
  COpResult CloseChannel() override;
  // Closes the channel, the window and the naming module; the frame calls
  // it as it goes.
  void Destroy();

  NCHANNEL GetChannel() const override { return m_channel; }
  bool IsBusy() const override { return m_busy; }
  bool IsFileCopyActive() const { return m_fileCopyActive; }
  // "RAVIX", or "RAVIX-" and the file-copy Ravix name while file copy is on.
  CString GetRootName() const override;
  // The channel settings' number of SPGs (1 without settings).
  int GetSpgCount() const override { return m_spgCount; }

  bool BeginOperation();
  void EndOperation() { m_busy = false; }
  // Sends the command in or outside the sub-mode (inSubmode true needs the
  // channel in it: else 8; false leaves it first) and judges the answer:
  // 5 when none comes in time, 9 or 11 for a refusal.
  COpResult Execute(const char* command, bool inSubmode, KqString& answer);
  // Execute, then 0 only when the answer says "EXECUTED" (and not "NOT
  // EXECUTED"), else 11 with the answer.
  COpResult SendExpectExecuted(const char* command, bool inSubmode);
  // Execute, then the release and the wait for the spontaneous result of
  // that index in kSpontaneousHeaders, judged like an answer; the sub-mode
  // left and the connection back through "INMCT:SPG=0;".
  COpResult SendAwaitResult(const char* command, int header, bool inSubmode, KqString& result);
  // Execute, then the answer decoded with its model.
  COpResult SendAndDecode(const char* command, CPrintoutDecoder& decoder, bool inSubmode);
  COpResult SendAwaitResult(const char* command, int header, bool inSubmode);
  // SendAwaitResult, then the result decoded with its model.
  COpResult SendAwaitAndDecode(const char* command, int header, CPrintoutDecoder& decoder, bool inSubmode);
  // Sends without waiting for an answer.
  COpResult SendLine(const char* command);
  COpResult EnterSubmode(const char* command);
  COpResult LeaveSubmode();
  COpResult Connect();
  COpResult Release();
  bool InSubmode();

  // The channel the user picks; null when cancelled.
  NCHANNEL SelectChannel() override;
  // The channel's sheet; its settings read again after OK, else -1.
  COpResult ShowChannelProperties() override;
  CString GetChannelFileName() override;
  COpResult GetChannelIdentity(char identity[256]);

  // File copy over FTP on a worker thread; the names and the list go to the
  // FTP object unchanged. A stop cannot interrupt a running transfer: it
  // runs to its end and the copy then reports cancelled.
  COpResult Upload(const KqString& local, const KqString& remote, CObjListBase* directories);
  COpResult Download(const KqString& local, const KqString& remote, CObjListBase* directories);
  bool IsTransferRunning() const { return m_transferRunning; }

  // The working dialog: reset, the text in its main line, shown; hidden;
  // a text in its status line with a beep of that kind.
  void ShowProgress(const char* text);
  void HideProgress() { m_working.Hide(); }
  void ShowStatus(const char* text, UINT beep) { m_working.ShowMessage(text, beep); }
  CWorkingDlg& GetWorkingDlg() { return m_working; }

  // Waits: 0 when the message came, -1 when stopped, 2 when the channel
  // was lost or closed while waiting.
  int Delay(UINT ms);
  int WaitFor(UINT message, WPARAM wParam);

  // The folder of the printout models, ending in "\".
  void SetModelFolder(const char* folder) { m_modelFolder = folder ? folder : ""; }
  // Between the steps of an operation, in milliseconds.
  int GetDelay() const { return m_delay; }
  // The longest wait for the channel's login at open.
  static DWORD s_loginWaitMs;
  // The longest wait for the answer to a command: then code 5.
  static DWORD s_replyWaitMs;

  // The file-copy record of the open channel (401 bytes).
  unsigned char m_fileCopy[401];

 protected:
  DECLARE_MESSAGE_MAP()
  LRESULT OnChannel(WPARAM code, LPARAM data);
  LRESULT OnSource(WPARAM code, LPARAM data);
  LRESULT OnSink(WPARAM code, LPARAM data);
  LRESULT OnStop(WPARAM, LPARAM);
  LRESULT OnTransfer(WPARAM progress, LPARAM);
  void OnTimer(UINT_PTR id);

 private:
  struct TMessageEntry {
    bool arrived;
    WPARAM wParam;
    LPARAM lParam;
  };
  void RecordMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void PostRecorded(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  COpResult Deselect(NCHANNEL channel, const COpResult& result);
  COpResult MmlError();
  // A wait as a step's result: 2 when the channel was lost under it.
  COpResult Await(UINT message, WPARAM wParam);
  COpResult AwaitReply();
  // The answer and two line feeds to the decoder with the model of its
  // first table header; 7 when it has none.
  COpResult Decode(const KqString& answer, CPrintoutDecoder& decoder);
  COpResult Send(const char* command, const char* subText = nullptr);
  COpResult EnsureMode(bool inSubmode);
  bool WaitForLogin();
  void LoadSettings();
  void ResetFileCopy();
  COpResult StartFileCopy();
  void StopFileCopy();
  COpResult RunTransfer(const KqString& local, const KqString& remote, CObjListBase* directories, bool upload);
  COpResult WaitTransferEnd();
  static DWORD WINAPI UploadWorker(void* session);
  static DWORD WINAPI DownloadWorker(void* session);
  void Notify(UINT message);

  CWnd* m_frame = nullptr;
  NCHANNEL m_channel = nullptr;
  HMMLSINK m_sink = nullptr;
  bool m_busy = false;
  bool m_cancel = false;
  bool m_timedOut = false;
  bool m_loginEnded = false;
  bool m_lost = false;  // the remote end closed the channel
  bool m_collecting = false;
  bool m_fileCopyActive = false;
  bool m_started = false;
  int m_spontaneous = -1;
  int m_ordered = 0;
  int m_delay = 500;
  int m_spgCount = 1;
  KqString m_answer;
  // The spontaneous result being collected, and the last one ended.
  KqString m_collected;
  KqString m_spontaneousText;
  CString m_modelFolder;
  TMessageEntry m_table[20];
  CWorkingDlg m_working;

  // Shared with the transfer's worker thread: it runs the FTP object and
  // writes the result and its running flag; the rest is this thread's.
  CFtpTransfer* m_ftp = nullptr;
  bool m_ftpOrphaned = false;
  bool m_transferRunning = false;
  bool m_transferCancelled = false;
  volatile bool m_workerRunning = false;
  COpResult m_transferResult;
};
