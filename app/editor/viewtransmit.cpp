// The transmit range of a view as a transmission reads it: its lines cut to
// the range's columns, the next line and the mark of the running, paused or
// ended transmission.
#include <string.h>

#include "tabline.h"
#include "viewwin.h"

int TViewWin::GetTransmitLineAt(int line, std::string& out) const {
  out.clear();
  if (line < 0 || line > transmitEndLine || line < transmitStartLine || line >= GetLineCount()) return 0;
  TTabLine tab;
  tab.Load(document, line);
  const char* text = tab.Text();
  const int length = (int)strlen(text);
  int from = 0, to = length;
  if (line == transmitStartLine || transmitSquare)
    from = transmitStartColumn < tab.Columns() ? tab.ColumnToChar(transmitStartColumn) : length;
  if ((line == transmitEndLine || transmitSquare) && transmitEndColumn < TTabLine::MaxColumns)
    to = transmitEndColumn < tab.Columns() ? tab.ColumnToChar(transmitEndColumn) : length;
  if (to > from) out.assign(text + from, to - from);
  return 1;
}

int TViewWin::GetTransmitLine(std::string& out, int peek) {
  out.clear();
  if (transmitNext < 0 || !GetTransmitLineAt(transmitNext, out)) return 0;
  // A range that ends at column 0 of its last line holds none of it.
  if (transmitNext == transmitEndLine && transmitNext > transmitStartLine && transmitEndColumn == 0 &&
      !transmitSquare) {
    out.clear();
    return 0;
  }
  if (!peek) ++transmitNext;
  return 1;
}

int TViewWin::GetLastTransmitLine(std::string& out) {
  out.clear();
  return transmitNext > 0 && GetTransmitLineAt(transmitNext - 1, out);
}

int TViewWin::GetTransmitEnd() const {
  return transmitEndLine + (transmitEndColumn > 0 ? 1 : 0);
}

void TViewWin::SetNextTransmitLine(int line) {
  if (transmitNext >= 0) transmitNext = line;
}

void TViewWin::SetTransmitMark(int kind) {
  switch (kind) {
    case 3:
      SetMouseMode(2);
      break;
    case 6:
      SetMouseMode(1);
      break;
    case 10:
      transmitStartColumn = transmitStartLine = transmitEndColumn = transmitEndLine = transmitSquare = 0;
      SetMouseMode(0);
      transmitNext = -1;
      break;
    default: break;
  }
  if (hWnd) Invalidate();
}
