// What the channel does when the printer refuses one of its lines.
#pragma once

#include "engineparts.h"

// A transmission pauses and the printer keeps the line (when one is given)
// for the resume; without a transmission the printing stops. Either way the
// operator is told, and the channel does not read while that report is up.
void EchoRefused(const TEngineParts& parts, const char* line);
