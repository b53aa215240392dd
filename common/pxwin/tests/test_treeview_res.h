// Ids of the tree view test's dialog.
#pragma once

#define IDD_TREE 100
#define IDC_TREE 101
