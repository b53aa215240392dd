// The log window: the lines of the log thread, the Options menu (copy the
// lines to a file, switch file logging) and, on a double-click, the log
// properties dialog. The log thread reaches it as its LogView; the lines
// are posted to the window's own thread.
#pragma once

#include "comctrls.h"
#include "forms.h"
#include "logadm.h"
#include "logprop.h"

extern const char* const kLevelsWarning;

class TLogForm : public TForm, public LogView {
 public:
  TLogForm();
  // The log thread whose file logging the menu switches.
  void Attach(logWindow* log) { log_ = log; }

  // Beside the status window (its left, height and top), or hidden.
  void ShowNear(bool show, int left, int height, int top);
  void SetLogFileName(const AnsiString& path) override;

  // LogView, from any thread.
  bool Visible() override { return IsWindowVisible(Handle()) != FALSE; }
  void AppendLine(const AnsiString& line) override;
  void DeleteSecondLine() override;

  // The Options menu's items.
  void CopyLogToFile();
  void ToggleFileLogging();
  // A double-click in the text.
  void EditLevels();
  // Writes the lines into the file; false (and the error box) when the
  // file cannot be made.
  bool SaveLines(const AnsiString& path);

  TPanel* TopPanel;
  TButton* OptionsButton;
  TMemo* Text;
  TStatusBar* Status;
  TPopupMenu OptionsMenu;
  TMenuItem* CopyItem;
  TMenuItem* FileItem;
  TMenuItem* CancelItem;
  TLogPropForm Properties;

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  // Posted to the window's thread unless on it already.
  void Post(UINT message, const AnsiString* line);
  void Layout();
  void ShowFileState();
  logWindow* log_ = nullptr;
  AnsiString path_;
};
