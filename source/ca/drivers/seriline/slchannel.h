// seriline.prt: a channel on a local serial port (COM1 to COM16).
#pragma once

#include <windows.h>

#include <string>

#include "prtbase.h"
#include "rawlog.h"

namespace seriline {

// {5E773043-55EB-11D1-A7F5-0000C06193C6}, index 0: the serial settings.
extern const GUID kSerialSettings;

#pragma pack(push, 2)
struct SerialSettings {
  WORD reserved1;
  WORD port;         // 0 = COM1
  DWORD baudRate;
  WORD flowControl;  // FLOW_*
  WORD dataBits;     // 7 or 8
  WORD stopBits;     // ONESTOPBIT (0) or TWOSTOPBITS (2)
  WORD parity;       // NOPARITY, ODDPARITY, EVENPARITY
  WORD dtr;
  WORD rts;
  WORD replaceNul;
  WORD nulChar;      // low byte
  WORD noCtsCheck;
  WORD reserved2;
};
#pragma pack(pop)
static_assert(sizeof(SerialSettings) == 28, "serial settings record is 28 bytes");

enum { FLOW_NONE = 0, FLOW_XONXOFF = 1, FLOW_RTS = 2, FLOW_XON_RTS = 3 };
// Error codes besides the system's.
enum {
  SL_ERR_NO_PORT = 2,        // the COM port does not exist
  SL_ERR_NOT_READY = 21,     // CTS off at open
  SL_ERR_WRITE_FAULT = 29,   // not all bytes went out
  SL_ERR_READ_FAULT = 30,    // a read still pending after the wait
};
// The target type id of Kestrax targets, which default to 8 data bits and
// no parity.
enum { TARGET_KESTRAX = 3 };

// Applies the "serilineserial." items of a configuration text to the
// settings; stops at the first malformed one. Exposed for the tests of the
// driver through its channel.
void ApplyConfigText(const char* text, SerialSettings& settings);
void DefaultSettings(SerialSettings& settings, bool kestrax);

class TChannel : public TBaseChannel {
 public:
  TChannel();
  ~TChannel() override;

  int Error(int* severity, char* text, int length) override;
  int Init(CommChannelRecord* record) override;
  int Shutdown(CommChannelRecord* record) override;
  int Open(const char* text) override;
  int Close(int force) override;
  int ConfigInfo(char* text, int length) override;
  int Read(void* buffer, int length) override;
  int Write(const void* data, int length) override;
  int Mode(int mode, int value) override;

  // The record from the fields, and back.
  SerialSettings Record() const;
  void TakeRecord(const SerialSettings& record);
  int SaveSettings();
  // Re-reads the target type; true when the Kestrax flag changed, and then
  // data bits and parity take that type's defaults.
  bool CheckTargetType();
  // After a page change while open: the line settings again and CTS; false
  // when either fails.
  bool ReapplyLine();
  bool IsOpen() const { return port != INVALID_HANDLE_VALUE; }

  // Settings, as the page edits them.
  int portIndex;
  DWORD baudRate;
  int flowControl;
  int dataBits;
  int stopBits;
  int parity;
  int dtr;
  int rts;
  int ctsCheck;
  int replaceNul;
  BYTE nulChar;
  bool kestrax;
  // The page's choices until applied.
  int pageFlow, pageDataBits, pageStopBits, pageParity;

 private:
  int Fail(DWORD code);
  bool ApplyLineSettings(const char* text);
  bool SetSoftwareFlow(bool on);
  bool CtsOn(bool* on);
  bool StartLineWait();
  bool LinePresent();
  // One overlapped (or, on the 9x family, plain) transfer, waited for.
  bool Transfer(bool write, void* data, DWORD length, DWORD* done);

  bool binary;
  bool breakOn;
  HANDLE port;
  TRawLog rawLog;
  OVERLAPPED readOv, writeOv, lineOv;
  DWORD lineMask;
  bool lineWaiting;
};

void AddSerialPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage);

}  // namespace seriline
