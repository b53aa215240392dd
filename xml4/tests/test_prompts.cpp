// The prompts file reader, on real files in a fresh folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "prompts.h"
#include "pxtest_dir.h"

namespace {

// The name ravix3 occurs under Settings and on an Other element but on no Target inside Prompts,
// so a search by name alone would wrongly find it. The tests compare exact bytes, so a change here
// must be matched in their expected lists.
const char kPrompts[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<Orvel>\r\n"
    "  <Settings><Target name=\"ravix3\"><Password><item>not here</item></Password></Target></Settings>\r\n"
    "  <Prompts>\r\n"
    "    <!-- the gateway's own -->\r\n"
    "    <Target name=\"ravix11\">\r\n"
    "      <Password>\r\n"
    "        <item>  PASSWORD:  </item>\r\n"
    "        <item>PASSWORD:(32)</item>\r\n"
    "        <item>(3)&lt;</item>\r\n"
    "        <item>&amp;lt;(62)</item>\r\n"
    "      </Password>\r\n"
    "      <LoginFailure><item>DENIED</item></LoginFailure>\r\n"
    "    </Target>\r\n"
    "    <Target name=\"generic\"></Target>\r\n"
    "    <Target name=\"generic\"><Password><item>second</item></Password></Target>\r\n"
    "    <Target name=\"osspontus\"><LoginFailure><item>x</item></LoginFailure></Target>\r\n"
    "    <Target name=\"osspontus\"><Password><item>later</item></Password></Target>\r\n"
    "    <Target name=\"sarnex30\"><Password><item>a</item><item></item><item>c</item><item/></Password></Target>\r\n"
    "    <Target name=\"sarnex40\"><Password><item>(256)(1234567)(255)</item></Password></Target>\r\n"
    "    <Target name=\"hexoncli\"><Note/><Password><junk>j</junk><item>p1</item><!-- c --><item>p2<b/></item>"
    "</Password></Target>\r\n"
    "    <TARGET NAME=\"ravix20\"><PASSWORD><ITEM>up</ITEM></PASSWORD></TARGET>\r\n"
    "    <Target name=\"osscorvid\"><Password><other/></Password><LoginFailure/></Target>\r\n"
    "    <Other name=\"ravix3\"><Password><item>no</item></Password></Other>\r\n"
    "  </Prompts>\r\n"
    "</Orvel>\r\n";

// The block up to and including its final empty text, as bytes.
std::string Block(const char* list) {
  // A real block yields at least one NUL byte, so it can never equal this marker.
  if (!list) return "(null)";
  // Each step jumps over one text and its NUL. For "p1\0p2\0\0" p moves from 0 to 3 to 6, where
  // the empty text stops it, and 7 bytes are returned.
  const char* p = list;
  while (*p) p += strlen(p) + 1;
  return std::string(list, p + 1 - list);
}

// Builds the bytes Block should return: a NUL after each text and one more at the end, so {"p1",
// "p2"} gives 7 bytes.
std::string MultiString(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += text + '\0';
  return out + '\0';
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode writes the bytes unchanged; text mode on Windows would turn "\r\n" into "\r\r\n".
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may fail to reach the disk only at this point.
  return fclose(file) == 0 && ok;
}

class PromptsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("xml4prompts");
    // A fatal failure in SetUp keeps the test body from running. With an empty folder the path
    // would become "\prompts.xml", in the root of the current drive.
    ASSERT_FALSE(folder.empty());
    path = folder + "\\prompts.xml";
    ASSERT_TRUE(WriteFile(path, kPrompts));
  }
  // Copies the bytes out before the block is freed, so callers own nothing. A null block passes
  // through FreePromptList too and comes back as "(null)".
  std::string Read(const char* target, const char* list, const std::string& file) {
    char* block = ReadPromptList(target, list, file.c_str());
    std::string bytes = Block(block);
    FreePromptList(block);
    return bytes;
  }
  std::string folder, path;
};

}  // namespace

// Spaces are trimmed before numbers in parentheses become characters: "  PASSWORD:  " loses its
// spaces, while the space made from "PASSWORD:(32)" stays. 255 still becomes a byte, but (256) and
// (1234567) remain as written.
TEST_F(PromptsFile, ListsByTargetTable) {
  struct Row {
    const char* target;
    const char* list;
    std::string expected;  // "(null)" for none
  } rows[] = {
      {"ravix11", "Password", MultiString({"PASSWORD:", "PASSWORD: ", "\x03<", "<>"})},
      {"RAVIX11", "password", MultiString({"PASSWORD:", "PASSWORD: ", "\x03<", "<>"})},
      {"ravix11", "LoginFailure", MultiString({"DENIED"})},
      // The first "generic" has no lists and is passed over.
      {"generic", "Password", MultiString({"second"})},
      // The first "osspontus" is chosen even without the list.
      {"osspontus", "Password", "(null)"},
      {"osspontus", "LoginFailure", MultiString({"x"})},
      // An empty item ends the list for a reader (the bytes: below).
      {"sarnex30", "Password", std::string("a\0\0", 3)},
      {"sarnex40", "Password", MultiString({"(256)(1234567)\xFF"})},
      {"hexoncli", "Password", MultiString({"p1", "p2"})},
      {"ravix20", "Password", MultiString({"up"})},
      {"osscorvid", "Password", "(null)"},       // no items
      {"osscorvid", "LoginFailure", "(null)"},   // list without children
      {"ravix3", "Password", "(null)"},          // only outside Prompts or not a Target
      {"unknown", "Password", "(null)"},
      {"ravix11", "Missing", "(null)"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.expected, Read(row.target, row.list, path)) << row.target << "/" << row.list;
}

TEST_F(PromptsFile, EmptyItemsStayInTheBlock) {
  char* block = ReadPromptList("sarnex30", "Password", path.c_str());
  ASSERT_TRUE(block != nullptr);
  // Four items give "a", "", "c" and "", each with its NUL, and the closing NUL makes 7 bytes.
  // Read would stop after the third, so this test looks at the block itself.
  EXPECT_EQ(0, memcmp(block, "a\0\0c\0\0\0", 7));
  FreePromptList(block);
}

TEST_F(PromptsFile, BareNameFromTheCurrentDirectory) {
  char saved[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryA(sizeof saved, saved));
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  std::string found = Read("ravix11", "LoginFailure", "prompts.xml");
  std::string missing = Read("ravix11", "LoginFailure", "xml4_no_such_prompts_file.xml");
  // The current directory belongs to the whole process, so it is restored before the results are
  // compared.
  SetCurrentDirectoryA(saved);
  EXPECT_EQ(MultiString({"DENIED"}), found);
  EXPECT_EQ("(null)", missing);
}

TEST_F(PromptsFile, FailuresGiveNull) {
  struct Row {
    const char* name;
    // A std::string, because the garbage row has a NUL inside and needs its explicit length of 6.
    // In the damaged row the wanted list is complete, yet the unclosed Prompts and Orvel tags must
    // still make the read fail.
    std::string document;
  } rows[] = {
      {"root not Orvel", "<Other><Prompts><Target name='ravix11'><Password><item>p</item></Password></Target>"
                         "</Prompts></Other>"},
      {"no Prompts", "<Orvel><Target name='ravix11'><Password><item>p</item></Password></Target></Orvel>"},
      {"damaged", "<Orvel><Prompts><Target name='ravix11'><Password><item>p</item></Password></Target>"},
      {"bad comment", "<Orvel><Prompts><Target name='ravix11'><Password><item>p</item><!-- x </Password>"
                      "</Target></Prompts></Orvel>"},
      {"empty file", ""},
      {"garbage", std::string("\x01\xFF<\0>\x80", 6)},
  };
  for (const Row& row : rows) {
    std::string file = folder + "\\bad.xml";
    ASSERT_TRUE(WriteFile(file, row.document)) << row.name;
    EXPECT_EQ("(null)", Read("ravix11", "Password", file)) << row.name;
  }
  EXPECT_EQ("(null)", Read("ravix11", "Password", folder + "\\absent.xml"));
  EXPECT_EQ(nullptr, ReadPromptList(nullptr, "Password", path.c_str()));
  EXPECT_EQ(nullptr, ReadPromptList("ravix11", nullptr, path.c_str()));
  EXPECT_EQ(nullptr, ReadPromptList("ravix11", "Password", nullptr));
  // Passes if the call simply returns.
  FreePromptList(nullptr);
}

TEST_F(PromptsFile, ReadAgainOnEveryCall) {
  EXPECT_EQ(MultiString({"DENIED"}), Read("ravix11", "LoginFailure", path));
  // Replaces the file under the same path; a reader that kept the first document would still
  // answer DENIED below.
  ASSERT_TRUE(WriteFile(path, "<Orvel><Prompts><Target name='ravix11'><LoginFailure><item>NEW</item>"
                              "</LoginFailure></Target></Prompts></Orvel>"));
  EXPECT_EQ(MultiString({"NEW"}), Read("ravix11", "LoginFailure", path));
}

// One reading for several lists gives each as a reading of its own does;
// a list not asked for stays null.
TEST_F(PromptsFile, SeveralListsAtOnceMatchOneByOne) {
  const char* const names[] = {"Password", nullptr, "LoginFailure", "Missing"};
  const int count = sizeof names / sizeof names[0];
  for (const char* target : {"ravix11", "generic", "osspontus", "osscorvid", "sarnex30", "unknown"}) {
    // Left unset on purpose: ReadPromptLists has to fill every slot, including those of the null
    // and the missing name, since each is read below.
    char* lists[count];
    int found = ReadPromptLists(target, names, count, path.c_str(), lists);
    int expectedFound = 0;
    for (int i = 0; i < count; ++i) {
      std::string alone = names[i] ? Read(target, names[i], path) : "(null)";
      // The returned count covers lists that were found, not names asked for: ravix11 gives 2 of
      // the 4, osscorvid 0.
      if (alone != "(null)") ++expectedFound;
      EXPECT_EQ(alone, Block(lists[i])) << target << "/" << (names[i] ? names[i] : "(none)");
      FreePromptList(lists[i]);
    }
    EXPECT_EQ(expectedFound, found) << target;
  }
  // Non-null markers show that a failed read itself writes null to the slots. They must not be
  // freed or followed.
  char* lists[2] = {(char*)1, (char*)1};
  const char* two[] = {"Password", "LoginFailure"};
  EXPECT_EQ(0, ReadPromptLists("ravix11", two, 2, (folder + "\\absent.xml").c_str(), lists));
  EXPECT_EQ(nullptr, lists[0]);
  EXPECT_EQ(nullptr, lists[1]);
}
