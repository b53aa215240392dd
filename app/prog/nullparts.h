// What the program hands the frame for its parts: the program's own, and
// the bases of the scheduler, macros and phone book until the program puts
// the frame's own in their places.
#pragma once

#include "laterparts.h"

const TLaterParts& NullLaterParts();

class TQvServer;
// The program's automation server, the one NullLaterParts hands out.
TQvServer& ProgramAutomation();
