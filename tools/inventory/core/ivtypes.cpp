// Signature strings.
#include "ivtypes.h"

#include <cctype>

namespace {

// Signature strings become type codes and declared sizes: ParseSignature walks the text through
// ParseSignatureElement, which answers where the next element starts, until it gets null or
// reaches the ending zero. A "]", "}" or tab ends the walk just as the ending zero does.
bool EndsSize(char ch) { return ch == ';' || ch == ']' || ch == '}' || ch == '\t' || ch == 0; }

// The smallest k with 2^k not below n (0 for n of 0 or 1).
uint8_t SizeExponent(int n) {
  uint8_t k = 0;
  while ((1 << k) < n) ++k;
  return k;
}

}  // namespace

const char* ParseSignatureElement(const char* text, uint8_t* type, uint16_t* size) {
  uint8_t code = kTypeText;
  uint32_t n = 1;
  const char* at = text ? text : "";
  char letter = (char)toupper((unsigned char)*at);
  if (letter) ++at;
  if (letter != 'A' && letter) {
    n = 0;
    if (isdigit((unsigned char)*at)) n = (uint32_t)(*at++ - '0');
    uint8_t k = SizeExponent((int)n);
    // "N2" gives k = 1 and 16 + 1 = 17, kTypeUInt16; "D8" gives k = 3 and 48 + 3 = 51,
    // kTypeDateTime.
    code = (uint8_t)((letter == 'D' ? 48 : letter == 'I' ? 32 : 16) + k);
  }
  if (*at == '#') {
    ++at;
    n = 0;
    while (isdigit((unsigned char)*at)) {
      n = n * 10 + (uint32_t)(*at++ - '0');
      if (n > 0xFFFF) n = 0xFFFF;  // the declared size is 16 bits
    }
  }
  while (!EndsSize(*at)) ++at;
  if (type) *type = code;
  if (size) *size = (uint16_t)n;
  return *at == ';' ? at + 1 : nullptr;
}

std::vector<TSignatureElement> ParseSignature(const char* text) {
  std::vector<TSignatureElement> elements;
  for (const char* at = text; at && *at;) {
    TSignatureElement element = {};
    at = ParseSignatureElement(at, &element.type, &element.size);
    elements.push_back(element);
  }
  return elements;
}
