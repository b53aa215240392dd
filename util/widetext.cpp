// Code-page texts as wide characters.
#include "widetext.h"

#include <windows.h>

wchar_t* ToWide(wchar_t* buffer, const char* text, int characters, unsigned codePage) {
  if (!buffer || !text || characters <= 0) return nullptr;
  // The length -1 converts the terminating zero too, so `characters` must count it; invalid bytes
  // fail the call.
  if (!MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, buffer, characters)) {
    buffer[0] = 0;
    return nullptr;
  }
  return buffer;
}
