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
#if __has_include("pxctrl.h")
#include "pxctrl.h"
#endif
#if __has_include("pxedit.h") && __has_include("pxgdi.h")
#include "pxedit.h"
#endif
#if __has_include("pxgdi.h")
#include "pxgdi.h"
#endif
#if __has_include("pxdc.h")
#include "pxdc.h"
#endif
#if __has_include("pxdlg.h")
#include "pxdlg.h"
#endif
#if __has_include("pxsheet.h")
#include "pxsheet.h"
#endif
#if __has_include("pxstatus.h")
#include "pxstatus.h"
#endif
