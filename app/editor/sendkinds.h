// Where a line sent on a channel comes from: the editor's windows send with
// these, and the channel hands them to the script plug-in, the plug-ins and
// the input log as numbers.
#pragma once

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
