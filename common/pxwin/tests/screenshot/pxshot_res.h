// Ids shared by pxshot.rc and pxshot.cpp.
#pragma once

#define IDD_SHOT 100
#define IDC_NAME 101
#define IDC_COUNT 102
#define IDC_COUNTSPIN 103
#define IDC_FLAG 104
#define IDC_GROUP 110
#define IDC_RADIO1 111
#define IDC_RADIO2 112
#define IDC_RADIO3 113
#define IDC_PATH 120

#define IDD_SHOTSHEET 200
#define IDC_SHEET 201
#define IDD_SHOTPAGE1 210
#define IDD_SHOTPAGE2 211
#define IDD_SHOTPAGE3 212
#define IDC_TITLE 220
#define IDC_PAGETEXT 221
#define IDC_PAGEFLAG 222

#define IDD_SHOTCONTROLS 300
#define IDC_CFRAME 301
#define IDC_CICON 302
#define IDC_CTITLE 303
#define IDC_CPATH 304
#define IDC_CLIST 310
#define IDC_CCHECK 311
#define IDC_CHIST 312
#define IDC_CVOLFRAME 313
#define IDC_CSCROLL 314
#define IDC_CLVIEW 320
#define IDC_CTREE 321

#define IDS_NAME 101
#define IDS_COUNT 102

// The tool bar frame: tool n has bitmap n, prompt string n and tip n + 1.
#define IDT_SHOPEN 1400
#define IDT_SHSAVE 1402
#define IDT_SHPRINT 1404
#define IDT_SHLOG 1406
#define IDT_SHHOLD 1408
#define IDT_SHCONNECT 1410
#define IDT_SHHELP 1412
#define IDT_SHLABEL 1414
#define IDT_SHBACK 1416
#define IDT_SHNEXT 1418
