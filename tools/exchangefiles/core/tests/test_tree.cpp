// The upper levels of the tree, the drives with their external files, and
// copying, on the recording command layer: what each object sends, the
// children it makes and the pages it fills.
#include <gtest/gtest.h>

#include "fakecommands.h"
#include "treecheck.h"
#include "xddrives.h"
#include "xdframe.h"
#include "xdmmlcommands.h"
#include "xdfsfile.h"
#include "xdnodes.h"
#include "xdprops.h"

namespace {

// The recorded commands, compared as whole lists. That makes a missing command, an extra one or a
// changed order fail just as a wrong parameter does.
typedef std::vector<std::string> Calls;

// Makes one line of a device listing with the fields these tests vary: device file, SPG, node and
// IO device. The SPG is not a constructor argument here and is set afterwards.
CDeviceFileRecord Device(const char* file, int spg, const char* node, const char* io) {
  CDeviceFileRecord record(file, "DEV", "", "", node, io);
  record.m_spg = spg;
  return record;
}

// The fixture for the tree tests: an exchange object wired to the recording commands, with two
// SPGs below it. The plain pointers refer to nodes inside the tree and are not freed here. They
// hold until the tree is rebuilt.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    exchange.SetCommands(&commands);
    ravix = RebuildExchangeTree(exchange, "RAVIX", 2);
    spg0 = ravix->GetChildAt(0);
    spg1 = ravix->GetChildAt(1);
    hd = spg1->FindChild("HD-1");
  }

  // Declared before the exchange, which is handed its address. Members are destroyed in reverse
  // order, so the commands outlive the tree that uses them.
  CRecordingCommands commands;
  CExchangeObject exchange{"Ravix"};
  CRavixNode* ravix = nullptr;
  CFsObject* spg0 = nullptr;
  CFsObject* spg1 = nullptr;
  CFsObject* hd = nullptr;
};

TEST_F(Tree, TwoSpgsEachWithTheHardDrive) {
  EXPECT_EQ(std::vector<std::string>({"RAVIX"}), ChildNames(&exchange));
  EXPECT_EQ(std::vector<std::string>({"SPG_0", "SPG_1"}), ChildNames(ravix));
  for (CFsObject* spg : {spg0, spg1}) {
    EXPECT_EQ(kFsSpgNode, spg->GetType());
    ASSERT_EQ(std::vector<std::string>({"HD-1"}), ChildNames(spg));
    EXPECT_EQ(kFsHardDrive, spg->GetChildAt(0)->GetType());
    // The depth counts from the exchange object at 0: RAVIX is 1, the SPG 2 and the drive 3.
    EXPECT_EQ(3, spg->GetChildAt(0)->GetDepth());
  }
  EXPECT_EQ(0, spg0->GetSpg());
  EXPECT_EQ(1, spg1->GetSpg());
  EXPECT_EQ(1, hd->GetSpg());
  // A channel opened again starts the tree afresh; no SPGs, no SPG nodes.
  CRavixNode* again = RebuildExchangeTree(exchange, "RAVIX-X", 0);
  EXPECT_EQ(std::vector<std::string>({"RAVIX-X"}), ChildNames(&exchange));
  EXPECT_EQ(0, again->GetChildCount());
  EXPECT_EQ(0, again->Refresh().Code());
  // An age of 0 or more means that a refresh has succeeded. A failed one leaves -1, as the test of
  // the exchange's refresh shows.
  EXPECT_GE(again->GetAge(), 0);
}

TEST_F(Tree, SpgNodeFindsItsDrives) {
  // Two of the six lines must not become drives of SPG 1: DX belongs to SPG 0, and the IO device
  // AF-1 is of no drive kind. The others are named by IO device and node, so "FD-1" on node A
  // becomes "FD-1 (A)".
  commands.devices = {Device("DF1", 1, "A", "FD-1"),   Device("DO1", 1, "B", "OD-2"),
                      Device("DM1", 1, "A", "MT-1"),   Device("DX", 0, "A", "FD-9"),
                      Device("DN", 1, "A", "AF-1"),    Device("DB", 1, "C", "FDMT-3")};
  ASSERT_EQ(0, spg1->Refresh().Code());
  EXPECT_EQ(Calls({"InfipFclass 1 DEV"}), commands.calls);
  EXPECT_EQ(std::vector<std::string>({"HD-1", "FD-1 (A)", "OD-2 (B)", "MT-1 (A)", "FDMT-3 (C)"}), ChildNames(spg1));
  EXPECT_EQ(kFsFlexibleDrive, spg1->FindChild("FD-1 (A)")->GetType());
  EXPECT_EQ(kFsOpticalDrive, spg1->FindChild("OD-2 (B)")->GetType());
  EXPECT_EQ(kFsMagneticTape, spg1->FindChild("MT-1 (A)")->GetType());
  // FD is tested first.
  EXPECT_EQ(kFsFlexibleDrive, spg1->FindChild("FDMT-3 (C)")->GetType());
  CMediaDrive* drive = static_cast<CMediaDrive*>(spg1->FindChild("OD-2 (B)"));
  EXPECT_EQ(KqString("DO1"), drive->DeviceFile());
  EXPECT_EQ(1, drive->GetSpg());

  // A failed listing keeps the drives; a listing again makes new ones.
  commands.codes["InfipFclass"] = 5;
  EXPECT_EQ(5, spg1->Refresh().Code());
  EXPECT_EQ(drive, spg1->FindChild("OD-2 (B)"));
  commands.codes.clear();
  // DO1 alone is listed now, so the nodes of FD-1, MT-1 and FDMT-3 disappear. HD-1 stays although
  // the device listing does not name it, because it was made with the SPG node.
  commands.devices = {Device("DO1", 1, "B", "OD-2")};
  ASSERT_EQ(0, spg1->Refresh().Code());
  EXPECT_EQ(std::vector<std::string>({"HD-1", "OD-2 (B)"}), ChildNames(spg1));
  // A drive listed again is the same object: the views keep its node.
  EXPECT_EQ(drive, spg1->FindChild("OD-2 (B)"));
}

TEST_F(Tree, VolumesAndTheirFiles) {
  commands.volumes = {"V1", "V2"};
  ASSERT_EQ(0, hd->Refresh().Code());
  EXPECT_EQ(std::vector<std::string>({"V1", "V2"}), ChildNames(hd));
  CFsObject* volume = hd->FindChild("V1");
  EXPECT_EQ(kFsVolume, volume->GetType());
  EXPECT_EQ(1, volume->GetSpg());
  // The second word decides the kind of node: SPL makes a simple file, CMP a composite one. B is
  // expected ahead of A although it is listed after it.
  commands.volumeFiles["V1"] = {{"A", "SPL"}, {"B", "CMP"}};
  ASSERT_EQ(0, volume->Refresh().Code());
  EXPECT_EQ(std::vector<std::string>({"B", "A"}), ChildNames(volume));
  EXPECT_EQ(kFsSimpleFile, volume->FindChild("A")->GetType());
  EXPECT_EQ(kFsCompositeFile, volume->FindChild("B")->GetType());
  // A failed listing leaves the files.
  commands.codes["InfipVol"] = 9;
  EXPECT_EQ(9, volume->Refresh().Code());
  EXPECT_EQ(2, volume->GetChildCount());

  // A volume has no page to show, and that counts as success: code 0 with no pages.
  CPropertySet properties(*volume);
  EXPECT_EQ(0, volume->FillProperties(properties).Code());
  EXPECT_EQ(0, properties.PageCount());
  commands.calls.clear();
  // The volume adds its SPG and its own name to the command. The empty file type and the -1 values
  // reach the command layer as they are, without defaults being filled in.
  EXPECT_EQ(0, volume->CreateFile("NEW", 80, 20, 40, "SEQ", "CMP", 8, "", -1, -1).Code());
  EXPECT_EQ(Calls({"Infii 1 NEW vol=V1 80 20 40 type=SEQ fclass=CMP 8 ftype= -1 -1"}), commands.calls);

  // The path list of a file on volume V1: HD, V1, the file.
  CObjList names;
  volume->FindChild("B")->AppendPathComponents(names);
  std::vector<std::string> path;
  // The cast relies on the list holding name records and nothing else, which is what
  // AppendPathComponents puts there in this test.
  for (int i = 0; i < names.GetCount(); ++i) path.push_back(static_cast<CNameRecord*>(names.GetAt(i))->m_name.Text());
  EXPECT_EQ(std::vector<std::string>({"HD", "V1", "B"}), path);
}

TEST_F(Tree, ExchangeRefreshCollectsFailuresAndStopsOnCancel) {
  // Two failing children, one that answers between them.
  CExchangeObject root{"Ravix"};
  root.SetCommands(&commands);
  // The children are created with new and handed to the root, and the test does not delete them.
  // The node in the middle has no SPGs and succeeds without a command, so the text for VB proves
  // that the loop goes on after VA's failure.
  root.AddChildAtTail(new CVolume(&root, "VA"));
  root.AddChildAtTail(new CRavixNode(&root, "R", 0));
  root.AddChildAtTail(new CVolume(&root, "VB"));
  commands.codes["InfipVol"] = 9;
  COpResult result = root.Refresh();
  // The collected result has code 2, not the children's 9. Its text repeats each failing child's
  // name and message. The standard text of 9 already ends in a line feed and another is added,
  // hence the blank line between the two.
  EXPECT_EQ(2, result.Code());
  EXPECT_STREQ("VA : The command was not accepted:\n\nVB : The command was not accepted:\n\n", result.CStr());
  EXPECT_EQ(-1, root.GetAge());
  // A negative code is a cancel: the refresh stops at the first child, VB is not asked, and the
  // cancel comes back unchanged instead of being collected as a failure.
  commands.codes["InfipVol"] = -1;
  commands.calls.clear();
  result = root.Refresh();
  EXPECT_EQ(-1, result.Code());
  EXPECT_STREQ("Canceled", result.CStr());
  EXPECT_EQ(Calls({"InfipVol 0 VA"}), commands.calls);
  commands.codes.clear();
  EXPECT_EQ(0, root.Refresh().Code());
}

TEST_F(Tree, NodePages) {
  CPropertySet general(*ravix);
  ASSERT_EQ(0, ravix->FillProperties(general).Code());
  ASSERT_EQ(1, general.PageCount());
  EXPECT_STREQ("General", general.PageName(0));
  EXPECT_EQ("A", Value(general, "Mau"));
  EXPECT_EQ("B", Value(general, "SB"));
  EXPECT_EQ("WO", Value(general, "SBState"));

  // No node pair: no page, the command's result.
  CPropertySet none(*spg1);
  EXPECT_EQ(0, spg1->FillProperties(none).Code());
  EXPECT_EQ(0, none.PageCount());
  // Two pairs are given, but the single page shows the first one: pair 3 with the nodes A and B.
  // Pair 4 does not turn up among the values below.
  commands.nodePairs = {CNodeStatusRecord("3", "A", "1", "WO", "EX", "B", "2", "WO", "SB", "OK"),
                        CNodeStatusRecord("4", "C", "1", "WO", "EX", "D", "2", "WO", "SB", "NO")};
  CPropertySet status(*spg1);
  ASSERT_EQ(0, spg1->FillProperties(status).Code());
  // The list has not been cleared since the start of the test: Dpwsp comes from the RAVIX page,
  // the first Imcsp from the empty answer above and the second from this page.
  EXPECT_EQ(Calls({"Dpwsp", "Imcsp 1", "Imcsp 1"}), commands.calls);
  ASSERT_EQ(1, status.PageCount());
  EXPECT_STREQ("Node status", status.PageName(0));
  const char* labels[] = {"SPG",        "Npair",       "Node (EX)",   "Node (SB)",  "Cm (EX)", "Cm (SB)",
                          "Status (EX)", "Status (SB)", "State (EX)", "State (SB)", "HDState", "Result Error"};
  const char* values[] = {"SPG 0", "3", "A", "B", "1", "2", "WO", "WO", "EX", "SB", "OK", "-"};
  ASSERT_EQ(12, status.EntryCount(0));
  for (int i = 0; i < 12; ++i) {
    KqString label, value;
    status.GetEntry(0, i, label, value);
    EXPECT_EQ(KqString(labels[i]), label);
    EXPECT_EQ(KqString(values[i]), value) << labels[i];
  }
  commands.codes["Imcsp"] = 8;
  CPropertySet failed(*spg1);
  EXPECT_EQ(8, spg1->FillProperties(failed).Code());
  EXPECT_EQ(0, failed.PageCount());
}

// Adds three drives to SPG 1: a flexible drive on device file D, a tape on T and an optical drive
// on O. Only the flexible drive has a volume loaded, which the tests use for the case without one.
class Drives : public Tree {
 protected:
  void SetUp() override {
    // Comes first, since spg1 and the recording commands must be in place before the drives can be
    // listed.
    Tree::SetUp();
    commands.devices = {Device("D", 1, "A", "FD-1"), Device("T", 1, "B", "MT-2"), Device("O", 1, "C", "OD-3")};
    ASSERT_EQ(0, spg1->Refresh().Code());
    flexible = static_cast<CMediaDrive*>(spg1->FindChild("FD-1 (A)"));
    tape = static_cast<CMediaDrive*>(spg1->FindChild("MT-2 (B)"));
    optical = static_cast<CMediaDrive*>(spg1->FindChild("OD-3 (C)"));
    // The files on a medium are found as subfiles of the drive's device file: "D-F" is file F,
    // "D-F-G" is file F with generation G.
    commands.files["D"].subfiles = {"D-F", "D-F-G"};
    CVolumeRecord volume;
    volume.m_volume = "EXT1";
    volume.m_format = "NSR02";
    volume.m_totalKb = 640;
    volume.m_node = "A";
    volume.m_ioDevice = "FD-1";
    commands.loaded["FD-1"] = volume;
    // Drops the commands sent while setting up, so that each test compares its own commands alone.
    commands.calls.clear();
  }
  CMediaDrive* flexible = nullptr;
  CMediaDrive* tape = nullptr;
  CMediaDrive* optical = nullptr;
};

TEST_F(Drives, ADriveListsTheFilesOfItsVolume) {
  ASSERT_EQ(0, flexible->Refresh().Code());
  // The loaded volume is asked for first and the files of the device file after it, so a drive
  // without a volume fails before any file is listed.
  EXPECT_EQ(Calls({"Invep 1 A FD-1", "InfipFile 1 D"}), commands.calls);
  ASSERT_EQ(2, flexible->GetChildCount());
  CFsObject* file = flexible->FindChild("D-F");
  CFsObject* generation = flexible->FindChild("D-F-G");
  ASSERT_TRUE(file && generation);
  EXPECT_EQ(kFsExternalFile, file->GetType());
  EXPECT_EQ(kFsExternalGenerationFile, generation->GetType());
  // The child is looked up by its whole name, "D-F", but its displayed name leaves out the device
  // file and reads "F".
  EXPECT_EQ(KqString("F"), file->GetName());
  EXPECT_EQ(KqString("F-G"), generation->GetName());
  for (CFsObject* each : {file, generation}) {
    CExternalBase* external = static_cast<CExternalBase*>(each);
    EXPECT_EQ(KqString("A"), external->Node());
    EXPECT_EQ(KqString("FD-1"), external->IoDevice());
  }
  // Without a loaded volume the refresh fails and keeps the files.
  commands.loaded.clear();
  EXPECT_EQ(9, flexible->Refresh().Code());
  EXPECT_EQ(2, flexible->GetChildCount());

  commands.calls.clear();
  EXPECT_EQ(0, file->Delete().Code());
  // The caller gives the name as displayed, and the device file is put back in front: "N" is sent
  // as "D-N", "N-2" as "D-N-2".
  EXPECT_EQ(0, file->Rename("N").Code());
  EXPECT_EQ(0, generation->Rename("N-2").Code());
  EXPECT_EQ(0, generation->Delete().Code());
  // A generation file can be neither copied nor copied to another medium. Both calls answer 14
  // before sending anything, which is why four commands are expected for six calls.
  EXPECT_EQ(14, generation->CopyTo(hd, 0, "").Code());
  EXPECT_EQ(14, generation->CopyExternal("X", "", "").Code());
  EXPECT_EQ(Calls({"Infir 1 D-F", "InficRename 1 D-F D-N", "InficRename 1 D-F-G D-N-2", "Infir 1 D-F-G"}),
            commands.calls);
}

TEST_F(Drives, VolumeHandlingCommands) {
  // An empty format is passed on as an empty text, which shows as two blanks in a row in the
  // recorded line. Leaving the parameter out is the business of the command text, not of the
  // drive.
  EXPECT_EQ(0, flexible->LoadVolume("", 0).Code());
  EXPECT_EQ(0, optical->LoadVolume("NSR02", 1).Code());
  EXPECT_EQ(0, flexible->UnloadVolume().Code());
  EXPECT_EQ(0, flexible->InsertVolume("EXT2").Code());
  EXPECT_EQ(0, optical->FormatMedia("EXT3", "NSR02").Code());
  EXPECT_EQ(0, flexible->FormatMedia("", "").Code());
  // A tape cannot be formatted; the drive answers 14 itself and the list below has no Inmei for
  // MT-2.
  EXPECT_EQ(14, tape->FormatMedia("EXT3", "APN").Code());
  EXPECT_EQ(0, flexible->CreateExternalFile("F", "", 10).Code());
  // The generation is appended when there is one: file "F" with "3" on device file D becomes
  // "D-F-3", with an empty generation "D-F". The size -1 goes through unchanged.
  EXPECT_EQ(0, flexible->CreateExternalFile("F", "3", -1).Code());
  EXPECT_EQ(Calls({"Invol 1 A FD-1  0", "Invol 1 C OD-3 NSR02 1", "Invoe 1 A FD-1", "Invoi 1 EXT2 A FD-1",
                   "Inmei 1 C OD-3 EXT3 NSR02", "Inmei 1 A FD-1  ",
                   "Infii 1 D-F vol= -1 -1 10 type= fclass= -1 ftype= -1 -1",
                   "Infii 1 D-F-3 vol= -1 -1 -1 type= fclass= -1 ftype= -1 -1"}),
            commands.calls);
}

TEST_F(Drives, IoAndNodeAreKnownWithoutACommand) {
  KqString value;
  // Both start at -1, so the kind of 0 expected below must have been written by the call.
  int kind = -1, age = -1;
  EXPECT_TRUE(tape->GetAttributeState(kAttrIo, kind, age));
  EXPECT_EQ(0, kind);
  EXPECT_TRUE(tape->GetAttributeState(kAttrNode, kind, age));
  EXPECT_FALSE(tape->GetAttributeState(kAttrSize, kind, age));
  EXPECT_EQ(0, tape->GetAttribute(kAttrIo, value, 0).Code());
  EXPECT_EQ(KqString("MT-2"), value);
  EXPECT_EQ(0, tape->GetAttribute(kAttrNode, value, 0).Code());
  EXPECT_EQ(KqString("B"), value);
  EXPECT_EQ(14, tape->GetAttribute(kAttrSize, value, 0).Code());
  EXPECT_TRUE(commands.calls.empty());
  // The drive needs children for the last check. The commands this sends are cleared afterwards,
  // because the point is that asking the attribute sends none. An external file answers 14 for the
  // IO device although its drive knows it.
  ASSERT_EQ(0, flexible->Refresh().Code());
  commands.calls.clear();
  EXPECT_EQ(14, flexible->GetChildAt(0)->GetAttribute(kAttrIo, value, 0).Code());
  EXPECT_TRUE(commands.calls.empty());
}

TEST_F(Drives, MediaAndVolumePages) {
  // Three of the fields are filled. The numbers left out must appear as "-1" on the page, which
  // shows that unknown values are printed and not hidden.
  commands.media.m_status = "MOUNTED";
  commands.media.m_sectors = 18;
  commands.media.m_sizeKb = 1440;
  CPropertySet both(*flexible);
  ASSERT_EQ(0, flexible->FillProperties(both).Code());
  // The order of the commands is also the order of the pages: the medium first, then the volume.
  EXPECT_EQ(Calls({"Inmep 1 A FD-1", "Invep 1 A FD-1"}), commands.calls);
  ASSERT_EQ(2, both.PageCount());
  EXPECT_STREQ("Media", both.PageName(0));
  EXPECT_STREQ("Volume", both.PageName(1));
  const char* media[][2] = {{"Status", "MOUNTED"}, {"Sects", "18"},        {"Strack", "-1"},
                            {"Tracks", "-1"},      {"Heads", "-1"},        {"Totsize(KB)", "-1"},
                            {"Allocsize(KB)", "-1"}, {"Subunits", "-1"},   {"Size(KB)", "1440"}};
  // An assertion rather than an expectation, because the loop below reads nine entries and must
  // not run past a shorter page.
  ASSERT_EQ(9, both.EntryCount(0));
  for (int i = 0; i < 9; ++i) {
    KqString label, value;
    both.GetEntry(0, i, label, value);
    EXPECT_EQ(KqString(media[i][0]), label);
    EXPECT_EQ(KqString(media[i][1]), value);
  }
  const char* volume[][2] = {{"Volume", "EXT1"}, {"Format", "NSR02"}, {"Rev", "-1"}, {"Date", "-1"},
                             {"Totsize(KB)", "640"}, {"Usedsize(KB)", "-1"}, {"Limit", ""}, {"Node", "A"},
                             {"IO", "FD-1"}, {"Size(KB)", "-1"}};
  ASSERT_EQ(10, both.EntryCount(1));
  for (int i = 0; i < 10; ++i) {
    KqString label, value;
    both.GetEntry(1, i, label, value);
    EXPECT_EQ(KqString(volume[i][0]), label);
    EXPECT_EQ(KqString(volume[i][1]), value);
  }
  // No volume in the tape: the "Media" page alone.
  CPropertySet media2(*tape);
  EXPECT_EQ(0, tape->FillProperties(media2).Code());
  EXPECT_EQ(1, media2.PageCount());
  // The medium cannot be read: no page, the failure.
  commands.codes["Inmep"] = 5;
  CPropertySet none(*flexible);
  EXPECT_EQ(5, flexible->FillProperties(none).Code());
  EXPECT_EQ(0, none.PageCount());
  // The hard drive asks for node A, HD-1, and has no "Volume" page.
  commands.codes.clear();
  commands.calls.clear();
  // A hard drive node holds no node name of its own in the tree, yet the command must name one, so
  // "A" is expected. No Invep may follow.
  CPropertySet disk(*hd);
  EXPECT_EQ(0, hd->FillProperties(disk).Code());
  EXPECT_EQ(Calls({"Inmep 1 A HD-1"}), commands.calls);
  EXPECT_EQ(1, disk.PageCount());
  EXPECT_EQ("MOUNTED", Value(disk, "Status"));
}

// ---- copying

class Copying : public Drives {
 protected:
  void SetUp() override {
    Drives::SetUp();
    commands.volumes = {"V"};
    ASSERT_EQ(0, hd->Refresh().Code());
    volume = hd->FindChild("V");
    commands.volumeFiles["V"] = {{"A", "SPL"}, {"C", "CMP"}, {"D", "CMP"}, {"E", "SPL"}};
    ASSERT_EQ(0, volume->Refresh().Code());
    commands.files["C"].subfiles = {"C-S", "C-S-G"};
    ASSERT_EQ(0, volume->FindChild("C")->Refresh().Code());
    ASSERT_EQ(0, flexible->Refresh().Code());
    // A composite file of the other SPG.
    commands.volumes = {"W"};
    CFsObject* hd0 = spg0->FindChild("HD-1");
    ASSERT_EQ(0, hd0->Refresh().Code());
    commands.volumeFiles["W"] = {{"K", "CMP"}};
    ASSERT_EQ(0, hd0->FindChild("W")->Refresh().Code());
    other = hd0->FindChild("W")->FindChild("K");
    commands.calls.clear();
  }
  // The path starts below RAVIX, as in "SPG_1\\HD-1\\V\\C\\C-S". A drive needs its full displayed
  // name, such as "FD-1 (A)".
  CFsObject* File(const char* path) { return ravix->FindByPath(path); }

  CFsObject* volume = nullptr;
  CFsObject* other = nullptr;
};

TEST_F(Copying, EachSourcePicksItsTarget) {
  struct {
    const char* source;
    const char* destination;
    // The copy method goes through unchanged as the last number of Infit. Infet, which copies to
    // or from a medium, has no such parameter.
    int method;
    // A new name is used whole: A into C with "B" sends "B", not "C-B". Without one the source
    // goes below the composite file as "C-A". Copies from C to D and from C-S-G to D ignore the
    // new name.
    const char* newName;
    int code;
    // For a subfile the part before the first '-' is replaced by the target: C-S-G into D becomes
    // D-S-G, while a simple target such as E takes the copy under its own name. In Infet each file
    // is followed by node and IO device, and a lone "/" marks the side on the hard disk.
    const char* sent;  // empty: nothing
  } cases[] = {
      {"SPG_1\\HD-1\\V\\A", "SPG_1\\HD-1\\V\\C", 0, "", 0, "Infit 1 A C-A 0"},
      {"SPG_1\\HD-1\\V\\A", "SPG_1\\HD-1\\V\\C", 1, "B", 0, "Infit 1 A B 1"},
      {"SPG_1\\HD-1\\V\\A", "SPG_1\\HD-1\\V\\E", 0, "", 0, "Infit 1 A E 0"},
      {"SPG_1\\HD-1\\V\\A", "SPG_1\\OD-3 (C)", 0, "", 0, "Infet 1 A / A C/OD-3"},
      {"SPG_1\\HD-1\\V\\A", "SPG_1\\FD-1 (A)", 0, "Z", 0, "Infet 1 A / Z A/FD-1"},
      {"SPG_1\\HD-1\\V\\A", "SPG_1\\HD-1\\V", 0, "", 14, ""},
      {"SPG_1\\HD-1\\V\\C", "SPG_1\\HD-1\\V\\D", 0, "X", 0, "Infit 1 C D 0"},
      {"SPG_1\\HD-1\\V\\C", "SPG_1\\HD-1\\V\\A", 0, "", 14, ""},
      {"SPG_1\\HD-1\\V\\C\\C-S", "SPG_1\\HD-1\\V\\D", 0, "", 0, "Infit 1 C-S D-S 0"},
      {"SPG_1\\HD-1\\V\\C\\C-S", "SPG_1\\HD-1\\V\\E", 0, "", 0, "Infit 1 C-S E 0"},
      {"SPG_1\\HD-1\\V\\C\\C-S", "SPG_1\\FD-1 (A)", 0, "", 0, "Infet 1 C-S / S A/FD-1"},
      {"SPG_1\\HD-1\\V\\C\\C-S", "SPG_1", 0, "", 14, ""},
      {"SPG_1\\HD-1\\V\\C\\C-S-G", "SPG_1\\HD-1\\V\\D", 0, "N", 0, "Infit 1 C-S-G D-S-G 0"},
      {"SPG_1\\HD-1\\V\\C\\C-S-G", "SPG_1\\HD-1\\V\\A", 0, "", 0, "Infit 1 C-S-G A 0"},
      {"SPG_1\\HD-1\\V\\C\\C-S-G", "SPG_1\\FD-1 (A)", 0, "", 14, ""},
      {"SPG_1\\FD-1 (A)\\D-F", "SPG_1\\HD-1\\V\\C", 0, "", 0, "Infet 1 F A/FD-1 C-F /"},
      {"SPG_1\\FD-1 (A)\\D-F", "SPG_1\\HD-1\\V\\A", 0, "", 0, "Infet 1 F A/FD-1 A /"},
      {"SPG_1\\FD-1 (A)\\D-F", "SPG_1\\OD-3 (C)", 0, "", 0, "Infet 1 F A/FD-1 F C/OD-3"},
      {"SPG_1\\FD-1 (A)\\D-F", "SPG_1\\OD-3 (C)", 0, "Q", 0, "Infet 1 F A/FD-1 Q C/OD-3"},
      {"SPG_1\\FD-1 (A)\\D-F", "SPG_1\\HD-1", 0, "", 14, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " to " + c.destination);
    CFsObject* source = File(c.source);
    CFsObject* destination = File(c.destination);
    ASSERT_TRUE(source && destination);
    commands.calls.clear();
    EXPECT_EQ(c.code, source->CopyTo(destination, c.method, c.newName).Code());
    // An empty text stands for no command at all, not for one empty command, so the refused copies
    // must leave the list empty.
    EXPECT_EQ(*c.sent ? Calls({c.sent}) : Calls(), commands.calls);
  }
}

TEST_F(Copying, ASubfileIntoAnotherSpgsFileIsRefused) {
  // The source is in SPG 1 and K in SPG 0. The refusal has code 1 but carries its own text naming
  // both files, in place of the standard text for that code, and it comes before any command.
  COpResult refused = File("SPG_1\\HD-1\\V\\C\\C-S")->CopyTo(other, 0, "");
  EXPECT_EQ(1, refused.Code());
  EXPECT_STREQ("The subfile 'C-S' cannot be copied into 'K', a file of another SPG.", refused.CStr());
  EXPECT_TRUE(commands.calls.empty());
}

TEST_F(Copying, AnExternalFileToAVolumeIsCreatedFirst) {
  // These are the attributes the switch reports for the external file. They have to turn up again
  // in the Infii that creates its counterpart on the volume.
  CFileAttrRecord& attributes = commands.files["D-F"].record;
  attributes.m_recordLength = 80;
  attributes.m_expansionFactor = 20;
  attributes.m_size = 40;
  attributes.m_fileType = "SEQ";
  attributes.m_fileClass = "CMP";
  attributes.m_blockingFactor = 8;
  CFsObject* external = File("SPG_1\\FD-1 (A)\\D-F");
  ASSERT_EQ(0, external->CopyTo(volume, 0, "").Code());
  // The order matters: the attributes are read first, the file is created with them on V, and the
  // contents are copied last, into a file that then exists.
  EXPECT_EQ(Calls({"InfipFile 1 D-F", "Infii 1 F vol=V 80 20 40 type=SEQ fclass=CMP 8 ftype= -1 -1",
                   "Infet 1 F A/FD-1 F /"}),
            commands.calls);
  commands.calls.clear();
  ASSERT_EQ(0, external->CopyTo(volume, 0, "NEW").Code());
  EXPECT_EQ("Infet 1 F A/FD-1 NEW /", commands.calls.back());
  // The attributes cannot be read: nothing is created.
  commands.files["D-F"].code = 11;
  commands.calls.clear();
  EXPECT_EQ(11, external->CopyTo(volume, 0, "").Code());
  EXPECT_EQ(Calls({"InfipFile 1 D-F"}), commands.calls);
  // A failed creation copies nothing.
  commands.files["D-F"].code = 0;
  // Reading the attributes succeeds again and the creation answers 9. The two commands are these
  // two; a third would be the copy into a file that was not created.
  commands.code = 9;
  commands.calls.clear();
  EXPECT_EQ(9, external->CopyTo(volume, 0, "").Code());
  EXPECT_EQ(2u, commands.calls.size());
  // A whole name without '-' cannot go into a composite file.
  CExternalFile bare(flexible, "PLAIN", "A", "FD-1");
  EXPECT_EQ(1, bare.CopyTo(File("SPG_1\\HD-1\\V\\C"), 0, "").Code());
}

TEST_F(Copying, PcFilesAndTransfers) {
  CFsObject* composite = File("SPG_1\\HD-1\\V\\C");
  // The file on the switch is named after the PC file's base name in capitals, without the
  // extension: "abc.txt" goes into composite file C as "C-ABC" and onto a volume as "ABC".
  ASSERT_EQ(0, composite->UploadFromPC("C:\\X\\abc.txt").Code());
  EXPECT_EQ(Calls({"Upload C:\\X\\abc.txt C-ABC"}), commands.calls);
  // The directories lead to the object that receives the file: through C for a composite file,
  // ending at V for a volume.
  EXPECT_EQ(std::vector<std::string>({"HD", "V", "C"}), commands.directories);
  commands.calls.clear();
  ASSERT_EQ(0, volume->UploadFromPC("C:\\X\\abc.txt").Code());
  EXPECT_EQ(Calls({"Upload C:\\X\\abc.txt ABC"}), commands.calls);
  EXPECT_EQ(std::vector<std::string>({"HD", "V"}), commands.directories);
  // A bad PC path fails before anything is sent.
  commands.calls.clear();
  // The path has no directory part and cannot be split, so the upload ends with 13.
  COpResult bad = composite->UploadFromPC("abc.txt");
  EXPECT_EQ(13, bad.Code());
  // This path can be split, but its base name of thirteen letters is too long for a file on the
  // switch.
  COpResult longName = composite->UploadFromPC("C:\\X\\abcdefghijklm.txt");
  EXPECT_EQ(13, longName.Code());
  EXPECT_TRUE(commands.calls.empty());

  ASSERT_EQ(0, File("SPG_1\\HD-1\\V\\C\\C-S")->DownloadToPC("C:\\X\\s.bin").Code());
  EXPECT_EQ(Calls({"Download C:\\X\\s.bin C-S"}), commands.calls);
  EXPECT_EQ(std::vector<std::string>({"HD", "V", "C"}), commands.directories);
  ASSERT_EQ(0, File("SPG_1\\HD-1\\V\\A")->DownloadToPC("C:\\X\\a.bin").Code());
  // For a download the directories lead to the file's parent: V for the simple file A, but C for
  // its subfile C-S above.
  EXPECT_EQ(std::vector<std::string>({"HD", "V"}), commands.directories);
  // A composite file takes uploads but cannot be fetched as a whole, and a simple file is the
  // reverse. Both wrong directions answer 14.
  EXPECT_EQ(14, composite->DownloadToPC("C:\\X\\c.bin").Code());
  EXPECT_EQ(14, File("SPG_1\\HD-1\\V\\A")->UploadFromPC("C:\\X\\a.bin").Code());

  commands.calls.clear();
  EXPECT_EQ(0, composite->Transfer("PCX", 0).Code());
  EXPECT_EQ(0, File("SPG_1\\HD-1\\V\\C\\C-S-G")->Transfer("PCX", 1).Code());
  // An external file is not transferred; it answers 14 and adds no command to the two recorded
  // before it.
  EXPECT_EQ(14, File("SPG_1\\FD-1 (A)\\D-F")->Transfer("PCX", 0).Code());
  EXPECT_EQ(Calls({"Infti C PCX 0", "Infti C-S-G PCX 1"}), commands.calls);
}

// ---- the command texts and the transfer's outcome

TEST(MediaCommandTexts, OptionalPartsAndSeparators) {
  // Optional parts disappear together with their names. Node and IO device form a pair: with just
  // one of them given, both are left out, as the INFET rows show. PHYSICAL is added for method 1
  // and not for 2. The blanks behind some commas are part of the expected text.
  struct {
    KqString text;
    const char* sent;
  } cases[] = {
      {CMMLCommands::InfitText("A", "B", 1), "INFIT:FILE1=A, FILE2=B,PHYSICAL;"},
      {CMMLCommands::InfitText("A", "B", 2), "INFIT:FILE1=A, FILE2=B;"},
      {CMMLCommands::InfetText("F", "A", "", "G", "B", "OD-1"), "INFET:FILE1=F,FILE2=G,NODE2=B,IO2=OD-1;"},
      {CMMLCommands::InfetText("F", "A", "FD-1", "G", "", "OD-1"), "INFET:FILE1=F,NODE1=A,IO1=FD-1,FILE2=G;"},
      {CMMLCommands::InftiText("F", "PCX", 0), "INFTI:FILE=F,DEST=PCX;"},
      {CMMLCommands::InftiText("F", "PCX", 1), "INFTI:FILE=F,DEST=PCX,REVERSE;"},
      {CMMLCommands::InvolText("A", "FD-1", "", 0), "INVOL:NODE=A,IO=FD-1;"},
      {CMMLCommands::InvolText("A", "FD-1", "APN", 1), "INVOL:NODE=A,IO=FD-1,FORMAT=APN,LCAT;"},
      {CMMLCommands::InmeiText("A", "FD-1", "", ""), "INMEI:NODE=A, IO=FD-1;"},
      {CMMLCommands::InmeiText("A", "FD-1", "V", "NSR02"), "INMEI:NODE=A, IO=FD-1,VOL=V,FORMAT=NSR02;"},
  };
  for (const auto& c : cases) EXPECT_EQ(KqString(c.sent), c.text);
}

TEST(MediaCommandTexts, TheTransfersPrintedResult) {
  struct {
    // The result of sending the command weighs more than the printout: 5 with "STOPPED" stays 5,
    // "Timed out." The printed word is looked at once the sending has succeeded.
    int sent;
    // The word is compared with its case: "STOPPED" and "FAILED" turn a success into code 1,
    // whereas "stopped" and an empty printout leave it a success.
    const char* printed;
    int code;
    const char* text;
  } cases[] = {
      {0, "EXECUTED", 0, "No error detected"},  {0, "STOPPED", 1, "File transfer stopped"},
      {0, "FAILED", 1, "File transfer failed."}, {0, "", 0, "No error detected"},
      {0, "stopped", 0, "No error detected"},   {5, "STOPPED", 5, "Timed out."},
  };
  for (const auto& c : cases) {
    COpResult result = CMMLCommands::TransferOutcome(COpResult(c.sent), c.printed);
    EXPECT_EQ(c.code, result.Code()) << c.printed;
    EXPECT_STREQ(c.text, result.CStr()) << c.printed;
  }
}

// ---- the main frame's part

class CChannelOf : public CMMLSession {
 public:
  BOOL Create(CWnd*) override { return TRUE; }
  NCHANNEL SelectChannelFile(const char*) override { return nullptr; }
  COpResult OpenChannel(NCHANNEL) override { return COpResult(); }
  CString GetChannelName() override { return "EXCH1"; }
  NCHANNEL GetChannel() const override { return nullptr; }
  COpResult CloseChannel() override { return COpResult(); }
  // Differs from the channel name "EXCH1" on purpose of the check below, which expects the tree to
  // carry this name.
  CString GetRootName() const override { return "Ravix-IO7"; }
  int GetSpgCount() const override { return 3; }
};

// Always prefers method 1, so the second paste can be told from the first by the last number of
// its Infit.
class CPhysicalCopy : public CCopyPreference {
 public:
  int CopyMethod() const override { return 1; }
};

TEST_F(Copying, TheFrameRebuildsTheTreeAndPastesByThePreferredMethod) {
  CWinApp app{"xferdesk tree test"};
  CChannelOf channel;
  CMainFrame frame(&channel);
  CFsObject* source = File("SPG_1\\HD-1\\V\\A");
  CFsObject* destination = File("SPG_1\\HD-1\\V\\C");
  // No preference has been set yet, and the frame then copies by method 0.
  EXPECT_EQ(0, frame.Paste(source, destination, "").Code());
  CPhysicalCopy physical;
  // The frame is given a pointer, so the preference object has to live as long as the frame may
  // still paste.
  frame.SetCopyPreference(&physical);
  EXPECT_EQ(0, frame.Paste(source, destination, "B").Code());
  // Without a destination the paste answers 14 and sends nothing; the two commands below come from
  // the pastes before it.
  EXPECT_EQ(14, frame.Paste(source, nullptr, "").Code());
  EXPECT_EQ(Calls({"Infit 1 A C-A 0", "Infit 1 A B 1"}), commands.calls);

  CExchangeObject root{"Ravix"};
  // A node from an earlier channel, there to show that the rebuild replaces the tree instead of
  // adding to it.
  root.AddChildAtTail(new CRavixNode(&root, "OLD", 1));
  frame.RebuildTree(root);
  ASSERT_EQ(std::vector<std::string>({"Ravix-IO7"}), ChildNames(&root));
  EXPECT_EQ(std::vector<std::string>({"SPG_0", "SPG_1", "SPG_2"}), ChildNames(root.GetChildAt(0)));
}

}  // namespace
