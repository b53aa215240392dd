// The SMTP client against a scripted peer on 127.0.0.1: the fixed
// dialogue, transparency of the body, the replies that end it, a silent
// server; and the mail actions with the settings in the registry.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <string>
#include <thread>
#include <vector>

#include "kvsmtp.h"
#include "monitorhost.h"
#include "qvevents.h"
#include "qvmail.h"

namespace {

// A peer that greets, then after each command answers with the next reply
// of its script; after "354" it reads the mail up to the end marker. An
// empty greeting keeps it silent. Everything received is kept.
class ScriptedPeer {
 public:
  ScriptedPeer(std::string greeting, std::vector<std::string> replies)
      : greeting(std::move(greeting)), replies(std::move(replies)) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, so the system picks a free one and getsockname reads it back for the
    // test. Listening begins before the thread starts, so a client can connect as soon as the
    // constructor returns.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(listener, (sockaddr*)&address, sizeof address);
    int size = sizeof address;
    getsockname(listener, (sockaddr*)&address, &size);
    port = ntohs(address.sin_port);
    listen(listener, 1);
    worker = std::thread([this] { Serve(); });
  }
  ~ScriptedPeer() {
    // Closing the listener first releases a worker still waiting in accept, so the join ends even
    // when no client ever came. If one did connect, its end must be closed by now, or the join
    // would wait for it.
    closesocket(listener);
    if (worker.joinable()) worker.join();
    WSACleanup();
  }
  // Waits for the client's end (the connection closed).
  std::string Received() {
    // The join is also what makes the text complete and free to read, since the worker appends to
    // it. The client must have closed its connection first, hence the inner scopes around the
    // clients in the tests.
    if (worker.joinable()) worker.join();
    return received;
  }
  unsigned short port = 0;

 private:
  void Serve() {
    // One connection is served per peer, so a test that sends two mails needs two peers.
    SOCKET peer = accept(listener, nullptr, nullptr);
    if (peer == INVALID_SOCKET) return;
    if (!greeting.empty()) Say(peer, greeting);
    std::string ending = "\r\n";
    for (const std::string& reply : replies) {
      if (!ReadUntil(peer, ending)) break;
      Say(peer, reply);
      // With the accepting script the fourth reply is "354 go on", so the fifth read runs to the
      // lone dot that ends the mail. "250 queued" then sets the ending back to a plain line end
      // for QUIT.
      ending = reply.compare(0, 3, "354") == 0 ? "\r\n.\r\n" : "\r\n";
    }
    // The dialogue is text without zero bytes, so this ending is not met and the read goes on
    // until the client closes.
    ReadUntil(peer, std::string(1, '\0'));  // the rest, to the close
    closesocket(peer);
  }
  void Say(SOCKET peer, const std::string& text) { send(peer, text.data(), (int)text.size(), 0); }
  int ReadUntil(SOCKET peer, const std::string& ending) {
    // Only bytes that arrive during this call are matched, so an earlier command's line end cannot
    // satisfy it. A command split over several receives is still recognised, because the part is
    // rebuilt from this offset each time.
    size_t from = received.size();
    char buffer[4096];
    for (;;) {
      std::string part = received.substr(from);
      if (part.size() >= ending.size() && part.compare(part.size() - ending.size(), ending.size(), ending) == 0)
        return 1;
      int got = recv(peer, buffer, sizeof buffer, 0);
      if (got <= 0) return 0;
      received.append(buffer, got);
    }
  }
  std::string greeting;
  std::vector<std::string> replies;
  SOCKET listener;
  std::thread worker;
  std::string received;
};

const std::vector<std::string> Accepting = {"250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go on\r\n",
                                            "250 queued\r\n", "221 bye\r\n"};

// The body is inserted as given, so a caller expecting doubled dots has to pass them doubled. A
// line end and an empty line always stand between the body and the final dot, even for an empty
// body.
std::string Dialogue(const std::string& to, const std::string& subject, const std::string& body) {
  return "HELO " + std::string(KvSmtpClient::HeloLiteral) + "\r\nMAIL FROM: Tellarc\r\nRCPT TO: " + to +
         "\r\nDATA\r\nFrom: Tellarc\r\nSubject: " + subject +
         "\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + body +
         "\r\n\r\n.\r\nQUIT\r\n";
}

TEST(Smtp, TheFixedDialogueAndItsOutcome) {
  // The variants differ from the accepting script only at the end. Without the QUIT reply the peer
  // reads on in silence, and the mail still counts as sent. The refused script stops at its third
  // reply, so neither DATA nor QUIT may appear in what was sent.
  std::vector<std::string> badQuit = Accepting, noQuit = Accepting, refused = Accepting;
  badQuit.back() = "500 what\r\n";
  noQuit.pop_back();
  refused.resize(3);
  refused[2] = "550 no such user\r\n";
  struct {
    const char* name;
    std::string greeting;
    std::vector<std::string> replies;
    const char* body;
    int result;
    std::string status, sent;
  } cases[] = {
      {"accepted", "220 mail ready\r\n", Accepting, "line 1\r\nline 2", 1, "No Error",
       Dialogue("ops@example.org", "Alarm", "line 1\r\nline 2")},
      {"220 anywhere in the greeting", "421-busy 220 later\r\n", Accepting, "x", 1, "No Error",
       Dialogue("ops@example.org", "Alarm", "x")},
      {"a bad QUIT reply", "220 ok\r\n", badQuit, "x", 1, "No Error", Dialogue("ops@example.org", "Alarm", "x")},
      {"no QUIT reply", "220 ok\r\n", noQuit, "x", 1, "No Error", Dialogue("ops@example.org", "Alarm", "x")},
      {"dot lines doubled", "220 ok\r\n", Accepting, ".\r\n.x\r\nmid.dle\n.", 1, "No Error",
       Dialogue("ops@example.org", "Alarm", "..\r\n..x\r\nmid.dle\n..")},
      {"an empty body", "220 ok\r\n", Accepting, "", 1, "No Error", Dialogue("ops@example.org", "Alarm", "")},
      {"RCPT refused, no QUIT", "220 ok\r\n", refused, "x", 0, "Received:550 no such user\r\n",
       "HELO " + std::string(KvSmtpClient::HeloLiteral) + "\r\nMAIL FROM: Tellarc\r\nRCPT TO: ops@example.org\r\n"},
      {"a refused greeting", "554 go away\r\n", {}, "x", 0, "Received:554 go away\r\n", ""},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer(c.greeting, c.replies);
    int result;
    std::string status;
    {
      // The inner scope closes the client before the peer is asked for its text, and the status is
      // copied into a string that outlives the client.
      KvSmtpClient client("127.0.0.1", peer.port);
      result = client.SendMail("Tellarc", "ops@example.org", "Alarm", c.body);
      status = client.Status();
    }
    EXPECT_EQ(c.result, result) << c.name;
    EXPECT_EQ(c.status, status) << c.name;
    EXPECT_EQ(c.sent, peer.Received()) << c.name;
  }
}

TEST(Smtp, ASilentServerIsLeftAfterTheBound) {
  ScriptedPeer peer("", {});
  // The client is declared after the peer and so is destroyed first. That closes the connection
  // and lets the peer's destructor finish its join.
  KvSmtpClient client("127.0.0.1", peer.port, 300);
  DWORD start = GetTickCount();
  EXPECT_EQ(0, client.SendMail("Tellarc", "a@b", "s", "b"));
  EXPECT_STREQ("Received:none", client.Status());
  // Far below a test's deadline, whatever the machine's speed.
  EXPECT_LT(GetTickCount() - start, 20000u);
}

TEST(Smtp, NoServerLeavesTheStatusAlone) {
  unsigned short port;
  {
    // Opening and closing a peer yields a port number that was free a moment ago and has no
    // listener now.
    ScriptedPeer closed("", {});
    port = closed.port;
  }  // listener closed: the port refuses
  struct {
    const char* host;
  } cases[] = {{"127.0.0.1"}, {"no-such-host.invalid"}};
  // The first host refuses the connection and the second cannot be resolved, as .invalid is a
  // reserved name. In both cases the status still reads "No Error", so failure shows only in the
  // result of SendMail.
  for (const auto& c : cases) {
    KvSmtpClient client(c.host, port, 2000);
    EXPECT_EQ(0, client.SendMail("Tellarc", "a@b", "s", "b")) << c.host;
    EXPECT_STREQ("No Error", client.Status()) << c.host;
  }
}

TEST(Smtp, LongTextsGoWhole) {
  ScriptedPeer peer("220 ok\r\n", Accepting);
  // At 70000 bytes the body is far larger than the peer's 4096-byte buffer, so it arrives in many
  // pieces and must still be found unbroken, followed by the end marker.
  std::string body(70000, 'a');
  {
    KvSmtpClient client("127.0.0.1", peer.port);
    EXPECT_EQ(1, client.SendMail("Tellarc", "a@b", "s", body.c_str()));
  }
  EXPECT_NE(std::string::npos, peer.Received().find(body + "\r\n\r\n.\r\n"));
}

// ------------------------------------------------------- the mail actions

TEST(GsmRecipient, AliasRules) {
  struct {
    const char *alias, *number, *expected;
  } cases[] = {
      {"#@sms.example.org", "0171234", "0171234@sms.example.org"},
      {"", "0171234", "0171234"},
      {"gateway@sms.example.org", "0171234", "gateway@sms.example.org"},
      {"#.#@x", "12", "12.#@x"},
  };
  // The number replaces only the first #, so "#.#@x" with 12 gives "12.#@x". An alias without # is
  // used whole and the number is dropped; an empty alias gives the number alone.
  for (const auto& c : cases) EXPECT_EQ(c.expected, QvGsmRecipient(c.alias, c.number)) << c.alias;
}

const char kKey[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\Monitor";

class MailActions : public ::testing::Test {
 protected:
  void SetUp() override {
    monitorhost::Start();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
  }
  void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey); }
};

TEST_F(MailActions, MailAndTextMessageGoToTheirServers) {
  QvEvent3 event;
  event.SetChannel(2);
  QvAction10 mail;
  mail.receiver.Assign("ops@example.org");
  mail.title.Assign("Alarm");
  mail.format.Assign("on channel <%channelnr%>");
  // Runs before any settings are written, so the action has no server and must return 0.
  EXPECT_EQ(0, mail.Execute(event)) << "not configured";

  ScriptedPeer server("220 ok\r\n", Accepting);
  // The action takes its server from the registry, so storing the peer's port is what leads it to
  // this peer.
  ASSERT_EQ(1, WriteSmtpSettings("127.0.0.1", server.port));
  EXPECT_EQ(1, mail.Execute(event));
  // The event was given channel 2, so the placeholder in the format must arrive as that number.
  EXPECT_EQ(Dialogue("ops@example.org", "Alarm", "on channel 2"), server.Received());

  ScriptedPeer gateway("220 ok\r\n", Accepting);
  ASSERT_EQ(1, WriteGsmSettings("#@sms.example.org", "127.0.0.1", gateway.port));
  QvAction11 text;
  text.number.Assign("0171234");
  text.title.Assign("Alarm");
  text.format.Assign("ch <%channelnr%>");
  EXPECT_EQ(1, text.Execute(event));
  // The recipient joins the action's number and the stored alias: 0171234 takes the place of # in
  // "#@sms.example.org".
  EXPECT_EQ(Dialogue("0171234@sms.example.org", "Alarm", "ch 2"), gateway.Received());
}

}  // namespace
