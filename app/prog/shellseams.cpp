// The shell services that the settings code calls and whose windows come
// later: until then they do nothing, so the program runs without them.
#include "laterwin.h"

#include <string.h>

#include "propaccess.h"

void TQuiskWin::ApplyPreferences(const PreferenceRecord&) { QvSeam("apply preferences"); }
TTrafficSetup* TQuiskWin::GetCurrentTrafficSetup() { return nullptr; }
void TQuiskWin::ReapplyTrafficToAll() { QvSeam("reapply traffic"); }
