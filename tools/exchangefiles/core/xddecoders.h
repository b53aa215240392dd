// The printout decoders of the command layer: each parses one answer with
// its printout model and fills the records and lists its caller gave it.
#pragma once

#include "apdi.h"
#include "objlist.h"
#include "printrec.h"
#include "xddecoder.h"

// The parse every decoder starts with; code 6 when the model or the
// printout cannot be read, with the parser's text for a parse error.
class CParsingDecoder : public CPrintoutDecoder {
 public:
  virtual COpResult Parse(const char* model, const char* printout);

 protected:
  Vexa_APDI m_parser;
};

// One file's attributes and its subfiles (new names at the head).
class CFileAttrDecoder : public CParsingDecoder {
 public:
  CFileAttrDecoder(CObjList& subfiles, CFileAttrRecord& attributes) : m_subfiles(subfiles), m_attributes(attributes) {}
  COpResult Decode(const char* model, const char* printout) override;

 private:
  CObjList& m_subfiles;
  CFileAttrRecord& m_attributes;
};
