// The exception kept for the reply of an erroneous command.
#include "pendingexception.h"

#include "cmdroad.h"

int TPendingException::LookUp(const TTrafficSetup* setup, TTargetLink* link) {
  pending = 0;
  if (!setup || command.empty()) return 0;
  const int targetType = link ? link->TargetType() : 0;
  const TTrafficException* found = setup->FindException(command.c_str(), targetType == 3);
  if (!found) return 0;
  exception = *found;
  pending = 1;
  return 1;
}
