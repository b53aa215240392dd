// The file-system object root: its tables, the tree, paths, ages, the
// defaults of the operations and the child synchronisation of a listing.
#include <gtest/gtest.h>

#include "fakecommands.h"
#include "xdfsfile.h"
#include "xdfsobject.h"
#include "xdprops.h"

namespace {

// Exercises the base object that the tree nodes share, together with the property set built from
// one, using a hand-moved clock and recorded commands. Trees are built under the fixture's
// exchange, then searched by name and by path. A composite file's listing is changed between
// refreshes to see which children stay, come and go, and a failing one must change nothing. Output
// variables are often preset, so that a refused call can be seen to leave them alone. This helper
// turns a string with null text into an empty one, since a std::string must not be built from
// null.
std::string S(const KqString& s) { return s.Text() ? s.Text() : ""; }

class FsObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    CFsClock::Set(&clock);
    exchange.SetCommands(&commands);
  }
  void TearDown() override { CFsClock::Set(nullptr); }

  CManualClock clock;
  CRecordingCommands commands;
  CExchangeObject exchange{"Ravix"};
};

TEST_F(FsObjects, ANewObjectIsNeverRefreshedAndAnswers14ForWhatItLacks) {
  CFsObject object("OBJ", kFsVolume, &exchange);
  // -1 marks an object never refreshed, as distinct from 0 for one refreshed this very second.
  EXPECT_EQ(-1, object.GetAge());
  KqString value = "kept";
  EXPECT_EQ(14, object.GetAttribute(kAttrSize, value, 0).Code());
  EXPECT_EQ(KqString("kept"), value);
  EXPECT_STREQ("This object does not support this operation.", object.GetAttribute(kAttrSize, value, 0).CStr());
  // Every operation the type does not implement answers 14 and sends nothing.
  CPropertySet properties(object);
  EXPECT_EQ(14, object.Delete().Code());
  EXPECT_EQ(14, object.Refresh().Code());
  EXPECT_EQ(14, object.FillProperties(properties).Code());
  EXPECT_EQ(14, object.CreateSubfile("S", "", -1).Code());
  EXPECT_EQ(14, object.Rename("B").Code());
  EXPECT_EQ(14, object.Protect(true).Code());
  EXPECT_EQ(14, object.ChangeSize(1, 1).Code());
  EXPECT_EQ(14, object.DefineFpu("D", 0).Code());
  EXPECT_EQ(14, object.RemoveFpu("D").Code());
  EXPECT_EQ(14, object.CopyTo(&exchange, 0, "").Code());
  EXPECT_EQ(14, object.UploadFromPC("C:\\a.txt").Code());
  EXPECT_TRUE(commands.calls.empty());

  clock.now += 5;
  object.MarkRefreshed();
  clock.now += 7;
  // The age counts from MarkRefreshed(), not from creation: 7, not 5 + 7 = 12.
  EXPECT_EQ(7, object.GetAge());
}

TEST_F(FsObjects, TablesAndTheAlwaysKnownAttributes) {
  CFsObject* volume = exchange.AddChildAtTail(new CFsObject("VOL1", kFsVolume, &exchange));
  CSimpleFile* file = new CSimpleFile(volume, "DATA");
  volume->AddChildAtTail(file);
  EXPECT_EQ(KqString("Simple file"), file->GetTypeName());
  EXPECT_EQ(KqString("Switch"), exchange.GetTypeName());
  KqString name;
  EXPECT_TRUE(CFsObject::GetAttributeName(0, name));
  EXPECT_EQ(KqString("Name"), name);
  // Valid indexes run from 0 to 14; one step past either end is refused.
  EXPECT_TRUE(CFsObject::GetAttributeName(14, name));
  EXPECT_EQ(KqString("Node"), name);
  EXPECT_FALSE(CFsObject::GetAttributeName(15, name));
  EXPECT_FALSE(CFsObject::GetAttributeName(-1, name));

  KqString value;
  EXPECT_EQ(0, file->GetAttribute(kAttrName, value, 0).Code());
  EXPECT_EQ(KqString("DATA"), value);
  EXPECT_EQ(0, file->GetAttribute(kAttrType, value, 0).Code());
  EXPECT_EQ(KqString("Simple file"), value);
  // The path attribute is that of the parent, so the file's own name "DATA" is not part of it.
  EXPECT_EQ(0, file->GetAttribute(kAttrPath, value, 0).Code());
  EXPECT_EQ(KqString("\\VOL1"), value);
  int kind = -1, age = -1;
  EXPECT_TRUE(volume->GetAttributeState(kAttrPath, kind, age));
  // Kind 0 is for attributes the object knows by itself, without any query or age.
  EXPECT_EQ(0, kind);
  EXPECT_FALSE(volume->GetAttributeState(kAttrSize, kind, age));
  EXPECT_FALSE(volume->GetAttributeState(kAttrChannelFile, kind, age));
}

TEST_F(FsObjects, ChildrenPathsAndLookUp) {
  CFsObject* node = exchange.AddChildAtTail(new CFsObject("RAVIX", kFsRavixNode, &exchange));
  CFsObject* spg = node->AddChildAtTail(new CFsObject("SPG_0", kFsSpgNode, node));
  CFsObject* first = spg->AddChildAtTail(new CFsObject("VOL1", kFsVolume, spg));
  CFsObject* head = spg->AddChildAtHead(new CFsObject("VOL0", kFsVolume, spg));
  // Adding returns the child, or null when it is refused, so this stops the test before a null
  // pointer is used.
  ASSERT_TRUE(first && head);
  EXPECT_EQ(0, exchange.GetDepth());
  EXPECT_EQ(3, first->GetDepth());
  EXPECT_EQ(head, spg->GetChildAt(0));
  EXPECT_EQ(first, spg->GetChildAt(1));

  // A second child of a name already there is refused; the list stays.
  CFsObject* twin = new CFsObject("VOL1", kFsVolume, spg);
  EXPECT_EQ(nullptr, spg->AddChildAtTail(twin));
  EXPECT_EQ(nullptr, spg->AddChildAtHead(twin));
  // A refused child is not taken over by the parent; the caller still owns it and must delete it.
  delete twin;
  EXPECT_EQ(2, spg->GetChildCount());
  EXPECT_EQ(first, spg->FindChild("VOL1"));
  // Names are compared with regard to case.
  EXPECT_EQ(nullptr, spg->FindChild("vol1"));

  // The exchange adds no component of its own, so its full path is empty. Its parent path is "\"
  // nevertheless, while a node directly below it has an empty parent path.
  EXPECT_EQ(KqString(""), exchange.GetFullPath());
  EXPECT_EQ(KqString("\\"), exchange.GetParentPath());
  EXPECT_EQ(KqString("\\RAVIX\\SPG_0\\VOL1"), first->GetFullPath());
  EXPECT_EQ(KqString("\\RAVIX\\SPG_0"), first->GetParentPath());
  EXPECT_EQ(KqString(""), node->GetParentPath());

  // A leading backslash starts the search at the root, whichever object is asked. Without one it
  // starts at the object itself, so an empty path finds that object. A component that is not found
  // gives null, even when those before it matched.
  EXPECT_EQ(&exchange, first->FindByPath("\\"));
  EXPECT_EQ(first, exchange.FindByPath("\\RAVIX\\SPG_0\\VOL1"));
  EXPECT_EQ(first, head->FindByPath("\\RAVIX\\SPG_0\\VOL1"));
  EXPECT_EQ(first, node->FindByPath("SPG_0\\VOL1"));
  EXPECT_EQ(spg, spg->FindByPath(""));
  EXPECT_EQ(nullptr, exchange.FindByPath("\\RAVIX\\SPG_9\\VOL1"));
  EXPECT_EQ(nullptr, exchange.FindByPath("\\RAVIX\\SPG_0\\VOL1\\X"));

  CObjList names;
  first->AppendPathComponents(names);
  // Each object's own name; the exchange at the root adds none.
  ASSERT_EQ(3, names.GetCount());
  EXPECT_EQ("RAVIX", S(static_cast<CNameRecord*>(names.GetAt(0))->m_name));
  // The names run from the root down to the object, so its own name comes last.
  EXPECT_EQ("VOL1", S(static_cast<CNameRecord*>(names.GetAt(2))->m_name));
}

// A composite file's refresh is a listing: its children follow the names.
TEST_F(FsObjects, SynchronisationKeepsAddsAndRemovesChildren) {
  CCompositeFile* file = new CCompositeFile(&exchange, "X");
  exchange.AddChildAtTail(file);
  commands.files["X"].subfiles = {"X-1", "X-2", "X-3", "X-4"};
  ASSERT_EQ(0, file->Refresh().Code());
  ASSERT_EQ(4, file->GetChildCount());
  // Kept to compare addresses later: a refresh must leave the object of a surviving name in place
  // and not make a new one, or pointers held elsewhere would dangle.
  CFsObject* kept = file->FindChild("X-4");

  // Two vanished neighbours both go; the remaining child is the same object.
  clock.now += 30;
  // X-2 and X-3 stand side by side on purpose, since a walk that steps on after a removal would
  // miss the second. X-4 moves from index 3 to 1, and X-5 is new.
  commands.files["X"].subfiles = {"X-1", "X-4", "X-5"};
  ASSERT_EQ(0, file->Refresh().Code());
  ASSERT_EQ(3, file->GetChildCount());
  EXPECT_TRUE(file->GetChildAt(0)->MatchesName("X-1"));
  EXPECT_EQ(kept, file->GetChildAt(1));
  EXPECT_EQ(kept, file->FindChild("X-4"));
  EXPECT_NE(nullptr, file->FindChild("X-5"));
  EXPECT_EQ(nullptr, file->FindChild("X-2"));
  EXPECT_EQ(0, file->GetAge());

  // A failed listing keeps the children and the refresh time.
  clock.now += 40;
  commands.files["X"].code = kOpNotParsed;
  // With an empty list, all three children would vanish if the failed answer were applied.
  commands.files["X"].subfiles = {};
  EXPECT_EQ(6, file->Refresh().Code());
  EXPECT_EQ(3, file->GetChildCount());
  EXPECT_EQ(40, file->GetAge());
}

TEST_F(FsObjects, PropertySetPagesAndWalk) {
  CFsObject* volume = exchange.AddChildAtTail(new CFsObject("VOL1", kFsVolume, &exchange));
  CPropertySet set(*volume);
  // At the top of the tree: the exchange above has no path.
  EXPECT_EQ(KqString("\\"), set.Location());
  EXPECT_EQ(KqString("Volume"), set.Type());
  EXPECT_EQ(KqString("VOL1"), set.Name());
  // There is nothing to walk yet, so starting a walk is refused.
  EXPECT_FALSE(set.BeginEntries());
  EXPECT_TRUE(set.SetPageName(0, "General"));
  EXPECT_TRUE(set.SetPageName(1, "Empty"));
  EXPECT_TRUE(set.SetPageName(2, "More"));
  // Index 5 is out of range: naming it fails, its name is null and its entry count is -1, which
  // keeps it apart from a page with 0 entries.
  EXPECT_FALSE(set.SetPageName(5, "Out"));
  EXPECT_EQ(nullptr, set.PageName(5));
  EXPECT_STREQ("More", set.PageName(2));
  EXPECT_TRUE(set.AddEntry(0, "Size", "10"));
  EXPECT_TRUE(set.AddEntry(2, "Size", "20"));
  EXPECT_TRUE(set.AddEntry(2, "Blk", "8"));
  EXPECT_FALSE(set.AddEntry(-1, "X", "Y"));
  EXPECT_EQ(-1, set.EntryCount(5));
  EXPECT_EQ(2, set.EntryCount(2));
  KqString name = "n", value = "v";
  // Page 2 has the rows 0 and 1, so row 2 is just past the end and both outputs keep their preset
  // text.
  set.GetEntry(2, 2, name, value);
  EXPECT_EQ(KqString("n"), name);
  // The pages are searched in order and the first match wins: "10" from page 0, not "20" from page
  // 2.
  EXPECT_TRUE(set.FindValue("Size", value));
  EXPECT_EQ(KqString("10"), value);
  EXPECT_FALSE(set.FindValue("size", value));
  std::string walked;
  // The walk runs through all pages in order and passes over page 1, which has a name but no rows,
  // without ending there.
  ASSERT_TRUE(set.BeginEntries());
  while (set.NextEntry(name, value)) walked += S(name) + "=" + S(value) + ";";
  EXPECT_EQ("Size=10;Size=20;Blk=8;", walked);
}

}  // namespace
