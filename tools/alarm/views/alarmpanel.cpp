// Building, laying out and lighting the lamp wall.
#include "alarmpanel.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>

#include "colours.h"

namespace {

const unsigned kPanelEvents = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 13) | (1u << 16);

// Halves go up: 2.5 gives 3 and -2.5 gives -2.
int Round(double value) { return (int)floor(value + 0.5); }

// A lamp's rounded shape with its grey pen of 3.
TShape* NewShape(const char* name, TColor colour) {
  TShape* shape = new TShape;
  shape->Name = name;
  shape->Shape = stRoundRect;
  shape->BrushColour = colour;
  shape->PenColour = clGray;
  shape->PenWidth = 3;
  return shape;
}

}  // namespace

// The lamp starts enabled with a count of 0, but these first colours are placeholders. Colours()
// sets the real ones at the first SetLampCount or SetLampEnabled.
TFrame_BigLamp::TFrame_BigLamp(int classIndex) : classIndex_(classIndex) {
  Colour = background_;
  Shape_Frame = Add(NewShape("Shape_Frame", clSilver));
  Shape_Lamp = Add(NewShape("Shape_Lamp", clLime));
  Label_AlarmCount = Add(new TLabel);
  Label_AlarmCount->Name = "Label_AlarmCount";
  Label_AlarmCount->Alignment = taCenter;
  Label_AlarmCount->AutoSize = false;
  Label_AlarmCount->FontName = "Arial";
  Label_AlarmCount->FontStyle = fsBold;
  Label_AlarmCount->FontColour = clBlack;
  TControl::SetBounds(0, 0, 386, 386);
  LayoutLamp();
}

// The base call must come first, because LayoutLamp reads the new Width() and Height().
void TFrame_BigLamp::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  LayoutLamp();
}

// Borders are shares of the shorter side, so they are equal on both axes. At 386 by 386 the inset
// is 19 and the pen 4, the lamp is 348 wide at 19, and the label, 15 further in, is 318 wide at
// 34.
void TFrame_BigLamp::LayoutLamp() {
  int a = std::min(Width(), Height());
  int inset = Round(a * 0.05), pen = Round(a * 0.01);
  Shape_Frame->SetBounds(0, 0, Width(), Height());
  Shape_Lamp->SetBounds(inset, inset, Width() - 2 * inset, Height() - 2 * inset);
  Shape_Frame->PenWidth = pen;
  Shape_Lamp->PenWidth = pen;
  int labelInset = Round(a * 0.04);
  Label_AlarmCount->SetBounds(Shape_Lamp->Left() + labelInset, Shape_Lamp->Top() + labelInset,
                              Shape_Lamp->Width() - 2 * labelInset, Shape_Lamp->Height() - 2 * labelInset);
  // The digits fill the label's height. The minimum of 1 matters because Windows takes a font
  // height of 0 as its default size.
  Label_AlarmCount->FontHeight = std::max(1, Label_AlarmCount->Height());
}

void TFrame_BigLamp::SetLampCount(int count) {
  count_ = count;
  Colours();
}

void TFrame_BigLamp::SetLampEnabled(bool enabled) {
  enabled_ = enabled;
  Colours();
}

// Disabled wins over the count: everything turns silver and the label is hidden. The count is
// kept, so enabling the lamp again shows it. An enabled lamp with a count of 0 takes the class's
// "none" colour and a blank label.
void TFrame_BigLamp::Colours() {
  const TClassColours& colours = ClassColours(classIndex_);
  if (!enabled_) {
    lamp_ = frame_ = background_ = clSilver;
  } else if (count_ > 0) {
    lamp_ = colours.some;
    frame_ = colours.brightFrame;
    background_ = kSectionColour;
  } else {
    lamp_ = colours.none;
    frame_ = clSilver;
    background_ = kSectionColour;
  }
  Shape_Lamp->BrushColour = lamp_;
  Label_AlarmCount->Colour = lamp_;
  Shape_Frame->BrushColour = frame_;
  Colour = background_;
  Label_AlarmCount->SetVisible(enabled_);
  Label_AlarmCount->Caption = count_ >= 1 ? IntToStr(count_) : AnsiString();
  Invalidate();
}

TViewAlarmPanel::TViewAlarmPanel(TTabSheet* page) : TView(kPanelEvents), page_(page) { BuildAlarmPanel(); }

// Creates the full grid of lamps and labels, all hidden, whatever the channel needs.
// LayoutAlarmPanel later places and shows the part in use, so lamps_ has no null entries once a
// page is given.
void TViewAlarmPanel::BuildAlarmPanel() {
  if (!page_) return;
  // Lamps left from an earlier build go first.
  for (auto& column : lamps_)
    for (TFrame_BigLamp*& lamp : column) {
      delete lamp;
      lamp = nullptr;
    }
  // Labels() returns copies of the pointers, so the two member arrays must be cleared separately.
  // On the first build they hold null, which delete accepts.
  for (TLabel* label : Labels()) delete label;
  for (TLabel*& label : categoryLabels_) label = nullptr;
  for (TLabel*& label : classLabels_) label = nullptr;
  delete background_;
  RECT client = page_->ClientRect();
  background_ = page_->Add(new TShape);
  background_->Name = "ShapeBackground";
  background_->BrushColour = colour_;
  background_->PenColour = colour_;
  background_->SetBounds(20, 20, client.right - 40, client.bottom - 40);
  char name[64];
  for (int i = 0; i < kPanelCategories; ++i)
    for (int j = 0; j < kPanelClasses; ++j) {
      TFrame_BigLamp* lamp = page_->Add(new TFrame_BigLamp(j));
      snprintf(name, sizeof name, "BigLamp_cat_%d_class_%d", i, j);
      lamp->Name = name;
      // Placeholder bounds that overlap; LayoutAlarmPanel replaces them before the lamp is shown.
      lamp->SetBounds(i * 100, j * 100, 300, 200);
      lamp->SetVisible(false);
      lamps_[i][j] = lamp;
    }
  for (int i = 0; i < kPanelCategories; ++i) categoryLabels_[i] = NewLabel("CatLabel_%d", i, taCenter);
  for (int j = 0; j < kPanelClasses; ++j) classLabels_[j] = NewLabel("ClassLabel_%d", j, taLeftJustify);
}

// The format must hold exactly one %d, which takes n.
TLabel* TViewAlarmPanel::NewLabel(const char* format, int n, TAlignment alignment) {
  char name[64];
  snprintf(name, sizeof name, format, n);
  TLabel* label = page_->Add(new TLabel);
  label->Name = name;
  label->Alignment = alignment;
  label->AutoSize = false;
  label->SetBounds(0, 0, 10, 10);
  label->SetVisible(false);
  return label;
}

std::vector<TLabel*> TViewAlarmPanel::Labels() const {
  std::vector<TLabel*> labels(categoryLabels_, categoryLabels_ + kPanelCategories);
  labels.insert(labels.end(), classLabels_, classLabels_ + kPanelClasses);
  return labels;
}

// The cap keeps indexes inside lamps_. Categories beyond kPanelCategories get no lamp, and without
// a channel the result is 0.
int TViewAlarmPanel::Categories() const {
  return Channel() ? std::min(Channel()->AlarmCategories().Count(), kPanelCategories) : 0;
}

int TViewAlarmPanel::Classes() const {
  return Channel() ? std::min(Channel()->AlarmClasses().Count(), kPanelClasses) : 0;
}

// Sizes derive from the page: L is the label column, R the heading row, w and h a lamp, g the gap
// between columns and p the step between rows. A 1000 by 500 page with 4 categories and 5 classes
// gives W 992, H 496, L 119, w 196, g 22, R 25, h 85 and p 94, so lamp [1][1] lies at 341, 121.
void TViewAlarmPanel::LayoutAlarmPanel() {
  if (!page_ || !background_) return;
  RECT client = page_->ClientRect();
  int pageWidth = client.right, pageHeight = client.bottom;
  int insetX = Round(pageWidth * 0.004), insetY = Round(pageHeight * 0.004);
  background_->SetBounds(insetX, insetY, pageWidth - 2 * insetX, pageHeight - 2 * insetY);
  int c = Categories(), k = Classes();
  int W = background_->Width(), H = background_->Height(), bx = background_->Left(), by = background_->Top();
  int L = 0, w = 0, g = 0, R = 0, h = 0, p = 0;
  // Guards the divisions by c and k. When either is 0 the loops below hide the lamps, as none has
  // both indexes in range.
  if (c > 0 && k > 0) {
    L = Round(W * 0.12);
    w = Round((double)(W - L) / c * 0.9);
    g = Round((double)(W - L) / c * 0.1);
    R = Round(H * 0.05);
    h = Round((double)(H - R) / k * 0.9);
    p = Round(h / 0.9);
  }
  for (int i = 0; i < kPanelCategories; ++i)
    for (int j = 0; j < kPanelClasses; ++j) {
      TFrame_BigLamp* lamp = lamps_[i][j];
      if (i < c && j < k) {
        lamp->SetBounds(i * (w + g) + L + bx, p * j + R + by, w, h);
        lamp->SetVisible(true);
      } else {
        lamp->SetVisible(false);
      }
    }
  for (int i = 0; i < kPanelCategories; ++i) {
    TLabel* label = categoryLabels_[i];
    if (i < c) {
      // R / 10 is a whole-number division: with R 25 the heading starts 2 below the background's
      // top edge.
      label->SetBounds((w + g) * i + L + bx, R / 10 + by, w, R);
      label->FontHeight = std::max(1, R);
      label->Caption = Channel()->AlarmCategories().Get(i);
      label->SetVisible(true);
    } else {
      label->SetVisible(false);
    }
  }
  for (int j = 0; j < kPanelClasses; ++j) {
    TLabel* label = classLabels_[j];
    if (j < k) {
      // Centres the caption in its row step. In the example above, (94.4 - 25) / 2 rounds to 35,
      // so class 1 starts at 35 + 94 + 25 + 2 = 156.
      label->SetBounds(L / 5 + bx, Round((h / 0.9 - R) / 2) + p * j + R + by, L, R);
      label->FontHeight = std::max(1, R);
      label->Caption = Channel()->AlarmClasses().Get(j);
      label->SetVisible(true);
    } else {
      label->SetVisible(false);
    }
  }
}

// The layout is redone here because another channel can have other categories and classes. Update
// then sets the colours and counts.
void TViewAlarmPanel::SetChannel(TChannel* channel) {
  TView::SetChannel(channel);
  LayoutAlarmPanel();
  Update(0, CHANNEL_LISTS);
}

// Ignores its arguments and reads everything from the channel again, so any event gives the same
// full refresh.
void TViewAlarmPanel::Update(unsigned, int) {
  if (!page_ || !background_) return;
  int c = Categories(), k = Classes();
  if (c > 0 && k > 0) {
    // The first lamp serves as the sign that a layout was done. It is hidden after a build and
    // whenever the lists were empty, so the first update with both lists filled lays out the page.
    if (!lamps_[0][0]->Visible()) LayoutAlarmPanel();
    bool connected = Channel()->State() == CHANNEL_CONNECTED;
    colour_ = connected ? kSectionColour : clSilver;
    background_->BrushColour = colour_;
    background_->PenColour = colour_;
    background_->Invalidate();
    for (TLabel* label : Labels()) {
      label->Colour = colour_;
      label->FontColour = connected ? clBlack : clGray;
      label->Invalidate();
    }
    for (int i = 0; i < c; ++i)
      for (int j = 0; j < k; ++j) {
        lamps_[i][j]->SetLampEnabled(connected);
        // The order of indexes differs: the channel takes the class first, lamps_ the category
        // first.
        lamps_[i][j]->SetLampCount(Channel()->CountByClassAndCategory(j, i));
      }
    return;
  }
  // Without a channel, categories or classes the wall goes blank, leaving only the background.
  for (auto& column : lamps_)
    for (TFrame_BigLamp* lamp : column) lamp->SetVisible(false);
  for (TLabel* label : Labels()) label->SetVisible(false);
}
