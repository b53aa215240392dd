// Property lists and property files: values, the byte format on disk, and
// damaged files that must be refused without a crash.
#include <gtest/gtest.h>

#include "pxprop.h"
#include "pxfile.h"
#include "pxtest_dir.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <memory>
#include <vector>

namespace {

// Tests property lists in memory, their file format and the replacing of files on disk. Lists are
// filled, written to a fresh folder and compared as raw bytes, or MakeImage builds a file by hand
// that a list then has to accept or refuse. A file is a 34-byte header followed by a 24-byte head
// and the value for each stored property; the CRC in the header runs over the values only, in file
// order. The last part saves against a full disk, open handles, deletions and a second thread.
typedef std::vector<unsigned char> Bytes;

// The first three fields lie in memory low byte first, so in a file this GUID starts 04 03 02 01
// 06 05 08 07 and then runs 09 to 10.
const GUID kGuidA = {0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
const GUID kGuidB = {0xA1B2C3D4, 0xE5F6, 0x1122, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA}};
const GUID kGuidC = {0xDEADBEEF, 0x0001, 0x0002, {0, 0, 0, 0, 0, 0, 0, 0}};

// A fresh folder under the temp path, emptied and removed at the end.
class TTempDir {
public:
  TTempDir() {
    char base[MAX_PATH];
    DWORD n = GetTempPathA(sizeof(base), base);
    EXPECT_GT(n, 0u);
    static unsigned counter = 0;
    for (;;) {
      char name[MAX_PATH + 64];
      snprintf(name, sizeof(name), "%spxprop_%lu_%lu_%u", base,
               (unsigned long)GetCurrentProcessId(), (unsigned long)GetTickCount(), ++counter);
      if (CreateDirectoryA(name, nullptr)) {
        Dir = name;
        break;
      }
      // Only a name clash is worth another round, which gets a new name from the counter. Any
      // other error would repeat for ever, so it is reported and Dir stays empty.
      if (GetLastError() != ERROR_ALREADY_EXISTS) {
        ADD_FAILURE() << "cannot create temp folder " << name;
        break;
      }
    }
  }
  ~TTempDir() {
    // With an empty Dir the pattern below would be \*, the root of the current drive, and its
    // files would be deleted.
    if (Dir.empty())
      return;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((Dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          DeleteFileA((Dir + "\\" + fd.cFileName).c_str());
      } while (FindNextFileA(h, &fd));
      // The search handle has to go before the folder is removed, since an open search can hold
      // the folder in place.
      FindClose(h);
    }
    RemoveDirectoryA(Dir.c_str());
  }
  std::string Path(const char* name) const { return Dir + "\\" + name; }

private:
  std::string Dir;
};

// True for folders as well as files; WriteToMissingFolderLeavesNothing uses it for both.
bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file that cannot be opened gives the same empty result as an empty file, so callers check the
// size before they index into it.
Bytes ReadBytes(const std::string& path) {
  Bytes out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return out;
  unsigned char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
    out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

// ASSERT macros return from the function they stand in, so a failure here ends this helper but not
// the test that called it.
void WriteBytes(const std::string& path, const Bytes& data) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  size_t written = data.empty() ? 0 : fwrite(data.data(), 1, data.size(), f);
  fclose(f);
  ASSERT_EQ(written, data.size()) << path;
}

// Stores the low byte first and drops bits above 16: 0xBEEF becomes EF BE. The buffer must already
// reach past the field, as nothing is grown here.
void Put16(Bytes& b, size_t at, unsigned v) {
  b[at] = (unsigned char)v;
  b[at + 1] = (unsigned char)(v >> 8);
}

void Put32(Bytes& b, size_t at, unsigned long v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = (unsigned char)(v >> (8 * i));
}

// Starts at the highest byte and shifts down to the lowest, so 09 71 D1 64 gives 0x64D17109.
unsigned long Get32(const Bytes& b, size_t at) {
  unsigned long v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | b[at + i];
  return v;
}

// Asks for the size with a null buffer, then copies exactly that much, so zero bytes inside a
// value survive. A missing key and an empty value both give an empty string.
std::string GetText(const TPropList& list, const GUID& guid, unsigned index) {
  unsigned size = list.Get(&guid, index, nullptr, 0);
  std::string s(size, '\0');
  if (size) {
    EXPECT_EQ(list.Get(&guid, index, &s[0], size), size);
  }
  return s;
}

// A property file image assembled field by field, for damaged variants.
struct TImageProp {
  GUID Guid;
  unsigned Index;
  // MakeImage stores a head even for an empty value, which TPropList::Write does not.
  std::string Value;
};

Bytes MakeImage(const char* sig, unsigned version, const std::vector<TImageProp>& props) {
  // Bytes 18 to 33 are not set below and stay zero, as in the files that TPropList writes.
  Bytes b(34, 0);
  memcpy(&b[0], sig, strlen(sig) < 4 ? strlen(sig) : 4);
  Put16(b, 4, 34);
  Put16(b, 6, 0);
  Put16(b, 8, version);
  Put32(b, 10, props.size());
  unsigned long crc = 0xFFFFFFFFUL;
  for (const TImageProp& p : props) {
    // The position is kept as an offset because resize and insert may move the buffer.
    size_t at = b.size();
    b.resize(at + 24);
    memcpy(&b[at], &p.Guid, 16);
    Put32(b, at + 16, p.Index);
    Put32(b, at + 20, p.Value.size());
    b.insert(b.end(), p.Value.begin(), p.Value.end());
    // Each result seeds the next call, giving one CRC over all values as if they were joined. It
    // goes into the header only after the last value.
    crc = CalcCRC(p.Value.data(), p.Value.size(), crc);
  }
  Put32(b, 14, crc);
  return b;
}

// Indexes of the stored properties in file order.
std::vector<unsigned long> FileIndexes(const Bytes& b) {
  std::vector<unsigned long> out;
  size_t at = 34;
  // Needs a whole 24-byte head to go on, then steps over head and value. In the image of
  // WritesKnownByteImage the heads lie at 34 and 60, and the walk ends at 87, the file size.
  while (at + 24 <= b.size()) {
    out.push_back(Get32(b, at + 16));
    at += 24 + Get32(b, at + 20);
  }
  return out;
}

class PropFileTest : public ::testing::Test {
protected:
  TTempDir Temp;
};

// ---------------------------------------------------------------------------

TEST(CalcCRCTest, KnownValues) {
  // The results are plain CRC-32 without the final inversion: the usual check value for 123456789
  // is 0xCBF43926, and inverted that is 0x340BC6D9. An empty input therefore returns its seed.
  struct Row { const char* name; const char* data; unsigned size; unsigned long seed; unsigned long expect; };
  const Row rows[] = {
    {"abc", "abc", 3, 0xFFFFFFFFUL, 0xCADBBE3DUL},
    {"empty", "", 0, 0xFFFFFFFFUL, 0xFFFFFFFFUL},
    {"check string", "123456789", 9, 0xFFFFFFFFUL, 0x340BC6D9UL},
    {"size 0 keeps any seed", "xyz", 0, 0x12345678UL, 0x12345678UL},
    {"null data, size 0", nullptr, 0, 0xCAFEBABEUL, 0xCAFEBABEUL},
  };
  for (const Row& r : rows)
    EXPECT_EQ(CalcCRC(r.data, r.size, r.seed), r.expect) << r.name;
}

TEST(CalcCRCTest, ChainsAcrossPieces) {
  // The literal is split because a hex escape takes in every hex digit after it, and a, b and c
  // are hex digits.
  unsigned long whole = CalcCRC("\x01\x02" "abc", 5, 0xFFFFFFFFUL);
  unsigned long part = CalcCRC("\x01\x02", 2, 0xFFFFFFFFUL);
  // Chaining works because the result is the bare running state and can be passed on as a seed.
  EXPECT_EQ(CalcCRC("abc", 3, part), whole);
  EXPECT_EQ(whole, 0x64D17109UL);
}

TEST(PropertyTest, ValueAccessAndMatch) {
  TProperty prop(nullptr, &kGuidA, 7, "abcdef", 6);
  EXPECT_EQ(prop.GetSize(), 6u);
  EXPECT_EQ(memcmp(prop.GetData(), "abcdef", 6), 0);
  EXPECT_EQ(memcmp(prop.GetGUID(), &kGuidA, sizeof(GUID)), 0);
  EXPECT_EQ(prop.Next(), nullptr);
  EXPECT_EQ(prop.CalcCRC(0xFFFFFFFFUL), CalcCRC("abcdef", 6, 0xFFFFFFFFUL));

  // Differs from kGuidA only in the last byte, so a comparison that stops short of 16 bytes would
  // match it.
  GUID lastByte = kGuidA;
  lastByte.Data4[7] ^= 1;
  struct Row { const char* name; const GUID* guid; unsigned index; int expect; };
  const Row rows[] = {
    {"same key", &kGuidA, 7, 1},
    {"other index", &kGuidA, 8, 0},
    {"other GUID", &kGuidB, 7, 0},
    {"last GUID byte differs", &lastByte, 7, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(prop.Match(r.guid, r.index), r.expect) << r.name;
}

TEST(PropertyTest, SetTakeAndEmpty) {
  // Null data makes an empty property whatever size comes with it, and further down a size of 0
  // does the same for data that is not null.
  TProperty first(nullptr, &kGuidA, 1, nullptr, 5);
  EXPECT_EQ(first.GetSize(), 0u);
  EXPECT_EQ(first.GetData(), nullptr);
  EXPECT_EQ(first.CalcCRC(0x1234UL), 0x1234UL);

  TProperty prop(&first, &kGuidB, 2, "xy", 0);
  EXPECT_EQ(prop.GetSize(), 0u);
  EXPECT_EQ(prop.Next(), &first);

  prop.Set("hello", 5);
  EXPECT_EQ(prop.GetSize(), 5u);
  // Take keeps this very block instead of copying it, as the pointer check shows. The block comes
  // from malloc and the test does not free it, so it belongs to the property from then on.
  void* buf = malloc(3);
  memcpy(buf, "xyz", 3);
  prop.Take(buf, 3);
  EXPECT_EQ(prop.GetData(), buf);
  EXPECT_EQ(prop.GetSize(), 3u);
  prop.Set(nullptr, 3);
  EXPECT_EQ(prop.GetSize(), 0u);
  EXPECT_EQ(prop.GetData(), nullptr);
}

TEST(PropListTest, GetCopiesAsAsked) {
  TPropList list("TST", 1);
  ASSERT_EQ(list.Set(&kGuidA, 3, "abcdef", 6), 1);
  GUID lastByte = kGuidA;
  lastByte.Data4[7] ^= 1;

  // Two calls look alike but differ: a null buffer only asks for the size, whatever size is
  // passed, while a real buffer with size 0 gets the whole value. A caller must therefore not pass
  // 0 to mean that there is no room.
  struct Row { const char* name; const GUID* guid; unsigned index; bool nullBuffer; unsigned size; unsigned expect; const char* contents; };
  const Row rows[] = {
    {"size query", &kGuidA, 3, true, 0, 6, "##########"},
    {"size query ignores size", &kGuidA, 3, true, 3, 6, "##########"},
    {"size 0 copies all", &kGuidA, 3, false, 0, 6, "abcdef####"},
    {"short buffer copies part", &kGuidA, 3, false, 3, 3, "abc#######"},
    {"large buffer copies value", &kGuidA, 3, false, 10, 6, "abcdef####"},
    {"missing index", &kGuidA, 4, false, 10, 0, "##########"},
    {"missing GUID", &lastByte, 3, false, 10, 0, "##########"},
  };
  for (const Row& r : rows) {
    // The filler shows how many bytes were written, and that no terminator is added after the
    // value.
    char buf[11] = "##########";
    EXPECT_EQ(list.Get(r.guid, r.index, r.nullBuffer ? nullptr : buf, r.size), r.expect) << r.name;
    EXPECT_STREQ(buf, r.contents) << r.name;
  }
}

TEST(PropListTest, SetReplacesExistingKey) {
  TPropList list("TST", 1);
  ASSERT_EQ(list.Set(&kGuidA, 1, "one", 3), 1);
  ASSERT_EQ(list.Set(&kGuidA, 2, "two", 3), 1);
  // Same GUID and index as the first call, so the value is replaced, here by a longer one, and the
  // entry for index 2 is left as it was.
  ASSERT_EQ(list.Set(&kGuidA, 1, "three!", 6), 1);
  EXPECT_EQ(GetText(list, kGuidA, 1), "three!");
  EXPECT_EQ(GetText(list, kGuidA, 2), "two");

  // Emptied, the key stays in the list with size 0.
  ASSERT_EQ(list.Set(&kGuidA, 1, nullptr, 0), 1);
  // Get returns 0 here just as for a key that is not in the list, so it cannot tell the two apart.
  EXPECT_EQ(list.Get(&kGuidA, 1, nullptr, 0), 0u);
  list.Clear();
  EXPECT_EQ(list.Get(&kGuidA, 2, nullptr, 0), 0u);
}

TEST(PropListTest, SetOutOfMemoryKeepsList) {
  TPropList list("TST", 1);
  ASSERT_EQ(list.Set(&kGuidA, 1, "keep", 4), 1);
  // No 32-bit process can allocate this, so the source is never read.
  if (sizeof(void*) != 4)
    GTEST_SKIP() << "needs a 32-bit address space";
  char tiny[4] = {0};
  // The old value must outlive the failure, so Set may not give it up before it has the new block.
  EXPECT_EQ(list.Set(&kGuidA, 1, tiny, 0xFFFFFFF0u), 0);
  EXPECT_EQ(GetText(list, kGuidA, 1), "keep");
  // The same failure for a key that is not in the list yet.
  EXPECT_EQ(list.Set(&kGuidB, 2, tiny, 0xFFFFFFF0u), 0);
  EXPECT_EQ(list.Get(&kGuidB, 2, nullptr, 0), 0u);
}

TEST_F(PropFileTest, WritesKnownByteImage) {
  TPropList list("TST", 2);
  ASSERT_EQ(list.Set(&kGuidA, 7, "abc", 3), 1);
  ASSERT_EQ(list.Set(&kGuidB, 0, nullptr, 0), 1);
  ASSERT_EQ(list.Set(&kGuidA, 8, "\x01\x02", 2), 1);
  const std::string path = Temp.Path("known.prp");
  // The caller word 0x1234 is stored at offset 6 as 34 12.
  ASSERT_EQ(list.Write(path.c_str(), 0x1234), 1);

  // Newest first; the empty property counts but is not stored; the CRC runs
  // over 01 02 then "abc".
  const unsigned char expect[] = {
    'T', 'S', 'T', 0,                   // signature
    0x22, 0x00,                         // header size 34
    0x34, 0x12,                         // caller word
    0x02, 0x00,                         // version
    0x03, 0x00, 0x00, 0x00,             // count
    0x09, 0x71, 0xD1, 0x64,             // CRC 0x64D17109
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07,
    0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
    0x08, 0x00, 0x00, 0x00,             // index 8
    0x02, 0x00, 0x00, 0x00,             // size 2
    0x01, 0x02,
    0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07,
    0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
    0x07, 0x00, 0x00, 0x00,             // index 7
    0x03, 0x00, 0x00, 0x00,             // size 3
    'a', 'b', 'c',
  };
  // Comparing the whole file also proves its length: 34 bytes of header, 24 + 2 for index 8 and 24
  // + 3 for index 7, 87 in all.
  EXPECT_EQ(ReadBytes(path), Bytes(expect, expect + sizeof(expect)));

  TPropList back("TST", 2);
  ASSERT_EQ(back.Read(path.c_str(), 2), 1);
  EXPECT_EQ(GetText(back, kGuidA, 7), "abc");
  EXPECT_EQ(GetText(back, kGuidA, 8), std::string("\x01\x02", 2));
  EXPECT_EQ(back.Get(&kGuidB, 0, nullptr, 0), 0u);
}

TEST_F(PropFileTest, RoundTripReversesOrder) {
  std::string allBytes;
  // 1000 bytes run through all 256 byte values, including zero and the line-end characters that a
  // file opened in text mode would change.
  for (int i = 0; i < 1000; ++i)
    allBytes.push_back((char)(i & 0xFF));
  struct Row { const GUID* guid; unsigned index; std::string value; };
  const Row rows[] = {
    {&kGuidA, 1, "x"},
    {&kGuidA, 2, allBytes},
    {&kGuidB, 3, std::string("\0\0\0", 3)},
    {&kGuidC, 4, "Tellarc"},
    {&kGuidC, 0xFFFFFFFFu, "last index"},
  };
  TPropList list("RTP", 3);
  for (const Row& r : rows)
    ASSERT_EQ(list.Set(r.guid, r.index, r.value.data(), r.value.size()), 1);
  ASSERT_EQ(list.Set(&kGuidB, 9, nullptr, 0), 1);

  const std::string first = Temp.Path("first.prp");
  const std::string second = Temp.Path("second.prp");
  ASSERT_EQ(list.Write(first.c_str(), 0), 1);

  TPropList back("RTP", 3);
  ASSERT_EQ(back.Read(first.c_str(), 0), 1);
  for (const Row& r : rows)
    EXPECT_EQ(GetText(back, *r.guid, r.index), r.value) << "index " << r.index;
  EXPECT_EQ(back.Get(&kGuidB, 9, nullptr, 0), 0u);
  ASSERT_EQ(back.Write(second.c_str(), 0), 1);

  // A write puts the newest property first, and a read adds them in file order. The one set last
  // is thus read first and becomes the oldest, so a second write turns the order round again.
  std::vector<unsigned long> order1 = FileIndexes(ReadBytes(first));
  std::vector<unsigned long> order2 = FileIndexes(ReadBytes(second));
  const std::vector<unsigned long> written = {0xFFFFFFFFu, 4, 3, 2, 1};
  EXPECT_EQ(order1, written);
  EXPECT_EQ(order2, std::vector<unsigned long>(written.rbegin(), written.rend()));

  TPropList again("RTP", 3);
  ASSERT_EQ(again.Read(second.c_str(), 0), 1);
  for (const Row& r : rows)
    EXPECT_EQ(GetText(again, *r.guid, r.index), r.value) << "index " << r.index;
}

TEST_F(PropFileTest, OnlyEmptyPropertyGivesBareHeader) {
  TPropList list("EMP", 1);
  ASSERT_EQ(list.Set(&kGuidA, 1, "gone", 4), 1);
  // Emptying the key keeps its entry, so the file below has a count of 1 with no property behind
  // the header, and its CRC is the bare seed.
  ASSERT_EQ(list.Set(&kGuidA, 1, nullptr, 0), 1);
  const std::string path = Temp.Path("empty.prp");
  ASSERT_EQ(list.Write(path.c_str(), 0), 1);

  Bytes b = ReadBytes(path);
  ASSERT_EQ(b.size(), 34u);
  EXPECT_EQ(Get32(b, 10), 1u);
  EXPECT_EQ(Get32(b, 14), 0xFFFFFFFFUL);

  TPropList back("EMP", 1);
  // Held before the read to show that a successful read replaces the list and does not add to it.
  ASSERT_EQ(back.Set(&kGuidC, 5, "old", 3), 1);
  EXPECT_EQ(back.Read(path.c_str(), 0), 1);
  EXPECT_EQ(back.Get(&kGuidA, 1, nullptr, 0), 0u);
  EXPECT_EQ(back.Get(&kGuidC, 5, nullptr, 0), 0u);
}

// Offsets in the two-value image of DamagedFiles.
constexpr size_t kFirstValue = 34 + 24;
// With the values hello and xyz the first value starts at 58, the second head at 63, and the file
// ends at 90. The sizes 5 and 3 are written in by hand and must follow any change to the values in
// DamagedFiles.
constexpr size_t kSecondHead = kFirstValue + 5;
constexpr size_t kEnd = kSecondHead + 24 + 3;

// Each damaged variant of a valid two-value file, read by a list that held
// a value before: refused ones must leave it empty, none may crash.
TEST_F(PropFileTest, DamagedFiles) {
  const std::vector<TImageProp> props = {
    {kGuidA, 1, "hello"},
    {kGuidB, 2, "xyz"},
  };
  struct Row {
    const char* name;
    void (*mutate)(Bytes&);
    int expectOk;
    int expectValues;  // 2: both, 1: "hello" only, 0: none
  };
  // The number of properties read depends on the bytes present, not on the count field. The CRC
  // decides at the end whether what was read is accepted, so a shortened file passes only when its
  // CRC matches the values that are left.
  const Row rows[] = {
    {"intact", [](Bytes&) {}, 1, 2},
    {"first value byte flipped", [](Bytes& b) { b[kFirstValue] ^= 0x01; }, 0, 0},
    {"last value byte flipped", [](Bytes& b) { b[kEnd - 1] ^= 0x80; }, 0, 0},
    {"CRC field changed", [](Bytes& b) { b[14] ^= 0x01; }, 0, 0},
    {"foreign signature", [](Bytes& b) { b[0] = 'X'; }, 0, 0},
    {"signature in other case", [](Bytes& b) { b[0] = 'd'; b[1] = 'm'; b[2] = 'g'; }, 0, 0},
    {"fourth signature byte ignored", [](Bytes& b) { b[3] = 'Z'; }, 1, 2},
    {"empty file", [](Bytes& b) { b.clear(); }, 0, 0},
    {"short header of 20 bytes", [](Bytes& b) { b.resize(20); }, 0, 0},
    {"header of 33 bytes", [](Bytes& b) { b.resize(33); }, 0, 0},
    {"header size 33", [](Bytes& b) { Put16(b, 4, 33); }, 0, 0},
    {"header size 35", [](Bytes& b) { Put16(b, 4, 35); }, 0, 0},
    {"header size 0", [](Bytes& b) { Put16(b, 4, 0); }, 0, 0},
    {"caller word is free", [](Bytes& b) { Put16(b, 6, 0xBEEF); }, 1, 2},
    {"count past the end is not checked", [](Bytes& b) { Put32(b, 10, 0xFFFFFFFFUL); }, 1, 2},
    {"first size far past the end", [](Bytes& b) { Put32(b, 34 + 20, 0xFFFFFFF0UL); }, 0, 0},
    {"first size 0x7FFFFFFF", [](Bytes& b) { Put32(b, 34 + 20, 0x7FFFFFFFUL); }, 0, 0},
    {"last size one past the end", [](Bytes& b) { Put32(b, kSecondHead + 20, 4); }, 0, 0},
    {"value cut by one byte", [](Bytes& b) { b.resize(kEnd - 1); }, 0, 0},
    {"cut right after second head", [](Bytes& b) { b.resize(kSecondHead + 24); }, 0, 0},
    {"cut in second head, CRC of all", [](Bytes& b) { b.resize(kSecondHead + 10); }, 0, 0},
    {"cut in second head, CRC of what is left",
     [](Bytes& b) {
       // Leaves 10 of the 24 head bytes. An incomplete head ends the reading like a normal end of
       // file, so with a CRC over hello alone the file is valid and holds one value.
       b.resize(kSecondHead + 10);
       Put32(b, 14, CalcCRC("hello", 5, 0xFFFFFFFFUL));
     }, 1, 1},
    {"zero size stops reading, CRC of what came before",
     [](Bytes& b) {
       // A size of 0 ends the reading too, which fits the writer, as it stores no empty
       // properties.
       Put32(b, kSecondHead + 20, 0);
       Put32(b, 14, CalcCRC("hello", 5, 0xFFFFFFFFUL));
     }, 1, 1},
    {"header only with CRC of nothing",
     [](Bytes& b) {
       b.resize(34);
       Put32(b, 14, 0xFFFFFFFFUL);
     }, 1, 0},
  };

  const std::string path = Temp.Path("damaged.prp");
  for (const Row& r : rows) {
    // Built anew for each row, since the change made by the row stays in the image.
    Bytes image = MakeImage("DMG", 1, props);
    r.mutate(image);
    WriteBytes(path, image);

    TPropList list("DMG", 1);
    ASSERT_EQ(list.Set(&kGuidC, 9, "before", 6), 1);
    EXPECT_EQ(list.Read(path.c_str(), 0), r.expectOk) << r.name;
    // The old value has to be gone after a refused read as well as after an accepted one.
    EXPECT_EQ(list.Get(&kGuidC, 9, nullptr, 0), 0u) << r.name;
    EXPECT_EQ(GetText(list, kGuidA, 1), r.expectValues >= 1 ? "hello" : "") << r.name;
    EXPECT_EQ(GetText(list, kGuidB, 2), r.expectValues >= 2 ? "xyz" : "") << r.name;
  }
}

TEST_F(PropFileTest, VersionRange) {
  const std::string path = Temp.Path("version.prp");
  WriteBytes(path, MakeImage("VER", 5, {{kGuidA, 1, "v"}}));

  struct Row { unsigned listVersion; unsigned minVersion; int expect; };
  // The file has version 5 and is accepted when it is not below the minimum and not above the
  // version of the list. The rows with 0xFFFFFFFF need an unsigned comparison: taken as -1 they
  // would both come out the other way.
  const Row rows[] = {
    {4, 0, 0},
    {5, 6, 0},
    {5, 5, 1},
    {5, 0, 1},
    {6, 5, 1},
    {0xFFFFFFFFu, 0, 1},
    {5, 0xFFFFFFFFu, 0},
  };
  for (const Row& r : rows) {
    TPropList list("VER", r.listVersion);
    EXPECT_EQ(list.Read(path.c_str(), r.minVersion), r.expect)
        << "list " << r.listVersion << " min " << r.minVersion;
    EXPECT_EQ(GetText(list, kGuidA, 1), r.expect ? "v" : "")
        << "list " << r.listVersion << " min " << r.minVersion;
  }
}

TEST_F(PropFileTest, VersionStoredAsLow16Bits) {
  // Only 0x0005 fits the two-byte field, so the upper half, 3, is lost in the file.
  TPropList list("VER", 0x00030005u);
  ASSERT_EQ(list.Set(&kGuidA, 1, "v", 1), 1);
  const std::string path = Temp.Path("wide.prp");
  ASSERT_EQ(list.Write(path.c_str(), 0), 1);
  Bytes b = ReadBytes(path);
  ASSERT_GE(b.size(), 34u);
  EXPECT_EQ(b[8], 0x05);
  EXPECT_EQ(b[9], 0x00);
}

TEST_F(PropFileTest, SignatureKeepsThreeCharacters) {
  struct Row { const char* writer; const char* reader; const char* stored; int expect; };
  // Writer and reader signatures are both cut to three characters, so ABCDE and ABCXY match. A
  // shorter one is filled with zeros and differs from any longer one: AB does not open a file of
  // ABC, nor the other way round.
  const Row rows[] = {
    {"ABCDE", "ABC", "ABC", 1},
    {"ABCDE", "ABCXY", "ABC", 1},
    {"ABCDE", "ABD", "ABC", 0},
    {"AB", "AB", "AB\0", 1},
    {"AB", "ABC", "AB\0", 0},
    {"ABC", "AB", "ABC", 0},
    {"", "", "\0\0\0", 1},
  };
  const std::string path = Temp.Path("sig.prp");
  for (const Row& r : rows) {
    TPropList list(r.writer, 1);
    ASSERT_EQ(list.Set(&kGuidA, 1, "s", 1), 1);
    ASSERT_EQ(list.Write(path.c_str(), 0), 1) << r.writer;
    Bytes b = ReadBytes(path);
    ASSERT_GE(b.size(), 4u) << r.writer;
    // Compares three raw bytes, because a string comparison would stop at the zero in a short
    // signature.
    EXPECT_EQ(memcmp(&b[0], r.stored, 3), 0) << r.writer;
    EXPECT_EQ(b[3], 0) << r.writer;

    TPropList back(r.reader, 1);
    EXPECT_EQ(back.Read(path.c_str(), 0), r.expect) << r.writer << " read as " << r.reader;
  }
}

TEST_F(PropFileTest, DuplicateKeyFindsLaterOne) {
  const std::string path = Temp.Path("dup.prp");
  // Set replaces an existing key, so a file with the same key twice has to be built by hand.
  WriteBytes(path, MakeImage("DUP", 1, {{kGuidA, 1, "earlier"}, {kGuidB, 1, "other"}, {kGuidA, 1, "later"}}));
  TPropList list("DUP", 1);
  ASSERT_EQ(list.Read(path.c_str(), 0), 1);
  EXPECT_EQ(GetText(list, kGuidA, 1), "later");
  EXPECT_EQ(GetText(list, kGuidB, 1), "other");
}

TEST_F(PropFileTest, MissingFileIsRefused) {
  TPropList list("MIS", 1);
  ASSERT_EQ(list.Set(&kGuidA, 1, "before", 6), 1);
  EXPECT_EQ(list.Read(Temp.Path("nothing.prp").c_str(), 0), 0);
  // A file that cannot be opened empties the list just as a damaged one does.
  EXPECT_EQ(list.Get(&kGuidA, 1, nullptr, 0), 0u);
}

TEST_F(PropFileTest, WriteToMissingFolderLeavesNothing) {
  TPropList list("WRF", 1);
  ASSERT_EQ(list.Set(&kGuidA, 1, "data", 4), 1);
  const std::string folder = Temp.Path("no such folder");
  const std::string path = folder + "\\x.prp";
  EXPECT_EQ(list.Write(path.c_str(), 0), 0);
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(FileExists(folder));
  // The list itself is untouched.
  EXPECT_EQ(GetText(list, kGuidA, 1), "data");
}

TEST_F(PropFileTest, WriteToLockedFileLeavesItAlone) {
  const std::string path = Temp.Path("locked.prp");
  const Bytes old = {'o', 'l', 'd'};
  WriteBytes(path, old);
  // Share mode 0 shuts out every other open of the file while this handle lives, so the save
  // cannot replace it.
  HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);

  TPropList list("LCK", 1);
  ASSERT_EQ(list.Set(&kGuidA, 1, "new", 3), 1);
  EXPECT_EQ(list.Write(path.c_str(), 0), 0);
  // Must come before ReadBytes, whose own open would fail against the lock and give an empty
  // result.
  CloseHandle(lock);
  EXPECT_EQ(ReadBytes(path), old);
}

TEST_F(PropFileTest, WriteReplacesLongerFile) {
  const std::string path = Temp.Path("replace.prp");
  // Longer than the new file, so bytes left over from the old contents would show in the size
  // check.
  WriteBytes(path, Bytes(500, 0xEE));
  TPropList list("REP", 1);
  ASSERT_EQ(list.Set(&kGuidA, 1, "abc", 3), 1);
  ASSERT_EQ(list.Write(path.c_str(), 0), 1);
  Bytes b = ReadBytes(path);
  EXPECT_EQ(b.size(), 34u + 24u + 3u);
  EXPECT_EQ(Get32(b, 14), 0xCADBBE3DUL);
}

TEST_F(PropFileTest, ReadWhileAnotherReaderHoldsFile) {
  const std::string path = Temp.Path("shared.prp");
  WriteBytes(path, MakeImage("SHR", 1, {{kGuidA, 1, "shared"}}));
  // This handle lets others open the file for reading only, so Read fails here if it asks for
  // write access or does not share reading itself.
  HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  TPropList list("SHR", 1);
  EXPECT_EQ(list.Read(path.c_str(), 0), 1);
  EXPECT_EQ(GetText(list, kGuidA, 1), "shared");
  CloseHandle(other);
}

// ---------------------------------------------------------------------------
// Saving through a new file

// A list of about `size` bytes of values, each value filled with `fill`.
TPropList* BigList(unsigned size, char fill) {
  TPropList* list = new TPropList("BIG", 1);
  std::string value(1000, fill);
  // Each value takes 1000 bytes plus a 24-byte head in the file, 1024 in all: a size of 100 * 1024
  // gives 100 properties, and a size of 10 still gives one. The caller owns the returned list.
  for (unsigned i = 0; i * 1024 < size; ++i)
    list->Set(&kGuidA, i, value.data(), (unsigned)value.size());
  return list;
}

TEST(FullDisk, FailedWriteLeavesTheOldFileAsItWas) {
  TFullDisk disk("pxprop");
  ASSERT_FALSE(disk.Folder().empty()) << "the test command mounts the small disk (TELLARC_TEST_FULLDISK)";
  // The cases run from no room at all, even for a list with a single value, to room for part of
  // the new file, where the write fails only after some data is stored.
  struct Case {
    unsigned room;       // bytes left free on the disk
    unsigned newSize;    // size of the list written over the old file
  } cases[] = {{0, 100 * 1024}, {0, 10}, {16 * 1024, 100 * 1024}, {64 * 1024, 200 * 1024}};
  const std::string path = disk.Path("settings.prp");
  std::unique_ptr<TPropList> old(BigList(100 * 1024, 'o'));
  ASSERT_EQ(old->Write(path.c_str(), 7), 1);
  const Bytes before = ReadBytes(path);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    ASSERT_TRUE(disk.Fill(c.room)) << "case " << i;
    std::unique_ptr<TPropList> next(BigList(c.newSize, 'n'));
    EXPECT_EQ(next->Write(path.c_str(), 7), 0) << "case " << i << ": a write that cannot finish fails";
    EXPECT_TRUE(ReadBytes(path) == before) << "case " << i << ": the old file is byte-identical";
    // The new contents go to a file named ~px* next to the target, so a count of 0 shows that the
    // failed write removed it.
    EXPECT_EQ(disk.Count("~px*"), 0) << "case " << i << ": no new file is left behind";
    TPropList back("BIG", 1);
    EXPECT_EQ(back.Read(path.c_str(), 0), 1) << "case " << i;
  }
  disk.Free();
  // Same size as in the last case, so the failures above came from the missing room and not from
  // the list.
  std::unique_ptr<TPropList> next(BigList(200 * 1024, 'n'));
  EXPECT_EQ(next->Write(path.c_str(), 7), 1) << "with room again the same write succeeds";
  EXPECT_EQ(disk.Count("~px*"), 0);
}

TEST_F(PropFileTest, SaveFileReplacesOnlyOnCommit) {
  const std::string path = Temp.Path("target.bin");
  WriteBytes(path, Bytes{'o', 'l', 'd'});
  {
    // Each save has its own block so that its destructor has run before the folder is looked at
    // again.
    TSaveFile save;
    ASSERT_EQ(save.Begin(path.c_str()), 1);
    ASSERT_EQ(save.Write("new", 3), 1);
    EXPECT_EQ(ReadBytes(path), (Bytes{'o', 'l', 'd'})) << "nothing changes before the commit";
    save.Discard();
  }
  {
    TSaveFile save;
    ASSERT_EQ(save.Begin(path.c_str()), 1);
    ASSERT_EQ(save.Write("abandoned", 9), 1);
  }  // the destructor discards
  EXPECT_EQ(ReadBytes(path), (Bytes{'o', 'l', 'd'}));
  {
    TSaveFile save;
    ASSERT_EQ(save.Begin(path.c_str()), 1);
    ASSERT_EQ(save.Write("new", 3), 1);
    ASSERT_EQ(save.Commit(), 1);
  }
  EXPECT_EQ(ReadBytes(path), (Bytes{'n', 'e', 'w'}));
  // The pattern matches the names given to new files, so finding nothing means that all three
  // saves cleaned up.
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(Temp.Path("~px*").c_str(), &found);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "new files are gone after commit, discard and destruction";
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

// A rewrite of a file that was deleted after it was read (a scan that
// repairs what it reads, against an operator's delete) leaves it deleted;
// one of a file that is there replaces it as a write does.
TEST_F(PropFileTest, ARewriteDoesNotBringBackADeletedFile) {
  const std::string path = Temp.Path("rewritten.prp");
  TPropList list("RWR", 1);
  ASSERT_EQ(list.Set(&kGuidA, 1, "read", 4), 1);
  ASSERT_EQ(list.Write(path.c_str(), 0), 1);
  ASSERT_EQ(list.Set(&kGuidA, 1, "repaired", 8), 1);
  ASSERT_EQ(list.Rewrite(path.c_str(), 0), 1);
  TPropList back("RWR", 1);
  ASSERT_EQ(back.Read(path.c_str(), 0), 1);
  EXPECT_EQ(GetText(back, kGuidA, 1), "repaired");

  ASSERT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_EQ(list.Rewrite(path.c_str(), 0), 0);
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the deleted file stays deleted";
  // Deleted while the new file was being written.
  TSaveFile save;
  WriteBytes(path, Bytes{'o'});
  // The target exists when the save begins and is deleted before the commit, so the check has to
  // be made at commit time.
  ASSERT_EQ(save.Begin(path.c_str()), 1);
  ASSERT_EQ(save.Write("new", 3), 1);
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  // The argument 1 asks for the target to be still there; the commit then fails with file not
  // found instead of creating it.
  EXPECT_EQ(save.Commit(1), 0);
  EXPECT_EQ(save.LastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  WIN32_FIND_DATAA found;
  // The save object is still alive here, so the failed commit itself removed the new file, not the
  // destructor.
  HANDLE find = FindFirstFileA(Temp.Path("~px*").c_str(), &found);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "the new file is gone";
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  EXPECT_EQ(list.Write(path.c_str(), 0), 1) << "a plain write still makes the file";
}

TEST_F(PropFileTest, SaveFileRefusesWhatCannotBeReplaced) {
  const std::string readOnly = Temp.Path("readonly.bin");
  WriteBytes(readOnly, Bytes{'r'});
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string folder = Temp.Path("folder");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  // A read-only file, a folder in the place of the file and a path whose folder does not exist.
  const std::string cases[] = {readOnly, folder, Temp.Path("no folder\\x.bin")};
  for (const std::string& path : cases) {
    TSaveFile save;
    EXPECT_EQ(save.Begin(path.c_str()), 0) << path;
    // A commit after a failed begin must fail as well and still leave an error code to read.
    EXPECT_EQ(save.Commit(), 0) << path;
    EXPECT_NE(save.LastError(), 0u) << path;
  }
  EXPECT_EQ(ReadBytes(readOnly), (Bytes{'r'}));
  // DeleteFile refuses read-only files, so without this the cleanup in TTempDir would leave the
  // file and its folder behind.
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A reader that opened the file before the save keeps reading the old
// contents, and does not keep the save from replacing it.
TEST_F(PropFileTest, SaveReplacesAFileThatAReaderHoldsOpen) {
  const std::string path = Temp.Path("held.prp");
  TPropList first("HLD", 1);
  ASSERT_EQ(first.Set(&kGuidA, 1, "first", 5), 1);
  ASSERT_EQ(first.Write(path.c_str(), 0), 1);
  const Bytes before = ReadBytes(path);
  // The handle in WriteToLockedFileLeavesItAlone shares nothing and blocks the save; one opened
  // through PxOpenForRead must not.
  HANDLE reader = PxOpenForRead(path.c_str());
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  TPropList second("HLD", 1);
  ASSERT_EQ(second.Set(&kGuidA, 1, "second", 6), 1);
  EXPECT_EQ(second.Write(path.c_str(), 0), 1);
  // The new file is one byte longer than the old, 64 against 63, and the 16 spare bytes let a read
  // of the wrong file show it.
  Bytes held(before.size() + 16);
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(reader, held.data(), (DWORD)held.size(), &got, nullptr));
  held.resize(got);
  CloseHandle(reader);
  EXPECT_TRUE(held == before) << "the open handle still reads the old file";
  TPropList back("HLD", 1);
  ASSERT_EQ(back.Read(path.c_str(), 0), 1);
  EXPECT_EQ(GetText(back, kGuidA, 1), "second");
}

struct TSaveLoop {
  std::string path;
  // Set by the writer thread and polled by the test; failedWrites is not volatile and is read only
  // after the thread has ended.
  volatile LONG done;
  int failedWrites;
};

DWORD WINAPI SaveLoop(void* data) {
  TSaveLoop* loop = static_cast<TSaveLoop*>(data);
  std::unique_ptr<TPropList> a(BigList(16 * 1024, 'a')), b(BigList(8 * 1024, 'b'));
  // Even rounds save the list of 16 values and odd ones the list of 8, so contents and length
  // change with every save.
  for (int i = 0; i < 60; ++i)
    if (!(i % 2 ? b : a)->Write(loop->path.c_str(), 0)) ++loop->failedWrites;
  InterlockedExchange(&loop->done, 1);
  return 0;
}

TEST_F(PropFileTest, ReadsNeverFailWhileAnotherThreadSaves) {
  TSaveLoop loop{Temp.Path("busy.prp"), 0, 0};
  std::unique_ptr<TPropList> start(BigList(16 * 1024, 'a'));
  // The file has to exist before the first read, or a read that beats the writer would count as a
  // failure.
  ASSERT_EQ(start->Write(loop.path.c_str(), 0), 1);
  HANDLE writer = CreateThread(nullptr, 0, SaveLoop, &loop, 0, nullptr);
  ASSERT_NE(writer, (HANDLE)0);
  int reads = 0, failures = 0;
  // The second condition forces one read even when the writer finishes before the loop starts.
  while (!loop.done || reads == 0) {
    TPropList list("BIG", 1);
    ++reads;
    if (!list.Read(loop.path.c_str(), 0)) {
      ++failures;
      continue;
    }
    // Stays 0 when the key is missing, which then counts as a failure. The one-byte buffer takes
    // just the start of the value, enough to tell the lists apart.
    char first = 0;
    list.Get(&kGuidA, 0, &first, 1);
    if (first != 'a' && first != 'b') ++failures;
  }
  // The thread works on the local variable loop, so it must have ended before the test returns and
  // before failedWrites is read.
  WaitForSingleObject(writer, INFINITE);
  CloseHandle(writer);
  EXPECT_EQ(failures, 0) << "of " << reads << " reads";
  EXPECT_EQ(loop.failedWrites, 0);
}

}  // namespace
