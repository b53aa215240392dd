// The frame's side of the bar customisation: the "Buttons" page of the
// preferences sheet, and the plug-in items of the context menus.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "bardlgs.h"
#include "pluginbar.h"
#include "prefsheet.h"
#include "quiskwin.h"

int TQuiskWin::ShowButtonsPrefs(int userButton) {
  prefPage = PrefPageChecksum("Buttons");
  return RunPreferences(userButton);
}

void TQuiskWin::InsertPluginMenus(HMENU menu, DWORD menuIndex) {
  InsertPluginMenuEntries(menu, menuIndex, GetPluginMenuState());
}

void TQuiskWin::InsertPluginMenusOf(HMENU menu, int menuIndex, void* frame) {
  if (frame) static_cast<TQuiskWin*>(frame)->InsertPluginMenus(menu, (DWORD)menuIndex);
}
