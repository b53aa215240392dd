// Stands in for a mail program (and the web browser): writes the link it was
// given to the file that QV_MAIL_RECORD names, so a test can read what the
// shell handed over.
#include "pxtest_record.h"

int main(int argc, char** argv) { return WriteRecordFile("QV_MAIL_RECORD", argc > 1 ? argv[1] : ""); }
