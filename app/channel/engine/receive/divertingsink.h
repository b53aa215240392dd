// Diverting as a line sink: the received lines and the printout markers
// drive the diverted printouts' machine, which files each printout under
// the channel's log folder.
#pragma once

#include <string>

#include "diverge.h"
#include "engineparts.h"
#include "linesink.h"

class TDivertingSink : public TLineSink, public TDivergingChannel {
 public:
  explicit TDivertingSink(TEngineParts& parts);
  ~TDivertingSink() override;
  TDivertingSink(const TDivertingSink&) = delete;
  TDivertingSink& operator=(const TDivertingSink&) = delete;

  // ---- the lines
  void Line(const char* line, unsigned& type, int complete) override;
  void Prompt() override;
  // The prompt's own line: it is the printout's last line.
  void PromptLine(const char* line);
  void PrintoutMarker(int begin) override;
  void CommandSent(const char* word) override;

  TDivergingPrintoutContext* Context() const { return context; }

  // ---- what the machine asks of the channel
  std::string LogDirectory() override;
  int ChannelNumber() override;
  bool DisplayName(std::string& name) override;
  bool IsPrintoutHeader(const char* line) override;

 private:
  TEngineParts& parts;
  // Owned; a pointer so that the channel's const queries can hand it out.
  TDivergingPrintoutContext* context;
};
