// The commands of a channel window: what the frame, the panes and the
// channel itself post or send to it. The frame's menus, accelerators and
// tool bar use the same ids, so every value stays as it is.
#pragma once

enum ChannelCommand {
  CmChanQueueDisplay = 224,  // refresh the queued-commands display once the focus settled
  CmChanRead = 226,          // read what the exchange sent (the frame's read timer)
  CmChanBrowserError = 228,  // the documentation browser reports an error
  CmChanContinueMacro = 229, // to the frame: the macro that waited goes on
  CmChanScheduler = 241,     // the scheduler's channel command
  CmChanProperties = 260,    // the channel's property sheet (the page in the high word)
  CmChanConnect = 324,
  CmChanRelease = 326,
  CmChanBreak = 328,
  CmChanInputWindow = 368,   // F10: the input pane takes the focus
  CmChanOutputWindow = 370,  // F3: the output pane takes the focus
  CmChanTransmitDlgSize = 416,  // the transmission control dialog of the other size
  CmChanCtrlF10 = 435,       // the F10 hot key with Ctrl, for the active pane
  CmChanAltF10 = 436,        // the F10 hot key with Alt, for the active pane
  CmChanShowTransmitDlg = 462,  // Shift+Esc: the transmission control dialog
  // The same requests under their IDM_ ids.
  CmChanIdmCacls = 4365,     // send the clock-setting command CACLS
  CmChanIdmCatii = 4366,     // send the clock-setting command CATII
  CmChanIdmRelease = 4416,
  CmChanIdmConnect = 4417,
  CmChanIdmBreak = 4418,
  CmChanIdmInput = 4448,
  CmChanIdmOutput = 4449,
};
