// The object lists: order of adding, searches by name and number, and who
// destroys the items, owning and not, with an item that counts its lives.
#include <gtest/gtest.h>

#include "objlist.h"
#include "printrec.h"

namespace {

// Puts small items into CObjList and CObjRefList and reads them back by index, name and number to
// pin down order, lookup and ownership. TCounted raises g_alive when built and lowers it when
// destroyed, so the counter shows whether a list destroyed an item or only unlinked it. The two
// ownership tests reset it first, since the tests share it. Items given to CObjList come from new
// and are left to the list; those given to CObjRefList live on the stack.
int g_alive = 0;

class TCounted : public CData {
 public:
  TCounted(const char* name, uint32_t key) : m_name(name), m_key(key) { ++g_alive; }
  ~TCounted() override { --g_alive; }
  bool MatchesKey(uint32_t key) const override { return key == m_key; }
  bool MatchesName(const KqString& name) const override { return m_name == name; }
  KqString m_name;
  uint32_t m_key;
};

// The cast is unchecked, so this works only for lists that hold nothing but TCounted. A missing or
// null item gives nullptr, which EXPECT_STREQ reports as a mismatch instead of crashing.
const char* NameAt(const CObjListBase& list, int i) {
  CData* item = list.GetAt(i);
  return item ? static_cast<TCounted*>(item)->m_name.Text() : nullptr;
}

TEST(ObjList, HeadAndTailOrder) {
  CObjList heads, tails;
  for (const char* n : {"a", "b", "c"}) {
    ASSERT_TRUE(heads.AddHead(new TCounted(n, 0)));
    ASSERT_TRUE(tails.AddTail(new TCounted(n, 0)));
  }
  ASSERT_EQ(3, heads.GetCount());
  const char* reversed[] = {"c", "b", "a"};
  const char* added[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(reversed[i], NameAt(heads, i)) << i;
    EXPECT_STREQ(added[i], NameAt(tails, i)) << i;
  }
  EXPECT_EQ(nullptr, heads.GetAt(3));
  EXPECT_EQ(nullptr, heads.GetAt(-1));
  CObjList empty;
  EXPECT_EQ(nullptr, empty.GetAt(0));
  EXPECT_EQ(0, empty.GetCount());
}

TEST(ObjList, SearchesByNameAndNumber) {
  CObjList list;
  list.AddTail(new TCounted("one", 11));
  list.AddTail(new TCounted("two", 22));
  list.AddTail(new TCounted("two", 33));
  struct Case {
    const char* name;
    int index;
  } cases[] = {{"one", 0}, {"two", 1}, {"TWO", -1}, {"tw", -1}, {"", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.index, list.IndexOfName(c.name)) << c.name;
    // The expected pointer comes from the expected index, so for "two" both searches must stop at
    // the item with key 22, not the later one with key 33.
    EXPECT_EQ(c.index < 0 ? nullptr : list.GetAt(c.index), list.FindByName(c.name)) << c.name;
  }
  // The second "two" is out of reach by name but still found by its number.
  EXPECT_EQ(2, list.IndexOfId(33));
  EXPECT_EQ(list.GetAt(1), list.FindById(22));
  EXPECT_EQ(-1, list.IndexOfId(44));
  EXPECT_EQ(nullptr, list.FindById(44));
}

TEST(ObjList, OwningListDestroysWhatItRemoves) {
  g_alive = 0;
  {
    CObjList list;
    list.AddTail(new TCounted("x", 1));
    list.AddTail(new TCounted("x", 2));
    list.AddTail(new TCounted("y", 3));
    EXPECT_EQ(3, g_alive);
    EXPECT_TRUE(list.RemoveByName("x"));
    EXPECT_EQ(2, g_alive);
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ(2u, static_cast<TCounted*>(list.GetAt(0))->m_key) << "the first of two equal names goes";
    EXPECT_FALSE(list.RemoveByName("z"));
    EXPECT_TRUE(list.RemoveByName("y"));
    EXPECT_EQ(nullptr, list.GetAt(1));
    // The list holds only "x" here; "w" goes in front and moves it from index 0 to 1.
    EXPECT_TRUE(list.AddHead(new TCounted("w", 4))) << "links again after a removal at the end";
    EXPECT_STREQ("x", NameAt(list, 1));
  }
  EXPECT_EQ(0, g_alive) << "the list's end destroys its items";
  CObjList list;
  list.AddTail(new TCounted("a", 1));
  list.AddTail(new TCounted("b", 2));
  list.RemoveAll();
  // Read while the list still exists, so RemoveAll and not the destructor must have destroyed both
  // items.
  EXPECT_EQ(0, g_alive);
  EXPECT_EQ(0, list.GetCount());
  EXPECT_EQ(nullptr, list.GetAt(0));
}

TEST(ObjList, NonOwningListUnlinksOnlyAndSkipsNulls) {
  g_alive = 0;
  TCounted a("a", 1), b("b", 2);
  {
    CObjRefList list;
    list.AddTail(nullptr);
    list.AddTail(&a);
    list.AddTail(&b);
    EXPECT_EQ(1, list.IndexOfName("a")) << "a null item is skipped";
    EXPECT_EQ(2, list.IndexOfId(2));
    // Leaves the null and b: the count drops from 3 to 2 while both objects stay alive.
    EXPECT_TRUE(list.RemoveByName("a"));
    EXPECT_EQ(2, g_alive);
    EXPECT_EQ(2, list.GetCount());
    list.RemoveAll();
    EXPECT_EQ(0, list.GetCount());
    // Gives the list's destructor an item that it must leave alone.
    list.AddTail(&b);
  }
  EXPECT_EQ(2, g_alive) << "nor does the list's end destroy them";
}

TEST(ObjList, AttributeRecordsAreNeverFoundByName) {
  CObjList list;
  CFileAttrRecord* attr = new CFileAttrRecord;
  attr->m_fileType = "ABC";
  attr->m_fileClass = "ABC";
  list.AddTail(attr);
  CVolumeRecord* volume = new CVolumeRecord;
  volume->m_volume = "ABC";
  list.AddTail(volume);
  list.AddTail(new CNameRecord("ABC"));
  // Indexes 0 and 1 hold records with "ABC" in other fields, and the search has to pass over them.
  EXPECT_EQ(2, list.IndexOfName("ABC")) << "only the name record answers";
  EXPECT_EQ(-1, list.IndexOfId(0));
}

}  // namespace
