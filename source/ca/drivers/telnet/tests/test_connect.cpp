// Opening and closing telnet.prt channels against a peer on 127.0.0.1:
// open texts, asynchronous opening with abort, refused connections and
// connections the peer drops.
#include <gtest/gtest.h>

#include <iphlpapi.h>

#include <vector>

#include "pxtest_answer.h"
#include "pxtest_peer.h"
#include "pxtest_wait.h"
#include "telnetset.h"
#include "tnchannel.h"
#include "tntest.h"

using namespace tntest;

namespace {

std::string HostPortConfig(unsigned port) {
  return "telnet.host=\"127.0.0.1\",telnet.port=\"" + std::to_string(port) + "\"";
}

// A port on 127.0.0.1 where nobody listens.
unsigned ClosedPort() {
  // The number comes from a listener that has just stopped, so a connect to it is refused at once
  // instead of waiting for a timeout.
  TPeer peer;
  unsigned port = peer.Port();
  peer.StopListening();
  return port;
}

// A listener on 127.0.0.1 that holds connects until Release: its backlog
// of one is filled by a connection of the test's own, so the system leaves
// the next connect unanswered until the filler is taken. A connect step
// held there cannot end before the test lets it.
class THeldPeer : public TPeer {
 public:
  THeldPeer() : TPeer(0, 0) {
    // Without a port the filler is not made and held stays false, so a test that asserts Holding()
    // stops before it relies on a connect being held.
    if (!Port()) return;
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = htons((unsigned short)Port());
    filler = socket(AF_INET, SOCK_STREAM, 0);
    // This connect returns without anyone calling Accept, because the system completes it into the
    // backlog. From then on the one place is taken.
    held = connect(filler, (sockaddr*)&address, sizeof address) == 0;
  }
  ~THeldPeer() { closesocket(filler); }
  bool Holding() const { return held; }

  // Takes the filler: a held connect goes through at its next try.
  bool Release() { return Accept() != INVALID_SOCKET; }

  // Whether a connect to this peer is waiting for its answer: the system's
  // connection table has it as sent but unanswered.
  bool ConnectWaiting() const {
    ULONG size = 0;
    std::vector<char> buffer;
    DWORD result;
    // The first call passes no buffer and learns the size. The table can grow between two calls,
    // so the request is repeated until the buffer is large enough.
    while ((result = GetTcpTable((PMIB_TCPTABLE)buffer.data(), &size, FALSE)) == ERROR_INSUFFICIENT_BUFFER)
      buffer.resize(size);
    if (result != NO_ERROR || buffer.empty()) return false;
    const MIB_TCPTABLE* table = (const MIB_TCPTABLE*)buffer.data();
    // The port is stored in network byte order in the low 16 bits, hence the cast before ntohs.
    // The filler goes to the same port but is already established, so the state check leaves it
    // out.
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
      if (table->table[i].dwState == MIB_TCP_STATE_SYN_SENT && ntohs((u_short)table->table[i].dwRemotePort) == Port())
        return true;
    return false;
  }

 private:
  SOCKET filler = INVALID_SOCKET;
  bool held = false;
};

void ExpectError(TChannelUnderTest& channel, int code, int severity, const char* text) {
  // Starts at a value that none of the tests expects, so a severity that was not filled in shows
  // up as a failure.
  int gotSeverity = -1;
  std::string gotText;
  EXPECT_EQ(code, channel.Error(&gotSeverity, &gotText));
  EXPECT_EQ(severity, gotSeverity) << "code " << code;
  EXPECT_EQ(text, gotText) << "code " << code;
}

}  // namespace

TEST(Connect, SynchronousOpenWithHostAndPortText) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, channel.Open(peer.OpenText()));
  EXPECT_EQ(1, channel.State());
  EXPECT_EQ(0, channel.Error());
  // Accepting after the open has returned works because the system completes the connection into
  // the listener's backlog by itself.
  SOCKET s = peer.Accept();
  ASSERT_NE(INVALID_SOCKET, s);

  ASSERT_TRUE(SendAll(s, "hello"));
  EXPECT_EQ("hello", channel.ReadUpTo(5));
  EXPECT_EQ(1, channel.Write("typed"));
  EXPECT_EQ("typed", RecvUpTo(s, 5));

  char info[128];
  ASSERT_EQ(1, Driver().ConfigInfo(&channel.record, info, sizeof info));
  std::string text = info;
  // Only the end of the text, a comma and the port, is compared; the length check demands that
  // something stands in front of it and keeps the subtraction below from wrapping.
  std::string suffix = "," + std::to_string(peer.Port());
  ASSERT_GT(text.size(), suffix.size());
  EXPECT_EQ(suffix, text.substr(text.size() - suffix.size())) << text;

  // The refused second open must leave the first connection alone: the close further down still
  // succeeds and the peer sees the end only then.
  EXPECT_EQ(0, Driver().Open(&channel.record, peer.OpenText().c_str())) << "already open";
  ExpectError(channel, 11, 4, "Channel is not closed");

  EXPECT_EQ(1, Driver().Close(&channel.record, 0));
  EXPECT_EQ(0, channel.State());
  EXPECT_EQ("", RecvUpTo(s, 1)) << "the peer sees the connection end";
  EXPECT_EQ(1, Driver().Close(&channel.record, 0)) << "closing a closed channel";
  // Events arrive through the message queue, so one that was posted wrongly would go unseen if the
  // count were taken without pumping first.
  PumpFor(200);
  EXPECT_EQ(0, CountEventsButReceive()) << "a synchronous open and a close post nothing";
}

TEST(Connect, SynchronousOpenWithConfigurationItems) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  // A null text and an empty one both mean that the stored items name the destination.
  const char* texts[] = {0, ""};
  for (const char* text : texts) {
    TChannelUnderTest channel;
    PutText(channel.Handle(), kProtocolData, 0, HostPortConfig(peer.Port()));
    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(1, Driver().Open(&channel.record, text)) << (text ? "empty text" : "null text");
    EXPECT_NE(INVALID_SOCKET, peer.Accept());
  }
}

TEST(Connect, OpenTextForms) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  unsigned closed = ClosedPort();
  std::string port = std::to_string(peer.Port());
  // configPort is the port stored on the channel. Where the text should win it is the closed port,
  // and where the text should be ignored it is the listener's, so a wrong choice ends in a refused
  // connect. The lengths 80 and 16 are the first that no longer fit Host[80] and TermType[16] with
  // their terminators.
  struct Row {
    const char* name;
    unsigned configPort;
    std::string text;
    const char* termType;
  } rows[] = {
      {"port part 0 keeps the stored port", peer.Port(), "127.0.0.1,0", "dtterm"},
      {"port and terminal type", closed, "127.0.0.1," + port + ",vt100", "vt100"},
      {"empty host part keeps the stored host", closed, "," + port, "dtterm"},
      {"host part of 80 voids the text", peer.Port(), std::string(80, 'q') + "," + std::to_string(closed) + ",vt52",
       "dtterm"},
      {"port beyond 65535 is ignored", peer.Port(), "127.0.0.1,99999999", "dtterm"},
      {"port with letters is ignored", peer.Port(), "127.0.0.1,12a", "dtterm"},
      {"terminal type of 16 is ignored", peer.Port(), "127.0.0.1,0,0123456789abcdef", "dtterm"},
  };
  // In the row with 80 letters the text also names the closed port and vt52. That the open
  // succeeds with dtterm shows that the whole text was dropped and not just its host part.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TChannelUnderTest channel;
    PutText(channel.Handle(), kProtocolData, 0, HostPortConfig(row.configPort));
    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(1, channel.Open(row.text));
    EXPECT_NE(INVALID_SOCKET, peer.Accept());
    // The request is answered in place: the first byte tells the length, 44, and the terminal type
    // comes back as text at offset 4. Zeroing the array first means that a missing answer reads as
    // an empty string.
    BYTE request[44];
    memset(request, 0, sizeof request);
    request[0] = 44;
    ASSERT_EQ(1, Driver().Request(&channel.record, 0, request));
    EXPECT_STREQ(row.termType, (char*)request + 4);
  }
}

TEST(Connect, OpenTextHostSelectsTheHostAddress) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  TChannelUnderTest channel;
  NodeSelectionRecord node;
  memset(&node, 0, sizeof node);
  node.size = sizeof node;
  node.choice = NODE_B;
  strcpy(node.NodeB, "");
  PutProp(channel.Handle(), kNodeSelection, 0, &node, sizeof node);
  ASSERT_TRUE(channel.Start());
  // Stored again after the start, so that the choice is node B right before the open, whatever the
  // start made of the record.
  PutProp(channel.Handle(), kNodeSelection, 0, &node, sizeof node);
  ASSERT_EQ(1, channel.Open(peer.OpenText()));
  // With node B empty the connection would reach the host in any case, so a successful open proves
  // nothing about the choice. The record is read back to see that the open changed it to the host.
  std::string stored = PropOf(channel.Handle(), kNodeSelection, 0);
  ASSERT_EQ(sizeof node, stored.size());
  memcpy(&node, stored.data(), sizeof node);
  EXPECT_EQ((DWORD)NODE_HOST, node.choice);
}

// The node selection record as the other layers store it: size at 0, choice
// at 4, node A at 8 and node B at 88. A node address is reached on port 23,
// the host on the settings' port. In each row only the address the driver
// should take leads to a listener; the others are refused.
TEST(Connect, NodeSelectionChoosesTheAddress) {
  ASSERT_TRUE(Driver().Complete());
  TPeer telnetPort(23);
  // Node addresses are reached on port 23 and nowhere else, so without a listener there the node
  // rows cannot be tested and the test is skipped.
  if (telnetPort.Port() != 23) PX_SKIP_WITHOUT_PEER("port 23 of 127.0.0.1 cannot be listened on here");
  const char* peerAddress = "127.0.0.1";
  const char* elsewhere = "127.0.0.2";
  struct Row {
    const char* what;
    DWORD choice;
    bool toHost;
    const char* nodeA;
    const char* nodeB;
  } rows[] = {
      {"node A", 2, false, peerAddress, elsewhere},
      {"node A empty: the host", 2, true, "", elsewhere},
      {"node B", 3, false, elsewhere, peerAddress},
      {"node B empty: the host", 3, true, elsewhere, ""},
      {"the host", 1, true, elsewhere, elsewhere},
      {"unknown choice: the host", 9, true, elsewhere, elsewhere},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TPeer hostPort;
    TChannelUnderTest channel;
    std::string host = row.toHost ? peerAddress : elsewhere;
    PutText(channel.Handle(), kProtocolData, 0,
            "telnet.host=\"" + host + "\",telnet.port=\"" + std::to_string(hostPort.Port()) + "\"");
    ASSERT_TRUE(channel.Start());
    // Built byte by byte and not through NodeSelectionRecord, so the test pins the stored layout
    // itself: 4 + 4 + 80 + 80 = 168. The zero fill also terminates both addresses, which are
    // copied without their terminator.
    std::string record(168, '\0');
    DWORD size = 168;
    memcpy(&record[0], &size, 4);
    memcpy(&record[4], &row.choice, 4);
    memcpy(&record[8], row.nodeA, strlen(row.nodeA));
    memcpy(&record[88], row.nodeB, strlen(row.nodeB));
    PutProp(channel.Handle(), kNodeSelection, 0, record.data(), (unsigned)record.size());
    // Opened without a text, because a host in the open text would switch the choice to the host
    // and override the row.
    ASSERT_EQ(1, Driver().Open(&channel.record, 0));
    // Which listener got the connection tells a node address from the host; the return value of
    // the open alone does not.
    EXPECT_NE(INVALID_SOCKET, (row.toHost ? hostPort : telnetPort).Accept());
  }
}

TEST(Connect, MissingDestinationFailsWithoutDialogs) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  channel.record.inServer = 1;  // no dialogs of the driver's own
  ASSERT_TRUE(channel.Start());
  EXPECT_EQ(0, Driver().Open(&channel.record, 0));
  EXPECT_EQ(0, channel.State());
  ExpectError(channel, 10039, 4, "Destination address required");
  // The text has a port but an empty host part, so there is still no destination. The asynchronous
  // open fails in the call itself with 0, and therefore no completion event may follow.
  EXPECT_EQ(0, Driver().OpenAsynchronous(&channel.record, ",23"));
  EXPECT_EQ(10039, channel.Error());
  PumpFor(200);
  EXPECT_EQ(0, CountEventsButReceive());
}

TEST(Connect, MissingDestinationIsAskedFor) {
  ASSERT_TRUE(Driver().Complete());
  struct Row {
    int answer;
    int error;
  } rows[] = {{IDCANCEL, 3}, {IDOK, 10039}};  // OK with nothing typed: still no address
  // The two ways out of the dialog must stay distinguishable: cancelling gives the driver's code
  // 3, while confirming without an address gives the Winsock code 10039 that an open without
  // dialogs reports.
  for (const Row& row : rows) {
    TChannelUnderTest channel(7);
    ASSERT_TRUE(channel.Start());
    DialogAnswerer answerer({{row.answer, ""}}, IDCANCEL, "Connecting #7");
    EXPECT_EQ(0, Driver().Open(&channel.record, 0));
    EXPECT_EQ(1u, answerer.Used());
    EXPECT_EQ(0, channel.State());
    EXPECT_EQ(row.error, channel.Error());
  }
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  DialogAnswerer answerer({{IDCANCEL, ""}});
  EXPECT_EQ(0, Driver().Open(&channel.record, 0));
  // A cancel by the user carries severity 0, unlike the failures in these tests, which carry 4.
  ExpectError(channel, 3, 0, "User cancelled operation.");
}

TEST(Connect, LoginDialogArmsTheAnswers) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  TChannelUnderTest channel;
  telnet::TelnetSettings s;
  memset(&s, 0, sizeof s);
  s.size = sizeof s;
  // Port 23 is not where the peer listens; the open text supplies the real port, so these settings
  // matter for the login fields alone.
  s.stream.Port = 23;
  lstrcpyA(s.stream.TermType, "dtterm");
  s.stream.ShowLoginDialog = 1;
  lstrcpyA(s.stream.UserName, "oper");
  s.stream.DetectUser = 1;
  s.stream.DetectPassword = 1;
  lstrcpyA(s.stream.UserPrompt, "login");
  lstrcpyA(s.stream.PasswordPrompt, "password");
  s.stream.AddLF = 1;
  PutProp(channel.Handle(), kTelnetSettings, 0, &s, sizeof s);
  ASSERT_TRUE(channel.Start());
  {
    // Before the first connect the whole dialog comes, though the
    // destination is known.
    DialogAnswerer answerer({{IDOK, ""}}, IDCANCEL, "Connecting");
    ASSERT_EQ(1, channel.Open(peer.OpenText()));
    EXPECT_EQ(1u, answerer.Used());
  }
  SOCKET c = peer.Accept();
  ASSERT_NE(INVALID_SOCKET, c);
  // The prompt is stored as "login" and arrives at the end of a longer text, followed by a colon
  // and a space; it must be recognised there. The 16 bytes read next are 9 for the welcome line
  // and 7 for the prompt.
  ASSERT_TRUE(SendAll(c, "Welcome\r\nlogin: "));
  EXPECT_EQ("Welcome\r\nlogin: ", channel.ReadUpTo(16));
  // Six bytes: the four of the user name and a CR LF. The peer gets them without a Write by the
  // test, so they can only come from the driver's own answer.
  EXPECT_EQ("oper\r\n", RecvUpTo(c, 6));
  ASSERT_TRUE(SendAll(c, "password: "));
  EXPECT_EQ("password: ", channel.ReadUpTo(10));
  EXPECT_EQ("\r\n", RecvUpTo(c, 2));  // nothing was typed in the field
  // Answered once only.
  ASSERT_TRUE(SendAll(c, "login: "));
  EXPECT_EQ("login: ", channel.ReadUpTo(7));
  // Half a second without data from the driver is taken as proof that the repeated prompt stayed
  // unanswered.
  EXPECT_EQ("", RecvUpTo(c, 1, 500));

  // After a connect only the login fields are asked for.
  Driver().Close(&channel.record, 1);
  DialogAnswerer answerer({{IDCANCEL, ""}}, IDCANCEL, "Connecting");
  // Cancelling must fail the open although host and port are known and the peer is listening.
  EXPECT_EQ(0, channel.Open(peer.OpenText()));
  EXPECT_EQ(1u, answerer.Used());
  EXPECT_EQ(3, channel.Error());
}

TEST(Connect, RefusedSynchronousOpen) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  // 10061 is Winsock's code for a refused connection. A synchronous open reports it through its
  // return value and the channel error, so no event is expected afterwards.
  EXPECT_EQ(0, channel.Open("127.0.0.1," + std::to_string(ClosedPort())));
  EXPECT_EQ(0, channel.State());
  ExpectError(channel, 10061, 4, "Connection refused");
  PumpFor(200);
  EXPECT_EQ(0, CountEventsButReceive());
}

TEST(Connect, AsynchronousOpenSucceeds) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, Driver().OpenAsynchronous(&channel.record, peer.OpenText().c_str()));
  // Waits for all three outcomes, so that a wrong one fails the comparison at once instead of
  // running into the time limit.
  EXPECT_EQ((WPARAM)PE_OPEN_SUCCEEDED, WaitForEvent({PE_OPEN_SUCCEEDED, PE_OPEN_FAILED, PE_OPEN_ABORTED}));
  // Stops the test before the first event is accessed in an empty list.
  ASSERT_FALSE(Events().empty());
  EXPECT_EQ((LPARAM)channel.Handle(), Events()[0].second) << "the channel handle in lParam";
  EXPECT_EQ(1, channel.State());
  EXPECT_EQ(0, channel.Error());
  SOCKET s = peer.Accept();
  ASSERT_NE(INVALID_SOCKET, s);
  ASSERT_TRUE(SendAll(s, "async"));
  EXPECT_EQ("async", channel.ReadUpTo(5));
  // Keeps handling messages after the first completion, so that a second one would be counted.
  PumpFor(300);
  EXPECT_EQ(1, CountEvents(PE_OPEN_SUCCEEDED) + CountEvents(PE_OPEN_FAILED) + CountEvents(PE_OPEN_ABORTED));
}

TEST(Connect, AsynchronousOpenToAClosedPortFails) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  // The call returns 1 because the open was started; the refusal comes later as an event. An
  // asynchronous open thus has two ways to fail, and callers have to handle both.
  ASSERT_EQ(1, Driver().OpenAsynchronous(&channel.record, ("127.0.0.1," + std::to_string(ClosedPort())).c_str()));
  EXPECT_EQ((WPARAM)PE_OPEN_FAILED, WaitForEvent({PE_OPEN_SUCCEEDED, PE_OPEN_FAILED, PE_OPEN_ABORTED}));
  EXPECT_EQ(0, channel.State());
  ExpectError(channel, 10061, 4, "Connection refused");
  PumpFor(300);
  EXPECT_EQ(1, CountEventsButReceive());
}

TEST(Connect, AbortRightAfterTheStartReportsOnlyTheAbort) {
  ASSERT_TRUE(Driver().Complete());
  THeldPeer peer;
  ASSERT_TRUE(peer.Holding());
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, Driver().OpenAsynchronous(&channel.record, peer.OpenText().c_str()));
  // State 2 is certain here only because the peer holds the connect. Against a plain listener the
  // open could already be complete.
  EXPECT_EQ(2, channel.State()) << "held: still opening";
  // With the value 0 the abort is accepted at once, but its completion arrives as an event; the
  // state is therefore checked only after the wait.
  EXPECT_EQ(1, Driver().AbortOpen(&channel.record, 0));
  EXPECT_EQ(0, channel.Error());
  // Now the connect can go through. The abort came first, so the outcome must still be reported as
  // aborted and not as a success.
  ASSERT_TRUE(peer.Release());
  EXPECT_EQ((WPARAM)PE_OPEN_ABORTED, WaitForEvent({PE_OPEN_SUCCEEDED, PE_OPEN_FAILED, PE_OPEN_ABORTED}));
  EXPECT_EQ(0, channel.State());
  PumpFor(500);
  EXPECT_EQ(1, CountEventsButReceive()) << "exactly one completion event";
}

TEST(Connect, AbortOpenOutsideAnOpen) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  EXPECT_EQ(0, Driver().AbortOpen(&channel.record, 0));
  ExpectError(channel, 5, 4, "Channel is not being opened");
  // The value that asks for an immediate close makes no difference when nothing is being opened:
  // the same error 5 results.
  EXPECT_EQ(0, Driver().AbortOpen(&channel.record, 1));
  EXPECT_EQ(5, channel.Error());
}

TEST(Connect, AbortWithValueClosesAndAnOpenWhilePendingIsRefused) {
  ASSERT_TRUE(Driver().Complete());
  THeldPeer held;
  ASSERT_TRUE(held.Holding());
  TPeer peer;
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, Driver().OpenAsynchronous(&channel.record, held.OpenText().c_str()));
  // Aimed at a peer that would accept, so the refusal can only come from the pending open. Error 4
  // is set and the pending open goes on, as state 2 below shows.
  EXPECT_EQ(0, Driver().Open(&channel.record, peer.OpenText().c_str()));
  EXPECT_EQ(4, channel.Error()) << "an open is pending";
  ASSERT_EQ(2, channel.State());
  // State 2 is set before the connect is known to have begun. Waiting for the unanswered connect
  // in the system's table makes sure that the abort meets the worker inside it.
  ASSERT_TRUE(PumpUntil([&] { return held.ConnectWaiting(); }, 60000)) << "the connect never started";
  // The value 1 closes the channel within the call, so the state is 0 before any message is
  // handled and while the peer still holds the connect.
  EXPECT_EQ(1, Driver().AbortOpen(&channel.record, 1));
  EXPECT_EQ(0, channel.State()) << "closed at once, while the connect is still held";
  ASSERT_TRUE(held.Release());
  // The event is still owed after the immediate close, and exactly one completion may arrive even
  // though the held connect has been let through.
  EXPECT_EQ((WPARAM)PE_OPEN_ABORTED, WaitForEvent({PE_OPEN_SUCCEEDED, PE_OPEN_FAILED, PE_OPEN_ABORTED}));
  PumpFor(300);
  EXPECT_EQ(1, CountEvents(PE_OPEN_SUCCEEDED) + CountEvents(PE_OPEN_FAILED) + CountEvents(PE_OPEN_ABORTED));
  EXPECT_EQ(0, channel.State());
  // The channel opens again afterwards.
  EXPECT_EQ(1, channel.Open(peer.OpenText()));
  EXPECT_NE(INVALID_SOCKET, peer.Accept());
}

// Shutdown stops a held connect: the worker ends by itself within the
// shutdown and reports the abort, nothing comes after, and the driver's
// socket is gone, so the peer never gets the connection once it would let
// it through.
TEST(Connect, ShutdownDuringAnAsynchronousOpen) {
  ASSERT_TRUE(Driver().Complete());
  // Repeated with a new peer and channel, as the order in which the worker and the shutdown
  // proceed can differ from run to run.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    THeldPeer peer;
    ASSERT_TRUE(peer.Holding());
    TChannelUnderTest channel;
    ASSERT_TRUE(channel.Start());
    ASSERT_EQ(1, Driver().OpenAsynchronous(&channel.record, peer.OpenText().c_str()));
    EXPECT_EQ(2, channel.State());
    // The shutdown must find the worker inside the held connect, which
    // only the shutdown's own step can end before the worker is given up.
    ASSERT_TRUE(PumpUntil([&] { return peer.ConnectWaiting(); }, 60000)) << "the connect never started";
    channel.Stop();
    // Handles what is queued and does not wait for more, so the abort is counted only if it was
    // posted before Stop returned.
    PumpPending();
    EXPECT_EQ(1, CountEvents(PE_OPEN_ABORTED)) << "the worker reported its end before the shutdown returned";
    EXPECT_EQ(1, CountEventsButReceive());
    ASSERT_TRUE(peer.Release());
    // Release has emptied the backlog, so a connect that was still alive would get in at its next
    // try. Three seconds without a connection show that the driver's socket is gone.
    EXPECT_EQ(INVALID_SOCKET, peer.Accept(3000)) << "the held connect went through after the shutdown";
    PumpPending();
    EXPECT_EQ(1, CountEventsButReceive()) << "nothing after the shutdown";
  }
}

TEST(Connect, PeerClosingReportsPortClosedOnce) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  // The peer's end can reach the driver as an orderly close or as a connection reset. Both must
  // lead to the same single event, state and error.
  bool resets[] = {false, true};
  for (bool reset : resets) {
    SCOPED_TRACE(reset ? "reset" : "orderly close");
    TChannelUnderTest channel;
    ASSERT_TRUE(channel.Start());
    ASSERT_EQ(1, channel.Open(peer.OpenText()));
    SOCKET s = peer.Accept();
    ASSERT_NE(INVALID_SOCKET, s);
    PumpFor(100);
    if (reset)
      Abort(s);
    else
      closesocket(s);
    ASSERT_EQ((WPARAM)PE_PORT_CLOSED, WaitForEvent({PE_PORT_CLOSED}));
    EXPECT_EQ((LPARAM)channel.Handle(), Events().back().second);
    EXPECT_EQ(0, channel.State());
    // A loss sets code 2 with an empty text, unlike a failed open, which describes its error.
    ExpectError(channel, 2, 4, "");
    // Once the loss is reported, writing and reading return 0 instead of waiting or reaching for
    // the old socket.
    EXPECT_EQ(0, channel.Write("late"));
    char buffer[16];
    EXPECT_EQ(0, Driver().Read(&channel.record, buffer, sizeof buffer));
    // A long second look, because a further notice for the same socket could arrive after the
    // first event and must not be reported again.
    PumpFor(1000);
    EXPECT_EQ(1, CountEvents(PE_PORT_CLOSED));
    // Closing after a loss still succeeds, so a caller need not know whether the peer was quicker.
    EXPECT_EQ(1, Driver().Close(&channel.record, 0));
  }
}

TEST(Connect, ReopenAfterLossIsNotDisturbedByOldNotifications) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Each round ends with a genuine close event; left in the list, it would spoil the count of
    // zero in the next round.
    Events().clear();
    ASSERT_EQ(1, channel.Open(peer.OpenText()));
    SOCKET s = peer.Accept();
    ASSERT_NE(INVALID_SOCKET, s);
    // Close and open again at once, before the old socket's notifications
    // have been handled.
    closesocket(s);
    // Sleep and not PumpFor: the close notice has time to reach the queue but must stay there
    // unhandled until the channel has been reopened.
    Sleep(200);
    EXPECT_EQ(1, Driver().Close(&channel.record, 0));
    ASSERT_EQ(1, channel.Open(peer.OpenText()));
    SOCKET second = peer.Accept();
    ASSERT_NE(INVALID_SOCKET, second);
    // Only now are the old socket's notices handled, with the new connection already open. One
    // taken for the new socket would show as a close event or as state 0.
    PumpFor(500);
    EXPECT_EQ(0, CountEvents(PE_PORT_CLOSED));
    EXPECT_EQ(1, channel.State());
    ASSERT_TRUE(SendAll(second, "ok"));
    EXPECT_EQ("ok", channel.ReadUpTo(2));
    closesocket(second);
    // The counterpart to the check above: the close of the current socket must still be reported,
    // so ignoring old notices must not go so far as to drop new ones.
    ASSERT_EQ((WPARAM)PE_PORT_CLOSED, WaitForEvent({PE_PORT_CLOSED}));
  }
}

// The channels of one thread share one hidden window: each gets the
// notifications of its own socket only.
TEST(Connect, ChannelsOfOneThreadKeepTheirNotificationsApart) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  TChannelUnderTest first, second;
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  ASSERT_EQ(1, first.Open(peer.OpenText()));
  // Accepted before the second channel opens, so that it is certain which socket belongs to which
  // channel.
  SOCKET toFirst = peer.Accept();
  ASSERT_EQ(1, second.Open(peer.OpenText()));
  SOCKET toSecond = peer.Accept();
  ASSERT_NE(INVALID_SOCKET, toFirst);
  ASSERT_NE(INVALID_SOCKET, toSecond);
  ASSERT_TRUE(SendAll(toFirst, "for the first"));
  ASSERT_TRUE(SendAll(toSecond, "for the second"));
  // Both texts are already under way when the first channel reads, so data handed to the wrong
  // channel would show in one of the two comparisons.
  EXPECT_EQ("for the first", first.ReadUpTo(13));
  EXPECT_EQ("for the second", second.ReadUpTo(14));
  ASSERT_EQ(1, second.Write("from the second"));
  EXPECT_EQ("from the second", RecvUpTo(toSecond, 15));

  closesocket(toFirst);
  ASSERT_EQ((WPARAM)PE_PORT_CLOSED, WaitForEvent({PE_PORT_CLOSED}));
  // The handle in lParam is how the receiver tells which of the channels on the thread was closed.
  EXPECT_EQ((LPARAM)first.Handle(), Events().back().second);
  PumpFor(500);
  EXPECT_EQ(1, CountEvents(PE_PORT_CLOSED)) << "the second channel's socket is still open";
  EXPECT_EQ(0, first.State());
  EXPECT_EQ(1, second.State());
  ASSERT_TRUE(SendAll(toSecond, "still here"));
  EXPECT_EQ("still here", second.ReadUpTo(10));

  // Removes the first channel's close event, so that the wait below cannot be satisfied by it.
  Events().clear();
  closesocket(toSecond);
  ASSERT_EQ((WPARAM)PE_PORT_CLOSED, WaitForEvent({PE_PORT_CLOSED}));
  EXPECT_EQ((LPARAM)second.Handle(), Events().back().second);
  EXPECT_EQ(0, second.State());
}

// One channel ended while the other lives, or the other started only after
// the first ended: the remaining or new channel still hears its peer close.
TEST(Connect, ChannelAfterAnotherEndedGetsItsNotifications) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  for (bool overlapping : {true, false}) {
    SCOPED_TRACE(overlapping ? "started while the other lived" : "started after the other ended");
    // Both objects exist from the beginning; what differs between the rounds is whether the later
    // channel's Start comes before or after the other's Stop.
    TChannelUnderTest ended, later;
    ASSERT_TRUE(ended.Start());
    ASSERT_EQ(1, ended.Open(peer.OpenText()));
    ASSERT_NE(INVALID_SOCKET, peer.Accept());
    if (overlapping) {
      ASSERT_TRUE(later.Start());
    }
    EXPECT_EQ(1, Driver().Close(&ended.record, 0));
    // If stopping one channel took away the window that the channels of a thread share, the later
    // channel would open but not hear its peer close.
    ended.Stop();
    if (!overlapping) {
      ASSERT_TRUE(later.Start());
    }
    ASSERT_EQ(1, later.Open(peer.OpenText()));
    SOCKET s = peer.Accept();
    ASSERT_NE(INVALID_SOCKET, s);
    closesocket(s);
    ASSERT_EQ((WPARAM)PE_PORT_CLOSED, WaitForEvent({PE_PORT_CLOSED}));
    EXPECT_EQ((LPARAM)later.Handle(), Events().back().second);
    EXPECT_EQ(0, later.State());
  }
}

// Waits, without handling them, until the driver's socket notices queued
// for this thread include a close; they stay queued in their order.
bool WaitQueuedClose() {
  std::vector<MSG> taken;
  bool closed = false;
  // The unsigned difference stays right when the tick count wraps to zero. The loop gives up after
  // ten seconds, and the function then returns false.
  for (DWORD start = GetTickCount(); !closed && GetTickCount() - start < 10000;) {
    MSG m;
    // The notices are removed, because a peek that left them queued would return the first one
    // again and not reach a close behind it.
    if (PeekMessageA(&m, nullptr, telnet::WM_TELNET_SOCKET, telnet::WM_TELNET_SOCKET, PM_REMOVE)) {
      taken.push_back(m);
      closed = WSAGETSELECTEVENT(m.lParam) == FD_CLOSE;
    } else {
      // Wakes for a newly posted message and otherwise after 10 ms, so the loop neither spins nor
      // sleeps past its time limit by much.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
    }
  }
  // Posted again with the same window and parameters, in the order taken, also when no close was
  // found; the driver later handles them as if they had not been touched.
  for (const MSG& m : taken) PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
  return closed;
}

// Notifications still queued for a closed socket of one channel do not
// reach another channel whose new socket may have the same handle value.
TEST(Connect, OldNotificationsOfOneChannelDoNotReachAnother) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  TChannelUnderTest first, second;
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Events().clear();
    ASSERT_EQ(1, first.Open(peer.OpenText()));
    SOCKET s = peer.Accept();
    ASSERT_NE(INVALID_SOCKET, s);
    closesocket(s);
    // Without a close notice in the queue the round would prove nothing, so its arrival is awaited
    // and not assumed after a fixed pause.
    ASSERT_TRUE(WaitQueuedClose());
    // Closed without the notifications being handled, and its socket's
    // handle free for the next connection.
    EXPECT_EQ(1, Driver().Close(&first.record, 0));
    // The system may give this socket the handle value just freed, and then the queued close of
    // the first channel carries the same number as the second channel's live socket.
    ASSERT_EQ(1, second.Open(peer.OpenText()));
    SOCKET other = peer.Accept();
    ASSERT_NE(INVALID_SOCKET, other);
    PumpFor(500);
    // A notice matched by socket handle alone could close the second channel here; state 1 and the
    // text read below show that it is still connected.
    EXPECT_EQ(0, CountEvents(PE_PORT_CLOSED));
    EXPECT_EQ(1, second.State());
    ASSERT_TRUE(SendAll(other, "ok"));
    EXPECT_EQ("ok", second.ReadUpTo(2));
    // The driver's side is closed before the peer's, so the end of this connection is not reported
    // as a loss in the next round.
    EXPECT_EQ(1, Driver().Close(&second.record, 0));
    closesocket(other);
  }
}
