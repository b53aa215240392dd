// The recent-file list of a profile section: newest first, a path of any
// case once, the size kept; read and written under the section's entries;
// shown in a menu in place of its "Empty" item, which stays, disabled,
// while the list is empty; long paths shortened to the display length.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "winfw.h"

namespace {

// Gives an empty text for an item without one, such as a separator, and cuts a text off at 255
// characters.
std::string MenuText(HMENU menu, int index) {
  char text[256] = "";
  GetMenuStringA(menu, index, text, sizeof text, MF_BYPOSITION);
  return text;
}

TEST(RecentFileList, AddMovesFirstAndKeepsTheSize) {
  CRecentFileList list(100, "MRU", "File%d", 3);
  list.Add("C:\\a.chn");
  list.Add("C:\\b.chn");
  list.Add("c:\\A.CHN");
  // The third Add matched the first path, so the list holds two entries, and the spelling kept is
  // the newer one.
  ASSERT_EQ(2, list.GetSize());
  EXPECT_STREQ("c:\\A.CHN", list[0]) << "the same file in another case moves first";
  EXPECT_STREQ("C:\\b.chn", list[1]);
  list.Add("C:\\c.chn");
  list.Add("C:\\d.chn");
  // With room for three, adding c and d to A, b gives d, c, A, and b drops off the end.
  ASSERT_EQ(3, list.GetSize());
  EXPECT_STREQ("C:\\d.chn", list[0]);
  EXPECT_STREQ("c:\\A.CHN", list[2]) << "the oldest went";
  list.Add("");
  list.Add(nullptr);
  // Neither an empty nor a null path becomes an entry or pushes one out.
  EXPECT_EQ(3, list.GetSize());
  list.Remove(1);
  EXPECT_EQ(2, list.GetSize());
  // Removing c from the middle moves the later entry up by one.
  EXPECT_STREQ("c:\\A.CHN", list[1]);
}

TEST(RecentFileList, ReadAndWriteTheSectionsEntries) {
  CWinApp app("WfRecentTest");
  // Clears the whole section first, so that entries left by an earlier run cannot be read as this
  // test's own.
  app.WriteProfileString("MRU", nullptr, nullptr);
  app.WriteProfileString("MRU", "File1", "C:\\one.chn");
  app.WriteProfileString("MRU", "File3", "C:\\three.chn");
  app.WriteProfileString("MRU", "File6", "C:\\six.chn");
  CRecentFileList list(100, "MRU", "File%d", 5);
  list.ReadList(&app);
  ASSERT_EQ(2, list.GetSize()) << "File1 to File5, the gaps closed";
  EXPECT_STREQ("C:\\one.chn", list[0]);
  EXPECT_STREQ("C:\\three.chn", list[1]);
  list.Add("C:\\new.chn");
  // Writes the list under consecutive numbers from 1, so "three" stays at File3 only because "new"
  // and "one" now come before it.
  list.WriteList(&app);
  EXPECT_STREQ("C:\\new.chn", app.GetProfileString("MRU", "File1"));
  EXPECT_STREQ("C:\\one.chn", app.GetProfileString("MRU", "File2"));
  EXPECT_STREQ("C:\\three.chn", app.GetProfileString("MRU", "File3"));
  EXPECT_STREQ("", app.GetProfileString("MRU", "File4", ""));
  EXPECT_STREQ("C:\\six.chn", app.GetProfileString("MRU", "File6")) << "beyond the list's entries";
  app.WriteProfileString("MRU", nullptr, nullptr);
}

TEST(RecentFileList, DisplayNamesKeepTheFileAndWholeFolders) {
  struct Case {
    const char* path;
    int length;
    const char* shown;
  } cases[] = {
      {"C:\\chn\\exch1.chn", 30, "C:\\chn\\exch1.chn"},
      {"C:\\channels\\north\\harbour\\exch1.chn", 30, "C:\\...\\north\\harbour\\exch1.chn"},
      {"C:\\channels\\north\\harbour\\exch1.chn", 25, "C:\\...\\harbour\\exch1.chn"},
      {"C:\\channels\\north\\harbour\\exch1.chn", 20, "C:\\...\\exch1.chn"},
      {"C:\\channels\\a_very_long_channel_name.chn", 20, "a_very_long_channel_"},
      {"\\\\server\\share\\folder\\exch1.chn", 28, "\\\\server\\share\\...\\exch1.chn"},
      {"exch1.chn", 5, "exch1"},
  };
  // The length counts the whole shown text: "C:\...\north\harbour\exch1.chn" has exactly 30
  // characters and fits 30. At 25 the folder north goes too, leaving 24. When even the root, the
  // dots and the file name are too long, the file name stands alone, cut to the length.
  for (const Case& c : cases) EXPECT_STREQ(c.shown, CRecentFileList::Abbreviate(c.path, c.length)) << c.path;
}

TEST(RecentFileList, MenuShowsTheEntriesInPlaceOfEmpty) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 10, "&Open...");
  AppendMenuA(menu, MF_STRING, 100, "Empty");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 11, "E&xit");
  CRecentFileList list(100, "MRU", "File%d", 5, 30);
  auto update = [&] {
    CCmdUI ui;
    ui.m_nID = 100;
    ui.m_hMenu = menu;
    // The position is looked up anew on each update, because UpdateMenu is given the place of the
    // item with the list's first id.
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      if (GetMenuItemID(menu, i) == 100) ui.m_nIndex = i;
    list.UpdateMenu(&ui);
  };
  update();
  ASSERT_EQ(4, GetMenuItemCount(menu));
  EXPECT_EQ("Empty", MenuText(menu, 1));
  EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED) << "no entry: disabled";
  list.Add("C:\\b.chn");
  list.Add("C:\\channels\\north\\harbour\\exchange1.chn");
  update();
  // Two entries took the place of the one "Empty" item, so four items became five.
  ASSERT_EQ(5, GetMenuItemCount(menu));
  // With north the path would have 34 characters, over the limit of 30; without it there are 28.
  // The number in front is not counted in the length.
  EXPECT_EQ("&1 C:\\...\\harbour\\exchange1.chn", MenuText(menu, 1));
  EXPECT_EQ(100u, GetMenuItemID(menu, 1));
  EXPECT_EQ("&2 C:\\b.chn", MenuText(menu, 2));
  // The ids count up from the list's first id, so the second entry has 101.
  EXPECT_EQ(101u, GetMenuItemID(menu, 2));
  EXPECT_FALSE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_EQ("E&xit", MenuText(menu, 4));
  // Emptied again, "Empty" comes back.
  list.Remove(0);
  // Index 0 again, because the first removal moved the remaining entry there.
  list.Remove(0);
  update();
  ASSERT_EQ(4, GetMenuItemCount(menu));
  EXPECT_EQ("Empty", MenuText(menu, 1));
  DestroyMenu(menu);
}

}  // namespace
