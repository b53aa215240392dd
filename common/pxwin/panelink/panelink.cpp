// panelink32's exports over the shared link code.
#include "panelink.h"

#include "pxlink.h"

namespace {

// What LinkPanelux made for the process, until UnlinkPanelux or unload.
TPxLink& Link() {
  static TPxLink link;
  return link;
}

}  // namespace

PANELINKAPI TWin* WINAPI LinkPanelux(HINSTANCE instance, HWND window) { return Link().Link(instance, window); }

PANELINKAPI void WINAPI UnlinkPanelux() { Link().Release(); }
