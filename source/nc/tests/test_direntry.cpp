// Directory entries and attribute texts. The entry code is compiled in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "direntry.cpp"

namespace {

// Writes the pairs as name=value with commas between and adds no quotes, so a value with a comma,
// such as X, Y, comes out in a form that could not be read back.
std::string Text(const TAttribute* list) {
  char out[4096];
  TAttribute::ListToText(list, out, sizeof out);
  return out;
}

// An LDAP-style path: own component first, root-most last.
TAttribute* Path(std::vector<std::pair<const char*, const char*>> components) {
  // Append adds at the end, which keeps the order given; the entry that takes the list releases it
  // in Free.
  TAttribute* list = nullptr;
  for (auto& c : components) TAttribute::Append(list, c.first, c.second);
  return list;
}

// One bad pair spoils the whole text: "a=b,,c=d" gives no attributes at all, not a=b and c=d.
// Blanks around names and values are trimmed, inside quotes too, while inner blanks stay, as in
// "host name".
TEST(AttributeText, PairsInCommaMode) {
  struct Case {
    const char* text;
    const char* expected;  // the list written back; "" for none
  } cases[] = {
      {"protocol=telnet, target = oss", "protocol=telnet,target=oss"},
      {"a=b=c", ""},
      {"", ""},
      {"name=\"X, Y\"", "name=X, Y"},
      {"name=\"  padded  \"", "name=padded"},
      {"host name = my host ", "host name=my host"},
      {"a=b;,c=\"d\"", "a=b,c=d"},
      {"a=b,,c=d", ""},
      {"=b", ""},
      {"a=b c=d", ""},
      {"a=\"open", ""},
  };
  for (const Case& c : cases) {
    TDirEntry entry = TDirEntry::FromText(c.text);
    EXPECT_EQ(c.expected, Text(entry.attributes)) << "text: [" << c.text << "]";
    entry.Free();
  }
}

TEST(AttributeText, ReadPairsResultAndLineMode) {
  struct Case {
    const char* text;
    int mode;
    // Not the number of characters read. In these rows it is the length of names and values plus
    // two for each pair, and one more for a comma between pairs: "a=b,c=d" gives 4 + 1 + 4 = 9,
    // and key with "two words" gives 3 + 9 + 2 = 14. Text that can't be read gives 0.
    int result;
    const char* expected;
  } cases[] = {
      {"a=b,c=d", TOKEN_COMMA_MODE, 9, "a=b,c=d"},
      {"a=b", TOKEN_COMMA_MODE, 4, "a=b"},
      {"a=b=c", TOKEN_COMMA_MODE, 0, ""},
      {"A = 1 B = 2", TOKEN_LINE_MODE, 8, "A=1,B=2"},
      {"A B", TOKEN_LINE_MODE, 0, ""},
      {"key = \"two words\"\nnext=1", TOKEN_LINE_MODE, 14, "key=two words"},
  };
  for (const Case& c : cases) {
    TAttribute* list = nullptr;
    EXPECT_EQ(c.result, ReadPairs(c.text, list, c.mode)) << "text: [" << c.text << "]";
    EXPECT_EQ(c.expected, Text(list)) << "text: [" << c.text << "]";
    TAttribute::FreeList(list);
  }
}

TEST(AttributeText, MalformedTextKeepsWhatWasThereBefore) {
  TAttribute* list = nullptr;
  TAttribute::Append(list, "kept", "1");
  // x=1 is well formed but is not added either: pairs reach the list only when the whole text can
  // be read.
  EXPECT_EQ(0, ReadPairs("x=1,y=2=3", list, TOKEN_COMMA_MODE));
  EXPECT_EQ("kept=1", Text(list));
  TAttribute::FreeList(list);
}

TEST(AttributeList, LookupSetAndReverse) {
  TAttribute* list = nullptr;
  TAttribute::Append(list, "name", "first");
  TAttribute::Append(list, "objectClass", "top");
  TAttribute::Append(list, "NAME", "second");
  // Names match in any case, and the last argument picks the occurrence counted from 1, with 0
  // meaning the first as well. Asking beyond the last one gives null.
  EXPECT_STREQ("first", TAttribute::Lookup(list, "NAME", 0));
  EXPECT_STREQ("first", TAttribute::Lookup(list, "NAME", 1));
  EXPECT_STREQ("second", TAttribute::Lookup(list, "name", 2));
  EXPECT_EQ(nullptr, TAttribute::Lookup(list, "name", 3));

  // Changes the second "name" in place and keeps its spelling NAME. The next call finds no "extra"
  // and therefore appends it.
  TAttribute::SetOrAppend(list, "name", "changed", 2);
  TAttribute::SetOrAppend(list, "extra", "new", 1);
  EXPECT_EQ("name=first,objectClass=top,NAME=changed,extra=new", Text(list));

  // The first element changes, so the returned pointer has to replace the old one.
  list = TAttribute::Reverse(list);
  EXPECT_EQ("extra=new,NAME=changed,objectClass=top,name=first", Text(list));
  EXPECT_STREQ("changed", TAttribute::Lookup(list, "name", 1)) << "lookup follows the new order";
  // Appending after a reversal shows that the new last element is found correctly.
  TAttribute::Append(list, "tail", "t");
  EXPECT_EQ("extra=new,NAME=changed,objectClass=top,name=first,tail=t", Text(list));
  list = TAttribute::Reverse(list);
  EXPECT_EQ("tail=t,name=first,objectClass=top,NAME=changed,extra=new", Text(list));

  TAttribute* other = nullptr;
  EXPECT_EQ(0, TAttribute::AppendList(list, other));
  TAttribute::Append(other, "o", "1");
  EXPECT_EQ(1, TAttribute::AppendList(list, other));
  // Five entries from before and the one that came from the other list.
  EXPECT_EQ(6, TAttribute::Count(list));
  // Room for seven characters and the terminating zero, exactly "tail=t,".
  char small[8];
  TAttribute::ListToText(list, small, sizeof small);
  EXPECT_STREQ("tail=t,", small) << "cut to the buffer";
  EXPECT_EQ(0, TAttribute::Append(list, std::string(2048, 'n').c_str(), "v")) << "names over 2047 are not stored";
  TAttribute::FreeList(list);
  // FreeList also resets the caller's pointer, so no stale list is left behind.
  EXPECT_EQ(nullptr, list);
}

TEST(DirEntry, PathQueries) {
  TDirEntry entry(Path({{"cn", "A"}, {"ou", "B"}, {"o", "C"}}));
  // PathToText starts at the root, while the list itself is stored with the entry's own component
  // first.
  EXPECT_EQ("o=C,ou=B,cn=A", TAttribute::PathToText(entry.path));
  EXPECT_EQ("cn=A,ou=B,o=C", Text(entry.path));
  // Counted from 1 at the root end; 0 and numbers beyond the path's length give null.
  EXPECT_STREQ("C", entry.ComponentFromRoot(1));
  EXPECT_STREQ("A", entry.ComponentFromRoot(3));
  EXPECT_EQ(nullptr, entry.ComponentFromRoot(4));
  EXPECT_EQ(nullptr, entry.ComponentFromRoot(0));
  struct Depth {
    int n, expected;
  } depths[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {9, 1}};
  for (const Depth& d : depths) EXPECT_EQ(d.expected, entry.IsPathNoDeeper(d.n)) << "n " << d.n;
  entry.Free();

  TDirEntry single(Path({{"cn", "A"}}));
  // The ends of the range differ from a plain comparison of lengths: one component passes even for
  // 0, and an empty path gives 0 even for 5.
  EXPECT_EQ(1, single.IsPathNoDeeper(0));
  single.Free();
  TDirEntry empty;
  EXPECT_EQ(0, empty.IsPathNoDeeper(5));

  TDirEntry file(Path({{"file", "x"}, {"subdir", "inner"}, {"subdir", "outer"}}));
  EXPECT_EQ(2, file.CountFolders());
  file.Free();
  TDirEntry mixed(Path({{"subdir", "a"}, {"cn", "b"}, {"subdir", "c"}}));
  // Two components are named subdir, yet the count is 1: the result is not simply their total.
  EXPECT_EQ(1, mixed.CountFolders());
  mixed.Free();
}

// An explicit channel.file is taken as it stands, ahead of the name. Otherwise the name or
// managedElementID gets ".chn", and without those the path values are joined, own component first,
// leaving out the root-most: A, L, C gives "AL.chn".
TEST(DirEntry, ChannelFileNames) {
  struct Case {
    const char* attributes;
    std::vector<std::pair<const char*, const char*>> path;
    int result;
    const char* expected;
  } cases[] = {
      {"name=X", {{"cn", "A"}}, 1, "X.chn"},
      {"channel.file=given.chn,name=X", {{"cn", "A"}}, 1, "given.chn"},
      {"managedElementID=ME1", {{"cn", "A"}}, 1, "ME1.chn"},
      {"", {{"cn", "A"}, {"ou", "B"}}, 1, "A.chn"},
      {"", {{"cn", "A"}, {"l", "L"}, {"o", "C"}}, 1, "AL.chn"},
      {"", {{"ou", "B"}, {"o", "C"}, {"c", "D"}}, 1, "BC.chn"},
      {"", {{"cn", "A"}, {"x", "pontus_root"}}, 1, "A.chn"},
      {"", {}, 0, ""},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    TDirEntry entry = TDirEntry::FromText(c.attributes);
    entry.path = c.path.empty() ? nullptr : Path(c.path);
    char out[64];
    EXPECT_EQ(c.result, entry.GetChannelFileName(out, sizeof out)) << "case " << i;
    // The buffer starts uninitialised, so the row with result 0 also shows that a failure leaves
    // an empty, terminated text.
    EXPECT_STREQ(c.expected, out) << "case " << i;
    entry.Free();
  }
}

TEST(DirEntry, ObjectClass) {
  TDirEntry entry = TDirEntry::FromText("objectclass=top,objectClass=networkElement");
  // An entry can carry several object classes, and each is compared without regard to case, in the
  // attribute's name as well as in its value.
  EXPECT_EQ(1, entry.HasObjectClass("NETWORKELEMENT"));
  EXPECT_EQ(1, entry.HasObjectClass("top"));
  EXPECT_EQ(0, entry.HasObjectClass("person"));
  entry.Free();
  EXPECT_EQ(nullptr, entry.attributes);
}

}  // namespace
