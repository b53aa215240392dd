// Resource numbers of the channel property sheet and its General page.
#pragma once

#define IDD_NC_SHEET 256
#define IDD_NC_GENERAL 257

#define IDC_NC_HELP 9
#define IDC_NC_PREVPAGE 20
#define IDC_NC_NEXTPAGE 21
#define IDC_NC_TREE 291
#define IDC_NC_TITLEBAR 292
#define IDC_NC_PLACEHOLDER 293
#define IDC_NC_OK 294
#define IDC_NC_CANCEL 295
#define IDC_NC_ASSIST 296
#define IDC_NC_NAME 297
#define IDC_NC_OWNER 298
#define IDC_NC_CREATED 299
#define IDC_NC_MODIFIED 300
#define IDC_NC_FILENAME 301
#define IDC_NC_CONFIGURATION 302
#define IDC_NC_ELEMENT 303
#define IDC_NC_SAVEDEFAULT 307
