// Session parameter records, their marker format and the negotiation trace.
#include "sessparam.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Reads and writes session parameters as marker bytes followed by text, and turns telnet
// negotiation bytes into readable text. ParseSessionParams fills a list from the bytes, the lookup
// functions find entries by name, and FormatSessionParams writes a list back through PutMarker and
// Put, which share one write position and refuse what passes the capacity. Parsing and both traces
// walk the data with an index that TakeRun and its like advance. A text run stops at byte 255
// without consuming it: that byte ends a parameter list, and in a trace the outer loop goes on
// from it.
const BYTE IAC = 255, SB = 250, SE = 240;
const int OPT_MMLSETUP = 100, OPT_COMMANDID = 101, OPT_ALARMCHANNEL = 102;

bool IsPrintable(BYTE b) { return b >= 32 && b <= 126; }
bool IsAlnum(BYTE b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// The run at data[*i] that passes test, up to end; *i moves behind it.
std::string TakeRun(const BYTE* data, int end, int* i, bool (*test)(BYTE)) {
  int from = *i;
  while (*i < end && test(data[*i])) ++*i;
  return std::string(reinterpret_cast<const char*>(data) + from, *i - from);
}

// Indexed by the SPT_ values. Entry 0 stands for an unknown type and is neither matched nor
// written.
const char* const kTypeNames[] = {"", "STR", "INT", "BOOL", "ENUM"};

int TypeFromName(const std::string& name) { return SessionTypeFromName(name.c_str()); }

// Appends bytes when they fit; false (and nothing written) otherwise.
bool Put(BYTE* buffer, int capacity, int* position, const void* data, int length) {
  // Compares with the room left instead of adding to the position, so a large length cannot
  // overflow a sum.
  if (*position < 0 || length > capacity - *position) return false;
  memcpy(buffer + *position, data, length);
  *position += length;
  return true;
}

// Marker and text are checked separately: with one byte left the marker is written and the
// position moves before a non-empty text fails. Callers therefore drop the whole result on false.
// The text's closing 0 is not written.
bool PutMarker(BYTE* buffer, int capacity, int* position, BYTE marker, const char* text) {
  return Put(buffer, capacity, position, &marker, 1) && Put(buffer, capacity, position, text, (int)strlen(text));
}

// Returns a literal or number itself, which the next call may overwrite, so callers copy the
// result at once. number needs room for three digits and the 0.
const char* OptionName(BYTE option, char* number) {
  switch (option) {
    case 1: return "ECHO";
    case 3: return "SUPRESS_GOAHEAD";
    case 5: return "STATUS";
    case 24: return "TERMINAL_TYPE";
    case 31: return "WINDOW_SIZE";
    case 32: return "TERMINAL_SPEED";
    case 33: return "REMOTE_FLOW_CONTROL";
    case 34: return "LINE_MODE";
    case 36: return "ENVIRONMENT_VARIABLES";
    case 100: return "MMLSETUP";
    case 101: return "COMMANDID";
    case 102: return "ALARMCHANNEL";
  }
  sprintf(number, "%u", option);
  return number;
}

const char* CommandName(BYTE command, char* number) {
  static const char* const names[] = {"SE", "NOP", "DM", "BRK", "IP", "AO", "AYT", "EC", "EL", "GA",
                                      "SB", "WILL", "WONT", "DO", "DONT", "IAC"};
  // The table starts at 240: 250 gives index 10, "SB", and 255 the last entry.
  if (command >= SE) return names[command - SE];
  sprintf(number, "%u", command);
  return number;
}

const char* SubCommandName(BYTE option, BYTE sub, char* number) {
  static const char* const setup[] = {"SET", "SETRESULT", "SENDSUPPORTED", "SUPPORTED", "SENDINFO", "INFO"};
  static const char* const alarm[] = {"OPEN", "OPENRESULT", "LOSTSOURCE", "REGAINEDSOURCE", "ALARMS_OUT_OF_SYNC",
                                      "HEARTBEAT"};
  if (option == OPT_MMLSETUP && sub < 6) return setup[sub];
  if (option == OPT_ALARMCHANNEL && sub < 6) return alarm[sub];
  sprintf(number, "%u", sub);
  return number;
}

// Adds the 0 itself, so the source need not end after length bytes. Running out of memory ends the
// process, which is why sstring never has to handle a null text.
char* Dup(const char* text, size_t length) {
  char* block = static_cast<char*>(malloc(length + 1));
  if (!block) abort();
  memcpy(block, text, length);
  block[length] = 0;
  return block;
}

// In the order of the SP_ values, because the traces use the marker byte as index.
const char* const kMarkerNames[] = {"PARAM", "VALUE", "TYPE", "ENUM", "MIN", "MAX", "CURRENT", "MANDATORY",
                                    "CHANGEABLE"};

}  // namespace

// ------------------------------------------------------------- sstring

namespace orvel {

sstring::sstring() : text(Dup("", 0)) {}
sstring::sstring(char c) : text(Dup(&c, 1)) {}
sstring::sstring(const char* value) : text(Dup(value ? value : "", value ? strlen(value) : 0)) {}
sstring::sstring(const sstring& other) : text(Dup(other.text, strlen(other.text))) {}
sstring::~sstring() { free(text); }

sstring& sstring::operator=(const sstring& other) {
  if (this != &other) Set(other.text);
  return *this;
}

sstring& sstring::operator+=(const char* value) {
  if (value) Append(sstring(value));
  return *this;
}

int sstring::Length() const { return (int)strlen(text); }

void sstring::Set(const char* value) {
  // The value may live inside the old block.
  char* block = Dup(value ? value : "", value ? strlen(value) : 0);
  free(text);
  text = block;
}

void sstring::Assign(const sstring& other, int count) {
  int length = other.Length();
  if (count < 0) count = 0;
  if (count > length) count = length;
  // Copied before the old block is freed, since other may be this string.
  char* block = Dup(other.text, count);
  free(text);
  text = block;
}

void sstring::Append(const sstring& other, int count) {
  int length = Length(), more = other.Length();
  if (count < 0) count = 0;
  if (count > more) count = more;
  char* block = static_cast<char*>(malloc(length + count + 1));
  if (!block) abort();
  memcpy(block, text, length);
  memcpy(block + length, other.text, count);
  block[length + count] = 0;
  // Freed last, because other may be this string: "ab" appended to itself reads the old block
  // twice and gives "abab".
  free(text);
  text = block;
}

void sstring::AppendChar(char c) {
  char pair[2] = {c, 0};
  // A 0 character makes an empty string here, so Append cuts the count to 0 and the text stays as
  // it is.
  Append(sstring(pair), 1);
}

void sstring::Replace(char from, char to) {
  for (char* p = text; *p; ++p)
    if (*p == from) *p = to;
}

void sstring::Erase(int position, int count) {
  int length = Length();
  if (position < 0 || position >= length || count <= 0) return;
  if (count > length - position) count = length - position;
  // The extra byte moves the closing 0 along; the block keeps its size. For "abcdef", Erase(4, 9)
  // has its count cut to 2 and moves just the 0, leaving "abcd".
  memmove(text + position, text + position + count, length - position - count + 1);
}

// The copy is made before out is freed, so out may be this string. From "abcdef", count 5 at start
// 4 is cut to 2 and gives "ef". A start outside the text or a count below 1 empties out.
int sstring::Substring(sstring& out, int count, int start) const {
  int length = Length();
  if (start < 0 || start >= length || count <= 0) {
    out.Set("");
    return 0;
  }
  if (count > length - start) count = length - start;
  char* block = Dup(text + start, count);
  free(out.text);
  out.text = block;
  return count;
}

// lstrcmpiA compares by the user's locale and ignores case, whereas operator== compares bytes.
bool sstring::EqualsNoCase(const sstring& other) const { return lstrcmpiA(text, other.text) == 0; }

bool sstring::operator==(const char* other) const { return strcmp(text, other ? other : "") == 0; }

bool operator==(const sstring& a, const sstring& b) { return strcmp(a.c_str(), b.c_str()) == 0; }
bool operator<(const sstring& a, const sstring& b) { return strcmp(a.c_str(), b.c_str()) < 0; }
bool operator>(const sstring& a, const sstring& b) { return strcmp(a.c_str(), b.c_str()) > 0; }

}  // namespace orvel

// ------------------------------------------------------- parameter lists

int SessionTypeFromName(const char* name) {
  for (int t = SPT_STR; t <= SPT_ENUM; ++t)
    if (name && lstrcmpiA(name, kTypeNames[t]) == 0) return t;
  return SPT_UNKNOWN;
}

// The range is cut to the list, so first and last may lie outside it. A null key counts as empty
// text and finds a parameter without a name.
int SessionParamList::Find(int first, int last, const char* key) const {
  if (first < 0) first = 0;
  if (last > (int)size()) last = (int)size();
  for (int i = first; i < last; ++i)
    if (lstrcmpiA((*this)[i].name.c_str(), key ? key : "") == 0) return i;
  return -1;
}

int SetSessionParamType(SessionParamList& list, const char* name, int flag, const char* typeName) {
  if (flag) return 0;
  int i = list.Find(0, (int)list.size(), name);
  if (i < 0) return 1;
  // Limits, enum list and current text stay as they were.
  list[i].value = "";
  list[i].type = SessionTypeFromName(typeName);
  return 1;
}

BYTE* EncodeSessionParams(int position, BYTE* buffer, int capacity, const SessionParamList& list) {
  int end = FormatSessionParams(buffer, capacity, position, list);
  return end < 0 ? nullptr : buffer + end;
}

// Each round consumes at least its marker byte, so the loop ends on malformed data too. PARAM
// stores the parameter filled so far and starts a fresh one. Attributes ahead of the first PARAM,
// or behind one without a name, are read but not stored. The result is 1 whatever the data hold.
int ParseSessionParams(TSessionParamList& list, const BYTE* data, int length, int start) {
  list.clear();
  TSessionParam param;
  bool open = false;  // a PARAM with a name is being filled
  auto keep = [&]() {
    if (open) list.push_back(param);
    open = false;
  };
  int i = start < 0 ? 0 : start;
  while (i < length && data[i] != IAC) {
    BYTE marker = data[i++];
    switch (marker) {
      case SP_PARAM: {
        keep();
        param = TSessionParam();
        std::string name = TakeRun(data, length, &i, IsAlnum);
        param.name = name.c_str();
        open = !name.empty();
        break;
      }
      case SP_VALUE: {
        std::string value = TakeRun(data, length, &i, IsPrintable);
        // Repeated VALUE texts are joined: 1 "9600" 1 "19200" gives "9600;19200". After an empty
        // first text the next one gets no leading ";".
        if (!param.value.empty()) param.value += ';';
        param.value += value.c_str();
        break;
      }
      case SP_TYPE:
        param.type = TypeFromName(TakeRun(data, length, &i, IsAlnum));
        break;
      case SP_ENUM: {
        std::string item = TakeRun(data, length, &i, IsPrintable);
        if (!param.enumList.empty()) param.enumList += ':';
        param.enumList += item.c_str();
        break;
      }
      case SP_MIN:
        param.minimum = atoi(TakeRun(data, length, &i, IsAlnum).c_str());
        break;
      case SP_MAX:
        param.maximum = atoi(TakeRun(data, length, &i, IsAlnum).c_str());
        break;
      case SP_CURRENT:
        param.current = TakeRun(data, length, &i, IsPrintable).c_str();
        break;
      case SP_MANDATORY:
        param.mandatory = 1;
        break;
      case SP_CHANGEABLE:
        param.changeable = 1;
        break;
      default:
        // A byte that is no marker is dropped with the printable text behind it. This includes
        // what an alphanumeric run leaves over: 0 "A_B" gives the name "A", then "_" lands here
        // and "B" is skipped.
        TakeRun(data, length, &i, IsPrintable);
        break;
    }
  }
  // No further PARAM follows the last parameter, so it is stored here.
  keep();
  return 1;
}

// Once a write fails, the && keeps the later ones from running, so a shorter text cannot slip in
// behind a gap. An empty list returns start unchanged.
int FormatSessionParams(BYTE* buffer, int capacity, int start, const TSessionParamList& list) {
  int position = start;
  bool fits = true;
  for (const TSessionParam& param : list) {
    fits = fits && PutMarker(buffer, capacity, &position, SP_PARAM, param.name.c_str());
    if (!param.value.empty()) fits = fits && PutMarker(buffer, capacity, &position, SP_VALUE, param.value.c_str());
    if (param.type > SPT_UNKNOWN && param.type <= SPT_ENUM)
      fits = fits && PutMarker(buffer, capacity, &position, SP_TYPE, kTypeNames[param.type]);
    if (param.type == SPT_ENUM) {
      // Separators become markers in place: "A:B" goes out as 3 "A" 3 "B", the first 3 coming from
      // PutMarker. The marker is not 0, so strlen still covers the whole text.
      std::string items = param.enumList.c_str();
      for (char& c : items)
        if (c == ':') c = SP_ENUM;
      fits = fits && PutMarker(buffer, capacity, &position, SP_ENUM, items.c_str());
    }
    if (param.type == SPT_INT) {
      // Room for the longest int, "-2147483648", and its 0.
      char number[16];
      sprintf(number, "%d", param.minimum);
      fits = fits && PutMarker(buffer, capacity, &position, SP_MIN, number);
      sprintf(number, "%d", param.maximum);
      fits = fits && PutMarker(buffer, capacity, &position, SP_MAX, number);
    }
    // Written even when the text is empty, whereas an empty value is left out above.
    fits = fits && PutMarker(buffer, capacity, &position, SP_CURRENT, param.current.c_str());
    if (param.changeable) {
      BYTE marker = SP_CHANGEABLE;
      fits = fits && Put(buffer, capacity, &position, &marker, 1);
    }
    if (!fits) return -1;
  }
  return position;
}

int PutSessionParam(BYTE* buffer, int capacity, int position, const char* name, const char* value) {
  // The last test keeps a byte for the closing 0, which the returned position does not count; a
  // following call puts its PARAM marker there. Name "A" with value "1" at position 0 returns 4
  // and needs a capacity of 5.
  if (!PutMarker(buffer, capacity, &position, SP_PARAM, name ? name : "") ||
      !PutMarker(buffer, capacity, &position, SP_VALUE, value ? value : "") || position >= capacity)
    return -1;
  buffer[position] = 0;
  return position;
}

// Names are compared with case, unlike in Find, and the first match wins. A value longer than size
// - 1 is cut and still ends in 0.
char* GetSessionParamValue(const TSessionParamList& list, const char* name, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  for (const TSessionParam& param : list)
    if (param.name == name) {
      lstrcpynA(out, param.value.c_str(), size);
      return out;
    }
  return 0;
}

bool FindSessionParam(const TSessionParamList& list, const orvel::sstring& name, orvel::sstring& out) {
  // Emptied before the search, so out must not be the object passed as name.
  out = "";
  for (const TSessionParam& param : list)
    if (param.name == name) {
      out = param.value.c_str();
      return true;
    }
  return false;
}

// 255 253 1 gives "IAC DO ECHO", and 255 250 101 "LS" 255 240 gives "IAC SB COMMANDID LS IAC SE".
std::string FormatNegotiationTrace(const BYTE* data, int length) {
  std::vector<std::string> tokens;
  char number[8];
  int i = 0;
  while (i < length) {
    BYTE b = data[i++];
    if (b != IAC) {
      tokens.push_back(IsPrintable(b) ? std::string(1, (char)b) : std::string(CommandName(b, number)));
      continue;
    }
    tokens.push_back("IAC");
    if (i >= length) break;
    BYTE command = data[i++];
    tokens.push_back(CommandName(command, number));
    // Commands 250 to 254 take an option. A doubled 255 and the commands below SB, SE among them,
    // are complete here.
    if (command < SB || command == IAC || i >= length) continue;
    BYTE option = data[i++];
    tokens.push_back(OptionName(option, number));
    if (command != SB) continue;
    // A command identifier follows its option directly; the others start
    // with a sub-command.
    if (option != OPT_COMMANDID && i < length && data[i] != IAC)
      tokens.push_back(SubCommandName(option, data[i++], number));
    // Bytes 0 to 8 are named as markers under these two options; under others an unprintable byte
    // appears in decimal.
    bool markers = option == OPT_MMLSETUP || option == OPT_ALARMCHANNEL;
    while (i < length && data[i] != IAC) {
      if (IsPrintable(data[i])) {
        tokens.push_back(TakeRun(data, length, &i, IsPrintable));
      } else {
        BYTE c = data[i++];
        if (markers && c <= SP_CHANGEABLE)
          tokens.push_back(kMarkerNames[c]);
        else
          tokens.push_back(std::to_string(c));
      }
    }
  }
  std::string text;
  for (const std::string& token : tokens) {
    if (!text.empty()) text += ' ';
    text += token;
  }
  return text;
}

// ------------------------------------------------------ token trace

void FormatHexByte(std::string& out, BYTE value) {
  // Replaces out instead of appending, which is why callers here format into a string of their
  // own.
  char text[4];
  sprintf(text, "%.2X", value);
  out = text;
}

namespace {

void Hex(std::string& out, BYTE b) {
  std::string hex;
  FormatHexByte(hex, b);
  out += hex + ' ';
}

void OptionToken(std::string& out, BYTE option) {
  char number[8];
  // Higher options come out in hex, lower ones without a name in decimal: 200 gives "C8", 50 gives
  // "50".
  if (option > OPT_ALARMCHANNEL) return Hex(out, option);
  out += OptionName(option, number);
  out += ' ';
}

// A quoted attribute text: bytes of 9 and more other than 255; with all
// set, every byte up to IAC.
void QuotedText(std::string& out, const BYTE* data, int length, int* i, bool all = false) {
  // Unprintable bytes go in brackets: "a" 13 "b" becomes "a[0D]b". Without all, a byte below 9
  // ends the text because it is the next marker.
  out += '"';
  while (*i < length && (all || data[*i] >= 9) && data[*i] != IAC) {
    BYTE b = data[(*i)++];
    if (IsPrintable(b)) {
      out += (char)b;
    } else {
      std::string hex;
      FormatHexByte(hex, b);
      out += '[' + hex + ']';
    }
  }
  out += "\" ";
}

void Attributes(std::string& out, const BYTE* data, int length, int* i) {
  while (*i < length && data[*i] != IAC) {
    BYTE code = data[(*i)++];
    // Codes 0 to 6 carry a text, 7 and 8 are bare flags. The name gets a blank in front as well,
    // so two blanks separate it from a preceding token.
    if (code <= SP_CURRENT) {
      out += ' ';
      out += kMarkerNames[code];
      out += ' ';
      QuotedText(out, data, length, i);
    } else if (code <= SP_CHANGEABLE) {
      out += ' ';
      out += kMarkerNames[code];
      out += ' ';
    } else {
      while (*i < length && IsPrintable(data[*i])) Hex(out, data[(*i)++]);
    }
  }
}

}  // namespace

std::string FormatTelnetTrace(const BYTE* data, int length) {
  std::string out;
  if (!data || length <= 0) return out;
  // The last two bytes are enough to recognise an option: it follows 255 and a verb from 251 to
  // 254.
  BYTE prev1 = 0, prev2 = 0;
  bool inSub = false;
  int i = 0;
  while (i < length) {
    BYTE b = data[i++];
    if (b == IAC) {
      out += "IAC ";
    } else if (!inSub) {
      if (prev1 == IAC && b == SB) {
        out += "SB ";
        inSub = true;
        if (i < length && data[i] != IAC) {
          // The option, then what the option carries up to IAC.
          BYTE option = data[i++];
          OptionToken(out, option);
          if (option == OPT_MMLSETUP || option == OPT_ALARMCHANNEL) {
            if (i < length && data[i] != IAC) {
              BYTE sub = data[i++];
              char number[8];
              // Sub-commands 0 to 5 have names, 6 to 8 appear in decimal and larger ones in hex.
              if (sub > 8)
                Hex(out, sub);
              else {
                out += SubCommandName(option, sub, number);
                out += ' ';
              }
            }
            Attributes(out, data, length, &i);
          } else if (option == OPT_COMMANDID) {
            // A command identifier has no markers, so bytes below 9 belong to its text.
            QuotedText(out, data, length, &i, true);
          } else {
            while (i < length && data[i] != IAC) Hex(out, data[i++]);
          }
          prev2 = prev1 = 0;
          continue;
        }
      } else if (prev1 == IAC && b >= 251 && b <= 254) {
        static const char* const verbs[] = {"WILL ", "WONT ", "DO ", "DONT "};
        out += verbs[b - 251];
      } else if (prev2 == IAC && prev1 >= 251 && prev1 <= 254) {
        OptionToken(out, b);
      } else {
        Hex(out, b);
      }
    } else if (prev1 == IAC && b == SE) {
      out += "SE ";
      inSub = false;
    } else {
      // Takes bytes behind a 255 that did not end the sub-negotiation. Under option 101, the
      // content 65 255 255 66 gives "A" in quotes, then IAC IAC 42; inSub stays set until IAC SE.
      Hex(out, b);
    }
    prev2 = prev1;
    prev1 = b;
  }
  return out;
}

int FormatTelnetTraceToBuffer(const BYTE* data, int length, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string text = FormatTelnetTrace(data, length);
  // With size 6, "IAC DO ECHO " is cut to "IAC D" and 5 is returned.
  int n = (int)text.size() < size - 1 ? (int)text.size() : size - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n;
}
