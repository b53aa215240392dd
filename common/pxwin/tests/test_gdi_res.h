// Resource ids of the graphics object tests.
#pragma once

#define IDB_TEST_PICTURE 301
