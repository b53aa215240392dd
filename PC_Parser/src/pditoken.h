// What the scanner hands to the parse driver, and what the driver's value
// stack holds.
#pragma once

class reduced_rule;

// A scanned token's value. Codes above 256 carry a heap text; codes of 256
// and below carry one character in the same place.
struct PDI_TokenValue {
  union {
    char* text;
    char ch;
  };
  int line;
  int column;
};

// Text of length n copied into a new heap text (new[]); never null.
PDI_TokenValue* PDI_MakeTextValue(const char* text, int n, int line, int column);
PDI_TokenValue* PDI_MakeCharValue(char c, int line, int column);
// Frees the record and, for codes above 256, its text (unless a node took it,
// in which case the text pointer was set to null).
void PDI_FreeTokenValue(PDI_TokenValue* value, int code);

struct PDI_Token {
  int symbol = 0;
  // Token code; -1 for a value-stack entry holding a node, -2 before a read.
  int code = -2;
  // Code -1: a reduced_rule node; else a PDI_TokenValue or null.
  void* value = nullptr;
};
