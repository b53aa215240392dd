// The terminal's character maps.
#include "charmap.h"

TCharMap::TCharMap() {
  // The cast keeps 0x7F at 127 but turns 0x80 into -128.
  for (int i = 0; i < 256; ++i) table[i] = (signed char)i;
}

TCharMap_Line::TCharMap_Line() {
  for (int i = 0x60; i <= 0x7E; ++i) table[i] = '*';
}
