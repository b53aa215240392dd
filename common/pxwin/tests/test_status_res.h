// Resource ids of the status bar tests.
#pragma once

// 8 x 6 pixels: red with a blue top-left pixel; the next id is 4 x 4 green.
#define IDB_STATUS 200
#define IDB_STATUS2 201
// No bitmap of this id (nor of the next).
#define IDB_MISSING 300

#define IDD_PROMPTDLG 100
#define IDC_NAME 101

#define IDS_SAVE 500
#define IDS_NAME 501
// No string of this id.
#define IDS_MISSING 502
