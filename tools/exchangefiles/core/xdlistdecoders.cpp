// The listing, media and transfer decoders.
#include "xdlistdecoders.h"

// Turns exchange printouts into records and texts that the caller supplied by reference. Each
// Decode first hands printout and model to Parse and returns a failure unchanged, before it writes
// to its outputs. WalkSets then brings the named values that belong together as one row, and
// WalkParams brings single name and value pairs. The callbacks store both through the references
// taken at construction, so those targets must outlive the decoder.
COpResult CFileClassDecoder::Decode(const KqString& printout, const KqString& model) {
  COpResult result = Parse(printout, model);
  if (!result.Succeeded()) return result;
  // A name's position here is its index in v, so the order must fit the constructor arguments
  // below and the count passed to WalkSets must equal the array's length.
  static const char* const kNames[] = {"file", "fclass", "spg", "vol", "node", "io"};
  WalkSets(kNames, 6, [this](const std::vector<KqString>& v) {
    AddAtHead(m_locations, new CDeviceFileRecord(v[0], v[1], v[2], v[3], v[4], v[5]));
  });
  return result;
}

COpResult CVolumeListDecoder::Decode(const KqString& printout, const KqString& model) {
  COpResult result = Parse(printout, model);
  if (!result.Succeeded()) return result;
  static const char* const kNames[] = {"volume"};
  WalkSets(kNames, 1, [this](const std::vector<KqString>& v) { AddAtHead(m_volumes, new CNameRecord(v[0])); });
  return result;
}

COpResult CVolumeFileDecoder::Decode(const KqString& printout, const KqString& model) {
  COpResult result = Parse(printout, model);
  if (!result.Succeeded()) return result;
  static const char* const kNames[] = {"file", "fclass"};
  WalkSets(kNames, 2,
           [this](const std::vector<KqString>& v) { AddAtHead(m_files, new CTextPairRecord(v[0], v[1])); });
  return result;
}

COpResult CVolumeAttrDecoder::Decode(const KqString& printout, const KqString& model) {
  COpResult result = Parse(printout, model);
  if (!result.Succeeded()) return result;
  WalkParams([this](const KqString& name, const KqString& value) { m_volume.SetParam(name, value); });
  return result;
}

COpResult CMediaAttrDecoder::Decode(const KqString& printout, const KqString& model) {
  COpResult result = Parse(printout, model);
  if (!result.Succeeded()) return result;
  WalkParams([this](const KqString& name, const KqString& value) {
    // A volume becomes a list entry because a medium may name several; each other name goes to the
    // record unfiltered.
    if (name == KqString("volume")) AddAtHead(m_volumes, new CNameRecord(value));
    else m_media.SetParam(name, value);
  });
  return result;
}

COpResult CNodeStatusDecoder::Decode(const KqString& printout, const KqString& model) {
  COpResult result = Parse(printout, model);
  if (!result.Succeeded()) return result;
  // The first name belongs to the pair, the next four to the one side and four to the other; v[0]
  // to v[9] rely on this order.
  static const char* const kNames[] = {"npair",  "nodeex", "cmex",     "statusex", "stateex",
                                       "nodesb", "cmsb",   "statussb", "statesb",  "hdstate"};
  WalkSets(kNames, 10, [this](const std::vector<KqString>& v) {
    AddAtHead(m_pairs, new CNodeStatusRecord(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]));
  });
  // Remembers that the name was printed at all, so an error text printed empty stays empty and is
  // not replaced by "-".
  bool resultError = false;
  WalkParams([&](const KqString& name, const KqString& value) {
    if (name == KqString("spg")) {
      m_status.m_name = value;
    } else if (name == KqString("resulterror")) {
      m_status.m_second = value;
      resultError = true;
    }
  });
  // Written after the walk, since only then is it known that no error came; it also replaces a
  // text the caller's record held before.
  if (!resultError) m_status.m_second = "-";
  return result;
}

COpResult CCpStateDecoder::Decode(const KqString& printout, const KqString& model) {
  COpResult result = Parse(printout, model);
  if (!result.Succeeded()) return result;
  static const char* const kNames[] = {"mau", "sb", "sbstate"};
  // Without a set the callback does not run and the three texts keep what the caller had in them.
  WalkSets(kNames, 3, [this](const std::vector<KqString>& v) {
    m_mau = v[0];
    m_sb = v[1];
    m_sbState = v[2];
  });
  return result;
}

COpResult CTransferResultDecoder::Decode(const KqString& printout, const KqString& model) {
  COpResult result = Parse(printout, model);
  if (!result.Succeeded()) return result;
  WalkParams([this](const KqString& name, const KqString& value) { m_record.SetParam(name, value); });
  return result;
}
