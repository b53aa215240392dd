// The dialog classes as the application object and the message loop see
// them; the whole of them is in pxdlg.h.
#pragma once

#include "pxdlg.h"
