// Session parameters exchanged inside telnet sub-negotiations: the
// parameter records, their marker format, and the readable trace of
// negotiation bytes. Shared by the protocol drivers and the main program.
#pragma once

#include <windows.h>

#include <stddef.h>

#include <string>
#include <vector>

namespace orvel {

// The kit's heap string: always owns a NUL-terminated block (one byte when
// empty), copies on every assignment and reallocates to the exact size.
class sstring {
 public:
  sstring();
  sstring(char c);
  sstring(const char* text);
  sstring(const sstring& other);
  virtual ~sstring();

  sstring& operator=(const sstring& other);
  sstring& operator=(const char* text) {
    Set(text);
    return *this;
  }
  sstring& operator+=(const char* text);
  sstring& operator+=(char c) {
    AppendChar(c);
    return *this;
  }

  int Length() const;
  bool IsEmpty() const { return text[0] == 0; }
  const char* Text() const { return text; }
  const char* End() const { return text + Length(); }

  void Set(const char* value);
  void Assign(const sstring& other) { Set(other.text); }
  void Assign(const sstring& other, int count);
  void Append(const sstring& other) { Append(other, other.Length()); }
  void Append(const sstring& other, int count);
  void AppendChar(char c);
  void ClearInPlace() { text[0] = 0; }
  void Replace(char from, char to);
  void Erase(int position, int count);
  // At most count characters from start into out; the number copied.
  int Substring(sstring& out, int count, int start) const;
  bool EqualsNoCase(const sstring& other) const;

  // The spellings the drivers use.
  int length() const { return Length(); }
  bool empty() const { return IsEmpty(); }
  const char* c_str() const { return text; }
  char operator[](int index) const { return index >= 0 && index < Length() ? text[index] : 0; }
  bool operator==(const char* other) const;

 private:
  char* text;
};

bool operator==(const sstring& a, const sstring& b);
bool operator<(const sstring& a, const sstring& b);
bool operator>(const sstring& a, const sstring& b);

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

struct SessionParam {
  orvel::sstring name;
  orvel::sstring value;     // VALUE texts joined by ";", or the chosen value
  orvel::sstring enumList;  // items separated by ":"
  orvel::sstring current;
  int type;
  int minimum;
  int maximum;
  BYTE mandatory;
  BYTE changeable;
  SessionParam() : type(SPT_UNKNOWN), minimum(0), maximum(0), mandatory(0), changeable(0) {}
  explicit SessionParam(const char* paramName) : SessionParam() { name = paramName; }
  void Clear() { *this = SessionParam(); }
};

// Owning list of parameters; names are found without regard to case.
class SessionParamList : public std::vector<SessionParam> {
 public:
  SessionParamList() {}
  explicit SessionParamList(size_t capacity) : std::vector<SessionParam>(capacity) {}
  void PushBack(const SessionParam& param) { push_back(param); }
  // The first parameter in [first, last) named key; -1 when none.
  int Find(int first, int last, const char* key) const;
};

typedef SessionParam TSessionParam;
typedef SessionParamList TSessionParamList;

// Empties the list and reads data[start] up to the first 255 or length:
// the bytes come from the network or a channel file, so the closing 255
// is never trusted alone.
int ParseSessionParams(TSessionParamList& list, const BYTE* data, int length, int start);
inline int ParseSupportedParams(SessionParamList& list, const BYTE* data, int length, int position) {
  return ParseSessionParams(list, data, length, position);
}

// Writes the list at buffer[start]; the offset behind the last byte, or -1
// (nothing promised about the buffer's tail) when it would pass capacity.
int FormatSessionParams(BYTE* buffer, int capacity, int start, const TSessionParamList& list);
// The same as a pointer behind the bytes written; null when it does not fit.
BYTE* EncodeSessionParams(int position, BYTE* buffer, int capacity, const SessionParamList& list);

// 0 name 1 value at position and a 0 behind; the new position, or -1 when
// it does not fit in capacity.
int PutSessionParam(BYTE* buffer, int capacity, int position, const char* name, const char* value);

// The value of the parameter named exactly so, copied to out; null when
// there is none (out is then empty).
char* GetSessionParamValue(const TSessionParamList& list, const char* name, char* out, int size);
bool FindSessionParam(const TSessionParamList& list, const orvel::sstring& name, orvel::sstring& out);
// With flag set: 0. A missing parameter: 1. Else the value is emptied, the
// type set from its name (unknown names give 0) and 1 returned.
int SetSessionParamType(SessionParamList& list, const char* name, int flag, const char* typeName);
int SessionTypeFromName(const char* name);

// "%.2X" of the byte.
void FormatHexByte(std::string& out, BYTE value);

// The negotiation bytes as readable text: commands, option and sub-command
// names, parameter markers.
std::string FormatNegotiationTrace(const BYTE* data, int length);

// The token form of the trace: every token followed by one blank, options
// and sub-commands by name, other bytes in two-digit hex.
std::string FormatTelnetTrace(const BYTE* data, int length);
// The same into a buffer of size bytes, cut at size - 1; the length written.
int FormatTelnetTraceToBuffer(const BYTE* data, int length, char* buffer, int size);
