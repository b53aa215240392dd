// The channel's communication without a window or a frame: the login
// engine's calls are replaced by recording ones, the view and the host
// record what the communication asks of them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "channelcomm.h"
#include "channelhost.h"
#include "channelstate.h"
#include "channelportview.h"
#include "chanrec.h"
#include "enginebench.h"
#include "scriptedlogin.h"
#include "gatekeep.h"
#include "protocol.h"
#include "trmflags.h"

namespace {

// Drives the channel's communication through its whole life, from start and open through session
// options and abort to close and stop, and checks three things at each step: what the login engine
// was asked, what the window and the status bar were told, and which state and diagnostics are
// left. The fixture swaps the program's binding for the scripted calls and puts it back
// afterwards. Answers are set in the global Login, which the scripted calls also write to, so
// tables reset it or clear its lists between rows. The last tests cover the channel file, the
// link's events and a channel given no parts.
HCHANNEL const kChannel = (HCHANNEL)0x5150;
// Both handles are made-up values: the scripted calls ignore the channel handle, and the window is
// only compared with what the start call received.
HWND const kEventWindow = (HWND)0x7170;

// The window as the communication sees it.
class TCommView : public TChannelPortView {
 public:
  HWND EventWindow() override { return kEventWindow; }
  void FocusInput() override { ++focus; }
  void ModeToInputPane() override { ++modeShown; }
  int focus = 0, modeShown = 0;
};

// Keeps the status texts in order; an empty entry is the bar being cleared, so a finished step
// leaves its text followed by an empty string.
class TCommHost : public TChannelHost {
 public:
  void StatusMessage(const char* text) override { status.push_back(text); }
  std::vector<std::string> status;
};

// The bench's channel with a view and a host of the communication's own.
class ChannelCommTest : public ::testing::Test {
 protected:
  // The binding is saved before Bind overwrites it, or TearDown would put the scripted calls back
  // instead of the program's own. Login is global and outlives a test, so it is replaced whole to
  // drop earlier records and answers.
  void SetUp() override {
    saved = Nc;
    Login = TScriptedLogin();
    Login.Bind();
  }
  void TearDown() override { Nc = saved; }
  // Starts from the bench's own parts and replaces just the port view and the host; reply
  // boundaries and port diagnostics are therefore still read from the bench.
  TEngineParts CommParts() {
    TEngineParts given = bench.engine.Parts();
    given.portView = &view;
    given.host = &host;
    return given;
  }

  TNcBinding saved;
  // The number 3 comes back in the tests as the value given to the start call and as #3 in the
  // status texts.
  TEngineBench bench{3};
  TChannelState& state = bench.state;
  ChannelPreferenceSettings& preferences = bench.preferences;
  ChannelLoggingOptions& extra = bench.extra;
  TRecordingPort& port = bench.port;
  TCommView view;
  TCommHost host;
  // Has to follow bench, view and host, since CommParts reads the bench's engine and takes the
  // addresses of the other two while the fixture is being built.
  TEngineParts parts = CommParts();
  TChannelLink link{kChannel, 3, comm};
  TChannelComm comm{kChannel, parts, link};
};

// ------------------------------------------------------- session options

TEST_F(ChannelCommTest, SessionOptionsReachTheLoginEngine) {
  // The lambdas capture nothing, so they convert to plain function pointers and one loop can run
  // them all. Arguments such as 5 and 9 are expected to reach the engine as 1: a switch is passed
  // on as on or off, not as the caller's number.
  const struct {
    const char* name;
    int (*call)(TChannelComm&);
    int code, value;
    int focus;  // the window takes the focus back
  } rows[] = {
      {"query negotiation", [](TChannelComm& c) { return c.Session().GetSessionFlag(); }, PROTOCOL_MODE_SHOW_NEGOTIATION,
       PROTOCOL_MODE_QUERY, 0},
      {"query requested", [](TChannelComm& c) { return c.Session().IsSessionOptionRequested(); },
       PROTOCOL_MODE_REQUEST_SESSION_OPTION, PROTOCOL_MODE_QUERY, 0},
      {"query offered", [](TChannelComm& c) { return c.Session().IsSessionOptionOffered(); },
       PROTOCOL_MODE_OFFER_SESSION_OPTION, PROTOCOL_MODE_QUERY, 0},
      {"negotiation on", [](TChannelComm& c) { return c.Session().SetSessionFlag(5); }, PROTOCOL_MODE_SHOW_NEGOTIATION, 1, 1},
      {"negotiation off", [](TChannelComm& c) { return c.Session().SetSessionFlag(0); }, PROTOCOL_MODE_SHOW_NEGOTIATION, 0, 1},
      {"request", [](TChannelComm& c) { return c.Session().RequestSessionOption(); }, PROTOCOL_MODE_REQUEST_SESSION_OPTION, 1,
       1},
      {"offer", [](TChannelComm& c) { return c.Session().OfferSessionOption(); }, PROTOCOL_MODE_OFFER_SESSION_OPTION, 1, 1},
      {"command id", [](TChannelComm& c) { return c.Session().SendCommandId(); }, PROTOCOL_MODE_SEND_COMMAND_ID, 1, 1},
      {"end", [](TChannelComm& c) { return c.Session().EndSessionOption(); }, PROTOCOL_MODE_END_SESSION_OPTION, 1, 1},
      {"output device", [](TChannelComm& c) { return c.Session().SetOutputDevice(); }, PROTOCOL_MODE_OUTPUT_DEVICE, 1, 1},
      {"options changed", [](TChannelComm& c) { return c.Session().NotifySessionOptions(); },
       PROTOCOL_MODE_SESSION_OPTIONS_CHANGED, 0, 0},
      {"raw log on", [](TChannelComm& c) { return c.Session().SetRawDataLog(9); }, PROTOCOL_MODE_RAW_LOG, 1, 0},
      {"high security off", [](TChannelComm& c) { return c.Session().SetHighSecurity(0); }, PROTOCOL_MODE_HIGH_SECURITY, 0,
       0},
  };
  for (const auto& row : rows) {
    // Cleared for each row, so that a size of 1 below proves a single engine call per method; the
    // expected answer 7 is the script's default modeResult.
    Login.modes.clear();
    view.focus = 0;
    EXPECT_EQ(7, row.call(comm)) << row.name << ": the engine's answer";
    ASSERT_EQ(1u, Login.modes.size()) << row.name;
    EXPECT_EQ(row.code, Login.modes[0].code) << row.name;
    EXPECT_EQ(row.value, Login.modes[0].value) << row.name;
    EXPECT_EQ(row.focus, view.focus) << row.name;
  }
  // Without the login engine's call: nothing to answer, the focus still
  // comes back where it would.
  Nc.CAMode = nullptr;
  // Of the two calls below only the request gives the focus back, so the count ends at 1 although
  // neither reaches an engine.
  view.focus = 0;
  EXPECT_EQ(0, comm.Session().RequestSessionOption());
  EXPECT_EQ(0, comm.Session().GetSessionFlag());
  EXPECT_EQ(1, view.focus);
}

TEST_F(ChannelCommTest, TelnetBytesGoCountedByTheirFirstByte) {
  struct TBytes {
    DWORD length;
    const BYTE* data;
  };
  // The 294 bytes not listed are zero; the array is longer than 256, so the rows with lengths 255
  // and 256 stay inside it.
  const BYTE data[300] = {0xFF, 0xFA, 0x64, 0x02, 0xFF, 0xF0};
  const struct {
    DWORD length;
    const BYTE* data;
    const char* sent;  // null: nothing goes to the engine
  } rows[] = {
      {6, data, "\x06\xFF\xFA\x64\x02\xFF\xF0"},
      {0, data, nullptr},
      {6, nullptr, nullptr},
      {256, data, nullptr},
  };
  for (const auto& row : rows) {
    Login.modes.clear();
    view.focus = 0;
    TBytes bytes{row.length, row.data};
    // Six data bytes go out as seven, the count 6 in front. Length 256 does not fit in one count
    // byte, so it is refused with 0 like an empty or null buffer.
    EXPECT_EQ(row.sent ? 7 : 0, comm.Session().SendTelnetBytes(&bytes)) << row.length;
    // The focus comes back even for the rows where nothing is sent.
    EXPECT_EQ(1, view.focus) << row.length;
    if (!row.sent) {
      EXPECT_TRUE(Login.modes.empty()) << row.length;
      continue;
    }
    ASSERT_EQ(1u, Login.modes.size());
    EXPECT_EQ(PROTOCOL_MODE_SEND_BYTES, Login.modes[0].code);
    EXPECT_EQ(std::string(row.sent, 7), Login.modes[0].bytes);
  }
  // The longest a count byte can say.
  TBytes longest{255, data};
  Login.modes.clear();
  EXPECT_EQ(7, comm.Session().SendTelnetBytes(&longest));
  ASSERT_EQ(1u, Login.modes.size());
  // One count byte of 255 and the 255 data bytes after it.
  EXPECT_EQ(256u, Login.modes[0].bytes.size());
  EXPECT_EQ(0, comm.Session().SendTelnetBytes(nullptr));
}

// ------------------------------------------------------------- opening

TEST_F(ChannelCommTest, StartTellsTheEngineTheWindowAndNumber) {
  EXPECT_EQ(1, comm.StartCommInterface());
  EXPECT_EQ(TChannelComm::CommStarted, comm.CommState());
  EXPECT_EQ(kEventWindow, Login.eventWindow);
  EXPECT_EQ(3u, Login.callerValue);
  // A second start answers 1 without asking the engine again, which is why the call list still
  // holds one entry.
  EXPECT_EQ(1, comm.StartCommInterface()) << "started already";
  EXPECT_EQ(1u, Login.calls.size());
  EXPECT_EQ(0u, comm.DiagnosticFlags());
}

TEST_F(ChannelCommTest, OpenTable) {
  // An asynchronous open that answers 0 is judged by the engine's last error: the two codes that
  // mean the call is unavailable lead to a plain open of the same address, while another code,
  // such as 5, fails the open. A failed open leaves the interface started, and only a refused
  // start leaves it stopped.
  const struct {
    const char* name;
    int start, async, error, open;
    unsigned flags;
    int result, commState;
    std::vector<std::string> calls;
  } rows[] = {
      {"plain", 1, 0, 0, 1, 0, 1, TChannelComm::CommOpen, {"start", "open a"}},
      {"plain refused", 1, 0, 0, 0, 0, 0, TChannelComm::CommStarted, {"start", "open a"}},
      {"start refused", 0, 0, 0, 1, 0, 0, TChannelComm::CommStopped, {"start"}},
      {"async", 1, 1, 0, 1, TChannelComm::OpenAsync, 1, TChannelComm::CommOpening, {"start", "async a"}},
      {"async unknown", 1, 0, COMMERR_NOT_IMPLEMENTED, 1, TChannelComm::OpenAsync, 1, TChannelComm::CommOpen,
       {"start", "async a", "open a"}},
      {"async unsupported", 1, 0, PROTOCOL_ERR_NOT_SUPPORTED, 1, TChannelComm::OpenAsync, 1, TChannelComm::CommOpen,
       {"start", "async a", "open a"}},
      {"async refused", 1, 0, 5, 1, TChannelComm::OpenAsync, 0, TChannelComm::CommStarted, {"start", "async a"}},
  };
  for (const auto& row : rows) {
    // A new object for each row, because the communication state and the diagnostics stay in the
    // object and would carry over.
    TChannelComm fresh(kChannel, parts, link);
    Login = TScriptedLogin();
    Login.startResult = row.start;
    Login.asyncResult = row.async;
    Login.errorCode = row.error;
    Login.openResult = row.open;
    host.status.clear();
    state.stateFlags = 0;
    EXPECT_EQ(row.result, fresh.OpenComm("a", row.flags)) << row.name;
    EXPECT_EQ(row.commState, fresh.CommState()) << row.name;
    EXPECT_EQ(row.calls, Login.calls) << row.name;
    EXPECT_EQ(row.result ? 0u : (unsigned)TChannelComm::DiagComm, fresh.DiagnosticFlags()) << row.name;
    // This holds for the asynchronous row too: the flag is down once OpenComm returns, though the
    // state is still CommOpening.
    EXPECT_EQ(0u, state.stateFlags & CHS_OPENING) << row.name;
    // The status bar says so while it opens, and is cleared after.
    std::vector<std::string> status;
    // A refused start ends before any status text is shown, so that row expects an empty list.
    if (row.start) status = {"Opening communication port of channel #3 ...", ""};
    EXPECT_EQ(status, host.status) << row.name;
  }
}

TEST_F(ChannelCommTest, OpenSetsTheRecordsModesFirstAndOnce) {
  extra.rawData = 1;
  preferences.highSecurity = 2;
  ASSERT_EQ(1, comm.OpenComm("a", 0));
  // Then the driver's receive events, which every channel asks for.
  ASSERT_EQ(3u, Login.modes.size());
  EXPECT_EQ(PROTOCOL_MODE_RAW_LOG, Login.modes[0].code);
  EXPECT_EQ(PROTOCOL_MODE_HIGH_SECURITY, Login.modes[1].code);
  EXPECT_EQ(PROTOCOL_MODE_RECEIVE_EVENTS, Login.modes[2].code);
  EXPECT_EQ(1, Login.modes[2].value);
  // An open channel answers 1 and ignores the new address: neither another open nor another mode
  // call is recorded.
  EXPECT_EQ(1, comm.OpenComm("b", 0)) << "open already";
  EXPECT_EQ((std::vector<std::string>{"start", "open a"}), Login.calls);
  EXPECT_EQ(3u, Login.modes.size());
}

TEST_F(ChannelCommTest, AFailedAbortTellsTheDiagnostics) {
  // The script's default abort answer is 0, which counts as failure. The channel was never started
  // here, yet the abort goes to the engine without a start before it.
  EXPECT_EQ(0, comm.AbortOpenComm(4));
  EXPECT_EQ((std::vector<std::string>{"abort 4"}), Login.calls);
  EXPECT_EQ((unsigned)TChannelComm::DiagComm, comm.DiagnosticFlags());
  EXPECT_EQ((std::vector<int>{0}), port.diagnostics);
  EXPECT_EQ((std::vector<std::string>{"Aborting opening of communication port of channel #3 ...", ""}), host.status);

  // The bit and the records of the failed abort are removed first, so the checks below see the
  // successful one alone.
  comm.ClearDiagnostics(TChannelComm::DiagComm);
  port.diagnostics.clear();
  host.status.clear();
  Login.abortResult = 9;
  // A nonzero answer is passed back unchanged and sets no diagnostic.
  EXPECT_EQ(9, comm.AbortOpenComm(1));
  EXPECT_EQ(0u, comm.DiagnosticFlags());
  EXPECT_TRUE(port.diagnostics.empty());
  EXPECT_EQ(1u, host.status.size()) << "the text stays until the open ends";
}

// ------------------------------------------------------------- closing

TEST_F(ChannelCommTest, CloseTable) {
  // A refused close keeps the channel open and raises the diagnostic; with force the engine's
  // refusal is overridden and the close counts as done. Closing a channel that is not open answers
  // 0 but is no fault, so no diagnostic is set.
  const struct {
    const char* name;
    int commState, closes, force;
    int result, after;
    unsigned diagnostics;
  } rows[] = {
      {"open", TChannelComm::CommOpen, 1, 0, 1, TChannelComm::CommStarted, 0},
      {"opening", TChannelComm::CommOpening, 1, 0, 1, TChannelComm::CommStarted, 0},
      {"refused", TChannelComm::CommOpen, 0, 0, 0, TChannelComm::CommOpen, TChannelComm::DiagComm},
      {"refused but forced", TChannelComm::CommOpen, 0, 1, 1, TChannelComm::CommStarted, 0},
      {"not open", TChannelComm::CommStarted, 1, 0, 0, TChannelComm::CommStarted, 0},
  };
  for (const auto& row : rows) {
    TChannelComm fresh(kChannel, parts, link);
    // The state is set directly, so each row starts where it needs to without running an open.
    fresh.SetCommState(row.commState);
    fresh.SetTerminalEmulation(1);
    state.promptState = 2;
    Login = TScriptedLogin();
    Login.closeResult = row.closes;
    // The bench's view counts over all rows, so each row compares against the count taken here; a
    // result of 1 adds one boundary and 0 adds none.
    int boundaries = bench.view.replyBoundaries;
    EXPECT_EQ(row.result, fresh.CloseComm(row.force, 0)) << row.name;
    // A closed channel's reply document starts anew.
    EXPECT_EQ(boundaries + row.result, bench.view.replyBoundaries) << row.name;
    EXPECT_EQ(row.after, fresh.CommState()) << row.name;
    EXPECT_EQ(row.diagnostics, fresh.DiagnosticFlags()) << row.name;
    // A closed channel forgets its terminal and its prompt.
    EXPECT_EQ(row.result ? 0 : 1, fresh.TerminalEmulation()) << row.name;
    EXPECT_EQ(row.result ? 0 : 2, state.promptState) << row.name;
  }
}

TEST_F(ChannelCommTest, StoppingAnOpenInterfaceClosesThePortFirst) {
  ASSERT_EQ(1, comm.OpenComm("a", 0));
  // Set after the open so that stopping has something to clear: the two port flags must go, while
  // the wish to close the channel must survive.
  state.stateFlags = CHS_PORT_OPEN | CHS_OPENING | CHS_CLOSE_WHEN_CLOSED;
  Login.calls.clear();
  EXPECT_EQ(1, comm.StopCommInterface());
  EXPECT_EQ((std::vector<std::string>{"close forced", "shutdown"}), Login.calls);
  EXPECT_EQ(TChannelComm::CommStopped, comm.CommState());
  EXPECT_EQ((unsigned)CHS_CLOSE_WHEN_CLOSED, state.stateFlags);
  EXPECT_EQ(0, comm.StopCommInterface()) << "stopped already";

  // A shutdown refused leaves the interface started.
  ASSERT_EQ(1, comm.StartCommInterface());
  Login.shutdownResult = 0;
  EXPECT_EQ(0, comm.StopCommInterface());
  EXPECT_EQ(TChannelComm::CommStarted, comm.CommState());
}

// ------------------------------------------------------- channel file

TEST_F(ChannelCommTest, SwitchTextEndsWithinWhatTheModuleGave) {
  // The last byte the module gave is where the terminator goes. SETUP> with its own zero, 7 bytes,
  // stays whole, but ABC without one loses its C and X becomes an empty text. The explicit length
  // 7 keeps that zero in the string.
  const struct {
    std::string property;
    const char* text;  // null: none
  } rows[] = {{"", nullptr}, {std::string("SETUP>\0", 7), "SETUP>"}, {"ABC", "AB"}, {"X", ""}};
  for (const auto& row : rows) {
    Login.property = row.property;
    const char* text = comm.File().ReloadSwitchText();
    if (!row.text) {
      EXPECT_EQ(nullptr, text) << row.property.c_str();
      EXPECT_EQ(nullptr, comm.File().SwitchText());
      continue;
    }
    ASSERT_NE(nullptr, text) << row.property.c_str();
    EXPECT_STREQ(row.text, text);
    EXPECT_EQ(text, comm.File().SwitchText());
  }
  // The last row left an empty but non-null text, so the null pointers below show that a failed
  // reload drops the stored text.
  Nc.GetChannelProp = nullptr;
  EXPECT_EQ(nullptr, comm.File().ReloadSwitchText()) << "the old text goes with the module";
  EXPECT_EQ(nullptr, comm.File().SwitchText());
}

TEST_F(ChannelCommTest, SavingPassesTheFlagsAndTheAnswer) {
  EXPECT_EQ(1, comm.File().SaveChannelFile(2));
  Login.writeResult = 0;
  EXPECT_EQ(0, comm.File().SaveChannelFile(3)) << "a failed write is told";
  // The flags arrive unchanged, and the failed write is recorded as well, since the script notes
  // the flags before it answers.
  EXPECT_EQ((std::vector<unsigned>{2, 3}), Login.writes);
  Nc.WritePropertiesToFile = nullptr;
  EXPECT_EQ(0, comm.File().SaveChannelFile(2));
}

// ------------------------------------------------------- the link's events

TEST_F(ChannelCommTest, TheLinksEventsReachStateAndView) {
  // The events are called through the host interface that the link is given, so no driver or real
  // port change is needed.
  TChannelLinkHost& events = comm;
  state.promptState = 1;
  EXPECT_TRUE(events.LinkReleaseWaits()) << "no prompt yet: the release waits";
  EXPECT_TRUE(state.fTrm & TrmReleaseDeferred);
  state.promptState = 2;
  // Clears the deferred bit set by the first question, so the zero below shows that a release at
  // the prompt sets nothing.
  state.fTrm = 0;
  EXPECT_FALSE(events.LinkReleaseWaits()) << "at the prompt: at once";
  EXPECT_EQ(0u, state.fTrm);

  // TrmPaused is there as a bystander: a login start may clear the two release bits but no other.
  state.fTrm = TrmReleaseDeferred | TrmReleaseAtPrompt | TrmPaused;
  int boundaries = bench.view.replyBoundaries;
  events.LinkLoginStarts(1);
  EXPECT_EQ((unsigned)TrmPaused, state.fTrm) << "a new login cancels a waiting release";
  EXPECT_EQ(boundaries, bench.view.replyBoundaries);
  events.LinkLoginStarts(0);
  EXPECT_EQ(boundaries + 1, bench.view.replyBoundaries) << "a login of flag 0 starts a new reply";

  events.LinkPortStateChanged();
  EXPECT_EQ(1, port.portRefreshes);
}

TEST_F(ChannelCommTest, ATargetProblemIsDescribed) {
  // No size is passed with the buffer, so it has to be large enough for the longest description.
  char text[400];
  EXPECT_EQ(1, comm.DescribeTargetProblem(text));
  EXPECT_STREQ("No target type has been selected.", text);
  // The script's target is empty, so the property call gives 0 bytes and loading stops with the
  // target diagnostic, before the window is told of a mode.
  EXPECT_EQ(0, comm.LoadChannelTarget()) << "no driver named";
  EXPECT_TRUE(comm.DiagnosticFlags() & TChannelComm::DiagTarget);
  EXPECT_EQ(0, view.modeShown);
}

// A channel without view, host, state or settings: neutral parts answer.
TEST_F(ChannelCommTest, NeutralPartsDoNotCrash) {
  // Default parts, with nothing filled in; the link is still the fixture's.
  TEngineParts none;
  TChannelComm bare(kChannel, none, link);
  EXPECT_EQ(1, bare.OpenComm("a", 0));
  EXPECT_EQ(7, bare.Session().SendCommandId());
  EXPECT_EQ(1, bare.CloseComm(0, 0));
  // The 0 is the script's default abort answer, not a sign of the absent parts.
  EXPECT_EQ(0, bare.AbortOpenComm(0));
  // Closing left the interface started, so there is still something to stop and the answer is 1.
  EXPECT_EQ(1, bare.StopCommInterface());
}

}  // namespace
