// The message window: its items' texts and text form, message files (whole,
// of other versions and damaged), and the window's adding, merging,
// linking, log positions, views and files in a hidden frame.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apptest.h"
#include "cfwin.h"
#include "edithooks.h"
#include "partfakes.h"
#include "messagesink.h"
#include "msgitem.h"
#include "editwin.h"
#include "msgwin.h"
#include "msgwinlink.h"
#include "propaccess.h"
#include "printjob.h"
#include "pxfile.h"
#include "pxtest_answer.h"
#include "pxtest_app.h"
#include "pxtest_dir.h"
#include "quiskwin.h"
#include "shotcase.h"

namespace {

// Directories, which include the "." and ".." entries, add 0 to the count, so only plain files are
// counted. A folder that cannot be listed counts as 0, the same answer as an empty one.
int FilesIn(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do n += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  while (FindNextFileA(find, &found));
  FindClose(find);
  return n;
}

// The display attributes for one test; the program-wide ones come back.
struct AttributesScope {
  // The old value is taken in the initializer list, before the body overwrites the static, so
  // scopes may nest: each destructor puts back what its own constructor found.
  explicit AttributesScope(int attributes) : saved(TMsgItem::Attributes) { TMsgItem::Attributes = attributes; }
  ~AttributesScope() { TMsgItem::Attributes = saved; }
  int saved;
};

// A list of items linked as the window links them, for the file code.
class ItemList {
 public:
  // Appends an item of the asked type and returns it so that the caller can set the fields of that
  // type. The list owns the item through a unique_ptr to a heap object, so the returned pointer
  // and the raw next and prev links stay valid when the vector grows.
  template <class T>
  T* Add(int channel, int level, int line, const char* file, const char* text = "", const char* cause = "") {
    T* item = new T;
    item->channel = channel;
    item->level = level;
    item->sourceLine = line;
    // The item holds just a pointer into the pool. A null or empty name comes back from Pool as
    // null, so an item without a file has a null sourceFile.
    item->sourceFile = pool.Pool(file);
    item->text = text;
    item->cause = cause;
    // Fixed values, so that the text test can look for 13 and 2026 and the file test can compare
    // the time byte for byte.
    item->time = {12, 13, 50, 14, 2026, 19, 12};
    // The log file, log position and output line get values other than those of a freshly read
    // item. The file test can then tell that they are not stored: they come back as null, 0 and
    // -1.
    item->logFile = pool.Pool("C:\\logs\\out.log");
    item->logPosition = 77;
    item->outputLine = 5;
    // The links are set before the new item enters the vector, because items.back() must still be
    // the previous item here. Afterwards it would be the item itself.
    if (!items.empty()) {
      items.back()->next = item;
      item->prev = items.back().get();
    }
    items.emplace_back(item);
    return item;
  }
  TMsgItem* Head() const { return items.empty() ? nullptr : items.front().get(); }
  // Declared before items, so it is destroyed after them: the items go first, then the names they
  // point to.
  TMsgNamePool pool;
  std::vector<std::unique_ptr<TMsgItem>> items;
};

// The file of every kind: a node (never stored), a start at level 1, an
// error at level 2 (solved, on a closed channel), skips to a line and to
// the end, a stop and a user item.
void FillEveryKind(ItemList& list) {
  // The node stands first and is left out of the file, so stored item i is list.items[i + 1] and
  // seven items here make six in the file. Tests that count bytes or kept items depend on this
  // order and on these exact strings.
  list.Add<TMsgItemTrsm>(3, 0, 0, "C:\\cmd\\a.cmd");
  list.Add<TMsgItemStart>(3, 1, 0, "C:\\cmd\\a.cmd");
  // The negative number stands for a closed channel. In the file only its size survives: -3 is
  // read back as 3.
  list.Add<TMsgItemError>(-3, 2, 7, "C:\\cmd\\inc.cmd", "NOT ACCEPTED (12)", "ZZZ:1;")->solved = 1;
  list.Add<TMsgItemSkip>(3, 1, 9, "C:\\cmd\\a.cmd")->targetLine = 12;
  list.Add<TMsgItemSkip>(3, 1, 10, "C:\\cmd\\a.cmd")->targetLine = MsgSkipToEnd;
  list.Add<TMsgItemStop>(3, 1, 20, "C:\\cmd\\a.cmd");
  // The percent signs check that the texts pass through saving, loading and printing as plain
  // data.
  TMsgItemUser* user = list.Add<TMsgItemUser>(0, 0, 4, "C:\\cmd\\b.cmd", "50% done", "check %s");
  user->name = list.pool.Pool("Check");
  user->iconKind = 4;
}

// Gives the bytes of a sound file for tests that then change a copy in memory. The check is an
// EXPECT because an ASSERT can only be used in a function that returns void.
std::string MessageFileBytes(ItemList& list, const std::string& folder) {
  std::string path = folder + "\\bytes.msg";
  EXPECT_EQ(0, WriteMessageFile(path.c_str(), list.Head()));
  return ReadFileBytes(path);
}

}  // namespace

// ------------------------------------------------------------ item texts

TEST(MessageItems, TextsFollowTheDisplayAttributes) {
  ItemList list;
  TMsgItem* error = list.Add<TMsgItemError>(-3, 2, 7, "a.cmd", "NOT ACCEPTED", "ZZZ:1;");
  TMsgItem* skip = list.Add<TMsgItemSkip>(3, 1, 9, "a.cmd");
  static_cast<TMsgItemSkip*>(skip)->targetLine = 12;
  TMsgItem* end = list.Add<TMsgItemSkip>(3, 1, 0, "a.cmd");
  TMsgItem* start = list.Add<TMsgItemStart>(3, 1, 0, "a.cmd");
  TMsgItem* node = list.Add<TMsgItemTrsm>(3, 0, 0, "a.cmd");
  TMsgItemUser* user = list.Add<TMsgItemUser>(0, 0, 0, nullptr, "100% %s %d%n done", "x%sy");
  user->name = list.pool.Pool("Plug");
  // The error's channel is -3 but is shown as #3. The node's text is the same for 0 and for
  // channel, type, time and date together: it does not follow the attributes.
  const struct {
    int attributes;
    TMsgItem* item;
    const char* text;
  } kCases[] = {
      {0, error, "NOT ACCEPTED"},
      {MsgShowType, error, "Error: NOT ACCEPTED"},
      {MsgShowType | MsgShowLine, error, "Error at line 7: NOT ACCEPTED"},
      {MsgShowLine, error, "line 7: NOT ACCEPTED"},
      {MsgShowChannel, error, "#3: NOT ACCEPTED"},
      {MsgShowChannel | MsgShowType | MsgShowLine | MsgShowCause, error,
       "#3 Error at line 7: NOT ACCEPTED, cause: ZZZ:1;"},
      {MsgShowType | MsgShowLine, skip, "Skipped at line 9: to line 12"},
      {MsgShowType | MsgShowLine, end, "Skipped: to end of file/block"},
      {MsgShowType, start, "Started: \"a.cmd\""},
      {MsgShowChannel | MsgShowType | MsgShowTime | MsgShowDate, node, "#3 Transmitting \"a.cmd\""},
      {0, node, "#3 Transmitting \"a.cmd\""},
      // A plug-in's text is data: no percent sign is read as a format.
      {MsgShowType | MsgShowCause, user, "Plug: 100% %s %d%n done, cause: x%sy"},
  };
  for (const auto& c : kCases) {
    // A scope for each pass, so that the attributes of one case are gone before the next case sets
    // its own.
    AttributesScope scope(c.attributes);
    char text[512];
    int length = c.item->GetText(text, sizeof text);
    EXPECT_STREQ(c.text, text) << "attributes " << c.attributes;
    EXPECT_EQ((int)strlen(c.text), length);
  }
  // The time and the date follow the text.
  AttributesScope scope(MsgShowTime | MsgShowDate);
  // Only the start and two numbers are looked for, not the whole string, because the form of the
  // time depends on Use24Hour, which is read from the system's settings.
  std::string shown = error->Text();
  EXPECT_EQ(0u, shown.find("NOT ACCEPTED   ")) << shown;
  EXPECT_NE(std::string::npos, shown.find("13")) << shown;
  EXPECT_NE(std::string::npos, shown.find("2026")) << shown;
}

TEST(MessageItems, TheTextFormIndentsByLevelAndMarksTheKind) {
  AttributesScope scope(MsgShowType);
  ItemList list;
  list.Add<TMsgItemTrsm>(3, 0, 0, "a.cmd");
  list.Add<TMsgItemStart>(3, 1, 0, "a.cmd");
  list.Add<TMsgItemError>(3, 1, 2, "a.cmd", "BAD");
  list.Add<TMsgItemError>(3, 2, 2, "b.cmd", "FIXED")->solved = 1;
  list.Add<TMsgItemSkip>(3, 1, 2, "a.cmd");
  // Kinds 1 to 5 have the marks x, v, o, ? and !. The ends of the range, 0 and 6, show that a kind
  // without a mark gives a blank and not a character from outside the set.
  for (int icon = 0; icon <= 6; ++icon) {
    TMsgItemUser* user = list.Add<TMsgItemUser>(0, 0, 0, nullptr, "u");
    user->iconKind = icon;
    user->name = list.pool.Pool("N");
  }
  std::vector<std::string> lines;
  for (auto& item : list.items) lines.push_back(item->TextLine());
  // Each level indents by three blanks, then come the mark and one blank. The level 1 start has a
  // blank mark, so its text follows 3 + 1 + 1 = 5 blanks; the solved error at level 2 has 6 blanks
  // and then "v ".
  const std::vector<std::string> expected = {
      "> #3 Transmitting \"a.cmd\"",
      "     Started: \"a.cmd\"",
      "   x Error: BAD",
      "      v Error: FIXED",
      "   o Skipped: to end of file/block",
      "  N: u",
      "x N: u",
      "v N: u",
      "o N: u",
      "? N: u",
      "! N: u",
      "  N: u",
  };
  EXPECT_EQ(expected, lines);
}

TEST(MessageItems, TheNamePoolKeepsEachNameOnce) {
  TMsgNamePool pool;
  // Names are compared by pointer below: equal pointers mean that the pool gave out the same
  // stored string again.
  const char* a = pool.Pool("C:\\a.cmd");
  EXPECT_EQ(a, pool.Pool("C:\\a.cmd"));
  EXPECT_NE(a, pool.Pool("c:\\a.cmd")) << "compared exactly";
  EXPECT_EQ(nullptr, pool.Pool(""));
  EXPECT_EQ(nullptr, pool.Pool(nullptr));
  for (int i = 0; i < 40; ++i) pool.Pool(("f" + std::to_string(i)).c_str());
  EXPECT_STREQ("C:\\a.cmd", a) << "growing keeps the names where they are";
  // Two spellings of a.cmd and the 40 names f0 to f39 make 42. The repeated name and the empty and
  // null ones add nothing.
  EXPECT_EQ(42u, pool.Size());
}

// ------------------------------------------------------------ message files

TEST(MessageFiles, EveryKindComesBackAsItWasSaved) {
  std::string folder = NewTestFolder("msgfile");
  ItemList list;
  FillEveryKind(list);
  std::string path = folder + "\\all.msg";
  ASSERT_EQ(0, WriteMessageFile(path.c_str(), list.Head()));
  std::string bytes = ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 16u);
  // The 14 bytes are the magic and marker (4), the product name with its NUL (8) and the version
  // with its low byte first (2), which reads 0x0500. The count of items follows at 14, also low
  // byte first.
  EXPECT_EQ(0, memcmp(bytes.data(), "MSG\3Tellarc\0\0\5", 14)) << "head of the format";
  EXPECT_EQ(6, (unsigned char)bytes[14] | (unsigned char)bytes[15] << 8) << "the node is not stored";
  TMsgNamePool pool;
  std::vector<std::unique_ptr<TMsgItem>> read;
  ASSERT_EQ(0, ReadMessageFile(path.c_str(), pool, read));
  ASSERT_EQ(6u, read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    // The offset of one steps over the node at the head of the list, which has no counterpart in
    // what was read.
    const TMsgItem& was = *list.items[i + 1];
    const TMsgItem& got = *read[i];
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_EQ(was.kind, got.kind);
    EXPECT_EQ(abs(was.channel), got.channel) << "the number without its sign";
    EXPECT_EQ(was.level, got.level) << "start and stop keep their level though stored one lower";
    EXPECT_EQ(was.sourceLine, got.sourceLine);
    EXPECT_EQ(was.solved, got.solved);
    EXPECT_STREQ(was.sourceFile, got.sourceFile);
    EXPECT_EQ(was.text, got.text);
    EXPECT_EQ(was.cause, got.cause);
    // The whole time must come back, unlike the log and output places checked next, which belong
    // to the session that made the items and are reset on reading.
    EXPECT_EQ(0, memcmp(&was.time, &got.time, sizeof was.time));
    EXPECT_EQ(0, got.logLine);
    EXPECT_EQ(0, got.logPosition);
    EXPECT_EQ(-1, got.outputLine);
    EXPECT_EQ(nullptr, got.logFile);
  }
  // Read items 2 and 3 are the two skips: one keeps its line number 12, the other the special
  // value for the end.
  EXPECT_EQ(12, static_cast<TMsgItemSkip&>(*read[2]).targetLine);
  EXPECT_EQ(MsgSkipToEnd, static_cast<TMsgItemSkip&>(*read[3]).targetLine);
  TMsgItemUser& user = static_cast<TMsgItemUser&>(*read[5]);
  EXPECT_STREQ("Check", user.name);
  EXPECT_EQ(4, user.iconKind);
  EXPECT_EQ("50% done", user.text);
}

TEST(MessageFiles, OlderVersionsLoadNewerAndForeignOnesAreRefused) {
  std::string folder = NewTestFolder("msgversions");
  ItemList list;
  FillEveryKind(list);
  const std::string good = MessageFileBytes(list, folder);
  // The version lies at offset 12 with its low byte first, so "\1\2" is 0x0201, the oldest one
  // here that loads. 0x0200 is refused as a wrong format, and anything above 0x0500, even 0x0501,
  // as newer. The length 2 is given to std::string because a NUL byte would otherwise end the
  // literal.
  const struct {
    const char* name;
    size_t at;
    std::string bytes;
    int code;
  } kCases[] = {
      {"0x0500", 12, std::string("\0\5", 2), 0},
      {"0x0300", 12, std::string("\0\3", 2), 0},
      {"0x0201", 12, std::string("\1\2", 2), 0},
      {"0x04FF", 12, std::string("\xFF\4", 2), 0},
      {"0x0200", 12, std::string("\0\2", 2), MsgErrFormat},
      {"0x0501", 12, std::string("\1\5", 2), MsgErrNewer},
      {"0x0600", 12, std::string("\0\6", 2), MsgErrNewer},
      {"other product", 4, "Tellarx", MsgErrFormat},
      {"other magic", 0, "MSF", MsgErrFormat},
      {"other marker", 3, "\4", MsgErrFormat},
  };
  for (const auto& c : kCases) {
    std::string bytes = good;
    // As many bytes are taken out as are put in, so the rest of the file keeps its offsets and
    // only the named field differs.
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    TMsgNamePool pool;
    std::vector<std::unique_ptr<TMsgItem>> read;
    EXPECT_EQ(c.code, ReadMessageBytes(bytes, pool, read)) << c.name;
    // A file refused for its head yields no items at all, unlike a damaged one, which keeps the
    // items before the fault.
    EXPECT_EQ(c.code ? 0u : 6u, read.size()) << c.name;
  }
}

TEST(MessageFiles, ADamagedFileNeverPassesItsData) {
  std::string folder = NewTestFolder("msgdamaged");
  ItemList list;
  FillEveryKind(list);
  const std::string good = MessageFileBytes(list, folder);
  // Offsets: the first item (a start) from 16, its head 24 bytes, then its
  // file name ("C:\cmd\a.cmd" and NUL, 13 bytes).
  const size_t first = 16, second = first + 24 + 13;
  // The user item is the last one, so its tail can be counted back from the end: one byte of icon,
  // one of length and the 6 bytes of "Check" with its NUL. lastUser is thus the icon byte and
  // lastUser + 1 the length byte.
  const size_t lastUser = good.size() - (1 + 1 + 6);  // icon, length, "Check"
  // Each case damages one place and states how many items come before it. Kind 3 is start and stop
  // together (1 + 2), and 64 is no kind. The bytes F0 7F make a name length of 32752, far past the
  // end of the file. A count of 7 lets the six real items be read and fails on the seventh.
  const struct {
    const char* name;
    std::function<void(std::string&)> damage;
    int code;
    size_t kept;  // items read before the fault
  } kCases[] = {
      {"short file head", [](std::string& b) { b.resize(10); }, MsgErrRead, 0},
      {"empty file", [](std::string& b) { b.clear(); }, MsgErrRead, 0},
      {"short item head", [&](std::string& b) { b.resize(first + 20); }, MsgErrRead, 0},
      {"count past the items", [](std::string& b) { b[14] = 7; }, MsgErrRead, 6},
      {"transmission kind", [&](std::string& b) { b[first] = 16; }, MsgErrFormat, 0},
      {"two kinds at once", [&](std::string& b) { b[first] = 3; }, MsgErrFormat, 0},
      {"unknown kind", [&](std::string& b) { b[second] = 64; }, MsgErrFormat, 1},
      {"file name past the end", [&](std::string& b) { b[first + 10] = (char)0xF0; b[first + 11] = 0x7F; },
       MsgErrRead, 0},
      {"text past the end", [&](std::string& b) { b.resize(second + 24 + 5); }, MsgErrRead, 1},
      {"skip without its target", [&](std::string& b) {
         // From the end: the user record (63 bytes), the stop (37), then
         // the second skip's target.
         b.resize(b.size() - 63 - 37 - 1);
       }, MsgErrRead, 3},
      {"user name past the end", [&](std::string& b) { b[lastUser + 1] = (char)200; }, MsgErrRead, 5},
      {"user name cut", [](std::string& b) { b.resize(b.size() - 2); }, MsgErrRead, 5},
  };
  for (const auto& c : kCases) {
    // The damage goes to a copy, so the cases do not add up and the offsets worked out from the
    // good file hold for each of them.
    std::string bytes = good;
    c.damage(bytes);
    TMsgNamePool pool;
    std::vector<std::unique_ptr<TMsgItem>> read;
    EXPECT_EQ(c.code, ReadMessageBytes(bytes, pool, read)) << c.name;
    EXPECT_EQ(c.kept, read.size()) << c.name;
    // Whatever was read is whole: its strings end inside the file.
    for (auto& item : read) EXPECT_LE(item->text.size(), bytes.size()) << c.name;
  }
}

TEST(MessageFiles, AUserNamePastTheLengthByteIsCutAndTheFileStaysWhole) {
  std::string folder = NewTestFolder("msglongname");
  ItemList list;
  const std::string longName(300, 'n');
  // The lengths lie around the limit. The length byte also counts the NUL, as the 6 for "Check"
  // shows, so 254 characters are the longest name that fits: 254 + 1 = 255. Names of 255 and 300
  // characters are both cut to 254.
  for (size_t length : {253u, 254u, 255u, 300u}) {
    TMsgItemUser* user = list.Add<TMsgItemUser>(1, 0, 0, nullptr, "t");
    std::string name = longName.substr(0, length);
    user->name = list.pool.Pool(name.c_str());
  }
  // An item behind the cut names: were the length byte and the bytes written after it to disagree,
  // the reader would lose its place and this one would not come back.
  list.Add<TMsgItemError>(1, 1, 3, "a.cmd", "after");
  std::string path = folder + "\\long.msg";
  ASSERT_EQ(0, WriteMessageFile(path.c_str(), list.Head()));
  TMsgNamePool pool;
  std::vector<std::unique_ptr<TMsgItem>> read;
  ASSERT_EQ(0, ReadMessageFile(path.c_str(), pool, read));
  ASSERT_EQ(5u, read.size());
  const size_t expected[] = {253, 254, 254, 254};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], strlen(static_cast<TMsgItemUser&>(*read[i]).name)) << i;
  EXPECT_EQ("after", read[4]->text) << "the items after a cut name still read";
}

TEST(MessageFiles, AFailedSaveLeavesTheOldFileAsItWas) {
  std::string folder = NewTestFolder("msgsave");
  ItemList list;
  FillEveryKind(list);
  std::string path = folder + "\\kept.msg";
  ASSERT_TRUE(WriteBytes(path, "the old messages"));
  {
    // A reader that shares nothing keeps the file from being replaced.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Without a valid handle nothing would hold the file, and the saves below would succeed and
    // replace the old text.
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(MsgErrWrite, WriteMessageFile(path.c_str(), list.Head()));
    // The filter 63 has the bits of all six kinds: 1 + 2 + 4 + 8 + 16 + 32.
    EXPECT_EQ(MsgErrWrite, WriteMessageText(path.c_str(), list.Head(), 63));
    // Closed before the file is read below, since the handle shares nothing and would refuse that
    // open as well.
    CloseHandle(held);
  }
  EXPECT_EQ("the old messages", ReadFileBytes(path));
  EXPECT_EQ(1, FilesIn(folder)) << "no new file is left beside it";
  // A folder that does not exist fails earlier than a held file, when the new file is made, and so
  // has its own code.
  EXPECT_EQ(MsgErrCreate, WriteMessageFile((folder + "\\missing\\x.msg").c_str(), list.Head()));
  // With the reader gone the same call succeeds, which shows that the failures above came from the
  // held file and left nothing in the way.
  ASSERT_EQ(0, WriteMessageFile(path.c_str(), list.Head()));
  EXPECT_EQ(0, ReadFileBytes(path).compare(0, 3, "MSG"));
}

TEST(MessageFiles, ATextSaveWritesTheShownItems) {
  AttributesScope scope(MsgShowType);
  std::string folder = NewTestFolder("msgtext");
  ItemList list;
  FillEveryKind(list);
  std::string path = folder + "\\all.txt";
  ASSERT_EQ(0, WriteMessageText(path.c_str(), list.Head(), MsgTransmission | MsgError | MsgUser));
  // The error is at level 2 and solved, hence six blanks and the v. The user item has icon kind 4,
  // hence the question mark. Start, skips and stop are not in the filter, and their absence does
  // not change the indent of the others.
  EXPECT_EQ("> #3 Transmitting \"C:\\cmd\\a.cmd\"\r\n"
            "      v Error: NOT ACCEPTED (12)\r\n"  // without the cause attribute
            "? Check: 50% done\r\n",
            ReadFileBytes(path).replace(0, 0, ""))
      << "only the kinds of the filter";
}

// ------------------------------------------------------------ the window

namespace {

// What the window asked of the frame.
struct RecordingHost : TMsgWinHost {
  std::string directory;
  std::vector<std::string> calls;
  // Channels 1 and 2 count as open. A test that needs a closed channel uses 3, whose items come
  // back from a file with a negated number.
  std::vector<int> open = {1, 2};
  int restoresMinimised = 0;
  // Where command-file windows are looked for and opened; none without it.
  TQuiskWin* frame = nullptr;
  std::string MessageDirectory() override { return directory; }
  int RestoresMinimised() override { return restoresMinimised; }
  TCFWin* FindCmdFileWin(const char* path) override { return frame ? frame->FindCmdFileWin(path) : nullptr; }
  // OpenCmdFile of the frame answers only whether it worked, so the window is then looked up by
  // its path. Without a frame, or when the open fails, the result is null.
  TCFWin* OpenCmdFile(const char* path) override {
    if (!frame || !frame->OpenCmdFile(path, 0, nullptr, 1, 0)) return nullptr;
    return frame->FindCmdFileWin(path);
  }
  int IsChannelOpen(int channel) override {
    for (int n : open)
      if (n == channel) return 1;
    return 0;
  }
  // Records the call and reports success, so a test can check both the line asked for and that no
  // call was made at all.
  int ShowOutputLine(int channel, int line) override {
    calls.push_back("ShowOutputLine " + std::to_string(channel) + " " + std::to_string(line));
    return 1;
  }
  void ReportError(int code, const char* path) override {
    calls.push_back("ReportError " + std::to_string(code) + " " + path);
  }
};

// Kept at namespace scope because the hook is a free function without an object to hold them.
// SetUp empties the list, so prompts of an earlier test do not show.
std::vector<std::string> Prompts;
// A timed prompt gets a prefix, so one string comparison checks the text and the way it is shown.
// A null text, which constructing a std::string would not allow, is recorded as empty.
void RecordPrompt(const char* text, int timed) {
  Prompts.push_back(std::string(timed ? "timed " : "") + (text ? text : ""));
}

// Builds an event with the fields the tests seldom vary already filled in. The strings are not
// copied, so the caller's text must live until the event has been added; literals do.
TMsgEvent Event(int kind, int channel, int level, int line, const char* file, const char* error = "") {
  TMsgEvent e = {};
  e.kind = kind;
  e.channel = channel;
  e.level = level;
  e.sourceLine = line;
  e.sourceFile = file;
  e.errorText = error;
  e.command = "ZZZ:1;";
  e.outputLine = 10 * line;
  // Stands for an event without a log position; tests about logs set the file and the position
  // themselves.
  e.logPosition = -1;
  e.targetLine = MsgSkipToEnd;
  return e;
}

}  // namespace

class MsgWindow : public AppTest {
 protected:
  // The order matters: the host is set before a message window can exist, and the wca values
  // before Create, which takes the place and size from them. The prompt hook comes last, after the
  // list is emptied, so prompts from building the frame are not recorded.
  void SetUp() override {
    AppTest::SetUp();
    lists.reset(new TFreshLists);
    folder = NewTestFolder("msgwin");
    host.directory = folder;
    TMsgWin::SetHost(&host);
    frame = CreateMainFrame(TestParts().Parts());
    TWin::wca.x = TWin::wca.y = 10;
    TWin::wca.cx = 800;
    TWin::wca.cy = 600;
    TWin::wca.style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(frame->Create());
    Own(frame->Handle());
    Prompts.clear();
    TEditHooks::prompt = RecordPrompt;
  }
  // Runs the other way round: the host and the lists stay until AppTest has cleaned up, so
  // whatever still closes then finds them in place.
  void TearDown() override {
    TEditHooks::prompt = nullptr;
    AppTest::TearDown();
    TMsgWin::SetHost(nullptr);
    lists.reset();
  }
  // A message window of the frame with the options changed by the test.
  TMsgWin* Open(std::function<void(MsgWinOptions&)> change = nullptr) {
    // The window takes its options from the stored record when it is created, so a change has to
    // be saved there first. It stays stored: a second Open in the same test starts from the
    // options the first one left. Tests close the window themselves with Destroy.
    MsgWinOptions options;
    LoadMsgWinOptions(options);
    if (change) change(options);
    TPropPlace::Desktop().Save(GUID_QV_MSGWIN_OPTIONS, 0, &options, sizeof options);
    TMsgWin* win = new TMsgWin(frame);
    EXPECT_TRUE(win->Create());
    return win;
  }
  // The list as "kind channel level" words.
  static std::vector<std::string> Kinds(TMsgWin* win) {
    std::vector<std::string> out;
    for (TMsgItem* i = win->Head(); i; i = i->next)
      out.push_back(std::to_string(i->kind) + " #" + std::to_string(i->channel) + " L" + std::to_string(i->level));
    return out;
  }
  // The tree as indented texts.
  static void TreeLines(TMsgTree* tree, HTREEITEM parent, int depth, std::vector<std::string>& out) {
    // Walks depth first, each item before its children and those before its next sibling, so the
    // lines come in the order of the fully opened tree. A null parent means the top level. An
    // entry without an item would read "0 icon -1".
    for (HTREEITEM i = parent ? tree->GetChild(parent) : tree->GetRoot(); i; i = tree->GetNextSibling(i)) {
      TMsgItem* item = tree->ItemOf(i);
      out.push_back(std::string(2 * depth, ' ') + std::to_string(item ? item->kind : 0) + " icon " +
                    std::to_string(item ? item->Icon() : -1));
      TreeLines(tree, i, depth + 1, out);
    }
  }
  static std::vector<std::string> Tree(TMsgWin* win) {
    std::vector<std::string> out;
    TreeLines(win->Tree(), nullptr, 0, out);
    return out;
  }
  std::unique_ptr<TFreshLists> lists;
  std::string folder;
  RecordingHost host;
  TQuiskWin* frame = nullptr;
};

TEST_F(MsgWindow, ATransmissionGrowsATreeOfItsFiles) {
  TMsgWin* win = Open();
  // Before a transmission node is live nothing of the channel is kept.
  for (int kind : {MsgStop, MsgError, MsgSkip})
    EXPECT_EQ(0, win->AddTransmissionEvent(Event(kind, 1, 1, 3, "a.cmd"))) << kind;
  // A start at level 2 is an include and cannot make the first node; only the start at level 1
  // below does.
  EXPECT_EQ(0, win->AddTransmissionEvent(Event(MsgStart, 1, 2, 3, "inc.cmd"))) << "an include needs a live node";
  EXPECT_EQ(0, win->Count());
  EXPECT_EQ(1, win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd")));
  EXPECT_EQ(1, win->AddTransmissionEvent(Event(MsgStart, 1, 2, 0, "inc.cmd")));
  EXPECT_EQ(1, win->AddTransmissionEvent(Event(MsgError, 1, 2, 4, "inc.cmd", "NOT ACCEPTED")));
  EXPECT_EQ(1, win->AddTransmissionEvent(Event(MsgStop, 1, 2, 6, "inc.cmd")));
  EXPECT_EQ(1, win->AddTransmissionEvent(Event(MsgSkip, 1, 1, 7, "a.cmd")));
  EXPECT_EQ(1, win->AddTransmissionEvent(Event(MsgStop, 1, 1, 9, "a.cmd")));
  EXPECT_EQ(0, win->AddTransmissionEvent(Event(MsgError, 1, 1, 9, "a.cmd"))) << "the transmission ended";
  // Six events were taken but eight items are listed, since each of the two starts also adds its
  // node (16) one level above itself: level 0 for a.cmd and level 1 for inc.cmd.
  EXPECT_EQ((std::vector<std::string>{"16 #1 L0", "1 #1 L1", "16 #1 L1", "1 #1 L2", "4 #1 L2", "2 #1 L2",
                                      "8 #1 L1", "2 #1 L1"}),
            Kinds(win));
  // The included file's node is a child of the outer node, next to the outer start, so one
  // unsolved error (icon 5) gives both nodes above it icon 1.
  EXPECT_EQ((std::vector<std::string>{"16 icon 1", "  1 icon 3", "  16 icon 1", "    1 icon 3", "    4 icon 5",
                                      "    2 icon 4", "  8 icon 7", "  2 icon 4"}),
            Tree(win))
      << "an unsolved error marks its nodes";
  EXPECT_TRUE(win->Modified());
  // The channel's last item is not the error: nothing changes.
  win->SetLastErrorSolved(1, 1);
  EXPECT_EQ("16 icon 1", Tree(win)[0]);
  // Solving it from the window marks the nodes all solved. The selection
  // followed the end: the error lies before it.
  EXPECT_FALSE(win->FindError(1));
  ASSERT_TRUE(win->FindError(0));
  EXPECT_EQ(MsgError, win->CurrentItem()->kind);
  win->Command(TMsgWin::CmMarkSolved, 0);
  // The only error is now solved (icon 6), so both of its nodes change from icon 1 to 2. The other
  // icons do not depend on it.
  EXPECT_EQ((std::vector<std::string>{"16 icon 2", "  1 icon 3", "  16 icon 2", "    1 icon 3", "    4 icon 6",
                                      "    2 icon 4", "  8 icon 7", "  2 icon 4"}),
            Tree(win));
  EXPECT_FALSE(win->FindError(0)) << "no unsolved error is left";
  EXPECT_FALSE(win->FindError(1));
  win->Destroy();
}

TEST_F(MsgWindow, TheLastErrorOfAChannelTakesItsMarksAndFaultCode) {
  TMsgWin* win = Open();
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
  win->AddTransmissionEvent(Event(MsgError, 1, 1, 4, "a.cmd", "NOT ACCEPTED"));
  // The error is the channel's last item here, which SetLastErrorSolved needs: it leaves an error
  // alone once another item of the channel follows.
  TMsgItem* error = win->Tail();
  win->SetLastErrorSolved(1, 1);
  EXPECT_EQ(1, error->solved);
  EXPECT_EQ("16 icon 2", Tree(win)[0]);
  win->SetLastErrorSolved(2, 0);
  EXPECT_EQ(1, error->solved) << "another channel's";
  win->SetErrorCause(error, "F12");
  EXPECT_EQ("NOT ACCEPTED", error->text) << "a solved error keeps its text";
  // Opened again, the error takes the fault code: the same call that did nothing while it was
  // solved now appends " (F12)".
  win->SetLastErrorSolved(1, 0);
  win->SetErrorCause(error, "F12");
  EXPECT_EQ("NOT ACCEPTED (F12)", error->text);
  EXPECT_EQ("16 icon 1", Tree(win)[0]);
  win->Destroy();
}

TEST_F(MsgWindow, ARepeatedErrorIsMergedIntoTheLastOne) {
  // Three items are the node, the start and one merged error; four mean that the second error
  // stood on its own. Each case after the first changes one condition, so merging needs all of
  // them: the option, the same line, level and file, and a first error that is neither solved nor
  // closed.
  const struct {
    const char* name;
    int merge;
    TMsgEvent second;
    bool solveFirst;
    int items;
    bool clearFirst = false;  // the error's pause ended before
  } kCases[] = {
      {"same line", 1, Event(MsgError, 1, 1, 4, "a.cmd", "AGAIN"), false, 3},
      {"merging off", 0, Event(MsgError, 1, 1, 4, "a.cmd", "AGAIN"), false, 4},
      {"other line", 1, Event(MsgError, 1, 1, 5, "a.cmd", "AGAIN"), false, 4},
      {"other level", 1, Event(MsgError, 1, 2, 4, "a.cmd", "AGAIN"), false, 4},
      {"other file", 1, Event(MsgError, 1, 1, 4, "b.cmd", "AGAIN"), false, 4},
      {"first solved", 1, Event(MsgError, 1, 1, 4, "a.cmd", "AGAIN"), true, 4},
      {"first's pause ended", 1, Event(MsgError, 1, 1, 4, "a.cmd", "AGAIN"), false, 4, true},
  };
  for (const auto& c : kCases) {
    TMsgWin* win = Open([&](MsgWinOptions& o) {
      o.mergeErrors = c.merge;
      // Without this the messages kept by closing the window of one case would be loaded into that
      // of the next, and the counts would be wrong.
      o.restoreMessages = 0;
    });
    win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
    win->AddTransmissionEvent(Event(MsgError, 1, 1, 4, "a.cmd", "FIRST"));
    TMsgItem* first = win->Tail();
    // A second no clock gives, so a merge that failed to take the newer time would show.
    first->time.second = 99;
    if (c.solveFirst) win->SetLastErrorSolved(1, 1);
    if (c.clearFirst) {
      // Ends the error's pause. From then on the item takes neither a fault code for its channel
      // nor a repeated error.
      win->ClearErrorItem(1);
      win->SetChannelErrorCause(1, "FAULT CODE 7");
      EXPECT_EQ("FIRST", first->text) << c.name << ": a closed item takes no fault code";
    }
    EXPECT_EQ(1, win->AddTransmissionEvent(c.second)) << c.name;
    EXPECT_EQ(c.items, win->Count()) << c.name;
    if (c.items == 3) {
      EXPECT_EQ("AGAIN", first->text) << c.name;
      EXPECT_NE(99, first->time.second) << c.name << ": the newer time";
    }
    win->Destroy();
  }
}

// A change of the system's settings reads the time form again.
TEST_F(MsgWindow, ASettingChangeReadsTheTimeFormAgain) {
  TMsgWin* win = Open();
  const int system = TMsgItem::ReadUse24Hour();
  // Set to the opposite of the system's form, so the check below can only pass if RepaintTree
  // reads the setting again.
  TMsgItem::Use24Hour = !system;
  win->RepaintTree();
  EXPECT_EQ(system, TMsgItem::Use24Hour);
  win->Destroy();
}

TEST_F(MsgWindow, EachChannelsEventsStayTogether) {
  TMsgWin* win = Open();
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
  win->AddTransmissionEvent(Event(MsgStart, 2, 1, 0, "b.cmd"));
  win->AddTransmissionEvent(Event(MsgError, 1, 1, 3, "a.cmd", "ONE"));
  win->AddTransmissionEvent(Event(MsgError, 2, 1, 3, "b.cmd", "TWO"));
  win->AddTransmissionEvent(Event(MsgSkip, 1, 1, 4, "a.cmd"));
  // The second byte of the flags holds the icon kind, here 3, and the last field is the channel.
  // Though it names channel 1, the message goes to the end of the list.
  TMessageItem user = {nullptr, 3u << 8, 0, "Note", "text", nullptr, {0, 0}, 1};
  win->AddMessage(user);
  // The events came in turn from both channels, yet channel 1's error and skip lie before channel
  // 2's node: each is inserted behind the last item of its own transmission.
  EXPECT_EQ((std::vector<std::string>{"16 #1 L0", "1 #1 L1", "4 #1 L1", "8 #1 L1", "16 #2 L0", "1 #2 L1",
                                      "4 #2 L1", "32 #1 L0"}),
            Kinds(win))
      << "stop, error and skip items join their channel; others are appended";
  EXPECT_EQ(8, win->Count());
  // The number is negated and not cleared, so the items still show which channel they came from
  // while no longer matching it.
  win->DetachChannel(1);
  EXPECT_EQ("16 #-1 L0", Kinds(win)[0]);
  EXPECT_EQ(0, win->AddTransmissionEvent(Event(MsgError, 1, 1, 5, "a.cmd"))) << "its node ended with it";
  win->ShiftOutputLines(2, 25);
  std::vector<int> lines;
  for (TMsgItem* i = win->Head(); i; i = i->next)
    if (i->channel == 2) lines.push_back(i->outputLine);
  EXPECT_EQ((std::vector<int>{-1, -1, 5}), lines) << "never below -1";
  win->Destroy();
}

TEST_F(MsgWindow, UserMessagesAndFileErrorsOfTheFrame) {
  // The frame opens the window for a message that asks for it.
  ASSERT_EQ(nullptr, ::MessageWindow);
  // The flags lack MsgOpenWindow, so with no window open the message is dropped and the frame
  // answers 0.
  TMessageItem quiet = {nullptr, 1u << 8, 0, "Error", "not shown", nullptr, {0, 0}, 0};
  EXPECT_EQ(0, frame->AddMessage(quiet));
  EXPECT_EQ(nullptr, ::MessageWindow);
  TMessageItem record = {"C:\\cmd\\x.cmd", MsgOpenWindow | MsgSelect | (5u << 8), 12, "Plug-in", "100% %s done",
                         "why %d", {0, 0}, 2};
  EXPECT_EQ(1, frame->AddMessage(record));
  TMsgWin* win = ::MessageWindow;
  ASSERT_NE(nullptr, win);
  TMsgItemUser* user = dynamic_cast<TMsgItemUser*>(win->Tail());
  ASSERT_NE(nullptr, user);
  EXPECT_STREQ("Plug-in", user->name);
  EXPECT_EQ(5, user->iconKind);
  EXPECT_EQ(9, user->Icon());
  EXPECT_EQ(12, user->sourceLine);
  EXPECT_EQ(2, user->channel);
  EXPECT_STREQ("C:\\cmd\\x.cmd", user->sourceFile);
  {
    AttributesScope scope(MsgShowType | MsgShowCause);
    EXPECT_EQ("Plug-in: 100% %s done, cause: why %d", user->Text());
  }
  EXPECT_EQ(user, win->CurrentItem()) << "selected as asked";
  // File errors arrive as error items.
  const struct {
    int code;
    const char* argument;
    int result;
    const char* text;
  } kErrors[] = {
      {45, "a.cmd", 1, "Warning: lines are truncated in file 'a.cmd'"},
      {46, "b.cmd", 0, "File 'b.cmd' not found"},
      {13, "%s%n%s", 0, "Access denied to file '%s%n%s'"},
      {49, "c.msg", 0, "Error: File 'c.msg' has incorrect format"},
  };
  for (const auto& c : kErrors) {
    EXPECT_EQ(c.result, frame->ReportError(c.code, c.argument)) << c.code;
    TMsgItemUser* item = dynamic_cast<TMsgItemUser*>(win->Tail());
    ASSERT_NE(nullptr, item) << c.code;
    EXPECT_STREQ("Error", item->name);
    EXPECT_EQ(1, item->iconKind);
    EXPECT_EQ(c.text, item->text);
  }
  const int before = win->Count();
  EXPECT_EQ(1, frame->ReportError(0, "x"));
  EXPECT_EQ(before, win->Count()) << "no error, no item";
}

TEST_F(MsgWindow, LogPositionsFollowTheLogFile) {
  TMsgWin* win = Open();
  std::string log = folder + "\\out.log";
  std::string other = folder + "\\other.log";
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
  // The source line is the position plus one, 1, 12, 31 and 61, so no two errors share a line and
  // merging cannot join them.
  for (long position : {0L, 11L, 30L, 60L}) {
    TMsgEvent e = Event(MsgError, 1, 1, (int)position + 1, "a.cmd", "E");
    e.logFile = log.c_str();
    e.logPosition = position;
    win->AddTransmissionEvent(e);
  }
  TMsgEvent e = Event(MsgError, 1, 1, 99, "a.cmd", "E");
  e.logFile = other.c_str();
  e.logPosition = 5;
  win->AddTransmissionEvent(e);
  // A load of the log gives the items their lines: an item's position is
  // where the next line of the log began (0 and 11 are lines 0 and 1); one
  // inside a line (30) gets the line after it, one past the end the last.
  ASSERT_TRUE(WriteBytes(log, "line zero\r\nline one\r\nline two, long\r\nline three\r\n"));
  ASSERT_EQ(1, frame->OpenCmdFile(log.c_str(), 0, nullptr, 1, 0));
  ASSERT_NE(nullptr, frame->FindCmdFileWin(log.c_str()));
  std::vector<int> lines;
  for (TMsgItem* i = win->Head(); i; i = i->next)
    if (i->kind == MsgError) lines.push_back(i->logLine);
  EXPECT_EQ((std::vector<int>{0, 1, 3, 4, 0}), lines);
  // Reopened at 20 bytes with overwrite: what lay beyond is gone, and so is
  // every later item of that log.
  win->LogFileOpened(log.c_str(), 20);
  std::vector<long> positions;
  for (TMsgItem* i = win->Head(); i; i = i->next)
    if (i->kind == MsgError) positions.push_back(i->logPosition);
  // Positions 30 and 60 lie beyond 20 and become -1, while 0 and 11 stay. The 5 of the other log
  // is untouched, since only items of the named file are changed.
  EXPECT_EQ((std::vector<long>{0, 11, -1, -1, 5}), positions);
  // Four steps from the head: the start, then the errors at 0, 11 and 30. The last is the first of
  // those whose place was cut away.
  TMsgItem* lost = win->Head()->next->next->next->next;
  ASSERT_EQ(-1, lost->logPosition);
  EXPECT_EQ(0, win->ViewLog(lost));
  ASSERT_FALSE(Prompts.empty());
  EXPECT_EQ("timed Cannot locate line in file '" + log + "'.", Prompts.back());
  win->Destroy();
}

TEST_F(MsgWindow, AnUnmodifiedLogWindowIsReloadedOnlyWhenItHoldsTooLittle) {
  TMsgWin* win = Open();
  // Lets the host find and open command-file windows; without a frame it answers null, and ViewLog
  // would have no window to show.
  host.frame = frame;
  std::string log = folder + "\\shown.log";
  ASSERT_TRUE(WriteBytes(log, "first\r\nsecond\r\n"));  // 15 bytes
  auto add = [&](long position, int line) {
    TMsgEvent e = Event(MsgError, 1, 1, line, "a.cmd", "E");
    e.logFile = log.c_str();
    e.logPosition = position;
    win->AddTransmissionEvent(e);
    return win->Tail();
  };
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
  TMsgItem* early = add(7, 1);
  ASSERT_EQ(1, win->ViewLog(early));
  TCFWin* shown = frame->FindCmdFileWin(log.c_str());
  ASSERT_NE(nullptr, shown);
  // LoadedLength is what decides about a reload: an item at or before it is shown from what the
  // window already holds.
  EXPECT_EQ(15, shown->LoadedLength());
  int lines = shown->EditView()->GetLineCount();
  // The log grows on disk; an item inside what the window holds only shows it.
  ASSERT_TRUE(WriteBytes(log, "first\r\nsecond\r\nthird\r\nfourth\r\n"));  // 30 bytes
  ASSERT_EQ(1, win->ViewLog(early));
  EXPECT_EQ(lines, shown->EditView()->GetLineCount()) << "held far enough: not reloaded";
  // One past it reloads.
  TMsgItem* late = add(30, 3);
  ASSERT_EQ(1, win->ViewLog(late));
  EXPECT_EQ(30, shown->LoadedLength());
  EXPECT_GT(shown->EditView()->GetLineCount(), lines);
  // The log opened again at a length: the window counts as holding that much.
  int now = shown->EditView()->GetLineCount();
  win->LogFileOpened(log.c_str(), 40);
  EXPECT_EQ(40, shown->LoadedLength());
  ASSERT_TRUE(WriteBytes(log, "first\r\nsecond\r\nthird\r\nfourth\r\nfifth\r\n"));
  ASSERT_EQ(1, win->ViewLog(add(36, 4)));
  // The file has 37 bytes and the window shows 30 of them, but it counts as holding 40. Position
  // 36 is below that, so the window is not reloaded and the line count stays.
  EXPECT_EQ(now, shown->EditView()->GetLineCount());
  win->Destroy();
}

TEST_F(MsgWindow, AStoredMinimisedStateIsTakenOnlyWhenTheFrameRestoresIt) {
  for (int restores : {0, 1}) {
    // Set before Open, because the window asks for it while it is being created.
    host.restoresMinimised = restores;
    TMsgWin* win = Open([](MsgWinOptions& o) {
      o.window = {20, 20, 420, 220};
      // State 1 is minimised. It is stored in both passes, so only the frame's answer makes the
      // difference.
      o.windowState = 1;
    });
    EXPECT_EQ(restores, IsIconic(win->Handle()) ? 1 : 0) << "restores " << restores;
    win->Destroy();
  }
}

TEST_F(MsgWindow, TheOutputViewNeedsALineStillThere) {
  TMsgWin* win = Open();
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
  win->AddTransmissionEvent(Event(MsgError, 1, 1, 3, "a.cmd", "E"));
  TMsgItem* error = win->Tail();
  EXPECT_EQ(1, win->ViewOutput(error));
  EXPECT_EQ(std::vector<std::string>{"ShowOutputLine 1 30"}, host.calls);
  win->ShiftOutputLines(1, 31);
  Prompts.clear();
  EXPECT_EQ(0, win->ViewOutput(error));
  EXPECT_EQ(std::vector<std::string>{"timed Cannot view message; it is not anymore in the output window"}, Prompts);
  // Still the one call from before: the window knows that the line is gone and does not ask the
  // frame for it.
  EXPECT_EQ(1u, host.calls.size());
  win->Destroy();
}

TEST_F(MsgWindow, SavedMessagesLoadAgainWithClosedNodes) {
  // The starts are hidden by this filter, yet the whole list is saved: the filter governs the view
  // and the text form, not the message file.
  TMsgWin* win = Open([](MsgWinOptions& o) { o.shownKinds = MsgError | MsgStop; });
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
  win->AddTransmissionEvent(Event(MsgStart, 1, 2, 0, "inc.cmd"));
  win->AddTransmissionEvent(Event(MsgError, 1, 2, 4, "inc.cmd", "E"));
  win->AddTransmissionEvent(Event(MsgStop, 1, 2, 5, "inc.cmd"));
  TMessageItem user = {nullptr, 2u << 8, 0, "Note", "50%", nullptr, {0, 0}, 3};
  win->AddMessage(user);
  const std::vector<std::string> before = Kinds(win);
  const std::vector<std::string> text = win->TextLines();
  // A name without an extension is saved as a message file.
  ASSERT_EQ(1, win->SaveCommand((folder + "\\saved").c_str()));
  EXPECT_FALSE(win->Modified());
  std::string path = folder + "\\saved.msg";
  EXPECT_EQ(0, ReadFileBytes(path).compare(0, 3, "MSG"));
  // Added after the save, so it must be gone after the load, which replaces the list and does not
  // add to it.
  win->AddTransmissionEvent(Event(MsgError, 1, 2, 6, "inc.cmd", "LATER"));
  ASSERT_EQ(0, win->LoadMessages(path.c_str()));
  EXPECT_FALSE(win->Modified());
  // Hidden start items were saved and come back with their nodes; channel
  // 3 is not open and keeps its number negated.
  std::vector<std::string> expected = before;
  expected.back() = "32 #-3 L0";
  EXPECT_EQ(expected, Kinds(win));
  for (TMsgItem* i = win->Head(); i; i = i->next)
    if (i->kind == MsgTransmission) EXPECT_FALSE(i->IsLiveTransmission());
  EXPECT_EQ(0, win->AddTransmissionEvent(Event(MsgError, 1, 2, 6, "inc.cmd"))) << "loaded nodes are not live";
  EXPECT_EQ(text.size(), win->TextLines().size());
  // ".txt" saves the text form and stays the choice.
  ASSERT_EQ(1, win->SaveCommand((folder + "\\saved.txt").c_str()));
  EXPECT_EQ(1, win->Options().saveAsText);
  std::string written = ReadFileBytes(folder + "\\saved.txt");
  std::string joined;
  for (const std::string& line : win->TextLines()) joined += line + "\r\n";
  EXPECT_EQ(joined, written);
  // A failed load is reported with the file name and keeps what it read.
  std::string damaged = ReadFileBytes(path);
  damaged.resize(damaged.size() - 3);
  ASSERT_TRUE(WriteBytes(folder + "\\damaged.msg", damaged));
  EXPECT_EQ(MsgErrRead, win->LoadMessages((folder + "\\damaged.msg").c_str()));
  // Three bytes less cut the name of the last item, the user message. The four stored items before
  // it are read and the two starts get their nodes again, which makes 6 of the former 7.
  EXPECT_EQ(before.size() - 1, (size_t)win->Count());
  win->Command(TMsgWin::CmClear, 0);
  EXPECT_EQ(0, win->Count());
  EXPECT_EQ(nullptr, win->Head());
  EXPECT_EQ(0u, Tree(win).size());
  win->Destroy();
}

// The list prints in its text form, what the filter shows, through a port
// standing in for the printer; an empty list prints nothing.
TEST_F(MsgWindow, TheListPrintsAsItsTextForm) {
  TMsgWin* win = Open([](MsgWinOptions& o) { o.shownKinds = MsgError | MsgStop | MsgStart; });
  std::string port = folder + "\\messages.prn";
  PrintOptions settings;
  settings.SetDefaults();
  settings.Direct = 1;
  // Prints into a file named as the port, emptied first so that each run is seen alone. The job
  // must be ended before the file is read. The ASSERT is allowed because the lambda returns
  // nothing.
  auto print = [&] {
    ASSERT_TRUE(WriteBytes(port, ""));
    TPrintJob job(("P on " + port).c_str(), settings, "", nullptr);
    EXPECT_EQ(1, win->Print(&job, 1));
    job.End();
  };
  print();
  EXPECT_EQ("", ReadFileBytes(port)) << "no form feed without a line";
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
  win->AddTransmissionEvent(Event(MsgError, 1, 1, 4, "a.cmd", "NOT ACCEPTED"));
  win->AddTransmissionEvent(Event(MsgSkip, 1, 1, 5, "a.cmd"));
  win->AddTransmissionEvent(Event(MsgStop, 1, 1, 6, "a.cmd"));
  const std::vector<std::string> lines = win->TextLines();
  // The node's kind is not in the filter either, but its line is there: nodes are listed with the
  // shown items under them.
  ASSERT_EQ(4u, lines.size()) << "the node, start, error and stop; the skip is filtered out";
  print();
  std::string expected;
  for (const std::string& line : lines) expected += "     " + line + "\r\n";
  // Each line gets the five blanks of the default left margin, and the page ends with a form feed
  // and a line feed.
  EXPECT_EQ(expected + "\x0C\x0A", ReadFileBytes(port));
  EXPECT_EQ(0u, expected.find("     > ")) << "a level-0 node starts with its marker";
  win->Destroy();
}

// The frame's print command over the message window: its own title, no
// selection, the list printed.
TEST_F(MsgWindow, TheFramesPrintCommandPrintsTheList) {
  TMsgWin* win = Open();
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
  win->AddTransmissionEvent(Event(MsgError, 1, 1, 4, "a.cmd", "NOT ACCEPTED"));
  // The print command acts on the active child window, so the message window has to be that one.
  win->ActivateChild();
  std::string port = folder + "\\framed.prn";
  ASSERT_TRUE(WriteBytes(port, ""));
  PrintOptions settings;
  settings.SetDefaults();
  settings.Default = 0;
  settings.Direct = 1;
  // With no margin and, below, no form feed the port receives exactly the text lines, so the two
  // can be compared whole.
  settings.LeftMargin = 0;
  settings.FormFeed = 0;
  // The frame's command reads its settings from the store, not from this object, so they must be
  // saved before CmdPrint runs.
  settings.Save();
  frame->SetPrinterText("P on " + port);
  int result = -1;
  {
    // The abort box shown while printing is left alone.
    DialogAnswerer answerer({{TPrintRequest::PrintButton, "", {}, {}}}, IDCANCEL, "Tellarc- Print messages",
                            {nullptr, 30000});
    result = frame->CmdPrint();
    ASSERT_EQ(1u, answerer.Used());
    EXPECT_EQ("Tellarc- Print messages", answerer.SeenBoxes()[0].caption);
  }
  EXPECT_EQ(1, result);
  std::string expected;
  for (const std::string& line : win->TextLines()) expected += line + "\r\n";
  EXPECT_EQ(expected, ReadFileBytes(port));
  win->Destroy();
}

TEST_F(MsgWindow, ClosingKeepsTheMessagesForTheNextRun) {
  TMsgWin* win = Open();
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
  win->AddTransmissionEvent(Event(MsgError, 1, 1, 2, "a.cmd", "KEPT"));
  // Closing writes the list to LastUsed.msg in the host's directory and stores that path with the
  // window's place in the options, which the next window reads.
  win->Destroy();
  MsgWinOptions stored;
  LoadMsgWinOptions(stored);
  EXPECT_EQ(folder + "\\LastUsed.msg", stored.lastFile);
  EXPECT_NE(-1, stored.windowState) << "the placement is stored";
  TMsgWin* again = new TMsgWin(frame);
  ASSERT_TRUE(again->Create());
  // Two items were stored, the start and the error. The node makes the third and is built again
  // from the start.
  ASSERT_EQ(3, again->Count());
  EXPECT_EQ("KEPT", again->Tail()->text);
  again->Destroy();
  // Without restoring nothing is kept.
  TMsgWin* off = Open([](MsgWinOptions& o) { o.restoreMessages = 0; });
  EXPECT_EQ(0, off->Count());
  off->Destroy();
}

TEST_F(MsgWindow, TheContextMenuFollowsTheCurrentItem) {
  TMsgWin* win = Open();
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
  win->AddTransmissionEvent(Event(MsgError, 1, 1, 3, "a.cmd", "E"));
  TMsgItem* node = win->Head();
  TMsgItem* error = win->Tail();
  // Makes the item current, builds the menu anew and lists the state of ten commands in a fixed
  // order. The first three are the view targets in the submenu: output line, log and source. The
  // fourth is the solved mark.
  auto states = [&](TMsgItem* current) {
    win->SetCurrentItem(current);
    HMENU menu = win->BuildContextMenu();
    HMENU view = GetSubMenu(menu, 0);
    std::vector<std::string> out;
    auto state = [](HMENU m, UINT id) {
      UINT s = GetMenuState(m, id, MF_BYCOMMAND);
      return std::string(s & MF_GRAYED ? "grey" : "on") + (s & MF_CHECKED ? "+check" : "");
    };
    for (UINT id : {422u, 423u, 421u}) out.push_back(state(view, id));
    out.push_back(state(menu, 424));
    for (UINT id : {425u, 427u, 426u, 428u, 408u, 356u}) out.push_back(state(menu, id));
    return out;
  };
  // The error has an output line and a source line, no log.
  EXPECT_EQ((std::vector<std::string>{"on+check", "grey", "on", "on", "on", "on", "on", "on", "on", "on"}),
            states(error));
  // Acts on the current item, which the call of states just before has set to the error.
  win->Command(TMsgWin::CmMarkSolved, 0);
  EXPECT_EQ("on+check", states(error)[3]) << "a solved error is checked";
  // A node has no output line, log or source to show and cannot be solved, so the first four are
  // grey. The check stays on the default view target, since that is an option of the window and
  // not of the item.
  EXPECT_EQ((std::vector<std::string>{"grey+check", "grey", "grey", "grey", "on", "on", "on", "on", "on", "on"}),
            states(node));
  // The view commands make their target the default.
  win->Command(TMsgWin::CmViewSource, 0);
  EXPECT_EQ(3, win->Options().viewTarget);
  EXPECT_EQ("grey+check", states(node)[2]);
  EXPECT_EQ(TMsgWin::PromptMenu, win->PopupMenuSelected(win->BuildContextMenu()));
  EXPECT_EQ(0, win->PopupMenuSelected(nullptr));
  win->Destroy();
}

TEST_F(MsgWindow, SpaceInTheTreeMarksTheErrorSolved) {
  TMsgWin* win = Open();
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "a.cmd"));
  win->AddTransmissionEvent(Event(MsgError, 1, 1, 3, "a.cmd", "E"));
  TMsgItem* error = win->Tail();
  ASSERT_EQ(error, win->CurrentItem()) << "the selection followed the end";
  // The added events had set the flag. Cleared here, it shows that solving an error by itself
  // counts as a change to be saved.
  win->Modified(0);
  SendMessageA(win->Tree()->Handle(), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(1, error->solved);
  EXPECT_TRUE(win->Modified());
  SendMessageA(win->Tree()->Handle(), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(0, error->solved);
  win->Destroy();
}

TEST_F(MsgWindow, AMessageFileOpensIntoTheWindowAndItsErrorIsReported) {
  std::string folder = this->folder;
  ItemList list;
  FillEveryKind(list);
  std::string good = folder + "\\good.msg", bad = folder + "\\bad.msg";
  ASSERT_EQ(0, WriteMessageFile(good.c_str(), list.Head()));
  std::string bytes = ReadFileBytes(good);
  // Two bytes less cut the name of the last item, the user item, so five of the six can still be
  // read.
  bytes.resize(bytes.size() - 2);
  ASSERT_TRUE(WriteBytes(bad, bytes));
  TMsgWin::SetHost(nullptr);  // the frame's own answers
  ASSERT_EQ(1, frame->OpenMessageWindow(0, good.c_str()));
  ASSERT_NE(nullptr, ::MessageWindow);
  EXPECT_EQ(7, ::MessageWindow->Count()) << "six items and a node for the start";
  EXPECT_EQ(0, frame->OpenMessageWindow(0, bad.c_str()));
  ASSERT_NE(nullptr, ::MessageWindow);
  // Five items read before the fault and the start's node, then the report.
  TMsgItemUser* report = dynamic_cast<TMsgItemUser*>(::MessageWindow->Tail());
  ASSERT_NE(nullptr, report);
  EXPECT_EQ("Error reading file '" + bad + "'", report->text);
  // Five items, the start's node and the report make 7 again: the second open replaced the first
  // file's items, or there would be more.
  EXPECT_EQ(7, ::MessageWindow->Count());
}

TEST_F(MsgWindow, EnterOnAUserItemOpensItsSourceAtTheLine) {
  TFrameMsgWinHost frameHost(frame);
  TMsgWin::SetHost(&frameHost);
  TMsgWin* win = Open();
  std::string source = folder + "\\source.cmd";
  ASSERT_TRUE(WriteBytes(source, "ZQSP;\r\nZQSR;\r\nZQST;\r\n"));
  TMessageItem record = {source.c_str(), MsgSelect | (1u << 8), 3, "Check", "third line", nullptr, {0, 0}, 0};
  win->AddMessage(record);
  std::string missing = folder + "\\missing.cmd";
  // The record keeps only the pointer, so the string must outlive the AddMessage call. The rest of
  // the record is used again as it is.
  record.file = missing.c_str();
  win->AddMessage(record);
  ASSERT_EQ(win->Tail(), win->CurrentItem());
  win->DefaultAction();
  EXPECT_EQ(nullptr, frame->FindCmdFileWin(missing.c_str())) << "a missing file is not made";
  // No transmission was added, so the list has no node and its head is the first user item, whose
  // file exists.
  win->SetCurrentItem(win->Head());
  SendMessageA(win->Tree()->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  TCFWin* shown = frame->FindCmdFileWin(source.c_str());
  ASSERT_NE(nullptr, shown);
  EXPECT_EQ(2, shown->View()->CaretLine()) << "the item's line, counted from 1";
  // The window is destroyed while frameHost is still its host. The fixture's host is then put
  // back, because frameHost ends with this test and must not stay registered.
  win->Destroy();
  TMsgWin::SetHost(&host);
}

TEST(MessageOptions, DefaultsAndTheRecordsFields) {
  TFreshLists lists;
  MsgWinOptions options;
  LoadMsgWinOptions(options);
  EXPECT_EQ(63, options.shownKinds);
  // The stored and program-wide values are compared as plain numbers, so a changed default shows
  // here even if a constant changes with it.
  EXPECT_EQ(14, options.attributes);
  EXPECT_EQ(-1, options.windowState);
  EXPECT_EQ(1, options.viewTarget);
  EXPECT_EQ(0, options.saveAsText);
  EXPECT_STREQ("", options.lastFile);
  EXPECT_EQ(1, options.openAtStart);
  EXPECT_EQ(0, options.warnClearing);
  EXPECT_EQ(0, options.warnClosing);
  EXPECT_EQ(1, options.restoreMessages);
  EXPECT_EQ(1, options.mergeErrors);
  // The stored record's bytes by offset.
  options.openAtStart = 2;
  options.mergeErrors = 0;
  options.viewTarget = 3;
  TPropPlace::Desktop().Save(GUID_QV_MSGWIN_OPTIONS, 0, &options, sizeof options);
  unsigned char bytes[316];
  // Pins the size and layout of the record at 316 bytes. A field added, resized or moved would
  // make records already stored be read wrongly, and it would fail here or at one of the offsets
  // below.
  ASSERT_EQ(316u, TPropPlace::Desktop().Read(GUID_QV_MSGWIN_OPTIONS, 0, bytes, sizeof bytes));
  EXPECT_EQ(2, bytes[296]);
  EXPECT_EQ(0, bytes[312]);
  EXPECT_EQ(3, bytes[28]);
  EXPECT_EQ(1, bytes[308]);
}

// ------------------------------------------------------------ pictures

class MsgWindowPictures : public TShotCase, public MsgWindow {};

// The message window with items of every kind, taken by
// scripts/message-shots.sh.
TEST_F(MsgWindowPictures, DISABLED_Pictures) {
  // The DISABLED_ prefix keeps the test out of normal runs; it runs only when Google Test is told
  // to include disabled tests. This check then stops it unless pictures are being taken.
  ASSERT_TRUE(Shooting()) << "run by scripts/message-shots.sh";
  ShowWindow(frame->Handle(), SW_SHOWNORMAL);
  MoveWindow(frame->Handle(), 0, 0, 900, 560, TRUE);
  AttributesScope scope(MsgShowChannel | MsgShowType | MsgShowLine | MsgShowCause | MsgShowTime);
  TMsgWin* win = Open([](MsgWinOptions& o) {
    o.restoreMessages = 0;
    o.attributes = MsgShowChannel | MsgShowType | MsgShowLine | MsgShowCause | MsgShowTime;
  });
  ASSERT_NE(nullptr, win);
  win->AddTransmissionEvent(Event(MsgStart, 1, 1, 0, "C:\\cmd\\night.cmd"));
  win->AddTransmissionEvent(Event(MsgStart, 1, 2, 0, "C:\\cmd\\units.cmd"));
  win->AddTransmissionEvent(Event(MsgError, 1, 2, 4, "C:\\cmd\\units.cmd", "/*** NOT ACCEPTED ***/ (F12)"));
  win->AddTransmissionEvent(Event(MsgError, 1, 2, 7, "C:\\cmd\\units.cmd", "/*** UNIT NOT FOUND ***/"));
  // Solves the second error only, as it is the channel's last item. The first stays open, so the
  // picture has both marks and a node with an unsolved error.
  win->SetLastErrorSolved(1, 1);
  win->AddTransmissionEvent(Event(MsgStop, 1, 2, 9, "C:\\cmd\\units.cmd"));
  TMsgEvent skip = Event(MsgSkip, 1, 1, 12, "C:\\cmd\\night.cmd");
  skip.targetLine = 20;
  win->AddTransmissionEvent(skip);
  win->AddTransmissionEvent(Event(MsgSkip, 1, 1, 21, "C:\\cmd\\night.cmd"));
  win->AddTransmissionEvent(Event(MsgStop, 1, 1, 22, "C:\\cmd\\night.cmd"));
  win->AddTransmissionEvent(Event(MsgStart, 2, 1, 0, "C:\\cmd\\backup.cmd"));
  win->AddTransmissionEvent(Event(MsgError, 2, 1, 3, "C:\\cmd\\backup.cmd", "/*** DISK FULL ***/"));
  const char* names[] = {"Check", "Checked", "Note", "Question", "Warning"};
  const char* texts[] = {"Parameter missing", "Syntax fixed", "3 lines skipped", "Run the backup now?",
                         "100% of the disk in use"};
  for (int icon = 1; icon <= 5; ++icon) {
    // The icon kind goes into the second byte of the flags, so icons 1 to 5 give the five marks.
    // Only the first message has a cause; the others pass null.
    TMessageItem record = {"C:\\cmd\\night.cmd", (unsigned)icon << 8, icon + 2, names[icon - 1], texts[icon - 1],
                           icon == 1 ? "ZQSP:A=1;" : nullptr, {0, 0}, 0};
    win->AddMessage(record);
  }
  ShowWindow(win->Handle(), SW_SHOWMAXIMIZED);
  win->FindError(1);
  TShotCase::Paint(frame->Handle());
  Settle();
  EXPECT_TRUE(Shot(frame->Handle(), "message-window"));
}
