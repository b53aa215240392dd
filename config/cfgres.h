// Resource and control identifiers of the configuration utility's windows
// (macros: the resource compiler reads them too).
#pragma once

// Icons: the program's (large and small) and the list entries' kinds.
#define IDI_CFG_LARGE 1
#define IDI_CFG_SMALL 2
#define IDI_REPO_DIR 297
#define IDI_REPO_LDAP 298
#define IDI_REPO_RM 304

// Main window; the tree (160), the description (161) and the page area
// (162) are the tree sheet's.
#define IDC_CFG_ALLUSERS 1008

// Directory pages.
#define IDC_DIR_BROWSE 1000
#define IDC_DIR_EDIT 1001
#define IDC_DIR_USEOWN 1002
#define IDC_DIR_USEDEFAULT 1003
#define IDC_DIR_DEFAULT 1004
#define IDC_DIR_GROUP 1005
#define IDC_DIR_DESCRIPTION 1006

// Channel-file directory page.
#define IDC_CHN_EDIT 274
#define IDC_CHN_BROWSE 275
#define IDC_CHN_MOVECHN 276
#define IDC_CHN_WARNING 277
#define IDC_CHN_MOVETXT 278
#define IDC_CHN_MOVETPL 279
#define IDC_CHN_MOVEALL 280
#define IDC_CHN_DEFAULT 281

// Directory-server page and its entry dialogs.
#define IDC_NET_ADDDIR 289
#define IDC_NET_DELETE 290
#define IDC_NET_MODIFY 291
#define IDC_NET_LIST 292
#define IDC_NET_ADDLDAP 294
#define IDC_NET_ADDRM 307
#define IDC_SRV_NAME 299
#define IDC_SRV_PORT 300
#define IDC_SRV_BASE 301
#define IDC_SRV_OK 303
#define IDC_ADDDIR_NAME 296
#define IDC_ADDDIR_BROWSE 275
#define IDC_ADDDIR_OK 302
#define IDC_ADDRM_PROGID 306

// Plug-in page.
#define IDC_PLG_LIST 529
#define IDC_PLG_FILE 531
#define IDC_PLG_SCAN 532

// Channel-limit and installation pages.
#define IDC_MAX_USEOTHER 561
#define IDC_MAX_VALUE 562
#define IDC_MAX_SPIN 563
#define IDC_MAX_DEFAULT 564
#define IDC_INST_STATUS 513
#define IDC_INST_PRODUCT 514
#define IDC_INST_PATH 515

// Help contexts of the pages and entry dialogs.
#define HELP_NETWORK 288
#define HELP_DIRECTORIES 545
#define HELP_CHANNELFILES 272
#define HELP_TRANSMIT 544
#define HELP_LOGFILES 546
#define HELP_OTHERFILES 550
#define HELP_TELLARC 512
#define HELP_PLUGINS 528
#define HELP_MAXCHANNELS 560
#define HELP_SERVERDLG 293
#define HELP_ADDDIRDLG 295
#define HELP_ADDRMDLG 305
