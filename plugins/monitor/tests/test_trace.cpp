// The trace ring "monitor.trc": off without the key; the header, the end
// marker and the wrap.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include <string>

#include "monitorhost.h"
#include "qverrbook.h"

namespace {

const char kKey[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\Errbook";

// Binary mode keeps line feeds as single bytes, so offsets in the string are offsets in the file.
// A file that cannot be opened gives an empty string.
std::string ReadAll(const char* path) {
  std::string out;
  if (FILE* f = fopen(path, "rb")) {
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, got);
    fclose(f);
  }
  return out;
}

// The first ten characters hold the next write position in decimal; -1 stands for a file too short
// to have them.
long HeaderPosition(const std::string& file) { return file.size() >= 10 ? atol(file.substr(0, 10).c_str()) : -1; }

// The trace file is made in the current directory, so each test moves into a folder named after
// the process id and starts there without a file. The key's existence alone switches tracing on,
// and the decision is remembered between records, so it has to be forgotten around each test.
class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof previous, previous);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    snprintf(folder, sizeof folder, "%smonitortrace%lu", temp, GetCurrentProcessId());
    CreateDirectoryA(folder, nullptr);
    SetCurrentDirectoryA(folder);
    DeleteFileA("monitor.trc");
    QvErrbook::ForgetDecision();
  }
  void TearDown() override {
    DeleteFileA("monitor.trc");
    // Windows does not remove a directory that is a process's current one, so the old one is
    // restored first.
    SetCurrentDirectoryA(previous);
    RemoveDirectoryA(folder);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    QvErrbook::ForgetDecision();
  }
  void KeyOn() {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                             nullptr));
    RegCloseKey(key);
  }
  char previous[MAX_PATH];
  char folder[MAX_PATH];
};

TEST_F(Trace, WithoutTheKeyNoFileIsMade) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
  // Write returns 0 here as well, so a result of 0 does not prove that a record was made.
  EXPECT_EQ(0, QvErrbook("here.cpp", 1).Write("text", 4));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("monitor.trc"));
}

TEST_F(Trace, TheFirstRecordMakesHeaderRecordAndMarker) {
  KeyOn();
  QvErrbook("src\\place.cpp", 42).Message("loading %s", "failed");
  std::string file = ReadAll("monitor.trc");
  ASSERT_GT(file.size(), 13u);
  // Ten digits, a blank and two line feeds make a 13-byte header; the first record starts at
  // offset 13.
  EXPECT_EQ(" \n\n", file.substr(10, 3));
  // A line feed, "yy.mm.dd hh:mm:ss", then the place and the text.
  EXPECT_EQ('\n', file[13]);
  EXPECT_EQ('.', file[16]);
  EXPECT_EQ(':', file[25]);
  // The 17 characters of date and time fill offsets 14 to 30. Only the file name of the path given
  // is recorded, without "src\".
  EXPECT_EQ(" file://", file.substr(31, 8));
  std::string rest = file.substr(32);
  EXPECT_EQ("file://place.cpp line:42loading failed\n\n**END**\n\n", rest);
  // The next record overwrites the end marker and nothing of this message.
  EXPECT_EQ((long)file.size() - 11, HeaderPosition(file));

  QvErrbook("place.cpp", 43).Message("second");
  file = ReadAll("monitor.trc");
  EXPECT_NE(std::string::npos, file.find("loading failed\n"));
  EXPECT_NE(std::string::npos, file.find("line:43second\n\n**END**\n\n"));
  // One marker has four asterisks; a count of one shows that the first marker was overwritten.
  EXPECT_EQ(1u, (size_t)std::count(file.begin(), file.end(), '*') / 4);
}

TEST_F(Trace, APositionAboveTheLimitWrapsWithTenLineFeeds) {
  KeyOn();
  // A file whose header names a place past the largest position.
  FILE* f = fopen("monitor.trc", "wb");
  ASSERT_TRUE(f != nullptr);
  fprintf(f, "%010d \n\n", QvErrbook::kLargest + 5);
  fclose(f);
  ASSERT_EQ(0, QvErrbook("wrap.cpp", 7).Write("late", 4));
  std::string file = ReadAll("monitor.trc");
  EXPECT_EQ(0, HeaderPosition(file));
  // 4 bytes of text, 11 of marker and 10 line feeds make the 25 compared. The late record is still
  // written, and the header goes back to 0.
  EXPECT_EQ("late\n\n**END**\n\n" + std::string(10, '\n'), file.substr(file.size() - 25));
  // After the wrap the next record goes right after the header.
  ASSERT_EQ(0, QvErrbook("wrap.cpp", 8).Write("first again", 11));
  file = ReadAll("monitor.trc");
  EXPECT_EQ('\n', file[13]);
  EXPECT_NE(std::string::npos, file.find("line:8first again\n\n**END**\n\n"));
  EXPECT_LT(file.find("line:8first again"), (size_t)100);
}

TEST_F(Trace, ABadLengthRecordsTheLengthError) {
  KeyOn();
  // One length below the range and one above it. The text must stay unread, since the larger
  // length would run far past the literal; the record carries the error instead and Write still
  // returns 0.
  for (int length : {-1, QvErrbook::kLargest + 1}) {
    ASSERT_EQ(0, QvErrbook("len.cpp", 3).Write("never read", length));
    std::string file = ReadAll("monitor.trc");
    EXPECT_NE(std::string::npos, file.find("error in length " + std::to_string(length) + " in ")) << length;
    EXPECT_EQ(std::string::npos, file.find("never read")) << length;
  }
}

TEST_F(Trace, ALongMessageIsCutAtTheBuffer) {
  KeyOn();
  std::string big(3000, 'm');
  QvErrbook("long.cpp", 1).Message("%s", big.c_str());
  std::string file = ReadAll("monitor.trc");
  // 1023 characters and the terminating zero fill a buffer of 1024; the marker follows the cut
  // text directly.
  EXPECT_NE(std::string::npos, file.find(std::string(1023, 'm') + "\n\n**END**"));
  EXPECT_EQ(std::string::npos, file.find(std::string(1024, 'm')));
}

}  // namespace
