// Drawing a channel's entry in the channel list.
#include "channellist.h"

#include <math.h>

#include <algorithm>

#include "colours.h"
#include "settings.h"

namespace {

// Draws one channel's entry in the list and works out which part of it an event makes stale.
// Update receives the events of this mask, where bit n stands for event n, and only invalidates a
// rectangle. DrawChannelEntry paints the whole entry into the view's bitmap: frame, caption, then
// either the alarm and performance sections or the state box. These steps share one canvas, whose
// font, pen and brush carry over from one to the next, so a step has to set what it relies on. The
// header's section edges divide the alarm counts from the load bars.
const unsigned kChannelListEvents = 0x3F | (1u << 9) | (1u << 10) | (1u << 13) | (1u << 16);
const COLORREF kProgressColour = RGB(202, 121, 0);
// Indexed by the cell state that DrawCountCell works out: 0 not connected, 1 no alarms, 2 alarms.
const COLORREF kCellPens[3] = {RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0)};

// Halves go up, below zero too: 2.5 gives 3 and -2.5 gives -2.
int Round(double value) { return (int)floor(value + 0.5); }

// Accepts both kinds of slash. A path without one comes back whole, and a path that ends in one
// gives an empty string.
AnsiString FileNamePart(const AnsiString& path) {
  size_t at = path.find_last_of("\\/");
  return at == AnsiString::npos ? path : path.substr(at + 1);
}

// Uses only the left and right of the rectangle, so callers may leave its top and bottom at 0.
// Text wider than the rectangle sticks out on both sides.
void CentredText(TCanvas& canvas, const RECT& r, int y, const AnsiString& text) {
  canvas.TextOut(r.left + (r.right - r.left - canvas.TextWidth(text)) / 2, y, text);
}

}  // namespace

// The caption height is read from the system once, here, and both the drawing and the repaint
// rectangles are measured with it.
TViewChannelList::TViewChannelList(TChannel* channel, TListBox* list, THeaderControl* header, TSettings* settings)
    : TView(kChannelListEvents),
      list_(list),
      header_(header),
      settings_(settings ? settings : TSettings::Instance()),
      captionHeight_(GetSystemMetrics(SM_CYSMCAPTION)) {
  // The rows must stay in the order of the BAR_ constants, because the loop below copies them by
  // index.
  const struct {
    const char* caption;
    COLORREF normal, below;
  } bars[BAR_COUNT] = {{"PLOAD", RGB(160, 192, 208), RGB(255, 0, 0)},
                       {"ORG", RGB(176, 208, 176), RGB(255, 153, 0)},
                       {"INC", RGB(176, 208, 176), RGB(255, 153, 0)},
                       {"MPH", RGB(176, 208, 176), RGB(255, 153, 0)},
                       {"MPL", RGB(176, 208, 176), RGB(255, 153, 0)}};
  for (int i = 0; i < BAR_COUNT; ++i) {
    bars_[i].Caption = bars[i].caption;
    bars_[i].NormalColour = bars[i].normal;
    bars_[i].BelowLimitColour = bars[i].below;
  }
  // Holds until the first load row arrives; the other bars start with the default maximum of 100.
  // SetBars then overwrites all five.
  bars_[BAR_PLOAD].Maximum = 125;
  if (channel) SetChannel(channel);
}

// Must run before the bars are drawn, as DrawBar reads only what is stored in them. PLOAD has a
// fixed range and a limit of 0; the other ranges follow from CALIM.
void TViewChannelList::SetBars(TProcessorLoadData& row) {
  int calim = row.CALIM();
  // With CALIM 20000, org is 25000 and inc is 24000. Dividing by 0.8 puts CALIM itself at 80 % of
  // the bar's height, where the reference line is drawn.
  int org = Round(calim / 0.8), inc = Round(calim * 1.2);
  // Column n of the row is Columns[n - 1].
  const struct {
    int maximum, limit, value;
  } values[BAR_COUNT] = {{125, 0, row.PLOAD()},
                         {org, row.OFFDO(), row.Columns[4]},
                         {inc, row.Columns[3], row.Columns[5]},
                         {org, row.Columns[6], row.Columns[8]},
                         {org, row.Columns[7], row.Columns[9]}};
  for (int i = 0; i < BAR_COUNT; ++i) {
    bars_[i].Minimum = 0;
    bars_[i].Maximum = values[i].maximum;
    bars_[i].Limit = values[i].limit;
    bars_[i].Value = values[i].value;
  }
}

// Cleared first, so that each early return below reports that nothing was repainted. The list must
// hold this view as an item's object, or there is no rectangle to invalidate.
void TViewChannelList::Update(unsigned, int event) {
  lastRepaint_ = RECT{0, 0, 0, 0};
  if (!list_ || !Channel()) return;
  int index = list_->IndexOfObject(this);
  if (index < 0) return;
  RECT entry = list_->ItemRect(index), part = entry;
  int state = Channel()->State();
  // Without a header the alarm part takes the full width of the entry.
  int split = header_ ? header_->SectionRight(0) : entry.right;
  switch (event) {
    case CHANNEL_REFRESH:
      part.bottom = entry.top + captionHeight_;
      break;
    case CHANNEL_LOAD:
      part.top = entry.top + captionHeight_;
      part.left = split;
      break;
    case CHANNEL_TIMEOUT:
      // The timeout's progress is drawn only while connecting, so in other states this event
      // changes nothing visible.
      if (state != CHANNEL_CONNECTING) return;
      break;
    case CHANNEL_STREAM_STARTED:
    case CHANNEL_CP_OUT_OF_SYNC:
      return;
    default:
      // A connected entry has its alarm section left of the split, so the bars need no repaint. In
      // other states the state box spans the entry, and the whole of it is invalidated.
      if (state == CHANNEL_CONNECTED) {
        part.top = entry.top + captionHeight_;
        part.right = split;
      }
  }
  lastRepaint_ = part;
  InvalidateRect(list_->Handle(), &part, TRUE);
}

// The bitmap has its origin at the entry's corner, so the steps work from 0, 0 and only the final
// copy uses the place in the target. With a null target the picture just stays in Bitmap().
void TViewChannelList::DrawChannelEntry(HDC target, const RECT& rect, bool selected) {
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  bitmap_.SetSize(width, height);
  TCanvas& canvas = bitmap_.Canvas();
  canvas.FontName = "Arial";
  RECT area = {0, 0, width, height};
  // Goes first because it shrinks area to the inside of the frame, which the later steps take as
  // their bounds.
  DrawFrame(canvas, area, selected);
  DrawCaption(canvas, area, selected);
  RECT below = area;
  below.top += captionHeight_;
  // The two sections use Channel() without testing it, so they may be called only from this
  // branch.
  if (Channel() && Channel()->State() == CHANNEL_CONNECTED) {
    DrawAlarmSection(canvas, below);
    DrawPerformanceSection(canvas, below);
  } else {
    DrawStateBox(canvas, below);
  }
  if (target) BitBlt(target, rect.left, rect.top, width, height, canvas.Handle(), 0, 0, SRCCOPY);
}

void TViewChannelList::DrawFrame(TCanvas& canvas, RECT& area, bool selected) {
  canvas.BrushColour = selected ? kSectionColour : SystemColour(COLOR_BTNFACE);
  canvas.FillRect(area);
  canvas.FrameEdge(area, !selected, 2);
  // Both cases take 7 pixels off each dimension, but a selected entry's contents move one pixel
  // right and down to go with the sunken edge.
  int lead = selected ? 4 : 3, trail = selected ? 3 : 4;
  area.left += lead;
  area.top += lead;
  area.right -= trail;
  area.bottom -= trail;
}

void TViewChannelList::DrawCaption(TCanvas& canvas, const RECT& area, bool selected) {
  RECT bar = {area.left, area.top, area.right, area.top + captionHeight_};
  canvas.BrushColour = SystemColour(selected ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  canvas.FillRect(bar);
  if (!Channel()) return;
  AnsiString text = Channel()->ChannelName();
  // A channel without a name is shown by the last part of its identifier. The state is added only
  // while not connected, when no counts or bars are shown.
  if (text.empty()) text = FileNamePart(Channel()->ChannelIdentifier());
  if (Channel()->State() != CHANNEL_CONNECTED) text += " - " + Channel()->StateText();
  canvas.FontColour = SystemColour(selected ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
  canvas.FontHeight = captionHeight_ - 2;
  canvas.FontStyle = fsNormal;
  canvas.TextOut(bar.left + 4, bar.top + 1, text);
}

// Copes with a missing channel by taking the colours of a stopped one and writing no text.
void TViewChannelList::DrawStateBox(TCanvas& canvas, const RECT& area) {
  RECT box = {area.left + 4, area.top + 4, area.right - 4, area.bottom - 4};
  int state = Channel() ? Channel()->State() : CHANNEL_STOPPED;
  canvas.BrushColour = StateColour(state);
  COLORREF ink = state == CHANNEL_STOPPED ? clGray : clBlack;
  canvas.PenColour = ink;
  canvas.PenWidth = 1;
  canvas.RoundRect(box, 10, 10);
  int width = box.right - box.left;
  if (width > 20 && Channel()) {
    canvas.FontColour = ink;
    canvas.FontHeight = 13;
    int middle = (box.top + box.bottom) / 2;
    AnsiString text = Channel()->StateText();
    if (state == CHANNEL_STOPPED) {
      CentredText(canvas, box, middle - canvas.TextHeight(text) / 2, text);
    } else {
      // The state's name ends at the middle of the box and the first detail line starts there. A
      // stopped channel has its single line centred instead.
      CentredText(canvas, box, middle - canvas.TextHeight(text), text);
      const TStringList& texts = Channel()->StateTexts();
      if (texts.Count()) CentredText(canvas, box, middle, texts[0]);
    }
  }
  int total = Channel() ? Channel()->TimeoutTotal() : 0, remaining = Channel() ? Channel()->TimeoutRemaining() : 0;
  // The bar stands for the time remaining, so it shortens as the timeout runs down. Testing total
  // also keeps the division below from dividing by zero.
  if (state == CHANNEL_CONNECTING && total > 0 && remaining > 0) {
    int length = remaining * ((width - 18) / total);
    RECT progress = {box.left + 9, box.bottom - 16, box.left + 9 + length, box.bottom - 9};
    canvas.BrushColour = kProgressColour;
    canvas.PenColour = kProgressColour;
    canvas.RoundRect(progress, 2, 2);
  }
}

// Tries sizes upwards and stops at the first that is too big; if even 2 does not fit, the result
// is 1. The canvas is left at the last size tried, so the caller must set the returned one.
// Measuring "999" and not the count gives cells of equal size the same font.
int TViewChannelList::CountFontHeight(TCanvas& canvas, int width, int height) {
  int best = 1;
  for (int size = 2; size < 400; ++size) {
    canvas.FontHeight = size;
    SIZE extent = canvas.TextExtent("999");
    if (extent.cx > width * 0.95 || extent.cy > height * 0.95) break;
    best = size;
  }
  return best;
}

void TViewChannelList::DrawCountCell(TCanvas& canvas, const RECT& cell, int classIndex, int count, int corner) {
  int index = !Channel() || Channel()->State() != CHANNEL_CONNECTED ? 0 : count != 0 ? 2 : 1;
  const TClassColours& colours = ClassColours(classIndex);
  RECT r = cell;
  // A cell with alarms grows by one pixel on each side, into the gap around it, and so stands out
  // from its neighbours.
  if (index == 2) InflateRect(&r, 1, 1);
  canvas.BrushColour = index == 0 ? colours.disconnected : index == 1 ? colours.none : colours.some;
  canvas.PenColour = kCellPens[index];
  canvas.PenWidth = 1;
  if (corner > 0)
    canvas.RoundRect(r, corner, corner);
  else
    canvas.Rectangle(r);
  if (index != 2) return;
  // One pixel for each 50 of cell height, and at least one: a cell 120 high gets 2, one 40 high
  // gets 1.
  int pen = (cell.bottom - cell.top) / 50;
  // The inner frame must not fill over the colour just drawn. The brush is restored afterwards
  // because later cells and bars need it filling.
  canvas.BrushClear = true;
  canvas.PenColour = colours.brightFrame;
  canvas.PenWidth = pen > 0 ? pen : 1;
  RECT inner = r;
  // Taken from the grown rectangle, so the bright frame lies one pixel inside the original cell.
  InflateRect(&inner, -2, -2);
  canvas.RoundRect(inner, corner, corner);
  canvas.BrushClear = false;
  canvas.PenWidth = 1;
  canvas.FontName = "Arial";
  canvas.FontHeight = CountFontHeight(canvas, cell.right - cell.left, cell.bottom - cell.top);
  canvas.FontColour = clBlack;
  AnsiString text = IntToStr(count);
  SIZE extent = canvas.TextExtent(text);
  canvas.TextOut(r.left + (r.right - r.left - extent.cx) / 2, r.top + (r.bottom - r.top - extent.cy) / 2, text);
}

// Draws either one row of class totals or a matrix with a column for each category and a row for
// each class. Needs a channel; without classes the section stays an empty box.
void TViewChannelList::DrawAlarmSection(TCanvas& canvas, const RECT& area) {
  int split = header_ ? header_->SectionRight(0) : area.right;
  RECT section = {area.left + 4, area.top + 4, std::min<int>(split, area.right) - 4, area.bottom - 4};
  canvas.BrushColour = kSectionColour;
  canvas.PenColour = clBlack;
  canvas.PenWidth = 1;
  canvas.Rectangle(section);
  int width = section.right - section.left, height = section.bottom - section.top;
  // The colour table has only this many rows, so further classes are left out.
  int classes = std::min(Channel()->AlarmClasses().Count(), kShownClasses);
  if (classes <= 0) return;
  if (settings_->GetPanelType() == 0) {
    // Leaves 4 pixels before, between and after the cells. A section 109 wide with 5 classes gives
    // (109 - 24) / 5 = 17, and the cells start 21 apart.
    int w = (width - 4 * classes - 4) / classes, h = height - 6;
    for (int k = 0; k < classes; ++k) {
      RECT cell = {section.left + 4 + k * (w + 4), section.top + 3, 0, 0};
      cell.right = cell.left + w;
      cell.bottom = cell.top + h;
      DrawCountCell(canvas, cell, k, Channel()->CountByClass(k), 0);
    }
    return;
  }
  int categories = std::min(Channel()->AlarmCategories().Count(), 16);
  if (categories <= 0) return;
  int labelWidth = 0, offsetY = 0, w, h;
  bool text = settings_->GetShowText();
  if (text) {
    canvas.FontHeight = settings_->GetChannelListItemHeight() > 130 ? 12 : 10;
    // The widest class name sets the label column, so the font height has to be chosen before
    // measuring.
    for (int k = 0; k < classes; ++k)
      labelWidth = std::max(labelWidth, canvas.TextWidth(Channel()->AlarmClasses().Get(k)));
    w = (width - labelWidth - 4 * categories - 8) / categories;
    // The 17 is the 3 pixel top margin plus the 14 of offsetY, which make room for the category
    // names above the cells.
    h = (height - 3 * classes - 17) / classes;
    offsetY = 14;
  } else {
    w = (width - 4 * categories - 4) / categories;
    h = (height - 3 * classes - 3) / classes;
  }
  int left0 = section.left + labelWidth + 4 + (text ? 4 : 0), top0 = section.top + 3 + offsetY;
  for (int c = 0; c < categories; ++c) {
    int left = left0 + c * (w + 4);
    if (text) {
      // Set again for each column, since DrawCountCell leaves the canvas at the size of its count.
      // The class names below need the same.
      canvas.FontHeight = settings_->GetChannelListItemHeight() > 130 ? 12 : 10;
      canvas.FontColour = clBlack;
      CentredText(canvas, RECT{left, 0, left + w, 0}, top0 - 11 - 1, Channel()->AlarmCategories().Get(c));
    }
    for (int k = 0; k < classes; ++k) {
      RECT cell = {left, top0 + k * (h + 3), left + w, top0 + k * (h + 3) + h};
      if (text && c == 0) {
        canvas.FontHeight = settings_->GetChannelListItemHeight() > 130 ? 12 : 10;
        canvas.FontColour = clBlack;
        AnsiString name = Channel()->AlarmClasses().Get(k);
        canvas.TextOut(section.left + 4, cell.top + (h - canvas.TextHeight(name)) / 2, name);
      }
      DrawCountCell(canvas, cell, k, Channel()->CountByClassAndCategory(k, c), h / 3);
    }
  }
}

// Draws from the bottom up: the value first, then, when it is below the limit, a red stretch from
// the value to the limit. A value equal to the limit counts as normal.
void TViewChannelList::DrawBar(TCanvas& canvas, const TVerticalBar& bar, bool text) {
  const RECT& r = bar.Rect;
  int height = r.bottom - r.top;
  int range = bar.Maximum - bar.Minimum;
  auto level = [&](int value) {
    // An empty range gives height 0 instead of a division by zero; values beyond the range are
    // clamped to the bar.
    if (range <= 0) return 0;
    int h = Round((double)height * value / range);
    return std::max(0, std::min(height, h));
  };
  bool below = bar.Value < bar.Limit;
  int valueHeight = level(bar.Value);
  canvas.BrushColour = below ? bar.BelowLimitColour : bar.NormalColour;
  canvas.PenColour = bar.PenColour;
  canvas.PenWidth = 1;
  // A zero height is skipped, as the rectangle's pen would still leave a mark.
  if (valueHeight > 0) canvas.Rectangle(RECT{r.left, r.bottom - valueHeight, r.right, r.bottom});
  if (below) {
    int limitHeight = level(bar.Limit);
    canvas.BrushColour = clRed;
    canvas.FillRect(RECT{r.left + 1, r.bottom - limitHeight, r.right - 1, r.bottom - valueHeight});
  }
  if (!text) return;
  int size = 1;
  for (int s = 2; s <= 20; ++s) {
    canvas.FontHeight = s;
    // The caption is turned, so its width runs along the bar's height. The longest caption is
    // measured for every bar, which gives them all one size.
    if (canvas.TextWidth("PLOAD") > height * 0.8) break;
    size = s;
  }
  canvas.FontHeight = size;
  canvas.FontColour = bar.CaptionColour;
  int textHeight = canvas.TextHeight(bar.Caption);
  // The text now runs upwards from its starting point near the bottom. The angle must go back to
  // 0, because no other text here sets it.
  canvas.FontAngle = 90;
  canvas.TextOut(r.left + (r.right - r.left - textHeight) / 2, r.bottom - 4, bar.Caption);
  canvas.FontAngle = 0;
}

// Needs a channel. Without a load row it writes four words in place of the bars.
void TViewChannelList::DrawPerformanceSection(TCanvas& canvas, const RECT& area) {
  int left = header_ && header_->SectionCount() > 1 ? header_->SectionLeft(1) : area.left;
  int right = list_ ? list_->ClientRect().right : area.right;
  RECT section = {left + 4, area.top + 4, std::min<int>(right, area.right) - 4, area.bottom - 4};
  int width = section.right - section.left, height = section.bottom - section.top;
  if (width <= 0 || height <= 0) return;
  TProcessorLoadData* row = Channel()->LoadHistory().Latest();
  canvas.PenWidth = 1;
  if (!row) {
    canvas.BrushColour = clSilver;
    canvas.PenColour = clGray;
    canvas.Rectangle(section);
    // Four lines at 2/13 of the height take about 8/13 of it; a height of 65 gives 10.
    canvas.FontHeight = std::max(1, height * 2 / 13);
    canvas.FontColour = clBlack;
    const char* words[] = {"Performance", "information", "not", "available"};
    int lineHeight = canvas.TextHeight("P");
    int y = section.top + (height - 4 * lineHeight) / 2;
    for (const char* word : words) {
      CentredText(canvas, section, y, word);
      y += lineHeight;
    }
    return;
  }
  canvas.BrushColour = kSectionColour;
  canvas.PenColour = clBlack;
  canvas.Rectangle(section);
  SetBars(*row);
  int m = width < 60 ? 1 : width <= 100 ? 2 : 3;
  // Five bars have six gaps around them: a width of 120 has m = 3 and gives (120 - 18) / 5 = 20.4,
  // so 20.
  int w = Round((width - 6.0 * m) / 5);
  // Marks 80 % of the bar height, which is 100 on PLOAD's range of 125 and CALIM on the ranges of
  // ORG, MPH and MPL. For a height of 80 with m = 3, 74 * 0.8 rounds to 59.
  int line = section.bottom - m - Round((height - 2 * m) * 0.8);
  canvas.PenColour = clGray;
  // The line is broken after the first bar because the scales differ: percent on the left, CALIM
  // on the right. The bars are drawn later and cover it.
  canvas.MoveTo(section.left + m, line);
  canvas.LineTo(section.left + m + w, line);
  canvas.MoveTo(section.left + 2 * m + w, line);
  canvas.LineTo(section.right - m, line);
  if (settings_->GetChannelListItemHeight() >= 80 && width > 60) {
    canvas.FontHeight = 8;  // 6 points
    canvas.FontColour = clGray;
    canvas.TextOut(section.left + m + 1, line - canvas.TextHeight("1") , "100%");
    AnsiString calim = IntToStr(row->CALIM());
    canvas.TextOut(section.right - m - 1 - canvas.TextWidth(calim), line - canvas.TextHeight("1"), calim);
  }
  for (int i = 0; i < BAR_COUNT; ++i) {
    TVerticalBar& bar = bars_[i];
    bar.Rect.left = section.left + m + i * (w + m);
    bar.Rect.right = bar.Rect.left + w;
    bar.Rect.top = section.top + m;
    bar.Rect.bottom = section.bottom - m;
    DrawBar(canvas, bar, settings_->GetShowText());
  }
}
