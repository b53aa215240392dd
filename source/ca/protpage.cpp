// The channel property sheet's provider for the Protocol page.
#include "lhint.h"

// The Protocol page is not part of this build: the provider adds nothing.
COMMAPI int WINAPI COMMAPICanAddPropertyPage(HCHANNEL, HWND) { return 0; }
