// The phone book as the frame meets it. The program's own, with its window
// and commands, is TFramePhoneBook (shell/framephonebook.h); this base does
// nothing.
#pragma once

class TPhoneBook {
 public:
  virtual ~TPhoneBook() {}
  // At the end of the frame's construction, with the phone-book mode
  // (0 in the desktop, 1 a file read only, 2 a file written back).
  virtual void StartUp(int mode) {}
  // At exit, after the desktop and system files: a phone-book file of
  // mode 2 is written back; the separate list goes in modes 1 and 2.
  virtual void Close(int mode) {}
  // The phone-book window in a mode of the menu's command.
  virtual int Show(int mode) { return 1; }
};
