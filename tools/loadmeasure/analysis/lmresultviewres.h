// Resource ids of the file-analysis result view.
#pragma once

#define IDD_TREELIST_VIEW 101
#define IDC_TREELIST 1000
#define IDR_RESULT_CONTEXT 190
#define IDB_RESULT_ROWS 194
#define IDB_TREELIST_SORT 195

#define ID_VIEW_ALL 32874
#define ID_VIEW_MINIMAL 32875
#define ID_VIEW_SPECIFIC 32884
#define ID_ANALYSIS_SAVE_AS 32849
