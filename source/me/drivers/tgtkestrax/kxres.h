// Resource and help numbers of tgtkestrax.trg.
#pragma once

// Dialog fields; each field's number is also its help popup's context.
#define IDC_KX_PASSWORD 514
#define IDC_KX_USERNAME 515

// Help contexts of the two dialogs in "commapi.hlp".
#define KX_HELP_PASSWORD_DIALOG 512
#define KX_HELP_USERNAME_DIALOG 513
