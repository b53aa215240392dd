// mmlemu.exe: runs the exchange emulator until Ctrl+C or "stop" on the
// standard input, so that the suite's programs have a peer to talk to.
#include "mmlemu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "mmlchannel.h"
#include "textutil.h"

namespace {

HANDLE stopEvent;

BOOL WINAPI OnConsoleControl(DWORD) {
  SetEvent(stopEvent);
  return TRUE;
}

// A closed or absent input only ends this reader: the emulator runs on
// until Ctrl+C when it was started without an input.
DWORD WINAPI ReadInput(void*) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::string line;
  char block[256];
  DWORD got;
  while (ReadFile(input, block, sizeof block, &got, 0) && got > 0) {
    for (DWORD i = 0; i < got; ++i) {
      if (block[i] != '\n' && block[i] != '\r') {
        if (line.size() < 200) line += block[i];
        continue;
      }
      TrimStdString(line);
      if (_stricmp(line.c_str(), "stop") == 0) SetEvent(stopEvent);
      line.clear();
    }
  }
  return 0;
}

// The I/O group of --iogroup: two SPGs, a result file, a recording group
// and two measurement programs, one of them active.
TMmlIoGroupOptions SampleIoGroup(int ravix) {
  TMmlIoGroupOptions io;
  io.on = true;
  io.ravix = ravix;
  io.terminal = ravix == 20 ? "NVT-2" : "AT-4";
  TMmlIoFile file;
  file.name = "RESCP1";
  file.contents = {"TRAFFIC RECORDING IDENTITY", "MP  CONTENTS", "1   CP LOAD"};
  // It is held as a result file is: by an AF device, infinite, with its
  // FPU destination.
  file.infinite = true;
  file.subfiles = {"RESCP1-1"};
  file.destination = "CPSTAT";
  io.files = {file};
  TMmlRecordingGroup group;
  group.trg = 3;
  group.object = 12;
  group.objectText = "SPG0";
  io.groups = {group};
  io.timeTables = {TMmlTimeTable()};
  TMmlMeasurementProgram active, passive;
  active.mp = 1;
  passive.mp = 2;
  passive.state = "PASSIVE";
  io.programs = {active, passive};
  io.links = {TMmlLink()};
  return io;
}

// The inventory program's node of --node: the ten database table files,
// OMSRNODE with the node's identity and names, two magazines with four
// boards, a central processor magazine with its board, and their slots.
void SampleNode(TMmlIoGroupOptions& io) {
  for (int i = 0; i < 10; ++i) {
    TMmlIoFile file;
    file.name = "DBTABFILE" + std::to_string(i);
    file.infinite = true;
    file.numberedSubfiles = true;
    file.subfiles = {"0001", "0002"};
    io.files.push_back(file);
  }
  io.orderedRemoval = true;
  TMmlNode& node = io.node;
  node.on = true;
  node.omsrnode = {{"NODEID", "2345678"}, {"SITENAME", "Harbour"}, {"NODENAME", "North"}, {"NODEFUNC", "Transit"}};
  node.magazines = {{"M1", "MT1", "C1", "a"}, {"M2", "MT2", "C1", "b"}};
  node.cpMagazines = {{"CM1", "CT1", "C2", "a"}};
  const char* boards[][4] = {{"M1", "1", "LIC", "S1"}, {"M1", "2", "LIC", "S2"}, {"M2", "1", "SWB", "S3"},
                             {"M2", "2", "SWB", "S4"}};
  for (const auto& b : boards) {
    TMmlNodeBoard board;
    board.magazine = b[0];
    board.slot = b[1];
    board.type = b[2];
    board.serial = b[3];
    node.boards.push_back(board);
  }
  TMmlNodeBoard cp;
  cp.magazine = "CM1";
  cp.slot = "1";
  cp.type = "CPU";
  cp.serial = "P1";
  node.cpBoards = {cp};
  node.slots = {{"MT1", "1", "LINE"}, {"MT1", "2", "LINE"}, {"MT2", "1", "SWITCH"}, {"MT2", "2", "SWITCH"}};
}

// The media drive of --media: a flexible drive of SPG 0 with one file on
// its volume.
void SampleMedia(TMmlIoGroupOptions& io) {
  TMmlIoDrive flexible;
  flexible.io = "FD-1";
  flexible.deviceFile = "FDF";
  flexible.files = {"FDF-F1"};
  io.drives.push_back(flexible);
}

// The defaults shown are the emulator's own, so the text cannot drift.
void Usage() {
  TMmlEmulatorOptions defaults;
  printf(
      "usage: mmlemu [--port N] [--login] [--user NAME] [--password TEXT]\n"
      "              [--prompt TEXT] [--echo | --no-echo] [--exchange NAME]\n"
      "              [--negotiate] [--drop-on-login-failure] [--iogroup 11|20]\n"
      "              [--channel-file PATH] [--node] [--media]\n"
      "              [--refuse VERB]...\n"
      "Listens on 127.0.0.1 (port 0: any free port) and prints the port,\n"
      "then each client's commands and each printout sent whole.\n"
      "--login, --user or --password turns the login on: the emulator asks\n"
      "\"%s\" and \"%s\"; the user is %s and the password %s\n"
      "unless given. The prompt is \"%s\", the exchange %s.\n"
      "Commands (each ends with \";\"):\n"
      "  EXIDP               exchange identity data (a printout)\n"
      "  ALRLP               alarm list (a printout)\n"
      "  alclp, alacp        alarm classes and categories (printouts)\n"
      "  ALLIP, PLLDP        alarm list with two alarms, processor load\n"
      "  %s:BYTES=n         a printout of exactly n bytes\n"
      "  anything else       NOT ACCEPTED, FAULT CODE 1\n"
      "--iogroup makes it a Ravix I/O group (sub-modes IMLIT/INMCT:SPG=n with\n"
      "the prompt \":\", INFIP, INVOP, IOAFP, ILRGP, ILTTP, PLSMP, TRTSP, TRIDP,\n"
      "CACLP, IMHWP, EXSLP, IOIFP, INFDP; the removals IOIOR, IOIFR, INFDR,\n"
      "INFUE and INFIR (on its second sending); the definitions INFII, IOIFI,\n"
      "INFDI, INFCC, IOIOI and IOAFC; the measurement programs PLSMI, TRTSI\n"
      "with a schedule and TRTSE; TRTSI:MP=n and IOFAT:FILE=f\n"
      "answer ORDERED and print their result after the release key EOT).\n"
      "--channel-file writes a channel file that reaches the emulator (telnet,\n"
      "the Ravix target type), for the tools that take one; the prompt then\n"
      "begins with ETX, as a Ravix 11 prompts.\n"
      "--node makes it the inventory program's node (a Ravix 11 I/O group\n"
      "unless --iogroup says otherwise; its channel file names the target\n"
      "kind): EXHWC, CACLP with the PC's clock, the tables OMSRNODE,\n"
      "MAGAZINES, CPMAGAZINES, BOARDS, CPBOARDS and MAGSLOTS printed by DBTSP\n"
      "into DBTABFILE0-9 and dumped by IOFAT, and the transactions DBTRI,\n"
      "DBTSI, DBTSC, DBTSE and DBTRE.\n"
      "--media gives the I/O group (Ravix 11 unless --iogroup says otherwise)\n"
      "a flexible drive FD-1 of node A in SPG 0 with the file FDF-F1 on its\n"
      "volume EXT1: INFIP:FCLASS=DEV lists it, INVOL and INVOE mount and\n"
      "dismount its volume.\n"
      "--refuse makes the I/O group answer the verb NOT ACCEPTED, FAULT CODE 14\n"
      "(FUNCTION BLOCKED); it may be given more than once.\n"
      "Ends with Ctrl+C or the line \"stop\" on its input.\n",
      defaults.userPrompt.c_str(), defaults.passwordPrompt.c_str(), defaults.user.c_str(),
      defaults.password.c_str(), defaults.prompt.c_str(), defaults.exchange.c_str(), defaults.streamCommand.c_str());
}

// "--name value" or "--name=value"; advances over the value.
bool Value(int argc, char** argv, int& i, const char* name, std::string& value) {
  size_t length = strlen(name);
  if (strncmp(argv[i], name, length) != 0) return false;
  if (argv[i][length] == '=') {
    value = argv[i] + length + 1;
    return true;
  }
  if (argv[i][length] != 0 || i + 1 >= argc) return false;
  value = argv[++i];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TMmlEmulatorOptions options;
  int port = 0;
  bool promptGiven = false;
  std::string channelFile;
  bool node = false;
  bool media = false;
  std::vector<std::string> refused;
  for (int i = 1; i < argc; ++i) {
    std::string value;
    if (Value(argc, argv, i, "--port", value)) {
      if (value.empty() || value.size() > 5 || !IsDecimalNumber(value.c_str(), 0) || atoi(value.c_str()) > 65535) {
        fprintf(stderr, "mmlemu: bad port \"%s\"\n", value.c_str());
        return 2;
      }
      port = atoi(value.c_str());
    } else if (strcmp(argv[i], "--login") == 0) {
      options.login = true;
    } else if (Value(argc, argv, i, "--user", value)) {
      options.user = value;
      options.login = true;
    } else if (Value(argc, argv, i, "--password", value)) {
      options.password = value;
      options.login = true;
    } else if (Value(argc, argv, i, "--prompt", value)) {
      options.prompt = value;
      promptGiven = true;
    } else if (Value(argc, argv, i, "--exchange", value)) {
      options.exchange = value;
    } else if (strcmp(argv[i], "--echo") == 0) {
      options.echo = true;
    } else if (strcmp(argv[i], "--no-echo") == 0) {
      options.echo = false;
    } else if (strcmp(argv[i], "--negotiate") == 0) {
      options.negotiation = TMmlEmulatorOptions::DefaultNegotiation();
    } else if (Value(argc, argv, i, "--channel-file", value)) {
      channelFile = value;
    } else if (Value(argc, argv, i, "--iogroup", value)) {
      if (value != "11" && value != "20") {
        fprintf(stderr, "mmlemu: --iogroup takes 11 or 20, not \"%s\"\n", value.c_str());
        return 2;
      }
      options.ioGroup = SampleIoGroup(atoi(value.c_str()));
    } else if (strcmp(argv[i], "--node") == 0) {
      node = true;
    } else if (strcmp(argv[i], "--media") == 0) {
      media = true;
    } else if (Value(argc, argv, i, "--refuse", value)) {
      refused.push_back(value);
    } else if (strcmp(argv[i], "--drop-on-login-failure") == 0) {
      options.dropOnLoginFailure = true;
    } else {
      Usage();
      return strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }

  if (node) {
    if (!options.ioGroup.on) options.ioGroup = SampleIoGroup(11);
    SampleNode(options.ioGroup);
  }
  if (media) {
    if (!options.ioGroup.on) options.ioGroup = SampleIoGroup(11);
    SampleMedia(options.ioGroup);
  }
  options.ioGroup.refusedVerbs = refused;
  // An I/O group prompts as a Ravix does, ETX first; its sub-mode prompt
  // ends in ":" in place of "<".
  if (options.ioGroup.on) {
    if (!promptGiven) options.prompt = "\x03<";
    options.ioGroup.subPrompt = options.prompt.substr(0, options.prompt.size() - 1) + ":";
  }
  // The channel file names the Ravix 11 type, whose prompt begins with ETX:
  // without it the terminal would never see a prompt.
  if (!channelFile.empty() && !promptGiven) options.prompt = "\x03<";
  stopEvent = CreateEventA(0, TRUE, FALSE, 0);
  TMmlEmulator emulator(options);
  int listening = emulator.Start(port);
  if (!listening) {
    fprintf(stderr, "mmlemu: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  if (!channelFile.empty() &&
      !WriteMmlChannelFile(channelFile, "mmlemu", listening, options.ioGroup.ravix == 20 ? 2 : 0,
                           node ? (options.ioGroup.ravix == 20 ? 5 : 1) : 0)) {
    fprintf(stderr, "mmlemu: cannot write the channel file %s\n", channelFile.c_str());
    return 1;
  }
  printf("mmlemu: listening on 127.0.0.1:%d\n", listening);
  fflush(stdout);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  HANDLE reader = CreateThread(0, 0, ReadInput, 0, 0, 0);
  // What the clients do is told as it happens, for whoever watches the
  // emulator run.
  std::vector<std::pair<size_t, int>> told;
  std::vector<size_t> keysTold;
  while (WaitForSingleObject(stopEvent, 200) == WAIT_TIMEOUT) {
    for (int n = 1; n <= emulator.ClientCount(); ++n) {
      if ((int)told.size() < n) told.push_back({0, 0});
      TMmlClientLog log = emulator.Client(n);
      for (; told[n - 1].first < log.commands.size(); ++told[n - 1].first)
        printf("mmlemu: client %d: command %s\n", n, log.commands[told[n - 1].first].c_str());
      for (; told[n - 1].second < log.printouts; ++told[n - 1].second)
        printf("mmlemu: client %d: printout %d sent\n", n, told[n - 1].second + 1);
      // Such as the release key (04) with which a client ends a dialogue.
      if ((int)keysTold.size() < n) keysTold.push_back(0);
      for (; keysTold[n - 1] < log.controlKeys.size(); ++keysTold[n - 1])
        printf("mmlemu: client %d: control key %02x\n", n, (unsigned char)log.controlKeys[keysTold[n - 1]]);
    }
    fflush(stdout);
  }
  emulator.Stop();
  printf("mmlemu: stopped after %d clients\n", emulator.ClientCount());
  fflush(stdout);
  // The reader may sit in a read that never ends; the process ends it.
  if (reader) CloseHandle(reader);
  ExitProcess(0);
}
