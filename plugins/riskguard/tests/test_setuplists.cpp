// The setup page's work on a channel's record, without the page: lists
// replaced by files, and the sheet's apply and cancel.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "cmdcheck.h"
#include "pxtest_dir.h"

namespace {

std::string Entry(const std::string& command, const std::string& warning) {
  return "\r\nEntryBegin\r\nCommand = \"" + command + "\"\r\nWarningText =\r\n\"" + warning + "\"\r\nEntryEnd\r\n";
}

class TFakeHost : public TCheckHost {
 public:
  int GetProp(int, int index, char* buffer, int size) override {
    const std::string& value = props[index];
    lstrcpynA(buffer, value.c_str(), size);
    return value.empty() ? 0 : (int)value.size() + 1;
  }
  int PutProp(int, int index, const void* data, int size) override {
    props[index] = size ? std::string((const char*)data, size) : "(removed)";
    return 1;
  }
  void Message(void*, const char*) override {}
  std::map<int, std::string> props;
};

class SetupLists : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("rgdsetup");
    systemPath = Put("system.txt", Entry("RLCMP", "s"));
    publicPath = Put("public.txt", Entry("PUBONLY", "p"));
    host.props[0] = systemPath;
    host.props[1] = publicPath;
    OpenCheckChannel(record, (void*)0x10, 1, host);
  }
  void TearDown() override { CloseCheckChannel(record); }
  std::string Put(const char* name, const std::string& bytes) {
    std::string path = folder + "\\" + name;
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return path;
  }
  std::string folder, systemPath, publicPath;
  TFakeHost host;
  CheckChannel record = {};
};

TEST(SetupNames, TheTypedCommandIsCutAndUpperCased) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {{"abc:123", "ABC"}, {"rlcmp;", "RLCMP"}, {"a;b:c", "A"}, {"Exe", "EXE"}, {":x", ""}};
  for (const Case& c : cases) EXPECT_EQ(c.stored, StoredCommandName(c.typed)) << c.typed;
}

TEST_F(SetupLists, ReplacingAListWithAFile) {
  struct Case {
    bool publicList;
    const char* file;  // in the folder; "" for none
    bool loaded;
    const char* has;   // a command the list then holds, or ""
    int writable;
  } cases[] = {
      {true, "fresh.txt", true, "PUBONLY", 1},    // a new file keeps the entries
      {true, "", true, "", 0},                    // Clear: empty and loaded
      {false, "missing.txt", true, "RLCMP", 0},   // the system list stays
      {false, "public.txt", true, "PUBONLY", 1},  // read from the file
      {false, "", true, "", 0},
  };
  for (const Case& c : cases) {
    CloseCheckChannel(record);
    OpenCheckChannel(record, (void*)0x10, 1, host);
    std::string path = c.file[0] ? folder + "\\" + c.file : "";
    EXPECT_EQ(c.loaded, ReplaceCheckList(record, c.publicList, path.c_str())) << c.file;
    DangerousCommandList* list = c.publicList ? record.publicList : record.systemList;
    EXPECT_EQ(c.has[0] ? 1 : 0, list->Count()) << c.file;
    if (c.has[0]) EXPECT_TRUE(list->Lookup(c.has)) << c.file;
    EXPECT_EQ(c.writable, c.publicList ? record.publicWritable : record.systemWritable) << c.file;
    EXPECT_STREQ(path.c_str(), c.publicList ? record.publicPath : record.systemPath);
  }
  EXPECT_NE(std::string::npos, ReadFileBytes(folder + "\\fresh.txt").find(Entry("PUBONLY", "p")));
}

TEST_F(SetupLists, ApplyWritesAndStoresCancelUndoes) {
  record.publicList->Lookup("PUBONLY")->flags |= DCE_DELETED;
  record.publicList->Add("NEW", "n")->flags |= DCE_ADDED;
  CancelCheckLists(record);
  EXPECT_TRUE(record.publicList->Lookup("PUBONLY"));
  EXPECT_FALSE(record.publicList->Lookup("NEW"));
  EXPECT_EQ(Entry("PUBONLY", "p"), ReadFileBytes(publicPath));

  record.publicList->Lookup("PUBONLY")->flags |= DCE_DELETED;
  record.publicList->Add("NEW", "n")->flags |= DCE_ADDED;
  HANDLE held = CreateFileA(publicPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(std::vector<std::string>{publicPath}, UnwritableCheckLists(record));
  CloseHandle(held);
  EXPECT_TRUE(UnwritableCheckLists(record).empty());
  host.props.clear();
  EXPECT_TRUE(ApplyCheckLists(record, host).empty());
  EXPECT_EQ(Entry("NEW", "n"), ReadFileBytes(publicPath));
  EXPECT_EQ(systemPath + std::string(1, '\0'), host.props[0]);
  EXPECT_EQ(publicPath + std::string(1, '\0'), host.props[1]);
  // An empty path is stored as no value.
  ReplaceCheckList(record, true, "");
  ApplyCheckLists(record, host);
  EXPECT_EQ("(removed)", host.props[1]);
}

}  // namespace
