// Helpers of the telnet driver tests: telnet.prt bound by name.
#pragma once

#define PX_TEST_DRIVER "telnet.prt"
#include "pxtest_driver.h"

namespace tntest = prtest;
