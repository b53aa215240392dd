// The listing, media and transfer decoders.
#include "xdlistdecoders.h"

#include <vector>

#include "iterators.h"

namespace {

KqString Value(const char* text) { return KqString(text ? text : ""); }

template <class List>
void AddAtHead(List& list, CData* item) {
  if (!list.AddHead(item)) delete item;
}

}  // namespace

template <class Take>
void CWalkingDecoder::WalkParams(Take take) {
  APDI_ParamIterator it;
  m_parser.connectIterator(&it);
  while (it.next()) {
    if (!it.getType() || !it.getText()) continue;
    take(KqString(it.getText()), Value(it.getValue()));
  }
  m_parser.disconnectIterator(&it);
}

template <class Row>
void CWalkingDecoder::WalkSets(const char* const* names, int count, Row row) {
  APDI_ParamSetIterator it;
  m_parser.connectIterator(&it);
  it.setParams(count, names);
  while (it.next()) {
    std::vector<KqString> values;
    for (int i = 0; i < count; ++i) values.push_back(Value(it.getValue(i)));
    row(values);
  }
  m_parser.disconnectIterator(&it);
}

COpResult CFileClassDecoder::Decode(const char* model, const char* printout) {
  COpResult result = Parse(model, printout);
  if (!result.Succeeded()) return result;
  static const char* const kNames[] = {"file", "fclass", "spg", "vol", "node", "io"};
  WalkSets(kNames, 6, [this](const std::vector<KqString>& v) {
    AddAtHead(m_locations, new CDeviceFileRecord(v[0], v[1], v[2], v[3], v[4], v[5]));
  });
  return result;
}

COpResult CVolumeListDecoder::Decode(const char* model, const char* printout) {
  COpResult result = Parse(model, printout);
  if (!result.Succeeded()) return result;
  static const char* const kNames[] = {"volume"};
  WalkSets(kNames, 1, [this](const std::vector<KqString>& v) { AddAtHead(m_volumes, new CNameRecord(v[0])); });
  return result;
}

COpResult CVolumeFileDecoder::Decode(const char* model, const char* printout) {
  COpResult result = Parse(model, printout);
  if (!result.Succeeded()) return result;
  static const char* const kNames[] = {"file", "fclass"};
  WalkSets(kNames, 2,
           [this](const std::vector<KqString>& v) { AddAtHead(m_files, new CTextPairRecord(v[0], v[1])); });
  return result;
}

COpResult CVolumeAttrDecoder::Decode(const char* model, const char* printout) {
  COpResult result = Parse(model, printout);
  if (!result.Succeeded()) return result;
  WalkParams([this](const KqString& name, const KqString& value) { m_volume.SetParam(name, value); });
  return result;
}

COpResult CMediaAttrDecoder::Decode(const char* model, const char* printout) {
  COpResult result = Parse(model, printout);
  if (!result.Succeeded()) return result;
  WalkParams([this](const KqString& name, const KqString& value) {
    if (name == KqString("volume")) AddAtHead(m_volumes, new CNameRecord(value));
    else m_media.SetParam(name, value);
  });
  return result;
}

COpResult CNodeStatusDecoder::Decode(const char* model, const char* printout) {
  COpResult result = Parse(model, printout);
  if (!result.Succeeded()) return result;
  static const char* const kNames[] = {"npair",  "nodeex", "cmex",     "statusex", "stateex",
                                       "nodesb", "cmsb",   "statussb", "statesb",  "hdstate"};
  WalkSets(kNames, 10, [this](const std::vector<KqString>& v) {
    AddAtHead(m_pairs, new CNodeStatusRecord(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]));
  });
  bool resultError = false;
  WalkParams([&](const KqString& name, const KqString& value) {
    if (name == KqString("spg")) {
      m_status.m_name = value;
    } else if (name == KqString("resulterror")) {
      m_status.m_second = value;
      resultError = true;
    }
  });
  if (!resultError) m_status.m_second = "-";
  return result;
}

COpResult CCpStateDecoder::Decode(const char* model, const char* printout) {
  COpResult result = Parse(model, printout);
  if (!result.Succeeded()) return result;
  static const char* const kNames[] = {"mau", "sb", "sbstate"};
  WalkSets(kNames, 3, [this](const std::vector<KqString>& v) {
    m_mau = v[0];
    m_sb = v[1];
    m_sbState = v[2];
  });
  return result;
}

COpResult CTransferResultDecoder::Decode(const char* model, const char* printout) {
  COpResult result = Parse(model, printout);
  if (!result.Succeeded()) return result;
  WalkParams([this](const KqString& name, const KqString& value) { m_record.SetParam(name, value); });
  return result;
}
