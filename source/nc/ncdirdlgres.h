// Resource numbers of the directory server dialog.
#pragma once

#define IDD_NC_ADDSERVER 264
#define IDC_NC_SERVERNAME 341
#define IDC_NC_SERVERPORT 342
#define IDC_NC_SEARCHBASE 343
#define IDC_NC_SERVEROK 344
#define IDC_NC_SERVERHELP 9
