// The character sets that the terminal emulation's remote side selects:
// US, UK and line drawing, one entry per byte.
#pragma once

class TCharMap {
 public:
  TCharMap();
  virtual ~TCharMap() {}
  // Only the byte's low 8 bits choose the entry.
  virtual int Lookup(int byte) const { return table[byte & 0xFF]; }

 protected:
  // Bytes of 128 and above are kept sign-extended, as 8-bit characters.
  int table[256];
};

class TCharMap_US : public TCharMap {};

// Built like the US set: it changes no character.
class TCharMap_UK : public TCharMap {};

// The codes from the grave accent to the tilde show as '*'.
class TCharMap_Line : public TCharMap {
 public:
  TCharMap_Line();
};
