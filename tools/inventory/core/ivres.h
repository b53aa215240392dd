// Resource ids of the inventory program.
#pragma once

#define IDR_MAINFRAME 128     // document string, menu, accelerators, icon
#define IDD_ABOUTBOX 100
#define IDB_ABOUT 161
#define IDC_ABOUT_NAME 184
#define IDC_ABOUT_VERSION 185
#define IDC_ABOUT_PRODUCT 186
#define IDC_ABOUT_SUPPORT 187
#define IDS_APP_TITLE 57344   // the splash's title
#define ID_APP_ABOUT_CMD 57664
#define IDD_QUESTION 132
#define IDC_QUESTION_ICON 1031
#define IDC_QUESTION_TEXT 1032
