// The status window's numbers.
#include "ncpstatus.h"

#include <stdio.h>

namespace {

AnsiString Fixed(double value, int decimals) {
  char text[64];
  snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

int ActivationNode(int spg, char letter) {
  if (letter == 'A') return spg * 16 + 1;
  if (letter == 'B') return spg * 16 + 2;
  return 0;
}

AnsiString BootRateText(double bytes, uint32_t elapsedMs) {
  if (elapsedMs == 0) elapsedMs = 1;  // no division by zero
  double rate = bytes / 1024 * 8 / (elapsedMs / 1000.0);
  if (rate > 1000) return Fixed(rate / 1000, 2) + " Mbit/s";
  return Fixed(rate, 0) + " Kbit/s";
}

double MessageRate(uint32_t bytesNow, uint32_t bytesBefore) {
  // The counters wrap: the difference of the two is what came in between.
  return (double)(uint32_t)(bytesNow - bytesBefore) / 1024 * 8 / 5000 + 0.005;
}

AnsiString MessageRateText(double sent, double received) {
  if (sent <= 0.01 && received <= 0.01) return "";
  return "Tx:" + Fixed(sent, 2) + " Rx:" + Fixed(received, 2) + " Mbit/s";
}
