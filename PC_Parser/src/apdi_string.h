// The counted string in which the parser library hands texts to callers.
#pragma once

#include <ostream>

class APDI_String {
public:
  APDI_String();
  APDI_String(const APDI_String& other);
  // A null text makes an empty string.
  APDI_String(const char* text);
  ~APDI_String();

  APDI_String& operator=(const APDI_String& other) { return assign(other); }
  APDI_String& operator=(const char* text) { return assign(text); }

  // Reallocate only when the new text does not fit.
  APDI_String& assign(const char* text);
  APDI_String& assign(const APDI_String& other);
  // Drops the text and makes room for n bytes (terminating zero included);
  // the string is then empty. Write through buffer() and call adjustLength().
  void allocate(int n);
  char* buffer() { return textM; }
  // Length recounted after writing into buffer().
  void adjustLength();

  const char* text() const { return textM; }
  const char* c_str() const { return textM; }
  operator const char*() const { return textM; }
  int length() const { return lengthM; }
  int capacity() const { return capacityM; }

private:
  int lengthM;
  int capacityM;
  char* textM;
};

bool operator==(const APDI_String& a, const APDI_String& b);
bool operator==(const APDI_String& a, const char* b);
bool operator==(const char* a, const APDI_String& b);
bool operator!=(const APDI_String& a, const APDI_String& b);
bool operator!=(const APDI_String& a, const char* b);
bool operator!=(const char* a, const APDI_String& b);

std::ostream& operator<<(std::ostream& out, const APDI_String& s);
