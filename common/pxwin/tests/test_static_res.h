// Ids of the static control test's dialog.
#pragma once

#define IDD_STATICS 100

#define IDC_EDIT 101
#define IDC_TEXT 102
#define IDC_ETCHED 103
#define IDC_GRAY 104
#define IDC_PICTURE 105
// A narrow file name, a narrow and a wide focusable file name.
#define IDC_FILE 106
#define IDC_XFILE 107
#define IDC_XWIDE 108
#define IDC_SCROLL 109
#define IDC_PLAIN 110
// No item of the template has this id.
#define IDC_NEW 150
