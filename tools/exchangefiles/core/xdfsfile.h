// The files on the hard disk's volumes: composite files with their
// subfiles and generation files, and simple files. A file object's name is
// its whole name on the exchange (<file>-<subfile>[-<generation>]); the
// file base caches the attributes the exchange gives for it.
#pragma once

#include "xdfsobject.h"

class CFsFile : public CFsObject {
 public:
  CFsFile(CFsObject* parent, const KqString& name, int type) : CFsObject(name, type, parent) {}
  // Reads the attributes into the cache; a failure changes nothing.
  COpResult Refresh() override;
  // The "General" page: attributes 4 to 12, read again when older than
  // ten minutes.
  COpResult FillProperties(CPropertyList& properties) override;
  bool GetAttributeState(int index, int& kind, int& age) const override;
  COpResult GetAttribute(int index, KqString& value, int maxAge) override;
  // The file type as the exchange gives it now; the cache is left alone.
  virtual COpResult GetFileType(KqString& fileType);

 protected:
  // Refresh's query and cache update; the subfile names to names.
  COpResult ReadAttributes(std::vector<KqString>* names);
  // The commands that name the file by its whole name, shared by the types.
  COpResult RemoveFpuOf(const KqString& file, const KqString& destination);
  COpResult RemoveWhole() { return Commands().Infir(m_spg, m_name); }
  COpResult RenameTo(const KqString& wholeName) { return Commands().InficRename(m_spg, m_name, wholeName); }
  COpResult ProtectWhole(bool on);
  COpResult AddFieldsWhole(const KqString& type1, int start1, int length1, const KqString& type2, int start2,
                           int length2, const KqString& type3, int start3, int length3);
  COpResult ChangeFieldWhole(int number, const KqString& type, int start, int length);
  // The copies and the transfer of the file by its whole name.
  COpResult CopyInternalWhole(const KqString& target, int method) {
    return Commands().Infit(m_spg, m_name, target, method);
  }
  COpResult CopyExternalWhole(const KqString& target, const KqString& node, const KqString& ioDevice) {
    return Commands().Infet(m_spg, m_name, "", "", target, node, ioDevice);
  }
  COpResult TransferWhole(const KqString& destination, int reverse) {
    return Commands().Infti(m_name, destination, reverse);
  }
  // The exchange file to the PC, in the parent's directory.
  COpResult DownloadWhole(const KqString& path);
  // The text before the first '-', the whole name without one.
  KqString Prefix() const;
  // The text between the first and the second '-' (after the first when
  // there is no second), and the text after the first '-'.
  KqString SecondPart() const;
  KqString AfterPrefix() const;
};

class CCompositeFile : public CFsFile {
 public:
  CCompositeFile(CFsObject* parent, const KqString& name) : CFsFile(parent, name, kFsCompositeFile) {}
  // The attributes, then the subfiles (a name with two '-' a generation
  // file), new ones at the tail.
  COpResult Refresh() override;
  COpResult Delete() override;
  COpResult CreateSubfile(const KqString& subfile, const KqString& generation, int size) override;
  COpResult DefineFpu(const KqString& destination, int poll) override;
  COpResult RemoveFpu(const KqString& destination) override;
  COpResult Rename(const KqString& newName) override;
  COpResult Protect(bool on) override;
  // Only a keyed file ("KEY") takes fields.
  COpResult AddFields(const KqString& type1, int start1, int length1, const KqString& type2, int start2, int length2,
                      const KqString& type3, int start3, int length3) override;
  COpResult ChangeField(int number, const KqString& type, int start, int length) override;
  COpResult ChangeSize(int size, int expansion) override;
  COpResult CopyTo(CFsObject* destination, int method, const KqString& newName) override;
  COpResult CopyInternal(const KqString& target, int method) override { return CopyInternalWhole(target, method); }
  // The PC file as a new subfile <file>-<base name>.
  COpResult UploadFromPC(const KqString& path) override;
  COpResult Transfer(const KqString& destination, int reverse) override { return TransferWhole(destination, reverse); }
};

class CSimpleFile : public CFsFile {
 public:
  CSimpleFile(CFsObject* parent, const KqString& name) : CFsFile(parent, name, kFsSimpleFile) {}
  COpResult Delete() override;
  // A simple file has no file process utility definition: code 1.
  COpResult DefineFpu(const KqString& destination, int poll) override;
  COpResult RemoveFpu(const KqString& destination) override;
  COpResult Rename(const KqString& newName) override;
  COpResult Protect(bool on) override;
  COpResult AddFields(const KqString& type1, int start1, int length1, const KqString& type2, int start2, int length2,
                      const KqString& type3, int start3, int length3) override;
  COpResult ChangeField(int number, const KqString& type, int start, int length) override;
  COpResult CopyTo(CFsObject* destination, int method, const KqString& newName) override;
  COpResult CopyInternal(const KqString& target, int method) override { return CopyInternalWhole(target, method); }
  COpResult CopyExternal(const KqString& target, const KqString& node, const KqString& ioDevice) override {
    return CopyExternalWhole(target, node, ioDevice);
  }
  COpResult DownloadToPC(const KqString& path) override { return DownloadWhole(path); }
  COpResult Transfer(const KqString& destination, int reverse) override { return TransferWhole(destination, reverse); }
};

class CSubfile : public CFsFile {
 public:
  CSubfile(CFsObject* parent, const KqString& name) : CFsFile(parent, name, kFsSubfile) {}
  // The subfile part: between the first and the second '-'.
  KqString GetName() const override;
  COpResult Delete() override;
  // The parent file's definition first (its result not taken), then the
  // subfile's.
  COpResult DefineFpu(const KqString& destination, int poll) override;
  COpResult RemoveFpu(const KqString& destination) override;
  // The file part stays: the new name goes after it.
  COpResult Rename(const KqString& newName) override;
  // Into a composite file of another SPG: refused, code 1.
  COpResult CopyTo(CFsObject* destination, int method, const KqString& newName) override;
  COpResult CopyInternal(const KqString& target, int method) override { return CopyInternalWhole(target, method); }
  COpResult CopyExternal(const KqString& target, const KqString& node, const KqString& ioDevice) override {
    return CopyExternalWhole(target, node, ioDevice);
  }
  COpResult DownloadToPC(const KqString& path) override { return DownloadWhole(path); }
  COpResult Transfer(const KqString& destination, int reverse) override { return TransferWhole(destination, reverse); }
};

class CGenerationFile : public CFsFile {
 public:
  CGenerationFile(CFsObject* parent, const KqString& name) : CFsFile(parent, name, kFsGenerationFile) {}
  // Everything after the file part.
  KqString GetName() const override;
  COpResult Delete() override;
  COpResult Rename(const KqString& newName) override;
  // The new name is not used.
  COpResult CopyTo(CFsObject* destination, int method, const KqString& newName) override;
  COpResult CopyInternal(const KqString& target, int method) override { return CopyInternalWhole(target, method); }
  COpResult Transfer(const KqString& destination, int reverse) override { return TransferWhole(destination, reverse); }
};
