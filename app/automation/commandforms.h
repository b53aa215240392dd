// The command-form library: the dialogs that help fill in one MML command,
// with the temporary directory and the grammar files they use. The base is
// the program without the library: no form is offered.
#pragma once

#include <windows.h>

class TMdiWin;
struct TMessageItem;

// What the command forms ask of the frame.
class TFormsFrame {
 public:
  virtual HWND MainWindow() = 0;
  // A user item for the message window; 0 when there is none.
  virtual int AddMessage(const TMessageItem& item) = 0;

 protected:
  ~TFormsFrame() = default;
};

class TCommandForms {
 public:
  virtual ~TCommandForms() {}
  // The program's temporary directory and the list of grammar files, before
  // the settings files are read.
  virtual void PrepareTempDirectory() {}
  // The frame the forms report to (null: none), before Load and after
  // Unload.
  virtual void SetFrame(TFormsFrame* /*frame*/) {}
  // Loads the library when it lies beside the program.
  virtual void Load() {}
  // 1 once the library is loaded; the frame drops its menu item otherwise.
  virtual int Loaded() const { return 0; }
  // Ends the library at shutdown.
  virtual void Unload() {}
  // A channel window went: the open form closes.
  virtual void CloseForms() {}
  // The command-form command (378) is enabled for the active window.
  virtual int CanOpen(TMdiWin* /*window*/) { return 0; }
};
