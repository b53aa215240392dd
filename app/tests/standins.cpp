// Stand-ins for what the message window will provide: the foundation's
// tests see the calls that the settings code makes through its declaration.
#include "standins.h"

#include <string.h>

#include "laterwin.h"
#include "settingsxml.h"
#include "xml4.h"
#include "xmlwriter.h"

int StandInMsgWinLoads = 0;

void LoadMsgWinOptions(MsgWinOptions& options) {
  ++StandInMsgWinLoads;
  memset(&options, 0, sizeof options);
  options.shownKinds = 63;
  options.attributes = 14;
  options.windowState = -1;
  options.values28[0] = 1;
  options.values296[0] = 1;
  options.values296[3] = 1;
  options.values296[4] = 1;
  // A stored record, when there is one, goes over the defaults.
  TPropPlace::Desktop().Read(GUID_QV_MSGWIN_OPTIONS, 0, &options, sizeof options);
}


int StandInHoldViews[2] = {0, 0};
