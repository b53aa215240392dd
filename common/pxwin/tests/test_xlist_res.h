// Resource ids of the item list tests.
#pragma once

#define IDD_ITEMS 100
#define IDC_ITEMS 101
#define IDC_ADD 102
#define IDC_DELETE 103
#define IDC_FIELD 104
