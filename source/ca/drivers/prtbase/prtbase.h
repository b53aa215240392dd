// The framework of the protocol drivers: the channel base class whose
// virtual operations the exported PROTOCOL entry points forward to, and the
// description each driver gives of itself.
#pragma once

#include <windows.h>

#include "protocol.h"

// One per started channel. The exported entry points forward to the
// virtual operations in this slot order; a driver overrides what it does.
class TBaseChannel {
 public:
  TBaseChannel();

  virtual int Error(int* severity, char* text, int length) = 0;      // 0
  virtual int Init(CommChannelRecord* record);                        // 1
  virtual int Shutdown(CommChannelRecord* record) = 0;                // 2
  virtual int Open(const char* text) = 0;                             // 3
  virtual int OpenAsynchronous(const char* text);                     // 4
  virtual int AbortOpen(int value);                                   // 5
  virtual int Close(int force) = 0;                                   // 6
  virtual int ConfigInfo(char* text, int length) = 0;                 // 7
  virtual int Read(void* buffer, int length) = 0;                     // 8
  virtual int Write(const void* data, int length) = 0;                // 9
  virtual int SetupConnection(int value);                             // 10
  virtual int HangupConnection();                                     // 11
  virtual int Mode(int mode, int value);                              // 12
  virtual int Request(int request, void* record);                     // 13
  virtual ~TBaseChannel();

  // Channel property access through the functions of the start-up record;
  // 0 when the record gave none.
  unsigned GetData(const GUID& guid, unsigned index, void* buffer, unsigned length);
  int SetData(const GUID& guid, unsigned index, const void* data, unsigned length);

  // Posts a protocol event (codes 2 to 8) to the event window.
  void PostEvent(int code);
  // Sends one (codes 9 to 19): the receiver handles it before we go on.
  void SendEvent(int code);

  PROPGETPROC GetProp;
  PROPSETPROC SetProp;
  int LastError;
  int State;
  DWORD CallerValue;
  void* Channel;
  HWND EventWindow;
  HWND AppWindow;
  const char* AppText;
  DWORD Flags;
  void* Info;

 private:
  TBaseChannel(const TBaseChannel&) = delete;
  TBaseChannel& operator=(const TBaseChannel&) = delete;
};

// Connection states of `State`.
enum { PRT_CLOSED = 0, PRT_OPEN = 1, PRT_OPENING = 2, PRT_CLOSING = 3 };
// Bit of `Flags`: show no dialogs of our own accord.
enum { PRT_FLAG_NO_DIALOGS = 1 };

// What a driver tells about itself; each driver defines `DriverDescription`.
struct TDriverDescription {
  DWORD type;
  DWORD version;  // major in bits 8-15, minor as two BCD digits
  const char* name;
  DWORD capabilities;
  int hasHelpFile;
  // Makes the driver's channel object; null when it cannot.
  TBaseChannel* (*create)();
  // Adds the driver's property pages; null when it has none.
  void (*addPages)(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage);
  // The group-icon resource of the driver's icon; null: "DRVICON".
  const char* iconName;
  // True when the driver must not serve this process: PROTOCOLInfo then
  // fills nothing and returns 0. Null: it serves every process.
  bool (*refusesProcess)();
};
extern const TDriverDescription DriverDescription;


// Library entry: the driver's DllMain calls these on attach and detach.
void PrtLibraryAttach(HINSTANCE instance);
void PrtLibraryDetach();
HINSTANCE PrtInstance();
// The module's path with the extension ".hlp"; empty when unknown.
const char* PrtHelpFile();
HICON PrtIcon();
// Help of the driver's pages and dialogs, in its help file, owned by the
// application window: a topic, and the answer to WM_HELP, which shows the
// control's pop-up unless F1 alone was pressed (then the topic f1Context,
// when there is one).
void PrtHelpContext(HWND owner, DWORD context);
void PrtHelpRequest(HWND owner, const HELPINFO* info, DWORD f1Context);

// The exported entry points (plain names in each driver's .def).
extern "C" {
int WINAPI PROTOCOLInfo(ProtocolInfoRecord* info, int index);
int WINAPI PROTOCOLStartUp(CommChannelRecord* record);
int WINAPI PROTOCOLShutdown(CommChannelRecord* record);
int WINAPI PROTOCOLOpen(CommChannelRecord* record, const char* text);
int WINAPI PROTOCOLOpenAsynchronous(CommChannelRecord* record, const char* text);
int WINAPI PROTOCOLAbortOpen(CommChannelRecord* record, int value);
int WINAPI PROTOCOLClose(CommChannelRecord* record, int force);
int WINAPI PROTOCOLConfigInfo(CommChannelRecord* record, char* buffer, int size);
int WINAPI PROTOCOLState(CommChannelRecord* record);
int WINAPI PROTOCOLWrite(CommChannelRecord* record, const void* data, int length);
int WINAPI PROTOCOLRead(CommChannelRecord* record, void* buffer, int size);
int WINAPI PROTOCOLSetupConnection(CommChannelRecord* record, int value);
int WINAPI PROTOCOLHangupConnection(CommChannelRecord* record);
int WINAPI PROTOCOLMode(CommChannelRecord* record, int mode, int value);
int WINAPI PROTOCOLRequest(CommChannelRecord* record, int request, void* data);
int WINAPI PROTOCOLError(CommChannelRecord* record, int* severity, char* buffer, int size);
void WINAPI PROTOCOLCanAddPropertyPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage);
}

// The table pointer, then the eleven fields in their order.
static_assert(sizeof(TBaseChannel) == 48, "TBaseChannel: table pointer and eleven 32-bit fields");
