// The main frame's binding to the program's automation server.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TQuiskWin;

// The frame the automation objects act on from now on (its parts'
// automation must be the program's server, else nothing is bound).
void BindFrameAutomation(TQuiskWin* frame);
void UnbindFrameAutomation(TQuiskWin* frame);
// The open channels by number with their display names.
void FrameChannelNames(TQuiskWin* frame, std::vector<std::pair<int, std::string>>& out);
// The status sheet's automation page, when it is open, rebuilt or repainted.
void RefreshComStatusPage(int rebuild);
