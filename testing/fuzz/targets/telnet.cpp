// The telnet receive machine and the option handler under it, over a
// stream cut into receives of varying size, with the automatic login
// answers and the raw log's trace of each receive; the first bytes choose
// the filter options, the login steps and the operator's answers. The SSH
// driver reads its relay's output through the same machine.
#include <windows.h>

#include <string>

#include "filter.h"
#include "mspbase.h"
#include "sessparam.h"
#include "tnproplayer.h"
#include "targets.h"

using namespace telnet;

namespace {

class TFuzzLayer : public TPropertyMapLayer {
 public:
  int SendRaw(const void*, int length) override {
    if (length < 0) FuzzFail("a send of %d bytes", length);
    sent += length;
    return 1;
  }
  void RequestReopen() override {}
  void SendLayerEvent(int) override {}
  void CopyTerminalType(char* buffer, int size) override { lstrcpynA(buffer, "vt100", size); }

  int dialogResult = 1;
  TMtspOptions dialogChoice = {0, 0};
  long long sent = 0;

 protected:
  // No operator answers under the fuzzer: boxes are dropped, dialogs give
  // what the input chose.
  void ShowMessage(const char*, const char*) override {}
  int RunSetupDialog(TSessionParamList&, TMtspOptions& options) override {
    options = dialogChoice;
    return dialogResult;
  }
  int AskText(int, char* buffer, int size) override {
    lstrcpynA(buffer, "X1", size);
    return dialogResult;
  }
};

// Byte 0: filter options; byte 1: the operator's answers and the armed
// login steps; byte 2: how the stream is cut into receives. The rest is
// the stream.
int RunStream(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  TReceiveOptions options;
  options.binary = data[0] & 1;
  options.filterCR = !(data[0] & 2);
  options.replaceNul = data[0] & 4;
  options.nulChar = ' ';
  options.translateRelease = !(data[0] & 8);
  options.filterXonXoff = data[0] & 16;
  options.showNegotiation = data[0] & 32;
  TFuzzLayer layer;
  layer.dialogResult = data[1] & 1;
  layer.dialogChoice.remember = (data[1] >> 1) & 1;
  layer.dialogChoice.openAlarmChannel = (data[1] >> 2) & 1;
  const size_t cut = data[2] ? data[2] : 4096;
  const uint8_t* stream = data + 3;
  size_t left = size - 3;

  // The machine appends behind what the caller holds and must stop at the
  // capacity; the guard bytes behind it show a write past it.
  enum { CAPACITY = 1024, GUARD = 64 };
  BYTE out[CAPACITY + GUARD];
  long long total = 0;
  int held = (int)(data[2] % 8) * 100;
  // The automatic login answers look at what each receive leaves.
  TLoginAnswers login;
  login.Arm(data[1] & 8, data[1] & 16, data[1] & 32);
  const TLoginPrompts prompts = {"login:", "PASSWORD:", "DOMAIN:", "SYSTEM", "LAB", (data[1] & 64) != 0,
                                 (data[1] & 128) != 0};
  char password[40] = "SECRET";
  int answers = 0;
  while (left) {
    size_t n = left < cut ? left : cut;
    memset(out + CAPACITY, 0xA5, GUARD);
    int count = RunReceiveMachine(layer, options, stream, (int)n, out, held, CAPACITY);
    for (int g = 0; g < GUARD; ++g)
      if (out[CAPACITY + g] != 0xA5) {
        FuzzFail("the receive machine wrote past its buffer");
        break;
      }
    if (count < held || count > CAPACITY) FuzzFail("the receive machine returned %d of %d", count, CAPACITY);
    total += count - held;
    // The raw log's trace of what came, into a record of a fixed size.
    char traced[256];
    memset(traced + 200, 0x5A, 56);
    int written = FormatTelnetTraceToBuffer(stream, (int)n, traced, 200);
    if (written < 0 || written > 199 || traced[written] != 0 || traced[200] != 0x5A)
      FuzzFail("the trace ran past its buffer");
    bool isPassword = false;
    if (!login.Run(out + held, count - held, prompts, password, &isPassword).empty()) ++answers;
    stream += n;
    left -= n;
  }
  return (int)(total % 7) + 7 * (layer.sent ? 1 : 0) + 14 * (layer.InSubNegotiation() ? 1 : 0) +
         28 * (int)layer.props.size() + 1000 * (answers > 2 ? 2 : answers);
}

const char* const kTelnetTokens[] = {"\xff\xfa", "\xff\xf0", "\xff\xfd\x64", "\xff\xfb\x01", "\xff\xfd\x18",
                                     "\xff\xfa\x18\x01\xff\xf0", "\xff\xfa\x64\x03", "\xff\xfa\x64\x01",
                                     "\xff\xfa\x65", "\xff\xfa\x66\x01", "\xff\xff", "\r\n", "\r\0", "\x11\x13",
                                     "\x03<", nullptr};
const char* const kRelayTokens[] = {"'s password:", "Passphrase for key '", "':", "\r\n", "\r", "\xff",
                                    "FATAL", nullptr};

}  // namespace

const TFuzzTarget kFuzzTelnet = {"telnet", RunStream, 16384, nullptr, kTelnetTokens};
const TFuzzTarget kFuzzSshOutput = {"sshoutput", RunStream, 16384, nullptr, kRelayTokens};
