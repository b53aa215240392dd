// TStreamModes: the mode switches that the telnet and SSH drivers share.
#include "prtmode.h"

#include "protocol.h"

// Inside the last initializer the name in the parentheses is the parameter, which hides the member
// of the same name.
TStreamModes::TStreamModes(int showNegotiationSet)
    : binary(0), hold(0), spareFlag(0), hiddenWrite(0), showNegotiation(0), showNegotiationSet(showNegotiationSet) {}

// When the answer is false, *result has not been written.
bool TStreamModes::StreamMode(int mode, int value, DWORD callerValue, int* result) {
  // Value 0 or 1 sets a flag and answers 0; the query answers the flag.
  auto flag = [value](int& field) {
    // A value that is neither 0, 1 nor the query changes nothing and also answers 0, so a caller
    // cannot tell it from a successful set.
    if (value == 0 || value == 1) {
      field = value;
      return 0;
    }
    return value == PROTOCOL_MODE_QUERY ? field : 0;
  };
  switch (mode) {
    case PROTOCOL_MODE_BINARY:
      *result = flag(binary);
      return true;
    case PROTOCOL_MODE_HOLD:
      *result = flag(hold);
      return true;
    case PROTOCOL_MODE_RAW_LOG:
      // The one mode that uses callerValue, and only to open the log. Open and Close give their
      // own results.
      if (value == 0)
        *result = rawLog.Close();
      else if (value == 1)
        *result = rawLog.Open(callerValue);
      else
        *result = value == PROTOCOL_MODE_QUERY && rawLog.IsOpen() ? 1 : 0;
      return true;
    case PROTOCOL_MODE_HIGH_SECURITY:
      *result = flag(spareFlag);
      return true;
    case PROTOCOL_MODE_HIDDEN_WRITE:
      // Setting answers 1 here, not 0 as for the plain flags.
      if (value == 0 || value == 1) {
        hiddenWrite = value;
        *result = 1;
      } else {
        *result = value == PROTOCOL_MODE_QUERY ? hiddenWrite : 0;
      }
      return true;
    case PROTOCOL_MODE_SHOW_NEGOTIATION:
      // Any value other than 0 and 1 reads the flag, not just the query value.
      if (value == 0 || value == 1) {
        showNegotiation = value;
        *result = showNegotiationSet;
      } else {
        *result = showNegotiation;
      }
      return true;
    default:
      return false;
  }
}
