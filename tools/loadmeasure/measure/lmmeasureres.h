// Resource numbers of the measurements' texts.
#pragma once

#define IDS_MEASURE_CAPTION 2
#define IDS_MEASURE_REMOVE_FILE 32985
