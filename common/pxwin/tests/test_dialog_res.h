// Ids shared by test_dialog.rc and test_dialog.cpp.
#pragma once

// Plain preprocessor numbers, so the resource compiler and C++ can both read them; after a change,
// both sides must be rebuilt to agree.
#define IDD_DATA 100
#define IDC_NAME 101
#define IDC_FLAG 102
#define IDC_GROUP 110
#define IDC_RADIO1 111
#define IDC_RADIO2 112
#define IDC_RADIO3 113
#define IDC_NOLINK 120
#define IDC_LINKED 121
#define IDC_OWNER 122
#define IDC_ABSENT 999

#define IDD_FOCUS 200
#define IDC_FIRST 201
#define IDC_SECOND 202
#define IDC_TEXT 203

#define IDD_CTXHELP 300
#define IDC_CTXEDIT 301
#define IDC_CTXSPIN 302

#define IDD_SMALL 400
#define IDD_CHILD 401

#define IDD_PATH 500
#define IDC_PATH 501

#define IDD_PROMPT 600
#define IDC_PROMPTED 601
#define IDC_UNPROMPTED 602
#define IDC_THIRD 3

#define IDD_AUTO 700
#define IDC_AUTOGROUP 701
#define IDC_AUTOEDIT 702
#define IDC_AUTOBUTTON 703
#define IDC_AUTOLIST 704
#define IDC_AUTOCOMBO 705
#define IDC_AUTOGRAY 706
#define IDC_AUTOETCHED 707
#define IDC_AUTOLABEL 708

// IDS_PROMPTED repeats the value of IDC_PROMPTED, and IDS_OFFSET_THIRD is IDC_THIRD plus 700, so
// change each pair together.
#define IDS_PROMPTED 601
#define IDS_OFFSET_THIRD 703
