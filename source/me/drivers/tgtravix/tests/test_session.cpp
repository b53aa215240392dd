// tgtravix on the whole stack: the login engine over telnet.prt to the MML
// exchange emulator on 127.0.0.1, with the test as the host: it answers the
// login from the target's lists, recognises the prompt through list 1 and
// classifies the replies through the target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mmlemu.h"
#include "ravixtest.h"
#include "trgreal.h"

namespace {

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new TLoginEngineEnvironment);

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines of a text, line ends removed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(driver.Loaded()); }
  void TearDown() override { emulator.Stop(); }

  // Reads through the target, 256 bytes at a time, until the text received
  // so far ends with one of the list's texts (as a host finds a prompt).
  std::string ReadToEndingOf(void* target, int list, DWORD timeout = 60000) {
    const char* endings = driver.getStrings(target, list, 0);
    std::string text;
    DWORD start = GetTickCount();
    while (!EndsWithAny(text, endings) && GetTickCount() - start < timeout) {
      char chunk[256];
      int got = driver.read(target, chunk, (int)sizeof chunk);
      if (got > 0) text.append(chunk, got);
      else PumpFor(20);
    }
    return text;
  }
  std::string ReadUntil(void* target, const std::string& until, DWORD timeout = 60000) {
    return ReadThroughTarget([&](char* chunk, int size) { return driver.read(target, chunk, size); }, until, timeout);
  }
  // Writes a line as the host sends a command: the text and the send key.
  bool SendLine(void* target, TargetInitRecord& record, const std::string& line) {
    std::string data = line + (char)(record.keys.send & TRG_KEY_CHAR);
    return driver.write(target, data.data(), (int)data.size()) > 0;
  }

  TDriver driver{kDriverFile};
  TMmlEmulator emulator;
};

TEST_F(Session, Ravix11LoginPromptPrintoutsAndRelease) {
  // The host's password prompts are the built-in ones: no prompts file.
  TTestLock lock(kPromptsLock);
  ASSERT_TRUE(lock.Held());
  TMmlEmulatorOptions options;
  options.prompt = "\x03<";  // the exchange's own prompt: ETX and "<"
  options.login = true;
  options.userPrompt = "\r\nUSERCODE:";
  options.passwordPrompt = "PASSWORD: ";
  options.user = "SYSTEM";
  options.password = "SECRET";
  options.controlKeys = "\x04";
  options.controlAnswers = {"\r\nLOGGED OFF\r\n"};
  emulator.SetOptions(options);
  emulator.AddCommand("ALLIP", {"ALARM LIST", "", "NO ALARMS"});
  emulator.AddCommand("CACLP", {"TIME DISPLAY", "CLOCK STANDS AT 12:00"}, false);
  int port = emulator.Start();
  ASSERT_NE(0, port);

  TRealHost host(RAVIX_11, port, TARGET_INIT_SIZE_MAIN, PORT_RELEASED);
  ASSERT_TRUE(host.Open());
  TTargetOf target(driver, host.Channel(), &host.record);
  ASSERT_TRUE(target.Handle());
  EXPECT_EQ((DWORD)0x3000D, host.record.keys.send);

  std::string text = ReadUntil(target, "USERCODE:");
  ASSERT_TRUE(Contains(text, "USERCODE:")) << text;
  ASSERT_TRUE(SendLine(target, host.record, "SYSTEM"));
  text = ReadToEndingOf(target, TRG_LIST_PASSWORD);
  ASSERT_TRUE(EndsWithAny(text, driver.getStrings(target, TRG_LIST_PASSWORD, 0))) << "password prompt: " << text;
  ASSERT_TRUE(SendLine(target, host.record, "SECRET"));
  text = ReadToEndingOf(target, TRG_LIST_PROMPTS);
  ASSERT_TRUE(EndsWithAny(text, driver.getStrings(target, TRG_LIST_PROMPTS, 0))) << "prompt: " << text;
  EXPECT_FALSE(Contains(text, "AUTHORIZATION FAILURE")) << text;
  EXPECT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).loggedIn; }, 30000));
  host.record.portState = PORT_CONNECTED;  // the host found the prompt

  // A connect wakes the exchange with the connect key: it prompts again.
  ASSERT_EQ(1, driver.connect(target, 0, 0, 0));
  EXPECT_EQ((DWORD)PORT_CONNECTING, host.record.portState);
  text = ReadToEndingOf(target, TRG_LIST_PROMPTS);
  ASSERT_TRUE(EndsWithAny(text, driver.getStrings(target, TRG_LIST_PROMPTS, 0))) << text;
  host.record.portState = PORT_CONNECTED;

  // A printout: its header through the target's rules, its lines passed on.
  ASSERT_TRUE(SendLine(target, host.record, "ALLIP;"));
  text = ReadToEndingOf(target, TRG_LIST_PROMPTS);
  int headers = 0;
  for (const std::string& line : Lines(text)) {
    int kind = driver.isPrintout(target, 0, line.c_str());
    if (kind == PRINTOUT_HEADER) {
      ++headers;
      EXPECT_TRUE(Contains(line, "EXCH01")) << line;
    } else {
      EXPECT_EQ(PRINTOUT_NONE, kind) << line;
    }
  }
  EXPECT_EQ(1, headers) << text;
  EXPECT_TRUE(Contains(text, "ALARM LIST\r\n\r\nNO ALARMS\r\nEND\r\n")) << text;

  // A refused command: the fault code is read; a reply with no rule is kept.
  ASSERT_TRUE(SendLine(target, host.record, "XYZ;"));
  text = ReadToEndingOf(target, TRG_LIST_PROMPTS);
  int faults = 0;
  for (const std::string& line : Lines(text)) {
    int code = -1;
    if (driver.faultCode(target, line.c_str(), &code)) {
      ++faults;
      EXPECT_EQ(1, code) << line;
    }
    EXPECT_EQ(PRINTOUT_NONE, driver.isPrintout(target, 0, line.c_str())) << line;
  }
  EXPECT_EQ(1, faults) << text;
  EXPECT_TRUE(Contains(text, "NOT ACCEPTED\r\nFAULT CODE 1\r\nCOMMAND UNKNOWN\r\n")) << text;

  ASSERT_TRUE(SendLine(target, host.record, "CACLP;"));
  text = ReadToEndingOf(target, TRG_LIST_PROMPTS);
  EXPECT_TRUE(Contains(text, "TIME DISPLAY\r\nCLOCK STANDS AT 12:00\r\n")) << text;
  for (const std::string& line : Lines(text))
    EXPECT_EQ(PRINTOUT_NONE, driver.isPrintout(target, 0, line.c_str())) << line;

  // An alarm the exchange pushes.
  ASSERT_EQ(1, emulator.SendAlarm("POWER FAULT"));
  text = ReadUntil(target, "END\r\n");
  bool alarm = false;
  for (const std::string& line : Lines(text)) alarm = alarm || driver.isPrintout(target, 0, line.c_str()) == PRINTOUT_ALARM;
  EXPECT_TRUE(alarm) << text;

  // Release: the release key reaches the exchange.
  ASSERT_EQ(1, driver.release(target, 1));
  EXPECT_EQ((DWORD)TRG_DONE, host.record.result);
  text = ReadUntil(target, "LOGGED OFF");
  EXPECT_TRUE(Contains(text, "LOGGED OFF")) << text;
  EXPECT_EQ("\x04", emulator.Client(1).controlKeys);
  EXPECT_EQ(std::vector<std::string>({"", "ALLIP;", "XYZ;", "CACLP;"}), emulator.Client(1).commands);
}

TEST_F(Session, OssCorvidAnswersTheElementQuestion) {
  TTestLock lock(kPromptsLock);
  ASSERT_TRUE(lock.Held());
  TMmlEmulatorOptions options;
  options.prompt = "<";
  TMmlDialogueStep password;
  password.send = "\r\nOSS gateway\r\nPassword:";
  password.expect = "gate42";
  password.hidden = true;
  TMmlDialogueStep element;
  element.send = "\r\nNE:";
  element.expect = "STO,NE 7";
  options.dialogue = {password, element};
  options.welcome = "\r\nConnected to STO\r\n";
  emulator.SetOptions(options);
  emulator.AddCommand("ALLIP", {"ALARM LIST", "NO ALARMS"});
  int port = emulator.Start();
  ASSERT_NE(0, port);

  std::vector<TProp> props = {
      TextProperty(GUID_NC_PLUGINS, 0, "host=127.0.0.1,pontusInternalName=\"STO,NE 7\",pontusNodeType=Ravix20")};
  TRealHost host(OSS_CORVID, port, TARGET_INIT_SIZE_MML, PORT_CONNECTED, props);
  ASSERT_TRUE(host.Open());
  TTargetOf target(driver, host.Channel(), &host.record);
  ASSERT_TRUE(target.Handle());

  // The host answers the password prompt it knows from list 15.
  std::string text = ReadToEndingOf(target, TRG_LIST_PASSWORD);
  ASSERT_TRUE(EndsWithAny(text, driver.getStrings(target, TRG_LIST_PASSWORD, 0))) << text;
  ASSERT_TRUE(SendLine(target, host.record, "gate42"));

  // The target answers the element question; the host only sees the prompt.
  text = ReadToEndingOf(target, TRG_LIST_PROMPTS);
  ASSERT_TRUE(EndsWithAny(text, driver.getStrings(target, TRG_LIST_PROMPTS, 0))) << text;
  EXPECT_FALSE(Contains(text, "NE:")) << text;
  EXPECT_TRUE(Contains(text, "Connected to STO")) << text;
  TMmlClientLog log = emulator.Client(1);
  EXPECT_EQ(std::vector<std::string>({"gate42", "STO,NE 7"}), log.dialogueAnswers);
  EXPECT_TRUE(log.loggedIn);
  EXPECT_EQ(0, log.loginFailures);

  ASSERT_TRUE(SendLine(target, host.record, "ALLIP;"));
  text = ReadToEndingOf(target, TRG_LIST_PROMPTS);
  int headers = 0;
  for (const std::string& line : Lines(text)) headers += driver.isPrintout(target, 1, line.c_str()) == 1;
  EXPECT_EQ(1, headers) << text;
  EXPECT_TRUE(Contains(text, "NO ALARMS")) << text;
}

TEST_F(Session, OssCorvidWithoutAnElementNameLeavesTheQuestionToTheHost) {
  TTestLock lock(kPromptsLock);
  ASSERT_TRUE(lock.Held());
  TMmlEmulatorOptions options;
  TMmlDialogueStep password;
  password.send = "\r\nPassword:";
  password.hidden = true;
  TMmlDialogueStep element;
  element.send = "\r\nNE:";
  element.expect = "NE3";
  options.dialogue = {password, element};
  options.welcome = "\r\n";
  emulator.SetOptions(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);

  TRealHost host(OSS_CORVID, port, TARGET_INIT_SIZE_MML, PORT_CONNECTED,
                 {TextProperty(GUID_NC_PLUGINS, 0, "host=127.0.0.1,port=23")});
  ASSERT_TRUE(host.Open());
  TTargetOf target(driver, host.Channel(), &host.record);
  std::string text = ReadToEndingOf(target, TRG_LIST_PASSWORD);
  ASSERT_TRUE(SendLine(target, host.record, "any"));
  text = ReadUntil(target, "NE:");
  ASSERT_TRUE(Contains(text, "NE:")) << text;
  ASSERT_TRUE(SendLine(target, host.record, "NE3"));
  text = ReadToEndingOf(target, TRG_LIST_PROMPTS);
  EXPECT_TRUE(EndsWithAny(text, driver.getStrings(target, TRG_LIST_PROMPTS, 0))) << text;
  EXPECT_EQ(std::vector<std::string>({"any", "NE3"}), emulator.Client(1).dialogueAnswers);
}

}  // namespace
