// The files on the hard disk: their naming, the attribute cache with its
// ages, the "General" page, and the commands each operation sends.
#include <gtest/gtest.h>

#include "fakecommands.h"
#include "xdfsfile.h"
#include "xdprops.h"

namespace {

// Drives the composite, simple, sub- and generation file objects against a recording command layer
// and a hand-moved clock, so result codes, cached values and the exact command text can be
// compared without an exchange. The fixture builds a tree of exchange, SPG 1, volume and the files
// A and S. Queries are answered from the records in commands.files, and what is sent is noted in
// commands.calls. Between steps a test edits a record or its code to play a changed or failing
// exchange, and moves clock.now to age the cache. The call list keeps growing, so the table-driven
// tests clear it before each operation they compare.
typedef std::vector<std::string> Calls;

// A test parent that carries an SPG number, as an SPG node does.
class CTestSpg : public CFsObject {
 public:
  // Files below this node are expected to report the number stored here from GetSpg() and to send
  // it in their commands, as the 1 in "Infir 1 A".
  CTestSpg(CFsObject* parent, int spg) : CFsObject("SPG_1", kFsSpgNode, parent) { m_spg = spg; }
};

class FsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    CFsClock::Set(&clock);
    exchange.SetCommands(&commands);
    spg = exchange.AddChildAtTail(new CTestSpg(&exchange, 1));
    volume = spg->AddChildAtTail(new CFsObject("VOL1", kFsVolume, spg));
    composite = new CCompositeFile(volume, "A");
    volume->AddChildAtTail(composite);
    simple = new CSimpleFile(volume, "S");
    volume->AddChildAtTail(simple);
    TFakeFile& a = commands.files["A"];
    a.record.m_size = 100;
    a.record.m_recordLength = 80;
    a.record.m_blockingFactor = 8;
    a.record.m_expansionFactor = 50;
    a.record.m_fileType = "KEY";
    a.record.m_fieldCount = 2;
    a.record.m_keyCount = 1;
    // Zero is a real value and is shown as "NUsers=0"; a value the exchange did not give is -1
    // instead.
    a.record.m_userCount = 0;
    a.record.m_fileClass = "SEQ";
    commands.files["S"].record.m_fileType = "SEQ";
  }
  // The clock is a fixture member that dies with the test, so the static pointer to it must be
  // reset here.
  void TearDown() override { CFsClock::Set(nullptr); }

  CManualClock clock;
  CRecordingCommands commands;
  // Declared after clock and commands, so it is destroyed before them and the command layer it
  // points to outlives it.
  CExchangeObject exchange{"Ravix"};
  CFsObject* spg;
  CFsObject* volume;
  CCompositeFile* composite;
  CSimpleFile* simple;
};

TEST_F(FsFiles, NamesAndRenames) {
  // The shown name drops everything up to the first hyphen. A subfile then stops at the next
  // hyphen ("A-B-C" gives "B"), while a generation file keeps the rest ("B-C"). A rename replaces
  // all that follows the first hyphen, so "A-B-C" becomes "A-N"; with no hyphen, as in "AB", the
  // shown name is empty and the new part is appended.
  struct {
    int type;
    const char* name;
    const char* shown;
    const char* renamedTo;  // the whole new name sent for "N"
  } cases[] = {
      {kFsCompositeFile, "A", "A", "N"},    {kFsSimpleFile, "A", "A", "N"},
      {kFsSubfile, "A-B", "B", "A-N"},      {kFsSubfile, "A-B-C", "B", "A-N"},
      {kFsSubfile, "AB", "", "AB-N"},       {kFsGenerationFile, "A-B-C", "B-C", "A-N"},
      {kFsGenerationFile, "A-B", "B", "A-N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFsFile* file = nullptr;
    switch (c.type) {
      case kFsCompositeFile: file = new CCompositeFile(volume, c.name); break;
      case kFsSimpleFile: file = new CSimpleFile(volume, c.name); break;
      // The parent is called "A" even for the row "AB", so the expected "AB-N" shows that the
      // prefix comes from the file's own full name.
      case kFsSubfile: file = new CSubfile(composite, c.name); break;
      default: file = new CGenerationFile(composite, c.name); break;
    }
    EXPECT_EQ(c.type, file->GetType());
    // The file was never added to a child list; the parent pointer given to the constructor is
    // enough to find the SPG.
    EXPECT_EQ(1, file->GetSpg());
    EXPECT_EQ(KqString(c.shown), file->GetName());
    commands.calls.clear();
    EXPECT_EQ(0, file->Rename("N").Code());
    EXPECT_EQ(Calls{std::string("InficRename 1 ") + c.name + " " + c.renamedTo}, commands.calls);
    // No parent took this file over, so the test has to delete it.
    delete file;
  }
}

TEST_F(FsFiles, CompositeRefreshMakesSubfilesAndGenerationFiles) {
  // The name decides the type of the child made: one hyphen gives a subfile, two give a generation
  // file.
  commands.files["A"].subfiles = {"A-1", "A-1-2"};
  ASSERT_EQ(0, composite->Refresh().Code());
  ASSERT_EQ(2, composite->GetChildCount());
  EXPECT_EQ(kFsSubfile, composite->FindChild("A-1")->GetType());
  EXPECT_EQ(kFsGenerationFile, composite->FindChild("A-1-2")->GetType());
  EXPECT_EQ(composite->GetDepth() + 1, composite->GetChildAt(0)->GetDepth());
  // A listing is taken as complete, so a child whose name is missing from it is removed.
  commands.files["A"].subfiles = {"A-1-2"};
  ASSERT_EQ(0, composite->Refresh().Code());
  EXPECT_EQ(1, composite->GetChildCount());
  EXPECT_EQ(nullptr, composite->FindChild("A-1"));
}

TEST_F(FsFiles, AttributesAreCachedWithTheirAges) {
  int kind = -1, age = -1;
  // The state is true for an attribute this type supports, even before it was read. Kind 2 means
  // not read yet and kind 1 means held in the cache; unsupported attributes return false.
  EXPECT_TRUE(composite->GetAttributeState(kAttrSize, kind, age));
  EXPECT_EQ(2, kind);
  EXPECT_FALSE(composite->GetAttributeState(kAttrChannelFile, kind, age));
  EXPECT_FALSE(composite->GetAttributeState(kAttrNode, kind, age));
  KqString value;
  // The last argument is the greatest age accepted, in seconds. 0 and -1 send no query here and
  // give 14 while the cache is empty, and -2 is refused with 13. An unsupported attribute gives 14
  // even with an age of 600, which would otherwise cause a query.
  EXPECT_EQ(14, composite->GetAttribute(kAttrSize, value, 0).Code());
  EXPECT_EQ(14, composite->GetAttribute(kAttrSize, value, -1).Code());
  EXPECT_EQ(13, composite->GetAttribute(kAttrSize, value, -2).Code());
  EXPECT_EQ(14, composite->GetAttribute(kAttrIo, value, 600).Code());
  EXPECT_TRUE(commands.calls.empty());

  EXPECT_EQ(0, composite->GetAttribute(kAttrSize, value, 600).Code());
  EXPECT_EQ(KqString("100"), value);
  EXPECT_EQ(Calls{"InfipFile 1 A"}, commands.calls);
  EXPECT_EQ(0, composite->GetAge());

  // Read 600 s ago the value is served; 601 s ago the file is read again.
  commands.files["A"].record.m_size = 120;
  clock.now += 600;
  EXPECT_EQ(0, composite->GetAttribute(kAttrSize, value, 600).Code());
  EXPECT_EQ(KqString("100"), value);
  // Still one call: the limit is inclusive, so an age of exactly 600 is served from the cache
  // although the record already says 120.
  EXPECT_EQ(1u, commands.calls.size());
  EXPECT_TRUE(composite->GetAttributeState(kAttrSize, kind, age));
  EXPECT_EQ(1, kind);
  EXPECT_EQ(600, age);
  clock.now += 1;
  EXPECT_EQ(0, composite->GetAttribute(kAttrSize, value, 600).Code());
  EXPECT_EQ(KqString("120"), value);
  EXPECT_EQ(2u, commands.calls.size());

  // A value the printout did not give keeps the old one; a failed query
  // changes neither values nor their times.
  commands.files["A"].record.m_size = -1;
  clock.now += 10;
  ASSERT_EQ(0, composite->Refresh().Code());
  EXPECT_EQ(0, composite->GetAttribute(kAttrSize, value, 0).Code());
  EXPECT_EQ(KqString("120"), value);
  commands.files["A"].code = kOpNotParsed;
  clock.now += 10;
  EXPECT_EQ(6, composite->Refresh().Code());
  EXPECT_TRUE(composite->GetAttributeState(kAttrSize, kind, age));
  // The size was last given at 601 s, the refresh without it ran at 611 and the failed one at 621.
  // An age of 10 therefore shows that a successful refresh renews the time even of a value it
  // merely kept.
  EXPECT_EQ(10, age);
  EXPECT_EQ(10, composite->GetAge());
}

TEST_F(FsFiles, GeneralPage) {
  CPropertySet properties(*composite);
  EXPECT_EQ(0, composite->FillProperties(properties).Code());
  EXPECT_STREQ("General", properties.PageName(0));
  // Asserted, not just expected, because the loop below reads exactly nine rows.
  ASSERT_EQ(9, properties.EntryCount(0));
  KqString name, value;
  std::string rows;
  for (int i = 0; i < 9; ++i) {
    properties.GetEntry(0, i, name, value);
    rows += CRecordingCommands::S(name) + "=" + CRecordingCommands::S(value) + ";";
  }
  EXPECT_EQ("Size=100;RLength=80;Blk=8;Exp=50;File type=KEY;NFields=2;NUsers=0;NKeys=1;FClass=SEQ;", rows);
  EXPECT_EQ(1u, commands.calls.size());  // one query serves every row

  commands.files["S"].code = kOpTimedOut;
  CPropertySet failed(*simple);
  EXPECT_EQ(5, simple->FillProperties(failed).Code());
  // The page exists and has its name even when the query fails; it just has no rows.
  EXPECT_STREQ("General", failed.PageName(0));
  EXPECT_EQ(0, failed.EntryCount(0));
}

TEST_F(FsFiles, OperationsSendTheirCommands) {
  CSubfile* subfile = new CSubfile(composite, "A-B");
  composite->AddChildAtTail(subfile);
  CGenerationFile* generation = new CGenerationFile(composite, "A-B-3");
  composite->AddChildAtTail(generation);
  struct {
    const char* what;
    // Held as a function so that it runs inside the loop, after the call list is cleared. Calling
    // it while the table is built would mix the commands of all rows.
    std::function<COpResult()> run;
    int code;
    // The calls in sending order; an empty list means the operation is refused before anything is
    // sent. Adding fields to a composite file first queries its type, which a simple file skips.
    // The number before the fields is -1 when adding and the field's own number when changing.
    // Defining for a subfile first defines its parent file A, then sends "Infsi A-B".
    Calls calls;
  } cases[] = {
      {"delete composite", [&] { return composite->Delete(); }, 0, {"Infir 1 A"}},
      {"delete simple", [&] { return simple->Delete(); }, 0, {"Infir 1 S"}},
      {"delete subfile", [&] { return subfile->Delete(); }, 0, {"Infir 1 A-B"}},
      {"delete generation", [&] { return generation->Delete(); }, 0, {"Infir 1 A-B-3"}},
      {"protect", [&] { return composite->Protect(true); }, 0, {"Inpfi A"}},
      {"unprotect", [&] { return simple->Protect(false); }, 0, {"Inpfr S"}},
      {"subfile protect", [&] { return subfile->Protect(true); }, 14, {}},
      {"keyed fields", [&] { return composite->AddFields("KEY", 1, 4, "DATA", 5, 10, "", -1, -1); }, 0,
       {"InfipFile 1 A", "InficFields 1 A -1 KEY,1,4 DATA,5,10 ,-1,-1"}},
      {"simple fields", [&] { return simple->AddFields("DATA", 1, 4, "", -1, -1, "", -1, -1); }, 0,
       {"InficFields 1 S -1 DATA,1,4 ,-1,-1 ,-1,-1"}},
      {"change field", [&] { return composite->ChangeField(3, "DATA", 2, 6); }, 0,
       {"InficFields 1 A 3 DATA,2,6 ,-1,-1 ,-1,-1"}},
      {"change size", [&] { return composite->ChangeSize(200, 20); }, 0, {"InficSize 1 A 200 20"}},
      {"simple size", [&] { return simple->ChangeSize(200, 20); }, 14, {}},
      {"create subfile", [&] { return composite->CreateSubfile("C", "", -1); }, 0,
       {"Infii 1 A-C vol= -1 -1 -1 type= fclass= -1 ftype= -1 -1"}},
      {"create generation", [&] { return composite->CreateSubfile("C", "2", 40); }, 0,
       {"Infii 1 A-C-2 vol= -1 -1 40 type= fclass= -1 ftype= -1 -1"}},
      {"simple subfile", [&] { return simple->CreateSubfile("C", "", -1); }, 14, {}},
      {"define composite", [&] { return composite->DefineFpu("CPSTAT", 1); }, 0, {"Infdi A CPSTAT 1"}},
      {"define simple", [&] { return simple->DefineFpu("CPSTAT", 0); }, 1, {}},
      {"define subfile", [&] { return subfile->DefineFpu("CPSTAT", 0); }, 0, {"Infdi A CPSTAT 0", "Infsi A-B"}},
      {"define generation", [&] { return generation->DefineFpu("CPSTAT", 0); }, 14, {}},
      {"remove all", [&] { return composite->RemoveFpu(""); }, 0, {"InfueAll A"}},
      {"remove one", [&] { return simple->RemoveFpu("CPSTAT"); }, 0, {"InfueDest S CPSTAT"}},
      {"remove subfile", [&] { return subfile->RemoveFpu("CPSTAT"); }, 0, {"InfueDest A-B CPSTAT"}},
      {"remove generation", [&] { return generation->RemoveFpu(""); }, 14, {}},
  };
  // The rows share their objects, and later rows still use those the first ones deleted: Delete()
  // sends the command but must leave the object itself alive.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    commands.calls.clear();
    EXPECT_EQ(c.code, c.run().Code());
    EXPECT_EQ(c.calls, commands.calls);
  }
}

TEST_F(FsFiles, FailuresPassThroughAndKeyedFilesOnly) {
  commands.files["A"].record.m_fileType = "SEQ";
  COpResult result = composite->AddFields("KEY", 1, 4, "", -1, -1, "", -1, -1);
  EXPECT_EQ(1, result.Code());
  EXPECT_STREQ("Fields are only allowed for keyed files.\n'A' is of type 'SEQ'.", result.CStr());
  // Only the query went out; the wrong type stops the operation before "InficFields" is sent.
  EXPECT_EQ(Calls{"InfipFile 1 A"}, commands.calls);
  // The file type query leaves the cache alone.
  int kind = -1, age = -1;
  EXPECT_TRUE(composite->GetAttributeState(kAttrFileType, kind, age));
  EXPECT_EQ(2, kind);

  // This code fails the query of file A alone, and AddFields returns the query's own 6 instead of
  // the 1 for a wrong type.
  commands.files["A"].code = kOpNotParsed;
  EXPECT_EQ(6, composite->AddFields("KEY", 1, 4, "", -1, -1, "", -1, -1).Code());
  // This code applies to the operations whatever the file, so both the delete of A and the rename
  // of S give 9.
  commands.code = kOpNotAccepted;
  EXPECT_EQ(9, composite->Delete().Code());
  EXPECT_EQ(9, simple->Rename("T").Code());

  // A subfile without a parent has no file to define first.
  CSubfile orphan(nullptr, "A-B");
  commands.calls.clear();
  EXPECT_EQ(1, orphan.DefineFpu("CPSTAT", 0).Code());
  EXPECT_TRUE(commands.calls.empty());
  // Without an exchange above, the null layer answers as without a channel.
  EXPECT_EQ(4, orphan.Delete().Code());
}

}  // namespace
