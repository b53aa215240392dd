/*
 * Makes and frees heap copies of texts, and adds or removes the double quotes around a text
 * without allocating.
 */
#include "strutil.h"

#include <string.h>

char* DupString(const char* text) {
  if (!text) return nullptr;
  size_t n = strlen(text) + 1;
  char* copy = new char[n];
  memcpy(copy, text, n);
  return copy;
}

void FreeStringList(char** list) {
  if (!list) return;
  for (char** entry = list; *entry; ++entry) delete[] *entry;
  delete[] list;
}

char* UnquoteString(char* text) {
  if (!text || *text != '"') return text;
  char* inner = text + 1;
  // Without a closing quote the text runs to its end.
  if (char* close = strchr(inner, '"')) *close = 0;
  return inner;
}

char* QuoteString(const char* text, char* buffer, size_t size) {
  if (!buffer || !size) return buffer;
  if (!text) text = "";
  size_t at = 0;
  auto put = [&](const char* part) {
    for (; *part && at + 1 < size; ++part) buffer[at++] = *part;
  };
  const bool quoted = *text == '"';
  if (!quoted) put("\"");
  put(text);
  // A cut text still gets its closing quote, so it reads as one argument.
  if (!quoted) {
    // A full buffer gives up its last character for the quote: abcdef with size 5 becomes "ab" in
    // quotes, four characters and the terminator.
    if (at + 1 >= size && at > 1) at = size - 2;
    if (at + 1 < size) buffer[at++] = '"';
  }
  buffer[at] = 0;
  return buffer;
}
