// Ids of the edit test's dialog.
#pragma once

#define IDD_EDITS 100

#define IDC_NAME 101
#define IDC_NOTES 102

// Spin edits and their spin buttons (edit id + 1).
#define IDC_COUNT 110
#define IDC_COUNT_SPIN 111
#define IDC_MINUTE 120
#define IDC_MINUTE_SPIN 121
#define IDC_BIG 130
#define IDC_BIG_SPIN 131
#define IDC_PRICE 140
#define IDC_PRICE_SPIN 141
// A spin edit whose button is not in the template.
#define IDC_LONE 150
#define IDC_LONE_SPIN 151
