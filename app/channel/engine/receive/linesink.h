// Where the lines of a channel go: the pane, the logs and diverting each
// take them through this.
#pragma once

class TLineSink {
 public:
  virtual ~TLineSink() {}
  // type holds the line's type and flags; a sink may add colour bits for
  // the sinks after it.
  virtual void Line(const char* line, unsigned& type, int complete) = 0;
  virtual void Prompt() {}
  // ENQ (begin) or ACK (end) of a diverted printout.
  virtual void PrintoutMarker(int begin) {}
  virtual void CommandSent(const char* word) {}
};
