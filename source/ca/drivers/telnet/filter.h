// The telnet stream filters: the receive machine that separates telnet
// commands from data and cleans the data, and the send filter that adds
// missing line feeds.
#pragma once

#include <windows.h>

#include <string>

namespace telnet {

class TMSP_Protocol_Base;

struct TReceiveOptions {
  bool binary;  // no filtering at all
  bool filterCR;
  bool replaceNul;
  char nulChar;
  bool translateRelease;
  bool filterXonXoff;
  bool showNegotiation;
};

// Runs the bytes of one receive through the machine, appending the data to
// out, which holds count bytes of earlier output and room for capacity.
// Returns the new count; never writes past capacity. Without the
// negotiation trace the output never gets ahead of the input: in may be
// out + count, and the bytes are filtered where they lie.
int RunReceiveMachine(TMSP_Protocol_Base& layer, const TReceiveOptions& options, const BYTE* in, int length,
                      BYTE* out, int count, int capacity);

// Where the plain data from end on stops: before the first byte below 32,
// IAC or (caret) the caret, and at most three bytes short of it, or of
// length. sse2: sixteen bytes a step (ProcessorHasSse2 says whether they
// may be), to the stopping byte itself but for the last bytes. lineEnds:
// the sixteen-byte scan may also pass over a CR LF pair that lies within
// one of its steps (the word scan stops at it).
int PlainDataEnd(const BYTE* in, int end, int length, bool caret, bool lineEnds, bool sse2);

// The send filter. lineFeeds: an LF goes after each CR that is last or not
// followed by LF. doubleIac: a data byte 255 goes out as IAC IAC, which
// the peer's telnet takes back as one 255 (RFC 854). The count is of the
// bytes added; out takes length plus that many.
int CountSendExtra(const BYTE* data, int length, bool lineFeeds, bool doubleIac);
void ExpandSend(const BYTE* data, int length, bool lineFeeds, bool doubleIac, BYTE* out);
// The line feeds alone.
int CountMissingLineFeeds(const BYTE* data, int length);
void AddMissingLineFeeds(const BYTE* data, int length, BYTE* out);

// The automatic login answers: after each receive the first armed step
// looks for its prompt in the line being received and, when found, types
// its answer. An armed step has its counter at 1.
struct TLoginPrompts {
  const char* user;
  const char* password;
  const char* domain;
  const char* userName;
  const char* domainName;
  bool detectPassword;
  bool sarnex40;
};

class TLoginAnswers {
 public:
  TLoginAnswers();
  void Arm(bool user, bool password, bool domain);
  bool Armed() const { return userStep || passwordStep || domainStep; }
  // Takes the bytes of one receive. Returns the text to send (answer and
  // CR), or an empty text; *isPassword tells a password answer apart.
  // password (40 bytes) is cleared once its step is over.
  std::string Run(const BYTE* data, int length, const TLoginPrompts& prompts, char* password, bool* isPassword);

  int userStep;
  int passwordStep;
  int domainStep;

 private:
  bool Found(const char* prompt) const;
  char line[80];
  int lineLength;
  bool lineEnded;  // a CR ended the line: the next byte starts a new one
  BYTE lastAppended;
};

}  // namespace telnet
