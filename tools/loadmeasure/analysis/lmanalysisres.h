// Resource numbers of the file analysis: the dialog that defines one, its
// icons and tips.
#pragma once

#define IDD_FILE_ANALYSIS 172
#define IDC_FA_NAME 1021
#define IDC_FA_TRANSTIME 1169
#define IDC_FA_OFFERED 1008
#define IDC_FA_CHOSEN 1009
#define IDC_FA_ADD 1087
#define IDC_FA_REMOVE 1092
#define IDC_FA_HELP 1165
// Image 0 of the lists (composite files) and image 1 (the others).
#define IDI_FA_COMPOSITE 188
#define IDI_FA_FILE 133
#define IDH_FILE_ANALYSIS 1040

#define IDS_FA_TIP_ADD 32800
#define IDS_FA_TIP_REMOVE 34055
#define IDS_FA_TIP_ANALYSE 34019
#define IDS_FA_TIP_CANCEL 34020
#define IDS_FA_TIP_HELP 34034  // the shell's text (lmclock.rc)
