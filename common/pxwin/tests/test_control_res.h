// Ids of the button test's dialog.
#pragma once

#define IDD_BUTTONS 100

#define IDC_CHECK 101
#define IDC_PLAIN 102

// Radio group "Width": box and its three buttons.
#define IDC_WIDTH 200
#define IDC_WIDTH_S 201
#define IDC_WIDTH_M 202
#define IDC_WIDTH_L 203

// Radio group "Colour": box and its two buttons.
#define IDC_COLOUR 210
#define IDC_COLOUR_R 211
#define IDC_COLOUR_G 212

// Check box group "Options": box and its three check boxes.
#define IDC_OPTIONS 300
#define IDC_OPT_A 301
#define IDC_OPT_B 302
#define IDC_OPT_C 303

// A group box without a caption.
#define IDC_BLANKBOX 400

// A group whose second item is missing from the dialog.
#define IDC_GAPPED 500
#define IDC_GAPPED_1 501
#define IDC_GAPPED_3 503
