// Login script texts and the texts around them.
#include "lescript.h"

#include <string.h>

#include "prompts.h"

// Converts between script text and rows of prompt and response, and turns row texts into the bytes
// to send. BuildLoginScript and ParseLoginScript are counterparts: both use a header of hidden row
// numbers, a "Prompt:" block and a "Response:" block, with hidden responses complemented.
// ResponseBytes builds on DecodeEscapes and decides whether a CR is added. The functions keep no
// state between calls; the results depend on their arguments, except that LoginFailureTexts reads
// the prompts file.
const char kLePause[] = "LE_Pause";
const char kLePauseOld[] = "Orvel_Pause_LE";
const char kLeSend[] = "LE_Send";

namespace {

// Splits at LF; a CR before it is dropped. `end` is where the text stops.
std::string TakeLine(const char*& position, const char* end) {
  // The caller's position moves past the LF. At the end of the text it stays put and the line is
  // empty, which is how missing responses become empty ones.
  const char* start = position;
  while (position < end && *position != '\n') ++position;
  std::string line(start, position);
  if (position < end) ++position;  // the LF
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

const char* Find(const char* from, const char* end, const char* word) {
  size_t length = strlen(word);
  for (const char* p = from; p + length <= end; ++p)
    if (memcmp(p, word, length) == 0) return p;
  return 0;
}

// The position is the target type id, 0 to 12, so entries must not be reordered; TargetTypeKey
// falls back to "sarnex40" beyond the end.
const char* const kTargetKeys[] = {"none",     "ravix11", "ravix3",    "kestrax", "lumora",
                                   "ravix20",  "sarnex30", "sarnex40", "fendra",  "osspontus",
                                   "generic",  "osscorvid", "hexoncli"};

}  // namespace

std::vector<int> ParseHiddenHeader(const std::string& header) {
  std::vector<int> numbers;
  // -1 means that no number is being read. "0,12" gives 0 at the comma and 12 after the loop,
  // where no separator follows.
  long value = -1;
  for (char c : header) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 0x7FFFFFF) value = 0x7FFFFFF;
    } else if (value >= 0) {
      numbers.push_back((int)value);
      value = -1;
    }
  }
  if (value >= 0) numbers.push_back((int)value);
  return numbers;
}

std::string ComplementText(const std::string& text) {
  std::string result(text);
  for (char& c : result) c = (char)~(unsigned char)c;
  return result;
}

std::string BuildLoginScript(const TLoginScript& script) {
  std::string text, header;
  for (size_t n = 0; n < script.hidden.size() && n < script.responses.size(); ++n) {
    // Rows are visited in rising order, as ParseLoginScript needs: with rows 0 and 2 hidden the
    // header is "0,2".
    if (!script.hidden[n]) continue;
    if (!header.empty()) header += ",";
    header += std::to_string(n);
  }
  if (!header.empty()) text += header + "\r\n";
  text += "Prompt:\r\n";
  for (const std::string& prompt : script.prompts) text += prompt + "\r\n";
  text += "Response:\r\n";
  for (size_t n = 0; n < script.responses.size(); ++n) {
    bool hidden = n < script.hidden.size() && script.hidden[n];
    text += (hidden ? ComplementText(script.responses[n]) : script.responses[n]) + "\r\n";
  }
  return text;
}

bool ParseLoginScript(const char* text, size_t length, TLoginScript& script) {
  script = TLoginScript();
  // The text may carry its NUL; it ends there.
  const char* end = text + strnlen(text, length);
  const char* prompt = Find(text, end, "Prompt:");
  if (!prompt) return false;
  std::vector<int> header = ParseHiddenHeader(std::string(text, prompt));
  const char* position = prompt;
  TakeLine(position, end);
  const char* response = Find(position, end, "Response:");
  if (!response) return false;
  while (position < response) {
    // A prompt line needs its LF before "Response:".
    const char* lf = (const char*)memchr(position, '\n', response - position);
    if (!lf) break;
    std::string line = TakeLine(position, end);
    script.prompts.push_back(line.substr(0, LE_LINE_MAX));
  }
  position = response;
  TakeLine(position, end);
  // Header numbers are ascending; the walk follows them in step.
  size_t next = 0;
  for (size_t n = 0; n < script.prompts.size(); ++n) {
    std::string line = TakeLine(position, end);
    // With header 0,2 the rows 0 and 2 match and row 1 does not. A repeated or falling number
    // would never match, and would block the ones after it.
    bool isHidden = next < header.size() && header[next] == (int)n;
    if (isHidden) {
      line = ComplementText(line);
      ++next;
    }
    script.responses.push_back(line.substr(0, LE_LINE_MAX));
    script.hidden.push_back(isHidden);
  }
  return true;
}

std::string DecodeEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    char next = text[i + 1];
    if (next == 'r') {
      out += '\r';
      ++i;
    } else if (next == '\\') {
      out += '\\';
      ++i;
    } else if (next >= '0' && next <= '9') {
      size_t digits = 0;
      int value = 0;
      // At most three digits are taken: "\065" is "A", and "\1234" is the byte 123 followed by
      // "4".
      while (digits < 3 && i + 1 + digits < text.size() && text[i + 1 + digits] >= '0' &&
             text[i + 1 + digits] <= '9') {
        value = value * 10 + (text[i + 1 + digits] - '0');
        ++digits;
      }
      if (value > 255) {
        out += c;  // no such byte: kept as written
        continue;
      }
      out += (char)value;
      i += digits;
    } else {
      out += c;
    }
  }
  // The second pass works on decoded text, so a "^" written as "\094" before an "M" also becomes
  // CR LF.
  std::string result;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '^' && i + 1 < out.size() && out[i + 1] == 'M') {
      result += "\r\n";
      ++i;
    } else {
      result += out[i];
    }
  }
  return result;
}

std::string ResponseBytes(const std::string& response) {
  std::string decoded = DecodeEscapes(response);
  size_t n = response.size();
  bool endsInCr = n >= 2 && response[n - 2] == '\\' && response[n - 1] == 'r' &&
                  (n == 2 || response[n - 3] != '\\');
  // "\3" sends byte 3 alone. "\300" exceeds 255 and decodes to four characters, so it fails the
  // size test and gets a CR.
  bool oneByte = n >= 2 && n <= 4 && response[0] == '\\' &&
                 response.find_first_not_of("0123456789", 1) == std::string::npos && decoded.size() == 1;
  if (!endsInCr && !oneByte) decoded += '\r';
  return decoded;
}

bool IsPauseCommand(const std::string& prompt) { return prompt == kLePause || prompt == kLePauseOld; }

bool IsSendCommand(const std::string& prompt) { return prompt == kLeSend; }

const char* TargetTypeKey(DWORD typeId) {
  return typeId < sizeof kTargetKeys / sizeof kTargetKeys[0] ? kTargetKeys[typeId] : "sarnex40";
}

std::vector<std::string> LoginFailureTexts(const char* targetKey) {
  std::vector<std::string> texts;
  char* list = ReadPromptList(targetKey, "LoginFailure", "prompts.xml");
  if (list) {
    // The list is a run of NUL-terminated strings closed by an empty one; the texts are copied
    // before it is freed.
    for (const char* p = list; *p; p += strlen(p) + 1) texts.push_back(p);
    FreePromptList(list);
  }
  if (texts.empty()) texts.push_back("Login incorrect");
  return texts;
}
