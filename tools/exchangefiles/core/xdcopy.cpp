// Copying: the target each source type picks for each destination type,
// the copies between the hard disk and the media, and the PC's files over
// the channel's FTP.
#include "xdcopy.h"

#include "printrec.h"
#include "xddrives.h"
#include "xdfsfile.h"
#include "xdnames.h"
#include "xdtext.h"

namespace {

// The longest base name of a PC file sent to the exchange.
const int kMaxPcBaseName = 12;

// A name the caller gives replaces the whole target, including any composite file part that the
// default would have put in front.
KqString Or(const KqString& newName, const KqString& otherwise) { return newName.Length() ? newName : otherwise; }

// Composite files are left out because a copy into one needs a subfile name built first; the
// callers handle that type themselves.
bool IsHardDiskFile(int type) {
  return type == kFsSimpleFile || type == kFsSubfile || type == kFsGenerationFile;
}

}  // namespace

// The PC path is checked before any command is sent, and its base name is added to the prefix:
// "ABC-" and a base of "LOG" make the remote name "ABC-LOG".
COpResult UploadInto(const CFsObject& into, const KqString& path, const KqString& remotePrefix) {
  CObjList directories;
  into.AppendPathComponents(directories);
  KqString base;
  COpResult result = ValidateSourcePath(path, base, kMaxPcBaseName);
  if (!result.Succeeded()) return result;
  return into.Commands().Upload(path, remotePrefix + base, directories);
}

COpResult CFsFile::DownloadWhole(const KqString& path) {
  CObjList directories;
  // The directories are those of the parent, as the file's own name goes separately; a file
  // without a parent sends an empty list.
  if (m_parent) m_parent->AppendPathComponents(directories);
  return Commands().Download(path, m_name, directories);
}

// ---- the hard disk's files

COpResult CCompositeFile::CopyTo(CFsObject* destination, int method, const KqString&) {
  // The target is the destination's whole name with no subfile part, so any other destination type
  // is refused.
  if (!destination || destination->GetType() != kFsCompositeFile) return kOpNotSupported;
  return CopyInternal(destination->GetWholeName(), method);
}

COpResult CCompositeFile::UploadFromPC(const KqString& path) { return UploadInto(*this, path, m_name + "-"); }

COpResult CSimpleFile::CopyTo(CFsObject* destination, int method, const KqString& newName) {
  if (!destination) return kOpNotSupported;
  int type = destination->GetType();
  // A file "DATA" dropped on the composite file "ABC" becomes "ABC-DATA" unless a new name is
  // given.
  if (type == kFsCompositeFile) return CopyInternal(Or(newName, destination->GetWholeName() + "-" + m_name), method);
  if (IsHardDiskFile(type)) return CopyInternal(Or(newName, destination->GetWholeName()), method);
  if (CMediaDrive::IsMediaDrive(destination)) {
    // The cast relies on the drive check just before it. The method is not used for a copy to a
    // drive.
    const CMediaDrive* drive = static_cast<const CMediaDrive*>(destination);
    return CopyExternal(Or(newName, m_name), drive->Node(), drive->IoDevice());
  }
  return kOpNotSupported;
}

COpResult CSubfile::CopyTo(CFsObject* destination, int method, const KqString& newName) {
  if (!destination) return kOpNotSupported;
  int type = destination->GetType();
  if (type == kFsCompositeFile) {
    // The copy runs in one SPG's sub-mode: another SPG's file is not there.
    if (destination->GetSpg() != m_spg) {
      // Null texts are turned into empty strings before they go through the variable arguments.
      CString text = FormatVarText("The subfile '<VAR_0>' cannot be copied into '<VAR_1>', a file of another SPG.",
                                   "ss", m_name.Text() ? m_name.Text() : "",
                                   destination->GetWholeName().Text() ? destination->GetWholeName().Text() : "");
      return COpResult(kOpNotProcessed, text.GetString());
    }
    return CopyInternal(Or(newName, destination->GetWholeName() + "-" + GetName()), method);
  }
  if (IsHardDiskFile(type)) return CopyInternal(Or(newName, destination->GetWholeName()), method);
  if (CMediaDrive::IsMediaDrive(destination)) {
    const CMediaDrive* drive = static_cast<const CMediaDrive*>(destination);
    return CopyExternal(Or(newName, GetName()), drive->Node(), drive->IoDevice());
  }
  return kOpNotSupported;
}

// The new name is ignored here: the target follows from the destination alone, or from it and this
// file's AfterPrefix(). Media drives are refused.
COpResult CGenerationFile::CopyTo(CFsObject* destination, int method, const KqString&) {
  if (!destination) return kOpNotSupported;
  int type = destination->GetType();
  if (type == kFsCompositeFile) return CopyInternal(destination->GetWholeName() + "-" + AfterPrefix(), method);
  if (IsHardDiskFile(type)) return CopyInternal(destination->GetWholeName(), method);
  return kOpNotSupported;
}

// ---- external files

COpResult CExternalFile::CopyExternal(const KqString& target, const KqString& node, const KqString& ioDevice) {
  // The source is this file on its own node and device. An empty target node and device leave that
  // pair out of the command, which is how the copies to the hard disk below call it.
  return Commands().Infet(m_spg, AfterPrefix(), m_node, m_ioDevice, target, node, ioDevice);
}

COpResult CExternalFile::CopyTo(CFsObject* destination, int, const KqString& newName) {
  if (!destination) return kOpNotSupported;
  int type = destination->GetType();
  // A volume has no target file yet, so one is created with the attributes read from the source,
  // and the data is copied into it afterwards. A failure in either earlier step ends the copy with
  // that result.
  if (type == kFsVolume) {
    CObjList subfiles;
    CFileAttrRecord a;
    COpResult result = Commands().InfipFile(m_spg, m_name, subfiles, a);
    if (!result.Succeeded()) return result;
    KqString target = Or(newName, GetName());
    result = destination->CreateFile(target, a.m_recordLength, a.m_expansionFactor, a.m_size, a.m_fileType,
                                     a.m_fileClass, a.m_blockingFactor, a.m_fieldType, a.m_fieldStart,
                                     a.m_fieldLength);
    if (!result.Succeeded()) return result;
    return CopyExternal(target, "", "");
  }
  if (type == kFsCompositeFile) {
    // A name without a dash is refused even when the caller gives a new name, as this test comes
    // first.
    if (m_name.Find('-') < 0) return kOpNotProcessed;
    return CopyExternal(Or(newName, destination->GetWholeName() + "-" + AfterPrefix()), "", "");
  }
  if (IsHardDiskFile(type)) return CopyExternal(Or(newName, destination->GetWholeName()), "", "");
  if (CMediaDrive::IsMediaDrive(destination)) {
    const CMediaDrive* drive = static_cast<const CMediaDrive*>(destination);
    // Here both ends are external: this file's node and device as the source, the drive's as the
    // target.
    return CopyExternal(Or(newName, AfterPrefix()), drive->Node(), drive->IoDevice());
  }
  return kOpNotSupported;
}
