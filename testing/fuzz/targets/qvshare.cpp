// What the shared-channel driver takes from the terminal's automation
// server: the byte arrays of its reads, with the count the server says is
// there, and the channel's name. A server of another version, or one that
// is going away, hands out arrays of any bounds and counts that do not
// match them. The input is a series of reads:
//   flags (1 byte: bit 0 the call fails, bit 1 no array, bits 2-7 the
//   size asked for), avail (2 bytes, signed), lower bound (1 byte,
//   signed), element count (2 bytes), then the array's bytes (as many as
//   the input still has; the rest of the array is zeros).
// What is left after the last read is the channel's name.
#include <windows.h>
#include <oleauto.h>

#include <string.h>

#include <string>

#include "qschannel.h"
#include "targets.h"

namespace {

struct TRead {
  bool fails = false;
  bool noArray = false;
  int asked = 0;
  int avail = 0;
  LONG lower = 0;
  ULONG count = 0;
  std::string bytes;
};

// The server's channel: the reads and the name the input gives.
class TFakeChannel final : public IQvChannel {
 public:
  TRead next;
  std::wstring name;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetInfo(int* number, BSTR* outName, BSTR* file, BSTR* config) override {
    *number = 7;
    *outName = SysAllocStringLen(name.data(), (UINT)name.size());
    *file = nullptr;
    *config = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Read(int maxsize, SAFEARRAY** data, int* avail) override {
    if (maxsize != next.asked) FuzzFail("asked for %d bytes, not %d", maxsize, next.asked);
    *avail = next.avail;
    *data = nullptr;
    if (!next.noArray) {
      SAFEARRAYBOUND bound = {next.count, next.lower};
      *data = SafeArrayCreate(VT_UI1, 1, &bound);
      void* bytes = nullptr;
      if (*data && next.count && SUCCEEDED(SafeArrayAccessData(*data, &bytes))) {
        memcpy(bytes, next.bytes.data(), next.bytes.size() < next.count ? next.bytes.size() : next.count);
        SafeArrayUnaccessData(*data);
      }
    }
    return next.fails ? E_FAIL : S_OK;
  }

#define QS_UNUSED(signature) \
  HRESULT STDMETHODCALLTYPE signature override { return E_NOTIMPL; }
  QS_UNUSED(Close())
  QS_UNUSED(Activate())
  QS_UNUSED(Minimize())
  QS_UNUSED(Maximize())
  QS_UNUSED(Restore())
  QS_UNUSED(SetProperty(BSTR, BSTR))
  QS_UNUSED(PortOpen(BSTR, BSTR*))
  QS_UNUSED(PortClose())
  QS_UNUSED(GetPortStatus(int*))
  QS_UNUSED(GetBusyStatus(int*))
  QS_UNUSED(SetReadBuffer(int, int))
  QS_UNUSED(Write(SAFEARRAY*))
  QS_UNUSED(GetPrintoutArray(int*, int*, BSTR*, SAFEARRAY**))
  QS_UNUSED(GetPrintoutBuffer(int*, int*, BSTR*, BSTR*))
  QS_UNUSED(HideReceivedData(VARIANT_BOOL))
  QS_UNUSED(LockChannel(VARIANT_BOOL))
  QS_UNUSED(TerminalConnect(BSTR, BSTR))
  QS_UNUSED(TerminalReconnect())
  QS_UNUSED(TerminalRelease())
  QS_UNUSED(TerminalBreak())
  QS_UNUSED(GetTrafficSettings(int*, int*))
  QS_UNUSED(SetTrafficSettings(int, int, int))
  QS_UNUSED(SendCommand(BSTR, VARIANT_BOOL))
  QS_UNUSED(Transmit(BSTR, int))
  QS_UNUSED(ScheduleTransmit(BSTR, int, int, int, int, int, int, int, BSTR))
  QS_UNUSED(XModemSend(BSTR))
  QS_UNUSED(XModemReceive(BSTR))
  QS_UNUSED(OutputLog(int, BSTR))
  QS_UNUSED(Template(BSTR))
  QS_UNUSED(FindDoc(BSTR, BSTR, int, BSTR))
  QS_UNUSED(Advise(IUnknown*, int))
  QS_UNUSED(Unadvise())
  QS_UNUSED(SetEventMask(int))
  QS_UNUSED(GetPrivateData(BSTR, int, int, SAFEARRAY**))
  QS_UNUSED(SetPrivateData(BSTR, int, SAFEARRAY*))
#undef QS_UNUSED
};

int U16(const uint8_t* p) { return p[0] | (p[1] << 8); }

int Run(const uint8_t* data, size_t size) {
  TFakeChannel server;
  qvshare::TChannel channel;
  channel.channel = &server;
  const uint8_t canary = 0xA5;
  // How many reads gave nothing, part or all of what was asked (up to 3 each).
  int kinds[3] = {0, 0, 0};
  size_t at = 0;
  while (size - at >= 6) {
    TRead& read = server.next;
    read = TRead();
    read.fails = data[at] & 1;
    read.noArray = (data[at] & 2) != 0;
    read.asked = (data[at] >> 2) * 67 + 1;
    read.avail = (int16_t)U16(data + at + 1);
    read.lower = (int8_t)data[at + 3];
    read.count = (ULONG)U16(data + at + 4);
    at += 6;
    size_t given = size - at < read.count ? size - at : read.count;
    read.bytes.assign(reinterpret_cast<const char*>(data + at), given);
    at += given;

    std::string buffer((size_t)read.asked + 16, (char)canary);
    int n = channel.Read(&buffer[0], read.asked);
    int most = read.fails || read.noArray ? 0 : read.avail < (int)read.count ? read.avail : (int)read.count;
    if (n < 0 || n > read.asked || n > (most > 0 ? most : 0))
      FuzzFail("read %d bytes of %d asked, %d there", n, read.asked, most);
    for (int i = 0; i < n; ++i) {
      char expected = (size_t)i < read.bytes.size() ? read.bytes[(size_t)i] : 0;
      if (buffer[(size_t)i] != expected) {
        FuzzFail("byte %d of the read is not the array's", i);
        break;
      }
    }
    for (size_t i = (size_t)n; i < buffer.size(); ++i)
      if ((uint8_t)buffer[i] != canary) {
        FuzzFail("the read wrote past its %d bytes", n);
        break;
      }
    int& kind = kinds[n == 0 ? 0 : n == read.asked ? 2 : 1];
    if (kind < 3) ++kind;
  }
  // The rest names the channel, two bytes a character.
  for (size_t i = at; i + 1 < size; i += 2) server.name += (wchar_t)U16(data + i);
  char text[24];
  memset(text, canary, sizeof text);
  channel.ConfigInfo(text, 16);
  if (!memchr(text, 0, 16)) FuzzFail("the channel's text has no end within its size");
  for (size_t i = 16; i < sizeof text; ++i)
    if ((uint8_t)text[i] != canary) FuzzFail("the channel's text ran past its size");
  channel.channel = nullptr;
  return kinds[0] + 4 * kinds[1] + 16 * kinds[2];
}

const char* const kTokens[] = {"\x00\xff\x7f\x00\x00\x10", "\x00\x00\x80\x00\xff\xff", "\x01\x10\x00\x00\x10\x00",
                               "\x02\x10\x00\x00\x10\x00", "\xfc\xff\xff\xff\xff\xff", nullptr};

}  // namespace

const TFuzzTarget kFuzzSharedChannel = {"qvshare", Run, 4096, nullptr, kTokens};
