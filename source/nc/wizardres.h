// Resource numbers of the Create New Channel wizard.
#pragma once

#define IDD_NC_WIZARD 265

#define IDC_NC_WIZ_ADVANCED 335
#define IDC_NC_WIZ_STEP1 336
#define IDC_NC_WIZ_STEP2 337
#define IDC_NC_WIZ_STEP3 338
#define IDC_NC_WIZ_NAME 340
#define IDC_NC_WIZ_TARGET 341
#define IDC_NC_WIZ_PROTOCOL 342
#define IDC_NC_WIZ_HOST 343
#define IDC_NC_WIZ_PORT 344
#define IDC_NC_WIZ_SERIAL 347
#define IDC_NC_WIZ_DEVICE 348
#define IDC_NC_WIZ_HOSTLABEL 358
#define IDC_NC_WIZ_PORTLABEL 359
#define IDC_NC_WIZ_DEVICELABEL 360

// Caption and hint of each step's title; the fourth step has none in the
// dialog.
#define IDS_NC_WIZ_STEP1 350
#define IDS_NC_WIZ_STEP1_HINT 351
#define IDS_NC_WIZ_STEP2 352
#define IDS_NC_WIZ_STEP2_HINT 353
#define IDS_NC_WIZ_STEP3 354
#define IDS_NC_WIZ_STEP3_HINT 355
#define IDS_NC_WIZ_STEP4 356
#define IDS_NC_WIZ_STEP4_HINT 357
