// The block viewer: one OD file shown block by block as a hexadecimal and
// character dump, whose bytes the operator changes and writes back.
#pragma once

#include <stdint.h>

#include <string>

#include "forms.h"
#include "grids.h"
#include "odmglue.h"
#include "spin.h"

class TFildisut : public TForm {
 public:
  TFildisut();
  ~TFildisut() override;
  // Opens the file and shows its block 1; EFOpenError "Cannot open file:"
  // for a file that is empty or cannot be opened.
  void OpenBlockViewer(const std::string& path);
  // Shows the spin edit's block, after asking to save a changed one.
  void ShowOdBlock();
  // Runs the window, then closes the file.
  int ShowViewer();
  void CloseFile();

  TPanel* Panel1;
  TLabel* Label1;
  TSpinEdit* Blockno;
  TButton* OKButton;
  TButton* CancelButton;
  TStringGrid* StringGrid1;

  int Block() const { return block_; }
  bool Changed() const { return changed_; }
  int BlockBytes() const { return bytes_; }
  const uint8_t* Buffer() const { return buffer_; }
  bool Locked() const { return lockCol_ >= 0; }
  // The grid texts of a row of 16 bytes.
  static std::string AddressText(uint32_t address);
  static std::string PairText(const uint8_t* two);
  static std::string CharText(const uint8_t* bytes, int count);

 private:
  void AskToSave();
  void FillRow(int row);
  void SetEditText(int col, int row, const AnsiString& text);
  void Place();
  OdFileHandle file_ = kNoOdFile;
  uint8_t* buffer_ = nullptr;
  int block_ = 0, bytes_ = 0, blockLength_ = 0;
  bool changed_ = false, showing_ = false;
  int lockCol_ = -1, lockRow_ = -1;
};
