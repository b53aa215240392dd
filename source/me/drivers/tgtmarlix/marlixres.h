// Resource identifiers of tgtmarlix.trg.
#pragma once

#define IDC_PONTUS_PASSWORD 514
#define IDC_PONTUS_USER 515
// Help context of the user-name dialog in "commapi.hlp".
#define IDH_PONTUS_USERNAMEDLG 513
