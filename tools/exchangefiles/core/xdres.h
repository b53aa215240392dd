// Resource ids of the file tool.
#pragma once

#define IDR_MAINFRAME 128       // document string, menu, accelerators, icon
#define IDR_MMLCONSOLE 4        // the MML console's menu and icon
#define IDD_ABOUTBOX 100
#define IDS_OLE_INIT_FAILED 100
#define IDB_ABOUT 161
#define IDC_ABOUT_NAME 1001
#define IDC_ABOUT_VERSION 1002
#define IDC_ABOUT_PRODUCT 1003
#define IDC_ABOUT_SUPPORT 1004
#define IDC_CONSOLE_TEXT 1005
#define ID_APP_ABOUT_CMD 57664
#define ID_VIEW_MMLCONSOLE 32801
#define ID_CONSOLE_CLEAR 32802
#define ID_NEW_FILE 32803  // "Ne&w" "&File..."
// Status panes: selected objects, last refresh, activity mark.
#define ID_INDICATOR_SELECTED 32850
#define ID_INDICATOR_REFRESH 32825
#define ID_INDICATOR_ACTIVITY 32815
// The operation dialogs' commands and the command window's.
#define ID_NEW_EXTERNAL_FILE 32863  // "Ne&w" "&External file..."
#define ID_MEDIA_FORMAT 32858       // "&External media" "&Format..."
#define ID_FPU_DEFINE 32823         // "&File Process Utility" "&Define..."
#define ID_VIEW_COMMANDWND 32846    // Ctrl+Shift+W, "Tellarc Light"
#define ID_MANUAL_TRANSFER 32900    // "Transfer dlg...."
// The MML console's menu.
#define ID_CONSOLE_SAVEAS 32940
#define ID_CONSOLE_COPY 32941
#define ID_CONSOLE_SELECTALL 32942
#define ID_CONSOLE_HELP 32943
