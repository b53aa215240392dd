// The MML terminal of the inventory program: one object that selects a
// channel, opens it through the MML and event module, sends one command at
// a time and collects the exchange's answers into a receive buffer, from
// which callers take lines, whole printouts or everything up to the prompt.
// Every received line is echoed to a line printer (the console window).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "cfgvault.h"
#include "cmdcore.h"
#include "ivconsole.h"
#include "lockguard.h"

// States of the terminal.
enum : long {
  kTermIdle = 0,
  kTermReleased = 1,
  kTermAwaiting = 2,  // a command was sent, its printout not yet complete
  kTermReady = 3,
  kTermSubMode = 4,  // GetStatus only: Ready at a sub-mode prompt
};

// Result codes of the terminal beside those of ivvalues.h.
constexpr long kTermNotReady = (long)0x8000D00A;  // nothing yet and a time-out of 0
constexpr long kTermLockBusy = (long)0x80004001;
constexpr long kTermConnectFailed = -4942511;
constexpr long kTermReleaseFailed = -4942512;
constexpr long kTermBreakFailed = -4942514;
constexpr long kTermOpenFailed = -4942518;
constexpr long kTermSourceFailed = -4942519;
constexpr long kTermSinkFailed = -4942520;
constexpr long kTermSettingsFailed = -4942521;  // also ReceiveLine without a buffer
constexpr long kTermNoBuffer = -4942521;
constexpr long kTermIdleWhileReceiving = -4942522;
constexpr long kTermWrongState = -4942523;
constexpr long kTermNoPrintoutBuffer = -4942525;
constexpr long kTermIncomplete = -4942526;
constexpr long kTermPromptBeforeEnd = -4942527;

// Markers in the receive buffer.
constexpr char kTermEndMarker = 0x01;
constexpr char kTermIncompleteMarker = 0x02;

// The receive buffer's first capacity after each command.
constexpr uint32_t kTermBufferStart = 1000;
constexpr int kTermVerifyRounds = 49;

// What every caller of the terminal uses. Texts handed out are counted
// blocks (FreeCounted); a text argument may be null when the caller only
// waits.
struct ITerminal : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Lock(long timeoutMs) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStatus() = 0;
  virtual HRESULT STDMETHODCALLTYPE MakeReady() = 0;
  virtual HRESULT STDMETHODCALLTYPE SendCommand(const char* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseChannel() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceiveLine(char** text, long timeoutMs) = 0;
  virtual HRESULT STDMETHODCALLTYPE WaitForPrompt(char** text, long timeoutMs) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceivePrintout(char** text, long timeoutMs) = 0;
};

// The channel usage record's target kinds.
enum : int32_t {
  kTargetRavix11 = 1,
  kTargetRavix20 = 5,
  kTargetSarnex30 = 6,
  kTargetSarnex40 = 7,
};

// Target flags of the last terminal opened, read by the node update and the
// file handling.
bool IsSarnex40Target();
// 2 Ravix 11, 1 Ravix 20, else 0.
long GetRavixKind();
bool IsBoardInventoryRequested();
void ClearBoardInventoryRequest();

// The hidden window that owns the module's channels; made by the
// application context at start, or on first need.
HWND TerminalEventWindow();
void DestroyTerminalEventWindow();

class CMMLComm final : public ITerminal {
 public:
  CMMLComm();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Lock(long timeoutMs) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;
  HRESULT STDMETHODCALLTYPE GetStatus() override;
  HRESULT STDMETHODCALLTYPE MakeReady() override;
  HRESULT STDMETHODCALLTYPE SendCommand(const char* text) override;
  HRESULT STDMETHODCALLTYPE ReleaseChannel() override;
  HRESULT STDMETHODCALLTYPE ReceiveLine(char** text, long timeoutMs) override;
  HRESULT STDMETHODCALLTYPE WaitForPrompt(char** text, long timeoutMs) override;
  HRESULT STDMETHODCALLTYPE ReceivePrintout(char** text, long timeoutMs) override;

  // Opens the selected channel (which the terminal then owns) with the
  // printer; on failure the channel is closed again.
  long Open(NCHANNEL channel, ILinePrinter* printer);
  void Close();
  const char* ChannelName() const { return m_name; }
  long State();

  // How long each of the open's connection checks waits (6000 ms).
  static DWORD s_verifyWaitMs;

  // The module's callbacks; the record's user value names the terminal,
  // which may be gone by the time a late one arrives.
  static DWORD CALLBACK MasterCallback(DWORD code, MasterCallbackRecord* record);
  static DWORD CALLBACK SourceCallback(DWORD code, SourceCallbackRecord* record);
  static DWORD CALLBACK SinkCallback(DWORD code, SinkCallbackRecord* record);
  // The hidden event window's procedure: it closes a terminal whose last
  // reference went inside a callback.
  static LRESULT CALLBACK EventWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  ~CMMLComm();
  // The live terminal of a callback's user value with a reference taken
  // for the callback; null when it is gone or going.
  static CMMLComm* TakeLive(DWORD userValue);
  void OnSource(DWORD code);
  void OnSink(DWORD code, const SinkCallbackRecord* record);
  void SetState(long state);
  void ResetBuffer(uint32_t capacity);
  void FreeBuffer();
  // Whether a receive buffer exists; the error text is set when not.
  bool HasBuffer();
  bool Append(const char* data, uint32_t n);
  long ModuleError(const char* message, long result);
  long WaitState(long wanted, long timeoutMs, const char* message);
  long Step(const char* status, int which, long wanted, const char* message, long failure);
  long OpenSteps(NCHANNEL channel, ILinePrinter* printer);
  char* CopyOut(uint32_t from, uint32_t length);

  volatile long m_refs = 1;
  ILinePrinter* m_printer = nullptr;
  NCHANNEL m_channel = nullptr;
  HMMLSINK m_sink = nullptr;
  bool m_opened = false;
  bool m_source = false;
  uint8_t m_lockCount = 0;
  TCritSec m_section;
  long m_state = kTermIdle;
  char* m_buffer = nullptr;
  uint32_t m_length = 0, m_capacity = 0, m_read = 0, m_start = 0, m_lines = 0;
  char m_name[256] = "";
};

// Selects a channel (the selection dialog with the title), checks its
// target kind, sets the target flags and opens the terminal on it: 0 with
// *terminal, 0x8000E002 when cancelled or refused, else the open's failure.
long OpenMmlTerminal(HWND parent, const char* title, ILinePrinter* printer, ITerminal** terminal);
// The same from a channel already selected (the terminal owns it then).
long OpenMmlTerminalOn(HWND parent, NCHANNEL channel, ILinePrinter* printer, ITerminal** terminal);
