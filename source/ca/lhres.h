// Resource identifiers of linkhub.dll.
#pragma once

#define IDD_PROTOCOL_PAGE 200
#define IDC_PROTOCOL_LIST 201
#define IDC_PROTOCOL_ICON 202
