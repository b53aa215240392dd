// Ids of the combo box test's dialog.
#pragma once

#define IDD_COMBOS 100

// A list to pick from (no edit field).
#define IDC_PICK 101
// A drop-down combo box with an edit field.
#define IDC_NAME 102
// The history combo boxes.
#define IDC_HIST 103
#define IDC_HIST2 104
// No such item: objects made for it create their own window.
#define IDC_MADE 120
