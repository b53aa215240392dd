// The decoders of the file answers: one file's attributes, and the files
// the file process utility knows.
#pragma once

#include "objlist.h"
#include "printrec.h"
#include "xddecoder.h"

// One file's attributes and its subfiles (new names at the head).
class CFileAttrDecoder : public CPrintoutDecoder {
 public:
  CFileAttrDecoder(CObjList& subfiles, CFileAttrRecord& attributes) : m_subfiles(subfiles), m_attributes(attributes) {}
  COpResult Decode(const KqString& printout, const KqString& model) override;

 private:
  CObjList& m_subfiles;
  CFileAttrRecord& m_attributes;
};

// "file": one CNameRecord a file. A parse failure gives code 6 with the
// default text only.
class CFpuFileDecoder : public CPrintoutDecoder {
 public:
  explicit CFpuFileDecoder(CObjList& files) : m_files(files) {}
  COpResult Decode(const KqString& printout, const KqString& model) override;

 private:
  CObjList& m_files;
};
