// Resource ids of the time and date edit tests.
#pragma once

#define IDD_DATETIME 100
#define IDC_TIME 101
#define IDC_TIME_SPIN 102
#define IDC_SHORTTIME 103
#define IDC_SHORTTIME_SPIN 104
#define IDC_DATE 105
#define IDC_DATE_SPIN 106
