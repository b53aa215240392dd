// TFile, TTextFile and TBufFile on real files in a temporary folder.
#include <gtest/gtest.h>

#include <errno.h>
#include <share.h>
#include <string.h>

#include <string>
#include <vector>

#include "pxfile.h"

namespace {

// The tests drive TFile, TTextFile and TBufFile against real files and check what comes back as
// counts, codes and bytes on disk. Before a test SetUp makes a fresh folder and keeps its name in
// dir_, Path builds names inside it, and TearDown empties and removes it. WriteBytes and ReadBytes
// go straight to the system, so the contents before and after are set and checked without the
// classes under test. Handles opened beside the object show how it shares its file, so they have
// to be closed before the next step that opens the same path.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
    char name[64];
    // The counter outlives the fixture object, so tests in one process get _1, _2 and so on, while
    // the process id keeps programs running at the same time apart.
    static int serial = 0;
    snprintf(name, sizeof name, "pxfile_%lu_%d", GetCurrentProcessId(), ++serial);
    dir_ = std::string(temp) + name;
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), NULL)) << dir_;
  }

  void TearDown() override {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        // This skips the entries . and .. but also real subfolders. A test that makes a folder
        // must remove it itself, or RemoveDirectoryA below fails because dir_ is not empty.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::string path = dir_ + "\\" + found.cFileName;
        // DeleteFileA refuses a read-only file, and some tests leave such files behind, so the
        // attributes are reset first.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(dir_.c_str());
  }

  std::string Path(const char* name) const { return dir_ + "\\" + name; }

  // The file is opened unshared and replaced whole, so no other handle may be on it. A failed
  // ASSERT leaves only this helper; the calling test runs on with the failure recorded.
  void WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, NULL));
    ASSERT_EQ(done, bytes.size());
    CloseHandle(h);
  }

  // Sharing for reading and writing lets this succeed beside a writer that itself shares reading.
  // A file that cannot be opened gives the text <missing>, which a comparison can tell from the
  // empty string of an empty file.
  std::string ReadBytes(const std::string& path) {
    std::string bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char chunk[4096];
    DWORD done = 0;
    while (ReadFile(h, chunk, sizeof chunk, &done, NULL) && done) bytes.append(chunk, done);
    CloseHandle(h);
    return bytes;
  }

  std::string dir_;
};

// ---------------------------------------------------------------- TFile

TEST_F(FileTest, OpenOfMissingFileGives46) {
  TFile f;
  EXPECT_EQ(f.Open(Path("missing.bin").c_str(), 0), PXF_CANTOPEN);
  EXPECT_EQ(f.LastError(), PXF_CANTOPEN);
  EXPECT_FALSE(f.IsOpen());
  // The call operator hands out the raw handle, which must be the invalid value after a failed
  // Open.
  EXPECT_EQ(f(), INVALID_HANDLE_VALUE);
}

// Another handle already on the file decides whether Open may share it.
TEST_F(FileTest, OpenHonoursHandlesAlreadyOnTheFile) {
  struct Row {
    const char* name;
    // These two describe the handle that is there first. The system checks both ways: the new open
    // must allow what this handle does, and this handle's share mode must allow the new access.
    DWORD otherAccess;
    DWORD otherShare;
    int mode;
    int expected;
  } rows[] = {
      {"held unshared, mode 0", GENERIC_READ, 0, 0, PXF_CANTOPEN},
      {"held unshared, mode 1", GENERIC_READ, 0, 1, PXF_CANTOPEN},
      {"reader sharing all, mode 0 shares nothing", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE, 0, PXF_CANTOPEN},
      {"writer sharing all, mode 0", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
       PXF_CANTOPEN},
      {"writer sharing all, mode 1 lets it write", GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, 1, PXF_OK},
  };
  std::string path = Path("held.bin");
  WriteBytes(path, "0123456789");
  for (const Row& row : rows) {
    HANDLE other = CreateFileA(path.c_str(), row.otherAccess, row.otherShare, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << row.name;
    TFile f;
    EXPECT_EQ(f.Open(path.c_str(), row.mode), row.expected) << row.name;
    EXPECT_EQ(f.LastError(), row.expected) << row.name;
    EXPECT_EQ(f.IsOpen(), row.expected == PXF_OK) << row.name;
    // Closed within the loop, because a holder left from one row would also decide the outcome of
    // the next.
    CloseHandle(other);
  }
}

// Mode 0 keeps everyone else out; mode 1 lets a writer in while we read.
TEST_F(FileTest, OpenModeDecidesWhatOthersMayDo) {
  std::string path = Path("share.bin");
  WriteBytes(path, "0123456789");
  {
    TFile f;
    ASSERT_EQ(f.Open(path.c_str(), 0), PXF_OK);
    // The second handle shares everything, so if it is refused the cause can only be the share
    // mode chosen by f.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "a reader got into a file opened with mode 0";
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
  {
    TFile f;
    ASSERT_EQ(f.Open(path.c_str(), 1), PXF_OK);
    // FILE_SHARE_READ is needed here: f already holds read access, and a writer that did not share
    // reading would be refused whatever mode 1 allows.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(other, INVALID_HANDLE_VALUE) << "a writer was kept out of a file opened with mode 1";
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
  // The destructor released the handle: the file can be taken exclusively.
  HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL,
                                 OPEN_EXISTING, 0, NULL);
  // The blocks above end before this line, so both TFile objects are destroyed by now. An unshared
  // open fails if even one handle is left.
  EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
  if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
}

// Opening again on the same object must not leave the first handle behind,
// which unshared would even block the second open.
TEST_F(FileTest, OpenAgainReleasesTheFirstHandle) {
  std::string path = Path("again.bin");
  WriteBytes(path, "abc");
  TFile f;
  ASSERT_EQ(f.Open(path.c_str(), 0), PXF_OK);
  EXPECT_EQ(f.Open(path.c_str(), 0), PXF_OK);
  char buf[4] = {0};
  // Reading from the start shows that the object now uses the new handle. The buffer has a fourth
  // zero byte, which ends the three characters read.
  EXPECT_EQ(f.Read(buf, 3), 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_TRUE(f.Close());
  HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL,
                                 OPEN_EXISTING, 0, NULL);
  EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << "a handle of the first Open leaked";
  if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
}

TEST_F(FileTest, CreateWriteSeekReadRoundTrip) {
  std::string path = Path("round.bin");
  // A hundred bytes are more than the ten written later, so remains of the old file would show up
  // in Length and in the final content.
  WriteBytes(path, std::string(100, 'x'));  // replaced by Create
  TFile f;
  ASSERT_EQ(f.Create(path.c_str(), 0), PXF_OK);
  EXPECT_EQ(f.Length(), 0u) << "Create must replace the old file";
  char data[] = "0123456789";
  EXPECT_EQ(f.Write(data, 10), 10u);
  EXPECT_EQ(f.LastError(), PXF_OK);
  EXPECT_EQ(f.Position(), 10u);
  EXPECT_EQ(f.Length(), 10u);
  // Seek returns the new position counted from the start of the file, whichever origin is used.
  // Reading 4 bytes from 2 gives 2345.
  EXPECT_EQ(f.Seek(2, FILE_BEGIN), 2u);
  EXPECT_EQ(f.LastError(), PXF_OK);
  char back[5] = {0};
  EXPECT_EQ(f.Read(back, 4), 4u);
  EXPECT_STREQ(back, "2345");
  // Three back from the end of 10 bytes is 7, and one further from there is 8.
  EXPECT_EQ(f.Seek(-3, FILE_END), 7u);
  EXPECT_EQ(f.Seek(1, FILE_CURRENT), 8u);
  // At the end a read brings nothing, which is not an error.
  f.Seek(0, FILE_END);
  EXPECT_EQ(f.Read(back, 4), 0u);
  EXPECT_EQ(f.LastError(), PXF_OK);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(f(), INVALID_HANDLE_VALUE);
  // Read back through the system after Close, so the check covers what reached the disk and not
  // only what the object reports.
  EXPECT_EQ(ReadBytes(path), "0123456789");

  // Create shares the file for reading only.
  ASSERT_EQ(f.Create(path.c_str(), 0), PXF_OK);
  // The reader has to share writing, because f holds write access. Without that it would be
  // refused on its own account and say nothing about Create.
  HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, 0, NULL);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  // This handle shares everything too, so its refusal shows that Create does not share writing.
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, 0, NULL);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

// The flags are bits: 1 adds read-only, 2 hidden and 4 system, so 7 sets all three. The archive
// attribute is expected in each row, even with flags 0.
TEST_F(FileTest, CreateFlagsGiveFileAttributes) {
  struct Row {
    int flags;
    DWORD expected;
  } rows[] = {
      {0, FILE_ATTRIBUTE_ARCHIVE},
      {1, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
      {2, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
      {4, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM},
      {7, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
              FILE_ATTRIBUTE_SYSTEM},
  };
  // Only these four attributes are compared. The file system may set others, such as the one about
  // content indexing, and they must not make a row fail.
  const DWORD mask = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                     FILE_ATTRIBUTE_SYSTEM;
  for (const Row& row : rows) {
    char name[32];
    // Each row gets its own file, attr0.bin to attr7.bin. Creating again over a read-only or
    // hidden file would be refused by the system and mix the rows up.
    snprintf(name, sizeof name, "attr%d.bin", row.flags);
    std::string path = Path(name);
    TFile f;
    ASSERT_EQ(f.Create(path.c_str(), row.flags), PXF_OK) << "flags " << row.flags;
    char data[] = "abc";
    // The handle itself may still write, whatever the attributes say.
    EXPECT_EQ(f.Write(data, 3), 3u) << "flags " << row.flags;
    f.Close();
    DWORD attributes = GetFileAttributesA(path.c_str());
    EXPECT_EQ(attributes & mask, row.expected) << "flags " << row.flags;
  }
}

// Whatever keeps the system from creating the file gives 52 and leaves an
// existing file as it was.
TEST_F(FileTest, CreateFailuresGive52) {
  std::string readOnly = Path("readonly.bin");
  WriteBytes(readOnly, "keep");
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  std::string held = Path("held.bin");
  WriteBytes(held, "keep");
  // Sharing nothing, this handle blocks Create on held.bin until it is closed after the loop.
  HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::string folder = Path("folder");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));

  // Under Wine run as root the read-only attribute does not stop a writer.
  HANDLE probe = CreateFileA(readOnly.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             NULL, OPEN_EXISTING, 0, NULL);
  // The attribute is tried out with a plain writer first. If the system lets it through, the
  // read-only row cannot fail as expected and is skipped below.
  bool readOnlyHolds = probe == INVALID_HANDLE_VALUE;
  if (!readOnlyHolds) CloseHandle(probe);

  struct Row {
    const char* name;
    std::string path;
    const char* keeps;  // content that must survive, or NULL
  } rows[] = {
      {"read-only file", readOnly, "keep"},
      {"file held unshared", held, "keep"},
      {"name of a folder", folder, NULL},
      {"missing folder", Path("no\\such\\file.bin"), NULL},
  };
  for (const Row& row : rows) {
    if (row.path == readOnly && !readOnlyHolds) {
      printf("note: the system lets this user write read-only files; row skipped\n");
      continue;
    }
    TFile f;
    EXPECT_EQ(f.Create(row.path.c_str(), 0), PXF_CANTCREATE) << row.name;
    EXPECT_EQ(f.LastError(), PXF_CANTCREATE) << row.name;
    EXPECT_FALSE(f.IsOpen()) << row.name;
    // The held file cannot be read while holder is open, since ReadBytes would return <missing>.
    // Its content is checked after CloseHandle instead.
    if (row.keeps && row.path != held) {
      EXPECT_EQ(ReadBytes(row.path), row.keeps) << row.name;
    }
  }
  CloseHandle(holder);
  EXPECT_EQ(ReadBytes(held), "keep");
  // TearDown deletes files only, so the folder has to go here.
  RemoveDirectoryA(folder.c_str());
}

TEST_F(FileTest, WriteToFileOpenedForReadingGives51) {
  std::string path = Path("ro.bin");
  WriteBytes(path, "abc");
  TFile f;
  ASSERT_EQ(f.Open(path.c_str(), 0), PXF_OK);
  char data[] = "xyz";
  // A refused write returns 0 and leaves the position at the start, which is why the read below
  // still gets all of abc.
  EXPECT_EQ(f.Write(data, 3), 0u);
  EXPECT_EQ(f.LastError(), PXF_WRITEERROR);
  char back[4] = {0};
  EXPECT_EQ(f.Read(back, 3), 3u);
  EXPECT_EQ(f.LastError(), PXF_OK) << "a good read clears the last error";
  // Mode 0 shares nothing, so ReadBytes could not open the file before this Close.
  f.Close();
  EXPECT_EQ(ReadBytes(path), "abc");
}

// Operations on a closed file fail as the system call fails.
TEST_F(FileTest, ClosedFileOperationsRecordTheirCodes) {
  // The methods have different signatures, so each is wrapped in a lambda without captures that
  // fits one function pointer type. The buffer is passed to all of them, though only Read and
  // Write use it.
  char buf[8] = {0};
  struct Row {
    const char* name;
    unsigned long (*op)(TFile&, char*);
    int expectedError;
  } rows[] = {
      {"Read", [](TFile& f, char* b) -> unsigned long { return f.Read(b, 4); }, PXF_READERROR},
      {"Write", [](TFile& f, char* b) -> unsigned long { return f.Write(b, 4); },
       PXF_WRITEERROR},
      {"Length", [](TFile& f, char*) -> unsigned long { return f.Length(); }, PXF_READERROR},
      {"Position", [](TFile& f, char*) -> unsigned long { return f.Position(); },
       PXF_READERROR},
      {"Seek", [](TFile& f, char*) -> unsigned long { return f.Seek(4, FILE_BEGIN); },
       PXF_READERROR},
  };
  for (const Row& row : rows) {
    // A new object for each row keeps the code left by one operation from passing for that of the
    // next.
    TFile f;
    // On failure all five return 0, which is also a valid length or position. Only LastError tells
    // a caller the difference.
    EXPECT_EQ(row.op(f, buf), 0u) << row.name;
    EXPECT_EQ(f.LastError(), row.expectedError) << row.name;
  }
}

// ---------------------------------------------------------------- TTextFile

struct LinePiece {
  // Counts the characters placed in the buffer, without the line end and the terminating null. An
  // empty line is 0 and so differs from the end of the file.
  int length;  // -1: end of file
  // 1 when the buffer filled up before the line end came, so that the next call goes on with the
  // same line.
  int overflow;
  const char* text;
};

// One file content with the settings to read it and the results of successive ReadLn calls. The
// last piece in each list is the end of the file, which also proves that no extra line follows.
struct ReadLnCase {
  const char* name;
  const char* content;
  int trim;
  int binary;
  // Passed to ReadLn as the buffer size and includes the terminating null, so 10 allows pieces of
  // at most 9 characters.
  unsigned size;
  std::vector<LinePiece> pieces;
};

TEST_F(FileTest, ReadLnSplitsTrimsAndFlagsOverflow) {
  // The first case splits 20 characters into 9, 9 and 2, with overflow set on the first two pieces
  // only. Trimming works on the piece that reaches the line end: with size 5, "ab  " and "cd  "
  // keep their blanks, while the final "ef " becomes "ef". Otherwise text in the middle of a long
  // line would be lost when a caller joins the pieces.
  const ReadLnCase cases[] = {
      {"20 characters into 10: pieces of 9 until the line end",
       "abcdefghijklmnopqrst\r\nnext\r\n", 0, 0, 10,
       {{9, 1, "abcdefghi"}, {9, 1, "jklmnopqr"}, {2, 0, "st"}, {4, 0, "next"}, {-1, 0, ""}}},
      {"rest fits the second call", "abcdefghijklmno\r\n", 0, 0, 10,
       {{9, 1, "abcdefghi"}, {6, 0, "jklmno"}, {-1, 0, ""}}},
      {"last line without line end", "one\r\ntwo", 0, 0, 80,
       {{3, 0, "one"}, {3, 0, "two"}, {-1, 0, ""}}},
      {"last line without line end overflowing", "one\r\nabcdefghijkl", 0, 0, 10,
       {{3, 0, "one"}, {9, 1, "abcdefghi"}, {3, 0, "jkl"}, {-1, 0, ""}}},
      {"trim removes blanks and tabs before the line end", "abc \t\r\nd\r\n", 1, 0, 80,
       {{3, 0, "abc"}, {1, 0, "d"}, {-1, 0, ""}}},
      {"without trim they stay", "abc \t\r\n", 0, 0, 80, {{5, 0, "abc \t"}, {-1, 0, ""}}},
      {"trim keeps blanks inside an overflowing line", "ab  cd  ef \r\n", 1, 0, 5,
       {{4, 1, "ab  "}, {4, 1, "cd  "}, {2, 0, "ef"}, {-1, 0, ""}}},
      {"empty lines", "\r\n\r\nx\r\n", 1, 0, 80,
       {{0, 0, ""}, {0, 0, ""}, {1, 0, "x"}, {-1, 0, ""}}},
      {"binary mode drops CR and LF", "abc\r\ndef\n", 0, 1, 80,
       {{3, 0, "abc"}, {3, 0, "def"}, {-1, 0, ""}}},
      {"text mode reads a bare LF line end", "abc\ndef\n", 0, 0, 80,
       {{3, 0, "abc"}, {3, 0, "def"}, {-1, 0, ""}}},
      {"empty file", "", 1, 0, 80, {{-1, 0, ""}}},
  };
  for (const ReadLnCase& c : cases) {
    // The name is reused for every case. WriteBytes opens it unshared, so the Close at the end of
    // the loop body must come first.
    std::string path = Path("lines.txt");
    WriteBytes(path, c.content);
    TTextFile f(c.trim, c.binary);
    ASSERT_EQ(f.Open(path.c_str(), _SH_DENYNO), PXF_OK) << c.name;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      char buffer[128];
      // The filler keeps bytes left from an earlier call from passing for this call's text or its
      // terminating null.
      memset(buffer, '#', sizeof buffer);
      int length = f.ReadLn(buffer, c.size);
      EXPECT_EQ(length, c.pieces[i].length) << c.name << ", call " << i;
      EXPECT_EQ(f.OverFlow(), c.pieces[i].overflow) << c.name << ", call " << i;
      // At the end of the file only the result and the overflow flag are checked, not the buffer.
      if (length >= 0) {
        EXPECT_STREQ(buffer, c.pieces[i].text) << c.name << ", call " << i;
      }
    }
    f.Close();
  }
}

TEST_F(FileTest, DefaultTextFileTrimsInTextMode) {
  std::string path = Path("default.txt");
  WriteBytes(path, "abc \r\n");
  TTextFile f;
  ASSERT_EQ(f.Open(path.c_str(), _SH_DENYNO), PXF_OK);
  char buffer[32];
  // The line holds four characters before its end; 3 shows that an object built without arguments
  // trims the blank.
  EXPECT_EQ(f.ReadLn(buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "abc");
}

TEST_F(FileTest, WriteLnEndsLinesWithCrLfInBothModes) {
  struct Row {
    int binary;
    // In text mode the line end is counted as one character, as the runtime expands it to CR LF on
    // the way to disk: "ab" gives 3. In binary mode both characters are written and counted,
    // giving 4.
    int lineReturn;
  } rows[] = {{0, 3}, {1, 4}};
  for (const Row& row : rows) {
    std::string path = Path("write.txt");
    TTextFile f(1, row.binary);
    ASSERT_EQ(f.Create(path.c_str(), _SH_DENYWR), PXF_OK) << "binary " << row.binary;
    EXPECT_EQ(f.WriteLn("ab"), row.lineReturn) << "binary " << row.binary;
    EXPECT_EQ(f.Write("cd"), 2) << "binary " << row.binary;
    EXPECT_EQ(f.WriteFrm("%d-%s", 42, "x"), 4) << "binary " << row.binary;
    // An empty line returns just its line end, so taking off the two characters of "ab" leaves 1
    // in text mode and 2 in binary.
    EXPECT_EQ(f.WriteLn(""), row.lineReturn - 2) << "binary " << row.binary;
    EXPECT_TRUE(f.Flush()) << "binary " << row.binary;
    EXPECT_EQ(f.Close(), 1) << "binary " << row.binary;
    // The bytes on disk are the same in both modes although the returned counts differ.
    EXPECT_EQ(ReadBytes(path), "ab\r\ncd42-x\r\n") << "binary " << row.binary;
  }
}

TEST_F(FileTest, AppendAddsAtTheEnd) {
  std::string path = Path("append.txt");
  WriteBytes(path, "one\r\n");
  TTextFile f;
  ASSERT_EQ(f.Append(path.c_str(), _SH_DENYWR), PXF_OK);
  // Three characters plus a line end counted once, as a default object writes in text mode.
  EXPECT_EQ(f.WriteLn("two"), 4);
  f.Close();
  EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\n");
  // Append creates a missing file.
  std::string fresh = Path("fresh.txt");
  ASSERT_EQ(f.Append(fresh.c_str(), _SH_DENYWR), PXF_OK);
  f.WriteLn("x");
  f.Close();
  EXPECT_EQ(ReadBytes(fresh), "x\r\n");
}

TEST_F(FileTest, TextFileOpenFailures) {
  TTextFile f;
  EXPECT_EQ(f.Open(Path("missing.txt").c_str(), _SH_DENYNO), PXF_CANTOPEN);
  EXPECT_FALSE(f.Opened());
  // A missing file alone would not make Append fail, since it creates one, so the path leads
  // through a missing folder.
  EXPECT_EQ(f.Append(Path("no\\folder\\a.txt").c_str(), _SH_DENYNO), PXF_CANTOPEN);
  EXPECT_FALSE(f.Opened());
  // Create reports the runtime's own reason.
  EXPECT_EQ(f.Create(Path("no\\folder\\c.txt").c_str(), _SH_DENYNO), ENOENT);
  EXPECT_FALSE(f.Opened());
}

TEST_F(FileTest, SecondOpenOfAnOpenTextFileGives45) {
  std::string path = Path("open.txt");
  std::string other = Path("other.txt");
  WriteBytes(path, "line\r\n");
  // The second file exists and can be opened, so a refusal can come only from the object already
  // having a stream.
  WriteBytes(other, "other\r\n");
  struct Row {
    const char* name;
    // Open, Append and Create have the same signature, which lets one pointer to member run all
    // three through the same checks.
    int (TTextFile::*op)(const char*, int);
  } rows[] = {
      {"Open", &TTextFile::Open}, {"Append", &TTextFile::Append}, {"Create", &TTextFile::Create}};
  for (const Row& row : rows) {
    TTextFile f;
    ASSERT_EQ(f.Open(path.c_str(), _SH_DENYNO), PXF_OK) << row.name;
    EXPECT_EQ((f.*row.op)(other.c_str(), _SH_DENYNO), PXF_ALREADYOPEN) << row.name;
    // The refused call must leave the object as it was, with the old name and a stream that still
    // reads the four characters of "line".
    EXPECT_STREQ(f.FileName(), path.c_str()) << row.name;
    char buffer[16];
    EXPECT_EQ(f.ReadLn(buffer, sizeof buffer), 4) << row.name << ": the first stream is gone";
  }
  // Create would have emptied the file had it been opened before the check for an open stream.
  EXPECT_EQ(ReadBytes(other), "other\r\n") << "Create on an open object replaced a file";
}

TEST_F(FileTest, TextFileSharingMode) {
  std::string path = Path("shared.txt");
  TTextFile owner;
  ASSERT_EQ(owner.Create(path.c_str(), _SH_DENYRW), PXF_OK);
  TTextFile reader;
  EXPECT_EQ(reader.Open(path.c_str(), _SH_DENYNO), PXF_CANTOPEN);
  TFile raw;
  // Mode 1 allows others to write, so this refusal comes from the owner's share mode and holds for
  // TFile as well as for another TTextFile.
  EXPECT_EQ(raw.Open(path.c_str(), 1), PXF_CANTOPEN);
  owner.Close();

  // The same path is created again with sharing allowed, which needs the Close above. The reader
  // object can be used again after its failed Open.
  ASSERT_EQ(owner.Create(path.c_str(), _SH_DENYNO), PXF_OK);
  EXPECT_EQ(reader.Open(path.c_str(), _SH_DENYNO), PXF_OK);
}

TEST_F(FileTest, ClosedTextFileAnswersWithoutStream) {
  TTextFile f;
  EXPECT_STREQ(f.FileName(), "");
  EXPECT_FALSE(f.Opened());
  char buffer[16];
  struct Row {
    const char* name;
    long got;
    // The initialisers run from top to bottom on one object that never had a stream. Converting
    // the results to long lets one table hold the different return types.
    long expected;
  } rows[] = {
      {"Read", (long)f.Read(buffer, 4), PXF_ALREADYOPEN},
      {"ReadLn", f.ReadLn(buffer, sizeof buffer), -1},
      {"WriteLn", f.WriteLn("x"), -1},
      {"Write", f.Write("x"), -1},
      {"WriteFrm", f.WriteFrm("%d", 1), -1},
      {"Eof", f.Eof(), 0},
      {"Flush", f.Flush(), 0},
      {"Length", f.Length(), -1},
      {"Position", f.Position(), -1},
      {"Seek", f.Seek(0, SEEK_SET), -1},
      {"Close", f.Close(), 0},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.expected) << row.name;
}

TEST_F(FileTest, TextFilePositionLengthAndRead) {
  std::string path = Path("pos.bin");
  WriteBytes(path, "0123456789");
  // No trimming and binary mode, so positions and lengths count the bytes of the file with no line
  // end translation.
  TTextFile f(0, 1);
  ASSERT_EQ(f.Open(path.c_str(), _SH_DENYNO), PXF_OK);
  EXPECT_STREQ(f.FileName(), path.c_str());
  // A successful Seek returns 0 here, not the new position as TFile::Seek does. Position gives
  // that.
  EXPECT_EQ(f.Seek(3, SEEK_SET), 0);
  EXPECT_EQ(f.Length(), 10);
  EXPECT_EQ(f.Position(), 3) << "Length must restore the position";
  char buffer[8] = {0};
  EXPECT_EQ(f.Read(buffer, 4), 4u);
  EXPECT_STREQ(buffer, "3456");
  // Seven of the ten bytes are behind the position and no read has met the end yet.
  EXPECT_FALSE(f.Eof());
  // Eight bytes are asked for and three are left. Eof turns true only once a read has run into the
  // end, not when the last byte has been handed over.
  EXPECT_EQ(f.Read(buffer, 8), 3u);
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.Close(), 1);
  // The second Close finds no stream and returns 0, so closing twice does no harm.
  EXPECT_EQ(f.Close(), 0);
}

// ---------------------------------------------------------------- TBufFile

TEST_F(FileTest, BufFileDeliversWholeRecordsOnly) {
  std::string path = Path("records.bin");
  WriteBytes(path, "ABCDEFGHabcdefgh1234");  // 20 bytes
  // The sizes cover a buffer of exactly one record, one and a half records, two records, the whole
  // file, and more than the file.
  for (unsigned bufferSize : {8u, 12u, 16u, 20u, 64u}) {
    TBufFile f(bufferSize);
    ASSERT_EQ(f.Open(path.c_str(), 0), PXF_OK) << "buffer " << bufferSize;
    char record[9] = {0};
    EXPECT_EQ(f.Read(record, 8), 8u) << "buffer " << bufferSize;
    EXPECT_STREQ(record, "ABCDEFGH") << "buffer " << bufferSize;
    // Position counts the bytes handed out, not those read ahead. With a buffer of 64 it is still
    // 8 after the first record.
    EXPECT_EQ(f.Position(), 8u) << "buffer " << bufferSize;
    EXPECT_EQ(f.Read(record, 8), 8u) << "buffer " << bufferSize;
    EXPECT_STREQ(record, "abcdefgh") << "buffer " << bufferSize;
    memset(record, 0, sizeof record);
    // Only 4 of the 20 bytes are left, too few for a record, so nothing is delivered and the
    // cleared buffer stays empty.
    EXPECT_EQ(f.Read(record, 8), 0u) << "buffer " << bufferSize;
    EXPECT_STREQ(record, "") << "buffer " << bufferSize << ": a short record was copied";
    // Asking again gives the same answer, and the position stays behind the last whole record.
    EXPECT_EQ(f.Read(record, 8), 0u) << "buffer " << bufferSize;
    EXPECT_EQ(f.Position(), 16u) << "buffer " << bufferSize;
  }
}

TEST_F(FileTest, BufFileRefillsAcrossManyRecords) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += (char)('A' + i % 26);
  std::string path = Path("many.bin");
  WriteBytes(path, bytes);
  // A full buffer of 10 holds one record of 7 and 3 bytes of the next, so records are cut by the
  // buffer's edge and must be joined correctly.
  TBufFile f(10);
  ASSERT_EQ(f.Open(path.c_str(), 0), PXF_OK);
  // Fourteen records of 7 use 98 of the 100 bytes. Neighbouring letters differ, so a record
  // shifted by even one byte would not match.
  for (int i = 0; i < 14; ++i) {
    char record[7];
    ASSERT_EQ(f.Read(record, 7), 7u) << "record " << i;
    EXPECT_EQ(std::string(record, 7), bytes.substr(i * 7, 7)) << "record " << i;
    EXPECT_EQ(f.Position(), (unsigned long)(i + 1) * 7) << "record " << i;
  }
  char record[7];
  EXPECT_EQ(f.Read(record, 7), 0u);
  EXPECT_EQ(f.Position(), 98u);
  // The two bytes left stay unread: a smaller record still gets them.
  EXPECT_EQ(f.Read(record, 2), 2u);
  EXPECT_EQ(std::string(record, 2), bytes.substr(98, 2));
}

TEST_F(FileTest, BufFileRefusesBadRequests) {
  std::string path = Path("bad.bin");
  WriteBytes(path, "0123456789abcdef");
  TBufFile f(8);
  ASSERT_EQ(f.Open(path.c_str(), 0), PXF_OK);
  // Larger than any request below, so the test's own array would hold even a record that was
  // wrongly delivered.
  char record[16];
  EXPECT_EQ(f.Read(record, 9), 0u) << "a record larger than the buffer";
  EXPECT_EQ(f.Read(NULL, 4), 0u);
  // Refused requests use up nothing, and the next valid read starts at the first byte.
  EXPECT_EQ(f.Position(), 0u);
  EXPECT_EQ(f.Read(record, 4), 4u);
  EXPECT_EQ(std::string(record, 4), "0123");
}

TEST_F(FileTest, BufFileOpenStartsAfresh) {
  std::string path = Path("again.bin");
  WriteBytes(path, "0123456789abcdef");
  TBufFile f(16);
  EXPECT_EQ(f.Open(Path("missing.bin").c_str(), 0), PXF_CANTOPEN);
  ASSERT_EQ(f.Open(path.c_str(), 0), PXF_OK);
  char record[4];
  ASSERT_EQ(f.Read(record, 4), 4u);
  ASSERT_EQ(f.Read(record, 4), 4u);
  // Eight bytes have been delivered and more may be waiting in the buffer. Open must drop them, or
  // the next read would return 89ab instead of 0123.
  ASSERT_EQ(f.Open(path.c_str(), 0), PXF_OK);
  EXPECT_EQ(f.Position(), 0u);
  ASSERT_EQ(f.Read(record, 4), 4u);
  EXPECT_EQ(std::string(record, 4), "0123");
}

}  // namespace
