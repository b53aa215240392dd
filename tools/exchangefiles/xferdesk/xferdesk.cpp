// xferdesk.exe: the file tool; its application object (xdapp.h) runs the
// start, as a program or as an automation server.
#include "xdapp.h"

CXferdeskApp theApp;
