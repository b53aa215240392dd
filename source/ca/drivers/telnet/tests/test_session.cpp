// The option handler and the session-parameter layer, driven through the
// receive machine byte stream by byte stream, with the channel's properties,
// events and boxes recorded.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "filter.h"
#include "mspbase.h"
#include "protocol.h"
#include "tnproplayer.h"

using namespace telnet;

namespace {

// Takes ints so that values above 127, such as 255, can be written without a narrowing error. Zero
// bytes are kept, because the string is built by length.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back((char)b);
  return s;
}

// SB and SE already include their leading IAC, so a whole sub-negotiation is SB, the option byte,
// its contents and SE.
const std::string IAC = B({255}), SB = B({255, 250}), SE = B({255, 240});

// A layer whose outside world is replaced by recorders: sends, events, boxes and reopen requests
// are collected, and the dialogs return answers set in advance. Properties live in the base
// class's map, so a test can plant them before a receive and read them afterwards.
class TLayer : public TPropertyMapLayer {
 public:
  int SendRaw(const void* data, int length) override {
    sent.append(static_cast<const char*>(data), length);
    // The identifier is held only while its send is running, so the block has to be taken here.
    // After SessionMode returns it is empty again.
    blocksWhileSending.push_back(CommandIdBlock());
    return 1;
  }
  void RequestReopen() override { ++reopens; }
  void SendLayerEvent(int code) override { events.push_back(code); }
  void CopyTerminalType(char* buffer, int size) override { lstrcpynA(buffer, "vt100", size); }

  std::string sent;
  // The identifier block a driver would put ahead of each send.
  std::vector<std::string> blocksWhileSending;
  std::vector<int> events;
  std::vector<std::string> boxes;  // "caption|text"
  int reopens = 0;
  int dialogs = 0;
  // The operator's answers.
  int dialogResult = 1;
  // The operator's two choices in the dialog. {1, 0} asks for the options to be remembered, which
  // sets the use-stored property, and {0, 1} asks for the alarm channel in place of a session.
  TMtspOptions dialogChoice = {0, 0};
  std::map<std::string, std::string> dialogValues;
  std::string askAnswer;
  int askResult = 1;
  std::vector<int> asked;

  bool Has(const GUID& guid) { return props.count(Key(guid)) != 0; }
  // Looks before indexing, because indexing the map with an absent key would create an empty entry
  // and make later Has calls true.
  std::string Prop(const GUID& guid) { return Has(guid) ? props[Key(guid)] : std::string(); }
  // The text of a text property, without its terminator.
  std::string Text(const GUID& guid) { return std::string(Prop(guid).c_str()); }
  void Put(const GUID& guid, const std::string& data) { props[Key(guid)] = data; }
  // Returns -1 when the property is absent or is not 4 bytes long, which keeps "never written"
  // apart from a stored 0 for "not open".
  int AlarmOpenProp() {
    std::string p = Prop(GUID_MSP_ALARM_OPEN);
    return p.size() == 4 ? *reinterpret_cast<const int*>(p.data()) : -1;
  }

  // Feeds the chunks as separate receives and returns the data.
  std::string Receive(const std::vector<std::string>& chunks) {
    TReceiveOptions options = {};
    std::string all;
    for (const std::string& chunk : chunks) {
      // The output buffer is new for each chunk while the receive state lives in the layer. A
      // command cut between two chunks is therefore continued, and only finished data is appended.
      BYTE out[8192];
      int n = RunReceiveMachine(*this, options, reinterpret_cast<const BYTE*>(chunk.data()), (int)chunk.size(), out,
                                0, sizeof out);
      all.append(reinterpret_cast<char*>(out), n);
    }
    return all;
  }
  std::string Receive(const std::string& stream) { return Receive(std::vector<std::string>{stream}); }

 protected:
  void ShowMessage(const char* text, const char* caption) override {
    // The layer has to be marked busy before it shows a box, and the same is expected of the setup
    // dialog below.
    EXPECT_TRUE(Busy());
    // Caption and text are swapped against the parameter order. An entry reads
    // "Error|Authorization failure", and ends in a bare "|" when the box has no text.
    boxes.push_back(std::string(caption) + "|" + text);
  }
  int RunSetupDialog(TSessionParamList& list, TMtspOptions& options) override {
    EXPECT_TRUE(Busy());
    ++dialogs;
    // Must be read before options is overwritten below, as it records what the layer offered as
    // the starting state.
    seenRemember = options.remember;
    // A cancelled dialog leaves the parameter values alone, but the option choices are still
    // handed back. The layer has to go by the result.
    if (dialogResult)
      for (TSessionParam& param : list)
        if (dialogValues.count(param.name.c_str())) param.value = dialogValues[param.name.c_str()].c_str();
    options = dialogChoice;
    return dialogResult;
  }
  int AskText(int mode, char* buffer, int size) override {
    asked.push_back(mode);
    // The buffer is filled even when the answer is a cancel, so a test with askResult 0 shows that
    // the layer ignores text it was not given leave to use.
    lstrcpynA(buffer, askAnswer.c_str(), size);
    return askResult;
  }

 public:
  // Starts at -1 so that a dialog that never ran can be told from one opened with remember at 0.
  int seenRemember = -1;
};

// A marker-format list: {marker, text} pairs.
std::string List(std::initializer_list<std::pair<int, const char*>> items) {
  // Each item is its marker byte followed by the bare text, with neither length nor terminator;
  // the next marker ends it. {0, "A"}, {1, "1"} becomes the four bytes 0, 'A', 1, '1'.
  std::string s;
  for (auto& item : items) {
    s.push_back((char)item.first);
    s += item.second;
  }
  return s;
}

std::string Supported(const std::string& table) { return SB + B({100, 3}) + table + SE; }
std::string SetResult(const std::string& list) { return SB + B({100, 1}) + list + SE; }
std::string Alarm(int sub, const std::string& list) { return SB + B({102, sub}) + list + SE; }

// Marker 0 starts a parameter with its name and marker 1 carries its value. SESSIONID has no
// marker 1 here, so a SET built from this table sends it with an empty value.
const std::string kTable = List({{0, "OUTPUTDEV"}, {1, "PRT1"}, {2, "STR"}, {6, "PRT1"}, {8, ""},
                                 {0, "SESSIONID"}, {2, "INT"}, {4, "1"}, {5, "99"}, {6, "7"}});

std::string SetMessage(const std::string& list) { return SB + B({100, 0}) + list + SE; }

}  // namespace

TEST(Negotiation, AnswersTable) {
  // In the streams 251 is WILL, 252 WONT, 253 DO and 254 DONT. Repeats matter: three WONT ECHO in
  // a row bring a single DO ECHO, while two WILL ECHO bring two answers.
  struct Row {
    const char* name;
    std::string stream;
    std::string replies;
  } rows[] = {
      {"WILL ECHO is accepted", B({255, 251, 1}), B({255, 253, 1})},
      {"WONT ECHO is answered DO ECHO", B({255, 252, 1}), B({255, 253, 1})},
      {"WILL SGA is accepted", B({255, 251, 3}), B({255, 253, 3})},
      {"DO ECHO is refused", B({255, 253, 1}), B({255, 252, 1})},
      {"DO terminal type is accepted", B({255, 253, 24}), B({255, 251, 24})},
      {"DO SGA is accepted", B({255, 253, 3}), B({255, 251, 3})},
      {"DONT terminal type is answered WILL", B({255, 254, 24}), B({255, 251, 24})},
      {"WILL 38 is refused", B({255, 251, 38}), B({255, 254, 38})},
      {"WILL 39 is refused", B({255, 251, 39}), B({255, 254, 39})},
      {"DO 200 is refused", B({255, 253, 200}), B({255, 252, 200})},
      {"DONT 200 is answered WONT", B({255, 254, 200}), B({255, 252, 200})},
      {"WONT 200 is answered DONT", B({255, 252, 200}), B({255, 254, 200})},
      {"an unknown command below 39 is echoed", B({255, 7, 5}), B({255, 7, 5})},
      {"a refusal is asked again only once", B({255, 252, 1, 255, 252, 1, 255, 252, 1}), B({255, 253, 1})},
      {"requests are answered every time", B({255, 251, 1, 255, 251, 1}), B({255, 253, 1, 255, 253, 1})},
      {"DONT 100 is answered WONT", B({255, 254, 100}), B({255, 252, 100})},
      {"WILL 100 gets no answer", B({255, 251, 100, 255, 252, 100}), ""},
      {"an unknown command on 100 is refused", B({255, 7, 100}), B({255, 254, 100})},
      {"DO 101 and WILL 101 get no answer", B({255, 253, 101, 255, 251, 101, 255, 252, 101}), ""},
      {"DONT 101 is answered WONT", B({255, 254, 101}), B({255, 252, 101})},
      {"102 gets no answer", B({255, 253, 102, 255, 254, 102}), ""},
      {"AYT is dropped", B({255, 246}), ""},
  };
  for (const Row& row : rows) {
    // A refusal is remembered, so each row needs a new layer; a shared one would let an earlier
    // WONT silence a later answer.
    TLayer layer;
    layer.Reset();
    EXPECT_EQ("", layer.Receive(row.stream)) << row.name;
    EXPECT_EQ(row.replies, layer.sent) << row.name;
  }
}

TEST(Negotiation, ResetAllowsAskingAgainAfterARefusal) {
  TLayer layer;
  // The first WONT uses up the one repeated request. Only Reset makes the same WONT bring a DO
  // again, and sent is cleared so that just the second answer is compared.
  layer.Receive(B({255, 252, 1}));
  layer.Reset();
  layer.sent.clear();
  layer.Receive(B({255, 252, 1}));
  EXPECT_EQ(B({255, 253, 1}), layer.sent);
}

TEST(Negotiation, DoMmlSetupOffersTheSessionOptions) {
  TLayer layer;
  layer.Receive(B({255, 253, 100}));
  EXPECT_EQ(std::vector<int>{PE_MMLSETUP_SUPPORTED}, layer.events);
  // One DO 100 brings three messages in a fixed order: WILL 100, WILL 102 and then the request for
  // the table of supported parameters.
  EXPECT_EQ(B({255, 251, 100, 255, 251, 102, 255, 250, 100, 2, 255, 240}), layer.sent);
}

TEST(Negotiation, TerminalTypeQuery) {
  struct Row {
    const char* name;
    std::vector<std::string> chunks;
    std::string replies;
  } rows[] = {
      {"whole", {B({255, 250, 24, 1, 255, 240})}, B({255, 250, 24, 0}) + "vt100" + SE},
      {"split in every byte", {B({255}), B({250}), B({24}), B({1}), B({255}), B({240})},
       B({255, 250, 24, 0}) + "vt100" + SE},
      {"an extra byte", {B({255, 250, 24, 1, 7, 255, 240})}, ""},
      {"IS from the server", {B({255, 250, 24, 0, 'x', 255, 240})}, ""},
  };
  for (const Row& row : rows) {
    TLayer layer;
    // Puts "a" before the first chunk and "b" after the last, so that data on both sides of the
    // query must come through in every split. With a single chunk both land in the same string.
    EXPECT_EQ("ab", layer.Receive([&] {
      std::vector<std::string> c = row.chunks;
      c.front() = "a" + c.front();
      c.back() += "b";
      return c;
    }()))
        << row.name;
    EXPECT_EQ(row.replies, layer.sent) << row.name;
  }
}

TEST(SubNegotiation, MalformedOnesLoseNoFollowingData) {
  // The over-long row counts from the opening IAC: 3 bytes and 3997 letters make 4000, the "Z" is
  // still swallowed, and "rest" comes out as data. In the unclosed rows the next command ends the
  // open one, so "junk" is dropped while the command itself is still answered.
  struct Row {
    const char* name;
    std::string stream;
    std::string data;
    std::string replies;
  } rows[] = {
      {"unclosed, then a command", B({255, 250, 24, 1}) + "junk" + B({255, 251, 1}) + "after", "after",
       B({255, 253, 1})},
      {"unclosed, then another one", B({255, 250, 24, 9, 255, 250, 24, 1, 255, 240}) + "x", "x",
       B({255, 250, 24, 0}) + "vt100" + SE},
      {"IAC IAC inside stays inside", B({255, 250, 101, 'a', 255, 255, 'b', 255, 240}) + "y", "y", ""},
      {"IAC IAC outside is one data byte", "a" + B({255, 255}) + "b", "a" + B({255}) + "b", ""},
      {"over-long is cut and the rest is data", B({255, 250, 101}) + std::string(3997, 'q') + "Zrest", "rest", ""},
  };
  for (const Row& row : rows) {
    TLayer layer;
    EXPECT_EQ(row.data, layer.Receive(row.stream)) << row.name;
    EXPECT_EQ(row.replies, layer.sent) << row.name;
    // Checked after every row, because a layer left inside a sub-negotiation would swallow
    // whatever the server sends next.
    EXPECT_FALSE(layer.InSubNegotiation()) << row.name;
  }
}

TEST(SessionSetup, DialogExchangeStoresTheAgreedParameters) {
  TLayer layer;
  layer.Receive(B({255, 253, 100}));
  layer.sent.clear();
  layer.dialogValues["OUTPUTDEV"] = "PRT9";
  layer.dialogChoice = {1, 0};
  // The table arrives in pieces.
  std::string table = Supported(kTable);
  // The first cut falls after the 4 header bytes and marker 0, the second after the 9 letters of
  // OUTPUTDEV. The name thus arrives alone, and the dialog must still open just once.
  layer.Receive({table.substr(0, 5), table.substr(5, 9), table.substr(14)});
  EXPECT_EQ(1, layer.dialogs);
  EXPECT_EQ(0, layer.seenRemember);
  EXPECT_EQ((std::vector<int>{PE_MMLSETUP_SUPPORTED, PE_MMLSETUP_DIALOG_SHOW, PE_MMLSETUP_DIALOG_DONE}),
            layer.events);
  // The answer carries names and values only. OUTPUTDEV has the operator's value, and SESSIONID is
  // sent although it is empty.
  std::string set = SetMessage(List({{0, "OUTPUTDEV"}, {1, "PRT9"}, {0, "SESSIONID"}, {1, ""}}));
  EXPECT_EQ(set, layer.sent);
  EXPECT_EQ(B({1}), layer.Prop(GUID_MSP_USE_STORED));
  // The table is kept in the stored form, ended by 255.
  std::string stored = List({{0, "OUTPUTDEV"}, {1, "PRT1"}, {2, "STR"}, {6, "PRT1"}, {8, ""}, {0, "SESSIONID"},
                             {2, "INT"}, {4, "1"}, {5, "99"}, {6, "7"}}) +
                       IAC;
  EXPECT_EQ(stored, layer.Prop(GUID_MSP_TABLE));
  // The SET has gone out but the server has not accepted it yet, so nothing may be stored as
  // agreed.
  EXPECT_FALSE(layer.Has(GUID_MSP_STORED_OPTIONS));

  layer.Receive(SetResult(List({{0, "RESULTCODE"}, {1, "0"}})));
  // The whole message is kept, framing included, so that it can be sent again byte for byte in a
  // later session.
  EXPECT_EQ(set, layer.Prop(GUID_MSP_STORED_OPTIONS));
  EXPECT_TRUE(layer.boxes.empty());
  EXPECT_EQ(0, layer.reopens);
}

TEST(SessionSetup, StoredOptionsAnswerWithoutTheDialog) {
  TLayer layer;
  std::string stored = SetMessage(List({{0, "OUTPUTDEV"}, {1, "OLD"}}));
  layer.Put(GUID_MSP_STORED_OPTIONS, stored);
  // This flag is what skips the dialog. The stored message is sent as it stands, without being
  // matched to the offered table, and no dialog events are raised.
  layer.Put(GUID_MSP_USE_STORED, B({1}));
  layer.Receive(Supported(kTable));
  EXPECT_EQ(0, layer.dialogs);
  EXPECT_TRUE(layer.events.empty());
  EXPECT_EQ(stored, layer.sent);
}

TEST(SessionSetup, SessionOptionsChangedUsesStoredOptionsOnce) {
  TLayer layer;
  std::string stored = SetMessage(List({{0, "OUTPUTDEV"}, {1, "OLD"}}));
  layer.Put(GUID_MSP_STORED_OPTIONS, stored);
  // No use-stored flag is set here. The mode itself asks for a reopen and allows the stored
  // options to answer one table.
  EXPECT_EQ(1, layer.SessionMode(PROTOCOL_MODE_SESSION_OPTIONS_CHANGED, 0));
  EXPECT_EQ(1, layer.reopens);
  layer.Receive(Supported(kTable));
  EXPECT_EQ(stored, layer.sent);
  EXPECT_EQ(0, layer.dialogs);
  layer.sent.clear();
  // The allowance is used up, so the second table opens the dialog. With a cancel, nothing at all
  // goes to the server.
  layer.dialogResult = 0;
  layer.Receive(Supported(kTable));
  EXPECT_EQ(1, layer.dialogs);
  EXPECT_EQ("", layer.sent);  // cancelled: nothing sent
}

TEST(SessionSetup, DialogChoosingTheAlarmChannelOpensIt) {
  TLayer layer;
  // Puts a command identifier request in force, so the check below also shows that opening the
  // alarm channel sends neither a SET nor a repeated DO 101.
  layer.SessionMode(PROTOCOL_MODE_REQUEST_SESSION_OPTION, 1);
  layer.sent.clear();
  layer.dialogChoice = {0, 1};
  layer.Receive(Supported(kTable));
  EXPECT_EQ(Alarm(0, ""), layer.sent);
}

TEST(SessionSetup, CommandIdentifierFlagFollowsTheSet) {
  TLayer layer;
  EXPECT_EQ(1, layer.SessionMode(PROTOCOL_MODE_REQUEST_SESSION_OPTION, 1));
  layer.sent.clear();
  layer.Receive(Supported(List({{0, "A"}, {1, "1"}})));
  // The request went out once when the mode was set and was cleared from sent. It is repeated
  // after the SET, in that order.
  EXPECT_EQ(SetMessage(List({{0, "A"}, {1, "1"}})) + B({255, 253, 101}), layer.sent);
}

TEST(SessionSetup, SetResults) {
  // Three outcomes are told apart: codes 0, 4 and 11 store the options, codes 5, 6, 7, 9 and 77
  // ask for a reopen, and code 2 or a missing code does neither. An empty box means that none is
  // shown.
  struct Row {
    const char* name;
    std::string list;
    std::string box;
    int reopens;
    bool stored;
  } rows[] = {
      {"ok", List({{0, "RESULTCODE"}, {1, "0"}}), "", 0, true},
      {"busy buffer still stores", List({{0, "RESULTCODE"}, {1, "4"}}), "", 0, true},
      {"no code", List({{0, "OTHER"}, {1, "0"}}), "No RESULTCODE detected|", 0, false},
      {"authorization", List({{0, "RESULTCODE"}, {1, "2"}}), "Error|Authorization failure", 0, false},
      {"device occupied", List({{0, "RESULTCODE"}, {1, "5"}}), "", 1, false},
      {"session id occupied", List({{0, "RESULTCODE"}, {1, "6"}}), "Error|Session Id is occupied", 1, false},
      {"incomplete group", List({{0, "RESULTCODE"}, {1, "11"}}), "Warning|Incomplete CP group", 0, true},
      {"bad parameter", List({{0, "RESULTCODE"}, {1, "7"}, {0, "BADPARAM"}, {1, "OUTPUTDEV=X"}}),
       "Invalid Parameter|OUTPUTDEV=X", 1, false},
      {"rejected", List({{0, "RESULTCODE"}, {1, "9"}}), "Connection Rejected|Illegal combination of options", 1,
       false},
      {"beyond the table", List({{0, "RESULTCODE"}, {1, "77"}}), "Connection Rejected|Fault code 77", 1, false},
  };
  for (const Row& row : rows) {
    TLayer layer;
    // A table has to be answered first, so that there is a sent SET which the result can confirm
    // or reject.
    layer.Receive(Supported(List({{0, "A"}, {1, "1"}})));
    layer.Receive(SetResult(row.list));
    EXPECT_EQ(row.box.empty() ? 0u : 1u, layer.boxes.size()) << row.name;
    // The size check above does not stop the test, so an empty list must be kept from being
    // indexed here.
    if (!row.box.empty() && !layer.boxes.empty()) {
      EXPECT_EQ(row.box, layer.boxes[0]) << row.name;
    }
    EXPECT_EQ(row.reopens, layer.reopens) << row.name;
    EXPECT_EQ(row.stored, layer.Has(GUID_MSP_STORED_OPTIONS)) << row.name;
  }
}

TEST(AlarmChannel, SupportRequestAndOpen) {
  TLayer layer;
  layer.Receive(B({255, 253, 102}));
  EXPECT_EQ(std::vector<int>{PE_ALARMCHANNEL_SUPPORTED}, layer.events);
  // Support alone sends nothing. The open message needs both the server's DO 102 and the user's
  // request, and the second DO below completes the pair.
  EXPECT_EQ("", layer.sent);
  EXPECT_EQ(1, layer.SessionMode(PROTOCOL_MODE_ALARM_CHANNEL, 1));
  layer.Receive(B({255, 253, 102}));
  EXPECT_EQ(Alarm(0, ""), layer.sent);
  layer.Receive(B({255, 252, 102}));
  EXPECT_EQ(PE_ALARMCHANNEL_NOTSUPPORTED, layer.events.back());
  // With support and request both, the table leaves the dialog out.
  layer.Receive(B({255, 253, 102}));
  layer.Receive(Supported(kTable));
  EXPECT_EQ(0, layer.dialogs);
}

TEST(AlarmChannel, OpenResultAndReports) {
  TLayer layer;
  layer.Start(0);
  // Start writes the property as 0; a property that was never written would read as -1.
  EXPECT_EQ(0, layer.AlarmOpenProp());
  layer.Receive(Alarm(1, List({{0, "RESULTCODE"}, {1, "0"}, {0, "SOURCE"}, {1, "BSC1"}, {0, "MISSEDSOURCE"},
                               {1, "BSC2"}})));
  EXPECT_EQ(1, layer.AlarmOpenProp());
  EXPECT_EQ(1, layer.SessionMode(PROTOCOL_MODE_ALARM_CHANNEL, PROTOCOL_MODE_QUERY));
  EXPECT_EQ("BSC1", layer.Text(GUID_MSP_ALARM_SOURCE));
  EXPECT_EQ("BSC2", layer.Text(GUID_MSP_ALARM_MISSED));
  EXPECT_EQ(PE_ALARMCHANNEL_OPENSUCCEEDED, layer.events.back());

  // A null source sends no list at all, and an empty string sends a SOURCE item without a name.
  // Neither may raise a lost-source event, while the heartbeat needs no source.
  struct Row {
    int sub;
    const char* source;
    int event;  // 0: none
  } rows[] = {
      {2, "BSC7", PE_ALARMCHANNEL_LOSTSOURCE},  {3, "BSC8", PE_ALARMCHANNEL_REGAINEDSOURCE},
      {4, "BSC9", PE_ALARMCHANNEL_OUTOFSYNC},   {2, "", 0},
      {2, 0, 0},                                {5, 0, PE_ALARMCHANNEL_HEARTBEAT},
  };
  for (const Row& row : rows) {
    layer.events.clear();
    // A known text is planted before each row, so an unchanged "before" shows that the report
    // property was not touched.
    layer.Put(GUID_MSP_ALARM_REPORT, "before");
    layer.Receive(Alarm(row.sub, row.source ? List({{0, "SOURCE"}, {1, row.source}}) : ""));
    EXPECT_EQ(row.event ? std::vector<int>{row.event} : std::vector<int>{}, layer.events) << row.sub;
    bool reported = row.source && *row.source;
    EXPECT_EQ(reported ? row.source : "before", layer.Text(GUID_MSP_ALARM_REPORT)) << row.sub;
  }
}

TEST(AlarmChannel, FailedOpenClearsTheSourcesAndTellsTheDialogUser) {
  TLayer layer;
  layer.dialogChoice = {0, 1};
  layer.Receive(Supported(kTable));  // asked in the dialog
  // A successful open comes first so that there is a source property for the later failure to
  // remove.
  layer.Receive(Alarm(1, List({{0, "RESULTCODE"}, {1, "0"}, {0, "SOURCE"}, {1, "S"}})));
  EXPECT_TRUE(layer.Has(GUID_MSP_ALARM_SOURCE));
  layer.Receive(Alarm(1, List({{0, "RESULTCODE"}, {1, "3"}})));
  EXPECT_EQ(0, layer.AlarmOpenProp());
  EXPECT_FALSE(layer.Has(GUID_MSP_ALARM_SOURCE));
  EXPECT_FALSE(layer.Has(GUID_MSP_ALARM_MISSED));
  EXPECT_EQ(PE_ALARMCHANNEL_OPENFAILED, layer.events.back());
  // The user asked for the channel in the dialog and is therefore told that it failed. The first
  // failure uses up this notice, though every failure still raises the event.
  ASSERT_EQ(1u, layer.boxes.size());
  EXPECT_EQ("Alarm Channel Error|Server does not support Alarm Channel!", layer.boxes[0]);
  // Told once.
  layer.Receive(Alarm(1, List({{0, "RESULTCODE"}, {1, "3"}})));
  EXPECT_EQ(1u, layer.boxes.size());
  layer.Receive(Alarm(1, ""));
  EXPECT_EQ("No RESULTCODE detected|", layer.boxes.back());
  EXPECT_EQ(PE_ALARMCHANNEL_OPENFAILED, layer.events.back());
}

TEST(SessionModes, Table) {
  // The result and the bytes sent are independent: ending the option returns 0 and still sends
  // DONT 101, while an alarm request returns 1 and sends nothing. Values out of range and the
  // unknown mode 15 return 0 and send nothing.
  struct Row {
    int mode;
    int value;
    int result;
    std::string sent;
  } rows[] = {
      {PROTOCOL_MODE_REQUEST_SESSION_OPTION, 1, 1, B({255, 253, 101})},
      {PROTOCOL_MODE_REQUEST_SESSION_OPTION, 3, 0, ""},
      {PROTOCOL_MODE_OFFER_SESSION_OPTION, 1, 1, B({255, 251, 101})},
      {PROTOCOL_MODE_OFFER_SESSION_OPTION, 0, 0, ""},
      {PROTOCOL_MODE_END_SESSION_OPTION, 5, 0, B({255, 254, 101})},
      {PROTOCOL_MODE_ALARM_CHANNEL, 1, 1, ""},
      {PROTOCOL_MODE_ALARM_CHANNEL, 3, 0, ""},
      {PROTOCOL_MODE_SEND_BYTES, 0, 0, ""},
      {15, 1, 0, ""},
  };
  for (const Row& row : rows) {
    TLayer layer;
    EXPECT_EQ(row.result, layer.SessionMode(row.mode, row.value)) << row.mode << "," << row.value;
    EXPECT_EQ(row.sent, layer.sent) << row.mode << "," << row.value;
  }
  TLayer layer;
  layer.SessionMode(PROTOCOL_MODE_REQUEST_SESSION_OPTION, 1);
  EXPECT_EQ(1, layer.SessionMode(PROTOCOL_MODE_REQUEST_SESSION_OPTION, PROTOCOL_MODE_QUERY));
  // Requesting and offering exclude each other, so the offer switches the earlier request off.
  // Reset then clears the offer as well.
  layer.SessionMode(PROTOCOL_MODE_OFFER_SESSION_OPTION, 1);
  EXPECT_EQ(0, layer.SessionMode(PROTOCOL_MODE_REQUEST_SESSION_OPTION, PROTOCOL_MODE_QUERY));
  EXPECT_EQ(1, layer.SessionMode(PROTOCOL_MODE_OFFER_SESSION_OPTION, PROTOCOL_MODE_QUERY));
  layer.Reset();
  EXPECT_EQ(0, layer.SessionMode(PROTOCOL_MODE_OFFER_SESSION_OPTION, PROTOCOL_MODE_QUERY));
}

TEST(SessionModes, AskedTextsAreSent) {
  TLayer layer;
  // The first byte is the count and is not sent itself. The 255 goes out single, so these bytes
  // bypass the doubling of IAC.
  const BYTE counted[] = {3, 'a', 255, 'c'};
  // The buffer's address travels in the int value argument, which needs a pointer that fits into
  // an int.
  EXPECT_EQ(1, layer.SessionMode(PROTOCOL_MODE_SEND_BYTES, (int)(INT_PTR)counted));
  EXPECT_EQ(B({'a', 255, 'c'}), layer.sent);

  struct Row {
    int mode;
    std::string sent;
  } rows[] = {
      {PROTOCOL_MODE_SEND_COMMAND_ID, SB + B({101}) + "ID42" + SE},
      {PROTOCOL_MODE_OUTPUT_DEVICE, SetMessage(List({{0, "OUTPUTDEV"}, {1, "ID42"}}))},
      {PROTOCOL_MODE_SESSION_ID, SetMessage(List({{0, "SESSIONID"}, {1, "ID42"}}))},
  };
  for (const Row& row : rows) {
    // Runs each prompt once cancelled and once confirmed. SessionMode returns 0 both times, so
    // only the bytes sent tell the two apart.
    for (int ok = 0; ok <= 1; ++ok) {
      TLayer asked;
      asked.askAnswer = "ID42";
      asked.askResult = ok;
      EXPECT_EQ(0, asked.SessionMode(row.mode, 0));
      EXPECT_EQ(std::vector<int>{row.mode}, asked.asked);
      EXPECT_EQ(ok ? row.sent : "", asked.sent) << row.mode;
    }
  }
}

// The identifier typed for mode 10 is held while it goes out, and it makes
// a block only while identifiers are offered; afterwards nothing is held.
TEST(SessionModes, CommandIdentifierIsHeldWhileItIsSent) {
  struct Row {
    int negotiation;  // the mode before, 0 for none
    std::string block;
  } rows[] = {
      {0, ""},
      {PROTOCOL_MODE_OFFER_SESSION_OPTION, SB + B({101}) + "ID42" + SE},
      {PROTOCOL_MODE_REQUEST_SESSION_OPTION, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.negotiation);
    TLayer layer;
    layer.askAnswer = "ID42";
    if (row.negotiation) layer.SessionMode(row.negotiation, 1);
    // Setting the negotiation mode has already sent something. Clearing its entry leaves exactly
    // one block to check, the one taken while the identifier went out.
    layer.blocksWhileSending.clear();
    layer.SessionMode(PROTOCOL_MODE_SEND_COMMAND_ID, 0);
    ASSERT_EQ(1u, layer.blocksWhileSending.size());
    EXPECT_EQ(row.block, layer.blocksWhileSending[0]);
    EXPECT_EQ("", layer.CommandId());
    EXPECT_EQ("", layer.CommandIdBlock());
  }
  // The server's DO 101 turns the offer on as mode 9 does; nothing typed,
  // nothing held.
  TLayer layer;
  layer.Receive(B({255, 253, 101}));
  EXPECT_EQ("", layer.CommandIdBlock());
  layer.askAnswer = "";
  layer.SessionMode(PROTOCOL_MODE_SEND_COMMAND_ID, 0);
  // sent is still empty from the start of this layer, so this also shows that the DO 101 above got
  // no reply.
  EXPECT_EQ("", layer.sent) << "an empty identifier is not sent";
}

TEST(SessionText, DefaultIsEmptyAndTheFormatIsCut) {
  TLayer layer;
  EXPECT_STREQ("", layer.SessionText());
  char text[40];
  FormatSessionText(text, sizeof text, "h", 22, "op", 3, 1);
  EXPECT_STREQ("h:22:op:3:1", text);
  // A buffer of 40 holds 39 characters and the terminator, so a 60-letter host fills it and the
  // remaining fields are lost.
  FormatSessionText(text, sizeof text, std::string(60, 'x').c_str(), 22, "op", 3, 1);
  EXPECT_EQ(std::string(39, 'x'), text);
  // 4294967296 is one more than 32 bits can hold, so the field has to be formatted as a 64-bit
  // number.
  FormatSessionText(text, sizeof text, "host", 65535, "user", 4294967296LL, 12);
  EXPECT_STREQ("host:65535:user:4294967296:12", text);
}

TEST(Trace, RepliesAndReceivedCommandsAreTracedAndShown) {
  TLayer layer;
  TReceiveOptions options = {};
  // With this option the traced commands are written into the received data, ahead of the "x" that
  // followed them. The received command comes first, then all three replies on one line.
  options.showNegotiation = true;
  std::string in = B({255, 253, 100}) + "x";
  BYTE out[4096];
  int n = RunReceiveMachine(layer, options, reinterpret_cast<const BYTE*>(in.data()), (int)in.size(), out, 0,
                            sizeof out);
  std::string shown(reinterpret_cast<char*>(out), n);
  EXPECT_EQ(
      "## RECV: IAC DO MMLSETUP\r\n\r\n## SENT: IAC WILL MMLSETUP IAC WILL ALARMCHANNEL IAC SB MMLSETUP "
      "SENDSUPPORTED IAC SE\r\nx",
      shown);
  // Text that has been shown is removed from the trace, so the next receive does not repeat it.
  EXPECT_TRUE(layer.TraceText().empty());
}
