// invtrak.exe: the node hardware inventory program; its application object
// (ivapp.h) runs the start.
#include "ivapp.h"

CInvtrakApp theApp;
