// What the plug-in host asks of the program that holds it. The frame
// implements it and hands it over when it loads the plug-ins.
#pragma once

#include <windows.h>

class TIOWin;
class TMacroRunner;
class TPluginLink;
struct TMessageItem;

class TPluginHost {
 public:
  virtual ~TPluginHost() {}
  // The window the plug-ins get in their init block.
  virtual HWND MainWindow() = 0;
  virtual unsigned ChannelLimit() = 0;
  // The channel window under a number from 1 to the limit (0: the active
  // one), or null.
  virtual TIOWin* Channel(unsigned number) = 0;
  // A user item for the message window (TQuiskWin::AddMessage); 0 when
  // there is no message window.
  virtual int AddMessage(const TMessageItem& item) = 0;
  // The MDI client whose children are the program's text windows.
  virtual HWND MdiClient() = 0;
  // The default directory of a file type (QV_FT_...); 0 when there is none.
  virtual int DefaultDirectory(int type, char* out) = 0;
  // The frame's macros.
  virtual TMacroRunner& Macros() = 0;
  // The plug-ins' part the channels reach (the frame's plug-in link).
  virtual TPluginLink& Link() = 0;
};
