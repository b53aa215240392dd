// Terminals on real channels to the exchange emulator's I/O group, through
// cmdcore, with a console window as their printer.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ivbuffers.h"
#include "ivexchange.h"
#include "ivconsole.h"
#include "ivops.h"
#include "ivterm.h"
#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_dir.h"


// A counted text handed out by the terminal, freed at the end of the scope.
struct TTermText {
  char* text = nullptr;
  ~TTermText() { FreeCounted(text); }
  std::string str() const { return text ? text : ""; }
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppTitle("IVK - Full update");
    folder = NewTestFolder("ivterm");
    ASSERT_EQ(0, CreateConsoleWindow(nullptr, kConsoleIcon, "IVK - Full update", false,
                                     (folder + "\\mml.log").c_str(), &console));
    ASSERT_NE(0, port = emulator.Start());
  }
  void TearDown() override {
    if (terminal) terminal->Release();
    terminal = nullptr;
    if (console) console->Release();
    emulator.Stop();
    ClearBreak();
  }
  // A Sarnex 40 channel takes the target driver's Sarnex 40 prompts.
  NCHANNEL Channel(int usageKind) {
    return SelectMmlChannel(folder, "EXCH1", port, nullptr, usageKind, usageKind == kTargetSarnex40 ? 5 : 0);
  }
  long Open(int usageKind = kTargetRavix11) {
    NCHANNEL channel = Channel(usageKind);
    if (!channel) return -1;
    return OpenMmlTerminalOn(nullptr, channel, console, &terminal);
  }
  // The command's printout, or its failure code in *result.
  std::string Printout(const char* command, long* result = nullptr, long timeoutMs = 30000) {
    long sent = terminal->SendCommand(command);
    if (sent != 0) {
      if (result) *result = sent;
      return "";
    }
    TTermText text;
    long got = terminal->ReceivePrintout(&text.text, timeoutMs);
    if (result) *result = got;
    return text.str();
  }

  TMmlEmulator emulator{IoGroupExchange()};
  int port = 0;
  std::string folder;
  IConsoleWnd* console = nullptr;
  ITerminal* terminal = nullptr;
};
