// The exchange's refresh, the Ravix and SPG nodes and the volumes.
#include "xdnodes.h"

#include <vector>

#include "printrec.h"
#include "xdcopy.h"
#include "xddrives.h"
#include "xdfsfile.h"
#include "xdprops.h"

// ---- CExchangeObject

COpResult CExchangeObject::Refresh() {
  KqString failures;
  bool failed = false;
  // A child that fails does not stop the others: its name and reason become one line of the joined
  // error text. Only a cancel ends the loop at once, and it drops the failures gathered so far.
  for (int i = 0; i < GetChildCount(); ++i) {
    CFsObject* child = GetChildAt(i);
    COpResult result = child->Refresh();
    if (result.Cancelled()) return COpResult(kOpCancelled, "Canceled");
    if (result.Succeeded()) continue;
    failures += child->GetName() + " : " + result.Text() + "\n";
    failed = true;
  }
  return failed ? COpResult(kOpMmlError, failures) : COpResult();
}

CRavixNode* RebuildExchangeTree(CExchangeObject& exchange, const KqString& rootName, int spgCount) {
  // The old children go before the new node is built. Its constructor creates the SPG nodes, and
  // each of those its hard drive, so the returned node already has these levels below it.
  exchange.RemoveAllChildren();
  return static_cast<CRavixNode*>(exchange.AddChildAtTail(new CRavixNode(&exchange, rootName, spgCount)));
}

// ---- CRavixNode

CRavixNode::CRavixNode(CFsObject* parent, const KqString& name, int spgCount) : CFsObject(name, kFsRavixNode, parent) {
  // A count of 2 gives "SPG_0" and "SPG_1", and the index is also the SPG number the node uses in
  // its commands.
  for (int i = 0; i < spgCount; ++i) {
    char spg[] = {'S', 'P', 'G', '_', (char)('0' + i), 0};
    // The tree owns the node only once it is added; a refused one is deleted here.
    CFsObject* node = new CSpgNode(this, spg, i);
    if (!AddChildAtTail(node)) delete node;
  }
}

COpResult CRavixNode::Refresh() {
  // No command is sent: the SPG nodes were fixed at construction, so there is nothing to list
  // again.
  MarkRefreshed();
  return COpResult();
}

COpResult CRavixNode::FillProperties(CPropertyList& properties) {
  KqString mau, sb, sbState;
  COpResult result = Commands().Dpwsp(mau, sb, sbState);
  // Leaving here keeps the property list untouched after a failed command.
  if (!result.Succeeded()) return result;
  properties.SetPageName(0, "General");
  properties.AddEntry(0, "Mau", mau);
  properties.AddEntry(0, "SB", sb);
  properties.AddEntry(0, "SBState", sbState);
  return result;
}

// ---- CSpgNode

CSpgNode::CSpgNode(CFsObject* parent, const KqString& name, int spg) : CFsObject(name, kFsSpgNode, parent) {
  m_spg = spg;
  CFsObject* drive = new CHardDrive(this);
  if (!AddChildAtHead(drive)) delete drive;
}

void CSpgNode::AppendPathComponents(CObjList& names) const {
  // The node adds no component of its own, and the Ravix node above it adds none either, so an SPG
  // never shows in a path.
  if (m_parent) m_parent->AppendPathComponents(names);
}

COpResult CSpgNode::Refresh() {
  CObjList devices;
  COpResult result = Commands().InfipFclass(m_spg, "DEV", devices);
  // Returning before any child is touched keeps the old drives when the listing fails.
  if (!result.Succeeded()) return result;
  const KqString hardDrive("HD-1");
  // In the order printed: the decoder put the last row first. A drive
  // listed again stays the same object, with its volume and files.
  std::vector<const CDeviceFileRecord*> listed;
  // Runs parallel to listed: the same index gives the record and the name its drive has in the
  // tree.
  std::vector<KqString> names;
  for (int i = devices.GetCount() - 1; i >= 0; --i) {
    const CDeviceFileRecord* device = dynamic_cast<const CDeviceFileRecord*>(devices.GetAt(i));
    // Skips rows of another SPG and records that are not device files.
    if (!device || device->m_spg != m_spg) continue;
    const KqString& io = device->m_ioDevice;
    if (io.Find("FD") < 0 && io.Find("OD") < 0 && io.Find("MT") < 0) continue;
    listed.push_back(device);
    // The node is part of the name, so device "FD-1" on node "A" becomes "FD-1 (A)" and stays
    // distinct from the same device on another node.
    names.push_back(io + " (" + device->m_node + ")");
  }
  // Removes the drives no longer listed. The index moves on only past a kept child, because a
  // removal shifts the next one into the same place.
  for (int i = 0; i < GetChildCount();) {
    KqString name = GetChildAt(i)->GetWholeName();
    // The hard drive is not among the names collected above, so it needs its own exemption or each
    // refresh would remove it.
    bool keep = name == hardDrive;
    for (const KqString& each : names) keep = keep || each == name;
    if (keep) ++i;
    else m_children.RemoveByName(name);
  }
  for (size_t i = 0; i < listed.size(); ++i) {
    const CDeviceFileRecord* device = listed[i];
    const KqString& io = device->m_ioDevice;
    const KqString& name = names[i];
    // Passes over drives kept from before, and also a second row that yields the same name.
    if (FindChild(name)) continue;
    CFsObject* drive = nullptr;
    // The last branch can only be a tape, since the filter above let through just FD, OD and MT.
    if (io.Find("FD") >= 0) drive = new CFlexibleDrive(this, name, io, device->m_node, device->m_name);
    else if (io.Find("OD") >= 0) drive = new COpticalDrive(this, name, io, device->m_node, device->m_name);
    else drive = new CMagneticTape(this, name, io, device->m_node, device->m_name);
    if (!AddChildAtTail(drive)) delete drive;
  }
  MarkRefreshed();
  return COpResult();
}

COpResult CSpgNode::FillProperties(CPropertyList& properties) {
  CObjList pairs;
  CTextPairRecord status("", "");
  COpResult result = Commands().Imcsp(m_spg, pairs, status);
  const CNodeStatusRecord* first = pairs.GetCount() ? dynamic_cast<const CNodeStatusRecord*>(pairs.GetAt(0)) : nullptr;
  // A successful answer without a usable node record returns success with no rows added.
  if (!result.Succeeded() || !first) return result;
  properties.SetPageName(0, "Node status");
  properties.AddEntry(0, "SPG", status.m_name);
  properties.AddEntry(0, "Npair", KqString((long)first->m_nodePair));
  properties.AddEntry(0, "Node (EX)", first->m_nodeEx);
  properties.AddEntry(0, "Node (SB)", first->m_nodeSb);
  properties.AddEntry(0, "Cm (EX)", KqString((long)first->m_cmEx));
  properties.AddEntry(0, "Cm (SB)", KqString((long)first->m_cmSb));
  properties.AddEntry(0, "Status (EX)", first->m_statusEx);
  properties.AddEntry(0, "Status (SB)", first->m_statusSb);
  properties.AddEntry(0, "State (EX)", first->m_stateEx);
  properties.AddEntry(0, "State (SB)", first->m_stateSb);
  // One "HDState" row: a second of the same label and value told nothing.
  properties.AddEntry(0, "HDState", first->m_hdState);
  properties.AddEntry(0, "Result Error", status.m_second);
  return result;
}

// ---- CVolume

COpResult CVolume::Refresh() {
  CObjList files;
  COpResult result = Commands().InfipVol(m_spg, m_name, files);
  if (!result.Succeeded()) return result;
  // In the order printed, each put at the head: the last printed first.
  std::vector<KqString> names;
  // Parallel to names: whether the file at that index is of class "SPL".
  std::vector<bool> simple;
  for (int i = files.GetCount() - 1; i >= 0; --i) {
    const CTextPairRecord* file = dynamic_cast<const CTextPairRecord*>(files.GetAt(i));
    if (!file) continue;
    names.push_back(file->m_name);
    simple.push_back(file->m_second == KqString("SPL"));
  }
  SyncChildren(
      names,
      [&](const KqString& name) -> CFsObject* {
        // The callback receives only the name, so its class is found by position; with duplicate
        // names the first one decides.
        size_t at = 0;
        while (at < names.size() && !(names[at] == name)) ++at;
        // A name that was not found leaves the index at the end, and the bound check then makes it
        // a composite file.
        if (at < simple.size() && simple[at]) return new CSimpleFile(this, name);
        return new CCompositeFile(this, name);
      },
      false);
  return COpResult();
}

COpResult CVolume::CreateFile(const KqString& file, int recordLength, int expansion, int size, const KqString& type,
                              const KqString& fileClass, int blocking, const KqString& fieldType, int fieldStart,
                              int fieldLength) {
  // Adds the node's own SPG and volume name to the caller's values. No child is added here, so the
  // tree shows the file only after a refresh.
  return Commands().Infii(m_spg, file, m_name, recordLength, expansion, size, type, fileClass, blocking, fieldType,
                          fieldStart, fieldLength);
}

COpResult CVolume::UploadFromPC(const KqString& path) { return UploadInto(*this, path, KqString()); }
