/*
 * Keeps a zero-terminated text on the heap with its length and its capacity, which counts the
 * terminator. The object owns at least one byte, so text() can be handed out as a C string without
 * a null check. Callers may also fill the buffer themselves: allocate(), write through buffer(),
 * then adjustLength().
 */
#include "apdi_string.h"

#include <cstring>

APDI_String::APDI_String() : lengthM(0), capacityM(1), textM(new char[1]) { textM[0] = 0; }

APDI_String::APDI_String(const APDI_String& other)
    : lengthM(other.lengthM), capacityM(other.lengthM + 1), textM(new char[other.lengthM + 1]) {
  std::memcpy(textM, other.textM, lengthM + 1);
}

APDI_String::APDI_String(const char* text) : lengthM(0), capacityM(1), textM(nullptr) {
  if (text) lengthM = (int)std::strlen(text);
  capacityM = lengthM + 1;
  textM = new char[capacityM];
  if (lengthM) std::memcpy(textM, text, lengthM);
  textM[lengthM] = 0;
}

APDI_String::~APDI_String() { delete[] textM; }

APDI_String& APDI_String::assign(const char* text) {
  if (text == textM) return *this;
  int n = text ? (int)std::strlen(text) : 0;
  if (n + 1 > capacityM) {
    // The text may lie inside our own buffer: copy before freeing.
    char* fresh = new char[n + 1];
    std::memcpy(fresh, text, n);
    delete[] textM;
    textM = fresh;
    capacityM = n + 1;
  } else if (n) {
    // memmove, because the text may overlap this buffer, as in s.assign(s.text() + 2).
    std::memmove(textM, text, n);
  }
  textM[n] = 0;
  lengthM = n;
  return *this;
}

APDI_String& APDI_String::assign(const APDI_String& other) {
  if (&other == this) return *this;
  // The length is counted afresh here, so a text with an embedded zero is cut at that zero,
  // whereas the copy constructor copies by length.
  return assign(other.textM);
}

void APDI_String::allocate(int n) {
  if (n < 1) n = 1;
  delete[] textM;
  textM = new char[n];
  textM[0] = 0;
  capacityM = n;
  lengthM = 0;
}

void APDI_String::adjustLength() {
  // Forcing a zero into the last byte keeps strlen inside the buffer; after allocate(5) at most 4
  // characters survive.
  textM[capacityM - 1] = 0;
  lengthM = (int)std::strlen(textM);
}

static const char* orEmpty(const char* s) { return s ? s : ""; }

bool operator==(const APDI_String& a, const APDI_String& b) {
  return a.length() == b.length() && std::memcmp(a.text(), b.text(), a.length()) == 0;
}
bool operator==(const APDI_String& a, const char* b) { return std::strcmp(a.text(), orEmpty(b)) == 0; }
bool operator==(const char* a, const APDI_String& b) { return std::strcmp(orEmpty(a), b.text()) == 0; }
bool operator!=(const APDI_String& a, const APDI_String& b) { return !(a == b); }
bool operator!=(const APDI_String& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const APDI_String& b) { return !(a == b); }

std::ostream& operator<<(std::ostream& out, const APDI_String& s) { return out << s.text(); }
