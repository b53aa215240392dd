// The I/O-group mode: sub-modes and their prompt, the printouts of the
// model, refusals with their fault codes, and ordered commands whose
// result follows the release key.
#include <gtest/gtest.h>

#include "emuclient.h"

namespace {

class IoGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    options.prompt = "<";
    options.echo = false;
    options.ioGroup.on = true;
    options.ioGroup.subPrompt = ":";
    TMmlIoFile file;
    file.name = "RESCP1";
    file.contents = {"FILE LINE 1", "FILE LINE 2"};
    options.ioGroup.files = {file};
    TMmlMeasurementProgram active, passive;
    active.mp = 1;
    passive.mp = 2;
    passive.state = "PASSIVE";
    options.ioGroup.programs = {active, passive};
    emulator.SetOptions(options);
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(client.Connect(port));
    ASSERT_EQ("<", client.ReadUntil("<"));
  }
  // The answer up to and with the prompt.
  std::string Ask(const std::string& command, const std::string& prompt) {
    client.Send(command + "\r");
    return client.ReadUntil(prompt);
  }

  TMmlEmulatorOptions options;
  TMmlEmulator emulator;
  TRawClient client;
  int port = 0;
};

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A command typed, and what its answer up to the prompt holds and lacks.
struct TStep {
  const char* command;
  const char* prompt;
  const char* holds;
  const char* lacks;  // null: nothing
};

void Expect(TRawClient& client, const std::vector<TStep>& steps) {
  for (const TStep& c : steps) {
    SCOPED_TRACE(c.command);
    client.Send(std::string(c.command) + "\r");
    std::string answer = client.ReadUntil(c.prompt);
    EXPECT_TRUE(Holds(answer, c.holds)) << answer;
    if (c.lacks) {
      EXPECT_FALSE(Holds(answer, c.lacks)) << answer;
    }
  }
}

TEST_F(IoGroup, AnswersFromItsModelInTheRightMode) {
  struct Case {
    const char* command;
    const char* prompt;  // the prompt after the answer
    const char* holds;
  } cases[] = {
      {"INFIP;", "<", "FAULT CODE 4"},  // a file verb outside the sub-mode
      {"PLSMP;", "<", "2   AF-1    PASSIVE"},
      {"TRTSP;", "<", "NWEEKS WEEKDAY"},
      {"IMLIT:SPG=7;", "<", "FAULT CODE 5"},
      {"IMLIT:SPG=1;", ":", ""},
      {"PLSMP;", ":", "FAULT CODE 6"},  // a main-mode verb in the sub-mode
      {"INFIP;", ":", "RESCP1        SEQ    0    VOL1    A     AF-1"},
      {"INFIP:FILE=NONE;", ":", "FAULT CODE 7"},
      {"END;", "<", "EXECUTED"},
      {"IMHWP;", "<", "RAVIX 11"},
      {"TRTSI:MP=2;", "<", "FAULT CODE 13"},
      {"TRTSI:MP=9;", "<", "FAULT CODE 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string answer = Ask(c.command, c.prompt);
    EXPECT_TRUE(Holds(answer, c.holds)) << answer;
    EXPECT_TRUE(answer.size() >= strlen(c.prompt) && answer.compare(answer.size() - strlen(c.prompt), std::string::npos, c.prompt) == 0);
  }
}

// The clock readings come one a CACLP, the last again once used up;
// without any the clock is the PC's.
TEST_F(IoGroup, TheClockPrintsItsReadingsInTurn) {
  std::string pc = Ask("CACLP;", "<");
  EXPECT_TRUE(Holds(pc, "DATE    CLOCK")) << pc;
  client.Close();
  options.ioGroup.clockReadings = {{"261220", "1015"}, {"261220", "101507"}};
  emulator.SetOptions(options);
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ("<", client.ReadUntil("<"));
  for (const char* reading : {"261220  1015\r", "261220  101507\r", "261220  101507\r"}) {
    std::string answer = Ask("CACLP;", "<");
    EXPECT_TRUE(Holds(answer, reading)) << answer;
  }
}

// A program set up, started and ended: an end without a recording is
// fault 8, a release of an MP the group lacks fault 2; a refusal of the
// options gives its own code.
TEST_F(IoGroup, MeasurementProgramsStartAndEnd) {
  Expect(client, {
                     {"PLSMI:MP=1,IO=AF-3;", "<", "EXECUTED", nullptr},
                     {"TRTSE:MP=1;", "<", "FAULT CODE 8", nullptr},
                     {"TRTSI:MP=1,NRP=4,RPL=15,TIME=0705,DATE=020305,NDAYS=1;", "<", "EXECUTED", "ORDERED"},
                     {"TRTSE:MP=1;", "<", "EXECUTED", nullptr},
                     {"TRTSE:MP=1;", "<", "FAULT CODE 8", nullptr},
                     {"TRTSE:MP=1,MPE;", "<", "EXECUTED", nullptr},
                     {"TRTSE:MP=7,MPE;", "<", "FAULT CODE 2", nullptr},
                     {"PLSMI:MP=7;", "<", "FAULT CODE 12", nullptr},
                 });
  client.Close();
  emulator.Stop();
  options.ioGroup.refusals = {{"TRTSE", 5, "MP 2 NOT IN STATE"}};
  emulator.SetOptions(options);
  ASSERT_NE(0, port = emulator.Start());
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ("<", client.ReadUntil("<"));
  Expect(client, {{"TRTSE:MP=2;", "<", "FAULT CODE 5\r\nMP 2 NOT IN STATE", nullptr}});
}

TEST_F(IoGroup, OrderedResultsFollowTheRelease) {
  EXPECT_TRUE(Holds(Ask("TRTSI:MP=1;", "<"), "ORDERED"));
  ASSERT_TRUE(Holds(Ask("INMCT:SPG=0;", ":"), ""));
  EXPECT_TRUE(Holds(Ask("IOFAT:FILE=RESCP1;", ":"), "ORDERED"));
  // Nothing comes before the release: an empty line gets the prompt alone.
  EXPECT_EQ("\r\n:", Ask("", ":"));
  client.Send("\x04");
  std::string after = client.ReadUntil("FILE LINE 2\r\nEND\r\n");
  EXPECT_EQ(0u, after.find("\x04"));
  EXPECT_TRUE(Holds(after, "PROCESSOR LOAD MEASUREMENT RESULT\r\n\r\nMP  NRP  RPL  RPER  GRN  DATE    TIME\r\n"
                           "1   4    15   1     1    261220  0900\r\n"))
      << after;
  EXPECT_LT(after.find("PROCESSOR LOAD"), after.find("FILE LINE 1"));
  // The release ended the sub-mode, and no prompt follows a result.
  EXPECT_EQ("\r\n<", Ask("", "<"));
  EXPECT_EQ("\x04", emulator.Client(1).controlKeys);
}

// A result file held by a device, infinite and with a busy destination,
// taken apart command by command; each change lasts for the connection.
TEST_F(IoGroup, RemovalsChangeTheGroup) {
  emulator.Stop();
  TMmlIoFile& file = options.ioGroup.files[0];
  file.infinite = true;
  file.destination = "CPSTAT";
  file.destinationBusy = true;
  file.subfiles = {"RESCP1-1"};
  emulator.SetOptions(options);
  ASSERT_NE(0, port = emulator.Start());
  TRawClient other;
  ASSERT_TRUE(other.Connect(port));
  ASSERT_EQ("<", other.ReadUntil("<"));
  std::vector<TStep> cases = {
      {"IOAFP:IO1=ALL;", "<", "AF-1    RESCP1        261201  0800", nullptr},
      {"IOAFP:IO1=AF-9;", "<", "FAULT CODE 8", nullptr},
      {"IOIOR:IO=AF-1;", "<", "EXECUTED", nullptr},
      {"IOAFP:IO1=ALL;", "<", "IO      FILE", "RESCP1"},
      {"IOIFP;", "<", "RESCP1        RESCP1-1      RESCP1-2      1", nullptr},
      {"IOIFR:FILE=RESCP1;", "<", "INFINITE SEQUENTIAL FILE REMOVAL", "NOT EXECUTED"},
      {"IOIFR:FILE=RESCP1;", "<", "NOT EXECUTED", nullptr},
      {"INFDP;", "<", "RESCP1        CPSTAT", nullptr},
      {"INFDR:FILE=RESCP1,DEST=CPSTAT;", "<", "DESTINATION BUSY", nullptr},
      {"INFUE:FILE=RESCP1;", "<", "FILE REMOVAL RESULT\r\nFILE          RESULT\r\nRESCP1        EXECUTED", nullptr},
      {"INFDP;", "<", "FILE PROCESS UTILITY", "CPSTAT"},
      {"INMCT:SPG=0;", ":", "", nullptr},
      {"INVOP;", ":", "VOL2    0", nullptr},
      {"INFIP:FILE=RESCP1;", ":", "RESCP1        SEQ   SEQ     80       8    100   50\r\nSUBFILES\r\nRESCP1-1", nullptr},
      {"INFIR:FILE=RESCP1;", ":", "REPEAT COMMAND", "RESULT"},
      {"END;", "<", "EXECUTED", nullptr},
      {"INFIR:FILE=RESCP1;", "<", "FILE REMOVING RESULT\r\nFILE          RESULT\r\nRESCP1        EXECUTED", nullptr},
      {"IMLIT:SPG=0;", ":", "", nullptr},
      {"INFIP:FILE=RESCP1;", ":", "FAULT CODE 7", nullptr},
  };
  Expect(other, cases);
}

TEST_F(IoGroup, SpontaneousPrintoutsEndWithThePromptUnlessReleased) {
  ASSERT_EQ(1, emulator.SendSpontaneous("PROCESSOR LOAD MEASUREMENT RESULT\nMP  1"));
  std::string connected = client.ReadUntil("END\r\n<");
  EXPECT_TRUE(Holds(connected, "TIME ")) << connected;
  client.Send("\x04");
  EXPECT_EQ("\x04", client.ReadBytes(1));
  ASSERT_EQ(1, emulator.SendSpontaneous("SOME REPORT"));
  EXPECT_TRUE(Holds(client.ReadUntil("SOME REPORT\r\nEND\r\n"), "TIME "));
  EXPECT_EQ("\r\n<", Ask("", "<"));
}

// A result file defined step by step, then its device; a refused verb
// changes nothing; a device that is taken or unknown is refused.
TEST_F(IoGroup, DefinitionsBuildAResultFile) {
  emulator.Stop();
  options.ioGroup.refusedVerbs = {"infcc"};
  emulator.SetOptions(options);
  ASSERT_NE(0, port = emulator.Start());
  TRawClient other;
  ASSERT_TRUE(other.Connect(port));
  ASSERT_EQ("<", other.ReadUntil("<"));
  std::vector<TStep> cases = {
      {"INFII:FILE=RES9,RLENGTH=512,SIZE=40,EXP=20,VOL=VOL2,TYPE=SEQ,FCLASS=CMP;", "<", "FAULT CODE 4", nullptr},
      {"INMCT:SPG=1;", ":", "", nullptr},
      {"INFII:FILE=RES9,RLENGTH=512,SIZE=40,EXP=20,VOL=VOL2,TYPE=SEQ,FCLASS=CMP;", ":", "EXECUTED", nullptr},
      {"INFII:FILE=RES9,RLENGTH=512,SIZE=40,EXP=20,VOL=VOL2,TYPE=SEQ,FCLASS=CMP;", ":", "FAULT CODE 10", nullptr},
      {"INFIP;", ":", "RES9          CMP    1    VOL2", nullptr},
      {"INFIP:FILE=RES9;", ":", "RES9          SEQ   CMP     512      8    40    20", nullptr},
      {"END;", "<", "EXECUTED", nullptr},
      {"IOIFI:FILE=RES9,NSUB=9999,MAXTIME=30;", "<", "EXECUTED", nullptr},
      {"IOIFP;", "<", "RES9          RES9-1        RES9-1        0     100      30", nullptr},
      {"INFDI:FILE=RES9,DEST=DCSSTAT;", "<", "EXECUTED", nullptr},
      {"INFDP;", "<", "RES9          DCSSTAT", nullptr},
      {"INFCC:FILE=RES9,REMOVE=00100;", "<", "FAULT CODE 14", "EXECUTED"},
      {"IOIOI:IO=AF-1;", "<", "FAULT CODE 9", nullptr},
      {"IOIOI:IO=AF-3;", "<", "EXECUTED", nullptr},
      {"IOIOI:IO=AF-3;", "<", "FAULT CODE 9", nullptr},
      {"IOAFC:IO=AF-7,FILE=RES9;", "<", "FAULT CODE 8", nullptr},
      {"IOAFC:IO=AF-3,FILE=NONE;", "<", "FAULT CODE 7", nullptr},
      {"IOAFC:IO=AF-3,FILE=RES9;", "<", "EXECUTED", nullptr},
      {"IOAFP:IO1=ALL;", "<", "AF-3    RES9", nullptr},
      {"IOIOR:IO=AF-3;", "<", "EXECUTED", nullptr},
      {"IOAFP:IO1=ALL;", "<", "IO      FILE", "RES9"},
      {"IOIOR:IO=AF-3;", "<", "FAULT CODE 8", nullptr},
  };
  Expect(other, cases);
}

// Traffic recording in an SPG's sub-mode: a group needs the SPG's
// recording group file, its time table entry the time table file; a
// configured group is in the time table already; a group in the time
// table is not removed.
TEST_F(IoGroup, TrafficRecordingGroupsAndTheirTimeTable) {
  emulator.Stop();
  TMmlIoFile groups, times;
  groups.name = "STTRGFILE";
  times.name = "STTIMETABFIL";
  groups.volume = times.volume = "OMFZLIBORD";
  groups.spg = times.spg = 1;
  options.ioGroup.files = {groups, times};
  TMmlRecordingGroup configured;
  configured.trg = 4;
  TMmlTimeTable table;
  table.trg = 4;
  options.ioGroup.groups = {configured};
  options.ioGroup.timeTables = {table};
  emulator.SetOptions(options);
  ASSERT_NE(0, port = emulator.Start());
  TRawClient other;
  ASSERT_TRUE(other.Connect(port));
  ASSERT_EQ("<", other.ReadUntil("<"));
  std::vector<TStep> cases = {
      {"ILRGI:TRG=1,CM=17,RPL=15,NRP=4;", "<", "FAULT CODE 4", nullptr},
      {"IMLIT:SPG=0;", ":", "", nullptr},
      {"ILRGI:TRG=1,CM=1,RPL=15,NRP=4;", ":", "FAULT CODE 7", nullptr},  // SPG 0 lacks the files
      {"END;", "<", "EXECUTED", nullptr},
      {"IMLIT:SPG=1;", ":", "", nullptr},
      {"ILRGI:TRG=4,CM=17,RPL=15,NRP=4;", ":", "FAULT CODE 21", nullptr},
      {"ILTTI:TRG=1,DAYS=1;", ":", "TRG IS NOT DEFINED", nullptr},
      {"ILRGI:TRG=1,CM=17,RPL=15,NRP=4;", ":", "EXECUTED", "NOT"},
      {"ILTTR:TRG=1;", ":", "TRG NOT IN TIME TABLE", nullptr},
      {"ILTTI:TRG=1,DATE=2002-06-09,TIME=083000,DAYS=1;", ":", "EXECUTED", "NOT"},
      {"ILTTI:TRG=1,DAYS=1;", ":", "FAULT CODE 24", nullptr},
      {"ILRGR:TRG=1;", ":", "FAULT CODE 25", nullptr},
      {"ILTTR:TRG=1;", ":", "EXECUTED", "NOT"},
      {"ILRGR:TRG=1;", ":", "EXECUTED", "NOT"},
      {"ILRGR:TRG=1;", ":", "TRG IS NOT DEFINED", nullptr},
      {"ILTTR:TRG=4;", ":", "EXECUTED", "NOT"},
      {"ILRGI:TRG=0,CM=17,RPL=15,NRP=4;", ":", "FAULT CODE 3", nullptr},
  };
  Expect(other, cases);
}

// The file tool's changes: protection guards a file; a new name takes
// the subfiles along; fields go to a keyed file only; the changes' results
// follow the release; a listed subfile answers with its file's attributes,
// goes into the FPU definition of its file and is removed on the second
// sending; one destination is taken off. The log holds the files.
TEST_F(IoGroup, FileToolChangesAndTheirResults) {
  emulator.Stop();
  TMmlIoFile& file = options.ioGroup.files[0];
  file.type = "KEY";
  file.subfiles = {"RESCP1-1", "RESCP1-1-2"};
  file.moreDestinations = {"DCSSTAT"};
  emulator.SetOptions(options);
  ASSERT_NE(0, port = emulator.Start());
  TRawClient other;
  ASSERT_TRUE(other.Connect(port));
  ASSERT_EQ("<", other.ReadUntil("<"));
  std::vector<TStep> cases = {
      {"INFIC:FILE1=RESCP1,FILE2=RESCP2;", "<", "FAULT CODE 4", nullptr},
      {"INPFI:FILE=RESCP1;", "<", "EXECUTED", "NOT"},
      {"INFDI:FILE=RESCP1,DEST=CPSTAT,POLL;", "<", "EXECUTED", "NOT"},
      {"INFSI:FILE=RESCP1-1;", "<", "EXECUTED", "NOT"},
      {"INFSI:FILE=RESCP1-9;", "<", "FAULT CODE 7", nullptr},
      {"INFUE:FILE=RESCP1-9;", "<", "FAULT CODE 7", nullptr},
      {"INFUE:FILE=RESCP1,DEST=DCSSTAT;", "<", "FILE REMOVAL RESULT", "NOT"},
      {"INFUE:FILE=RESCP1,DEST=DCSSTAT;", "<", "NOT EXECUTED, NO SUCH DESTINATION", nullptr},
      {"INMCT:SPG=0;", ":", "", nullptr},
      {"INFIC:FILE1=RESCP1,SIZE=300,EXP=10;", ":", "ORDERED", nullptr},
      {"INFIP:FILE=RESCP1-1;", ":", "RESCP1-1      KEY   SEQ     80       8    100   50\r\nSUBFILES\r\nRESCP1-1-2",
       nullptr},
      {"INFIR:FILE=RESCP1-1-2;", ":", "REPEAT COMMAND", "RESULT"},
      {"INFIR:FILE=RESCP1-1-2;", ":", "FILE REMOVING RESULT", "NOT"},
  };
  Expect(other, cases);
  other.Send("\x04");
  EXPECT_TRUE(Holds(other.ReadUntil("END\r\n"), "FILE CHANGING RESULT\r\nFILE          RESULT\r\n"
                                                  "RESCP1        NOT EXECUTED, FILE PROTECTED"));
  cases = {
      {"INPFR:FILE=RESCP1;", "<", "EXECUTED", "NOT"},
      {"INMCT:SPG=0;", ":", "", nullptr},
      {"INFIC:FILE1=RESCP1,FTYPE=KEY,FSTART=1,FLENGTH=4:FTYPE=DATA,FSTART=5,FLENGTH=6;", ":", "ORDERED", nullptr},
      {"INFIC:FILE1=RESCP1,FNO=2,FTYPE=DATA,FSTART=5,FLENGTH=9;", ":", "ORDERED", nullptr},
      {"INFIC:FILE1=RESCP1,FNO=3,FTYPE=DATA,FSTART=5,FLENGTH=9;", ":", "ORDERED", nullptr},
      {"INFIC:FILE1=RESCP1,FILE2=RESCP2;", ":", "ORDERED", nullptr},
  };
  Expect(other, cases);
  other.Send("\x04");
  std::string results = other.ReadUntil("NO SUCH FIELD\r\nEND\r\n");
  EXPECT_TRUE(Holds(results, "FILE CHANGING RESULT")) << results;
  EXPECT_TRUE(Holds(other.ReadUntil("END\r\n"), "RESCP1        EXECUTED"));
  std::vector<TMmlIoFile> files = emulator.Client(1).ioFiles;
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ("RESCP2", files[0].name);
  EXPECT_EQ((std::vector<std::string>{"RESCP2-1"}), files[0].subfiles);
  EXPECT_EQ("CPSTAT", files[0].destination);
  EXPECT_TRUE(files[0].moreDestinations.empty());
  EXPECT_EQ("YES", files[0].poll);
  ASSERT_EQ(1u, files[0].fpuSubfiles.size());
  EXPECT_EQ("RESCP1-1", files[0].fpuSubfiles[0].name);
  EXPECT_EQ(100, files[0].size) << "the protected file kept its size";
  EXPECT_FALSE(files[0].protectedFile);
  ASSERT_EQ(2u, files[0].fields.size());
  EXPECT_EQ(9, files[0].fields[1].length);
}

}  // namespace

