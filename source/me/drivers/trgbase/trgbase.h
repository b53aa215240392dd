// The target driver framework: the base class of every target with the
// defaults the drivers share, the string lists and key codes kept as
// channel properties, the hidden timer window, the request shapes the
// targets share, and the printout and fault-code rules of the exchange
// targets. The records that cross the TRG_ boundary are in target.h.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <string>

#include "target.h"

// Timers every target may use on its hidden window.
enum { TRG_TIMER_CONNECT = 1, TRG_TIMER_BREAK = 2 };

// A sequence of NUL-terminated texts ended by an empty text.
size_t MultiStringSize(const char* list);
// A heap copy (new[]) of a MultiString, or null.
char* CopyMultiString(const char* list);

class TTarget {
 public:
  TTarget(HCHANNEL channel, TargetInitRecord* record, const GUID* key);

  // Slot order matters to nobody outside the driver, but it is kept.
  virtual int OnTimer(UINT id);
  virtual ~TTarget();
  virtual void LoadStrings();
  virtual const char* GetStrings(int list, int useDefault);
  virtual int SetStrings(int list, const char* text);
  virtual int IsPrintout(int kind, const char* line);
  // The "FAULT CODE " line, which every target but one reads.
  virtual int FaultCode(const char* line, int* code);
  virtual int Default(TargetInitRecord* record) = 0;
  virtual void SaveStrings();
  virtual int Connect(const char* userName, const char* password, int keepPassword) = 0;
  // Sends the release key's character.
  virtual int Release(int value);
  virtual int Break() = 0;
  // Port states 2, 3 and 4 for a connect or a release; 3 and 4 for a break.
  virtual int CanConnect();
  virtual int CanRelease();
  virtual int CanBreak();
  virtual int Read(void* buffer, int size);
  virtual int Write(const void* data, int length);
  virtual int XModem(int on);

  TargetInitRecord* Record() const { return record; }
  HCHANNEL Channel() const { return channel; }
  int TypeIndex() const { return (int)typeIndex; }
  // The hidden window of the target's thread, which every target of the
  // module on that thread shares.
  HWND Window() const { return window; }
  TTarget* Next() const { return next; }
  // Posts WM_TIMER to this target as from its timer of that id (a notice
  // from another target). A caller may also send WM_TIMER with the id in
  // wParam and the target in lParam to tick it at once.
  void PostTimer(UINT id);

 protected:
  // Shared state with the host.
  DWORD PortState() const { return record->portState; }
  void SetPortState(DWORD state) { record->portState = state; }
  void SetResult(DWORD result) { record->result = result; }
  void SavePortState() { savedPortState = record->portState; }
  void RestorePortState() { record->portState = savedPortState; }
  DWORD SavedPortState() const { return savedPortState; }
  bool HasFullRecord() const { return record->size >= TARGET_INIT_SIZE_MAIN; }
  bool NoDialogs() const { return (record->hostFlags & TRG_HOST_NODIALOG) != 0; }

  bool StartTimer(UINT id, UINT milliseconds);
  void StopTimer(UINT id);

  // Writes a key's character through Write; true when something was written.
  bool WriteKey(DWORD key);
  // Writes through the host's function directly.
  int HostWrite(const void* data, int length);
  int HostRead(void* buffer, int size);
  int HostMode(int request, int value);

  // The connect shape most targets share: timer 1 (re)started with the
  // timeout, the connect key's character written, the port state saved and
  // set to Connecting.
  int StandardConnect(UINT timeout);
  // The break shape the exchange targets share: the break character when the
  // break key sends one, else a line break of `timeout` ms. A target that
  // cannot send a line break gives result 4 instead.
  int StandardBreak(UINT timeout, bool lineBreak = true);
  // Timer 2 of that break: ends the line break.
  void EndLineBreak();
  // Timer 1 of a connect that got no answer.
  void ConnectTimedOut();

  // Channel properties through the host.
  unsigned GetProp(const GUID& guid, unsigned index, void* buffer, unsigned size);
  int SetProp(const GUID& guid, unsigned index, const void* data, unsigned size);
  // A text property, empty when absent.
  std::string TextProp(const GUID& guid, unsigned index);

  // The stored list, or null.
  const char* StoredList(int list) const { return list >= 1 && list <= TRG_LIST_COUNT ? lists[list] : 0; }

 private:
  TTarget(const TTarget&) = delete;
  TTarget& operator=(const TTarget&) = delete;

  TTarget* next;
  TargetInitRecord* record;
  const GUID* key;
  HCHANNEL channel;
  DWORD typeIndex;
  HWND window;
  DWORD savedPortState;
  char* lists[TRG_LIST_COUNT + 1];
  // The high bits of the ids of the target's own timers on the shared window.
  UINT serial;

  friend LRESULT CALLBACK TargetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  UINT_PTR TimerCode(UINT id) const { return ((UINT_PTR)serial << 8) | (id & 0xFF); }
};

// What a driver supplies to the framework.
struct TTargetTypeInfo {
  DWORD typeId;
  const char* name;
  const char* icon;  // resource name
  DWORD version;
  DWORD capabilities;
};
// The driver's type table; null past the last index.
const TTargetTypeInfo* TrgTypeInfo(int index);
// The driver's factory: null for an index it does not serve.
TTarget* TrgCreateTarget(HCHANNEL channel, TargetInitRecord* record);

// Library entry (call from DllMain); links the exports in.
void TrgLibraryAttach(HINSTANCE instance);
HINSTANCE TrgInstance();
// The live targets of the module, newest first.
TTarget* TrgFirstTarget();

// A timeout setting of "Software\Norvalis\Orvel Kit\Target" or a subkey:
// used only when it reads as decimal digits (a string of at most 17
// characters or a DWORD).
DWORD ReadTimeoutSetting(const char* keyPath, const char* value, DWORD fallback);

// Lists 3 to 9 and 11 that the exchange targets share (session end,
// rejected, executed, ordered, busy, confirmation replies, dialogue end,
// printout end); null for the others.
const char* ExchangeCommonList(int list);

// The printout rule of the exchange targets.
int ExchangeIsPrintout(int kind, const char* line, bool sarnex40);
// Its header rule for the targets but sarnex40: 1 for a header, 0 for none, -1
// for a line with a character above 127, which only the general matcher
// classes. sse2: sixteen characters a step (where ProcessorHasSse2).
int ExchangeHeaderRule(const char* line, bool sse2);
// A line that starts with "FAULT CODE ": the number after it into `code`
// (when given) and 1; otherwise 0 and `code` left alone.
int FaultCodeFromLine(const char* line, int* code);
