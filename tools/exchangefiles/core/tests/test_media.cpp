// The tree from the exchange emulator's I/O group through the real channel
// session: the SPG nodes with their drives, the volumes with their files,
// the pages, the media commands and the copies, each checked against what
// the emulator answers afterwards; the PC side of a copy is the FTP test
// server.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_dir.h"
#include "treecheck.h"
#include "xdframepeer.h"
#include "xddrives.h"
#include "xdftppeer.h"
#include "xdmmlcommands.h"
#include "xdmmlsession.h"
#include "xdnodes.h"
#include "xdprops.h"

namespace {

// Runs the objects of the exchange tree against an emulator and compares, after each operation,
// the command lines that arrived there with what the objects hold or return. The helpers and
// IoGroup describe the emulator's files, drives and node pair; the fixture starts it, opens a
// channel session on it and keeps SPG_1 and its HD-1 node ready. Below those nodes a test
// refreshes the parent before it looks up a drive, volume or file by name. Two derived fixtures
// change the setup: one presets the printed transfer result, the other gives the channel the
// settings of an FTP server.
TMmlIoFile File(const char* name, const char* fileClass, int spg, std::vector<std::string> subfiles = {}) {
  TMmlIoFile file;
  file.name = name;
  file.fileClass = fileClass;
  file.spg = spg;
  file.device.clear();
  file.subfiles = subfiles;
  return file;
}

// The node and the io together give the name the tests look up: node "A" with io "FD-1" becomes
// the child "FD-1 (A)". The files carry the device file's name in front, so "FDF-F" is the file F
// on the drive whose device file is FDF.
TMmlIoDrive Drive(int spg, const char* node, const char* io, const char* deviceFile, bool loaded,
                  std::vector<std::string> files) {
  TMmlIoDrive drive;
  drive.spg = spg;
  drive.node = node;
  drive.io = io;
  drive.deviceFile = deviceFile;
  drive.loaded = loaded;
  drive.files = files;
  return drive;
}

// Two SPGs; SPG 1 with a flexible drive holding two files, an optical
// drive without a volume and a device of no drive type, SPG 0 with a tape.
TMmlEmulatorOptions IoGroup() {
  TMmlEmulatorOptions options;
  options.prompt = "\x03<";
  options.ioGroup.on = true;
  // C names its subfile in full, and C-S is in the list once more as a file of its own. That is
  // why a refreshed VOL1 shows three files and not two.
  options.ioGroup.files = {File("A", "SPL", 1), File("C", "CMP", 1, {"C-S"}), File("C-S", "CMP", 1)};
  options.ioGroup.drives = {Drive(1, "A", "FD-1", "FDF", true, {"FDF-F", "FDF-F-G"}),
                            Drive(1, "B", "OD-2", "ODF", false, {}), Drive(1, "A", "AF-9", "AFF", true, {}),
                            Drive(0, "A", "MT-1", "MTF", true, {})};
  TMmlNodePair pair;
  // Only SPG 1 gets a node pair. The page test counts on this: it expects Npair 3 for SPG 1 and no
  // page at all for SPG 0.
  pair.spg = 1;
  pair.npair = 3;
  options.ioGroup.nodePairs = {pair};
  return options;
}

// Gives the current directory with a closing backslash, as the names of model files are appended
// without one. The tests therefore have to be started in the folder that holds the models.
std::string ProgramFolder() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return std::string(cwd) + "\\";
}

// The session on a channel to the emulator, the tree built as at a
// channel's opening.
class Media : public ::testing::Test {
 protected:
  // The options come in as an argument because the emulator is a member built from them; a derived
  // fixture can still change them at this point, but not later.
  explicit Media(TMmlEmulatorOptions options = IoGroup()) : emulator(options) {}
  // Leaves the channel closed, so that a test or a derived fixture decides how to call Open. The
  // emulator has to start first, since Open needs its port; port 0 means it did not start.
  void SetUp() override {
    ASSERT_NE(0, port = emulator.Start());
    // Made without WS_VISIBLE, so it stays off the screen; it serves as the window the session is
    // created with.
    frame.CreateEx(0, nullptr, "media test frame", WS_OVERLAPPED, CFrameWnd::rectDefault, nullptr, 0);
    ASSERT_TRUE(session.Create(&frame));
    session.SetModelFolder(ProgramFolder().c_str());
  }
  // Opens the channel and begins an operation that stays open until TearDown, so all commands of a
  // test run inside it. With fileCopy the caller hands over a buffer of at least 401 bytes; null
  // leaves that property unset.
  void Open(const unsigned char* fileCopy = nullptr) {
    // Static, so the folder is made once and shared by the later tests of the same run.
    static std::string folder = NewTestFolder("xdmedia");
    NCHANNEL channel = SelectMmlChannel(folder, "EXCH1", port);
    ASSERT_NE(nullptr, channel);
    unsigned char usage[28];
    memset(usage, 0, sizeof usage);
    // The usage record is all zero except for a 32-bit 1 at offset 12.
    int32_t target = 1;
    memcpy(usage + 12, &target, sizeof target);
    NCSetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, usage, sizeof usage);
    if (fileCopy) {
      const GUID record = {0x4B3B470B, 0x5D4A, 0x11D2, {0xB4, 0x5A, 0x00, 0xC0, 0x4F, 0xA9, 0x97, 0x5C}};
      NCSetProp(channel, &record, 0, fileCopy, 401);
    }
    COpResult opened = session.OpenChannel(channel);
    ASSERT_EQ(0, opened.Code()) << opened.CStr();
    ASSERT_TRUE(session.BeginOperation());
    // The tree sends through this object, which is bound to the session opened above.
    exchange.SetCommands(&commands);
    ravix = RebuildExchangeTree(exchange, session.GetRootName().GetString(), 2);
    // The tests go on using spg1 and hd after they have refreshed the nodes above them, so a
    // refresh must leave these two objects in place.
    spg1 = ravix->FindChild("SPG_1");
    hd = spg1->FindChild("HD-1");
  }
  // Undoes Open and SetUp backwards: the operation, the channel, the emulator, then the window.
  // Google Test also calls this after SetUp has failed or skipped, so the calls must cope with
  // parts that were never started.
  void TearDown() override {
    session.EndOperation();
    session.CloseChannel();
    emulator.Stop();
    frame.DestroyWindow();
  }
  std::vector<std::string> Sent() { return xdtest::SentLines(emulator); }
  bool WasSent(const std::string& command) { return xdtest::WasSent(emulator, command); }
  // Hands the object back so that a lookup and its refresh fit in one expression. The object must
  // not be null. A failure is recorded with EXPECT, as ASSERT cannot be used in a function that
  // returns a value.
  CFsObject* Refreshed(CFsObject* object) {
    COpResult result = object->Refresh();
    EXPECT_EQ(0, result.Code()) << object->GetWholeName().Text() << ": " << result.CStr();
    return object;
  }

  TMmlEmulator emulator;
  int port = 0;
  CWnd frame;
  CMMLChannelSession session;
  // Has to stay below session: members are built in the order of their declaration, and this one
  // is built from the session.
  CMMLCommands commands{session};
  CExchangeObject exchange{"Ravix"};
  CRavixNode* ravix = nullptr;
  CFsObject* spg1 = nullptr;
  CFsObject* hd = nullptr;
};

TEST_F(Media, TheTreeFromTheExchange) {
  Open();
  ASSERT_EQ(0, exchange.Refresh().Code());
  EXPECT_EQ(std::vector<std::string>({"SPG_0", "SPG_1"}), ChildNames(ravix));
  // SPG_0 shows only its HD-1 here, although IoGroup gives it a tape. A drive appears once its own
  // SPG node has been refreshed, as happens for spg1 next.
  EXPECT_EQ(std::vector<std::string>({"HD-1"}), ChildNames(ravix->FindChild("SPG_0")));
  Refreshed(spg1);
  EXPECT_TRUE(WasSent("INFIP:FCLASS=DEV;"));
  // The tape is SPG 0's, the AF device no drive.
  EXPECT_EQ(std::vector<std::string>({"HD-1", "FD-1 (A)", "OD-2 (B)"}), ChildNames(spg1));
  // Refreshing a drive takes two commands: INVEP asks for the volume in it, INFIP for the files of
  // its device file.
  CFsObject* flexible = Refreshed(spg1->FindChild("FD-1 (A)"));
  EXPECT_TRUE(WasSent("INVEP:NODE=A,IO=FD-1;"));
  EXPECT_TRUE(WasSent("INFIP:FILE=FDF;"));
  ASSERT_EQ(2, flexible->GetChildCount());
  EXPECT_EQ(kFsExternalFile, flexible->FindChild("FDF-F")->GetType());
  EXPECT_EQ(kFsExternalGenerationFile, flexible->FindChild("FDF-F-G")->GetType());
  // The cast checks nothing at run time; that the child is an external file rests on the type
  // compared above.
  EXPECT_EQ(KqString("A"), static_cast<CExternalBase*>(flexible->FindChild("FDF-F"))->Node());
  // No volume in the optical drive.
  COpResult empty = spg1->FindChild("OD-2 (B)")->Refresh();
  // Code 9 comes with the exchange's own fault text. The load test meets the same code once it has
  // unloaded this drive again.
  EXPECT_EQ(9, empty.Code());
  EXPECT_NE(nullptr, strstr(empty.CStr(), "NO VOLUME LOADED")) << empty.CStr();

  Refreshed(hd);
  EXPECT_EQ(std::vector<std::string>({"VOL1", "VOL2"}), ChildNames(hd));
  CFsObject* volume = Refreshed(hd->FindChild("VOL1"));
  EXPECT_TRUE(WasSent("INFIP:VOL=VOL1;"));
  // Printed A, C, C-S: the last first.
  EXPECT_EQ(std::vector<std::string>({"C-S", "C", "A"}), ChildNames(volume));
  EXPECT_EQ(kFsSimpleFile, volume->FindChild("A")->GetType());
  EXPECT_EQ(kFsCompositeFile, volume->FindChild("C")->GetType());
}

// Neither the drives nor HD-1 are refreshed before their pages are filled, so FillProperties has
// to ask the exchange for the values itself.
TEST_F(Media, PagesOfDrivesAndNodes) {
  Open();
  Refreshed(spg1);
  CFsObject* flexible = spg1->FindChild("FD-1 (A)");
  CPropertySet drive(*flexible);
  COpResult filled = flexible->FillProperties(drive);
  ASSERT_EQ(0, filled.Code()) << filled.CStr();
  EXPECT_TRUE(WasSent("INMEP:NODE=A,IO=FD-1;"));
  // One page describes the medium, the second the volume on it; the empty optical drive below gets
  // just the first.
  ASSERT_EQ(2, drive.PageCount());
  EXPECT_EQ("MOUNTED", Value(drive, "Status"));
  EXPECT_EQ("18", Value(drive, "Sects"));
  EXPECT_EQ("1440", Value(drive, "Totsize(KB)"));
  EXPECT_EQ("EXT1", Value(drive, "Volume"));
  EXPECT_EQ("MSDOS", Value(drive, "Format"));
  EXPECT_EQ("261201", Value(drive, "Date"));
  EXPECT_EQ("FD-1", Value(drive, "IO"));
  // Without a volume only the medium.
  CFsObject* optical = spg1->FindChild("OD-2 (B)");
  CPropertySet medium(*optical);
  ASSERT_EQ(0, optical->FillProperties(medium).Code());
  EXPECT_EQ(1, medium.PageCount());

  CPropertySet disk(*hd);
  ASSERT_EQ(0, hd->FillProperties(disk).Code());
  EXPECT_TRUE(WasSent("INMEP:NODE=A,IO=HD-1;"));
  EXPECT_EQ("512000", Value(disk, "Size(KB)"));

  CPropertySet status(*spg1);
  COpResult node = spg1->FillProperties(status);
  ASSERT_EQ(0, node.Code()) << node.CStr();
  EXPECT_TRUE(WasSent("IMMCT:SPG=1;"));
  EXPECT_TRUE(WasSent("IMCSP;"));
  EXPECT_STREQ("Node status", status.PageName(0));
  EXPECT_EQ("1", Value(status, "SPG"));
  EXPECT_EQ("3", Value(status, "Npair"));
  // IoGroup sets only the SPG and the number of the pair, so the other values here are the
  // emulator's defaults.
  EXPECT_EQ("B", Value(status, "Node (SB)"));
  EXPECT_EQ("2", Value(status, "Cm (SB)"));
  EXPECT_EQ("OK", Value(status, "HDState"));
  EXPECT_EQ("-", Value(status, "Result Error"));
  // SPG 0 has no node pair: no page.
  CFsObject* spg0 = ravix->FindChild("SPG_0");
  CPropertySet none(*spg0);
  // Having no node pair counts as success with nothing to show, not as an error.
  EXPECT_EQ(0, spg0->FillProperties(none).Code());
  EXPECT_EQ(0, none.PageCount());

  CPropertySet general(*ravix);
  ASSERT_EQ(0, ravix->FillProperties(general).Code());
  EXPECT_TRUE(WasSent("DPWSP;"));
  EXPECT_EQ("A-EX", Value(general, "Mau"));
  EXPECT_EQ("B-SB", Value(general, "SB"));
  EXPECT_EQ("WO", Value(general, "SBState"));
}

// The steps build on one another: the load makes the refresh succeed, the second load is refused
// because of the first, and after the unload the refresh fails with 9 again.
TEST_F(Media, LoadUnloadFormatAndInsert) {
  Open();
  Refreshed(spg1);
  CFsObject* optical = spg1->FindChild("OD-2 (B)");
  // An empty format and a 0 keep FORMAT and LCAT out of the command; the second load passes
  // "NSR02" and 1, and both appear.
  COpResult loaded = optical->LoadVolume("", 0);
  ASSERT_EQ(0, loaded.Code()) << loaded.CStr();
  EXPECT_TRUE(WasSent("INVOL:NODE=B,IO=OD-2;"));
  Refreshed(optical);
  // Loaded twice: the exchange's refusal.
  EXPECT_EQ(11, optical->LoadVolume("NSR02", 1).Code());
  // The command did arrive at the emulator, so the refusal is the exchange's answer and not a
  // check made before sending.
  EXPECT_TRUE(WasSent("INVOL:NODE=B,IO=OD-2,FORMAT=NSR02,LCAT;"));
  ASSERT_EQ(0, optical->UnloadVolume().Code());
  EXPECT_TRUE(WasSent("INVOE:NODE=B,IO=OD-2;"));
  EXPECT_EQ(9, optical->Refresh().Code());

  CFsObject* flexible = Refreshed(spg1->FindChild("FD-1 (A)"));
  ASSERT_EQ(2, flexible->GetChildCount());
  COpResult formatted = flexible->FormatMedia("NEWVOL", "MSDOS");
  ASSERT_EQ(0, formatted.Code()) << formatted.CStr();
  EXPECT_TRUE(WasSent("INMEI:NODE=A, IO=FD-1,VOL=NEWVOL,FORMAT=MSDOS;"));
  Refreshed(flexible);
  // The drive had two files before. Formatting removes them, and the next refresh must drop the
  // two child nodes as well.
  EXPECT_EQ(0, flexible->GetChildCount());
  CPropertySet volume(*flexible);
  ASSERT_EQ(0, flexible->FillProperties(volume).Code());
  EXPECT_EQ("NEWVOL", Value(volume, "Volume"));
  // Uses a different command from FormatMedia: INVOI names the volume and no format, while INMEI
  // above carries both.
  ASSERT_EQ(0, flexible->InsertVolume("QUICK").Code());
  EXPECT_TRUE(WasSent("INVOI:VOL=QUICK,NODE=A,IO=FD-1;"));
}

TEST_F(Media, CopiesInsideTheExchange) {
  Open();
  Refreshed(spg1);
  Refreshed(hd);
  CFsObject* volume = Refreshed(hd->FindChild("VOL1"));
  CFsObject* composite = Refreshed(volume->FindChild("C"));
  CFsObject* flexible = Refreshed(spg1->FindChild("FD-1 (A)"));

  // A simple file into a composite file: a subfile of its name.
  COpResult copied = volume->FindChild("A")->CopyTo(composite, 1, "");
  ASSERT_EQ(0, copied.Code()) << copied.CStr();
  // The empty name passed to CopyTo leaves the target's name to the copy: A going into the
  // composite file C becomes C-A, which the refresh below then has to show.
  EXPECT_TRUE(WasSent("INFIT:FILE1=A, FILE2=C-A,PHYSICAL;"));
  Refreshed(composite);
  EXPECT_NE(nullptr, composite->FindChild("C-A"));

  // An external file onto the volume: the file made first, then copied.
  COpResult external = flexible->FindChild("FDF-F")->CopyTo(volume, 0, "");
  ASSERT_EQ(0, external.Code()) << external.CStr();
  EXPECT_TRUE(WasSent("INFIP:FILE=FDF-F;"));
  // The external file is named without its device file here, since node and IO already identify
  // the drive: FDF-F becomes F with NODE1=A and IO1=FD-1.
  EXPECT_TRUE(WasSent("INFET:FILE1=F,NODE1=A,IO1=FD-1,FILE2=F;"));
  Refreshed(volume);
  EXPECT_NE(nullptr, volume->FindChild("F"));

  // A simple file onto the flexible disk.
  COpResult out = volume->FindChild("A")->CopyTo(flexible, 0, "");
  ASSERT_EQ(0, out.Code()) << out.CStr();
  // In this direction the drive belongs to the target, so it is given as NODE2 and IO2. The
  // refreshed drive lists the new file with the device file in front, as FDF-A.
  EXPECT_TRUE(WasSent("INFET:FILE1=A,FILE2=A,NODE2=A,IO2=FD-1;"));
  Refreshed(flexible);
  EXPECT_NE(nullptr, flexible->FindChild("FDF-A"));
  // There already: the exchange's result.
  EXPECT_EQ(11, volume->FindChild("A")->CopyTo(flexible, 0, "").Code());

  // The manual transfer.
  COpResult transferred = composite->Transfer("PCX", 1);
  EXPECT_EQ(0, transferred.Code()) << transferred.CStr();
  // The 1 passed to Transfer appears as REVERSE in the command.
  EXPECT_TRUE(WasSent("INFTI:FILE=C,DEST=PCX,REVERSE;"));
}

// The word the emulator prints as the transfer's result, and the code and text Transfer must make
// of it.
struct TTransferCase {
  const char* printed;
  int code;
  const char* text;
};

class Transfers : public Media, public ::testing::WithParamInterface<TTransferCase> {
 protected:
  // Static because it supplies the argument for Media's constructor, at a time when no part of
  // this object has been built.
  static TMmlEmulatorOptions Options() {
    TMmlEmulatorOptions options = IoGroup();
    options.ioGroup.transferResult = GetParam().printed;
    return options;
  }
  Transfers() : Media(Options()) {}
};

TEST_P(Transfers, ThePrintedResultDecides) {
  Open();
  // Built directly under hd instead of being looked up, so the test needs no refresh.
  CCompositeFile file(hd, "C");
  COpResult result = file.Transfer("PCX", 0);
  EXPECT_EQ(GetParam().code, result.Code());
  EXPECT_STREQ(GetParam().text, result.CStr());
}

// Among these words only STOPPED and FAILED in capitals give an error. "Stopped" in mixed case and
// the word INTERRUPTED both count as success, so the comparison depends on case and anything not
// recognised passes.
INSTANTIATE_TEST_SUITE_P(Results, Transfers,
                         ::testing::Values(TTransferCase{"STOPPED", 1, "File transfer stopped"},
                                           TTransferCase{"FAILED", 1, "File transfer failed."},
                                           TTransferCase{"EXECUTED", 0, "No error detected"},
                                           TTransferCase{"Stopped", 0, "No error detected"},
                                           TTransferCase{"INTERRUPTED", 0, "No error detected"}));

class PcCopies : public Media {
 protected:
  void SetUp() override {
    // Looks for the server before Media::SetUp, so without one no emulator or session is started.
    if (!peer.Found()) PX_SKIP_WITHOUT_PEER("no FTP server (TELLARC_TEST_FTP_PORT)");
    Media::SetUp();
    ravixDir = peer.NewRavix();
    local = NewTestFolder("xdmediapc");
    unsigned char record[401];
    // Byte 0 holds 1 and the server's settings follow directly, within the 401 bytes that Open
    // puts on the channel.
    record[0] = 1;
    peer.Settings(record + 1, ravixDir, peer.password);
    Open(record);
  }
  // The path is appended as it stands, so it has to begin with a backslash.
  std::string Remote(const std::string& path) { return peer.served + "\\" + ravixDir + path; }
  TFtpPeer peer;
  std::string ravixDir, local;
};

TEST_F(PcCopies, UploadIntoACompositeFileAndDownloadASubfile) {
  // CreateDirectoryA makes one level at a time, so each folder has to follow its parent.
  ASSERT_TRUE(CreateDirectoryA(Remote("\\HD").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(Remote("\\HD\\VOL1").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(Remote("\\HD\\VOL1\\C").c_str(), nullptr));
  Refreshed(hd);
  CFsObject* volume = Refreshed(hd->FindChild("VOL1"));
  CFsObject* composite = Refreshed(volume->FindChild("C"));
  std::string bytes = Payload(5000);
  WriteBytes(local + "\\abc.txt", bytes);
  COpResult up = composite->UploadFromPC((local + "\\abc.txt").c_str());
  ASSERT_EQ(0, up.Code()) << up.CStr();
  // The name is derived in three steps: abc.txt loses its extension, goes to upper case as ABC,
  // and gets the composite file's name in front, giving C-ABC.
  EXPECT_EQ(bytes, ReadFileBytes(Remote("\\HD\\VOL1\\C\\C-ABC")));

  // A bad PC path: nothing is sent.
  size_t before = Sent().size();
  // This path has no drive; the next has one, but its base name is 13 characters long, one over
  // the limit. Both give code 13.
  EXPECT_EQ(13, composite->UploadFromPC("abc.txt").Code());
  EXPECT_EQ(13, composite->UploadFromPC((local + "\\abcdefghijklm.txt").c_str()).Code());
  EXPECT_EQ(before, Sent().size());

  // Written straight into the server's folder. The node C-S is already in the tree from the
  // emulator's list, so the download must find this content by the node's name.
  WriteBytes(Remote("\\HD\\VOL1\\C\\C-S"), "the subfile");
  CFsObject* subfile = composite->FindChild("C-S");
  ASSERT_NE(nullptr, subfile);
  COpResult down = subfile->DownloadToPC((local + "\\s.bin").c_str());
  ASSERT_EQ(0, down.Code()) << down.CStr();
  EXPECT_EQ("the subfile", ReadFileBytes(local + "\\s.bin"));
}

// A volume takes a PC file under its base name in upper case; a file comes
// to the PC under the name given, with the extension "rex" or without, byte
// for byte, and never over a file already there.
TEST_F(PcCopies, UploadToAVolumeAndDownloadAFileWithAndWithoutAnExtension) {
  ASSERT_TRUE(CreateDirectoryA(Remote("\\HD").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(Remote("\\HD\\VOL1").c_str(), nullptr));
  Refreshed(hd);
  CFsObject* volume = Refreshed(hd->FindChild("VOL1"));
  // Four megabytes and three bytes: the odd length cannot be filled by blocks of an even size, so
  // the end of the file takes a partial block.
  std::string bytes = Payload(4 * 1024 * 1024 + 3);
  WriteBytes(local + "\\report.txt", bytes);
  COpResult up = volume->UploadFromPC((local + "\\report.txt").c_str());
  ASSERT_EQ(0, up.Code()) << up.CStr();
  // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both contents on a failure.
  EXPECT_TRUE(bytes == ReadFileBytes(Remote("\\HD\\VOL1\\REPORT"))) << "the upload differs";

  WriteBytes(Remote("\\HD\\VOL1\\A"), bytes);
  CFsObject* file = volume->FindChild("A");
  ASSERT_NE(nullptr, file);
  for (const char* name : {"A.rex", "A"}) {
    COpResult down = file->DownloadToPC((local + "\\" + name).c_str());
    ASSERT_EQ(0, down.Code()) << name << ": " << down.CStr();
    EXPECT_TRUE(bytes == ReadFileBytes(local + "\\" + name)) << name << ": the download differs";
  }
  WriteBytes(local + "\\kept.rex", "the user's");
  COpResult onto = file->DownloadToPC((local + "\\kept.rex").c_str());
  EXPECT_EQ(1, onto.Code());
  // Compares just the first 23 characters, the length of the fixed beginning including its line
  // break; what follows may vary.
  EXPECT_EQ(0, strncmp(onto.CStr(), "X25 Mediator message: \n", 23)) << onto.CStr();
  EXPECT_EQ("the user's", ReadFileBytes(local + "\\kept.rex"));
}

}  // namespace
