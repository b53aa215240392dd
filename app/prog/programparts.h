// The parts the program hands its frame: its own scheduler, macros and
// phone book, which it binds to the frame once it is made, and the parts
// that need nothing of the frame to be made.
#pragma once

#include "frameparts.h"

class TFrameMacros;
class TFramePhoneBook;
class TFrameScheduler;
class TQvServer;

const TFrameParts& ProgramParts();

// The program's automation server, the one ProgramParts hands out.
TQvServer& ProgramAutomation();
// The parts ProgramParts hands out that the program binds to its frame.
TFrameScheduler& ProgramScheduler();
TFrameMacros& ProgramMacros();
TFramePhoneBook& ProgramPhoneBook();
