// What the program hands the frame for the parts that come later: each of
// them does nothing, or answers as a program without that part would.
#pragma once

#include "laterparts.h"

const TLaterParts& NullLaterParts();

class TQvServer;
// The program's automation server, the one NullLaterParts hands out.
TQvServer& ProgramAutomation();
