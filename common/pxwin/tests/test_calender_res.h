// Resource ids of the calendar tests.
#pragma once

#define IDD_CALENDER 100
#define IDC_CALENDER 101
