// The X-modem receiver: a transfer of the channel engine on the engine
// tests' bench receives what the other side sent, cut into reads at
// positions the input gives, with the one-second tick between some reads;
// the file it writes holds whole blocks only, and every transfer ends.
#include <windows.h>

#include <string>

#include "apptargets.h"
#include "enginebench.h"
#include "xmodemtransfer.h"

namespace {

std::string folder;

void SetUp() {
  folder = FuzzAppFolder("fuzz_xmodem");
}

// Byte 0: the read size (1 to 140 bytes) and, from bit 7, a tick after
// each read; the rest is what came over the link.
int RunXModem(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cut = 1 + (data[0] & 0x7F) % 140;
  const bool ticking = (data[0] & 0x80) != 0;
  const std::string path = folder + "\\in.bin";
  int state = 0, error = 0;
  {
    TEngineBench bench{3};
    TScriptedLink peer;
    bench.Attach(&peer);
    TXModemRecord record;
    TXModemTransfer& xmodem = bench.engine.xmodem;
    xmodem.SetObserver(&record);
    if (!xmodem.Prepare(path.c_str(), 0)) {
      FuzzFail("the file to receive could not be created");
      return -1;
    }
    xmodem.Begin();
    const char* stream = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;
    char refusal[TChannelState::ChunkSize + 1];
    while (left && xmodem.IsActive()) {
      size_t n = left < cut ? left : cut;
      peer.incoming.append(stream, n);
      stream += n;
      left -= n;
      // What the channel has now is read until the link has no more.
      for (int reads = 0; !peer.incoming.empty() && xmodem.IsActive(); ++reads) {
        if (reads > 1000) {
          FuzzFail("the transfer reads without taking bytes");
          break;
        }
        xmodem.Receive(refusal, sizeof refusal);
      }
      if (ticking) xmodem.Tick();
    }
    // The other side goes quiet: a transfer still waiting times out; one
    // in the block exchange waits for the operator, whose end ends it.
    for (int second = 0; second <= TXModemTransfer::WaitLimit * 2 && xmodem.IsActive(); ++second) xmodem.Tick();
    state = xmodem.Progress().GetState();
    if (xmodem.IsActive() && state == TXModemTransfer::Waiting) FuzzFail("a quiet wait never timed out");
    if (xmodem.IsActive()) xmodem.Abort();
    if (xmodem.IsActive()) FuzzFail("the operator's end left the transfer running");
    error = xmodem.Progress().GetError();
    if (record.ends.size() > 1) FuzzFail("the transfer ended %d times", (int)record.ends.size());
    xmodem.Forget();
    xmodem.CloseFile();
  }
  std::string received;
  FuzzReadFile(path, received);
  if (received.size() % TXModemTransfer::DataSize) FuzzFail("a file of %d bytes", (int)received.size());
  if (received.size() > size) FuzzFail("%d bytes written from %d received", (int)received.size(), (int)size);
  DeleteFileA(path.c_str());
  return state * 16 + error;
}

const char* const kXModemTokens[] = {"\x01", "\x04", "\x06", "\x15", "\x18", "\x01\x01\xfe", "\x01\x02\xfd",
                                     "\x01\x00\xff", "NOT ACCEPTED", nullptr};

}  // namespace

const TFuzzTarget kFuzzXModem = {"xmodem", RunXModem, 4096, SetUp, kXModemTokens};
