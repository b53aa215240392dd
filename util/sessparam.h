// Session parameters exchanged inside telnet sub-negotiations: the
// parameter records, their marker format, and the readable trace of
// negotiation bytes. Shared by the protocol drivers and the main program.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace orvel {

// The kit's heap string.
class sstring {
 public:
  sstring() {}
  sstring(const char* text) : s(text ? text : "") {}
  sstring& operator=(const char* text) {
    s = text ? text : "";
    return *this;
  }
  sstring& operator+=(const char* text) {
    if (text) s += text;
    return *this;
  }
  sstring& operator+=(char c) {
    s += c;
    return *this;
  }
  int length() const { return (int)s.size(); }
  char operator[](int index) const { return index >= 0 && index < (int)s.size() ? s[index] : 0; }
  const char* c_str() const { return s.c_str(); }
  bool empty() const { return s.empty(); }
  bool operator==(const sstring& other) const { return s == other.s; }
  bool operator==(const char* text) const { return s == (text ? text : ""); }

 private:
  std::string s;
};

}  // namespace orvel

// Marker bytes of a parameter list; each but the last two is followed by
// its text.
enum {
  SP_PARAM = 0,
  SP_VALUE = 1,
  SP_TYPE = 2,
  SP_ENUM = 3,
  SP_MIN = 4,
  SP_MAX = 5,
  SP_CURRENT = 6,
  SP_MANDATORY = 7,
  SP_CHANGEABLE = 8,
};

enum { SPT_UNKNOWN = 0, SPT_STR = 1, SPT_INT = 2, SPT_BOOL = 3, SPT_ENUM = 4 };

struct TSessionParam {
  orvel::sstring name;
  orvel::sstring value;
  orvel::sstring enumList;  // items separated by ":"
  orvel::sstring current;
  int type;
  int minimum;
  int maximum;
  BYTE mandatory;
  BYTE changeable;
  TSessionParam() : type(SPT_UNKNOWN), minimum(0), maximum(0), mandatory(0), changeable(0) {}
};

typedef std::vector<TSessionParam> TSessionParamList;

// Empties the list and reads data[start] up to the first 255 or length.
int ParseSessionParams(TSessionParamList& list, const BYTE* data, int length, int start);

// Writes the list at buffer[start]; the offset behind the last byte, or -1
// (nothing promised about the buffer's tail) when it would pass capacity.
int FormatSessionParams(BYTE* buffer, int capacity, int start, const TSessionParamList& list);

// 0 name 1 value at position and a 0 behind; the new position, or -1 when
// it does not fit in capacity.
int PutSessionParam(BYTE* buffer, int capacity, int position, const char* name, const char* value);

// The value of the parameter named exactly so, copied to out; null when
// there is none (out is then empty).
char* GetSessionParamValue(const TSessionParamList& list, const char* name, char* out, int size);
bool FindSessionParam(const TSessionParamList& list, const orvel::sstring& name, orvel::sstring& out);

// The negotiation bytes as readable text: commands, option and sub-command
// names, parameter markers.
std::string FormatNegotiationTrace(const BYTE* data, int length);
