// The null objects of the windows' missing parts: nothing is done, and each
// answers as the frame's commands expect of a part that did its work.
#include "framelinks.h"

namespace {

class TNoBars final : public TFrameBars {
 public:
  void MoveSplitter() override {}
};

TNoBars NoBars;

}  // namespace

TFrameLinks::TFrameLinks() : bars(&NoBars) {}
