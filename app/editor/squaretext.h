// Column blocks as they travel: the rows of a square block of a document,
// and the private clipboard record "SquareText" with its plain-text form.
#pragma once

#include <string>
#include <vector>

class TDocument;

struct TSquareBlock {
  int width = 0;  // columns (right - left)
  // bit 0: the right column is the anchor's; bit 1: the bottom line is.
  int corners = 0;
  std::vector<std::string> rows;
};

enum : unsigned { SquareTooBig = 0xFFFF, SquareSizeLimit = 0xFFFFF0 };

// The rows of columns left .. right - 1 of lines top .. bottom: a tab gap
// cut by the left edge gives blanks for its part inside, one cut by the
// right edge is left out, and a short line is padded with blanks.
TSquareBlock TakeSquareBlock(TDocument* document, int left, int top, int right, int bottom);
// (width + 1) x rows + 7, or SquareTooBig.
unsigned SquareRecordSize(const TSquareBlock& block);
// The record: width, rows and corner flags as 16-bit little-endian
// values, the NUL-terminated rows, a spare byte.
std::string MakeSquareRecord(const TSquareBlock& block);
// Reads a record of size bytes; false when it is not one.
bool ParseSquareRecord(const void* data, size_t size, TSquareBlock* block);
// Each row followed by CR LF; false when it would pass the size limit.
bool SquareBlockAsText(const TSquareBlock& block, std::string* text);
// Puts the plain-text form of a square block on the open clipboard as
// text; 0 when it is too big or refused.
int PutSquareTextAsText(const TSquareBlock& block);
