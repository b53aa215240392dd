// The channel list entry and the alarm panel, drawn into memory bitmaps and
// read back by colour and place.
#include <gtest/gtest.h>
#include <math.h>

#include "alarmpanel.h"
#include "channellist.h"
#include "colours.h"
#include "viewfixture.h"

namespace {

// Draws list entries and the alarm panel off screen and compares single pixels, rectangles and
// stored values with what the layout rules give. EntryTest puts one view in a list box under a
// two-section header, with the first divider separating alarms from performance. PanelTest builds
// a panel on a page of its own. Tests first bring the channel into a state with the fixture's
// helpers, then draw or notify, then read back, so the expected positions repeat the drawing
// code's margins and must change with them.
class EntryTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    window.SetBounds(0, 0, kWidth + 20, 400);
    header = new THeaderControl(&window);
    header->AddSection("Alarm Panel", 120);
    header->AddSection("Performance", 200);
    list = new TListBox(&window, 100);
    list->SetBounds(0, 20, kWidth + 4, 300);
    // The header and list must exist before the view that points at them. The view is then added
    // as the item's object, which is how Update finds its entry.
    view.reset(new TViewChannelList(channel.get(), list, header, settings.get()));
    list->AddItem("", view.get());
    client = list->ClientRect().right;
  }
  // The view holds plain pointers to the controls and settings, so it is released before they are.
  void TearDown() override { view.reset(); }
  // With no target the picture stays in the view's bitmap, where At reads it. Drawing afresh is
  // needed after each change, since the bitmap is not updated by itself.
  void Draw(bool selected = false) { view->DrawChannelEntry(nullptr, RECT{0, 0, client, 100}, selected); }
  COLORREF At(int x, int y) { return view->Bitmap().Pixel(x, y); }
  // The drawing area inside the frame, below the caption.
  int Top() const { return 3 + view->CaptionHeight(); }
  static const int kWidth = 333;
  TPanel window;
  THeaderControl* header = nullptr;
  TListBox* list = nullptr;
  std::unique_ptr<TViewChannelList> view;
  int client = 0;
};

TEST_F(EntryTest, AConnectingChannelShowsItsTimeoutAsAProgressBar) {
  State(CHANNEL_CONNECTING);
  // The state box: 4 in from the area (3 left, 4 right and bottom).
  int boxLeft = 7, boxRight = client - 8, bottom = 92;
  int unit = (boxRight - boxLeft - 18) / 60;
  struct Row {
    // The last two rows have a remaining time or a total of zero, and neither may draw a bar.
    int total, remaining, length;
  } rows[] = {{60, 30, 30 * unit}, {60, 60, 60 * unit}, {60, 0, 0}, {0, 30, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.remaining) + " of " + std::to_string(row.total));
    Send(WM_USER + 10, row.total, row.remaining);
    Draw();
    // The bar spans the box's bottom - 16 to bottom - 9, so this height runs through it.
    int y = bottom - 12;
    EXPECT_EQ(StateColour(CHANNEL_CONNECTING), At(boxLeft + 5, y)) << "left of the bar";
    if (row.length) {
      // Two or three pixels in from each end, to stay clear of the rounded corners.
      EXPECT_EQ(RGB(202, 121, 0), At(boxLeft + 9 + 2, y));
      EXPECT_EQ(RGB(202, 121, 0), At(boxLeft + 9 + row.length - 3, y));
    }
    // With length 0 this point lies where a bar would begin, so it also proves that none was
    // drawn.
    EXPECT_EQ(StateColour(CHANNEL_CONNECTING), At(boxLeft + 9 + row.length + 2, y)) << "past its end";
  }
  Send(WM_USER + 10, 60, 30);
  Draw();
  // Half of the space between the margins of 9 pixels, worked out without the unit above. The two
  // checks lie 3 pixels either side of the expected end.
  int half = boxLeft + 9 + (boxRight - boxLeft - 18) / 2;
  EXPECT_EQ(RGB(202, 121, 0), At(half - 3, bottom - 12));
  EXPECT_EQ(StateColour(CHANNEL_CONNECTING), At(half + 3, bottom - 12)) << "half the length at 30 of 60 s";
  EXPECT_EQ(SystemColour(COLOR_BTNHIGHLIGHT), At(0, 50)) << "raised frame";
  EXPECT_EQ(SystemColour(COLOR_INACTIVECAPTION), At(client / 2, 4)) << "the caption strip";
  Draw(true);
  EXPECT_EQ(SystemColour(COLOR_BTNSHADOW), At(0, 50)) << "sunken when selected";
  EXPECT_EQ(SystemColour(COLOR_ACTIVECAPTION), At(client / 2, 5));
}

TEST_F(EntryTest, AConnectedChannelWithoutLoadDataShowsTheWordsInPlaceOfBars) {
  Exchange();
  State(CHANNEL_CONNECTED);
  Draw();
  // The 4s are the section's margin and, on the right, also the frame's. The checks inside keep 3
  // pixels from the border and away from the centred words.
  int left = header->SectionLeft(1) + 4, right = client - 4 - 4;
  EXPECT_EQ(RGB(128, 128, 128), At(left, 60)) << "grey border";
  EXPECT_EQ(clSilver, At(left + 3, Top() + 6));
  EXPECT_EQ(clSilver, At(right - 3, 88));
  // The section's border is at x = 7 and its contents start at 11, so x = 10 hits bare background.
  EXPECT_EQ(kSectionColour, At(10, Top() + 5)) << "the alarm section";
}

TEST_F(EntryTest, LoadBarsTakeTheirRangesFromCalim) {
  Exchange();
  State(CHANNEL_CONNECTED);
  TProcessorLoadDataList* rows = new TProcessorLoadDataList;
  TProcessorLoadData* row = new TProcessorLoadData;
  // The second value is CALIM, 20000, giving 20000 / 0.8 = 25000 and 20000 * 1.2 = 24000. INC has
  // limit and value 100; MPL has limit 100 and value 25000, the top of its range.
  int columns[10] = {50, 20000, 12500, 100, 12500, 100, 12500, 100, 2500, 25000};
  for (int i = 0; i < 10; ++i) row->Columns[i] = columns[i];
  rows->Add(row);
  Send(WM_USER + 9, 0, (LPARAM)rows);
  Draw();
  EXPECT_EQ(125, view->Bar(BAR_PLOAD).Maximum);
  EXPECT_EQ(25000, view->Bar(BAR_ORG).Maximum);
  EXPECT_EQ(24000, view->Bar(BAR_INC).Maximum);
  EXPECT_EQ(25000, view->Bar(BAR_MPH).Maximum);
  EXPECT_EQ(25000, view->Bar(BAR_MPL).Maximum);
  EXPECT_EQ(12500, view->Bar(BAR_ORG).Limit);
  EXPECT_EQ(12500, view->Bar(BAR_ORG).Value);
  // PLOAD 50 of 125 fills 40 %; ORG at its limit is in the normal colour;
  // MPH 2,500 is below its limit 12,500: its fill takes the below-limit
  // colour and the stretch up to the limit is red; MPL is full.
  const RECT& pload = view->Bar(BAR_PLOAD).Rect;
  int height = pload.bottom - pload.top;
  int mid = pload.left + 2;  // beside the caption turned up the bar
  EXPECT_EQ(RGB(160, 192, 208), At(mid, pload.bottom - 3));
  // 50 / 125 is 40 % of the height. The checks at 2 below and 3 above that level pin the top of
  // the fill while allowing for its outline and rounding.
  EXPECT_EQ(RGB(160, 192, 208), At(mid, pload.bottom - height * 40 / 100 + 2));
  EXPECT_EQ(kSectionColour, At(mid, pload.bottom - height * 40 / 100 - 3)) << "above the fill";
  const RECT& org = view->Bar(BAR_ORG).Rect;
  EXPECT_EQ(RGB(176, 208, 176), At(org.left + 2, org.bottom - 3));
  const RECT& mph = view->Bar(BAR_MPH).Rect;
  int mphHeight = mph.bottom - mph.top;
  EXPECT_EQ(RGB(255, 153, 0), At(mph.left + 2, mph.bottom - 2));
  // MPH's value reaches 2500 / 25000 = 10 % and its limit 50 %, so 30 % falls in the red stretch.
  // The 60 % below is above the limit and still under the reference line at 80 %.
  EXPECT_EQ(RGB(255, 0, 0), At(mph.left + 2, mph.bottom - mphHeight * 30 / 100));
  EXPECT_EQ(kSectionColour, At(mph.left + 2, mph.bottom - mphHeight * 60 / 100)) << "above the limit";
  const RECT& mpl = view->Bar(BAR_MPL).Rect;
  EXPECT_EQ(RGB(176, 208, 176), At(mpl.left + 2, mpl.top + 2)) << "full";
  EXPECT_GT(view->Bar(BAR_PLOAD).Rect.left, header->SectionLeft(1));
}

TEST_F(EntryTest, CountCellsArePaleWithoutAlarmsAndStrongWithThem) {
  Exchange();
  State(CHANNEL_CONNECTED);
  settings->SetPanelType(0);
  // Two alarms fall in class 0 and one in class 2, which leaves the other three classes pale.
  Merge({Alarm(1, 0), Alarm(2, 0), Alarm(3, 2)});
  Draw();
  // One row of 5 cells across the alarm section.
  int sectionLeft = 3 + 4, sectionRight = header->SectionRight(0) - 4;
  // The same sum as in DrawAlarmSection: with the divider at 120 the section runs from 7 to 116,
  // and (109 - 24) / 5 gives cells 17 wide.
  int w = (sectionRight - sectionLeft - 4 * 5 - 4) / 5;
  int top = Top() + 4 + 3;
  auto cellLeft = [&](int k) { return sectionLeft + 4 + k * (w + 4); };
  struct Row {
    int classIndex;
    COLORREF fill;
  } rows[] = {{0, RGB(255, 0, 0)}, {1, RGB(208, 192, 176)}, {2, RGB(255, 255, 0)}, {3, RGB(160, 192, 208)},
              {4, RGB(160, 176, 176)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.classIndex);
    // Three pixels in is past the bright frame, which lies at 1, and still clear of the centred
    // count.
    EXPECT_EQ(row.fill, At(cellLeft(row.classIndex) + 3, top + 3));
  }
  EXPECT_EQ(RGB(255, 96, 96), At(cellLeft(0) + 1, top + 20)) << "bright inner border";
  // A cell without alarms is not enlarged, so its pen is exactly on the cell's edge.
  EXPECT_EQ(RGB(64, 64, 64), At(cellLeft(1), top + 20)) << "pen of a cell without alarms";
  // The matrix: categories by classes.
  settings->SetPanelType(1);
  settings->SetShowText(false);
  Draw();
  // Without text there is no label column, so three categories get (109 - 16) / 3 = 31 each and
  // start 35 apart.
  int categoryWidth = (sectionRight - sectionLeft - 4 * 3 - 4) / 3;
  EXPECT_EQ(RGB(255, 0, 0), At(sectionLeft + 4 + 4, top + 4)) << "A1 of APT";
  EXPECT_EQ(RGB(208, 176, 176), At(sectionLeft + 4 + categoryWidth + 4 + 4, top + 4)) << "A1 of EXT";
}

TEST_F(EntryTest, EachEventRepaintsItsPartOfTheEntry) {
  RECT entry = list->ItemRect(0);
  int caption = view->CaptionHeight(), split = header->SectionRight(0);
  State(CHANNEL_CONNECTED);
  struct Row {
    int event, state;
    RECT part;
  } rows[] = {
      {CHANNEL_REFRESH, CHANNEL_CONNECTED, {entry.left, entry.top, entry.right, entry.top + caption}},
      {CHANNEL_LOAD, CHANNEL_CONNECTED, {split, entry.top + caption, entry.right, entry.bottom}},
      {CHANNEL_LISTS, CHANNEL_CONNECTED, {entry.left, entry.top + caption, split, entry.bottom}},
      {CHANNEL_LISTS, CHANNEL_STOPPED, entry},
      {CHANNEL_TIMEOUT, CHANNEL_CONNECTING, entry},
      {CHANNEL_TIMEOUT, CHANNEL_CONNECTED, {0, 0, 0, 0}},
      {CHANNEL_STREAM_STARTED, CHANNEL_CONNECTED, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("event " + std::to_string(row.event) + " state " + std::to_string(row.state));
    // Comes before Update, which chooses the rectangle from the channel's current state. Update is
    // then called directly, so LastRepaint reflects the row's event and not one sent by the state
    // change.
    State(row.state);
    view->Update(0, row.event);
    EXPECT_TRUE(EqualRect(&row.part, &view->LastRepaint()));
  }
  EXPECT_EQ(0x3Fu | (1u << 9) | (1u << 10) | (1u << 13) | (1u << 16), view->Mask());
}

class PanelTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    page = pages.AddPage("Panel");
    // The channel is not attached here, because the tests attach it at different moments: before
    // or after the classes are known.
    panel.reset(new TViewAlarmPanel(page));
  }
  void TearDown() override { panel.reset(); }
  // Goes through the whole grid, so a lamp showing outside the expected categories and classes
  // would change the count.
  int VisibleLamps() const {
    int n = 0;
    for (int i = 0; i < kPanelCategories; ++i)
      for (int j = 0; j < kPanelClasses; ++j) n += panel->Lamp(i, j)->Visible();
    return n;
  }
  TTabSheet* page = nullptr;
  std::unique_ptr<TViewAlarmPanel> panel;
};

TEST_F(PanelTest, ThreeCategoriesByFiveClassesShowFifteenLamps) {
  // Attached before the exchange's classes and categories arrive, to show that the panel starts
  // empty and fills in later.
  panel->SetChannel(channel.get());
  EXPECT_EQ(0, VisibleLamps()) << "empty before the classes are known";
  EXPECT_FALSE(panel->CategoryLabel(0)->Visible());
  Exchange(5, 3);
  State(CHANNEL_CONNECTED);
  EXPECT_EQ(15, VisibleLamps());
  EXPECT_EQ("BigLamp_cat_2_class_4", panel->Lamp(2, 4)->Name);
  EXPECT_TRUE(panel->Lamp(2, 4)->Visible());
  // Index 3 is the first category beyond the three in use.
  EXPECT_FALSE(panel->Lamp(3, 0)->Visible());
  EXPECT_EQ("POW", panel->CategoryLabel(2)->Caption);
  EXPECT_EQ("O2", panel->ClassLabel(4)->Caption);
  EXPECT_FALSE(panel->ClassLabel(4)->Caption.empty() || !panel->ClassLabel(4)->Visible());
  // The layout's arithmetic for the page's size.
  RECT client = page->ClientRect();
  const TShape* back = panel->Background();
  EXPECT_EQ((int)floor(client.right * 0.004 + 0.5), back->Left());
  int W = back->Width(), H = back->Height();
  // Labels take 12 % of the width and 5 % of the height; each column is 90 % lamp and 10 % gap,
  // and p is the distance between rows. With W = 500 and H = 400: L = 60, w = 132, g = 15, R = 20,
  // h = 68, p = 76, so lamp (1, 2) sits at 207, 172 within the background.
  int L = (int)floor(W * 0.12 + 0.5), w = (int)floor((W - L) / 3.0 * 0.9 + 0.5),
      g = (int)floor((W - L) / 3.0 * 0.1 + 0.5), R = (int)floor(H * 0.05 + 0.5),
      h = (int)floor((H - R) / 5.0 * 0.9 + 0.5), p = (int)floor(h / 0.9 + 0.5);
  const TFrame_BigLamp* lamp = panel->Lamp(1, 2);
  EXPECT_EQ(1 * (w + g) + L + back->Left(), lamp->Left());
  EXPECT_EQ(p * 2 + R + back->Top(), lamp->Top());
  EXPECT_EQ(w, lamp->Width());
  EXPECT_EQ(h, lamp->Height());
}

TEST_F(PanelTest, LampsLightInTheClassColourAndTurnSilverWhenDisconnected) {
  Exchange(5, 3);
  State(CHANNEL_CONNECTED);
  panel->SetChannel(channel.get());
  // Both alarms belong to the lamp at category 1, class 0; the lamp at 0, 0 gets none and serves
  // as the pale comparison.
  Merge({Alarm(1, 0, ALARM_NEW, 1), Alarm(2, 0, ALARM_NEW, 1)});
  TFrame_BigLamp* lamp = panel->Lamp(1, 0);
  EXPECT_EQ(0, lamp->Count()) << "no lamp changes before the panel is updated";
  // Merging changes the channel's data only; the panel follows at the tick, which is why the count
  // is read on both sides of it.
  channel->NotificationTick();
  EXPECT_EQ(2, lamp->Count());
  EXPECT_EQ("2", lamp->Label_AlarmCount->Caption);
  EXPECT_TRUE(lamp->Label_AlarmCount->Visible());
  EXPECT_EQ(RGB(255, 0, 0), lamp->LampColour());
  EXPECT_EQ(RGB(255, 96, 96), lamp->FrameColour());
  EXPECT_EQ(kSectionColour, lamp->BackgroundColour());
  EXPECT_EQ(RGB(208, 176, 176), panel->Lamp(0, 0)->LampColour()) << "no alarms: the pale class colour";
  EXPECT_EQ("", panel->Lamp(0, 0)->Label_AlarmCount->Caption);
  EXPECT_EQ(kSectionColour, panel->BackgroundColour());
  // Painted: the page's picture at the lamp.
  TBitmap picture;
  RECT client = page->ClientRect();
  picture.SetSize(client.right, client.bottom);
  page->PaintControls(picture.Canvas());
  // The frame takes 5 % of the shorter side. For a lamp of 100 by 60 the inset is 3, so the checks
  // fall 1 pixel in, on the frame, and 8 pixels in, on the lamp.
  int a = std::min(lamp->Width(), lamp->Height()), inset = (int)floor(a * 0.05 + 0.5);
  EXPECT_EQ(RGB(255, 96, 96), picture.Pixel(lamp->Left() + inset / 2, lamp->Top() + lamp->Height() / 2)) << "frame";
  EXPECT_EQ(RGB(255, 0, 0), picture.Pixel(lamp->Left() + inset + a / 20 + 2, lamp->Top() + lamp->Height() / 2))
      << "lamp";
  // Leaving the connected state must clear every lamp, those without alarms included, so all
  // fifteen are checked.
  State(CHANNEL_CONNECTING);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 5; ++j) {
      TFrame_BigLamp* each = panel->Lamp(i, j);
      EXPECT_EQ(clSilver, each->LampColour());
      EXPECT_EQ(clSilver, each->FrameColour());
      EXPECT_FALSE(each->Label_AlarmCount->Visible());
    }
  EXPECT_EQ(clSilver, panel->BackgroundColour());
  EXPECT_EQ(clGray, panel->CategoryLabel(0)->FontColour);
  // The picture still holds the connected colours, so the page has to be painted again before the
  // pixel is read.
  page->PaintControls(picture.Canvas());
  EXPECT_EQ(clSilver, picture.Pixel(lamp->Left() + inset + a / 20 + 2, lamp->Top() + lamp->Height() / 2));
}

}  // namespace
