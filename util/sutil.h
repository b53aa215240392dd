// The shared utility routines.
#pragma once

#include "pathutil.h"
#include "regutil.h"
#include "textutil.h"
#include "lockguard.h"
#include "company.h"
#include "modpath.h"
