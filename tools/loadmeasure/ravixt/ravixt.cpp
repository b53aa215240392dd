// ravixt.exe: the load-measurement program. Its application object runs
// the shell (lmframe.h) over the exchange link.
#include "lmframe.h"

CRavixtApp theApp;
