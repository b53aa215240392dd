// A launch tool of the tests: writes the command line it was started with
// to the file that QV_LAUNCH_RECORD names, so a test can read what the
// program handed over.
#include "pxtest_record.h"

int main() { return WriteRecordFile("QV_LAUNCH_RECORD", GetCommandLineA()); }
