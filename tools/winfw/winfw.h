// The class library of the suite's tools: everything in one include.
#pragma once

#include "wfstring.h"
#include "wftime.h"
#include "wfcoll.h"
#include "wfcells.h"
#include "wfwnd.h"
#include "wfcmdline.h"
#include "wfapp.h"
#include "wfdialog.h"
#include "wfquestion.h"
#include "wfsplash.h"
#include "wfsheet.h"
#include "wfctrl.h"
#include "wfframe.h"
#include "wfgdi.h"
#include "wfviews.h"
#include "wfdoc.h"
