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
#define IDB_HWTREE 1015        // 33 images of 16 pixels, magenta transparent
#define IDR_CONTEXT 140        // the tree's and the list's item menu
#define IDR_COLUMNS 153        // the list header's column menu
#define IDS_EXIT_QUESTION 57671
#define ID_DB_OPEN 101
#define ID_DB_CLOSE 32785
#define ID_EXPORT_LIST 32807
#define ID_ADD_ITEM 5010
#define ID_SHOW_ITEM 32803
#define ID_EDIT_SEARCH 32796
#define ID_EDIT_ITEM 32791
#define ID_DELETE_ITEM 32794
#define ID_REPLACE_ITEM 32793
#define ID_SHOW_ALL 32804
#define ID_REFRESH 32813
#define ID_NEW_SEARCH 32771
#define ID_FULL_UPDATE 57610
#define ID_UPDATE_CHANGED 32805
#define ID_SETUP_ALL 32784
#define ID_SETUP_META 32806
#define ID_HELP_TOPICS 57667
#define ID_HELP_CONTEXT 57669
#define ID_COLUMN_MINIMIZE 32808
#define ID_COLUMN_RESTORE 32809
#define ID_COLUMN_FIT 32811
#define IDS_INDICATOR_CAPS 0xE701
#define IDS_INDICATOR_NUM 0xE702
#define IDS_INDICATOR_SCRL 0xE703
// The help topic of the main window.
#define IDH_MAIN_WINDOW 540
