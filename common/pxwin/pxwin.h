// Everything a program built on panelux32 includes.
#pragma once

#include "pxdefs.h"
#include "pxgeom.h"
#if __has_include("pxinput.h")
#include "pxinput.h"
#endif
#include "pxapp.h"
#include "pxwnd.h"
#if __has_include("pxprop.h")
#include "pxprop.h"
#endif
#if __has_include("pxfile.h")
#include "pxfile.h"
#endif
#if __has_include("pxtrace.h")
#include "pxtrace.h"
#endif
#include "pxutil.h"
#include "pxdesk.h"
