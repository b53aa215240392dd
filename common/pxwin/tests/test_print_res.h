// Resource ids of the printing tests.
#pragma once

#define IDC_ABORT_TEXT 18
