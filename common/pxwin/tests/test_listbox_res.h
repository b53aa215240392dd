// Ids of the list box test's dialog.
#pragma once

#define IDD_LISTS 100

// A plain unsorted list, a sorted one and one of extended selection.
#define IDC_LIST 101
#define IDC_SORTED 102
#define IDC_MULTI 103
// An owner-drawn list with strings: the check list.
#define IDC_CHECKS 104
