// Resource ids of the clock synchronisation.
#pragma once

#define IDD_CLOCK_SYNCH 201
#define IDB_CLOCK_SYNCH 204
#define IDC_CLOCK_PC 1165
#define IDC_CLOCK_RAVIX 1032
#define IDC_CLOCK_HELP 1070
#define IDC_CLOCK_PICTURE 1071
#define IDH_CLOCK_SYNCH 1009
// The tip of the dialogs' Help buttons, this one's and the file analysis'.
#define IDS_DIALOG_TIP_HELP 34034
