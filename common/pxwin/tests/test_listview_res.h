// Ids of the list view test's resources.
#pragma once

#define IDD_LIST 100
#define IDC_LIST 101
#define IDC_HEADER 102
#define IDC_SMALL 103

// A 16x16 icon, opaque blue.
#define IDI_BLUE 200
// No resource has this id.
#define IDI_MISSING 299
