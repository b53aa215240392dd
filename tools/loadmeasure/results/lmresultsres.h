// The strings of the result logs and result files.
#pragma once

#define IDS_OPEN_LOG_TITLE 32931
#define IDS_NO_SUBFILES 32975
#define IDS_NO_MEASUREMENT_DATA 32976
#define IDS_TRANSFERRING_FILE 34047
#define IDS_CLEANING_UP 34048
#define IDS_RETRIEVING_DIRECTORY 34050
