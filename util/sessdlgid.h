// Resource ids of the session-parameter dialog (also read by windres).
#pragma once

#define IDD_MTSP_SETUP 2020
#define IDC_MTSP_REMEMBER 2021
#define IDC_MTSP_ALARM 2022
#define IDC_MTSP_ROWS 2023 /* where the first row goes */
#define IDC_MTSP_FIRST_ROW 3000
