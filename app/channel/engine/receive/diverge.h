// Diverted printouts: exchanges of some types frame the printouts they send
// on their own with ENQ and ACK; each one goes to a file of its own, in a
// folder per series under the log directory, and its lines alternate colours.
#pragma once

#include <stdio.h>

#include <string>

// What the machine needs of its channel window.
class TDivergingChannel {
 public:
  virtual ~TDivergingChannel() {}
  virtual std::string LogDirectory() = 0;
  virtual int ChannelNumber() = 0;
  // The display name; false when the channel information cannot be had.
  virtual bool DisplayName(std::string& name) = 0;
  virtual bool IsPrintoutHeader(const char* line) = 0;
};

class TDivergingPrintoutContext;

class IDivergingPrintoutState {
 public:
  explicit IDivergingPrintoutState(const char* name) : name(name) {}
  virtual ~IDivergingPrintoutState() {}
  const char* Name() const { return name; }
  virtual void OnStateEnter(TDivergingPrintoutContext&, IDivergingPrintoutState*) {}
  virtual void OnStateExit(TDivergingPrintoutContext&, IDivergingPrintoutState*) {}
  virtual void OnBeginPrintout(TDivergingPrintoutContext&) {}
  virtual void OnEndPrintout(TDivergingPrintoutContext&) {}
  virtual void OnPrompt(TDivergingPrintoutContext&) {}
  virtual void OnReceivedLine(TDivergingPrintoutContext&, const char*, unsigned&, int) {}

 private:
  const char* name;
};

class TDivergingPrintoutState_DefaultErrorHandling : public IDivergingPrintoutState {
 public:
  using IDivergingPrintoutState::IDivergingPrintoutState;
  void OnBeginPrintout(TDivergingPrintoutContext& c) override;
  void OnEndPrintout(TDivergingPrintoutContext& c) override;
  void OnPrompt(TDivergingPrintoutContext& c) override;
};

class TDivergingPrintoutState_WaitBeginMarker : public TDivergingPrintoutState_DefaultErrorHandling {
 public:
  TDivergingPrintoutState_WaitBeginMarker() : TDivergingPrintoutState_DefaultErrorHandling("TDivergingPrintoutState_WaitBeginMarker") {}
  void OnBeginPrintout(TDivergingPrintoutContext& c) override;
  void OnEndPrintout(TDivergingPrintoutContext& c) override;
  void OnPrompt(TDivergingPrintoutContext& c) override;
};

class TDivergingPrintoutState_WaitExchangeHeader_CreateFolder : public TDivergingPrintoutState_DefaultErrorHandling {
 public:
  TDivergingPrintoutState_WaitExchangeHeader_CreateFolder()
      : TDivergingPrintoutState_DefaultErrorHandling("TDivergingPrintoutState_WaitExchangeHeader_CreateFolder") {}
  void OnReceivedLine(TDivergingPrintoutContext& c, const char* line, unsigned& type, int lineBreak) override;
};

class TDivergingPrintoutState_WaitExchangeHeader_CreateFile : public TDivergingPrintoutState_DefaultErrorHandling {
 public:
  TDivergingPrintoutState_WaitExchangeHeader_CreateFile()
      : TDivergingPrintoutState_DefaultErrorHandling("TDivergingPrintoutState_WaitExchangeHeader_CreateFile") {}
  void OnStateEnter(TDivergingPrintoutContext& c, IDivergingPrintoutState* previous) override;
};

class TDivergingPrintoutState_ReceivePrintout : public TDivergingPrintoutState_DefaultErrorHandling {
 public:
  TDivergingPrintoutState_ReceivePrintout() : TDivergingPrintoutState_DefaultErrorHandling("TDivergingPrintoutState_ReceivePrintout") {}
  void OnStateExit(TDivergingPrintoutContext& c, IDivergingPrintoutState* next) override;
  void OnEndPrintout(TDivergingPrintoutContext& c) override;
  void OnReceivedLine(TDivergingPrintoutContext& c, const char* line, unsigned& type, int lineBreak) override;
};

class TDivergingPrintoutState_WaitPrompt : public TDivergingPrintoutState_DefaultErrorHandling {
 public:
  TDivergingPrintoutState_WaitPrompt() : TDivergingPrintoutState_DefaultErrorHandling("TDivergingPrintoutState_WaitPrompt") {}
  void OnPrompt(TDivergingPrintoutContext& c) override;
  void OnReceivedLine(TDivergingPrintoutContext& c, const char* line, unsigned& type, int lineBreak) override;
};

// The shared state instances.
extern TDivergingPrintoutState_WaitBeginMarker DivergingWaitBeginMarker;
extern TDivergingPrintoutState_WaitExchangeHeader_CreateFolder DivergingWaitHeaderFolder;
extern TDivergingPrintoutState_WaitExchangeHeader_CreateFile DivergingWaitHeaderFile;
extern TDivergingPrintoutState_ReceivePrintout DivergingReceivePrintout;
extern TDivergingPrintoutState_WaitPrompt DivergingWaitPrompt;

class TDivergingPrintoutContext {
 public:
  enum { ColourA = 128, ColourB = 256 };
  explicit TDivergingPrintoutContext(TDivergingChannel* channel);
  ~TDivergingPrintoutContext();

  IDivergingPrintoutState* RunStateEngine();
  void SetLastCommand(const char* command);
  void SetOutputDirectory(const char* path);
  void SetFileName(const char* name);
  void SwitchLineColor();
  FILE* OpenPrintoutFile();
  void ClosePrintoutFile();
  bool IsHeader(const char* line) { return channel && line && channel->IsPrintoutHeader(line); }

  TDivergingChannel* Channel() const { return channel; }
  const std::string& LastCommand() const { return lastCommand; }
  void SetLastLine(const char* line) { lastLine = line ? line : ""; }
  const std::string& LastLine() const { return lastLine; }
  const std::string& OutputDirectory() const { return outputDirectory; }
  const std::string& FileName() const { return fileName; }
  FILE* PrintoutFile() const { return file; }
  unsigned LineColor() const { return lineColor; }
  void SetLineColor(unsigned colour) { lineColor = colour; }
  IDivergingPrintoutState* Current() const { return current; }
  void SetNext(IDivergingPrintoutState* state) { next = state; }

 private:
  TDivergingChannel* channel;
  std::string lastCommand;
  std::string lastLine;
  std::string outputDirectory;
  std::string fileName;
  FILE* file;
  unsigned lineColor;
  IDivergingPrintoutState* current;
  IDivergingPrintoutState* next;
  IDivergingPrintoutState* previous;
};

// The folder of a printout series: log directory, "Diverging Printouts",
// "#n name", then "yyyymmdd hhmmNN COMMAND". Empty when the header lacks
// the words. Header words, command and channel name are made safe as parts
// of a path first.
std::string BuildDivergingFolder(TDivergingChannel* channel, const char* header, const char* lastCommand,
                                 bool makeUnique);

// The file name of a diverted printout: the header's last word with ".txt",
// made safe as a part of a path; empty when the header has no blank.
std::string DivertedPrintoutFileName(const std::string& header);

// A text made fit to be one part of a path inside a given folder: no
// separators, drive or wildcard characters, no control bytes, no trailing
// dots or blanks (so ".." cannot climb), no device names.
std::string SafePathPart(const std::string& text);
