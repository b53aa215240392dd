// Resource ids of the session-parameter dialog (also read by windres).
#pragma once

#define IDD_MTSP_SETUP 2020
#define IDC_MTSP_ALARM 2030
#define IDC_MTSP_REMEMBER 2031
/* Nine rows, row i: label, type text, edit and, at the edit's place, a
   drop-down list. */
#define MTSP_ROWS 9
#define IDC_MTSP_LABEL 2040
#define IDC_MTSP_TYPE 2050
#define IDC_MTSP_EDIT 2060
#define IDC_MTSP_COMBO 2070
