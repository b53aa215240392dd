// What the tests' stand-ins saw.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "apprec.h"
#include "chanrec.h"

// Calls of the document window's view-hold hook with 0 and with 1.
extern int StandInHoldViews[2];
