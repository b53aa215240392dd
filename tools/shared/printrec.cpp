// The printout records: their parameter tables and number rules.
#include "printrec.h"

#include <climits>
#include <cstring>

// Turns printout values into record fields. Each record class that takes parameters has a constant
// table pairing a parameter name with a pointer to an integer or a text member. SetParam hands the
// record, its table and its number rule to SetField, which finds the entry and stores the value,
// passing integers through PrintoutNumber. The two constructors that take values call
// PrintoutNumber with the same rule as their SetParam, so both ways of filling a record agree.
int32_t PrintoutNumber(const KqString& value, TNumberRule rule) {
  const char* p = value.Text() ? value.Text() : "";
  uint32_t length = value.Length(), i = 0;
  bool negative = false;
  // Under the other rule nothing is skipped, so " 5" and "-5" stop at the first character and end
  // as -1.
  if (rule == TNumberRule::kLeadingDigits) {
    while (i < length && (p[i] == ' ' || (p[i] >= '\t' && p[i] <= '\r'))) ++i;
    if (i < length && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
  }
  int64_t n = 0;
  bool overflow = false;
  for (; i < length && p[i] >= '0' && p[i] <= '9'; ++i) {
    n = n * 10 + (p[i] - '0');
    // The value is pinned one above INT32_MAX, so any number of further digits stays within 64
    // bits: the next step reaches at most 21474836489 and is pinned again. The loop keeps going
    // because the strict rule needs i to show whether the digits run to the end.
    if (n > INT32_MAX) {
      overflow = true;
      n = (int64_t)INT32_MAX + 1;
    }
  }
  // No digit at all, a leftover character or an overflow gives -1: "12a" stops at i = 2 with
  // length 3. "0012" gives 12.
  if (rule == TNumberRule::kDigitsOrMinusOne)
    return (i == 0 || i < length || overflow) ? -1 : (int32_t)n;
  // The pinned 2147483648 negates to exactly the smallest 32-bit integer, so "-9999999999" ends
  // there; "-12x" gives -12 and a lone "-" gives 0.
  if (negative) return (int32_t)-n;
  return n > INT32_MAX ? INT32_MAX : (int32_t)n;
}

namespace {

// One field of a record: its printout parameter and where it lies.
template <class R>
struct TField {
  const char* param;
  // Each table entry sets exactly one of the two member pointers. SetField falls back to the text
  // pointer when this one is null, so an entry must not leave both null.
  int32_t R::*number;
  KqString R::*text;
};

// The table is taken by reference, so its size is deduced and rows can be added without a count to
// maintain. Names must match whole and in case; the first match wins, and an unknown name leaves
// the record unchanged.
template <class R, size_t N>
bool SetField(R& record, const TField<R> (&fields)[N], const KqString& param, const KqString& value,
              TNumberRule rule) {
  for (const TField<R>& f : fields) {
    // A parameter without a text block matches nothing; testing it first keeps a null pointer away
    // from strcmp.
    if (!param.Text() || std::strcmp(f.param, param.Text()) != 0) continue;
    if (f.number) record.*f.number = PrintoutNumber(value, rule);
    else record.*f.text = value;
    return true;
  }
  return false;
}


const TField<CDeviceFileRecord> kDeviceFileFields[] = {
    {"file", nullptr, &CDeviceFileRecord::m_name},  {"fclass", nullptr, &CDeviceFileRecord::m_fileClass},
    {"spg", &CDeviceFileRecord::m_spg, nullptr},     {"vol", nullptr, &CDeviceFileRecord::m_volume},
    {"node", nullptr, &CDeviceFileRecord::m_node},  {"io", nullptr, &CDeviceFileRecord::m_ioDevice},
};

const TField<CFileAttrRecord> kFileAttrFields[] = {
    {"rlength", &CFileAttrRecord::m_recordLength, nullptr},
    {"blk", &CFileAttrRecord::m_blockingFactor, nullptr},
    {"size", &CFileAttrRecord::m_size, nullptr},
    {"exp", &CFileAttrRecord::m_expansionFactor, nullptr},
    {"type", nullptr, &CFileAttrRecord::m_fileType},
    {"nfields", &CFileAttrRecord::m_fieldCount, nullptr},
    {"nkeys", &CFileAttrRecord::m_keyCount, nullptr},
    {"nusers", &CFileAttrRecord::m_userCount, nullptr},
    {"field", &CFileAttrRecord::m_fieldNumber, nullptr},
    {"ftype", nullptr, &CFileAttrRecord::m_fieldType},
    {"fstart", &CFileAttrRecord::m_fieldStart, nullptr},
    {"flength", &CFileAttrRecord::m_fieldLength, nullptr},
    {"fclass", nullptr, &CFileAttrRecord::m_fileClass},
};

// "totsize" and "size" are separate fields here, as in the media table; swapping their members
// would still compile, since both are integers.
const TField<CVolumeRecord> kVolumeFields[] = {
    {"volume", nullptr, &CVolumeRecord::m_volume}, {"format", nullptr, &CVolumeRecord::m_format},
    {"rev", &CVolumeRecord::m_revision, nullptr},  {"date", &CVolumeRecord::m_date, nullptr},
    {"totsize", &CVolumeRecord::m_totalKb, nullptr}, {"usedsize", &CVolumeRecord::m_usedKb, nullptr},
    {"limit", nullptr, &CVolumeRecord::m_limit},   {"node", nullptr, &CVolumeRecord::m_node},
    {"io", nullptr, &CVolumeRecord::m_ioDevice},   {"size", &CVolumeRecord::m_sizeKb, nullptr},
};

const TField<CMediaRecord> kMediaFields[] = {
    {"status", nullptr, &CMediaRecord::m_status},      {"sects", &CMediaRecord::m_sectors, nullptr},
    {"strack", &CMediaRecord::m_startTrack, nullptr},  {"tracks", &CMediaRecord::m_tracks, nullptr},
    {"heads", &CMediaRecord::m_heads, nullptr},        {"totsize", &CMediaRecord::m_totalKb, nullptr},
    {"allocsize", &CMediaRecord::m_allocatedKb, nullptr}, {"subunits", &CMediaRecord::m_subunits, nullptr},
    {"size", &CMediaRecord::m_sizeKb, nullptr},
};

// m_lead and m_trail have no row, so no parameter reaches them.
const TField<CNodeStatusRecord> kNodeStatusFields[] = {
    {"npair", &CNodeStatusRecord::m_nodePair, nullptr}, {"nodeex", nullptr, &CNodeStatusRecord::m_nodeEx},
    {"cmex", &CNodeStatusRecord::m_cmEx, nullptr},      {"statusex", nullptr, &CNodeStatusRecord::m_statusEx},
    {"stateex", nullptr, &CNodeStatusRecord::m_stateEx}, {"nodesb", nullptr, &CNodeStatusRecord::m_nodeSb},
    {"cmsb", &CNodeStatusRecord::m_cmSb, nullptr},      {"statussb", nullptr, &CNodeStatusRecord::m_statusSb},
    {"statesb", nullptr, &CNodeStatusRecord::m_stateSb}, {"hdstate", nullptr, &CNodeStatusRecord::m_hdState},
};

const TField<CTransferResultRecord> kTransferFields[] = {
    {"result", nullptr, &CTransferResultRecord::m_result}, {"file", nullptr, &CTransferResultRecord::m_file},
    {"dest", nullptr, &CTransferResultRecord::m_destination}, {"date", &CTransferResultRecord::m_date, nullptr},
    {"time", &CTransferResultRecord::m_time, nullptr},     {"reason", &CTransferResultRecord::m_reason, nullptr},
    {"lastfile", nullptr, &CTransferResultRecord::m_lastFile},
};

}  // namespace

// An empty SPG text is stored as 0, not as the -1 of a default-built record, because the
// leading-digits rule answers 0 when there are no digits.
CDeviceFileRecord::CDeviceFileRecord(const KqString& name, const KqString& fileClass, const KqString& spg,
                                     const KqString& volume, const KqString& node, const KqString& ioDevice)
    : m_name(name), m_fileClass(fileClass), m_spg(PrintoutNumber(spg, TNumberRule::kLeadingDigits)),
      m_volume(volume), m_node(node), m_ioDevice(ioDevice) {}

bool CDeviceFileRecord::SetParam(const KqString& param, const KqString& value) {
  return SetField(*this, kDeviceFileFields, param, value, TNumberRule::kLeadingDigits);
}

// True means only that the parameter is known: a value that is not all digits still answers true
// and overwrites the field with -1.
bool CFileAttrRecord::SetParam(const KqString& param, const KqString& value) {
  return SetField(*this, kFileAttrFields, param, value, TNumberRule::kDigitsOrMinusOne);
}

bool CVolumeRecord::SetParam(const KqString& param, const KqString& value) {
  return SetField(*this, kVolumeFields, param, value, TNumberRule::kDigitsOrMinusOne);
}

bool CMediaRecord::SetParam(const KqString& param, const KqString& value) {
  return SetField(*this, kMediaFields, param, value, TNumberRule::kDigitsOrMinusOne);
}

CNodeStatusRecord::CNodeStatusRecord(const KqString& npair, const KqString& nodeEx, const KqString& cmEx,
                                     const KqString& statusEx, const KqString& stateEx, const KqString& nodeSb,
                                     const KqString& cmSb, const KqString& statusSb, const KqString& stateSb,
                                     const KqString& hdState)
    : m_nodePair(PrintoutNumber(npair, TNumberRule::kLeadingDigits)), m_nodeEx(nodeEx),
      m_cmEx(PrintoutNumber(cmEx, TNumberRule::kLeadingDigits)), m_statusEx(statusEx), m_stateEx(stateEx),
      m_nodeSb(nodeSb), m_cmSb(PrintoutNumber(cmSb, TNumberRule::kLeadingDigits)), m_statusSb(statusSb),
      m_stateSb(stateSb), m_hdState(hdState) {}

bool CNodeStatusRecord::SetParam(const KqString& param, const KqString& value) {
  return SetField(*this, kNodeStatusFields, param, value, TNumberRule::kLeadingDigits);
}

// Date and time are stored as plain integers, so leading zeros are lost ("0830" becomes 830) and a
// value with separators becomes -1.
bool CTransferResultRecord::SetParam(const KqString& param, const KqString& value) {
  return SetField(*this, kTransferFields, param, value, TNumberRule::kDigitsOrMinusOne);
}
