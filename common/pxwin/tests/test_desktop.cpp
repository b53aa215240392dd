// Desktop file: records through real files, the byte format of both header
// forms, version rules and damaged files that must be refused without a
// crash.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "pxdesk.h"
#include "pxfile.h"

namespace {

typedef std::string Bytes;

Bytes Word(unsigned v) { return Bytes{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)}; }
Bytes DWord(unsigned long v) { return Word(v & 0xFFFF) + Word(v >> 16); }

// One record: id, size (4 + data length), data.
Bytes Record(unsigned id, const Bytes& data) { return Word(id) + Word(4 + data.size()) + data; }
const Bytes kEnd = Word(0);

// Signature "PXD", name "desk".
Bytes Head(unsigned storedVersion, unsigned long dataSize, const char* sig = "PXD",
           const char* name = "desk") {
  Bytes b(sig, 3);
  size_t n = strlen(name);
  b += (char)n;
  b += Bytes(name, n) + Bytes(8 - n, '\0');
  return b + Word(storedVersion) + DWord(dataSize);
}

Bytes OldHead(unsigned version, unsigned dataSize) {
  return Bytes("PXD", 3) + (char)4 + Bytes("desk\0\0\0\0", 8) + Word(version) + Word(dataSize);
}

// A current-form file of the given records.
Bytes File(unsigned storedVersion, const Bytes& records) {
  Bytes data = records + kEnd;
  return Head(storedVersion, data.size()) + data;
}

std::string Hex(const Bytes& b) {
  std::string s;
  char x[4];
  for (unsigned char c : b) {
    snprintf(x, sizeof x, "%02X ", c);
    s += x;
  }
  return s;
}

class DeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = NewTestFolder("pxdesk");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          DeleteFileA((dir + "\\" + found.cFileName).c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
  }
  std::string Path(const char* name) const { return dir + "\\" + name; }

  void WriteBytes(const std::string& path, const Bytes& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, nullptr));
    ASSERT_EQ(done, bytes.size());
    CloseHandle(h);
  }
  Bytes ReadBytes(const std::string& path) {
    Bytes bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char chunk[4096];
    DWORD done = 0;
    while (ReadFile(h, chunk, sizeof chunk, &done, nullptr) && done) bytes.append(chunk, done);
    CloseHandle(h);
    return bytes;
  }
  // The record's data, or "<none>".
  static Bytes GetText(const TDeskTop& desk, int id) {
    int len = desk.Get(id, nullptr, 0);
    if (len <= 0) return "<none>";
    Bytes data(len, '\0');
    EXPECT_EQ(desk.Get(id, &data[0], 0), len);
    return data;
  }
  static void PutText(TDeskTop& desk, int id, const Bytes& data) {
    ASSERT_EQ(desk.Put(id, data.data(), (unsigned)data.size()), 1) << id;
  }

  std::string dir;
};

TEST(DeskLayout, HeaderStructs) {
  EXPECT_EQ(sizeof(TDeskHeader), 18u);
  EXPECT_EQ(sizeof(TDeskOldHeader), 16u);
  EXPECT_EQ(sizeof(TDeskTop), 40u);
}

// ------------------------------------------------------------ file format

TEST_F(DeskTest, EmptyDesktopGivesA20ByteFile) {
  TDeskTop desk("PXD", "desk", 3);
  EXPECT_EQ(desk.DataSize(), 2u);
  ASSERT_EQ(desk.Write(Path("empty.dsk").c_str()), 0);
  Bytes bytes = ReadBytes(Path("empty.dsk"));
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(Hex(bytes), Hex(Head(4, 2) + kEnd));
}

TEST_F(DeskTest, HeaderFields) {
  struct Case {
    const char* signature;
    const char* name;
    unsigned version;
    Bytes head;
  } cases[] = {
      {"PXD", "desk", 3, Head(4, 2)},
      {"PXDESKTOP", "desk", 3, Head(4, 2)},  // the first 3 characters
      {"AB", "x", 0, Bytes("AB\0", 3) + (char)1 + Bytes("x\0\0\0\0\0\0\0", 8) + Word(1) + DWord(2)},
      {"PXD", "longername", 7, Bytes("PXD", 3) + (char)8 + Bytes("longerna", 8) + Word(8) + DWord(2)},
      {"PXD", "", 65535, Bytes("PXD", 3) + (char)0 + Bytes(8, '\0') + Word(0) + DWord(2)},
  };
  for (const Case& c : cases) {
    TDeskTop desk(c.signature, c.name, c.version);
    ASSERT_EQ(desk.Write(Path("head.dsk").c_str()), 0);
    EXPECT_EQ(Hex(ReadBytes(Path("head.dsk"))), Hex(c.head + kEnd)) << c.signature << " " << c.name;
  }
}

TEST_F(DeskTest, RecordsRoundTripThroughAFile) {
  TDeskTop desk("PXD", "desk", 3);
  Bytes big(65531, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = (char)(i * 7);
  struct Case {
    int id;
    Bytes data;
  } cases[] = {{1, "a"}, {7, "window layout"}, {65535, Bytes("\0\1\2\0", 4)}, {300, big}, {2, "two"}};
  for (const Case& c : cases) PutText(desk, c.id, c.data);
  ASSERT_EQ(desk.Write(Path("desk.dsk").c_str()), 0);

  Bytes expected;
  for (const Case& c : cases) expected += Record(c.id, c.data);
  EXPECT_EQ(ReadBytes(Path("desk.dsk")), File(4, expected));

  TDeskTop other("PXD", "desk", 3);
  ASSERT_EQ(other.Read(Path("desk.dsk").c_str(), 0), 0);
  for (const Case& c : cases) EXPECT_EQ(GetText(other, c.id), c.data) << c.id;
  EXPECT_EQ(GetText(other, 3), "<none>");
  EXPECT_EQ(other.DataSize(), expected.size() + 2);
}

TEST_F(DeskTest, GetTable) {
  TDeskTop desk("PXD", "desk", 1);
  PutText(desk, 5, "abcdef");
  struct Case {
    int id;
    bool buffer;
    unsigned size;
    int expected;
    const char* copied;
  } cases[] = {
      {5, false, 0, 6, ""},        // null buffer: the data length
      {5, false, 3, 6, ""},
      {5, true, 0, 6, "abcdef"},   // size 0: all of it
      {5, true, 3, 3, "abc"},
      {5, true, 6, 6, "abcdef"},
      {5, true, 100, 6, "abcdef"},
      {6, true, 100, 0, ""},       // no such record
      {0, true, 100, 0, ""},       // 0 is the terminator, no record
      {-1, true, 100, 0, ""},
      {65536 + 5, true, 100, 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[16];
    memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(desk.Get(c.id, c.buffer ? buffer : nullptr, c.size), c.expected) << c.id << "/" << c.size;
    EXPECT_STREQ(buffer, c.copied) << c.id << "/" << c.size;
  }
}

// ------------------------------------------------------------ Put

TEST_F(DeskTest, PutReplacesGrowsAndRemoves) {
  TDeskTop desk("PXD", "desk", 1);
  PutText(desk, 1, "one");
  PutText(desk, 2, "two");
  PutText(desk, 3, "three");
  std::string file = Path("put.dsk");
  auto Written = [&]() {
    EXPECT_EQ(desk.Write(file.c_str()), 0);
    return ReadBytes(file);
  };
  Bytes records = Record(1, "one") + Record(2, "two") + Record(3, "three");
  EXPECT_EQ(Hex(Written()), Hex(File(2, records)));
  unsigned long size = desk.DataSize();

  // Same size: in place.
  PutText(desk, 2, "TWO");
  EXPECT_EQ(desk.DataSize(), size);
  EXPECT_EQ(Hex(Written()), Hex(File(2, Record(1, "one") + Record(2, "TWO") + Record(3, "three"))));

  // Longer: the records behind move.
  PutText(desk, 2, "two, longer");
  EXPECT_EQ(desk.DataSize(), size + 8);
  EXPECT_EQ(Hex(Written()),
            Hex(File(2, Record(1, "one") + Record(2, "two, longer") + Record(3, "three"))));
  // Shorter.
  PutText(desk, 1, "1");
  EXPECT_EQ(Hex(Written()),
            Hex(File(2, Record(1, "1") + Record(2, "two, longer") + Record(3, "three"))));
  size = desk.DataSize();

  // Length 0 removes: the size shrinks by the record's size.
  EXPECT_EQ(desk.Put(2, "x", 0), 1);
  EXPECT_EQ(desk.DataSize(), size - (4 + 11));
  EXPECT_EQ(GetText(desk, 2), "<none>");
  EXPECT_EQ(Hex(Written()), Hex(File(2, Record(1, "1") + Record(3, "three"))));
  // A null pointer removes as well.
  EXPECT_EQ(desk.Put(3, nullptr, 5), 1);
  EXPECT_EQ(Hex(Written()), Hex(File(2, Record(1, "1"))));
  // Removing what is not there changes nothing.
  EXPECT_EQ(desk.Put(9, nullptr, 0), 1);
  EXPECT_EQ(Hex(Written()), Hex(File(2, Record(1, "1"))));
  // A new record goes before the terminator.
  PutText(desk, 2, "again");
  EXPECT_EQ(Hex(Written()), Hex(File(2, Record(1, "1") + Record(2, "again"))));
  EXPECT_EQ(desk.Put(1, nullptr, 0), 1);
  EXPECT_EQ(desk.Put(2, nullptr, 0), 1);
  EXPECT_EQ(desk.DataSize(), 2u);
  EXPECT_EQ(Written().size(), 20u);
}

TEST_F(DeskTest, PutLimits) {
  TDeskTop desk("PXD", "desk", 1);
  Bytes data(65600, 'z');
  struct Case {
    int id;
    unsigned length;
    int expected;
  } cases[] = {
      {1, 65531, 1}, {2, 65532, 0}, {3, 65535, 0}, {4, 0xFFFFFFFF, 0},
      {0, 5, 0},     {-1, 5, 0},    {65536, 5, 0}, {65535, 5, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desk.Put(c.id, data.data(), c.length), c.expected) << c.id << "/" << c.length;
    if (c.expected) {
      EXPECT_EQ(desk.Get(c.id, nullptr, 0), (int)c.length);
    }
  }
  EXPECT_EQ(desk.DataSize(), 2u + 65535 + 9);
  // Growing the longest record beyond the limit fails and changes nothing.
  EXPECT_EQ(desk.Put(1, data.data(), 65532), 0);
  EXPECT_EQ(desk.Get(1, nullptr, 0), 65531);
}

// ------------------------------------------------------------ versions

TEST_F(DeskTest, VersionRules) {
  struct Case {
    unsigned writer;
    unsigned reader;
    unsigned minVersion;
    int expected;
    bool records;  // the record arrives
  } cases[] = {
      // Version 3 writes stored version 4.
      {3, 3, 0, 0, true},
      {3, 4, 0, 49, false},  // minimum 0: exactly the reader's stored version 5
      {3, 4, 4, 0, true},
      {3, 4, 3, 0, true},
      {3, 4, 1, 0, true},
      {3, 4, 5, 49, false},
      {3, 3, 4, 0, true},
      {3, 3, 5, 49, false},
      {4, 3, 0, 49, false},  // newer than the reader
      {4, 3, 1, 49, false},
      // A file of version 2 stores 3, the version an old file of version 3
      // holds; the reader of version 3 still applies the version rules to it
      // (taken for the old form it would come out empty with 0).
      {2, 3, 0, 49, false},
      {2, 3, 3, 0, true},
      {2, 3, 4, 49, false},
  };
  for (const Case& c : cases) {
    TDeskTop writer("PXD", "desk", c.writer);
    PutText(writer, 1, "payload");
    ASSERT_EQ(writer.Write(Path("v.dsk").c_str()), 0);
    TDeskTop reader("PXD", "desk", c.reader);
    PutText(reader, 2, "mine");
    std::string what = std::to_string(c.writer) + " read by " + std::to_string(c.reader) +
                       " minimum " + std::to_string(c.minVersion);
    EXPECT_EQ(reader.Read(Path("v.dsk").c_str(), c.minVersion), c.expected) << what;
    EXPECT_EQ(GetText(reader, 1), c.records ? "payload" : "<none>") << what;
    // A refused file leaves the reader's records.
    if (c.expected) {
      EXPECT_EQ(GetText(reader, 2), "mine") << what;
    }
  }
}

TEST_F(DeskTest, OldFormFile) {
  Bytes data = Record(5, "abc") + Record(9, "old form") + kEnd;
  WriteBytes(Path("old.dsk"), OldHead(3, (unsigned)data.size()) + data);

  TDeskTop desk("PXD", "desk", 3);
  ASSERT_EQ(desk.Read(Path("old.dsk").c_str(), 0), 0);
  EXPECT_EQ(GetText(desk, 5), "abc");
  EXPECT_EQ(GetText(desk, 9), "old form");
  EXPECT_EQ(desk.DataSize(), data.size());
  // Written again in the current form.
  ASSERT_EQ(desk.Write(Path("new.dsk").c_str()), 0);
  EXPECT_EQ(Hex(ReadBytes(Path("new.dsk"))), Hex(Head(4, data.size()) + data));

  // Only a reader of exactly that version takes it for an old file.
  TDeskTop v4("PXD", "desk", 4);
  EXPECT_EQ(v4.Read(Path("old.dsk").c_str(), 0), 49);
  // To a desktop of version 2 it looks like one of its current files, whose
  // 32-bit size then takes in the first record id: far beyond the end.
  TDeskTop v2("PXD", "desk", 2);
  EXPECT_EQ(v2.Read(Path("old.dsk").c_str(), 0), 50);
  TDeskTop otherName("PXD", "file", 3);
  EXPECT_EQ(otherName.Read(Path("old.dsk").c_str(), 0), 49);

  // Shorter than the data size, and the smallest old file (terminator only).
  WriteBytes(Path("short.dsk"), OldHead(3, (unsigned)data.size()) + data.substr(0, 10));
  EXPECT_EQ(desk.Read(Path("short.dsk").c_str(), 0), 50);
  WriteBytes(Path("min.dsk"), OldHead(3, 2) + kEnd);
  TDeskTop fresh("PXD", "desk", 3);
  EXPECT_EQ(fresh.Read(Path("min.dsk").c_str(), 0), 0);
  EXPECT_EQ(fresh.DataSize(), 2u);
}

// ------------------------------------------------------------ Read failures

TEST_F(DeskTest, MismatchingHeaderGives49AndKeepsTheRecords) {
  TDeskTop desk("PXD", "desk", 3);
  PutText(desk, 1, "kept");
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"signature", Head(4, 2, "QXD") + kEnd},
      {"signature's last letter", Head(4, 2, "PXE") + kEnd},
      {"name", Head(4, 2, "PXD", "tesk") + kEnd},
      {"name length", Head(4, 2, "PXD", "desk2") + kEnd},
      {"name length over 8", Bytes("PXD", 3) + (char)200 + Bytes("desk\0\0\0\0", 8) + Word(4) +
                                 DWord(2) + kEnd},
      {"version", Head(5, 2) + kEnd},
  };
  for (const Case& c : cases) {
    WriteBytes(Path("bad.dsk"), c.file);
    EXPECT_EQ(desk.Read(Path("bad.dsk").c_str(), 0), 49) << c.what;
    EXPECT_EQ(GetText(desk, 1), "kept") << c.what;
    EXPECT_EQ(desk.DataSize(), 10u) << c.what;
  }
  // Still usable.
  PutText(desk, 2, "more");
  EXPECT_EQ(desk.Write(Path("after.dsk").c_str()), 0);
}

TEST_F(DeskTest, MissingFileGives46) {
  TDeskTop desk("PXD", "desk", 3);
  PutText(desk, 1, "kept");
  EXPECT_EQ(desk.Read(Path("missing.dsk").c_str(), 0), 46);
  EXPECT_EQ(desk.Read((dir + "\\no\\such\\folder.dsk").c_str(), 0), 46);
  EXPECT_EQ(GetText(desk, 1), "kept");
}

TEST_F(DeskTest, ShortHeaderGives50AndKeepsTheRecords) {
  TDeskTop desk("PXD", "desk", 3);
  PutText(desk, 1, "kept");
  for (size_t len : {0u, 1u, 10u, 17u}) {
    WriteBytes(Path("short.dsk"), (Head(4, 2) + kEnd).substr(0, len));
    EXPECT_EQ(desk.Read(Path("short.dsk").c_str(), 0), 50) << len;
    EXPECT_EQ(GetText(desk, 1), "kept") << len;
  }
}

// A data size beyond the end of the file: a short read, which drops the data
// (the desktop then has none) without touching memory beyond it.
TEST_F(DeskTest, TruncatedFileGives50AndDropsTheData) {
  Bytes good = File(4, Record(1, "payload") + Record(2, "more"));
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"last 3 bytes missing", good.substr(0, good.size() - 3)},
      {"only the header", good.substr(0, 18)},
      {"data size 1 over", Head(4, 22) + Record(1, "payload") + Record(2, "more") + kEnd},
      {"data size 0x7FFFFFFF", Head(4, 0x7FFFFFFF) + Record(1, "payload") + kEnd},
      {"data size 0xFFFFFFFF", Head(4, 0xFFFFFFFF) + Record(1, "payload") + kEnd},
  };
  for (const Case& c : cases) {
    TDeskTop desk("PXD", "desk", 3);
    PutText(desk, 1, "kept");
    WriteBytes(Path("cut.dsk"), c.file);
    EXPECT_EQ(desk.Read(Path("cut.dsk").c_str(), 0), 50) << c.what;
    EXPECT_EQ(desk.DataSize(), 0u) << c.what;
    EXPECT_EQ(GetText(desk, 1), "<none>") << c.what;
    char buffer[8];
    EXPECT_EQ(desk.Get(1, buffer, sizeof buffer), 0) << c.what;
    EXPECT_EQ(desk.Put(1, "x", 1), 0) << c.what << ": no data, no Put";
    EXPECT_EQ(desk.Write(Path("none.dsk").c_str()), 45) << c.what;
    // A good file brings the data back.
    WriteBytes(Path("good.dsk"), good);
    ASSERT_EQ(desk.Read(Path("good.dsk").c_str(), 0), 0) << c.what;
    EXPECT_EQ(GetText(desk, 2), "more");
    EXPECT_EQ(desk.Put(3, "x", 1), 1);
  }
}

TEST_F(DeskTest, DataSizeZeroGives12AndKeepsTheRecords) {
  TDeskTop desk("PXD", "desk", 3);
  PutText(desk, 1, "kept");
  WriteBytes(Path("zero.dsk"), Head(4, 0) + kEnd);
  EXPECT_EQ(desk.Read(Path("zero.dsk").c_str(), 0), 12);
  EXPECT_EQ(GetText(desk, 1), "kept");
  WriteBytes(Path("zero-old.dsk"), OldHead(3, 0) + Word(7));
  EXPECT_EQ(desk.Read(Path("zero-old.dsk").c_str(), 0), 12);
  EXPECT_EQ(GetText(desk, 1), "kept");
}

// Records whose sizes walk past the end of the data: refused as a read error
// (50) with the records in memory kept.
TEST_F(DeskTest, DamagedRecordChainGives50AndKeepsTheRecords) {
  struct Case {
    const char* what;
    Bytes data;  // the whole data block; its size goes into the header
  } cases[] = {
      {"record size 0", Word(1) + Word(0) + Bytes("abcd", 4) + kEnd},
      {"record size 2", Word(1) + Word(2) + Bytes("abcd", 4) + kEnd},
      {"record size 3", Word(1) + Word(3) + Bytes("abcd", 4) + kEnd},
      {"record beyond the data", Word(1) + Word(100) + Bytes("abcd", 4) + kEnd},
      {"second record beyond the data", Record(1, "ok") + Word(2) + Word(9) + Bytes("ab", 2) + kEnd},
      {"record size 65535", Word(1) + Word(65535) + Bytes("abcd", 4) + kEnd},
      {"no terminator", Record(1, "ok") + Record(2, "ok")},
      {"half a terminator", Record(1, "ok") + Bytes(1, '\0')},
      {"half a record head", Record(1, "ok") + Word(7)},
      {"only a record id", Word(7)},
      {"one byte", Bytes(1, '\0')},
  };
  for (const Case& c : cases) {
    TDeskTop desk("PXD", "desk", 3);
    PutText(desk, 1, "kept");
    PutText(desk, 2, "also");
    // Some bytes after the data, so that a walk beyond it finds something.
    WriteBytes(Path("damaged.dsk"), Head(4, c.data.size()) + c.data + Bytes(200, '\x01'));
    EXPECT_EQ(desk.Read(Path("damaged.dsk").c_str(), 0), 50) << c.what;
    EXPECT_EQ(GetText(desk, 1), "kept") << c.what;
    EXPECT_EQ(GetText(desk, 2), "also") << c.what;
    EXPECT_EQ(GetText(desk, 7), "<none>") << c.what;
    PutText(desk, 7, "new");
    EXPECT_EQ(GetText(desk, 7), "new") << c.what;
    ASSERT_EQ(desk.Write(Path("after.dsk").c_str()), 0) << c.what;
    EXPECT_EQ(ReadBytes(Path("after.dsk")),
              File(4, Record(1, "kept") + Record(2, "also") + Record(7, "new")))
        << c.what;
  }
}

// Bytes after the terminator within the data size do no harm and are kept.
TEST_F(DeskTest, BytesAfterTheTerminatorAreAccepted) {
  Bytes data = Record(1, "one") + kEnd + Bytes("junk", 4);
  WriteBytes(Path("tail.dsk"), Head(4, data.size()) + data);
  TDeskTop desk("PXD", "desk", 3);
  ASSERT_EQ(desk.Read(Path("tail.dsk").c_str(), 0), 0);
  EXPECT_EQ(GetText(desk, 1), "one");
  PutText(desk, 2, "two");
  EXPECT_EQ(GetText(desk, 2), "two");
  EXPECT_EQ(desk.Put(1, nullptr, 0), 1);
  EXPECT_EQ(GetText(desk, 1), "<none>");
  EXPECT_EQ(GetText(desk, 2), "two");
}

TEST_F(DeskTest, WriteFailures) {
  TDeskTop desk("PXD", "desk", 3);
  EXPECT_EQ(desk.Write((dir + "\\no\\such\\folder.dsk").c_str()), 52);
  // A folder of that name cannot be replaced.
  EXPECT_EQ(desk.Write(dir.c_str()), 52);
  // Replacing an existing file.
  WriteBytes(Path("old.dsk"), Bytes(100, 'x'));
  ASSERT_EQ(desk.Write(Path("old.dsk").c_str()), 0);
  EXPECT_EQ(ReadBytes(Path("old.dsk")).size(), 20u);
}

TEST_F(DeskTest, FullDiskKeepsTheOldFile) {
  TFullDisk disk("pxdesk");
  ASSERT_FALSE(disk.Folder().empty()) << "the test command mounts the small disk (TELLARC_TEST_FULLDISK)";
  const std::string path = disk.Path("state.dsk");
  TDeskTop old("PXD", "desk", 3);
  for (int id = 1; id <= 40; ++id) PutText(old, id, Bytes(1000, 'o'));
  ASSERT_EQ(old.Write(path.c_str()), 0);
  const Bytes before = ReadBytes(path);
  TDeskTop next("PXD", "desk", 3);
  for (int id = 1; id <= 60; ++id) PutText(next, id, Bytes(1000, 'n'));
  for (unsigned room : {0u, 8192u}) {
    ASSERT_TRUE(disk.Fill(room)) << room;
    EXPECT_EQ(next.Write(path.c_str()), 51) << room;
    EXPECT_TRUE(ReadBytes(path) == before) << room << ": the old file is byte-identical";
    EXPECT_EQ(disk.Count("~px*"), 0) << room;
  }
  disk.Free();
  EXPECT_EQ(next.Write(path.c_str()), 0);
}

}  // namespace
