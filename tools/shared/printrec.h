// The records the printout decoders fill, one per printout row or one per
// printout, kept in a CObjList. Integers start at -1 and texts empty; a
// decoder sets a field by its printout parameter name with SetParam, which
// applies the record's number rule.
#pragma once

#include <cstdint>

#include "kqstring.h"
#include "objlist.h"

// How a record turns a printout value into one of its integers.
enum class TNumberRule {
  // All digits, else -1 (also for a value too large for 32 bits).
  kDigitsOrMinusOne,
  // After leading white space and a sign, the leading digits; 0 when there
  // are none (too large: the largest or smallest int).
  kLeadingDigits,
};
int32_t PrintoutNumber(const KqString& value, TNumberRule rule);

// A record with fields that a decoder sets by parameter name.
class CPrintoutRecord : public CData {
 public:
  bool MatchesName(const KqString& name) const override { (void)name; return false; }
  // False when the record has no field of that parameter.
  virtual bool SetParam(const KqString& param, const KqString& value) = 0;
};

class CNameRecord : public CPrintoutRecord {
 public:
  explicit CNameRecord(const KqString& name) : m_name(name) {}
  bool MatchesName(const KqString& name) const override { return m_name == name; }
  bool SetParam(const KqString&, const KqString&) override { return false; }
  KqString m_name;
};

class CTextPairRecord : public CPrintoutRecord {
 public:
  CTextPairRecord(const KqString& name, const KqString& second) : m_name(name), m_second(second) {}
  bool MatchesName(const KqString& name) const override { return m_name == name; }
  bool SetParam(const KqString&, const KqString&) override { return false; }
  KqString m_name;
  KqString m_second;
};

class CDeviceFileRecord : public CPrintoutRecord {
 public:
  CDeviceFileRecord() {}
  // The SPG number as the printout gives it.
  CDeviceFileRecord(const KqString& name, const KqString& fileClass, const KqString& spg, const KqString& volume,
                    const KqString& node, const KqString& ioDevice);
  bool MatchesName(const KqString& name) const override { return m_name == name; }
  bool SetParam(const KqString& param, const KqString& value) override;
  KqString m_name;
  KqString m_fileClass;
  int32_t m_spg = -1;
  KqString m_volume;
  KqString m_node;
  KqString m_ioDevice;
};

class CFileAttrRecord : public CPrintoutRecord {
 public:
  bool SetParam(const KqString& param, const KqString& value) override;
  int32_t m_recordLength = -1;
  int32_t m_blockingFactor = -1;
  int32_t m_size = -1;
  int32_t m_expansionFactor = -1;
  KqString m_fileType;
  int32_t m_fieldCount = -1;
  int32_t m_keyCount = -1;
  int32_t m_userCount = -1;
  int32_t m_fieldNumber = -1;
  KqString m_fieldType;
  int32_t m_fieldStart = -1;
  int32_t m_fieldLength = -1;
  KqString m_fileClass;
};

class CVolumeRecord : public CPrintoutRecord {
 public:
  bool SetParam(const KqString& param, const KqString& value) override;
  KqString m_volume;
  KqString m_format;
  int32_t m_revision = -1;
  int32_t m_date = -1;
  int32_t m_totalKb = -1;
  int32_t m_usedKb = -1;
  KqString m_limit;
  KqString m_node;
  KqString m_ioDevice;
  int32_t m_sizeKb = -1;
};

class CMediaRecord : public CPrintoutRecord {
 public:
  bool SetParam(const KqString& param, const KqString& value) override;
  KqString m_status;
  int32_t m_sectors = -1;
  int32_t m_startTrack = -1;
  int32_t m_tracks = -1;
  int32_t m_heads = -1;
  int32_t m_totalKb = -1;
  int32_t m_allocatedKb = -1;
  int32_t m_subunits = -1;
  // No decoder fills it.
  KqString m_unused;
  int32_t m_sizeKb = -1;
};

class CNodeStatusRecord : public CPrintoutRecord {
 public:
  CNodeStatusRecord() {}
  // The ten printout values in field order ("npair" … "hdstate").
  CNodeStatusRecord(const KqString& npair, const KqString& nodeEx, const KqString& cmEx, const KqString& statusEx,
                    const KqString& stateEx, const KqString& nodeSb, const KqString& cmSb, const KqString& statusSb,
                    const KqString& stateSb, const KqString& hdState);
  bool SetParam(const KqString& param, const KqString& value) override;
  KqString m_lead;
  int32_t m_nodePair = -1;
  KqString m_nodeEx;
  int32_t m_cmEx = -1;
  KqString m_statusEx;
  KqString m_stateEx;
  KqString m_nodeSb;
  int32_t m_cmSb = -1;
  KqString m_statusSb;
  KqString m_stateSb;
  KqString m_hdState;
  KqString m_trail;
};

class CTransferResultRecord : public CPrintoutRecord {
 public:
  bool SetParam(const KqString& param, const KqString& value) override;
  // "EXECUTED", "STOPPED" or "FAILED".
  KqString m_result;
  KqString m_file;
  KqString m_destination;
  int32_t m_date = -1;
  int32_t m_time = -1;
  int32_t m_reason = -1;
  KqString m_lastFile;
};
