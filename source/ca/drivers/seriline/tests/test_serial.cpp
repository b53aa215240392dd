// seriline.prt bound by name, on a serial line made of a pseudo-terminal
// pair: the driver's port and a far end the test reads and writes.
#include <gtest/gtest.h>

// Exercises the driver through its entry points and checks what a host program would see: returned
// codes, error texts, stored settings, bytes on the wire and events. A typical test writes a
// Settings record or a configuration text as a channel property, starts the channel, opens the
// port, and then compares the driver's answers with what the far end sent or received. The order
// matters, since the properties are set before Start and the saved record is usually read after
// Stop. Tests that move data need two linked COM ports named in the environment and fail at once
// without them. The last two tests drive the Setup page by clicking its controls and sending it
// property-sheet notifications.
#define PX_TEST_DRIVER "seriline.prt"
#include "pxtest_driver.h"

#include <commctrl.h>
#include <prsht.h>

using namespace prtest;

namespace {

// {5E773043-55EB-11D1-A7F5-0000C06193C6}
const GUID kSerialSettings = {0x5E773043, 0x55EB, 0x11D1, {0xA7, 0xF5, 0x00, 0x00, 0xC0, 0x61, 0x93, 0xC6}};

#pragma pack(push, 2)
// Binary layout of the stored settings property: two WORDs, a DWORD and ten more WORDs, so 4 + 4 +
// 20 = 28 bytes. The port is counted from zero, so 0 means COM1 and 15 means COM16. Parity is 0
// for none, 1 for odd and 2 for even, and a stopBits of 0 is shown as "1".
struct Settings {
  WORD reserved1, port;
  DWORD baud;
  WORD flow, dataBits, stopBits, parity, dtr, rts, replaceNul, nulChar, noCtsCheck, reserved2;
};
#pragma pack(pop)
static_assert(sizeof(Settings) == 28, "28-byte record");

// The same line the driver reports when nothing is stored: COM1 at 4800, even parity, 7 data bits,
// 1 stop bit. The record is zeroed first, so port, stopBits and noCtsCheck keep 0, which leaves
// the CTS check on.
Settings Defaults() {
  Settings s;
  memset(&s, 0, sizeof s);
  s.baud = 4800;
  s.flow = 1;
  s.dataBits = 7;
  s.parity = 2;
  s.dtr = s.rts = 1;
  s.nulChar = ' ';
  return s;
}

Settings StoredSettings(const TChannelUnderTest& c) {
  Settings s;
  // The 0xEE filler makes a missing or wrongly sized property show up. No test expects 0xEEEE in a
  // field, whereas a zeroed record would pass wherever 0 is the expected value.
  memset(&s, 0xEE, sizeof s);
  std::string data = PropOf(c.Handle(), kSerialSettings, 0);
  if (data.size() == sizeof s) memcpy(&s, data.data(), sizeof s);
  return s;
}

std::string ConfigInfo(TChannelUnderTest& c, int size = 64) {
  // One byte more than the driver is told about, and zeroed, so the text is terminated even if the
  // driver fills all of the size it was given.
  std::vector<char> buffer(size + 1, 0);
  if (!Driver().ConfigInfo(&c.record, buffer.data(), size)) return "(refused)";
  return buffer.data();
}

// The two COM numbers of the pair the test command made; 0 when none.
bool SerialPair(int* nearPort, int* farPort) {
  // The variable holds the near number, then the far one, as in "5,6". A result of 2 from sscanf
  // means both were read; with only one number the function returns false although nearPort has
  // already been written.
  const char* ports = getenv("TELLARC_TEST_SERIAL_PORTS");
  return ports && sscanf(ports, "%d,%d", nearPort, farPort) == 2;
}

// The far end of the line: reads return at once with what has arrived.
class TFarEnd {
 public:
  explicit TFarEnd(int number) {
    char name[32];
    snprintf(name, sizeof name, "\\\\.\\COM%d", number);
    // The share mode is 0, so the port is held exclusively until the destructor runs. On failure
    // the handle stays INVALID_HANDLE_VALUE, and callers must test Ok() before using the object.
    handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
    if (handle == INVALID_HANDLE_VALUE) return;
    // An interval of MAXDWORD with both total read timeouts at 0 makes ReadFile return at once
    // with whatever is buffered, possibly nothing. The polling in ReadUpTo depends on this, as a
    // blocking read would ignore its timeout.
    COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, 0};
    SetCommTimeouts(handle, &timeouts);
    // Throws away bytes left in the port's buffers by an earlier case, so that they are not taken
    // for the current one's data.
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
  }
  ~TFarEnd() {
    if (Ok()) CloseHandle(handle);
  }
  bool Ok() const { return handle != INVALID_HANDLE_VALUE; }
  bool Write(const std::string& data) {
    DWORD written = 0;
    // A partial write counts as a failure, so true means that the whole string was accepted.
    return WriteFile(handle, data.data(), (DWORD)data.size(), &written, 0) && written == data.size();
  }
  // Collects data until at least n bytes have come or the timeout has passed. The result may be
  // longer than n, because a whole block is appended at a time, and it is shorter after a timeout.
  // The time runs from the call and is not extended by arriving data.
  std::string ReadUpTo(size_t n, DWORD timeout = 60000) {
    std::string data;
    char block[4096];
    DWORD start = GetTickCount();
    // The unsigned subtraction gives the right elapsed time even when the tick count wraps round
    // to zero during the wait.
    while (data.size() < n && GetTickCount() - start < timeout) {
      DWORD got = 0;
      if (ReadFile(handle, block, sizeof block, &got, 0) && got) {
        data.append(block, got);
        continue;
      }
      Sleep(5);
    }
    return data;
  }
  // What is left unread, after the line has been quiet a moment.
  void Drain() { ReadUpTo(1 << 20, 200); }

 private:
  HANDLE handle = INVALID_HANDLE_VALUE;
};

// Starts a channel on the given COM number with the CTS check off (a
// pseudo terminal has no modem lines) and an optional configuration text.
bool StartOn(TChannelUnderTest& c, int number, const std::string& config = std::string(),
             Settings s = Defaults()) {
  // COM numbers start at 1 and the stored port at 0, so COM5 is written as 4. This replaces any
  // port the caller put in the record.
  s.port = (WORD)(number - 1);
  s.noCtsCheck = 1;
  // Both properties have to be in place before Start, which is when the driver applies the
  // configuration text on top of the stored record. A text that names no port therefore keeps the
  // one set here.
  PutProp(c.Handle(), kSerialSettings, 0, &s, sizeof s);
  if (!config.empty()) PutText(c.Handle(), kProtocolData, 0, config);
  return c.Start();
}

}  // namespace

TEST(Serial, InfoAndExports) {
  ASSERT_TRUE(Driver().Complete()) << "seriline.prt loads with every entry point";
  ProtocolInfoRecord info;
  memset(&info, 0, sizeof info);
  // The caller states the size of its record, and the driver answers with the same 40 when it has
  // filled it in.
  info.size = 40;
  ASSERT_EQ(40, Driver().Info(&info, 0));
  EXPECT_EQ(1u, info.type);
  EXPECT_EQ(0x210u, info.driverVersion);
  EXPECT_STREQ("RS 232 (serial port)", info.name);
  EXPECT_EQ(0x70408u, info.flags);
  EXPECT_TRUE(info.icon != 0);
  ASSERT_TRUE(info.helpFile != 0);
  std::string help = info.helpFile;
  // "seriline.hlp" is 12 characters long, so only the end of the string is compared and a
  // directory in front of the name is accepted.
  EXPECT_EQ("seriline.hlp", help.substr(help.size() - 12));
  typedef int(WINAPI * TStub)(int, int, int, int, int);
  // The exported names carry the 32-bit stdcall decoration, where @20 is the size of the
  // arguments: five ints of four bytes. The TStub type must keep that signature, since the callee
  // removes the arguments from the stack.
  TStub upload = (TStub)GetProcAddress(Driver().module, "_PROTOCOLFileUpload@20");
  TStub download = (TStub)GetProcAddress(Driver().module, "_PROTOCOLFileDownload@20");
  ASSERT_TRUE(upload && download);
  EXPECT_EQ(0, upload(1, 2, 3, 4, 5));
  EXPECT_EQ(0, download(1, 2, 3, 4, 5));
}

TEST(Serial, ConfigurationText) {
  // Items are applied from left to right until one has a bad value, and what was applied before it
  // stays. In the last case COM12 is taken, stopbits "3" ends the processing and the baud rate of
  // 9600 is never reached, which gives "COM12:4800,e,7,1".
  struct Case {
    const char* text;
    const char* info;  // ConfigInfo afterwards
  } cases[] = {
      {"serilineserial.port=\"COM3\",serilineserial.baudrate=\"19200\",serilineserial.parity=\"odd\","
       "serilineserial.databits=\"8\",serilineserial.stopbits=\"2\"",
       "COM3:19200,o,8,2"},
      // A bad data bits item stops: the baud rate before it stays, the
      // parity after it is not applied.
      {"serilineserial.baudrate=\"9600\",serilineserial.databits=\"9\",serilineserial.parity=\"none\"",
       "COM1:9600,e,7,1"},
      // Parity names are exact: capitals stop the processing.
      {"serilineserial.parity=\"EVEN\",serilineserial.baudrate=\"9600\"", "COM1:4800,e,7,1"},
      {"serilineserial.parity=\"none\",serilineserial.baudrate=\"9600\"", "COM1:9600,n,7,1"},
      // A badly quoted parity and an unknown key are skipped.
      {"serilineserial.parity=none,other.key=\"1\",serilineserial.baudrate=\"600\"", "COM1:600,e,7,1"},
      {"serilineserial.baudrate=\"100\",serilineserial.databits=\"8\"", "COM1:4800,e,7,1"},
      {"serilineserial.port=\"LPT1\",serilineserial.baudrate=\"9600\"", "COM1:4800,e,7,1"},
      {"serilineserial.port=\"COM17\",serilineserial.baudrate=\"9600\"", "COM1:4800,e,7,1"},
      {"serilineserial.baudrate=\"256000\",serilineserial.databits=\"8\"", "COM1:256000,e,8,1"},
      {"serilineserial.baudrate=\"256001\",serilineserial.databits=\"8\"", "COM1:4800,e,7,1"},
      {"serilineserial.port=\"COM12\",serilineserial.stopbits=\"3\",serilineserial.baudrate=\"9600\"",
       "COM12:4800,e,7,1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // A fresh channel for each text, so that every case starts from the defaults and not from the
    // result of the case before.
    TChannelUnderTest c;
    PutText(c.Handle(), kProtocolData, 0, k.text);
    ASSERT_TRUE(c.Start());
    EXPECT_EQ(k.info, ConfigInfo(c));
    EXPECT_FALSE(HasProp(c.Handle(), kProtocolData, 0)) << "the text acts once";
    EXPECT_TRUE(HasProp(c.Handle(), kSerialSettings, 0)) << "and its result is stored";
  }
}

TEST(Serial, DefaultsAndConfigInfoSizes) {
  {
    TChannelUnderTest c;
    ASSERT_TRUE(c.Start());
    EXPECT_EQ("COM1:4800,e,7,1", ConfigInfo(c));
    EXPECT_FALSE(HasProp(c.Handle(), kSerialSettings, 0)) << "nothing saved before shutdown";
    // Stopping the channel is what saves the settings here, even though nobody changed them. A
    // configuration text, by contrast, has its result stored as soon as the channel starts.
    c.Stop();
    Settings s = StoredSettings(c);
    EXPECT_EQ(4800u, s.baud);
    EXPECT_EQ(1, s.flow);
    EXPECT_EQ(' ', s.nulChar);
    EXPECT_EQ(0, s.noCtsCheck);
  }
  {
    // Kestrax targets: 8 data bits, no parity.
    TChannelUnderTest c;
    // With no settings stored, this usage record alone moves the default line from 7 bits with
    // even parity to 8 bits without parity. The baud rate stays at 4800.
    DWORD usage[7] = {28, 1, 0, 3, 0, 0, 0};
    PutProp(c.Handle(), kChannelUsage, 0, usage, sizeof usage);
    ASSERT_TRUE(c.Start());
    EXPECT_EQ("COM1:4800,n,8,1", ConfigInfo(c));
  }
  {
    TChannelUnderTest c;
    Settings s = Defaults();
    s.port = 1;
    s.baud = 9600;
    PutProp(c.Handle(), kSerialSettings, 0, &s, sizeof s);
    ASSERT_TRUE(c.Start());
    // "COM2:9600,e,7,1" has 15 characters and needs 16 bytes with its terminator. A size of 14
    // leaves room for 13 characters, which drops the ",1", while a size of 12 is refused
    // altogether.
    EXPECT_EQ("(refused)", ConfigInfo(c, 12));
    EXPECT_EQ("COM2:9600,e,7,1", ConfigInfo(c, 16));
    EXPECT_EQ("COM2:9600,e,7", ConfigInfo(c, 14)) << "cut to the buffer";
  }
}

TEST(Serial, MissingPort) {
  TChannelUnderTest c;
  Settings s = Defaults();
  s.port = 15;  // COM16: no device behind it in the test prefix
  s.noCtsCheck = 1;
  PutProp(c.Handle(), kSerialSettings, 0, &s, sizeof s);
  // Start succeeds even though the port is missing. The device is first needed by Open, so that is
  // where the error appears.
  ASSERT_TRUE(c.Start());
  EXPECT_EQ(0, c.Open(""));
  // Preset to a value the driver is not expected to return, so that a severity left unwritten
  // fails the checks below.
  int severity = -1;
  std::string text;
  EXPECT_EQ(2, c.Error(&severity, &text));
  EXPECT_EQ(2, severity);
  EXPECT_EQ("COM port does not exist", text);
  // The first call has used up the error. The second reports code 0 with severity 4 and an empty
  // text, so a caller has to take the code and the text in one call.
  EXPECT_EQ(0, c.Error(&severity, &text)) << "Error clears the code";
  EXPECT_EQ(4, severity);
  EXPECT_EQ("", text);
  EXPECT_EQ(0, c.Write("x")) << "not open";
  EXPECT_EQ(0, c.State());
}

TEST(Serial, RoundTripAtSeveralSettings) {
  int nearPort = 0, farPort = 0;
  ASSERT_TRUE(SerialPair(&nearPort, &farPort)) << "the test command makes a pseudo-terminal pair";
  struct Case {
    const char* config;
    const char* openText;
    const char* info;
  } cases[] = {
      {"serilineserial.baudrate=\"9600\",serilineserial.parity=\"none\",serilineserial.databits=\"8\"", "",
       "9600,n,8,1"},
      {"serilineserial.baudrate=\"115200\",serilineserial.parity=\"even\",serilineserial.databits=\"7\","
       "serilineserial.stopbits=\"2\"",
       "", "115200,e,7,2"},
      // An open text in the mode-command syntax overrides the stored line.
      {"", "19200,o,8,1", "19200,o,8,1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.info);
    // Opened before the channel, so the purge in its constructor cannot remove bytes the driver
    // sends. Being declared first, it is also destroyed last.
    TFarEnd line(farPort);
    ASSERT_TRUE(line.Ok());
    TChannelUnderTest c;
    ASSERT_TRUE(StartOn(c, nearPort, k.config));
    ASSERT_EQ(1, c.Open(k.openText)) << c.Error();
    EXPECT_EQ(1, c.State());
    EXPECT_EQ(0, c.Open(k.openText)) << "already open";
    EXPECT_EQ("COM" + std::to_string(nearPort) + ":" + k.info, ConfigInfo(c));

    std::string out = "ZZ1=VERSION;\r\n";
    // Adds 300 letters to the 14 bytes of the command, 314 in all. The running alphabet makes a
    // lost, repeated or swapped byte visible in the comparison.
    for (int i = 0; i < 300; ++i) out += (char)('A' + i % 26);
    ASSERT_EQ(1, c.Write(out));
    EXPECT_EQ(out, line.ReadUpTo(out.size()));

    std::string back = "EXECUTED\r\n<";
    ASSERT_TRUE(line.Write(back));
    EXPECT_EQ(back, c.ReadUpTo(back.size(), 5));

    EXPECT_EQ(1, Driver().Close(&c.record, 0));
    EXPECT_EQ(0, c.State());
    EXPECT_EQ(0, c.Write("x"));
    // Stop writes the settings back to the property, so the stored record can only be checked
    // after it.
    c.Stop();
    Settings s = StoredSettings(c);
    // Only the last case has an open text. Its line started as 4800,e,7,1, so 19200, parity 1
    // (odd) and 8 data bits in the record can only have come from that text.
    if (*k.openText) {
      EXPECT_EQ(19200u, s.baud) << "the open text's line is kept";
      EXPECT_EQ(1, s.parity);
      EXPECT_EQ(8, s.dataBits);
    }
  }
}

TEST(Serial, ReceivedNulBytes) {
  int nearPort = 0, farPort = 0;
  ASSERT_TRUE(SerialPair(&nearPort, &farPort));
  // Far end sends 'A', NUL, 'B'. In text mode the NUL is dropped, or becomes nulChar when
  // replaceNul is set; in binary mode it is delivered unchanged whatever replaceNul says. The
  // expected strings with a NUL inside need their explicit length of 3, as a plain literal would
  // end after 'A'.
  struct Case {
    int replace;
    int binary;
    std::string expected;
  } cases[] = {
      {0, 0, "AB"},
      {1, 0, std::string("A#B")},
      {1, 1, std::string("A\0B", 3)},
      {0, 1, std::string("A\0B", 3)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.replace * 10 + k.binary);
    TFarEnd line(farPort);
    ASSERT_TRUE(line.Ok());
    // The raw log's path is built from the caller value, so each combination passes a different
    // number (0, 2, 3 and 1) to keep its log apart from the others.
    TChannelUnderTest c(UniqueCallerValue(k.replace * 2 + k.binary));
    Settings s = Defaults();
    s.replaceNul = (WORD)k.replace;
    s.nulChar = '#';
    ASSERT_TRUE(StartOn(c, nearPort, "", s));
    ASSERT_EQ(1, c.Open(""));
    EXPECT_EQ(k.binary, Driver().Mode(&c.record, 1, k.binary));
    // An argument of 2 leaves the mode alone and returns the current setting, which shows that the
    // call before it took effect.
    EXPECT_EQ(k.binary, Driver().Mode(&c.record, 1, 2)) << "query";
    // The log is switched on before the far end writes, otherwise the first bytes could be missing
    // from it.
    ASSERT_EQ(1, Driver().Mode(&c.record, 4, 1)) << "raw log";
    ASSERT_TRUE(line.Write(std::string("A\0B", 3)));
    std::string got;
    // Bytes may arrive in several pieces, so reads are repeated until enough have come. Waiting
    // for the expected length still catches a NUL that should have been dropped, because the text
    // would then begin with 'A', NUL instead of "AB".
    ASSERT_TRUE(PumpUntil(
        [&] {
          char buffer[16];
          int n = Driver().Read(&c.record, buffer, sizeof buffer);
          if (n > 0) got.append(buffer, n);
          return got.size() >= k.expected.size();
        },
        60000));
    EXPECT_EQ(k.expected, got);
    EXPECT_EQ(1, Driver().Mode(&c.record, 4, 0));
    // The log has the bytes as they came.
    HANDLE log = CreateFileA(RawLogPath(c.record.callerValue).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, log);
    // Larger than the three bytes expected, so that anything extra in the log is read as well and
    // fails the comparison.
    char logged[16];
    DWORD n = 0;
    ReadFile(log, logged, sizeof logged, &n, 0);
    CloseHandle(log);
    DeleteFileA(RawLogPath(c.record.callerValue).c_str());
    EXPECT_EQ(std::string("A\0B", 3), std::string(logged, n));
  }
}

TEST(Serial, BreakAndModes) {
  int nearPort = 0, farPort = 0;
  ASSERT_TRUE(SerialPair(&nearPort, &farPort));
  TChannelUnderTest c;
  ASSERT_TRUE(StartOn(c, nearPort));
  EXPECT_EQ(0, Driver().Mode(&c.record, 2, 1)) << "no break on a closed port";
  ASSERT_EQ(1, c.Open(""));
  // Setting the break returns 1, also when it is already set, and clearing it returns 0. The
  // result is the state after the call, not a success flag.
  EXPECT_EQ(1, Driver().Mode(&c.record, 2, 1));
  EXPECT_EQ(1, Driver().Mode(&c.record, 2, 1)) << "one break kept";
  EXPECT_EQ(0, Driver().Mode(&c.record, 2, 0));
  EXPECT_EQ(0, Driver().Mode(&c.record, 3, 1));
  EXPECT_EQ(0, Driver().Mode(&c.record, 99, 1));
  // No hidden writes here: mode 6 is one of the modes the driver lacks.
  EXPECT_EQ(0, Driver().Mode(&c.record, 6, 1));
  EXPECT_EQ(0, Driver().Mode(&c.record, 6, 0));
  // Five entry points the driver does not support: each returns 0 and leaves 120, the system's
  // ERROR_CALL_NOT_IMPLEMENTED. Reading the error clears it, so the check after every call proves
  // that this very call set the code.
  EXPECT_EQ(0, Driver().SetupConnection(&c.record, 0));
  EXPECT_EQ(120, c.Error());
  EXPECT_EQ(0, Driver().HangupConnection(&c.record));
  EXPECT_EQ(120, c.Error());
  EXPECT_EQ(0, Driver().OpenAsynchronous(&c.record, ""));
  EXPECT_EQ(120, c.Error());
  EXPECT_EQ(0, Driver().AbortOpen(&c.record, 0));
  EXPECT_EQ(120, c.Error());
  EXPECT_EQ(0, Driver().Request(&c.record, 1, 0));
  EXPECT_EQ(120, c.Error());
}

TEST(Serial, CtsCheckOnALineWithoutModemLines) {
  // A pseudo terminal reports no modem lines: with the CTS check on the
  // open fails with the error the system gives for reading them (not the
  // driver's own "CTS off", since CTS could not be read) and the channel
  // stays closed.
  int nearPort = 0, farPort = 0;
  ASSERT_TRUE(SerialPair(&nearPort, &farPort));
  TChannelUnderTest c;
  // The record is stored directly and not through StartOn, which would turn the CTS check off.
  // Here noCtsCheck keeps its 0.
  Settings s = Defaults();
  s.port = (WORD)(nearPort - 1);
  // Eight bits without parity, which a pseudo terminal keeps: under Wine it
  // refuses a second 7-bit set-up, and only the modem line read may fail.
  s.dataBits = 8;
  s.parity = 0;
  PutProp(c.Handle(), kSerialSettings, 0, &s, sizeof s);
  ASSERT_TRUE(c.Start());
  EXPECT_EQ(0, c.Open(""));
  std::string text;
  int code = c.Error(0, &text);
  EXPECT_NE(21, code) << "CTS was not read, so it is not reported as off";
  // The same line opened here: the system's answer to the modem line read.
  char name[32];
  snprintf(name, sizeof name, "\\\\.\\COM%i", nearPort);
  // A serial port can be opened only once at a time, so success here also shows that the driver
  // gave up its handle after the failed open.
  HANDLE line = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, 0);
  ASSERT_NE(INVALID_HANDLE_VALUE, line) << "the failed open left the port held";
  DWORD status = 0;
  EXPECT_FALSE(GetCommModemStatus(line, &status));
  // Taken before CloseHandle, which could replace the thread's last error.
  DWORD modemError = GetLastError();
  CloseHandle(line);
  EXPECT_NE(0u, modemError);
  EXPECT_EQ((int)modemError, code) << "the error is the modem line read's";
  EXPECT_NE("", text);
  EXPECT_EQ(0, c.State());
  EXPECT_EQ(0, c.Write("x")) << "not open";
  char buffer[8];
  EXPECT_EQ(0, Driver().Read(&c.record, buffer, sizeof buffer));
}

// ---- the Setup page -------------------------------------------------------

namespace {

// Control numbers of the driver's own dialog. They have to match its resource, because the tests
// reach the controls by number alone.
enum {
  IDC_PORTS = 12288,
  IDC_BAUD = 12289,
  IDC_BITS8 = 12292,
  IDC_PARITY_NONE = 12297,
  IDC_PARITY_EVEN = 12299,
  IDC_FLOW_NONE = 12301,
  IDC_FLOW_XON = 12302,
  IDC_REPLACE = 12308,
  IDC_NUL_CHAR = 12309,
  IDC_CTS = 12312,
};


}  // namespace

TEST(SerialPage, ShowsAndAppliesTheSettings) {
  int nearPort = 0, farPort = 0;
  ASSERT_TRUE(SerialPair(&nearPort, &farPort));
  TChannelUnderTest c;
  Settings s = Defaults();
  s.baud = 9600;
  s.flow = 0;
  ASSERT_TRUE(StartOn(c, nearPort, "", s));
  TDriverPage page(c);
  ASSERT_EQ(1u, Added().size());
  // The dialog is an integer resource packed into a pointer, so the pointers are compared by
  // value. Reading it as a string would access an invalid address.
  EXPECT_EQ(MAKEINTRESOURCEA(256), Added()[0].dialog);
  EXPECT_STREQ("Setup", Added()[0].title);
  EXPECT_STREQ("Define serial settings", Added()[0].description);
  ASSERT_TRUE(page.page != 0);

  // Both ends of the pair are ports that open; the configured one is chosen.
  std::string nearName = "COM" + std::to_string(nearPort) + ":";
  std::string farName = "COM" + std::to_string(farPort) + ":";
  // The search with -1 covers the list from its first entry and matches whole strings only, so
  // "COM1:" is not found in "COM12:".
  EXPECT_NE(CB_ERR, SendDlgItemMessageA(page.page, IDC_PORTS, CB_FINDSTRINGEXACT, (WPARAM)-1,
                                        (LPARAM)farName.c_str()));
  EXPECT_EQ(nearName, page.Selected(IDC_PORTS, true));
  EXPECT_EQ("9600", page.Selected(IDC_BAUD, false));
  EXPECT_EQ(15, SendDlgItemMessageA(page.page, IDC_BAUD, LB_GETCOUNT, 0, 0));
  EXPECT_TRUE(page.Checked(IDC_FLOW_NONE));
  EXPECT_TRUE(page.Checked(IDC_PARITY_EVEN));
  // The box has the opposite sense of the stored field: StartOn set noCtsCheck to 1, so the box is
  // clear. It is not clicked below, and the field is still 1 after applying.
  EXPECT_FALSE(page.Checked(IDC_CTS));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.page, IDC_NUL_CHAR)));

  page.Click(IDC_FLOW_XON);
  page.Click(IDC_PARITY_NONE);
  page.Click(IDC_BITS8);
  page.Click(IDC_REPLACE);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page.page, IDC_NUL_CHAR)));
  // The field takes the character as a decimal code, so typing 46 stores a nulChar of 46.
  SetDlgItemInt(page.page, IDC_NUL_CHAR, 46, FALSE);
  // Applying the page stores the settings at once, so they can be read back without stopping the
  // channel.
  page.Notify(PSN_APPLY);
  Settings stored = StoredSettings(c);
  EXPECT_EQ(nearPort - 1, stored.port);
  EXPECT_EQ(9600u, stored.baud);
  EXPECT_EQ(1, stored.flow);
  EXPECT_EQ(0, stored.parity);
  EXPECT_EQ(8, stored.dataBits);
  EXPECT_EQ(1, stored.replaceNul);
  EXPECT_EQ(46, stored.nulChar);
  EXPECT_EQ(1, stored.noCtsCheck);

  // Open: the same port keeps the line; another port asks for a reopen.
  ASSERT_EQ(1, c.Open(""));
  // Drops the events from opening the port, so that the counts below cover only what applying the
  // page causes.
  Events().clear();
  page.Notify(PSN_APPLY);
  // Pending messages are handled before counting. Without this a late event would be missed and
  // the zero would prove nothing.
  PumpPending();
  EXPECT_EQ(0, CountEventsButReceive()) << "same port, line set again";
  ASSERT_TRUE(page.Select(IDC_PORTS, farName.c_str()));
  page.Notify(PSN_APPLY);
  ASSERT_TRUE(PumpUntil([] { return CountEvents(PE_RE_OPENPORT) > 0; }, 30000));
  // The newly chosen port is stored by the apply itself. The driver only asks for the reopen by
  // event, and this test does not carry it out.
  EXPECT_EQ(farPort - 1, StoredSettings(c).port);
}

TEST(SerialPage, KestraxTargetTypeOnActivation) {
  TChannelUnderTest c;
  ASSERT_TRUE(c.Start());
  TDriverPage page(c);
  ASSERT_TRUE(page.page != 0);
  EXPECT_TRUE(page.Checked(IDC_PARITY_EVEN));
  DWORD usage[7] = {28, 1, 0, 3, 0, 0, 0};
  // Set after the page was built, so the controls still show the defaults. The page must look at
  // the usage record again when it is activated, and it then selects 8 bits without parity.
  PutProp(c.Handle(), kChannelUsage, 0, usage, sizeof usage);
  page.Notify(PSN_SETACTIVE);
  EXPECT_TRUE(page.Checked(IDC_PARITY_NONE));
  EXPECT_TRUE(page.Checked(IDC_BITS8));
}
