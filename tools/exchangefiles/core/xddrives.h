// The drives of an SPG: the hard drive, whose children are the volumes of
// the hard disk, and the media drives (flexible disk, optical disk,
// magnetic tape), whose children are the files of the volume loaded, as
// external files named <device file>-<file>[-<generation>].
#pragma once

#include "xdfsfile.h"

// The media drives' one design; the three types differ in their type
// index and in that a tape cannot be formatted.
class CMediaDrive : public CFsObject {
 public:
  // The display name is the IO device and the node: "FD-1 (A)".
  CMediaDrive(CFsObject* parent, const KqString& name, int type, const KqString& ioDevice, const KqString& node,
              const KqString& deviceFile);
  // A loaded volume checked, then its files listed from the device file;
  // a failure changes nothing.
  COpResult Refresh() override;
  // "Media" from the medium's figures and, while a volume is loaded,
  // "Volume"; no page when the medium cannot be read.
  COpResult FillProperties(CPropertyList& properties) override;
  COpResult CreateExternalFile(const KqString& file, const KqString& generation, int size) override;
  COpResult LoadVolume(const KqString& format, int loadCategory) override;
  COpResult UnloadVolume() override;
  COpResult FormatMedia(const KqString& volume, const KqString& format) override;
  COpResult InsertVolume(const KqString& volume) override;
  // "IO" and "Node" are known without a command.
  bool GetAttributeState(int index, int& kind, int& age) const override;
  COpResult GetAttribute(int index, KqString& value, int maxAge) override;

  const KqString& IoDevice() const { return m_ioDevice; }
  const KqString& Node() const { return m_node; }
  const KqString& DeviceFile() const { return m_deviceFile; }
  // Types 9 to 11.
  static bool IsMediaDrive(const CFsObject* object);

 private:
  KqString m_ioDevice;
  KqString m_node;
  KqString m_deviceFile;
};

class CFlexibleDrive : public CMediaDrive {
 public:
  CFlexibleDrive(CFsObject* parent, const KqString& name, const KqString& ioDevice, const KqString& node,
                 const KqString& deviceFile)
      : CMediaDrive(parent, name, kFsFlexibleDrive, ioDevice, node, deviceFile) {}
};

class COpticalDrive : public CMediaDrive {
 public:
  COpticalDrive(CFsObject* parent, const KqString& name, const KqString& ioDevice, const KqString& node,
                const KqString& deviceFile)
      : CMediaDrive(parent, name, kFsOpticalDrive, ioDevice, node, deviceFile) {}
};

class CMagneticTape : public CMediaDrive {
 public:
  CMagneticTape(CFsObject* parent, const KqString& name, const KqString& ioDevice, const KqString& node,
                const KqString& deviceFile)
      : CMediaDrive(parent, name, kFsMagneticTape, ioDevice, node, deviceFile) {}
  COpResult FormatMedia(const KqString&, const KqString&) override { return kOpNotSupported; }
};

class CHardDrive : public CFsObject {
 public:
  explicit CHardDrive(CFsObject* parent) : CFsObject("HD-1", kFsHardDrive, parent) {}
  // "HD", whatever its name, then the parent's.
  void AppendPathComponents(CObjList& names) const override;
  // One volume a name, new ones at the tail.
  COpResult Refresh() override;
  // The hard disk's medium: always node A, device HD-1.
  COpResult FillProperties(CPropertyList& properties) override;
};

// The external files share the naming and the commands by whole name.
class CExternalBase : public CFsFile {
 public:
  CExternalBase(CFsObject* parent, const KqString& name, int type, const KqString& node, const KqString& ioDevice)
      : CFsFile(parent, name, type), m_node(node), m_ioDevice(ioDevice) {}
  COpResult Delete() override { return RemoveWhole(); }
  // The device file part stays: the new name goes after it.
  COpResult Rename(const KqString& newName) override { return RenameTo(Prefix() + "-" + newName); }
  const KqString& Node() const { return m_node; }
  const KqString& IoDevice() const { return m_ioDevice; }

 protected:
  KqString m_node;
  KqString m_ioDevice;
};

class CExternalFile : public CExternalBase {
 public:
  CExternalFile(CFsObject* parent, const KqString& name, const KqString& node, const KqString& ioDevice)
      : CExternalBase(parent, name, kFsExternalFile, node, ioDevice) {}
  // Between the first and the second '-'.
  KqString GetName() const override { return SecondPart(); }
  COpResult CopyTo(CFsObject* destination, int method, const KqString& newName) override;
  COpResult CopyExternal(const KqString& target, const KqString& node, const KqString& ioDevice) override;
};

class CExternalGenerationFile : public CExternalBase {
 public:
  CExternalGenerationFile(CFsObject* parent, const KqString& name, const KqString& node, const KqString& ioDevice)
      : CExternalBase(parent, name, kFsExternalGenerationFile, node, ioDevice) {}
  KqString GetName() const override { return AfterPrefix(); }
};
