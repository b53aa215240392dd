// The simulator's message-handler client and sivro.prt bound by name,
// against the project's own simulator peer on 127.0.0.1.
#include <gtest/gtest.h>

#include "mphclient.h"
#include "sivropeer.h"

// Checks the client functions directly and then the driver through its exports, comparing the
// frames that a test peer received byte for byte. Client tests pass a TSeen as the owner, let the
// handlers record into it and call SivroReceive themselves until a condition holds. Driver tests
// write the settings property before the start and then go through Open, Write, Read and Close.
// Payloads are built with explicit lengths because many contain zero bytes. The driver's name is
// defined ahead of the pxtest_driver.h include.
#define PX_TEST_DRIVER "sivro.prt"
#include "pxtest_driver.h"

using namespace prtest;

namespace {

// {FA0A6500-6B9F-11D3-A228-0008C7202B69}
const GUID kSivroSettings = {0xFA0A6500, 0x6B9F, 0x11D3, {0xA2, 0x28, 0x00, 0x08, 0xC7, 0x20, 0x2B, 0x69}};
// {01CC85C3-64A3-11D1-B9BC-00A0C930D913}
const GUID kPlugins = {0x01CC85C3, 0x64A3, 0x11D1, {0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

#pragma pack(push, 4)
// Has to match the driver's settings block byte for byte: 4 + 256 + 8 = 268 bytes. The driver
// ignores a shorter one.
struct Settings {
  DWORD port;
  char host[256];
  char device[8];
};
#pragma pack(pop)

// What the client's handlers saw.
struct TSeen {
  std::vector<int> opened;
  std::vector<std::pair<int, std::string>> data;
  std::vector<int> closed;
  std::vector<std::string> refused;
  // Makes Closed disconnect from inside SivroReceive, the case in which the connection may only be
  // marked and is freed when the reader returns.
  bool disconnectOnClose = false;
};

void Opened(SivroConnection*, int channel, void* owner) { static_cast<TSeen*>(owner)->opened.push_back(channel); }
// The string is built from the length, so zero bytes in a payload survive and an empty frame is
// recorded as an empty string.
void Data(SivroConnection*, int channel, int length, const char* payload, void* owner) {
  static_cast<TSeen*>(owner)->data.push_back(std::make_pair(channel, std::string(payload, (size_t)length)));
}
// Records the channel before disconnecting, so the test can still see the call after the
// connection is gone.
void Closed(SivroConnection* connection, int channel, void* owner) {
  TSeen* seen = static_cast<TSeen*>(owner);
  seen->closed.push_back(channel);
  if (seen->disconnectOnClose) SivroDisconnect(connection);
}
// Joins name and reason so that one comparison covers both, as in AT-3|Component not found!
void Refused(SivroConnection*, const char* name, const char* reason, void* owner) {
  static_cast<TSeen*>(owner)->refused.push_back(std::string(name) + "|" + reason);
}

// The end of the connection counts as readable too, so tests can wait here for a dropped peer
// before they receive.
bool Readable(SivroConnection* c, DWORD timeout = 60000) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET((SOCKET)SivroGetSocket(c), &readable);
  timeval wait = {(long)(timeout / 1000), (long)(timeout % 1000) * 1000};
  return select(0, &readable, 0, 0, &wait) == 1;
}

// Receives until the condition holds; false after the timeout.
bool ReceiveUntil(SivroConnection* c, const std::function<bool()>& condition, DWORD timeout = 60000) {
  // The unsigned difference stays right when the tick count wraps around to 0.
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeout) return false;
    // Waits in slices of 100 ms, because the condition may depend on what the peer has received
    // and not on new data here. Once receiving ends, the condition is asked a last time and the
    // connection is not touched again, since a handler may have disconnected it.
    if (Readable(c, 100) && SivroReceive(c) != 1) return condition();
  }
  return true;
}

// Builds a control payload from its bytes: Control({4, 7}) is the two bytes 4 and 7, a close of
// channel 7. The cast lets values above 127 such as 0xB8 through.
std::string Control(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += (char)b;
  return s;
}

// A client connected to the peer with channel 7 open on it.
struct TOpenClient {
  TSivroPeer& peer;
  TSeen seen;
  SivroConnection* c = 0;
  explicit TOpenClient(TSivroPeer& p) : peer(p) {}
  // Returns false after a refusal as well, and seen then holds the reason. The wait ends on either
  // answer, so a refused open does not run into the timeout.
  bool Open() {
    c = SivroConnect("127.0.0.1", peer.HandlerPort());
    if (!c || !peer.WaitConnected()) return false;
    if (SivroOpenChannel(c, "AT-0", kSivroComponent, Opened, Data, Closed, Refused, &seen) != 1) return false;
    ReceiveUntil(c, [&] { return !seen.opened.empty() || !seen.refused.empty(); });
    return !seen.opened.empty();
  }
  ~TOpenClient() {
    // A test whose handler has already disconnected must set c to 0 first, or the connection would
    // be freed twice.
    if (c) SivroDisconnect(c);
  }
};

}  // namespace

// ---- the client ---------------------------------------------------------

TEST(SivroClient, PortLookup) {
  TSivroPeer peer;
  ASSERT_TRUE(peer.Ok());
  // An empty answer leaves the peer's own reply in place, which names its handler port. The other
  // rows show that the number needs a line end after it, that text/html is not accepted, and that
  // CR LF line ends work as well as bare LF.
  struct Case {
    std::string answer;
    int port;
    const char* message;
  } cases[] = {
      {"", peer.HandlerPort(), ""},
      {"HTTP/1.0 200 OK\nContent-Type: text/plain\n\n5001\n", 5001, ""},
      {"HTTP/1.0 200 OK\nContent-Type: text/plain\n\n5001", -1, "No port number found during http access"},
      {"HTTP/1.0 200 OK\nContent-Type: text/html\n\n5001\n", -1, "No port number found during http access"},
      {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n4711\r\n", 4711, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer);
    if (!k.answer.empty()) peer.SetHttpAnswer(k.answer);
    // Starts as x, so the rows that expect an empty message prove that a successful lookup clears
    // it.
    char message[128] = "x";
    EXPECT_EQ(k.port, SivroLookupPort("127.0.0.1", peer.HttpPort(), message, sizeof message));
    EXPECT_STREQ(k.message, message);
    EXPECT_EQ("GET /layer/Kernix/68aa39f0-fd70-11d2-85ac-08002093bfa4/port HTTP/1.0\n\n", peer.LastHttpRequest());
  }
  // Takes a port that was just in use and stops listening on it, so the connection attempt fails.
  TPeer closed;
  int port = (int)closed.Port();
  closed.StopListening();
  char message[128];
  EXPECT_EQ(-1, SivroLookupPort("127.0.0.1", port, message, sizeof message));
  EXPECT_STREQ("Failed to connect to socket port", message);
}

TEST(SivroClient, OpenRequestAndAnswers) {
  TSivroPeer peer;
  ASSERT_TRUE(peer.Ok());
  // A silent peer keeps the open pending, and the test sends the answers by hand further down.
  peer.SetOpenReply(TSivroPeer::OPEN_SILENT, 0);
  TSeen seen;
  SivroConnection* c = SivroConnect("127.0.0.1", peer.HandlerPort());
  ASSERT_TRUE(c != 0);
  ASSERT_TRUE(peer.WaitConnected());
  // 129 characters is one more than SIVRO_NAME_MAX. The rejected call must not leave an open
  // pending, or the next one would fail.
  EXPECT_EQ(-1, SivroOpenChannel(c, std::string(129, 'A').c_str(), kSivroComponent, Opened, Data, Closed, Refused,
                                 &seen))
      << "a name past 128 characters";
  ASSERT_EQ(1, SivroOpenChannel(c, "AT-3", kSivroComponent, Opened, Data, Closed, Refused, &seen));
  EXPECT_EQ(-1, SivroOpenChannel(c, "AT-4", kSivroComponent, Opened, Data, Closed, Refused, &seen))
      << "one open pending at a time";
  ASSERT_TRUE(peer.WaitForFrames(1));
  std::vector<TSivroFrame> frames = peer.Frames();
  ASSERT_EQ(1u, frames.size()) << "the long name was not sent";
  EXPECT_EQ(255, frames[0].channel);
  // The request is 22 bytes long: the command 1, sixteen bytes of the component and AT-3 with its
  // closing zero, which the length 5 includes.
  EXPECT_EQ(Control({1, 0x7D, 0xB8, 0x68, 0x02, 0x15, 0x27, 0x11, 0xD3, 0xA2, 0xCC, 0x08, 0x00, 0x20, 0x96, 0x15,
                     0x3C}) + std::string("AT-3", 5),
            frames[0].payload);

  // An unknown command is answered and leaves the open pending.
  ASSERT_TRUE(peer.SendFrame(255, Control({9, 0})));
  // The peer's frames are the condition, yet the client has to be pumped: it answers from within
  // SivroReceive.
  ASSERT_TRUE(ReceiveUntil(c, [&] { return peer.Frames().size() >= 2; }));
  frames = peer.Frames();
  EXPECT_EQ(255, frames[1].channel);
  // The answer has command 0 and a second byte 0; the text is 15 characters and its zero.
  EXPECT_EQ(Control({0, 0}) + std::string("Unknown command", 16), frames[1].payload);

  // A refusal names the pending device and ends the pending open.
  ASSERT_TRUE(peer.SendFrame(255, Control({3, 3})));
  ASSERT_TRUE(ReceiveUntil(c, [&] { return !seen.refused.empty(); }));
  EXPECT_EQ("AT-3|Component not found!", seen.refused[0]);
  EXPECT_TRUE(seen.opened.empty());
  // This open succeeds only because the refusal has ended the pending one.
  ASSERT_EQ(1, SivroOpenChannel(c, "AT-4", kSivroComponent, Opened, Data, Closed, Refused, &seen));
  // The acknowledgement carries the channel number, so the peer chooses it: here 12 instead of the
  // usual 7.
  ASSERT_TRUE(peer.SendFrame(255, Control({2, 12})));
  ASSERT_TRUE(ReceiveUntil(c, [&] { return !seen.opened.empty(); }));
  EXPECT_EQ(12, seen.opened[0]);
  SivroDisconnect(c);
}

TEST(SivroClient, RefusalReasons) {
  // Reason 9 has no text of its own and gets the general one.
  struct Case {
    int reason;
    const char* text;
  } cases[] = {{2, "No free channels!"}, {3, "Component not found!"},
               {4, "Internal error in requested component!"}, {9, "Unknown error!"}};
  for (const Case& k : cases) {
    // A new peer and client for each reason, so no state carries over from the refusal before.
    TSivroPeer peer;
    ASSERT_TRUE(peer.Ok());
    peer.SetOpenReply(TSivroPeer::OPEN_REFUSE, k.reason);
    TOpenClient client(peer);
    EXPECT_FALSE(client.Open());
    ASSERT_EQ(1u, client.seen.refused.size());
    EXPECT_EQ(std::string("AT-0|") + k.text, client.seen.refused[0]);
  }
}

TEST(SivroClient, FramesAcrossReads) {
  TSivroPeer peer;
  ASSERT_TRUE(peer.Ok());
  TOpenClient client(peer);
  ASSERT_TRUE(client.Open());
  ASSERT_EQ(7, client.seen.opened[0]);
  // Nine bytes in all: channel 7, the length 0 and 6, then a zero and hello.
  std::string frame = TSivroPeer::Frame(7, std::string("\0hello", 6));

  // Split after two bytes: nothing until the rest came, then once, whole.
  ASSERT_TRUE(peer.Send(frame.substr(0, 2)));
  ASSERT_TRUE(Readable(client.c));
  // Receiving part of a frame is a success; the handler is simply not called yet. The two bytes
  // are the channel and the high byte of the length.
  ASSERT_EQ(1, SivroReceive(client.c));
  EXPECT_TRUE(client.seen.data.empty());
  ASSERT_TRUE(peer.Send(frame.substr(2)));
  ASSERT_TRUE(ReceiveUntil(client.c, [&] { return !client.seen.data.empty(); }));
  ASSERT_EQ(1u, client.seen.data.size());
  EXPECT_EQ(7, client.seen.data[0].first);
  EXPECT_EQ(std::string("\0hello", 6), client.seen.data[0].second);

  // A length past the data: the frame waits, and takes the bytes that come
  // next as the rest of its payload (here exactly the next frame's four).
  client.seen.data.clear();
  // Raises the low length byte from 2 to 6, so after a and b four bytes are still owed.
  ASSERT_TRUE(peer.Send(TSivroPeer::Frame(7, "ab").replace(2, 1, 1, (char)6)));
  ASSERT_TRUE(Readable(client.c));
  ASSERT_EQ(1, SivroReceive(client.c));
  EXPECT_TRUE(client.seen.data.empty());
  ASSERT_TRUE(peer.Send(TSivroPeer::Frame(7, "c")));
  ASSERT_TRUE(ReceiveUntil(client.c, [&] { return !client.seen.data.empty(); }));
  ASSERT_EQ(1u, client.seen.data.size());
  // The c stands in a literal of its own, because \x01c would be read as the single byte 0x1C.
  EXPECT_EQ(std::string("ab\x07\x00\x01", 5) + "c", client.seen.data[0].second);

  // Several frames in one read, an empty one among them, and a frame for a
  // channel that is not open (dropped).
  client.seen.data.clear();
  ASSERT_TRUE(peer.Send(TSivroPeer::Frame(7, "1") + TSivroPeer::Frame(7, "") + TSivroPeer::Frame(9, "x") +
                        TSivroPeer::Frame(7, "2")));
  // Frames are handled in order, so once the third payload is there, the frame for channel 9 has
  // been passed over as well.
  ASSERT_TRUE(ReceiveUntil(client.c, [&] { return client.seen.data.size() >= 3; }));
  ASSERT_EQ(3u, client.seen.data.size());
  EXPECT_EQ("1", client.seen.data[0].second);
  EXPECT_EQ("", client.seen.data[1].second);
  EXPECT_EQ("2", client.seen.data[2].second);
}

TEST(SivroClient, CloseCommands) {
  TSivroPeer peer;
  ASSERT_TRUE(peer.Ok());
  TOpenClient client(peer);
  ASSERT_TRUE(client.Open());
  // The open request is already among the peer's frames, so answers are counted from here.
  size_t before = peer.Frames().size();
  // The order of the rows matters: the third closes channel 7, which is why the same command gets
  // an error in the fourth. The second lacks the channel byte and is answered with error 1 instead
  // of 2.
  struct Case {
    std::string command;
    std::string answer;
  } cases[] = {
      {Control({4, 8}), Control({6, 2}) + std::string("Channel 8 is not open", 22)},
      {Control({4}), Control({6, 1}) + std::string("error in CLOSE command", 23)},
      {Control({4, 7}), Control({5, 7})},
      {Control({4, 7}), Control({6, 2}) + std::string("Channel 7 is not open", 22)},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(peer.SendFrame(255, k.command));
    ASSERT_TRUE(ReceiveUntil(client.c, [&] { return peer.Frames().size() > before; }));
    std::vector<TSivroFrame> frames = peer.Frames();
    // Exactly one frame comes back for one command.
    ASSERT_EQ(before + 1, frames.size());
    EXPECT_EQ(255, frames.back().channel);
    EXPECT_EQ(k.answer, frames.back().payload);
    before = frames.size();
  }
  // Two closes for channel 7 were sent, but the handler ran for the first alone.
  EXPECT_EQ(std::vector<int>{7}, client.seen.closed);
  // Notices and acknowledgements are not answered.
  ASSERT_TRUE(peer.SendFrame(255, Control({5, 7})));
  ASSERT_TRUE(peer.SendFrame(255, Control({6, 2, 'x', 0})));
  ASSERT_TRUE(peer.SendFrame(255, Control({0, 0, 'x', 0})));
  ASSERT_TRUE(peer.SendFrame(255, Control({8, 1, 'x', 0})));
  // This close is answered for certain, so it marks the end: when its answer arrives, the four
  // frames before it have been handled, and a reply to one of them would show in the count.
  ASSERT_TRUE(peer.SendFrame(255, Control({4, 200})));
  ASSERT_TRUE(ReceiveUntil(client.c, [&] { return peer.Frames().size() > before; }));
  EXPECT_EQ(Control({6, 2}) + std::string("Channel 200 is not open", 24), peer.Frames().back().payload)
      << "only the last close was answered";
  EXPECT_EQ(before + 1, peer.Frames().size());
}

TEST(SivroClient, PeerCloseReachesOpenChannels) {
  // Runs once with a handler that only records and once with one that disconnects while the reader
  // is still running.
  for (bool disconnect : {false, true}) {
    TSivroPeer peer;
    ASSERT_TRUE(peer.Ok());
    TOpenClient client(peer);
    ASSERT_TRUE(client.Open());
    client.seen.disconnectOnClose = disconnect;
    peer.DropClient();
    ASSERT_TRUE(Readable(client.c));
    // The result is 0 in both runs, even when the handler has disconnected meanwhile.
    EXPECT_EQ(0, SivroReceive(client.c));
    EXPECT_EQ(std::vector<int>{7}, client.seen.closed);
    // The handler freed the connection: the client no longer owns it.
    if (disconnect) client.c = 0;
  }
}

// ---- the driver -----------------------------------------------------------

namespace {

// A started simulator channel pointed at the peer.
bool StartFor(TChannelUnderTest& c, TSivroPeer& peer, const char* device = "AT-0") {
  Settings s;
  memset(&s, 0, sizeof s);
  s.port = (DWORD)peer.HttpPort();
  strcpy(s.host, "127.0.0.1");
  strcpy(s.device, device);
  PutProp(c.Handle(), kSivroSettings, 0, &s, sizeof s);
  return c.Start();
}

std::string ReadAll(TChannelUnderTest& c, size_t n, int chunk = 64) { return c.ReadUpTo(n, chunk, 60000); }

// Payloads the peer received on logical channel 7, in order.
std::vector<std::string> DataFrames(TSivroPeer& peer) {
  std::vector<std::string> out;
  for (const TSivroFrame& f : peer.Frames())
    if (f.channel == 7) out.push_back(f.payload);
  return out;
}

}  // namespace

TEST(SivroDriver, InfoAndExports) {
  HMODULE module = Driver().module;
  ASSERT_TRUE(module != 0);
  ProtocolInfoRecord info;
  memset(&info, 0, sizeof info);
  info.size = 40;
  ASSERT_EQ(40, Driver().Info(&info, 0));
  // Type, version, name and flags have to agree with DriverDescription.
  EXPECT_EQ(0u, info.type);
  EXPECT_EQ(0x12u, info.driverVersion);
  EXPECT_STREQ("Sivro NEW MPH", info.name);
  EXPECT_EQ(0x401u, info.flags);
  EXPECT_TRUE(info.icon != 0);
  ASSERT_TRUE(info.helpFile != 0);
  std::string help = info.helpFile;
  // Compares the last nine characters, as the directory in front depends on where the driver was
  // loaded from.
  EXPECT_EQ("sivro.hlp", help.substr(help.size() - 9));
  // The asynchronous entries only under their decorated names, so the
  // communication interface sees none.
  for (const char* name : {"PROTOCOLOpenAsynchronous", "PROTOCOLAbortOpen", "PROTOCOLRequest"})
    EXPECT_TRUE(GetProcAddress(module, name) == 0) << name;
  for (const char* name : {"_PROTOCOLOpenAsynchronous@8", "_PROTOCOLAbortOpen@8", "_PROTOCOLRequest@12",
                           "PROTOCOLFileUpload", "PROTOCOLFileDownload", "PROTOCOLSetupConnection"})
    EXPECT_TRUE(GetProcAddress(module, name) != 0) << name;
}

TEST(SivroDriver, SettingsFromConfigurationTexts) {
  // The field written says whether the settings property exists after the start; with neither text
  // nor property nothing is saved. In the first text at-12345 is cut to seven characters and
  // upper-cased, AT-1234. The next row takes the host from the plugins but the port 6002 from the
  // configuration, and shows that quotes and semicolons are accepted.
  struct Case {
    const char* config;
    const char* plugins;
    bool stored;
    DWORD port;
    const char* host;
    const char* device;
    bool written;
  } cases[] = {
      {0, 0, false, 5000, "", "AT-0", false},
      {"host=sim1,port=6001,iodevice=at-12345", 0, false, 6001, "sim1", "AT-1234", true},
      {"port=\"6002\";iodevice=\"io-1\"", "Host=sim2;port=7000", false, 6002, "sim2", "IO-1", true},
      // The settings property wins over both texts.
      {"host=sim3", 0, true, 4444, "stored", "ST-1", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.config ? k.config : "(none)");
    TChannelUnderTest c;
    if (k.config) PutText(c.Handle(), kProtocolData, 0, k.config);
    if (k.plugins) PutText(c.Handle(), kPlugins, 0, k.plugins);
    if (k.stored) {
      Settings s;
      memset(&s, 0, sizeof s);
      s.port = 4444;
      strcpy(s.host, "stored");
      strcpy(s.device, "ST-1");
      PutProp(c.Handle(), kSivroSettings, 0, &s, sizeof s);
    }
    ASSERT_TRUE(c.Start());
    char text[128] = "";
    ASSERT_EQ(1, Driver().ConfigInfo(&c.record, text, sizeof text));
    EXPECT_STREQ("Not connected", text);
    EXPECT_EQ(k.written, HasProp(c.Handle(), kSivroSettings, 0));
    if (k.written) {
      Settings s;
      std::string data = PropOf(c.Handle(), kSivroSettings, 0);
      // The size has to match exactly, which also checks the packing of both structures.
      ASSERT_EQ(sizeof s, data.size());
      memcpy(&s, data.data(), sizeof s);
      EXPECT_EQ(k.port, s.port);
      EXPECT_STREQ(k.host, s.host);
      EXPECT_STREQ(k.device, s.device);
    }
  }
}

TEST(SivroDriver, LineEditingAndPrintouts) {
  TSivroPeer peer;
  ASSERT_TRUE(peer.Ok());
  TChannelUnderTest c;
  ASSERT_TRUE(StartFor(c, peer));
  EXPECT_EQ(0, c.State());
  ASSERT_EQ(1, c.Open("")) << c.Error();
  EXPECT_EQ(0, c.State()) << "the driver keeps its own closed flag";
  char info[128] = "";
  ASSERT_EQ(1, Driver().ConfigInfo(&c.record, info, sizeof info));
  std::string expected = ":" + std::to_string(peer.HttpPort()) + " / AT-0";
  std::string got = info;
  EXPECT_EQ(0u, got.find("Sivro@")) << got;
  // The host name in the middle depends on the machine's name lookup, so only the start and the
  // end are compared. std::min keeps substr in range when the text is too short.
  EXPECT_EQ(expected, got.substr(got.size() - std::min(got.size(), expected.size()))) << got;

  // Keystrokes: a, b, backspace, c, Enter with no dialogue open.
  peer.SetAutoDialogue(false);
  // One byte per call, so that Write treats each as a keystroke. The backspace takes the b out of
  // the line, although the echo still contains it.
  for (char key : std::string("ab\bc\r")) ASSERT_EQ(1, c.Write(std::string(1, key)));
  EXPECT_EQ("ab\bc\r", ReadAll(c, 5));
  // Three frames: the open request on channel 255, then the dialogue request and the text, which
  // are the two that DataFrames keeps.
  ASSERT_TRUE(peer.WaitForFrames(3));
  std::vector<std::string> sent = DataFrames(peer);
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(std::string(1, '\x01'), sent[0]);
  EXPECT_EQ(std::string("\0ac", 3), sent[1]);

  // A printout: each line end gets a CR.
  ASSERT_TRUE(peer.SendFrame(7, std::string("\0X\nY", 4)));
  // Three queued pieces, X with its LF, the CR and Y, arrive as four characters.
  EXPECT_EQ("X\n\rY", ReadAll(c, 4));
  // Reads smaller than a queued text take it in parts.
  ASSERT_TRUE(peer.SendFrame(7, std::string("\0abcdefgh", 9)));
  EXPECT_EQ("abcdefgh", ReadAll(c, 8, 4));
  ASSERT_TRUE(peer.SendFrame(7, std::string("\x04" "end", 4)));
  // Type 4 is turned into a leading 0x03. The literals are split because the e of end would
  // otherwise join the escape.
  EXPECT_EQ("\x03" "end", ReadAll(c, 4));

  // Several bytes at once: echoed whole, sent without the final CR.
  ASSERT_EQ(1, c.Write("ABC\r"));
  EXPECT_EQ("ABC\r", ReadAll(c, 4));
  ASSERT_TRUE(PumpUntil([&] { return DataFrames(peer).size() >= 3; }, 60000));
  EXPECT_EQ(std::string("\0ABC", 4), DataFrames(peer)[2]);

  // The simulator opens a dialogue; ^D releases it, a break goes as type 3.
  ASSERT_TRUE(peer.SendFrame(7, std::string(1, '\x01')));
  ASSERT_TRUE(peer.SendFrame(7, std::string("\0>", 2)));
  // Reading the prompt also proves that the dialogue frame sent before it has been handled, since
  // the driver receives inside Read.
  EXPECT_EQ(">", ReadAll(c, 1));
  ASSERT_EQ(1, c.Write("\x04"));
  EXPECT_EQ("\x04\r\r", ReadAll(c, 3));
  EXPECT_EQ(1, Driver().Mode(&c.record, 2, 1));
  ASSERT_TRUE(PumpUntil([&] { return DataFrames(peer).size() >= 5; }, 60000));
  EXPECT_EQ(std::string(1, '\x02'), DataFrames(peer)[3]);
  EXPECT_EQ(std::string(1, '\x03'), DataFrames(peer)[4]);

  Events().clear();
  // The peer has not sent a release of its own after ^D, so the driver still counts the dialogue
  // as open and Close releases it once more before closing channel 7.
  ASSERT_EQ(1, Driver().Close(&c.record, 0));
  ASSERT_TRUE(PumpUntil([&] { return !peer.Connected(); }, 60000));
  std::vector<TSivroFrame> frames = peer.Frames();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(std::string(1, '\x02'), frames[frames.size() - 2].payload) << "the open dialogue released";
  EXPECT_EQ(255, frames.back().channel);
  EXPECT_EQ(Control({4, 7}), frames.back().payload);
  PumpPending();
  EXPECT_EQ(0, CountEventsButReceive()) << "a close posts nothing";
  EXPECT_EQ(0, c.Write("x")) << "nothing is sent on a closed channel";
}

TEST(SivroDriver, OpenFailures) {
  struct Case {
    TSivroPeer::OpenReply reply;
    int value;
    const char* text;
  } cases[] = {
      {TSivroPeer::OPEN_REFUSE, 2, "Sivro MPH handler:\nNo free channels!   \"AT-0\""},
      {TSivroPeer::OPEN_SILENT, 0, "No response from Sivro"},
  };
  // The silent case lasts about ten seconds, the driver's full limit for an answer.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    TSivroPeer peer;
    ASSERT_TRUE(peer.Ok());
    peer.SetOpenReply(k.reply, k.value);
    TChannelUnderTest c;
    ASSERT_TRUE(StartFor(c, peer));
    EXPECT_EQ(0, c.Open(""));
    int severity = 0;
    std::string text;
    EXPECT_EQ(3, c.Error(&severity, &text));
    EXPECT_EQ(4, severity);
    EXPECT_EQ(k.text, text);
    // The first call has taken the error, so the second finds none.
    EXPECT_EQ(0, c.Error(&severity, &text));
    EXPECT_EQ(0, severity);
    ASSERT_TRUE(PumpUntil([&] { return !peer.Connected(); }, 60000)) << "the connection was dropped";
  }
  // No announcer at all.
  TPeer closed;
  // The port is read while the listener still exists and is refused once it has stopped.
  Settings s;
  memset(&s, 0, sizeof s);
  s.port = closed.Port();
  closed.StopListening();
  strcpy(s.host, "127.0.0.1");
  strcpy(s.device, "AT-0");
  TChannelUnderTest c;
  PutProp(c.Handle(), kSivroSettings, 0, &s, sizeof s);
  ASSERT_TRUE(c.Start());
  EXPECT_EQ(0, c.Open(""));
  std::string text;
  EXPECT_EQ(3, c.Error(0, &text));
  // The lookup's own message follows the driver's heading, without the device name that a refusal
  // adds.
  EXPECT_EQ("Sivro MPH handler:\nFailed to connect to socket port", text);
}

TEST(SivroDriver, LostConnection) {
  struct Case {
    const char* how;
  } cases[] = {{"peer ends the connection"}, {"simulator closes the channel"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    TSivroPeer peer;
    ASSERT_TRUE(peer.Ok());
    TChannelUnderTest c;
    ASSERT_TRUE(StartFor(c, peer));
    ASSERT_EQ(1, c.Open(""));
    // The first letter of the description picks the way: p drops the socket, the other sends a
    // close command for channel 7.
    if (k.how[0] == 'p')
      peer.DropClient();
    else
      ASSERT_TRUE(peer.SendFrame(255, Control({4, 7})));
    char buffer[16];
    ASSERT_TRUE(PumpUntil(
        [&] {
          // The loss is noticed only while the driver receives, so Read has to be called until the
          // event appears.
          Driver().Read(&c.record, buffer, sizeof buffer);
          return CountEvents(PE_PORT_CLOSED) > 0;
        },
        60000));
    PumpPending();
    // The driver may pass through its loss handling twice, from the closed handler and from Read,
    // yet one event is posted.
    EXPECT_EQ(1, CountEvents(PE_PORT_CLOSED)) << "reported once";
    EXPECT_EQ(0, Driver().Read(&c.record, buffer, sizeof buffer));
    EXPECT_EQ(0, c.Write("x"));
    char info[64] = "";
    Driver().ConfigInfo(&c.record, info, sizeof info);
    EXPECT_STREQ("Not connected", info);
    // Closing a channel that is already lost still succeeds.
    EXPECT_EQ(1, Driver().Close(&c.record, 0));
  }
}
