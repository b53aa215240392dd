// The channel engine's wiring and the neutral answers of the parts left out:
// an engine built without a window, a frame or a link does nothing and
// breaks nothing.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "enginebench.h"
#include "linekinds.h"

namespace {

TEST(ChannelEngine, KeepsItsOwnCopyOfTheParts) {
  TChannelState state;
  TRecordingView view;
  TChannelHost host;
  TChannelSettings settings;
  TScriptLink first, second;
  TRecordingPort port;
  TEngineParts given;
  given.state = &state;
  given.link = &first;
  given.port = &port;
  given.view = &view;
  given.host = &host;
  given.settings = &settings;
  given.number = 7;
  TChannelEngine engine(given);

  // The caller's record may go or change: the engine keeps what it got.
  given.link = &second;
  given.number = 8;
  given.view = nullptr;
  TEngineParts& parts = engine.Parts();
  EXPECT_EQ(&state, parts.state);
  EXPECT_EQ(&first, parts.link);
  EXPECT_EQ(&port, parts.port);
  EXPECT_EQ(&view, parts.view);
  EXPECT_EQ(&host, parts.host);
  EXPECT_EQ(&settings, parts.settings);
  EXPECT_EQ(7, parts.number);
  // Parts not given are the engine's own.
  EXPECT_EQ(&engine.send, parts.send);
  EXPECT_EQ(&engine.receive, parts.lines);
  EXPECT_EQ(&engine.transmitHooks, parts.transmit);
  EXPECT_EQ(&engine.words, parts.words);
  EXPECT_EQ(nullptr, parts.logs);
  EXPECT_EQ(nullptr, parts.scriptUi);

  // Given ones stay, so a test can stand in for an engine it does not test.
  TSender sender;
  TLinePath lines;
  TTransmitHooks transmit;
  TWordSource words;
  given.send = &sender;
  given.lines = &lines;
  given.transmit = &transmit;
  given.words = &words;
  TChannelEngine standIns(given);
  EXPECT_EQ(&sender, standIns.Parts().send);
  EXPECT_EQ(&lines, standIns.Parts().lines);
  EXPECT_EQ(&transmit, standIns.Parts().transmit);
  EXPECT_EQ(&words, standIns.Parts().words);
}

TEST(ChannelEngine, SetLinkSwapsOnlyTheLink) {
  TChannelState state;
  TScriptLink scripted;
  scripted.chunks = {"<"};
  TEngineParts given;
  given.state = &state;
  given.number = 3;
  TChannelEngine engine(given);
  EXPECT_EQ(nullptr, engine.Parts().link);
  engine.SetLink(&scripted);
  ASSERT_EQ(&scripted, engine.Parts().link);
  // The engine reads through the link it was given.
  char read[8] = "";
  EXPECT_EQ(1, engine.Parts().link->Read(read, sizeof read));
  EXPECT_EQ('<', read[0]);
  EXPECT_EQ(&state, engine.Parts().state);
  EXPECT_EQ(3, engine.Parts().number);
  engine.SetLink(nullptr);
  EXPECT_EQ(nullptr, engine.Parts().link);
}

// The state record starts as a new channel window did.
TEST(ChannelEngine, StateStartsAsANewChannel) {
  TChannelState s;
  EXPECT_EQ(0u, s.fTrm);
  EXPECT_EQ(0u, s.stateFlags);
  EXPECT_EQ(TChannelState::ModeBuffered, s.sendMode);
  EXPECT_EQ(1, s.waitPrompt);
  EXPECT_EQ(0, s.promptState);
  EXPECT_EQ(-1, s.lastDelayMinute);
  EXPECT_EQ(nullptr, s.currentSend);
  EXPECT_EQ(nullptr, s.currentReceive);
  EXPECT_EQ(nullptr, s.trafficSetup);
  EXPECT_EQ(nullptr, s.programHandle);
  EXPECT_EQ(0, s.traffic.autoConfirm + s.traffic.pauseError + s.traffic.waitConnect);
}

// The pane as a line sink: lines, flags and the completeness reach it as
// given, in order.
TEST(ChannelEngine, AViewTakesLinesAsASink) {
  TRecordingView view;
  TLineSink& sink = view;
  unsigned header = 1, local = 4 | 0x100;
  sink.Line("HDR EXCH01", header, 1);
  sink.Line("partial", local, 0);
  sink.Prompt();
  sink.PrintoutMarker(1);
  sink.CommandSent("EXDIP");
  ASSERT_EQ(2u, view.shown.size());
  EXPECT_EQ("HDR EXCH01", view.shown[0].line);
  EXPECT_EQ(1u, view.shown[0].flags);
  EXPECT_EQ(1, view.shown[0].complete);
  EXPECT_EQ("partial", view.shown[1].line);
  EXPECT_EQ(0x104u, view.shown[1].flags);
  EXPECT_EQ(0, view.shown[1].complete);
  EXPECT_EQ(1u, header);
}

// Parts left out answer 0, nothing or empty; the plug-ins' consent, which
// nothing withholds, is yes.
TEST(ChannelEngine, LeftOutPartsAnswerNeutrally) {
  TSender send;
  TLinePath lines;
  TTransmitHooks transmit;
  TWordSource words;
  TChannelView view;
  TChannelPort port;
  std::string out = "kept";
  char line[] = "@WAIT 5";
  EXPECT_EQ(0, send.SendLine("EXDIP;", 4, 0, 0));
  EXPECT_EQ(0, send.QueuedCount());
  EXPECT_EQ(0, send.ExecuteAtCommand(line, 0));
  send.ReportScriptError(out, "%s", "error");
  EXPECT_EQ("kept", out);
  EXPECT_EQ(0, lines.WriteLine("x", 0, 1, 0));
  EXPECT_EQ(0, lines.IsPrintoutHeaderLine("HDR x"));
  EXPECT_EQ(nullptr, transmit.Transmission());
  EXPECT_EQ(0, transmit.AutoTransmit(1));
  // Each one's breakpoints are its own.
  TTransmitHooks other;
  transmit.Breakpoints().singleStep = 1;
  EXPECT_EQ(0, other.Breakpoints().singleStep);
  EXPECT_TRUE(transmit.Breakpoints().list.empty());
  EXPECT_TRUE(words.LinkStrings(1).empty());
  EXPECT_TRUE(words.LinkStrings(16).empty());
  char name[40] = "unchanged";
  EXPECT_EQ(0, view.GetChannelName(name));
  EXPECT_STREQ("unchanged", name);
  EXPECT_EQ(0, view.AskConfirm("Continue?"));
  // Without a dialog part the dialog is never open.
  TEngineParts noDialog;
  TransmitDlgOf(noDialog).OpenTransmitDlg();
  EXPECT_EQ(0, TransmitDlgOf(noDialog).TransmitDlgState());
  unsigned type = 0;
  view.Line("nowhere", type, 1);
  TChannelHost host;
  EXPECT_EQ(1, host.PluginsAllowSend("EXDIP;", 4));
  EXPECT_EQ(nullptr, host.EngineOf(1));
  // A port left out is closed, has no driver and keeps no change.
  port.SetPortState(PORT_CONNECTED);
  EXPECT_EQ(PORT_CLOSED, port.PortState());
  EXPECT_EQ(0, port.DriverType() + port.IsConnected() + port.HasWindow());
  port.UpdatePortStateDisplay();
  EXPECT_EQ(0, port.OpenPortForSend()) << "nothing opens";
  EXPECT_EQ(0, port.ShowDiagnostics(1));
  TEngineParts none;
  PortOf(none).SetPortState(PORT_CONNECTED);
  EXPECT_EQ(PORT_CLOSED, PortOf(none).PortState());
  // Without a window: no event window, no dialog, nobody asked.
  TChannelPortView& portView = PortViewOf(none);
  EXPECT_EQ(nullptr, portView.EventWindow());
  EXPECT_EQ(0, portView.HasWindow());
  EXPECT_EQ(0, portView.AskDiagnostics("Tellarc - Channel diagnostics #1", "text"));
  portView.WaitCursor(1);
  portView.CloseLater();
  EXPECT_EQ(0u, StateOf(none).fTrm);
  EXPECT_EQ(0, HostOf(none).IsFrameVisible());
}

// One port part serves every engine: receiving, sending, the transmission
// and the X-modem transfer read and set the same state and driver type.
TEST(ChannelEngine, EveryEngineUsesThePortPart) {
  TEngineBench bench(4);
  bench.Attach();
  EXPECT_EQ(&bench.port, &bench.engine.transmit.Port());

  // Receiving: a port in a transfer hands the read to the view; a prompt
  // connects a released port.
  bench.port.state = PORT_XMODEM;
  bench.link.chunks = {"DATA"};
  bench.Receiving().Receive();
  EXPECT_EQ(1, bench.view.xmodemReads);
  EXPECT_EQ(0, bench.link.reads);
  bench.port.state = PORT_RELEASED;
  bench.link.chunks = {"\r\n<", ""};
  bench.Receiving().Receive();
  bench.Receiving().CheckPendingPrompt();
  EXPECT_EQ(PORT_CONNECTED, bench.port.state);
  ASSERT_FALSE(bench.port.changes.empty());
  EXPECT_EQ(PORT_CONNECTED, bench.port.changes.back());

  // Sending: a command goes at the prompt of a connected port only.
  bench.state.promptState = 2;
  bench.port.state = PORT_CLOSED;
  EXPECT_EQ(0, bench.Send().SendCommand("EXDIP;", SendKindEnter, 1, 0));
  EXPECT_EQ("", bench.link.written);
  bench.port.state = PORT_CONNECTED;
  EXPECT_NE(0, bench.Send().SendCommand("EXDIP;", SendKindEnter, 1, 0));
  EXPECT_EQ("EXDIP;\r", bench.link.written);
  // The driver's type decides the comment syntax for sending and the
  // transmission alike.
  bench.port.driverType = 3;
  EXPECT_NE(0, bench.Send().IsCommentLine("/* note */"));
  EXPECT_NE(0, bench.Driver().IsCommentLine("/* note */"));
  bench.port.driverType = 0;
  EXPECT_EQ(0, bench.Send().IsCommentLine("/* note */"));
  EXPECT_EQ(0, bench.Driver().IsCommentLine("/* note */"));

  // The transfer sets the state the link answers to its switch.
  bench.port.changes.clear();
  std::string folder = NewTestFolder("portpart");
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(1, bench.engine.xmodem.Prepare((folder + "\\in.bin").c_str(), 0));
  bench.engine.xmodem.Begin();
  bench.engine.xmodem.Abort();
  EXPECT_EQ((std::vector<int>{PORT_XMODEM, PORT_CONNECTED}), bench.port.changes);
}

}  // namespace
