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
#define ID_APP_ABOUT_CMD 32870  // "&About Xferdesk"
#define ID_VIEW_MMLCONSOLE 32848  // "MML &Console", Ctrl+2
#define ID_CONSOLE_CLEAR 32802
#define ID_NEW_FILE 32878  // "Ne&w" "&File..." (32803 is Delete)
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
// "&File" "Chan&ge": fields added, a field redefined, size and expansion.
#define ID_CHANGE_ADD_FIELDS 32875
#define ID_CHANGE_SIZE 32876
#define ID_CHANGE_FIELD 32877
// "&File" "Rena&me...", "&Protection" "&Insert" and "&Remove", and the
// "&File Process Utility" "&Remove..." and "Remove &all destinations".
#define ID_FILE_RENAME 32872
#define ID_PROTECTION_INSERT 32873
#define ID_PROTECTION_REMOVE 32874
#define ID_FPU_REMOVE 32824
#define ID_FPU_REMOVE_ALL 32862
// The MML console's menu.
#define ID_CONSOLE_SAVEAS 32940
#define ID_CONSOLE_COPY 32941
#define ID_CONSOLE_SELECTALL 32942
#define ID_CONSOLE_HELP 32943
// The list's own commands.
#define ID_EDIT_SELECT_ALL_ROWS 32960
#define ID_EDIT_INVERT_SELECTION 32961
// The context menu of both panes: the File menu's entries, Copy and Paste.
#define IDR_CONTEXTMENU 210
#define ID_EDIT_COPY_OBJECTS 57634
#define ID_EDIT_PASTE_OBJECTS 57637
// Object properties: "P&roperties" (Alt+Enter), and the multiple
// selection window's Close and the standard Copy.
#define ID_FILE_PROPERTIES 32814
#define ID_MULTIPROPS_CLOSE 57602
#define ID_MULTIPROPS_COPY 57634
// The frame's tool and help commands, and the enabling of the channel's.
#define ID_EDIT_SEARCH 1023          // F3
#define ID_STOP_OPERATION 32816      // "Stop &Current operation"
#define ID_COMM_CONNECT 32880        // "C&onnect"
#define ID_COMM_RELEASE 32879        // "&Release"
#define ID_PREFS_CHANNEL 32786       // "&Channel..."
#define ID_COMM_SEND_END 32805       // "&Send \"END\" "
#define ID_PREFS_GENERAL 32787       // "&General..."
#define ID_HELP_INDEX 0xE142         // "&Index", F1 (the class library's)
// "&External media" "&Mount" and "&Dismount"; "Se&nd to": the five
// folders, any folder and the preferences' Send To page.
#define ID_MEDIA_MOUNT 32856
#define ID_MEDIA_DISMOUNT 32857
#define ID_SENDTO_FIRST 32840  // to ID_SENDTO_LAST, one a folder
#define ID_SENDTO_LAST 32844
#define ID_SENDTO_EDIT 32845
#define ID_SENDTO_ANY 32868
// Refresh, create, delete and the sub-command mode's end.
#define ID_REFRESH 32808            // "&Refresh", F5
#define ID_REFRESH_RECURSIVE 32851  // "R&ecursive refresh", Shift+F5
#define ID_NEW_SUBFILE 32813        // "Ne&w" "&Subfile..."
#define ID_DELETE 32803             // "&Delete", Delete
// The channel's lifecycle: open, close, the recent channels ("Empty"
// until one is opened), the list's view modes and Up one level. The tool
// bar's pictures are the bitmap IDR_MAINFRAME.
#define ID_CHANNEL_OPEN 32772       // "Open...", F9
#define ID_CHANNEL_CLOSE 32773      // "Close"
#define ID_RECENT_FIRST 32789
#define ID_RECENT_LAST 32793
#define ID_VIEW_UP_ONE_LEVEL 32818  // Backspace
#define ID_VIEW_LARGE_ICONS 32819
#define ID_VIEW_SMALL_ICONS 32820
#define ID_VIEW_LIST 32821
#define ID_VIEW_DETAILS 32822
