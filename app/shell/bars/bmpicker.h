// The bitmap picker's picture work: the colour count shown beside the
// preview and the cut of a button picture out of a loaded bitmap.
#pragma once

#include <windows.h>

#include <string>

// "%d x %d, %s colors" text's colour part: 2^(bits x planes), "64k" and
// "16M" for the two large counts.
std::string ColourCountText(int bitsPixel, int planes);
// A new w x h screen bitmap on light grey with the part of the source from
// (sx - 1, sy - 1) copied to its corner, never beyond the source's right
// and bottom edges. A selection that was never moved starts at (0, 0).
HBITMAP CutPicture(HBITMAP source, int sx, int sy, int w, int h);
