// The VCL's file list box: the names of a folder's files matching a mask
// ("*.*", parts separated by ";"), each with a glyph. A subclass reads
// the names from elsewhere by overriding ReadFileNames.
#pragma once

#include <windows.h>

#include <vector>

#include "comctrls.h"

class TFileListBox : public TListBox {
 public:
  explicit TFileListBox(TWinControl* parent, int itemHeight = 16);
  ~TFileListBox() override;
  const AnsiString& Directory() const { return directory_; }
  // Sets the folder and reads the names again.
  void SetDirectory(const AnsiString& directory);
  const AnsiString& Mask() const { return mask_; }
  void SetMask(const AnsiString& mask);
  bool ShowGlyphs = true;
  // Empties the list and reads the names again.
  void Update();
  void ClearFiles();
  // An entry with its glyph (a bitmap the list does not own, or null).
  int AddFile(const AnsiString& name, HBITMAP glyph);
  AnsiString Item(int index) const { return names_[index]; }
  HBITMAP Glyph(int index) const { return glyphs_[index]; }
  // The folder joined with the selected entry's name; empty without one.
  virtual AnsiString FileName() const;
  // The parts of a mask separated by ";".
  static std::vector<AnsiString> MaskParts(const AnsiString& mask);
  // A folder and a name joined by one "\".
  static AnsiString JoinPath(const AnsiString& folder, const AnsiString& name);

 protected:
  // The folder's files of each mask part; subclasses read other stores.
  virtual void ReadFileNames();
  bool DrawItem(const DRAWITEMSTRUCT& item) override;
  AnsiString directory_;
  AnsiString mask_ = "*.*";

 private:
  std::vector<AnsiString> names_;
  std::vector<HBITMAP> glyphs_;
};
