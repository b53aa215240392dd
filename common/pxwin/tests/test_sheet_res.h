// Ids shared by test_sheet.rc and test_sheet.cpp.
#pragma once

#define IDD_SHEET 100
// The page ids must stay consecutive: the test computes them as IDD_PAGE1 + page, from 101 to 103.
#define IDD_PAGE1 101
#define IDD_PAGE2 102
#define IDD_PAGE3 103
#define IDD_TITLED 110
#define IDD_PROPPAGE 120

#define IDC_SHEET 300
#define IDC_PAGETEXT 401
#define IDC_PAGEFLAG 402
#define IDC_TITLE 900
#define IDC_TABS 901
#define IDC_HINTSOURCE 902
#define IDC_PROPTEXT 903
