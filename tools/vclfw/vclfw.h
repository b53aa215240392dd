// vclfw: the VCL-shaped class library of the tools, over Win32.
#pragma once

#include "classes.h"
#include "sysutils.h"
