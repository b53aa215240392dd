// How a channel's panes answer a mouse activation: a click that activates
// the program or comes while a window's frame is active only activates, it
// does nothing in the pane.
#pragma once

// The frame tells whether the program is the active application.
void SetFrameActive(int active);
// The answer to WM_MOUSEACTIVATE: MA_ACTIVATE or MA_ACTIVATEANDEAT.
int PaneMouseActivation();
