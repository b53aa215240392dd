// Resource numbers of the channel selection sheet's local page and of the
// sheet that hosts it.
#pragma once

#define IDD_NC_TARGETMAN 258
#define IDD_NC_HISTORY 260

#define IDC_NC_SHEETAREA 306
#define IDC_NC_PROPERTIES 308
#define IDC_NC_DELETE 316
#define IDC_NC_HISTLIST 317
#define IDC_NC_TREEVIEW 321
#define IDC_NC_NEW 326
#define IDC_NC_TREECHECK 327

// Commands of the page and its views' menus.
#define CM_NC_SHOWTREE 322
#define CM_NC_SHOWLIST 323
#define CM_NC_NEWFOLDER 325
#define CM_NC_SORTNAME 329
#define CM_NC_SORTDATE 330
#define CM_NC_SORTFAV 331
#define CM_NC_SORTPATH 332
#define CM_NC_RENAMEFOLDER 334
#define CM_NC_FAVOURITE 335
