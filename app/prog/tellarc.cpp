// Entry of the terminal program.
#include <windows.h>

#include "myapp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return RunTellarc(instance); }
