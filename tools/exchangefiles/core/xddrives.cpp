// The drives: media drives with their external files, and the hard drive.
#include "xddrives.h"

#include "printrec.h"
#include "xdnodes.h"
#include "xdprops.h"

namespace {

// Turns operations on the drives into exchange commands for their SPG, and the answers into child
// objects and property pages. Each Refresh runs its commands first and calls SyncChildren only
// when they succeeded, with the names in printed order and a callback that creates the object for
// a name. Media drives use node and IO device for commands on the medium and the volume, and the
// device file for commands on files; the hard drive asks for its medium with fixed values. Both
// kinds share the code for the "Media" page.
KqString Number(int32_t value) { return KqString((long)value); }

// The names of a listing in the order the exchange printed them (the
// decoders put each new row at the head).
std::vector<KqString> PrintedNames(const CObjList& list) {
  std::vector<KqString> names;
  // Walks from the tail: rows printed as A, B, C stand in the list as C, B, A and come out as A,
  // B, C. Items that are not name records are skipped.
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    const CNameRecord* name = dynamic_cast<const CNameRecord*>(list.GetAt(i));
    if (name) names.push_back(name->m_name);
  }
  return names;
}

// The medium's page, of the media drives and the hard drive alike.
void AddMediaPage(CPropertyList& properties, const CMediaRecord& media) {
  properties.SetPageName(0, "Media");
  properties.AddEntry(0, "Status", media.m_status);
  properties.AddEntry(0, "Sects", Number(media.m_sectors));
  properties.AddEntry(0, "Strack", Number(media.m_startTrack));
  properties.AddEntry(0, "Tracks", Number(media.m_tracks));
  properties.AddEntry(0, "Heads", Number(media.m_heads));
  properties.AddEntry(0, "Totsize(KB)", Number(media.m_totalKb));
  properties.AddEntry(0, "Allocsize(KB)", Number(media.m_allocatedKb));
  properties.AddEntry(0, "Subunits", Number(media.m_subunits));
  properties.AddEntry(0, "Size(KB)", Number(media.m_sizeKb));
}

}  // namespace

// ---- CMediaDrive

CMediaDrive::CMediaDrive(CFsObject* parent, const KqString& name, int type, const KqString& ioDevice,
                         const KqString& node, const KqString& deviceFile)
    : CFsObject(name, type, parent), m_ioDevice(ioDevice), m_node(node), m_deviceFile(deviceFile) {}

bool CMediaDrive::IsMediaDrive(const CFsObject* object) {
  // Depends on the media drive types having consecutive numbers with the flexible drive first and
  // the tape last; a type added between them would count as a media drive. Null gives false.
  return object && object->GetType() >= kFsFlexibleDrive && object->GetType() <= kFsMagneticTape;
}

COpResult CMediaDrive::Refresh() {
  CVolumeRecord volume;
  // The volume record is not used afterwards; what counts is the result, which ends the refresh
  // before files are asked for.
  COpResult result = Commands().Invep(m_spg, m_node, m_ioDevice, volume);
  if (!result.Succeeded()) return result;
  CObjList files;
  CFileAttrRecord attributes;
  result = Commands().InfipFile(m_spg, m_deviceFile, files, attributes);
  if (!result.Succeeded()) return result;
  SyncChildren(
      PrintedNames(files),
      [this](const KqString& name) -> CFsObject* {
        // The names begin with the device file, so the dashes tell the kinds apart: "DEV-FILE" has
        // one and becomes an external file, "DEV-FILE-001" has two and becomes a generation file.
        if (name.Count('-') >= 2) return new CExternalGenerationFile(this, name, m_node, m_ioDevice);
        return new CExternalFile(this, name, m_node, m_ioDevice);
      },
      true);
  return COpResult();
}

COpResult CMediaDrive::FillProperties(CPropertyList& properties) {
  CObjList volumes;
  CMediaRecord media;
  COpResult result = Commands().Inmep(m_spg, m_node, m_ioDevice, volumes, media);
  if (!result.Succeeded()) return result;
  AddMediaPage(properties, media);
  CVolumeRecord volume;
  // This failure is not reported: result still holds the success of the first command, and the
  // caller gets the "Media" page alone.
  if (!Commands().Invep(m_spg, m_node, m_ioDevice, volume).Succeeded()) return result;
  properties.SetPageName(1, "Volume");
  properties.AddEntry(1, "Volume", volume.m_volume);
  properties.AddEntry(1, "Format", volume.m_format);
  properties.AddEntry(1, "Rev", Number(volume.m_revision));
  properties.AddEntry(1, "Date", Number(volume.m_date));
  properties.AddEntry(1, "Totsize(KB)", Number(volume.m_totalKb));
  properties.AddEntry(1, "Usedsize(KB)", Number(volume.m_usedKb));
  properties.AddEntry(1, "Limit", volume.m_limit);
  properties.AddEntry(1, "Node", volume.m_node);
  properties.AddEntry(1, "IO", volume.m_ioDevice);
  properties.AddEntry(1, "Size(KB)", Number(volume.m_sizeKb));
  return result;
}

COpResult CMediaDrive::CreateExternalFile(const KqString& file, const KqString& generation, int size) {
  // With device file "DEV", file "F" and generation "001" this gives "DEV-F-001"; an empty
  // generation adds no second dash, so the name stays "DEV-F". Refresh tells the two kinds apart
  // by the same dashes.
  KqString name = m_deviceFile + "-" + file;
  if (generation.Length()) name += "-" + generation;
  // Of the file's parameters only the name and the size are given; the others are passed as -1 or
  // empty.
  return Commands().Infii(m_spg, name, "", -1, -1, size, "", "", -1, "", -1, -1);
}

COpResult CMediaDrive::LoadVolume(const KqString& format, int loadCategory) {
  return Commands().Invol(m_spg, m_node, m_ioDevice, format, loadCategory);
}

COpResult CMediaDrive::UnloadVolume() { return Commands().Invoe(m_spg, m_node, m_ioDevice); }

COpResult CMediaDrive::FormatMedia(const KqString& volume, const KqString& format) {
  return Commands().Inmei(m_spg, m_node, m_ioDevice, volume, format);
}

COpResult CMediaDrive::InsertVolume(const KqString& volume) {
  // The volume goes before node and device here but after them in FormatMedia. All three are
  // KqString, so a swap would still compile.
  return Commands().Invoi(m_spg, volume, m_node, m_ioDevice);
}

bool CMediaDrive::GetAttributeState(int index, int& kind, int& age) const {
  if (index != kAttrIo && index != kAttrNode) return CFsObject::GetAttributeState(index, kind, age);
  // Only kind is set for these two attributes; age keeps the caller's value.
  kind = 0;
  return true;
}

COpResult CMediaDrive::GetAttribute(int index, KqString& value, int maxAge) {
  // Both values are fixed at construction, so maxAge plays no part and no command is sent.
  if (index == kAttrIo) value = m_ioDevice;
  else if (index == kAttrNode) value = m_node;
  else return CFsObject::GetAttribute(index, value, maxAge);
  return COpResult();
}

// ---- CHardDrive

void CHardDrive::AppendPathComponents(CObjList& names) const {
  CNameRecord* record = new CNameRecord("HD");
  // The list takes ownership only if it accepts the record. "HD" goes in before the parent is
  // asked, so components the parent adds at the head come to stand in front of it.
  if (!names.AddHead(record)) delete record;
  if (m_parent) m_parent->AppendPathComponents(names);
}

COpResult CHardDrive::Refresh() {
  CObjList volumes;
  COpResult result = Commands().Invop(m_spg, volumes);
  if (!result.Succeeded()) return result;
  // Reached only with a good listing, so a failed command leaves the known volumes in place.
  SyncChildren(
      PrintedNames(volumes), [this](const KqString& name) -> CFsObject* { return new CVolume(this, name); }, true);
  return result;
}

COpResult CHardDrive::FillProperties(CPropertyList& properties) {
  CObjList volumes;
  CMediaRecord media;
  // The call also fills a volume list, which is dropped here; only the medium's figures go on the
  // page.
  COpResult result = Commands().Inmep(m_spg, "A", "HD-1", volumes, media);
  if (result.Succeeded()) AddMediaPage(properties, media);
  return result;
}
