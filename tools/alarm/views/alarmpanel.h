// The Panel page: a wall of lamps, one column per alarm category and one
// row per class, each showing the number of alarms of its category and
// class, lit in the class colour while alarms exist.
#pragma once

#include <vector>

#include "channel.h"
#include "comctrls.h"

const int kPanelCategories = 16;
const int kPanelClasses = 5;

class TFrame_BigLamp : public TFrame {
 public:
  explicit TFrame_BigLamp(int classIndex);
  TShape* Shape_Frame;
  TShape* Shape_Lamp;
  TLabel* Label_AlarmCount;
  int ClassIndex() const { return classIndex_; }
  bool LampEnabled() const { return enabled_; }
  int Count() const { return count_; }
  TColor LampColour() const { return lamp_; }
  TColor FrameColour() const { return frame_; }
  TColor BackgroundColour() const { return background_; }
  void SetLampCount(int count);
  void SetLampEnabled(bool enabled);
  void SetBounds(int left, int top, int width, int height) override;
  void LayoutLamp();

 private:
  void Colours();
  int classIndex_;
  bool enabled_ = true;
  int count_ = 0;
  TColor lamp_ = clSilver, frame_ = clSilver, background_ = clSilver;
};

class TViewAlarmPanel : public TView {
 public:
  explicit TViewAlarmPanel(TTabSheet* page);
  void SetChannel(TChannel* channel) override;
  void Update(unsigned tag, int event) override;
  void BuildAlarmPanel();
  void LayoutAlarmPanel();
  TFrame_BigLamp* Lamp(int category, int classIndex) const { return lamps_[category][classIndex]; }
  TLabel* CategoryLabel(int i) const { return categoryLabels_[i]; }
  TLabel* ClassLabel(int i) const { return classLabels_[i]; }
  TShape* Background() const { return background_; }
  TColor BackgroundColour() const { return colour_; }

 private:
  TLabel* NewLabel(const char* format, int n, TAlignment alignment);
  std::vector<TLabel*> Labels() const;  // the category labels, then the class labels
  int Categories() const;
  int Classes() const;
  TTabSheet* page_;
  TShape* background_ = nullptr;
  TFrame_BigLamp* lamps_[kPanelCategories][kPanelClasses] = {};
  TLabel* categoryLabels_[kPanelCategories] = {};
  TLabel* classLabels_[kPanelClasses] = {};
  TColor colour_ = clGray;
};
