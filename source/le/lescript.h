// Login and logout script texts: parsing, the hidden-line header, escapes,
// the bytes a response sends, and the failure texts of a target type.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Prompt and response lines are used up to this many characters.
enum { LE_LINE_MAX = 255 };

// Script lines whose prompt is one of these are internal commands.
extern const char kLePause[];       // "LE_Pause": wait the response's seconds
extern const char kLePauseOld[];    // "Orvel_Pause_LE": the same
extern const char kLeSend[];        // "LE_Send": send the response at once

struct TLoginScript {
  std::vector<std::string> prompts;    // as written, up to LE_LINE_MAX
  std::vector<std::string> responses;  // hidden ones restored to plain text
  std::vector<bool> hidden;            // listed in the header
};

// Parses a script text. False when it has no "Prompt:" or no "Response:"
// after it. A response line that is missing at the end of the text is empty.
bool ParseLoginScript(const char* text, size_t length, TLoginScript& script);

// The text of a script as the script pages write it: the hidden-line
// header only when a row is hidden, CR LF line ends, hidden responses
// complemented, no NUL.
std::string BuildLoginScript(const TLoginScript& script);

// The numbers of the header: digits form numbers, anything else separates.
std::vector<int> ParseHiddenHeader(const std::string& header);

// Complements every byte (all bits inverted): how hidden responses are kept.
std::string ComplementText(const std::string& text);

// Escapes of prompts and responses: "\r", "\\", "\" with one to three
// digits, then "^M" as CR LF.
std::string DecodeEscapes(const std::string& text);

// What a response puts on the line: decoded, then a CR, except that a
// response ending in "\r" keeps that single CR and a response that is only
// one numeric escape sends that byte alone.
std::string ResponseBytes(const std::string& response);

bool IsPauseCommand(const std::string& prompt);
bool IsSendCommand(const std::string& prompt);

// Name of a target type in the prompts file: "sarnex40" for unknown ids.
const char* TargetTypeKey(DWORD typeId);

// The failure texts of a target type: the "LoginFailure" list of
// "prompts.xml", or "Login incorrect" when the file gives none.
std::vector<std::string> LoginFailureTexts(const char* targetKey);
