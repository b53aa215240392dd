// The receiving half of a channel: reads through the link, assembles the
// received bytes into lines, finds the prompts, follows the replies of the
// commands sent, and hands each line to diverting, the pane and the logs
// in that order.
#pragma once

#include <string>

#include "channelstate.h"
#include "divertingsink.h"
#include "engineparts.h"
#include "partsaccess.h"

class TChannelView;
class TChannelHost;

class TReceiveEngine : public TLinePath, private TPartsAccess {
 public:
  // parts.state is required; every other part may be left out.
  explicit TReceiveEngine(TEngineParts& parts);
  TReceiveEngine(const TReceiveEngine&) = delete;
  TReceiveEngine& operator=(const TReceiveEngine&) = delete;

  // ---- reading
  // One read command: reads until the link has nothing or the reads of
  // one command are used up; 1 when something was handled.
  int Receive();
  // A prompt still in the partial line is taken as found.
  void CheckPendingPrompt();
  void AssembleLines(const char* data, int length);
  void ResetAssembly();
  void PromptFound(const char* prompt);

  // ---- the target's texts
  int IsPromptLine(const char* line, int* subCommand);
  int EndsWithAny(const char* line, int list);
  // The line ends with a question for a user code or a password.
  int IsLoginPrompt(const char* line);
  // What the partial line asks of the login holds for the next typed line.
  void TakeLoginQuestion();
  const char* MatchWordList(const char* line, int list = 4);
  int TargetType() const;

  // ---- replies
  int MarkReply(int lineType);
  int ReplyDone();

  // ---- the line path
  int WriteLine(const char* line, unsigned flags, int complete, int local) override;
  void ShowMessage(const char* text, unsigned flags = 4) override;
  void WriteLocalLine(const char* text) override;
  int IsPrintoutHeaderLine(const char* line) override;
  void CommandSent(const char* word) override;

  const char* PartialLine() const { return partial; }
  int ReadCommands() const { return readCommands; }
  const TDivertingSink& Diverting() const { return diverting; }

 private:
  void AssembleChunk(const char* data, int length);
  void ProcessPartial(bool lineEnd, bool full);
  // The VT100 screen takes the text; what it leaves waits in the partial
  // line, or is read as lines once the screen has ended.
  void FeedVt100(std::string& text);
  void DeliverLine(const char* line, int complete);
  void ConnectionLostCheck(int lineType);
  void BusyRetry();
  int LineTypeOf(const char* line);
  void LinkRelease();

  const std::vector<std::string>& LinkStrings(int list);

  TChannelState& s;
  TDivertingSink diverting;
  char chunk[TChannelState::ChunkSize + 1] = {0};
  int chunkLength = 0;
  // A chunk read but held back for an automation client without room: it
  // goes on first at the next reading, untranslated.
  std::string heldChunk;
  char partial[TChannelState::LineSize + 1] = {0};
  int partialLength = 0;
  int partialShown = 0;
  // The chunk's text after the partial line while it is processed, and the
  // text from the ESC on once VT100 mode started within the line.
  std::string following;
  std::string vt100Rest;
  int readCounter = 0;
  int readCommands = 0;
  int released = 0;
  // The script's receive hook asked, for a line of this batch, to be asked
  // again at its end.
  int scriptAsked = 0;
  int secondsCounter = 0;
  int busyDelay = 0;
  // 1 while the partial line ends with a password prompt (list 15).
  int passwordPromptState = 0;
  // 1 while the partial line ends with a user-code or password prompt.
  int loginPromptState = 0;
  std::string lastCommandCopy;
  std::string prefixLine;
};
