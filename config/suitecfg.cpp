// Entry of the configuration utility.
#include <windows.h>

#include "cfgapp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return RunSuiteCfg(instance); }
