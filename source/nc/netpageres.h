// Resource numbers of the network channel tree page.
#pragma once

#define IDD_NC_NETWORK 259
#define IDC_NC_NEXT 305
#define IDC_NC_NETTREE 312
#define IDC_NC_FAVOURITE 313
#define IDC_NC_SEARCHTEXT 315
#define IDC_NC_SEARCHGROUP 324
