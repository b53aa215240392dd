// The decoders of the listings, the media and the transfer result.
#pragma once

#include "xddecoders.h"

// "file", "fclass", "spg", "vol", "node", "io": one CDeviceFileRecord a row.
class CFileClassDecoder : public CPrintoutDecoder {
 public:
  explicit CFileClassDecoder(CObjList& locations) : m_locations(locations) {}
  COpResult Decode(const KqString& printout, const KqString& model) override;

 private:
  CObjList& m_locations;
};

// "volume": one CNameRecord a row.
class CVolumeListDecoder : public CPrintoutDecoder {
 public:
  explicit CVolumeListDecoder(CObjList& volumes) : m_volumes(volumes) {}
  COpResult Decode(const KqString& printout, const KqString& model) override;

 private:
  CObjList& m_volumes;
};

// "file", "fclass": one CTextPairRecord (name, file class) a row.
class CVolumeFileDecoder : public CPrintoutDecoder {
 public:
  explicit CVolumeFileDecoder(CObjList& files) : m_files(files) {}
  COpResult Decode(const KqString& printout, const KqString& model) override;

 private:
  CObjList& m_files;
};

class CVolumeAttrDecoder : public CPrintoutDecoder {
 public:
  explicit CVolumeAttrDecoder(CVolumeRecord& volume) : m_volume(volume) {}
  COpResult Decode(const KqString& printout, const KqString& model) override;

 private:
  CVolumeRecord& m_volume;
};

// The medium's figures, and each "volume" as a name record.
class CMediaAttrDecoder : public CPrintoutDecoder {
 public:
  CMediaAttrDecoder(CObjList& volumes, CMediaRecord& media) : m_volumes(volumes), m_media(media) {}
  COpResult Decode(const KqString& printout, const KqString& model) override;

 private:
  CObjList& m_volumes;
  CMediaRecord& m_media;
};

// One CNodeStatusRecord a node pair; the SPG text and the result error
// text ("-" when none is printed) into the pair record.
class CNodeStatusDecoder : public CPrintoutDecoder {
 public:
  CNodeStatusDecoder(CObjList& pairs, CTextPairRecord& status) : m_pairs(pairs), m_status(status) {}
  COpResult Decode(const KqString& printout, const KqString& model) override;

 private:
  CObjList& m_pairs;
  CTextPairRecord& m_status;
};

// "mau", "sb", "sbstate": the last set wins.
class CCpStateDecoder : public CPrintoutDecoder {
 public:
  CCpStateDecoder(KqString& mau, KqString& sb, KqString& sbState) : m_mau(mau), m_sb(sb), m_sbState(sbState) {}
  COpResult Decode(const KqString& printout, const KqString& model) override;

 private:
  KqString& m_mau;
  KqString& m_sb;
  KqString& m_sbState;
};

class CTransferResultDecoder : public CPrintoutDecoder {
 public:
  explicit CTransferResultDecoder(CTransferResultRecord& record) : m_record(record) {}
  COpResult Decode(const KqString& printout, const KqString& model) override;

 private:
  CTransferResultRecord& m_record;
};
