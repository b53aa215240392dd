// Stand-ins for what the message window will provide: the foundation's
// tests see the calls that the settings code makes through its declaration.
#include "standins.h"

#include <string.h>

#include "msgwin.h"
#include "barwin.h"
#include "settingsxml.h"
#include "xml4.h"
#include "xmlwriter.h"



int StandInHoldViews[2] = {0, 0};
