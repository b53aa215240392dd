// The graphics and controls the views draw with: a memory bitmap read back
// pixel by pixel, pages whose tabs hide, the memo, the list view's stable
// sort and the list box, on real windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "comctrls.h"
#include "controls.h"
#include "graphics.h"

namespace {

// Checks the drawing classes by reading back pixels, and the controls by reading back their state
// after calls made straight on them. The graphics tests paint into a memory bitmap, so no window
// has to be shown. The control tests put each control on a local panel, or make the page control
// alone, and compare texts, indexes and rectangles with values worked out by hand.
TEST(Graphics, ShapesAndFramesPaintIntoAMemoryBitmap) {
  TBitmap bitmap;
  bitmap.SetSize(100, 60);
  EXPECT_EQ(100, bitmap.Width());
  TCanvas& canvas = bitmap.Canvas();
  canvas.BrushColour = RGB(1, 2, 3);
  canvas.FillRect(RECT{0, 0, 100, 60});
  TFrame frame;
  frame.SetBounds(10, 10, 80, 40);
  frame.Colour = RGB(224, 224, 224);
  TShape* shape = frame.Add(new TShape);
  shape->Shape = stRoundRect;
  shape->SetBounds(10, 10, 40, 20);
  shape->BrushColour = clRed;
  shape->PenColour = clGray;
  shape->PenWidth = 3;
  TLabel* hidden = frame.Add(new TLabel);
  hidden->SetBounds(0, 0, 5, 5);
  hidden->Colour = clLime;
  hidden->SetVisible(false);
  // The frame paints from its own 0,0, so the origin is moved to its corner at 10,10 for the call
  // and put back afterwards.
  SetViewportOrgEx(canvas.Handle(), frame.Left(), frame.Top(), nullptr);
  frame.Paint(canvas);
  SetViewportOrgEx(canvas.Handle(), 0, 0, nullptr);
  // The shape lies at 10,10 in the frame, so on the bitmap it covers x 20 to 59 and y 20 to 39.
  // Pixel 11,11 would be lime if the hidden label were drawn, and 89,49 is the frame's last pixel
  // (10 + 80 - 1, 10 + 40 - 1).
  struct Row {
    int x, y;
    COLORREF colour;
  } rows[] = {{5, 5, RGB(1, 2, 3)},          {11, 11, RGB(224, 224, 224)}, {40, 30, clRed},
              {30, 21, clGray},              {10 + 10 + 20, 20, clGray},   {89, 49, RGB(224, 224, 224)},
              {95, 55, RGB(1, 2, 3)}};
  for (const Row& row : rows)
    EXPECT_EQ(row.colour, bitmap.Pixel(row.x, row.y)) << row.x << "," << row.y;
  bitmap.SetSize(10, 10);
  EXPECT_EQ(RGB(0, 0, 0), bitmap.Pixel(5, 5)) << "a new size clears";
}

TEST(Graphics, TextAndEdges) {
  TBitmap bitmap;
  bitmap.SetSize(120, 40);
  TCanvas& canvas = bitmap.Canvas();
  canvas.BrushColour = clWhite;
  canvas.FillRect(RECT{0, 0, 120, 40});
  canvas.FontHeight = 20;
  int small = canvas.TextWidth("999");
  canvas.FontHeight = 30;
  EXPECT_GT(canvas.TextWidth("999"), small);
  EXPECT_GE(canvas.TextHeight("999"), 28);
  canvas.FrameEdge(RECT{0, 0, 120, 40}, true, 2);
  // With an edge two pixels deep, x 1 is the inner column on the left and 118 the inner one on the
  // right (120 - 2): light on the left and shadow on the right make it look raised.
  EXPECT_EQ(SystemColour(COLOR_BTNHIGHLIGHT), bitmap.Pixel(1, 10));
  EXPECT_EQ(SystemColour(COLOR_BTNSHADOW), bitmap.Pixel(118, 10));
}

TEST(Controls, PagesShowOnlyTheirVisibleTabs) {
  TPageControl pages;
  pages.SetBounds(0, 0, 300, 200);
  TTabSheet* active = pages.AddPage("Active");
  TTabSheet* full = pages.AddPage("Full Alarm List");
  EXPECT_EQ((std::vector<AnsiString>{"Active", "Full Alarm List"}), pages.TabTexts());
  // A hidden tab leaves the tab texts, but its page stays a child of the control, as the count of
  // 2 at the end shows.
  full->SetTabVisible(false);
  active->SetCaption("Active [3]");
  EXPECT_EQ((std::vector<AnsiString>{"Active [3]"}), pages.TabTexts());
  full->SetTabVisible(true);
  EXPECT_EQ(2u, pages.TabTexts().size());
  EXPECT_EQ(active, pages.ActivePage());
  EXPECT_EQ(2, pages.ControlCount());
}

TEST(Controls, TheMemoKeepsItsLinesAndTheControlsText) {
  TPanel page;
  TMemo* memo = page.Add(new TMemo);
  TStringList lines;
  for (const char* text : {"one", "two", "three"}) lines.Add(text);
  memo->Append(lines, 0);
  // The second argument is the first line to take: from 2 only "three" is added, which makes four
  // lines.
  memo->Append(lines, 2);
  EXPECT_EQ(4, memo->LineCount());
  EXPECT_EQ("one\r\ntwo\r\nthree\r\nthree", memo->ControlText());
  memo->SetLines(lines);
  EXPECT_EQ("one\r\ntwo\r\nthree", memo->ControlText());
  memo->Clear();
  // The first line after a clear must bring no line break with it.
  memo->Add("x");
  EXPECT_EQ("x", memo->ControlText());
  EXPECT_EQ(&page, memo->Parent());
}

TEST(Controls, TheListViewSortsStablyAndKeepsTheSelection) {
  TPanel page;
  page.SetBounds(0, 0, 400, 300);
  TListView* list = page.Add(new TListView(&page));
  list->AddColumn("Severity", 80, taLeftJustify, 0);
  list->AddColumn("Number", 60, taRightJustify, 2);
  EXPECT_EQ(60, list->ColumnWidth(1));
  int keys[] = {3, 1, 3, 2, 1};
  for (int i = 0; i < 5; ++i) list->AddItem("row" + IntToStr(i), &keys[i]);
  list->SetSelected(2, true);
  // The difference of two keys gives the order; that is enough for keys this small, which cannot
  // overflow an int.
  list->OnCompare = [](const TListItem& a, const TListItem& b) { return *(int*)a.Data - *(int*)b.Data; };
  list->Sort();
  std::vector<AnsiString> order;
  for (int i = 0; i < list->Count(); ++i) order.push_back(list->Item(i)->Caption);
  // Rows 1 and 4 share key 1, and rows 0 and 2 share key 3; each pair keeps the order in which it
  // was added.
  EXPECT_EQ((std::vector<AnsiString>{"row1", "row4", "row3", "row0", "row2"}), order);
  EXPECT_EQ(4, list->SelectedIndex()) << "the selected row moved with its data";
  EXPECT_EQ(1, list->SelectedCount());
  list->SelectAll();
  EXPECT_EQ(5, list->SelectedCount());
  // The search goes by address, not by value: keys[2] is 3 as well, but its row is at 4.
  EXPECT_EQ(3, list->IndexOfData(&keys[0]));
  list->Clear();
  EXPECT_EQ(0, list->Count());
}

TEST(Controls, TheListBoxAndHeaderPlaceTheirEntries) {
  TPanel window;
  window.SetBounds(0, 0, 300, 400);
  THeaderControl* header = window.Add(new THeaderControl(&window));
  header->AddSection("Alarm Panel", 120);
  header->AddSection("Performance", 100);
  EXPECT_EQ(120, header->SectionRight(0));
  EXPECT_EQ(120, header->SectionLeft(1));
  TListBox* box = window.Add(new TListBox(&window, 90));
  box->SetBounds(0, 20, 300, 380);
  int a, b;
  box->AddItem("", &a);
  box->AddItem("", &b);
  EXPECT_EQ(1, box->IndexOfObject(&b));
  RECT second = box->ItemRect(1);
  // Entries are 90 high and measured from the list's own top, so the second spans 90 to 180
  // whatever the list's place in the window.
  EXPECT_EQ(90, second.top);
  EXPECT_EQ(180, second.bottom);
}

}  // namespace
