// The command road of a channel: the text rules of sending and receiving
// (tabs, MML comments, continued commands, missing semicolons, escape
// sequences) and the way the channel window reaches its target.
#pragma once

#include <string>
#include <vector>

// Tabs to blanks up to the next multiple of the width, into out of size
// bytes; stops at size - 1 characters. The length.
int ExpandTabsInto(char* out, int size, const char* text, int tabWidth);

// The text without MML comments: outside double quotes "!" starts one that
// ends after the next "!", before a ";" (which stays) or at the end.
std::string StripMmlComments(const char* text);

// Whether the command goes on in the next line.
bool CommandContinues(const char* text, int targetType);

// Whether the line is a control line: after blanks and tabs "@" and a
// character that is neither the end nor ";".
bool IsControlLine(const char* text);
// Whether the line is a script comment: after blanks and tabs "@!". The
// MML comment rule would leave "@" alone of it.
bool IsScriptComment(const char* text);

// Whether a received character ends a prompt: "<" or ":", on target type 3
// "<" or "*".
bool IsPromptChar(int c, int targetType);

// The result word a reply line is, after leading blanks ("NOT ACCEPTED",
// "INHIBITED", ...); null for any other line.
const char* FindResultWord(const char* line);

// Whether a button's command text starts with "%" (or "&").
bool StartsWithPercent(const char* text);
bool StartsWithAmpersand(const char* text);

// Whether a line without ";" lacks its semicolon (the caller checks the
// options and the mode).
bool SemicolonMissing(const char* text);

// An escape sequence at text[0] (ESC): the bytes it takes, 0 when it is not
// complete in the length given. effect gets 'C' (a blank to add), 'D' (the
// last character to remove) or 0.
int SkipEscapeSequence(const char* text, int length, int* effect);

// Whether the rest of a text from an ESC starts VT100 mode for a channel of
// this terminal type.
bool StartsVt100(const char* rest, int length, const char* terminalType);

// The channel window's way to its target: reads, writes, word lists and
// line classes. The target-driver host serves it; tests may put their own
// link in its place.
class TTargetLink {
 public:
  virtual ~TTargetLink() {}
  // Bytes read (0 none, negative a failure).
  virtual int Read(char* buffer, int size) = 0;
  // Non-zero when written.
  virtual int Write(const char* data, int length) = 0;
  virtual void Strings(int list, std::vector<std::string>& texts) = 0;
  // The driver's class of the line (1 header, 2 alarm, 3 ceasing, 4 CPT, 5 fault code).
  virtual int Classify(const char* line) = 0;
  virtual int Connect() = 0;
  virtual int Release() = 0;
  virtual int Break() = 0;
  virtual int SendCharacter() { return '\r'; }
  virtual int ReleaseCharacter() { return -1; }
  virtual unsigned Capabilities() { return 0; }
  virtual int TargetType() { return 0; }
  // An X-modem transfer starts (1 send, 2 receive) or ends (0): the port
  // state the link then has.
  virtual int XModem(int value) { return value ? 1 : 4; }
  // The fault code of a reply line; 0 when the line has none.
  virtual int FaultCode(const char*, int*) { return 0; }
  // On: what is written until off is a secret, which the port's raw log
  // shows masked.
  virtual void HideWrites(int on) {}
};

