// Resources of jpropbridge.dll.
#pragma once

// Gives numeric ids to one dialog, its five controls and the bridge's three strings.
#define IDD_ALERTDESK 102
#define IDC_AD_PORT 1001
#define IDC_AD_LISTEN 1002
#define IDC_AD_SOUND 1003
#define IDC_AD_VISUAL 1004
#define IDC_AD_IDENTITY 1005
#define IDS_PROPERTY_NOT_FOUND 1
#define IDS_CONVERSION_FAILED 2
#define IDS_DEFAULT_PORT 3
