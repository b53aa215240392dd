// Resource numbers of the load-measurement shell's windows.
#pragma once

#define IDD_PROGRESS 105
#define IDD_QUESTION 132
#define IDD_ERROR 137
#define IDR_MAINFRAME 128

#define IDC_PROGRESS_TEXT 1000
#define IDC_PROGRESS_BAR 1001
#define IDC_QUESTION_TEXT 1002
#define IDC_ERROR_HEADLINE 1003
#define IDC_ERROR_DESCRIPTION 1004
#define IDC_ERROR_ICON 1005
#define IDC_ERROR_SECOND 1006

#define ID_FILE_OPEN_CHANNEL 32771
#define ID_FILE_CLOSE_CHANNEL 32772
#define ID_FILE_STOP 32773
#define ID_SP_LOAD 32774
#define ID_CP_LOAD 32775
#define ID_FILE_CLOSE 32887

// The main frame's status panes after the message pane: the channel, the
// connection and the activity mark; their strings size them.
#define ID_PANE_CHANNEL 61201
#define ID_PANE_CONNECTION 61202
#define ID_PANE_ACTIVITY 61203
