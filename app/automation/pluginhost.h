// What the plug-in host asks of the program that holds it. The frame
// implements it and hands it over when it loads the plug-ins.
#pragma once

#include <windows.h>

class TIOWin;
class TMessageSink;
class TPluginLink;

class TPluginHost {
 public:
  virtual ~TPluginHost() {}
  // The window the plug-ins get in their init block.
  virtual HWND MainWindow() = 0;
  virtual unsigned ChannelLimit() = 0;
  // The channel window under a number from 1 to the limit, or null.
  virtual TIOWin* Channel(unsigned number) = 0;
  // Where a refused or dropped plug-in is reported to the operator.
  virtual TMessageSink& Messages() = 0;
  // The plug-ins' part that comes later.
  virtual TPluginLink& Link() = 0;
};
