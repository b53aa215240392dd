// Resource numbers of the load-measurement shell's windows.
#pragma once

#define IDD_PROGRESS 105
#define IDD_QUESTION 132
#define IDD_ERROR 137
#define IDD_INFORMATION 138
// The main frame: menu, accelerators, icon and caption (string 2).
#define IDR_MAINFRAME 2
// The about box, also the splash, with its band along the bottom.
#define IDD_ABOUTBOX 100
#define IDB_ABOUT_BAND 192
#define IDC_ABOUT_ICON 1180
#define IDC_ABOUT_PRODUCT 1181
#define IDC_ABOUT_BAND 1182
// The main tool bar's pictures.
#define IDR_MAINTOOLBAR 161
// The diagram and file-analysis windows' templates.
#define IDR_DIAGRAM 3
#define IDR_FILEANALYSIS 191

#define IDC_PROGRESS_TEXT 1006
#define IDC_PROGRESS_BAR 1003
#define IDC_PROGRESS_ICON 1131
#define IDC_PROGRESS_STOP 1133
#define IDI_PROGRESS 147
#define IDC_QUESTION_ICON 1031
#define IDC_QUESTION_TEXT 1032
#define IDC_INFORMATION_TEXT 1060
#define IDC_INFORMATION_ICON 1061
#define IDC_ERROR_HEADLINE 1137
#define IDC_ERROR_DESCRIPTION 1134
#define IDC_ERROR_ICON 1058
// The second button is Cancel, so that Escape answers as it does.
#define IDC_ERROR_SECOND 2

// The settings sheet (130) with its tree, and its six pages with their
// heading pictures; several pages use one id for their own controls.
#define IDD_SETTINGS 130
#define IDD_SET_GENERAL 131
#define IDD_SET_MEASUREMENTS 180
#define IDD_SET_SPLOAD 179
#define IDD_SET_CPLOAD 178
#define IDD_SET_FILEANALYSIS 194
#define IDD_SET_APPEARANCE 192
#define IDB_SET_GENERAL 139
#define IDB_SET_MEASUREMENTS 171
#define IDB_SET_SPLOAD 138
#define IDB_SET_CPLOAD 137
#define IDB_SET_FILEANALYSIS 196
#define IDB_SET_APPEARANCE 193
#define IDB_SET_SOUNDTEST 201
#define IDC_SET_TREE 1118
#define IDC_SET_DEFAULT 1009
#define IDC_SET_HELP 1165
#define IDC_SET_HEADING 1200
#define IDH_SETTINGS 1011
#define IDS_SETTINGS_CAPTION 32972
#define IDS_SOUND_FILE_MISSING 34056
#define IDS_VOLUMES_NOT_READ 34028
// General
#define IDC_SET_BRPL 1101
#define IDC_SET_BRPL_SPIN 1102
#define IDC_SET_TIMEOUT 1103
#define IDC_SET_TIMEOUT_SPIN 1104
// SP and CP load
#define IDC_SET_THRESHOLD 1095
#define IDC_SET_THRESHOLD_SPIN 1103
#define IDC_SET_BEEP 1096
#define IDC_SET_PLAY 1163
#define IDC_SET_SOUND 1094
#define IDC_SET_BROWSE 1162
#define IDC_SET_TEST 1161
// Measurements
#define IDC_SET_RECORDLENGTH 1129
#define IDC_SET_SIZE 1095
#define IDC_SET_EXPANSION 1096
#define IDC_SET_MAXTIME 1097
#define IDC_SET_REMOVETIME 1098
#define IDC_SET_VOLUME 1010
#define IDC_SET_UPDATE 1150
// File analysis: the thresholds, then the column switches
#define IDC_SET_TRANSFTIME 1099
#define IDC_SET_TRANSFTIME_SPIN 1108
#define IDC_SET_THRESHOLDA 1097
#define IDC_SET_THRESHOLDA_SPIN 1106
#define IDC_SET_THRESHOLDB 1098
#define IDC_SET_THRESHOLDB_SPIN 1107
#define IDC_COL_SUBFILES 1161
#define IDC_COL_EXPAND 1162
#define IDC_COL_AUTOTRANSFER 1163
#define IDC_COL_VOLUMES 1164
#define IDC_COL_NODE 1165
#define IDC_COL_IO 1166
#define IDC_COL_FCLASS 1167
#define IDC_COL_RLENGTH 1168
#define IDC_COL_SIZE 1169
#define IDC_COL_BLOCK 1170
#define IDC_COL_EXP 1171
#define IDC_COL_ACTIVESUB 1172
#define IDC_COL_MAXSIZE 1173
#define IDC_COL_NEXTSUB 1174
#define IDC_COL_MAXTIME 1175
#define IDC_COL_REMOVE 1176
#define IDC_COL_DEST 1177
#define IDC_COL_STARTTIME 1178
#define IDC_COL_STOPTIME 1179
#define IDC_COL_FAILTIME 1180
#define IDC_COL_RELEASE 1181
// Appearance
#define IDC_SET_TOOLBARTIPS 1171
#define IDC_SET_DIALOGTIPS 1172

// The main frame's menu (2) and accelerators (2).
// Channel
#define ID_FILE_OPEN_CHANNEL 32886
#define ID_FILE_CLOSE_CHANNEL 32887
// File
#define ID_FILE_OPEN_LOG 32798
#define ID_FILE_OPEN_LOG_RAVIX 32856
#define ID_DIAGRAM_CLOSE 32912
#define ID_DIAGRAM_SAVE 32911
#define ID_DIAGRAM_SAVE_AS 32849
#define ID_FILE_PRINT 0xE107
#define ID_FILE_STOP 32812
// View
#define ID_VIEW_TOOLBAR_SHOWN 32890
#define ID_VIEW_STATUSBAR_SHOWN 32891
// Measurements
#define ID_INIT_SESSION 32889
#define ID_SP_LOAD 32774
#define ID_CP_LOAD 32775
#define ID_FILE_ANALYSIS 32777
// Preferences
#define ID_PREFERENCES 32857
#define ID_CHANNEL_PREFERENCES 32858
// Tools; the command shell and the registry entries, which the menu's
// other items do not reach, are here too.
#define ID_WINDOW_ALARM_LOG 32914
#define ID_CLOCK_SYNCH 32915
#define ID_EXIT_SUB_MODE 32919
#define ID_WINDOW_COMMAND_SHELL 32941
#define ID_WINDOW_REGISTRY_ENTRIES 32942
// Window; the tool bar's buttons of the same two windows
#define ID_WINDOW_MEASUREMENT_LIST 32779
#define ID_WINDOW_CONSOLE 32854
#define ID_TOOL_MEASUREMENT_LIST 32894
#define ID_TOOL_CONSOLE 32896
// Help
#define ID_HELP_CONTENTS 32917
// The accelerators' commands of the class library's.
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_PASTE 0xE125
#define ID_NEXT_PANE 0xE150
#define ID_PREV_PANE 0xE151

// Captions and texts of the commands.
#define IDS_CAPTION_PREFIX 32920
#define IDS_INFORMATION 32924
#define IDS_EXIT_RUNNING 32984
#define IDS_EXIT_BUSY 32987
#define IDS_WORKING 34046

// The main frame's status panes after the message pane: the channel, the
// connection and the activity mark; their strings size them.
#define ID_PANE_CHANNEL 61201
#define ID_PANE_CONNECTION 61202
#define ID_PANE_ACTIVITY 61203

// The MML console (a frame window with menu and icon 4) and the command
// shell.
#define IDR_CONSOLE 4
#define IDD_COMMAND_SHELL 193
#define IDC_SHELL_COMMAND 1010
#define IDC_SHELL_SEND 1151
#define IDC_SHELL_CONNECT 1159
#define IDC_SHELL_RELEASE 1160
#define ID_CONSOLE_SAVE_AS 32835
#define ID_CONSOLE_PRINT 32836
#define ID_CONSOLE_FONT 32829
#define ID_CONSOLE_CLEAR 32830
#define ID_CONSOLE_HELP 32918
#define IDS_CONSOLE_LOG_HEADING 61216

// The registry entries dialog and the alarm log.
#define IDD_REGISTRY_ENTRIES 198
#define IDC_REG_BASE 1160
#define IDC_REG_CP 1154
#define IDC_REG_SP 1155
#define IDC_REG_LABEL 1158
#define IDC_REG_IDS 1156
#define IDC_REG_LOCALNAME 1095
#define IDC_REG_RAVIXNAME 1094
#define IDC_REG_UPDATE 1157
#define IDD_ALARM_LOG 200
#define IDI_ALARM 203
#define IDC_ALARM_ICON 1131
#define IDC_ALARM_TEXT 1163
#define IDC_ALARM_STOP 1162
#define IDC_ALARM_SAVE 1165
#define IDC_ALARM_CLEAR 1164
#define IDC_ALARM_HELP 1168

// Help contexts.
#define IDH_ALARM_LOG 1003
#define IDH_CONSOLE 1051
