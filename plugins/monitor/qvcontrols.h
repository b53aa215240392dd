// Thin wrappers of the edit, combo-box and list-box controls the monitor's
// setup dialogs use, and the message of a failed validation.
#pragma once

#include "pxcombo.h"
#include "pxedit.h"
#include "pxlist.h"
#include "qvstring.h"

class QvEdit : public TEdit {
 public:
  QvEdit(TWin* parent, int id);
  // None leaves the control as it is.
  void SetText(const KvString& text);
  void SetNumber(int n);
  // Reads a decimal number; 1 when nothing but blanks follows it.
  int GetNumber(int& out);
  // The rule on a text, for the control and its tests.
  static int ParseNumber(const char* text, int& out);
};

class QvComboBox : public TComboBox {
 public:
  QvComboBox(TWin* parent, int id);
  // The first item that begins with the text, without regard to case.
  void SelectText(const char* text);
  int AddString(const char* text);
  int AddItem(LPARAM data, const char* text);
  // The selected item's data, or the selection's index when the control has none for it.
  LPARAM SelectedData();

 private:
  int carriesData = 0;
};

class QvListBox : public TListBox {
 public:
  QvListBox(TWin* parent, int id);
  void SelectText(const char* text);
  int AddString(const char* text);
  int AddItem(LPARAM data, const char* text);
  LPARAM SelectedData();

 private:
  int carriesData = 0;
};

class QvDriverDialogError {
 public:
  void SetControlWindow(HWND window) { id = window ? GetDlgCtrlID(window) : 0; }
  void SetControl(TWin* control);
  void SetText(const char* text) { message.Assign(text); }
  const char* Text() const { return message.Text() ? message.Text() : ""; }
  int ControlId() const { return id; }
  // Focuses the control, shows the message (no caption) and clears it.
  void Show(HWND dialog);
  void FocusControl(HWND dialog);

 private:
  KvString message;
  TWin* control = nullptr;
  int id = 0;
};
