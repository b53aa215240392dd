// The log, console and alarm list views on a channel fed as the maintainer
// would feed it; rows are drawn into the view's memory bitmap and read back
// by colour.
#include <gtest/gtest.h>

#include "alarmlist.h"
#include "colours.h"
#include "datetext.h"
#include "logviews.h"
#include "viewfixture.h"

namespace {

typedef std::vector<int> Numbers_;

TEST_F(ViewTest, TheConsolePaneFollowsAndStartsAgainAfterATrim) {
  TTabSheet* page = pages.AddPage("Console");
  TMemo* pane = new TMemo(page);
  TViewConsole console(pane, channel.get());
  for (int i = 0; i < kConsoleLines; ++i) channel->ConsoleLines().Add("line " + std::to_string(i));
  Send(WM_USER + 6, 0, (LPARAM)Texts({"line 2500"}));
  channel->NotificationTick();
  ASSERT_EQ(kConsoleLines + 1, pane->LineCount()) << "the missing lines appended";
  Send(WM_USER + 6, 0, (LPARAM)Texts({"pushed"}));
  channel->NotificationTick();
  ASSERT_EQ(1876, pane->LineCount()) << "the trimmed list replaced the pane";
  EXPECT_EQ("line 626", pane->Lines()[0]);
  EXPECT_EQ("pushed", pane->Lines()[1875]);
  // Checks the control's own text as well as its line list: position 0 means that nothing of the
  // old contents was left in front of the first kept line.
  EXPECT_EQ(0u, pane->ControlText().find("line 626\r\n"));
  Send(WM_USER + 6, 0, (LPARAM)Texts({"more"}));
  channel->NotificationTick();
  EXPECT_EQ(1877, pane->LineCount()) << "appended";
  // The list's text ends each line with a line break and the pane's does not end with one, so a
  // break is added before the two are compared.
  EXPECT_EQ(channel->ConsoleLines().Text(), pane->ControlText() + "\r\n");
  // With 1877 lines in the pane, a first visible line above 1800 is reached only when the view has
  // scrolled down after appending.
  EXPECT_GT(pane->FirstVisibleLine(), 1800) << "scrolled to the end";
}

TEST_F(ViewTest, RebindingShowsTheOtherChannelsLinesFromTheStart) {
  TTabSheet* logPage = pages.AddPage("Log");
  // The tab is hidden first, so that finding it visible further down proves that the log view
  // itself showed it.
  logPage->SetTabVisible(false);
  TMemo* logPane = new TMemo(logPage);
  TMemo* consolePane = new TMemo(pages.AddPage("Console"));
  channel->ConsoleLines().Add("first channel");
  TViewChannelLog log(logPane, logPage, channel.get());
  TViewConsole console(consolePane, channel.get());
  EXPECT_TRUE(logPage->TabVisible()) << "the Log page shows when refreshed";
  TChannel other(settings.get(), &errors);
  other.ConsoleLines().Add("second A");
  other.ConsoleLines().Add("second B");
  other.LogLines().Add("log of the second");
  console.SetChannel(&other);
  log.SetChannel(&other);
  EXPECT_EQ("second A\r\nsecond B", consolePane->ControlText());
  EXPECT_EQ("log of the second", logPane->ControlText());
  // This goes to the first channel, which neither view is bound to any more. The console pane must
  // keep the two lines of the second channel.
  Send(WM_USER + 6, 0, (LPARAM)Texts({"not shown"}));
  channel->NotificationTick();
  EXPECT_EQ(2, consolePane->LineCount()) << "the first channel no longer reaches the view";
  // The second channel is declared after the views and so is destroyed before them. Unbinding here
  // keeps the views from holding a channel that no longer exists.
  console.SetChannel(nullptr);
  log.SetChannel(nullptr);
}

// Adds to the page fixture what alarm rows need: class and category names to translate the alarms'
// indexes, and a connected channel, since the state decides the colours. The base SetUp runs first
// because it gives the page control its size.
class AlarmListTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    Exchange();
    State(CHANNEL_CONNECTED);
  }
  // Reads one column from top to bottom. Column 0 is the item's caption and the others are its
  // subitems, shifted by one: column 2, the alarm number, is SubItems[1].
  std::vector<AnsiString> Column(const TViewAlarmList& view, int column) {
    std::vector<AnsiString> texts;
    TListView* list = view.ListView();
    for (int i = 0; i < list->Count(); ++i)
      texts.push_back(column ? list->Item(i)->SubItems[column - 1] : list->Item(i)->Caption);
    return texts;
  }
};

// Follows two views on one channel, each taking only its own list. The expected texts come from
// the indexes given to Alarm: class 0 and category 1 read "A1" and "EXT", class 1 and category 2
// read "A2" and "POW", and category 0 is the default, "APT".
TEST_F(AlarmListTest, RowsCaptionsAndTheFullPagesTab) {
  TViewActiveAlarmList active(AlarmPage("x"), settings.get());
  TViewFullAlarmList full(AlarmPage("y"), settings.get());
  // The page name is a placeholder until a channel is set; the caption checked below comes with
  // SetChannel.
  EXPECT_EQ("not initialized", active.PageName());
  active.SetChannel(channel.get());
  full.SetChannel(channel.get());
  EXPECT_EQ("Active", active.Page()->Caption());
  EXPECT_TRUE(active.Page()->TabVisible());
  EXPECT_FALSE(full.Page()->TabVisible()) << "empty";
  TAlarm* unnumbered = Alarm(-1, 1, ALARM_NEW, 2);
  // Three alarms go to the active list and one to the full list, which gives the counts 3 and 1 in
  // the captions. The number -1 is shown as "XXX".
  Merge({Alarm(17, 0, ALARM_NEW, 1), unnumbered, Alarm(5, 2), FullListAlarm(40, 0)});
  channel->NotificationTick();
  EXPECT_EQ("Active [3]", active.Page()->Caption());
  EXPECT_EQ("Full Alarm List [1]", full.Page()->Caption());
  EXPECT_TRUE(full.Page()->TabVisible());
  EXPECT_EQ((std::vector<AnsiString>{"A1", "A2", "A3"}), Column(active, 0));
  EXPECT_EQ((std::vector<AnsiString>{"EXT", "POW", "APT"}), Column(active, 1));
  EXPECT_EQ((std::vector<AnsiString>{"17", "XXX", "5"}), Column(active, 2));
  EXPECT_EQ(DateToStr(unnumbered->Time) + " " + FormatHourMinute(unnumbered->Time), Column(active, 3)[1]);
  EXPECT_EQ(unnumbered->GetSloganLine(), Column(active, 4)[1]);
  // By number: the unnumbered alarm sorts below 0.
  active.ColumnClick(2);
  EXPECT_EQ((std::vector<AnsiString>{"XXX", "5", "17"}), Column(active, 2));
  // Emptied, the Full tab hides and the caption drops its count.
  channel->ClearFull();
  channel->NotificationTick();
  EXPECT_FALSE(full.Page()->TabVisible());
  EXPECT_EQ("Full Alarm List", full.Page()->Caption());
  // The three active alarms are still listed, so only the setting can take the count away. The
  // notification makes the view work out its caption again.
  settings->SetBool(SETTINGS_DISPLAY, "ShowAlarmListCount", false);
  channel->Notify(CHANNEL_LISTS);
  EXPECT_EQ("Active", active.Page()->Caption());
}

// Alarms 1 and 2 share 24 December 10:00 with classes 2 and 0, alarm 3 is two hours later and
// alarm 4 a day earlier. Oldest first this gives 4, 2, 1, 3, where 2 precedes 1 by its lower
// class. Reversing turns the times round but not the tie, hence 3, 2, 1, 4 and not 3, 1, 2, 4.
TEST_F(AlarmListTest, SortingTwiceOnTimeListsTheNewestFirstAndTiesByClass) {
  TViewActiveAlarmList view(AlarmPage("Active"), settings.get());
  view.SetChannel(channel.get());
  TAlarm* a = Alarm(1, 2);
  TAlarm* b = Alarm(2, 0);
  TAlarm* c = Alarm(3, 1);
  TAlarm* d = Alarm(4, 4);
  a->Time = b->Time = EncodeDate(2026, 12, 24) + EncodeTime(10, 0, 0, 0);
  c->Time = EncodeDate(2026, 12, 24) + EncodeTime(12, 0, 0, 0);
  d->Time = EncodeDate(2026, 12, 23);
  Merge({a, b, c, d});
  channel->NotificationTick();
  int timeColumn = 3;
  view.ColumnClick(timeColumn);
  EXPECT_EQ((std::vector<AnsiString>{"4", "2", "1", "3"}), Column(view, 2)) << "oldest first, ties by class";
  view.ColumnClick(timeColumn);
  EXPECT_TRUE(view.Reverse());
  EXPECT_EQ((std::vector<AnsiString>{"3", "2", "1", "4"}), Column(view, 2)) << "newest first, ties still by class";
  // Another column starts in ascending order again, whatever the direction before. By class index
  // 0, 1, 2, 4 the alarms are 2, 3, 1, 4.
  view.ColumnClick(0);
  EXPECT_FALSE(view.Reverse());
  EXPECT_EQ((std::vector<AnsiString>{"2", "3", "1", "4"}), Column(view, 2));
}

TEST_F(AlarmListTest, RowsAreDrawnInTheClassColoursPaleWhenDisconnected) {
  TViewActiveAlarmList view(AlarmPage("Active"), settings.get());
  view.SetChannel(channel.get());
  Merge({Alarm(1, 0), Alarm(2, 3)});
  channel->NotificationTick();
  TListView* list = view.ListView();
  int first = list->ColumnWidth(0);
  // The row reaches 50 pixels past the second column, so the probe at its right end also covers
  // the part behind that column.
  RECT row = {0, 0, first + list->ColumnWidth(1) + 50, 16};
  // Each entry gives the channel state, the row and its selection, then the colour of the first
  // cell and that of the remaining columns. Selection darkens the class colour on a connected
  // channel, but on a stopped one it turns the pale colour into the full one.
  struct Row {
    int state, index;
    bool selected;
    COLORREF cell, rest;
  } rows[] = {
      {CHANNEL_CONNECTED, 0, false, RGB(255, 0, 0), SystemColour(COLOR_WINDOW)},
      {CHANNEL_CONNECTED, 0, true, RGB(192, 0, 0), SystemColour(COLOR_HIGHLIGHT)},
      {CHANNEL_CONNECTED, 1, false, RGB(51, 153, 204), SystemColour(COLOR_WINDOW)},
      {CHANNEL_STOPPED, 0, false, RGB(208, 176, 176), SystemColour(COLOR_WINDOW)},
      {CHANNEL_STOPPED, 0, true, RGB(255, 0, 0), SystemColour(COLOR_HIGHLIGHT)},
      {CHANNEL_ERROR, 1, false, RGB(160, 192, 208), SystemColour(COLOR_WINDOW)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("state " + std::to_string(r.state) + " row " + std::to_string(r.index) +
                 (r.selected ? " selected" : ""));
    State(r.state);
    // Without a device context the row is drawn only into the view's bitmap, which the probes
    // below read. They lie just inside the corners of the first cell and just beyond its right
    // edge, so a cell one column too wide or too narrow shows up.
    view.DrawAlarmRow(nullptr, r.index, row, r.selected);
    EXPECT_EQ(r.cell, view.RowBitmap().Pixel(1, 1));
    EXPECT_EQ(r.cell, view.RowBitmap().Pixel(first - 1, 14));
    EXPECT_EQ(r.rest, view.RowBitmap().Pixel(first + 1, 1));
    EXPECT_EQ(r.rest, view.RowBitmap().Pixel(row.right - 1, 14));
    COLORREF text = SystemColour(r.state == CHANNEL_CONNECTED ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    EXPECT_EQ(text, list->FontColour);
    EXPECT_EQ(text, view.Pane()->FontColour);
  }
  // Drawn into a device context at the row's place.
  TBitmap target;
  target.SetSize(row.right, 40);
  view.DrawAlarmRow(target.Canvas().Handle(), 0, RECT{0, 20, row.right, 36}, false);
  EXPECT_EQ(RGB(208, 176, 176), target.Pixel(2, 21)) << "class 1, pale: the channel is in error";
  EXPECT_EQ(SystemColour(COLOR_WINDOW), target.Pixel(first + 2, 35));
  EXPECT_EQ(RGB(0, 0, 0), target.Pixel(2, 10)) << "nothing drawn above the row";
}

TEST_F(AlarmListTest, SelectionDetailsAndAcknowledging) {
  TViewActiveAlarmList active(AlarmPage("Active"), settings.get());
  TViewAcknowledgedAlarmList acknowledged(AlarmPage("Acknowledged"), settings.get());
  active.SetChannel(channel.get());
  acknowledged.SetChannel(channel.get());
  EXPECT_FALSE(active.Acknowledge()) << "nothing selected";
  TAlarm* one = Alarm(1, 0);
  one->RawFirstLine = "*** ALARM 1";
  Merge({one, Alarm(2, 0), Alarm(3, 1)});
  channel->NotificationTick();
  EXPECT_EQ(0, active.ListView()->SelectedIndex()) << "the first row is selected";
  EXPECT_EQ("*** ALARM 1\r\nA1/APT\r\nALARM 1\r\nSLOGAN 1", active.Pane()->ControlText());
  // Row 0 is still selected from the first fill, so rows 0 and 2 are now selected together.
  // Acknowledging therefore takes alarms 1 and 3 and leaves 2.
  active.ListView()->SetSelected(2, true);
  active.ShowAlarmDetails();
  ASSERT_TRUE(active.Acknowledge());
  EXPECT_EQ((Numbers_{2}), Numbers(channel->ActiveAlarms()));
  EXPECT_EQ((Numbers_{1, 3}), Numbers(channel->AcknowledgedAlarms())) << "top to bottom";
  EXPECT_EQ((std::vector<AnsiString>{"1", "3"}), Column(acknowledged, 2));
  EXPECT_EQ("Acknowledged [2]", acknowledged.Page()->Caption());
  // The selected row stays selected over a rebuild.
  acknowledged.ListView()->SetSelected(0, false);
  acknowledged.ListView()->SetSelected(1, true);
  channel->Notify(CHANNEL_LISTS);
  EXPECT_EQ(1, acknowledged.ListView()->SelectedIndex());
  // The acknowledged list holds 1 and 3. Taken from the bottom, 3 goes back first and 1 after it,
  // both behind alarm 2, which gives 2, 3, 1.
  acknowledged.ListView()->SelectAll();
  ASSERT_TRUE(acknowledged.Unacknowledge());
  EXPECT_EQ((Numbers_{2, 3, 1}), Numbers(channel->ActiveAlarms())) << "bottom to top";
  EXPECT_FALSE(active.ViewOPI()) << "no browser for this channel";
}

TEST_F(AlarmListTest, ColumnWidthsAreStoredAndPagesMustHoldOneOfEach) {
  settings->SetAlarmListColWidth(1, 77);
  {
    // The inner block ends the life of both views before the stored width of column 2 is read back
    // from the settings.
    TViewActiveAlarmList view(AlarmPage("Active"), settings.get());
    EXPECT_EQ(77, view.ListView()->ColumnWidth(1));
    EXPECT_EQ(4000, view.ListView()->ColumnWidth(4));
    view.ListView()->SetColumnWidth(2, 55);
    TViewCeasedAlarmList other(AlarmPage("Ceased"), settings.get());
    other.TakeColumnWidths(view);
    EXPECT_EQ(55, other.ListView()->ColumnWidth(2));
    // The pane handed over belongs to the other view's page, and the call is expected to refuse
    // it.
    EXPECT_THROW(other.TakeHeight(view.Pane()), Exception);
  }
  EXPECT_EQ(55, settings->GetAlarmListColWidth(2));
  TTabSheet* twoMemos = AlarmPage("two");
  new TMemo(twoMemos);
  try {
    TViewActiveAlarmList view(twoMemos, settings.get());
    // Reached only when the constructor accepts a page with two memos, which has to count as a
    // failure.
    ADD_FAILURE();
  } catch (const Exception& error) {
    EXPECT_EQ("Expects only one Memo in this tab sheet", error.Message);
  }
  TTabSheet* bare = pages.AddPage("bare");
  TViewAcknowledgedAlarmList view(bare, settings.get());
  view.SetChannel(channel.get());
  EXPECT_EQ("Acknowledged", bare->Caption()) << "without a list or pane only the caption is set";
  // The same page was accepted by the derived view above; here it is the value 4 that makes the
  // base constructor throw.
  EXPECT_THROW(TViewAlarmList(bare, 4, settings.get()), Exception);
}

TEST_F(AlarmListTest, AStreamStartEmptiesTheActiveListAndTheCeasedChangeWaits) {
  TViewActiveAlarmList active(AlarmPage("Active"), settings.get());
  TViewCeasedAlarmList ceased(AlarmPage("Ceased"), settings.get());
  active.SetChannel(channel.get());
  ceased.SetChannel(channel.get());
  Merge({Alarm(1, 0), Alarm(2, 0)});
  channel->NotificationTick();
  // Alarm 1 leaves the active list for the ceased one. The ceased view shows no row until the next
  // tick fills it, so the count is checked both before and after.
  Merge({Alarm(1, 0, ALARM_CEASING)});
  EXPECT_EQ(0, ceased.ListView()->Count()) << "event 11 drops the rows";
  channel->NotificationTick();
  EXPECT_EQ(1, ceased.ListView()->Count());
  // No tick follows this message: the active view has to be empty, and its caption without a
  // count, as soon as the message has been handled.
  Send(WM_USER + 13, (WPARAM)Texts({""}), 0);
  EXPECT_EQ(0, active.ListView()->Count());
  EXPECT_EQ("Active", active.Page()->Caption());
}

}  // namespace
