// The command-form library: the dialogs that help fill in one MML command,
// with the temporary directory and the grammar files they use. It comes
// later; until then no form is offered.
#pragma once

class TCommandForms {
 public:
  virtual ~TCommandForms() {}
  // The program's temporary directory and the list of grammar files, before
  // the settings files are read.
  virtual void PrepareTempDirectory() {}
  // Loads the library when it lies beside the program.
  virtual void Load() {}
  // 1 once the library is loaded; the frame drops its menu item otherwise.
  virtual int Loaded() const { return 0; }
};
