// The I/O group's media drives and node data for the file tool: listings
// by class and volume, the volume and medium of a drive, the volume
// commands and copies whose results follow the release, and what each
// changes for the connection.
#include <gtest/gtest.h>

#include "emuclient.h"

namespace {

// An empty part is found in any text, so steps that pass "" only move the session on to the next
// prompt.
bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

class IoMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    options.prompt = "<";
    // Echo has to be off here: the sub-mode prompt is ":", and an echoed command such as
    // INFIP:FILE=C; would end the read at its own colon.
    options.echo = false;
    options.ioGroup.on = true;
    options.ioGroup.subPrompt = ":";
    TMmlIoFile simple;
    simple.name = "A";
    simple.fileClass = "SPL";
    simple.spg = 1;
    simple.device.clear();
    // The copy takes over the SPG and the emptied device, so both files differ only in name and
    // class.
    TMmlIoFile composite = simple;
    composite.name = "C";
    composite.fileClass = "CMP";
    options.ioGroup.files = {simple, composite};
    TMmlIoDrive flexible;
    flexible.spg = 1;
    flexible.deviceFile = "FDF";
    flexible.files = {"FDF-F"};
    TMmlIoDrive optical = flexible;
    optical.io = "OD-2";
    optical.node = "B";
    optical.deviceFile = "ODF";
    // The optical drive starts without a volume, which is what the code 15 answers rest on. Its
    // file list was copied from the flexible drive and has to be emptied too.
    optical.loaded = false;
    optical.files.clear();
    options.ioGroup.drives = {flexible, optical};
    TMmlNodePair pair;
    pair.spg = 1;
    options.ioGroup.nodePairs = {pair};
    emulator.SetOptions(options);
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(client.Connect(port));
    ASSERT_EQ("<", client.ReadUntil("<"));
  }
  std::string Ask(const std::string& command, const std::string& prompt) {
    client.Send(command + "\r");
    return client.ReadUntil(prompt);
  }
  // The results printed at the release, up to the last one's END.
  std::string Release(const char* last) {
    client.Send("\x04");
    return client.ReadUntil(std::string(last));
  }

  TMmlEmulatorOptions options;
  TMmlEmulator emulator;
  TRawClient client;
  int port = 0;
};

TEST_F(IoMedia, ListingsAndQueries) {
  // The rows depend on their order, as the mode carries over from one to the next. INVEP is
  // refused with code 4 outside the sub-mode and DPWSP with code 6 inside it. INVEP gives code 15
  // for the drive without a volume and code 8 for FD-1 asked for in node B, as that drive is in
  // node A.
  struct {
    const char* command;
    const char* prompt;
    const char* holds;
  } cases[] = {
      {"INVEP:NODE=A,IO=FD-1;", "<", "FAULT CODE 4"},
      {"DPWSP;", "<", "A-EX   B-SB   WO"},
      {"INMCT:SPG=1;", ":", ""},
      {"DPWSP;", ":", "FAULT CODE 6"},
      {"INFIP:FCLASS=DEV;", ":", "FDF           DEV    1    EXT1    A     FD-1"},
      {"INFIP:FCLASS=DEV;", ":", "ODF           DEV    1    NONE    B     OD-2"},
      {"INFIP:FCLASS=CMP;", ":", "C             CMP    1"},
      {"INFIP:VOL=VOL1;", ":", "A             SPL    1"},
      {"INFIP:FILE=FDF;", ":", "SUBFILES\r\nFDF-F\r\n"},
      {"INFIP:FILE=FDF-F;", ":", "FILE ATTRIBUTES"},
      {"INVEP:NODE=A,IO=FD-1;", ":", "EXT1    MSDOS   1    261201  1440     10        NONE   A     FD-1    1440"},
      {"INVEP:NODE=B,IO=OD-2;", ":", "FAULT CODE 15"},
      {"INVEP:NODE=B,IO=FD-1;", ":", "FAULT CODE 8"},
      {"END;", "<", "EXECUTED"},
      {"IMMCT:SPG=1;", ":", ""},
      {"IMCSP;", ":", "SPG 1\r\nNPAIR"},
      {"IMCSP;", ":", "1      A       1     WO        EX       B       2     WO        SB       OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::string answer = Ask(c.command, c.prompt);
    EXPECT_TRUE(Holds(answer, c.holds)) << answer;
  }
}

TEST_F(IoMedia, VolumeCommandsChangeTheDrives) {
  ASSERT_TRUE(Holds(Ask("INMCT:SPG=1;", ":"), ""));
  EXPECT_TRUE(Holds(Ask("INVOL:NODE=B,IO=OD-2,LCAT;", ":"), "ORDERED"));
  EXPECT_TRUE(Holds(Ask("INMEP:NODE=A,IO=HD-1;", ":"), "ORDERED"));
  // Both orders are printed at one release, in the order given. The text waited for belongs to the
  // second, so the result of the load is in the same string.
  std::string results = Release("512000\r\nEND\r\n");
  EXPECT_TRUE(Holds(results, "VOLUME LOADED\r\nB     OD-2    EXT1    EXECUTED"));
  EXPECT_TRUE(Holds(results, "MEDIA ATTRIBUTES\r\nSTATUS"));
  ASSERT_TRUE(Holds(Ask("INMCT:SPG=1;", ":"), ""));
  EXPECT_TRUE(Holds(Ask("INVEP:NODE=B,IO=OD-2;", ":"), "VOLUME ATTRIBUTES EXTERNAL"));
  EXPECT_TRUE(Holds(Ask("INVOL:NODE=B,IO=OD-2;", ":"), "ORDERED"));
  // Loading a loaded drive is still ORDERED; the refusal comes only in the result after the
  // release.
  EXPECT_TRUE(Holds(Release("\r\nEND\r\n"), "NOT EXECUTED, VOLUME ALREADY LOADED"));
  ASSERT_TRUE(Holds(Ask("INMCT:SPG=1;", ":"), ""));
  EXPECT_TRUE(Holds(Ask("INVOE:NODE=B,IO=OD-2;", ":"), "ORDERED"));
  EXPECT_TRUE(Holds(Release("\r\nEND\r\n"), "VOLUME UNLOADED"));
  ASSERT_TRUE(Holds(Ask("INMCT:SPG=1;", ":"), ""));
  // The drive gives code 15 again, as before the load, so the unloading lasts beyond the sub-mode
  // in which it was ordered.
  EXPECT_TRUE(Holds(Ask("INVEP:NODE=B,IO=OD-2;", ":"), "FAULT CODE 15"));
  // Formatting empties the volume and names it.
  EXPECT_TRUE(Holds(Ask("INMEI:NODE=A, IO=FD-1,VOL=NEW,FORMAT=APN;", ":"), "ORDERED"));
  EXPECT_TRUE(Holds(Release("\r\nEND\r\n"), "VOLUME/MEDIA INITIATED\r\nA     FD-1    NEW     EXECUTED"));
  ASSERT_TRUE(Holds(Ask("INMCT:SPG=1;", ":"), ""));
  std::string listed = Ask("INFIP:FILE=FDF;", ":");
  // END directly after the heading means that no subfile is left; FDF-F was there before the
  // formatting.
  EXPECT_TRUE(Holds(listed, "SUBFILES\r\nEND")) << listed;
  EXPECT_TRUE(Holds(Ask("INVEP:NODE=A,IO=FD-1;", ":"), "NEW     APN"));
  EXPECT_TRUE(Holds(Ask("INFIP:FILE=FDF-F;", ":"), "FAULT CODE 7"));
}

TEST_F(IoMedia, CopiesBetweenTheDiskAndTheMedia) {
  ASSERT_TRUE(Holds(Ask("INMCT:SPG=1;", ":"), ""));
  // Onto the medium, into a composite file, and to a file not there.
  EXPECT_TRUE(Holds(Ask("INFET:FILE1=A,FILE2=A,NODE2=A,IO2=FD-1;", ":"), "ORDERED"));
  EXPECT_TRUE(Holds(Ask("INFET:FILE1=F,NODE1=A,IO1=FD-1,FILE2=C-F;", ":"), "ORDERED"));
  // A target that does not exist is reported only in the result. A drive without a volume and a
  // missing source file, in the next two commands, are refused at once and leave no result.
  EXPECT_TRUE(Holds(Ask("INFET:FILE1=F,NODE1=A,IO1=FD-1,FILE2=NEW;", ":"), "ORDERED"));
  EXPECT_TRUE(Holds(Ask("INFET:FILE1=F,NODE1=B,IO1=OD-2,FILE2=NEW;", ":"), "FAULT CODE 15"));
  EXPECT_TRUE(Holds(Ask("INFET:FILE1=NONE,FILE2=X;", ":"), "FAULT CODE 7"));
  EXPECT_TRUE(Holds(Ask("INFIT:FILE1=A, FILE2=C-A;", ":"), "ORDERED"));
  // The internal copy was ordered last, so reading up to its result takes in the three external
  // ones before it.
  std::string results = Release("FILE COPY INTERNAL\r\nA             C-A           EXECUTED\r\nEND\r\n");
  EXPECT_TRUE(Holds(results, "FILE COPY EXTERNAL\r\nA             FDF-A         EXECUTED"));
  EXPECT_TRUE(Holds(results, "FDF-F         C-F           EXECUTED"));
  EXPECT_TRUE(Holds(results, "FDF-F         NEW           NOT EXECUTED, FILE NOT FOUND"));
  ASSERT_TRUE(Holds(Ask("INMCT:SPG=1;", ":"), ""));
  std::string medium = Ask("INFIP:FILE=FDF;", ":");
  // The copy is added after the file already on the medium. The composite file below likewise
  // lists its new subfiles in the order of the copies.
  EXPECT_TRUE(Holds(medium, "FDF-F\r\nFDF-A\r\n")) << medium;
  std::string composite = Ask("INFIP:FILE=C;", ":");
  EXPECT_TRUE(Holds(composite, "SUBFILES\r\nC-F\r\nC-A\r\n")) << composite;
  EXPECT_TRUE(Holds(Ask("INFIP:FILE=C-A;", ":"), "FILE ATTRIBUTES"));
}

}  // namespace
