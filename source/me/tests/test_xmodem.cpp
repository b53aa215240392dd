// X-modem transfer on the whole stack: cmdcore over tgtkestrax.trg (the
// type that supports X-modem), the login engine and telnet.prt to the
// emulator on 127.0.0.1, which plays the other end and spoils blocks when
// asked. The emulator's part is started from the transfer's notification
// 151, so that it begins while the channel waits for it.
#include <gtest/gtest.h>

#include <stdio.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mmltest.h"

namespace {

// The channel opens only once it has found this prompt, so the emulator must send the same bytes.
// InitNeedsTheCapability swaps in another prompt for its own target type.
const char kKestraxPrompt[] = "<\x1c";
// PAD fills the last block of a file up to the block size; ACK is the receiver's answer to a good
// block.
const char PAD = 26, ACK = 6;
// For transfers that should end by themselves. Tests about the client's own time-out pass much
// shorter waits.
const DWORD kLongWait = 300000;

// Every byte value, 255 among them, in no block-sized pattern.
std::string Payload(size_t size) {
  std::string data;
  // Since 7 is odd, 256 bytes in a row take every value once; byte 73 is 511, stored as 255. The i
  // / 256 term shifts the next run by one: byte 0 is 0 but byte 256 is 1793, stored as 1. Blocks
  // that lie 256 bytes apart therefore differ, and a lost or swapped block shows in the
  // comparison.
  for (size_t i = 0; i < size; ++i) data += (char)(i * 7 + i / 256);
  return data;
}

std::string Padded(const std::string& data, size_t block) {
  // Rounds up: 300 bytes in blocks of 128 give 427 / 128 = 3 blocks, so 84 PAD bytes are added.
  // 256 bytes give 2 blocks and no padding at all.
  size_t blocks = (data.size() + block - 1) / block;
  return data + std::string(blocks * block - data.size(), PAD);
}

bool WriteBytes(const std::string& path, const std::string& data) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(data.data(), 1, data.size(), file) == data.size();
  // fclose stands first in the condition so that the file is closed even after a short write. Its
  // result counts as well, because buffered bytes may reach the disk only here.
  return fclose(file) == 0 && ok;
}

// Every X-modem notification of a channel, from any thread.
class TXModemEvents {
 public:
  struct Event {
    DWORD code, block, error, bytes;
    HCHANNEL channel;
  };
  // Hands out a copy taken under the lock, so callers can walk it while notifications still
  // arrive. Codes, Count and Last go through here and take no lock themselves; the mutex is not
  // recursive, so locking it again on the same thread must not happen.
  std::vector<Event> All() const {
    std::lock_guard<std::mutex> hold(lock);
    return events;
  }
  std::vector<DWORD> Codes() const {
    std::vector<DWORD> codes;
    for (const Event& e : All()) codes.push_back(e.code);
    return codes;
  }
  int Count(DWORD code) const {
    int n = 0;
    for (const Event& e : All()) n += e.code == code;
    return n;
  }
  // With nothing recorded yet this gives an event of zeros, so callers need no check before
  // reading a field.
  Event Last() const {
    std::vector<Event> all = All();
    return all.empty() ? Event{0, 0, 0, 0, 0} : all.back();
  }
  // Forgets the events only. The onCode handler stays set and runs again in the next transfer.
  void Clear() {
    std::lock_guard<std::mutex> hold(lock);
    events.clear();
  }
  // Entry point handed to the channel in the record. The event is stored first and the lock
  // released before onCode runs: a handler may call back into the channel, which can send another
  // notification on the same thread, and that one must be able to enter Record.
  static DWORD CALLBACK Callback(DWORD code, XModemCallbackRecord* record) {
    // The fixture's Record put the address of its events member into userValue. That field is a
    // DWORD, so it carries a whole pointer only in a 32-bit process.
    TXModemEvents* self = (TXModemEvents*)(UINT_PTR)record->userValue;
    self->Record(code, record);
    if (self->onCode) self->onCode(code);
    return 0;
  }
  void Record(DWORD code, const XModemCallbackRecord* record) {
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(32u, record->size);
    // The code arrives twice, as an argument (or as wParam for a window) and inside the record,
    // and both must agree.
    EXPECT_EQ(code, record->code);
    events.push_back(Event{code, record->block, record->error, record->bytes, record->channel});
  }
  // Runs on the thread that delivers the notification and is not guarded by the lock, so set it
  // before the transfer starts. It may be empty.
  std::function<void(DWORD)> onCode;

 private:
  mutable std::mutex lock;
  std::vector<Event> events;
};

// Gives each test an emulator, a folder and at most one open channel of its own. A test calls
// Open, then Init, then usually PlayOnStart, and only then Send or Receive; the events of the
// callback collect in events, the prompts in recorder.
class XModem : public ::testing::Test {
 protected:
  void SetUp() override {
    TMmlEmulatorOptions options;
    options.prompt = kKestraxPrompt;
    emulator.SetOptions(options);
    port = emulator.Start();
    ASSERT_NE(0, port);
    folder = NewTestFolder("xmodem");
    ASSERT_FALSE(folder.empty());
  }
  // The channel is closed while the emulator still runs. Done comes first so that a transfer left
  // running by a failed test ends before the close; its result is ignored, since a test may never
  // have called Init or may have called Done already.
  void TearDown() override {
    if (channel) {
      MML_IXModem_Done(*channel);
      channel->Close();
    }
    emulator.Stop();
  }

  // A channel of the target type, open once its first prompt was found.
  void Open(DWORD flags = 0, const char* driver = "tgtkestrax.trg", int type = 0) {
    channel.reset(new TMmlChannel(port, type, {}, driver));
    ASSERT_TRUE(channel->Open(flags, &recorder)) << channel->LastError();
    // The source is attached only after the first prompt was verified. Prompts counts what the
    // recorder got as a source, so without the attachment AwaitPrompt would wait in vain.
    ASSERT_TRUE(PumpUntil([this] { return recorder.HasMaster(SWP_VERIFIED); }, 60000));
    ASSERT_TRUE(AttachSource(*channel, recorder));
  }
  // A running total since the source was attached, never reset. Tests note it before a transfer
  // and wait for it to grow.
  int Prompts() const {
    int n = 0;
    for (DWORD code : recorder.SourceCodes()) n += code == SWP_PROMPT;
    return n;
  }
  // The emulator's prompt after a transfer is read before the next one
  // begins: text left waiting would be taken as the other end's answer.
  void AwaitPrompt(int before) {
    // The count passed in must be taken before the transfer starts: the prompt may arrive before
    // Send or Receive returns, and a later count would already include it.
    EXPECT_TRUE(PumpUntil([&] { return Prompts() > before; }, 60000)) << "no prompt after the transfer";
  }
  MmlXModemRecord Record(DWORD startWait = 120, DWORD maxRetries = 5) {
    MmlXModemRecord record;
    // Zeroing leaves the window fields empty, so the callback is the only target unless a test
    // changes the record.
    memset(&record, 0, sizeof record);
    record.size = sizeof record;
    record.userValue = (DWORD)(UINT_PTR)&events;
    record.callback = TXModemEvents::Callback;
    record.startWait = startWait;
    record.maxRetries = maxRetries;
    return record;
  }
  void Init(DWORD startWait = 120, DWORD maxRetries = 5) {
    MmlXModemRecord record = Record(startWait, maxRetries);
    ASSERT_EQ(1, MML_IXModem_Init(*channel, &record)) << channel->LastError();
  }
  // The emulator's part begins once the transfer waits for it.
  void PlayOnStart(const TMmlXModemPlan& plan) {
    // The plan is captured by value, so the caller may change or drop its own copy afterwards. The
    // handler stays for later transfers until it is replaced, and a changed plan needs a new call.
    events.onCode = [this, plan](DWORD code) {
      if (code == XMODEM_STARTED) {
        EXPECT_EQ(1, emulator.StartXModem(plan));
      }
    };
  }
  std::string Path(const char* name) const { return folder + "\\" + name; }
  // Bytes are counted in whole blocks with their padding: a file of 300 bytes sent in three blocks
  // ends with 384.
  void ExpectStatus(DWORD state, DWORD block, DWORD bytes) {
    DWORD s = 0, b = 0, n = 0;
    ASSERT_EQ(1, MML_IXModem_GetStatus(*channel, &s, &b, &n));
    EXPECT_EQ(state, s);
    EXPECT_EQ(block, b);
    EXPECT_EQ(bytes, n);
  }
  // The finished flag does not say which transfer it belongs to. A test that runs several must
  // first wait until xmodem.number has reached its own run, or it may read the log of the one
  // before.
  TMmlXModemLog PeerLog() {
    emulator.WaitFor([this] { return emulator.Client(1).xmodem.finished; }, 60000);
    return emulator.Client(1).xmodem;
  }

  TMmlEmulator emulator;
  int port = 0;
  std::string folder;
  TMmlRecorder recorder;
  TXModemEvents events;
  // Declared last and so destroyed first, while the recorder and events it reports to still exist.
  std::unique_ptr<TMmlChannel> channel;
};

// ------------------------------------------------------------ transfers

struct TransferCase {
  const char* name;
  size_t size;
  std::function<void(TMmlXModemPlan&)> plan;
  int naks;  // the emulator's NAKs beyond the first, or its spoiled blocks
};

// All cases share one channel and one Init, so each transfer also shows that nothing of the one
// before it, such as the block count or the retries used, leaks into the next.
TEST_F(XModem, SendsFilesThatArriveWhole) {
  const TransferCase cases[] = {
      {"300 bytes: three blocks, the last padded", 300, [](TMmlXModemPlan&) {}, 0},
      {"100 bytes: one padded block", 100, [](TMmlXModemPlan&) {}, 0},
      {"256 bytes: two full blocks", 256, [](TMmlXModemPlan&) {}, 0},
      {"a receiver that asks for CRC first gets checksum packets", 300,
       [](TMmlXModemPlan& p) { p.askCrc = true; }, 0},
      {"a block answered with NAK twice is sent again", 300,
       [](TMmlXModemPlan& p) {
         p.badBlock = 2;
         // With three blocks and two refusals of block 2, the count of 159 expected below is 3 - 1
         // + 2 = 4.
         p.badTimes = 2;
       },
       2},
      {"an ACK left over from the last transfer does not skip a block", 300,
       [](TMmlXModemPlan& p) { p.leadIn = std::string(1, ACK); }, 0},
      {"block numbers wrap after 255", 33000, [](TMmlXModemPlan&) {}, 0},
  };
  Open();
  Init();
  int run = 0;
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++run;
    std::string data = Payload(c.size);
    std::string path = Path("send.bin");
    ASSERT_TRUE(WriteBytes(path, data));
    TMmlXModemPlan plan;
    c.plan(plan);
    PlayOnStart(plan);
    // Cleared before the call, as the first notification comes from within Send.
    events.Clear();
    int prompts = Prompts();
    EXPECT_EQ(1, MML_IXModem_Send(*channel, path.c_str(), kLongWait)) << channel->LastError();
    EXPECT_EQ(0u, channel->LastError());
    // For 33000 bytes this is 258 blocks and 33024 bytes. The number in a packet is a single byte
    // and wraps, but the status and the notifications must go on counting to 258.
    DWORD blocks = (DWORD)((c.size + 127) / 128);
    ExpectStatus(XMODEM_COMPLETED, blocks, blocks * 128);
    ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).xmodem.number == run; }, 60000));
    TMmlXModemLog peer = PeerLog();
    EXPECT_TRUE(peer.completed) << peer.failure;
    EXPECT_EQ((int)blocks, peer.blocks);
    EXPECT_EQ(c.naks, peer.naks);
    EXPECT_TRUE(Padded(data, 128) == peer.data) << "received " << peer.data.size() << " bytes";
    std::vector<DWORD> codes = events.Codes();
    // Fatal when it fails, because the lines below index the list directly.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ((DWORD)XMODEM_STARTED, codes[0]);
    EXPECT_EQ((DWORD)XMODEM_SENDING, codes[1]);
    EXPECT_EQ((DWORD)XMODEM_COMPLETED, codes.back());
    // 159 for each block after the first and for each block sent again.
    EXPECT_EQ((int)blocks - 1 + c.naks, events.Count(159));
    EXPECT_EQ(blocks, events.Last().block);
    // The file is closed when the call returns.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
    // Opening with share mode 0 fails while another handle to the file is open, so success proves
    // that the transfer let go of it.
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    AwaitPrompt(prompts);
  }
}

TEST_F(XModem, ReceivesFilesThatArriveWhole) {
  const TransferCase cases[] = {
      {"300 bytes in three blocks", 300, [](TMmlXModemPlan&) {}, 0},
      {"1024-byte blocks", 2500, [](TMmlXModemPlan& p) { p.bigBlocks = true; }, 0},
      {"a bad checksum is answered with NAK, the block taken again", 300,
       [](TMmlXModemPlan& p) { p.badBlock = 2; }, 1},
      {"block numbers wrap after 255", 40000, [](TMmlXModemPlan&) {}, 0},
  };
  Open();
  Init();
  int run = 0;
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++run;
    TMmlXModemPlan plan;
    plan.send = true;
    plan.data = Payload(c.size);
    c.plan(plan);
    // The last block is padded to the size in use: 2500 bytes in blocks of 1024 make 3 blocks and
    // a file of 3072 bytes.
    const size_t block = plan.bigBlocks ? 1024 : 128;
    // The 50000 bytes written there first are more than the longest result, 313 blocks or 40064
    // bytes, so a file that was not cut would fail the comparison in every case.
    std::string path = Path("received.bin");
    // What the file held before is replaced, not overwritten in part.
    ASSERT_TRUE(WriteBytes(path, std::string(50000, 'x')));
    PlayOnStart(plan);
    events.Clear();
    int prompts = Prompts();
    EXPECT_EQ(1, MML_IXModem_Receive(*channel, path.c_str(), kLongWait)) << channel->LastError();
    EXPECT_EQ(0u, channel->LastError());
    DWORD blocks = (DWORD)((c.size + block - 1) / block);
    ExpectStatus(XMODEM_COMPLETED, blocks, (DWORD)(blocks * block));
    EXPECT_TRUE(Padded(plan.data, block) == ReadFileBytes(path)) << "file of " << ReadFileBytes(path).size();
    ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).xmodem.number == run; }, 60000));
    TMmlXModemLog peer = PeerLog();
    EXPECT_TRUE(peer.completed) << peer.failure;
    // A bad checksum costs one NAK but two notifications 159: for 300 bytes with block 2 spoiled
    // once, 3 - 1 + 2 * 1 = 4 are expected below.
    EXPECT_EQ(c.naks, peer.naks);
    std::vector<DWORD> codes = events.Codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ((DWORD)XMODEM_STARTED, codes[0]);
    EXPECT_EQ((DWORD)XMODEM_RECEIVING, codes[1]);
    EXPECT_EQ((DWORD)XMODEM_COMPLETED, codes.back());
    // 159 for each block after the first, and for each bad checksum both
    // at the checksum and when the block begins again.
    EXPECT_EQ((int)blocks - 1 + 2 * c.naks, events.Count(159));
    AwaitPrompt(prompts);
  }
}

// A packet cut short is dropped after ten quiet ticks and asked for again.
TEST_F(XModem, TruncatedPacketIsAskedForAgain) {
  Open();
  Init();
  TMmlXModemPlan plan;
  plan.send = true;
  plan.data = Payload(300);
  plan.truncatedBlock = 2;
  plan.timeoutMs = 120000;  // the emulator itself never sends again unasked
  PlayOnStart(plan);
  std::string path = Path("truncated.bin");
  EXPECT_EQ(1, MML_IXModem_Receive(*channel, path.c_str(), kLongWait)) << channel->LastError();
  EXPECT_TRUE(Padded(plan.data, 128) == ReadFileBytes(path));
  TMmlXModemLog peer = PeerLog();
  EXPECT_TRUE(peer.completed) << peer.failure;
  // Only the request for the dropped packet counts here; the NAK that opens the transfer is left
  // out of this number.
  EXPECT_EQ(1, peer.naks);
}

// Notifications may come from another thread here, which is why the event list has a lock. Both
// directions run in turn on the same channel.
TEST_F(XModem, RunsOnTheWorkerThreadToo) {
  Open(MML_OPEN_THREAD);
  Init();
  TMmlXModemPlan plan;
  plan.send = true;
  plan.data = Payload(1000);
  PlayOnStart(plan);
  std::string path = Path("worker.bin");
  int prompts = Prompts();
  EXPECT_EQ(1, MML_IXModem_Receive(*channel, path.c_str(), kLongWait)) << channel->LastError();
  EXPECT_TRUE(Padded(plan.data, 128) == ReadFileBytes(path));
  AwaitPrompt(prompts);

  std::string out = Path("worker-out.bin");
  std::string data = Payload(777);
  ASSERT_TRUE(WriteBytes(out, data));
  // The old plan still has the emulator sending. A fresh one makes it the receiver, and
  // PlayOnStart must be called again because its handler holds a copy of the old one.
  plan = TMmlXModemPlan();
  PlayOnStart(plan);
  EXPECT_EQ(1, MML_IXModem_Send(*channel, out.c_str(), kLongWait)) << channel->LastError();
  ASSERT_TRUE(emulator.WaitFor([this] { return emulator.Client(1).xmodem.number == 2; }, 60000));
  EXPECT_TRUE(Padded(data, 128) == PeerLog().data);
  // 777 bytes need 904 / 128 = 7 blocks, 896 bytes with padding.
  ExpectStatus(XMODEM_COMPLETED, 7, 7 * 128);
}

// ------------------------------------------------------------ failures

struct FailureCase {
  const char* name;
  bool send;  // the channel sends
  std::function<void(TMmlXModemPlan&)> plan;
  // The number in the record of the last notification, which tells the causes apart. The channel's
  // own last error is MMLERR_XMODEM_ERROR in every case.
  DWORD errorNumber;
  int progress;  // notifications 159 before the end
};

TEST_F(XModem, FailedTransfersEndCleanly) {
  // With at most 3 retries. Sending: block 2 begins, is asked for twice
  // more, and the third NAK ends it. Receiving: each packet of block 2
  // begins with 159 and each bad checksum gives one more, until the third.
  const FailureCase cases[] = {
      {"receiver NAKs a block until the retries run out", true,
       [](TMmlXModemPlan& p) {
         p.badBlock = 2;
         // With -1 the block is refused every time, so only the channel's retry limit can end the
         // transfer.
         p.badTimes = -1;
       },
       8, 3},
      {"a checksum that stays wrong until the retries run out", false,
       [](TMmlXModemPlan& p) {
         p.badBlock = 2;
         p.badTimes = -1;
       },
       8, 5},
      {"block number and complement disagree", false, [](TMmlXModemPlan& p) { p.badComplementBlock = 2; }, 2, 1},
      {"a block out of sequence", false, [](TMmlXModemPlan& p) { p.outOfSequenceBlock = 2; }, 3, 1},
      {"a block sent twice", false, [](TMmlXModemPlan& p) { p.repeatedBlock = 1; }, 3, 1},
  };
  Open();
  Init(120, 3);
  int run = 0;
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++run;
    TMmlXModemPlan plan;
    plan.send = !c.send;
    plan.data = Payload(300);
    // Far above the channel's limit of 3, and with a long time-out, so that the channel is the
    // side that gives up first.
    plan.maxRetries = 20;
    plan.timeoutMs = 120000;
    c.plan(plan);
    std::string path = Path("failed.bin");
    if (c.send) {
      ASSERT_TRUE(WriteBytes(path, Payload(300)));
    }
    PlayOnStart(plan);
    events.Clear();
    int prompts = Prompts();
    int ok = c.send ? MML_IXModem_Send(*channel, path.c_str(), kLongWait)
                    : MML_IXModem_Receive(*channel, path.c_str(), kLongWait);
    EXPECT_EQ(0, ok);
    EXPECT_EQ((DWORD)MMLERR_XMODEM_ERROR, channel->LastError());
    TXModemEvents::Event last = events.Last();
    EXPECT_EQ((DWORD)XMODEM_FAILED, last.code);
    EXPECT_EQ(c.errorNumber, last.error);
    DWORD state = 0;
    ASSERT_EQ(1, MML_IXModem_GetStatus(*channel, &state, 0, 0));
    EXPECT_EQ((DWORD)XMODEM_FAILED, state);
    EXPECT_EQ(c.progress, events.Count(159));
    // What was accepted stays in the file; the file is closed.
    if (!c.send) {
      // Only block 1 was accepted. This holds for the block sent twice as well: its second copy is
      // not written.
      EXPECT_TRUE(ReadFileBytes(path) == plan.data.substr(0, 128));
    }
    // A failed transfer is already over, so there is nothing left to abort. This differs from a
    // cancel by the other end, after which Abort still succeeds.
    EXPECT_EQ(0, MML_IXModem_Abort(*channel));
    EXPECT_EQ((DWORD)MMLERR_XMODEM_INACTIVE, channel->LastError());
    // The channel carries text again: it cancels the emulator's side.
    ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).xmodem.number == run; }, 60000));
    // Two CAN characters, written as plain channel data. Without them the emulator would sit in
    // its transfer until its own long time-out, and neither its finished flag nor the prompt would
    // come in time for the next case.
    ASSERT_EQ(1, MML_ITransparent_Write(*channel, "\x18\x18", 2));
    EXPECT_TRUE(PumpUntil([this] { return emulator.Client(1).xmodem.finished; }, 60000));
    AwaitPrompt(prompts);
  }
}

// Without the other end the start wait runs out, in both directions.
TEST_F(XModem, StartWaitWithoutAnswer) {
  Open();
  // A short start wait, and no PlayOnStart: the emulator never answers, so the transfer itself has
  // to give up well before the client's wait ends.
  Init(5);
  std::string path = Path("nobody.bin");
  ASSERT_TRUE(WriteBytes(path, Payload(300)));
  EXPECT_EQ(0, MML_IXModem_Send(*channel, path.c_str(), kLongWait));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_START_TIMEOUT, channel->LastError());
  EXPECT_EQ((std::vector<DWORD>{XMODEM_STARTED, XMODEM_START_TIMEOUT}), events.Codes());
  ExpectStatus(XMODEM_START_TIMEOUT, 0, 0);

  events.Clear();
  EXPECT_EQ(0, MML_IXModem_Receive(*channel, Path("nothing.bin").c_str(), kLongWait));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_START_TIMEOUT, channel->LastError());
  EXPECT_EQ((std::vector<DWORD>{XMODEM_STARTED, XMODEM_START_TIMEOUT}), events.Codes());
  // The time-out left no data behind in the target file.
  EXPECT_EQ("", ReadFileBytes(Path("nothing.bin")));
}

// The client's time-out ends only its wait; the transfer goes on until the
// client aborts it.
TEST_F(XModem, TimeoutLeavesTheTransferToAbort) {
  Open();
  // The start wait must outlast the client's waits of 1000 below, or the transfer would end by
  // itself and there would be nothing to abort.
  Init(600);
  std::string path = Path("slow.bin");
  ASSERT_TRUE(WriteBytes(path, Payload(300)));
  EXPECT_EQ(0, MML_IXModem_Send(*channel, path.c_str(), 1000));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_ONGOING, channel->LastError());
  ExpectStatus(XMODEM_STARTED, 0, 0);
  // The second call is turned away with a different error, BUSY instead of ONGOING, and the first
  // transfer stays as it was.
  EXPECT_EQ(0, MML_IXModem_Send(*channel, path.c_str(), 1000));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_BUSY, channel->LastError());
  // A running transfer is not replaced.
  MmlXModemRecord record = Record();
  EXPECT_EQ(0, MML_IXModem_Init(*channel, &record));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_BUSY, channel->LastError());
  EXPECT_EQ(1, MML_IXModem_Abort(*channel));
  EXPECT_EQ(0u, channel->LastError());
  ExpectStatus(XMODEM_CANCELLED, 0, 0);
  EXPECT_EQ((DWORD)XMODEM_CANCELLED, events.Last().code);

  // Done ends a running transfer too.
  events.Clear();
  EXPECT_EQ(0, MML_IXModem_Receive(*channel, Path("slow-in.bin").c_str(), 1000));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_ONGOING, channel->LastError());
  EXPECT_EQ(1, MML_IXModem_Done(*channel));
  EXPECT_EQ(0u, channel->LastError());
  EXPECT_EQ((std::vector<DWORD>{XMODEM_STARTED, XMODEM_CANCELLED}), events.Codes());
  // Done removes what Init set up, so even the final state can no longer be asked for. The
  // cancellation is seen only in the notifications.
  EXPECT_EQ(0, MML_IXModem_GetStatus(*channel, 0, 0, 0));
  // The received file was closed: it can be opened without sharing.
  HANDLE file = CreateFileA(Path("slow-in.bin").c_str(), GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
  EXPECT_NE(INVALID_HANDLE_VALUE, file);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// The other end's cancel leaves the transfer to the client.
TEST_F(XModem, RemoteCancelThenAbort) {
  Open();
  Init();
  TMmlXModemPlan plan;
  plan.send = true;
  plan.data = Payload(300);
  plan.cancelBlock = 2;
  // Nothing follows the cancel, so no further text reaches the transfer while it waits for the
  // client.
  plan.promptAfter = false;
  PlayOnStart(plan);
  std::string path = Path("cancelled.bin");
  EXPECT_EQ(0, MML_IXModem_Receive(*channel, path.c_str(), 5000));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_ONGOING, channel->LastError()) << "the wait ran out, the transfer goes on";
  // The notification may have come before or after the client's wait ran out; this covers both.
  ASSERT_TRUE(PumpUntil([this] { return events.Count(XMODEM_REMOTE_ABORT) > 0; }, 60000));
  DWORD state = 0;
  ASSERT_EQ(1, MML_IXModem_GetStatus(*channel, &state, 0, 0));
  EXPECT_EQ((DWORD)XMODEM_REMOTE_ABORT, state);
  EXPECT_EQ(1, MML_IXModem_Abort(*channel));
  EXPECT_EQ(0u, channel->LastError());
  EXPECT_EQ((DWORD)XMODEM_CANCELLED, events.Last().code);
  // Block 1 had arrived before the cancel, and its 128 bytes stay in the file after Abort.
  EXPECT_TRUE(ReadFileBytes(path) == plan.data.substr(0, 128));
}

// "NOT ACCEPTED" in place of the receiver's NAK: the text goes to the sinks
// as received text and the transfer waits for the client.
TEST_F(XModem, RefusalIsHandedToTheSinks) {
  Open();
  // Received text reaches recorder.Lines only through the sink, so it must be attached before the
  // refusal arrives.
  ASSERT_TRUE(AttachSink(*channel, recorder));
  Init();
  TMmlXModemPlan plan;
  plan.refusal = "NOT ACCEPTED\r\nFAULT CODE 5\r\n";
  PlayOnStart(plan);
  std::string path = Path("refused.bin");
  ASSERT_TRUE(WriteBytes(path, Payload(300)));
  // No wait: the transfer runs on while this thread pumps.
  EXPECT_EQ(0, MML_IXModem_Send(*channel, path.c_str(), 0));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_ONGOING, channel->LastError());
  ASSERT_TRUE(PumpUntil([this] { return events.Count(XMODEM_REMOTE_ABORT) > 0; }, 60000));
  // The text joins the line being assembled, which still holds the prompt
  // the channel found before the transfer.
  auto seen = [this](const std::string& text) {
    // Looks for the text inside each line instead of comparing whole lines, since the refusal may
    // stand behind an earlier prompt.
    for (const auto& line : recorder.Lines())
      if (line.second.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(PumpUntil([&] { return seen("NOT ACCEPTED") && seen("FAULT CODE 5"); }, 30000));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_REMOTE_ABORT, channel->LastError());
  DWORD state = 0;
  ASSERT_EQ(1, MML_IXModem_GetStatus(*channel, &state, 0, 0));
  EXPECT_EQ((DWORD)XMODEM_REMOTE_ABORT, state);
  // Once the client ends the transfer, the prompt that followed is found.
  int prompts = Prompts();
  EXPECT_EQ(1, MML_IXModem_Abort(*channel));
  EXPECT_EQ((DWORD)XMODEM_CANCELLED, events.Last().code);
  AwaitPrompt(prompts);
}

// An exchange that refuses first and then asks for the file gets it whole.
TEST_F(XModem, RefusalThenStart) {
  Open();
  Init();
  TMmlXModemPlan refusal;
  refusal.refusal = "NOT ACCEPTED\r\n";
  // The request for the file has to come right behind the refusal, with no prompt in between.
  refusal.promptAfter = false;
  TMmlXModemPlan receiver;
  // Both parts are handed over in the same notification, so the second is already lined up when
  // the refusal has been sent.
  events.onCode = [this, refusal, receiver](DWORD code) {
    if (code == XMODEM_STARTED) {
      EXPECT_EQ(1, emulator.StartXModem(refusal));
      EXPECT_EQ(1, emulator.StartXModem(receiver));
    }
  };
  std::string path = Path("second.bin");
  std::string data = Payload(300);
  ASSERT_TRUE(WriteBytes(path, data));
  EXPECT_EQ(1, MML_IXModem_Send(*channel, path.c_str(), kLongWait)) << channel->LastError();
  // The refusal counts as the first run, so the log with the file is number 2.
  ASSERT_TRUE(emulator.WaitFor([this] { return emulator.Client(1).xmodem.number == 2; }, 60000));
  EXPECT_TRUE(Padded(data, 128) == PeerLog().data);
  std::vector<DWORD> codes = events.Codes();
  ASSERT_GE(codes.size(), 4u);
  // Here the remote abort is not the end: the same transfer goes on to SENDING once the receiver
  // asks for the file.
  EXPECT_EQ((DWORD)XMODEM_REMOTE_ABORT, codes[1]);
  EXPECT_EQ((DWORD)XMODEM_SENDING, codes[2]);
  EXPECT_EQ((DWORD)XMODEM_COMPLETED, codes.back());
  ExpectStatus(XMODEM_COMPLETED, 3, 384);
}

TEST_F(XModem, FilesThatCannotBeUsed) {
  Open();
  Init();
  std::string empty = Path("empty.bin");
  ASSERT_TRUE(WriteBytes(empty, ""));
  // Held open without sharing by another handle.
  std::string locked = Path("locked.bin");
  ASSERT_TRUE(WriteBytes(locked, "kept"));
  // Share mode 0 shuts out every other open of the file until CloseHandle, for reading and for
  // writing.
  HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  struct Case {
    const char* name;
    bool send;
    std::string path;
    DWORD error;
  } cases[] = {
      {"send a missing file", true, Path("missing.bin"), MMLERR_FILE_READ},
      {"send an empty file", true, empty, MMLERR_FILE_READ},
      {"send a folder", true, folder, MMLERR_FILE_READ},
      {"receive into a missing folder", false, Path("no\\such.bin"), MMLERR_FILE_WRITE},
      {"send a file another holds", true, locked, MMLERR_FILE_READ},
      {"receive into a file another holds", false, locked, MMLERR_FILE_WRITE},
      {"receive without a name", false, "", MMLERR_FILE_WRITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.Clear();
    int ok = c.send ? MML_IXModem_Send(*channel, c.path.c_str(), 5000)
                    : MML_IXModem_Receive(*channel, c.path.c_str(), 5000);
    EXPECT_EQ(0, ok);
    EXPECT_EQ(c.error, channel->LastError());
    // Files are opened before the transfer starts, so a file error gives only the return value and
    // the last error, never XMODEM_STARTED.
    EXPECT_TRUE(events.Codes().empty()) << "nothing started";
  }
  // Must come before the file is read back, as the holder shuts out readers too. The old content
  // shows that the refused receive did not empty the file.
  CloseHandle(holder);
  EXPECT_EQ("kept", ReadFileBytes(locked));
}

// ------------------------------------------------------------ exports

TEST_F(XModem, InitNeedsTheCapability) {
  TMmlEmulatorOptions options = emulator.Options();
  options.prompt = kMmlTestPrompt;
  // Must precede Open: this target type has to find a different prompt than the one SetUp chose,
  // or the channel would never be verified.
  emulator.SetOptions(options);
  Open(0, "tgtravix.trg", MML_TEST_RAVIX11);
  MmlXModemRecord record = Record();
  EXPECT_EQ(0, MML_IXModem_Init(*channel, &record));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_UNSUPPORTED, channel->LastError());
  // The refused Init leaves nothing behind, so the channel answers as if Init had not been called.
  EXPECT_EQ(0, MML_IXModem_GetStatus(*channel, 0, 0, 0));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_NOT_INIT, channel->LastError());
}

// Counterpart of the callback for records that name a window: wParam holds the code and lParam the
// record. It stores the event but does not run onCode, so PlayOnStart has no effect with it.
LRESULT CALLBACK RecordingWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 77) {
    TXModemEvents* events = (TXModemEvents*)GetWindowLongPtrA(window, GWLP_USERDATA);
    events->Record((DWORD)wParam, (const XModemCallbackRecord*)lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(XModem, InitChecksItsRecord) {
  Open();
  HWND window = MmlTestWindow("XModemTestWindow", RecordingWindow, &events);
  ASSERT_TRUE(window);
  HWND gone = MmlTestWindow("XModemTestWindow", RecordingWindow);
  // Leaves a handle that was once valid but no longer names a window.
  DestroyWindow(gone);

  struct Case {
    const char* name;
    std::function<void(MmlXModemRecord&)> change;
    bool null;
    DWORD error;
  } cases[] = {
      {"no record", [](MmlXModemRecord&) {}, true, MMLERR_INVALID_SIZE},
      {"size 28", [](MmlXModemRecord& r) { r.size = 28; }, false, MMLERR_INVALID_SIZE},
      {"size 36", [](MmlXModemRecord& r) { r.size = 36; }, false, MMLERR_INVALID_SIZE},
      {"a window that is gone",
       [gone](MmlXModemRecord& r) {
         // The callback has to be cleared, because a record with a callback is accepted without a
         // look at its window fields.
         r.callback = 0;
         r.notifyWindow = gone;
         r.notifyMessage = WM_USER + 77;
       },
       false, MMLERR_INVALID_WINDOW},
      {"a message below 1024",
       [window](MmlXModemRecord& r) {
         r.callback = 0;
         r.notifyWindow = window;
         // WM_USER is 1024, so this is 1023, the highest number that is refused.
         r.notifyMessage = WM_USER - 1;
       },
       false, MMLERR_INVALID_MESSAGE},
      {"a callback makes the window unused",
       [gone](MmlXModemRecord& r) {
         r.notifyWindow = gone;
         // Both window fields are wrong here, yet Init succeeds, since the callback is still set.
         r.notifyMessage = 5;
       },
       false, 0},
      {"a window", 
       [window](MmlXModemRecord& r) {
         r.callback = 0;
         r.notifyWindow = window;
         r.notifyMessage = WM_USER + 77;
       },
       false, 0},
  };
  // The order matters: each accepted Init replaces the one before, and the transfer below relies
  // on the window case being the last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MmlXModemRecord record = Record();
    c.change(record);
    EXPECT_EQ(c.error ? 0 : 1, MML_IXModem_Init(*channel, c.null ? 0 : &record));
    EXPECT_EQ(c.error, channel->LastError());
  }

  // The last Init stands: its window gets the notifications.
  TMmlXModemPlan plan;
  plan.send = true;
  plan.data = Payload(200);
  // Started ahead of Receive, because the window procedure starts no emulator part on
  // XMODEM_STARTED.
  ASSERT_EQ(1, emulator.StartXModem(plan));
  std::string path = Path("window.bin");
  EXPECT_EQ(1, MML_IXModem_Receive(*channel, path.c_str(), kLongWait)) << channel->LastError();
  EXPECT_TRUE(Padded(plan.data, 128) == ReadFileBytes(path));
  std::vector<DWORD> codes = events.Codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ((DWORD)XMODEM_COMPLETED, codes.back());
  EXPECT_EQ(channel->Handle(), events.Last().channel);
  DestroyWindow(window);
}

TEST_F(XModem, ExportsOutOfOrder) {
  Open();
  std::string path = Path("order.bin");
  ASSERT_TRUE(WriteBytes(path, Payload(10)));
  struct Case {
    const char* name;
    std::function<int()> call;
    DWORD error;
  } before[] = {
      {"send", [&] { return MML_IXModem_Send(*channel, path.c_str(), 1000); }, MMLERR_XMODEM_NOT_INIT},
      {"receive", [&] { return MML_IXModem_Receive(*channel, path.c_str(), 1000); }, MMLERR_XMODEM_NOT_INIT},
      {"abort", [&] { return MML_IXModem_Abort(*channel); }, MMLERR_XMODEM_NOT_INIT},
      {"status", [&] { return MML_IXModem_GetStatus(*channel, 0, 0, 0); }, MMLERR_XMODEM_NOT_INIT},
      {"done", [&] { return MML_IXModem_Done(*channel); }, MMLERR_XMODEM_NOT_INIT},
  };
  for (const Case& c : before) {
    SCOPED_TRACE(std::string("before Init: ") + c.name);
    EXPECT_EQ(0, c.call());
    EXPECT_EQ(c.error, channel->LastError());
  }
  Init();
  // After Init and before the first transfer the state is 0, which is none of the notification
  // codes.
  ExpectStatus(0, 0, 0);
  // The error now is INACTIVE instead of NOT_INIT: the setup exists but no transfer runs. Done
  // succeeds all the same.
  EXPECT_EQ(0, MML_IXModem_Abort(*channel));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_INACTIVE, channel->LastError());
  EXPECT_EQ(1, MML_IXModem_Done(*channel));
  EXPECT_EQ(0u, channel->LastError());
  EXPECT_EQ(0, MML_IXModem_GetStatus(*channel, 0, 0, 0));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_NOT_INIT, channel->LastError());
  // A handle without an MML channel.
  TLeChannel other("telnet.prt", {}, "notopened");
  EXPECT_EQ(0, MML_IXModem_Abort(other));
  EXPECT_EQ(0, MML_IXModem_GetStatus(other, 0, 0, 0));
}

// Done from inside a notification ends the transfer; the object goes once
// the notification returns.
TEST_F(XModem, DoneInsideANotification) {
  Open();
  Init(600);
  HCHANNEL handle = channel->Handle();
  events.onCode = [handle](DWORD code) {
    // The check keeps Done from being called twice: it sends XMODEM_CANCELLED, which comes back
    // through this same handler.
    if (code == XMODEM_STARTED) {
      EXPECT_EQ(1, MML_IXModem_Done(handle));
    }
  };
  std::string path = Path("done.bin");
  ASSERT_TRUE(WriteBytes(path, Payload(300)));
  // No emulator part is started, and the start wait of 600 is long, so it is the Done in the
  // handler that ends this call.
  EXPECT_EQ(0, MML_IXModem_Send(*channel, path.c_str(), 10000));
  EXPECT_EQ((std::vector<DWORD>{XMODEM_STARTED, XMODEM_CANCELLED}), events.Codes());
  EXPECT_EQ(0, MML_IXModem_GetStatus(*channel, 0, 0, 0));
  EXPECT_EQ((DWORD)MMLERR_XMODEM_NOT_INIT, channel->LastError());
}

}  // namespace
