// The VCL-shaped classes: string lists with name=value entries, the object
// lists, conversions and dates, and the exception box.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pxtest_answer.h"
#include "vclfw.h"

// An entry without "=" has no name: Names gives an empty string for it and IndexOfName passes over
// it, though IndexOf still finds the whole line.
TEST(StringList, NameValueEntries) {
  TStringList list;
  list.Add("Class=2");
  list.Add("plain line");
  list.Add("Slogan=A=B");
  list.Add("empty=");
  EXPECT_EQ("Class", list.Names(0));
  EXPECT_EQ("", list.Names(1));
  EXPECT_EQ("A=B", list.Values("slogan"));  // names without case, the first "=" splits
  EXPECT_EQ("", list.Values("missing"));
  EXPECT_EQ(3, list.IndexOfName("EMPTY"));
  EXPECT_EQ(-1, list.IndexOfName("plain line"));
  // The whole entry is rewritten, name included, so "Class=2" becomes "class=5" in the same place.
  list.SetValue("class", "5");
  EXPECT_EQ("class=5", list[0]);
  list.SetValue("New", "x");
  EXPECT_EQ("New=x", list[4]);
  // An empty value removes the entry, taking the count from 5 back to 4; "empty=" above stays
  // because it was added as a whole line.
  list.SetValue("New", "");
  EXPECT_EQ(4, list.Count());
  EXPECT_EQ(1, list.IndexOf("PLAIN LINE"));
}

TEST(StringList, TextSplitsAtEveryLineEnd) {
  // A CR and LF together end one line, but each lone CR ends its own, so "a\r\rb" has an empty
  // line in the middle. A line end at the very end of the text starts no further line.
  struct Row {
    const char* text;
    int count;
    const char* last;
  } rows[] = {{"a\r\nb\r\n", 2, "b"}, {"a\nb", 2, "b"}, {"a\r\rb", 3, "b"}, {"", 0, ""}, {"\r\n", 1, ""}};
  for (const Row& row : rows) {
    TStringList list;
    list.SetText(row.text);
    ASSERT_EQ(row.count, list.Count()) << row.text;
    if (row.count) {
      EXPECT_EQ(row.last, list[row.count - 1]) << row.text;
    }
  }
  TStringList list;
  list.SetText("x\ny");
  // Whatever line ends came in, Text writes CR LF after every line, the last one too.
  EXPECT_EQ("x\r\ny\r\n", list.Text());
}

TEST(StringList, IndexOutsideRaisesListError) {
  TStringList list;
  EXPECT_THROW(list.Strings(0), EListError);
  EXPECT_THROW(list.Delete(-1), EListError);
  list.Add("a");
  EXPECT_THROW(list.Insert(2, "b"), EListError);
}

// Counts its living instances in the caller's variable, which must outlive them because the
// destructor writes to it.
struct TCounted : TObject {
  explicit TCounted(int& alive, int key = 0) : alive(alive), key(key) { ++alive; }
  ~TCounted() override { --alive; }
  int& alive;
  int key;
};

TEST(ObjectList, OwningListFreesWhatItLoses) {
  int alive = 0;
  {
    TObjectList list;
    TCounted* a = new TCounted(alive);
    list.Add(a);
    list.Add(new TCounted(alive));
    list.Add(new TCounted(alive));
    // The result is the index the object had; the object itself is freed, which brings alive from
    // 3 to 2.
    EXPECT_EQ(0, list.Remove(a));
    EXPECT_EQ(2, alive);
    list.Delete(0);
    EXPECT_EQ(1, alive);
    TObject* kept = list.Items(0);
    // Extract takes the object out without freeing it, so the caller owns it from here and deletes
    // it below.
    EXPECT_EQ(kept, list.Extract(kept));
    EXPECT_EQ(1, alive);
    delete kept;
    // Left in the list on purpose: the list's destructor has to free it at the end of the block.
    list.Add(new TCounted(alive));
  }
  EXPECT_EQ(0, alive);
  TCounted stays(alive);
  {
    // Constructed with false the list does not own its entries; freeing stays, a local variable,
    // would be an error.
    TObjectList borrowed(false);
    borrowed.Add(&stays);
  }
  EXPECT_EQ(1, alive);
}

TEST(ObjectList, SortKeepsEqualEntriesInOrder) {
  // Declared before the list so that it is destroyed after it; the list's destructor still counts
  // down in it.
  int alive = 0;
  TObjectList list;
  int keys[] = {3, 1, 3, 2, 1};
  for (int key : keys) list.Add(new TCounted(alive, key));
  // The first of the two 3s. After sorting, 1, 1 and 2 take places 0 to 2, so it must stand at 3,
  // ahead of the 3 added later.
  TObject* firstThree = list.Items(0);
  list.Sort([](void* a, void* b) { return static_cast<TCounted*>(a)->key - static_cast<TCounted*>(b)->key; });
  std::string order;
  for (int i = 0; i < list.Count(); ++i) order += std::to_string(static_cast<TCounted*>(list.Items(i))->key);
  EXPECT_EQ("11233", order);
  EXPECT_EQ(firstThree, list.Items(3));
}

TEST(SysUtils, Integers) {
  struct Row {
    const char* text;
    bool ok;
    int value;
  } rows[] = {{"12", true, 12}, {"-13", true, -13}, {"+4", true, 4}, {" 7 ", true, 7}, {"", false, 0},
              {"12a", false, 0}, {"-", false, 0}, {"99999999999", false, 0}, {"0x10", false, 0}};
  for (const Row& row : rows) {
    int value = 0;
    EXPECT_EQ(row.ok, TryStrToInt(row.text, value)) << row.text;
    if (row.ok) {
      EXPECT_EQ(row.value, value) << row.text;
    } else {
      EXPECT_THROW(StrToInt(row.text), EConvertError) << row.text;
    }
  }
}

TEST(SysUtils, DatesRoundTrip) {
  TDateTime t = EncodeDate(1900, 1, 1);
  // Dates are counted in days from 1899-12-30, which puts 1900-01-01 at 2; the time of day is the
  // fraction, so a date and a time can be added.
  EXPECT_DOUBLE_EQ(2.0, t);
  t = EncodeDate(2080, 1, 1) + EncodeTime(23, 59, 0, 0);
  EXPECT_EQ("2080-01-01 23:59:00", DateTimeToIsoText(t));
  EXPECT_THROW(EncodeDate(2021, 2, 30), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_EQ("2026-12-24 15:30:05", DateTimeToIsoText(StrToDateTime("2026-12-24 15:30:05")));
  EXPECT_THROW(StrToDateTime("no date"), EConvertError);
  EXPECT_THROW(StrToDateTime(""), EConvertError);
}

TEST(SysUtils, TrimAndCompare) {
  EXPECT_EQ("LOGGED OFF", Trim("\t LOGGED OFF \r"));
  EXPECT_TRUE(AnsiSameText("Raw", "RAW"));
  EXPECT_FALSE(AnsiSameStr("Raw", "RAW"));
  EXPECT_TRUE(AnsiSameStr("ALARM", "ALARM"));
}

TEST(SysUtils, ExceptionBoxShowsTheMessage) {
  DialogAnswerer answerer({{IDOK, ""}}, IDCANCEL, "alarm test");
  int result = ShowException(Exception("AAlarmClasses not assigned"), nullptr, "alarm test");
  EXPECT_EQ(IDOK, result);
  ASSERT_EQ(1u, answerer.Used());
  // The message was given without a full stop; the box adds it.
  EXPECT_NE(std::string::npos, answerer.Texts()[0].find("AAlarmClasses not assigned.")) << answerer.Texts()[0];
}
