// The decoders of the listings, the media and the transfer result. Each
// list item goes in at the head, so a list holds the printout's rows in
// reverse order; a record keeps what the printout does not mention.
#pragma once

#include "xddecoders.h"

// The walks the decoders share: every typed parameter by name, and one
// row of values per parameter set.
class CWalkingDecoder : public CParsingDecoder {
 protected:
  // take(name, value) for every typed parameter.
  template <class Take>
  void WalkParams(Take take);
  // row(values) for every set of the names.
  template <class Row>
  void WalkSets(const char* const* names, int count, Row row);
};

// "file", "fclass", "spg", "vol", "node", "io": one CDeviceFileRecord a row.
class CFileClassDecoder : public CWalkingDecoder {
 public:
  explicit CFileClassDecoder(CObjList& locations) : m_locations(locations) {}
  COpResult Decode(const char* model, const char* printout) override;

 private:
  CObjList& m_locations;
};

// "volume": one CNameRecord a row.
class CVolumeListDecoder : public CWalkingDecoder {
 public:
  explicit CVolumeListDecoder(CObjList& volumes) : m_volumes(volumes) {}
  COpResult Decode(const char* model, const char* printout) override;

 private:
  CObjList& m_volumes;
};

// "file", "fclass": one CTextPairRecord (name, file class) a row.
class CVolumeFileDecoder : public CWalkingDecoder {
 public:
  explicit CVolumeFileDecoder(CObjList& files) : m_files(files) {}
  COpResult Decode(const char* model, const char* printout) override;

 private:
  CObjList& m_files;
};

class CVolumeAttrDecoder : public CWalkingDecoder {
 public:
  explicit CVolumeAttrDecoder(CVolumeRecord& volume) : m_volume(volume) {}
  COpResult Decode(const char* model, const char* printout) override;

 private:
  CVolumeRecord& m_volume;
};

// The medium's figures, and each "volume" as a name record.
class CMediaAttrDecoder : public CWalkingDecoder {
 public:
  CMediaAttrDecoder(CObjList& volumes, CMediaRecord& media) : m_volumes(volumes), m_media(media) {}
  COpResult Decode(const char* model, const char* printout) override;

 private:
  CObjList& m_volumes;
  CMediaRecord& m_media;
};

// One CNodeStatusRecord a node pair; the SPG text and the result error
// text ("-" when none is printed) into the pair record.
class CNodeStatusDecoder : public CWalkingDecoder {
 public:
  CNodeStatusDecoder(CObjList& pairs, CTextPairRecord& status) : m_pairs(pairs), m_status(status) {}
  COpResult Decode(const char* model, const char* printout) override;

 private:
  CObjList& m_pairs;
  CTextPairRecord& m_status;
};

// "mau", "sb", "sbstate": the last set wins.
class CCpStateDecoder : public CWalkingDecoder {
 public:
  CCpStateDecoder(KqString& mau, KqString& sb, KqString& sbState) : m_mau(mau), m_sb(sb), m_sbState(sbState) {}
  COpResult Decode(const char* model, const char* printout) override;

 private:
  KqString& m_mau;
  KqString& m_sb;
  KqString& m_sbState;
};

class CTransferResultDecoder : public CWalkingDecoder {
 public:
  explicit CTransferResultDecoder(CTransferResultRecord& record) : m_record(record) {}
  COpResult Decode(const char* model, const char* printout) override;

 private:
  CTransferResultRecord& m_record;
};
