/*
 * Shows one block of an open file in a grid, 16 bytes to a row, and writes edited blocks back.
 * OpenBlockViewer opens the file and loads block 1, and each change of the spin edit then leads to
 * ShowOdBlock, which offers to save the old block before it reads the new one. Edits go from the
 * grid into buffer_ at once and set changed_, but reach the file only through AskToSave.
 * ShowViewer must follow a successful open, and closes the file when the window ends.
 */
#include "blockview.h"

#include "waitcursor.h"

#include <stdio.h>
#include <ctype.h>
#include <stdlib.h>


namespace {

// Accepts exactly four digits with capital letters only, so the caller converts the text to upper
// case first.
bool HexDigits(const AnsiString& text) {
  if (text.size() != 4) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace

TFildisut::TFildisut() : TForm("", bsDialog) {
  SetBounds(0, 0, 620, 440);
  Panel1 = new TPanel(this);
  Label1 = Panel1->Add(new TLabel);
  Label1->Caption = "Block No.";
  Label1->SetBounds(8, 12, 80, 16);
  Label1->FontName = "MS Sans Serif";
  Label1->Transparent = true;
  Blockno = new TSpinEdit(Panel1);
  Blockno->SetBounds(8, 32, 80, 22);
  Blockno->SetRange(1, 1);
  // showing_ is set while the code itself moves the number, so that such a change does not load a
  // block.
  Blockno->OnChange = [this] {
    if (!showing_) ShowOdBlock();
  };
  OKButton = new TButton(Panel1);
  OKButton->SetCaption("OK");
  OKButton->SetBounds(8, 70, 80, 25);
  // When the write fails, AskToSave throws before ModalResult is set, so the window stays open
  // with the edit.
  OKButton->OnClick = [this] {
    AskToSave();
    ModalResult = mrOk;
  };
  CancelButton = new TButton(Panel1);
  CancelButton->SetCaption("Cancel");
  CancelButton->SetBounds(8, 102, 80, 25);
  // Cancel ends the window without a question, and ShowViewer's CloseFile then drops the edit.
  CancelButton->ModalResult = mrCancel;
  StringGrid1 = new TStringGrid(this);
  StringGrid1->FixedCols = 1;
  StringGrid1->SetColCount(10);
  StringGrid1->SetRowCount(1);
  StringGrid1->SetDefaultColWidth(35);
  StringGrid1->DefaultRowHeight = 17;
  StringGrid1->OnGetEditMask = [](int col, int, AnsiString& mask) {
    mask = col == 9 ? "cccccccccccccccc" : ">AAAA";
  };
  StringGrid1->OnSetEditText = [this](int col, int row, const AnsiString& text) { SetEditText(col, row, text); };
  StringGrid1->OnSelectCell = [this](int col, int row, bool& can) {
    // A hexadecimal cell with invalid text keeps the selection.
    can = lockCol_ < 0 || (col == lockCol_ && row == lockRow_);
  };
  OnResize = [this] { Place(); };
  Place();
}

TFildisut::~TFildisut() { CloseFile(); }

void TFildisut::Place() {
  RECT client = ClientRect();
  Panel1->SetBounds(0, 0, 100, client.bottom);
  StringGrid1->SetBounds(100, 0, client.right - 100, client.bottom);
}

// Can be called repeatedly: the handle, the buffer and the flags return to their empty state,
// which the other methods test before they touch the file.
void TFildisut::CloseFile() {
  OdFileClose(file_);
  file_ = kNoOdFile;
  free(buffer_);
  buffer_ = nullptr;
  changed_ = false;
  lockCol_ = lockRow_ = -1;
}

void TFildisut::OpenBlockViewer(const std::string& path) {
  CloseFile();
  size_t slash = path.find_last_of("\\:");
  SetCaption(slash == std::string::npos ? path : path.substr(slash + 1));
  std::string date;
  int32_t blockLength = 0, blocks = 0, expansion = 0, sequential = 0;
  int64_t size = OdFileInfo(path, date, blockLength, blocks, expansion, sequential);
  if (size <= 0) throw EFOpenError("Cannot open file:");
  file_ = OdFileOpen(path);
  if (file_ == kNoOdFile) throw EFOpenError("Cannot open file:");
  blockLength_ = blockLength;
  // Block numbers start at 1, so 0 matches none and the first ShowOdBlock is sure to read.
  block_ = 0;
  showing_ = true;
  Blockno->SetRange(1, blocks > 0 ? blocks : 1);
  Blockno->SetValue(1);
  showing_ = false;
  CentreOn(nullptr);
  ShowOdBlock();
}

int TFildisut::ShowViewer() {
  int result = ShowModal();
  CloseFile();
  return result;
}

// Answering No clears the mark and so gives the edit up. A failed write throws before the mark is
// cleared, so the block still counts as changed.
void TFildisut::AskToSave() {
  if (!changed_ || file_ == kNoOdFile) return;
  char text[64];
  snprintf(text, sizeof text, "%s %d ?", "Save block ", block_);
  if (Application->MessageBox(text, Caption(), MB_YESNO | MB_ICONQUESTION) == IDYES)
    if (OdFileWriteBlock(file_, buffer_, block_) < 0) throw EWriteError("Cannot write block " + IntToStr(block_));
  changed_ = false;
}

void TFildisut::ShowOdBlock() {
  if (file_ == kNoOdFile) return;
  int wanted = Blockno->Value();
  // The change handler keeps the number in its range first.
  if (wanted < Blockno->MinValue() || wanted > Blockno->MaxValue()) {
    wanted = wanted < Blockno->MinValue() ? Blockno->MinValue() : Blockno->MaxValue();
    showing_ = true;
    Blockno->SetValue(wanted);
    showing_ = false;
  }
  // Asking for the block already shown must not read it again, as that would lose unsaved edits.
  if (wanted == block_ && buffer_) return;
  // This has to come before block_ and buffer_ change, because it writes buffer_ under the number
  // in block_.
  AskToSave();
  changed_ = false;
  lockCol_ = lockRow_ = -1;
  free(buffer_);
  buffer_ = nullptr;
  // The read fills in buffer_, which this object then owns and releases with free.
  bytes_ = OdFileRead(file_, buffer_, wanted, 1);
  if (bytes_ < 0) {
    bytes_ = 0;
    throw EReadError("Cannot read block " + IntToStr(wanted));
  }
  block_ = wanted;
  TWaitCursor wait(bytes_ > 2048);
  // Only full rows are shown: 2048 bytes give 128 rows, and a remainder below 16 bytes gets none.
  int rows = bytes_ / 16;
  StringGrid1->SetRowCount(rows > 0 ? rows : 1);
  StringGrid1->SetColWidth(9, 100);
  StringGrid1->SetColWidth(0, 65);
  for (int row = 0; row < rows; ++row) FillRow(row);
  StringGrid1->SetTopRow(0);
  StringGrid1->SelectCell(1, 0);
  StringGrid1->Invalidate();
}

std::string TFildisut::AddressText(uint32_t address) {
  char text[16];
  snprintf(text, sizeof text, "%.8x", address);
  return text;
}

std::string TFildisut::PairText(const uint8_t* two) {
  char text[16];
  snprintf(text, sizeof text, "%.2x %.2x ", two[0], two[1]);
  return text;
}

// Control characters appear as a dot, so a dot in this column may stand for a real dot or for a
// byte below 32.
std::string TFildisut::CharText(const uint8_t* bytes, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += bytes[i] < 32 ? '.' : (char)bytes[i];
  return text;
}

void TFildisut::FillRow(int row) {
  const uint8_t* at = buffer_ + row * 16;
  // Block numbers start at 1 but addresses at 0: row 2 of block 3 with 2048-byte blocks is 2 *
  // 2048 + 32 = 4128, shown as "00001020".
  StringGrid1->SetCell(0, row, AddressText((uint32_t)(blockLength_ * (block_ - 1) + 16 * row)));
  for (int col = 1; col <= 8; ++col) StringGrid1->SetCell(col, row, PairText(at + (col - 1) * 2));
  StringGrid1->SetCell(9, row, CharText(at, 16));
}

// Takes a cell's text into the buffer and refreshes the other view of the same row: column 9
// updates the pairs, a pair updates column 9.
void TFildisut::SetEditText(int col, int row, const AnsiString& text) {
  if (!buffer_ || row < 0 || row >= bytes_ / 16) return;
  uint8_t* at = buffer_ + row * 16;
  if (col == 9) {
    bool any = false;
    for (size_t i = 0; i < text.size() && i < 16; ++i) {
      uint8_t c = (uint8_t)text[i];
      // A dot is skipped because it may stand for an unprintable byte, which would otherwise be
      // overwritten. To store a real dot, type 2E in the pair column.
      if (c >= 32 && c != '.' && c != at[i]) {
        at[i] = c;
        any = true;
      }
    }
    if (any) {
      for (int c = 1; c <= 8; ++c) StringGrid1->SetCell(c, row, PairText(at + (c - 1) * 2));
      changed_ = true;
    }
    return;
  }
  if (col < 1 || col > 8) return;
  AnsiString upper = text;
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  // Invalid text leaves the bytes alone and locks the selection to this cell until valid text
  // arrives or another block is loaded.
  if (!HexDigits(upper)) {
    lockCol_ = col;
    lockRow_ = row;
    StringGrid1->InvalidateCell(col, row);
    return;
  }
  lockCol_ = lockRow_ = -1;
  uint8_t first = (uint8_t)strtoul(upper.substr(0, 2).c_str(), nullptr, 16);
  uint8_t second = (uint8_t)strtoul(upper.substr(2, 2).c_str(), nullptr, 16);
  // Each pair column covers two bytes: "4A2F" in column 3 puts 4A at offset 4 of the row and 2F at
  // offset 5.
  uint8_t* pair = at + (col - 1) * 2;
  // Retyping the same value does not mark the block as changed, so no save question follows.
  if (pair[0] == first && pair[1] == second) return;
  pair[0] = first;
  pair[1] = second;
  StringGrid1->SetCell(9, row, CharText(at, 16));
  changed_ = true;
}
