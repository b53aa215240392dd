// What the boot server's status window computes from its reports: the node
// an activation is for, and the rate texts.
#pragma once

#include <stdint.h>

#include "sysutils.h"

// SPG x 16 + 1 for node letter 'A', + 2 for 'B'; 0 (no node) for any other.
int ActivationNode(int spg, char letter);
// The average rate of a closed boot: bytes over the milliseconds since its
// start, in " Kbit/s", above 1000 Kbit/s in " Mbit/s" with 2 decimals. A
// boot closed within the millisecond it started counts as 1 ms.
AnsiString BootRateText(double bytes, uint32_t elapsedMs);
// The remote disk message rate of one 5-second tick in Mbit/s, as shown.
double MessageRate(uint32_t bytesNow, uint32_t bytesBefore);
// "Tx:" sent " Rx:" received " Mbit/s"; empty when both are at most 0.01.
AnsiString MessageRateText(double sent, double received);
