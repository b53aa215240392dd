/*
 * Allocates and frees token value records, whose union holds either an owned text or one
 * character.
 */
#include "pditoken.h"

#include <cstring>

PDI_TokenValue* PDI_MakeTextValue(const char* text, int n, int line, int column) {
  PDI_TokenValue* v = new PDI_TokenValue;
  v->text = new char[n + 1];
  if (n > 0) std::memcpy(v->text, text, n);
  v->text[n] = 0;
  v->line = line;
  v->column = column;
  return v;
}

PDI_TokenValue* PDI_MakeCharValue(char c, int line, int column) {
  PDI_TokenValue* v = new PDI_TokenValue;
  v->text = nullptr;
  v->ch = c;
  v->line = line;
  v->column = column;
  return v;
}

void PDI_FreeTokenValue(PDI_TokenValue* value, int code) {
  if (!value) return;
  // The record does not say which member is set, so the code must match how it was made.
  if (code > 256) delete[] value->text;
  delete value;
}
