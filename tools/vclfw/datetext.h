// The VCL's date and time texts in the user's formats: DateToStr with the
// short date format, TimeToStr with the long time format.
#pragma once

#include "sysutils.h"

AnsiString DateToStr(TDateTime value);
AnsiString TimeToStr(TDateTime value);
