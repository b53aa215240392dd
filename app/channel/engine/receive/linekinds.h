// The kinds of the lines a channel sends and receives. Send kinds go to the
// script plug-in, the plug-ins and the input log as numbers; line types go
// to the logs and the diverting machine as the low bits of a line's flags.
#pragma once

// Where a line sent on the channel comes from.
enum SendKind {
  SendKindFileLine = 1,     // a transmission reading a file
  SendKindWindowLine = 2,   // a transmission reading a command-file window
  SendKindCmdFile = 3,      // sent from a command-file window
  SendKindEnter = 4,        // Enter in the input pane, or the frame's send command
  SendKindCtrlEnter = 5,    // Ctrl+Enter or Tab in the input pane, a line typed in TTY mode
  SendKindQueued = 6,       // taken from the command queue
  SendKindPhoneBook = 10,
  SendKindMacro = 11,       // macros and scripts
  SendKindDde = 12,         // a DDE client's write
  SendKindPlugin = 13,      // a plug-in's execute request
  SendKindAtPrompt = 14,    // sent by the channel itself at a prompt
  SendKindAutomation = 15,
};

// The type of a received line, from the target driver's class of it
// (PRINTOUT_* of target.h: header 1, alarm 2, ceasing 3, CPT 4, "+++" 5).
enum LineType {
  LineOther = 0,
  LineHeader = 1,      // printout header
  LineAlarm = 2,
  LineCeasing = 3,     // alarm ceasing
  LineLocal = 4,       // the channel's own "## " messages
  LineCpt = 5,         // CPT message
  LineFaultCode = 6,   // a "+++" line, which carries a fault code
};
