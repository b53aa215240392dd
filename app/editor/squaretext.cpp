// Square blocks and their clipboard record.
#include "squaretext.h"

#include <string.h>

#include "document.h"
#include "tabline.h"

// Cuts a column block out of a document and turns it into a clipboard record or plain text, and
// reads such a record back. Rows are stored as characters, not columns, so a kept tab makes a row
// shorter than the block's width. In the cutting loop, a tab gap over columns 4 to 7 with left at
// 6 gives two blanks, and the walk goes on at column 8.
TSquareBlock TakeSquareBlock(TDocument* document, int left, int top, int right, int bottom) {
  TSquareBlock block;
  block.width = right - left;
  TTabLine tab;
  for (int line = top; line <= bottom; ++line) {
    tab.Load(document, line);
    const char* text = tab.Text();
    std::string row;
    for (int column = left; column < right;) {
      if (column >= tab.Columns()) {
        row.append((size_t)(right - column), ' ');
        break;
      }
      int index = tab.ColumnToChar(column);
      if (text[index] != '\t') {
        row += text[index];
        ++column;
        continue;
      }
      int gapStart = tab.CharToColumn(index);
      int gapEnd = index + 1 < (int)strlen(text) ? tab.CharToColumn(index + 1) : tab.Columns();
      if (gapEnd > right) break;  // cut by the right edge: left out
      if (gapStart < left)
        row.append((size_t)(gapEnd - column), ' ');
      else
        row += '\t';
      column = gapEnd;
    }
    block.rows.push_back(row);
  }
  return block;
}

unsigned SquareRecordSize(const TSquareBlock& block) {
  // Each row counts with its NUL, and the 7 is three 16-bit fields plus the closing byte: width 10
  // with 3 rows gives 11 x 3 + 7 = 40. The 64-bit product keeps large blocks from wrapping before
  // the comparison.
  unsigned long long size = (unsigned long long)(block.width + 1) * block.rows.size() + 7;
  return size > SquareSizeLimit ? SquareTooBig : (unsigned)size;
}

namespace {
void Put16(std::string& out, int value) {
  out += (char)(value & 0xFF);
  out += (char)((value >> 8) & 0xFF);
}
int Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
}  // namespace

std::string MakeSquareRecord(const TSquareBlock& block) {
  std::string out;
  Put16(out, block.width);
  Put16(out, (int)block.rows.size());
  Put16(out, block.corners);
  for (const std::string& row : block.rows) {
    out += row.substr(0, (size_t)block.width);
    out += '\0';
  }
  out += '\0';
  return out;
}

// The caller's block is assigned only after every row has passed, so a failed parse leaves it
// untouched.
bool ParseSquareRecord(const void* data, size_t size, TSquareBlock* block) {
  if (!data || size < 7) return false;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  TSquareBlock result;
  result.width = Get16(p);
  int rows = Get16(p + 2);
  result.corners = Get16(p + 4);
  if (result.width < 1 || rows < 1) return false;
  size_t at = 6;
  for (int i = 0; i < rows; ++i) {
    // The search for the NUL is bounded by the bytes left, so a row without an end fails instead
    // of being read past the data.
    const void* end = at < size ? memchr(p + at, 0, size - at) : nullptr;
    if (!end) return false;
    size_t length = (size_t)((const unsigned char*)end - (p + at));
    if (length > (size_t)result.width) return false;
    result.rows.emplace_back((const char*)p + at, length);
    at += length + 1;
  }
  *block = std::move(result);
  return true;
}

bool SquareBlockAsText(const TSquareBlock& block, std::string* text) {
  unsigned long long need = (unsigned long long)block.rows.size() * (block.width + 2) + 1;
  if (need > SquareSizeLimit) return false;
  text->clear();
  for (const std::string& row : block.rows) *text += row + "\r\n";
  return true;
}
