// What the frame asks of its parts that they do not have yet (the later
// subsystems come with the later parts, laterparts.h). The frame starts with
// a null object (it does nothing and answers as if the part had done its
// work), tests swap in a recording fake.
#pragma once

#include <windows.h>

// The file view splitter's part that it does not have yet (the frame calls
// its button bars directly).
class TFrameBars {
 public:
  virtual ~TFrameBars() = default;
  // The splitter beside the file view takes the arrow keys.
  virtual void MoveSplitter() = 0;
};

// The frame's links to them; each starts as the null object.
struct TFrameLinks {
  TFrameLinks();
  TFrameBars* bars;
};
