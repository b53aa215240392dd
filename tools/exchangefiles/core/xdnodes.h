// The upper levels of the tree: the Ravix node below the exchange, one SPG
// node per SPG of the channel, and the volumes of the hard disk.
#pragma once

#include "xdfsobject.h"

class CRavixNode : public CFsObject {
 public:
  // With "SPG_0" .. up to the count (none for 0 or below).
  CRavixNode(CFsObject* parent, const KqString& name, int spgCount);
  void AppendPathComponents(CObjList&) const override {}
  COpResult Refresh() override;
  // "General": the central processors' state.
  COpResult FillProperties(CPropertyList& properties) override;
};

class CSpgNode : public CFsObject {
 public:
  // With its hard drive "HD-1".
  CSpgNode(CFsObject* parent, const KqString& name, int spg);
  void AppendPathComponents(CObjList& names) const override;
  // The media drives from the device files of class "DEV": every drive but
  // the hard drive replaced; a failed listing changes nothing.
  COpResult Refresh() override;
  // "Node status" from the first node pair.
  COpResult FillProperties(CPropertyList& properties) override;
};

class CVolume : public CFsObject {
 public:
  CVolume(CFsObject* parent, const KqString& name) : CFsObject(name, kFsVolume, parent) {}
  // Its files: "SPL" a simple file, any other class a composite file, the
  // last printed first.
  COpResult Refresh() override;
  COpResult FillProperties(CPropertyList&) override { return COpResult(); }
  COpResult CreateFile(const KqString& file, int recordLength, int expansion, int size, const KqString& type,
                       const KqString& fileClass, int blocking, const KqString& fieldType, int fieldStart,
                       int fieldLength) override;
  // The PC file as a file of the volume named by its base name.
  COpResult UploadFromPC(const KqString& path) override;
};

// The tree of a channel opened: the exchange's children replaced by one
// Ravix node of the root name with the channel's SPGs.
CRavixNode* RebuildExchangeTree(CExchangeObject& exchange, const KqString& rootName, int spgCount);
