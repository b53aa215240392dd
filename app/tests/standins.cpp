// Stand-ins for what the message window will provide: the foundation's
// tests see the calls that the settings code makes through its declaration.
#include "standins.h"

#include <string.h>

#include "msgwin.h"
#include "barwin.h"
#include "settingsxml.h"
#include "xml4.h"
#include "xmlwriter.h"

// ------------------------------------------------ shell and traffic setup

TStandInShell StandInShell;

void BuildUserButtonIndex() { ++StandInShell.indexBuilds; }


void TBarWin::SetBandButton(int band, int commandId) { StandInShell.bandButtons.push_back({band, commandId}); }
void TBarWin::SetBandFlags(int commandId, unsigned flags) {
  StandInShell.bandFlags.push_back({commandId, (int)flags});
}


int StandInHoldViews[2] = {0, 0};
