// The names of the built-in event and action kinds.
#pragma once

#include "qvmodel.h"

extern const char* const QvEventKindNames[6];
extern const char* const QvActionKindNames[13];
