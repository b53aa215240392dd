// The telnet stream filters: the receive machine that separates telnet
// commands from data and cleans the data, and the send filter that adds
// missing line feeds.
#pragma once

#include <windows.h>

namespace telnet {

class TMSP_Protocol_Base;

struct TReceiveOptions {
  bool binary;  // no filtering at all
  bool filterCR;
  bool replaceNul;
  char nulChar;
  bool translateRelease;
  bool filterXonXoff;
  bool showNegotiation;
};

// Runs the bytes of one receive through the machine, appending the data to
// out, which holds count bytes of earlier output and room for capacity.
// Returns the new count; never writes past capacity.
int RunReceiveMachine(TMSP_Protocol_Base& layer, const TReceiveOptions& options, const BYTE* in, int length,
                      BYTE* out, int count, int capacity);

// The number of CRs that are last or not followed by LF.
int CountMissingLineFeeds(const BYTE* data, int length);
// Copies data to out (length + missing bytes) with an LF after each such CR.
void AddMissingLineFeeds(const BYTE* data, int length, BYTE* out);

}  // namespace telnet
