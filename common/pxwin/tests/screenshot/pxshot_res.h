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

#define IDS_NAME 101
#define IDS_COUNT 102
