// The setup dialogs of the built-in event kinds, shown over the monitoring
// dialog's group box while a handler is selected.
#include <string.h>

#include "qvdialogs.h"
#include "qvevents.h"
#include "qvsetupfields.h"

namespace {

using namespace qvsetup;

// Moves the settings of the six built-in event handlers to and from their dialogs. FillControls
// copies the handler's fields into the controls, Validate checks the controls and ReadControls
// stores them back. ReadControls does no checking of its own, so Validate must pass first. Each
// dialog holds a reference to its handler, which therefore has to outlive it. The handlers'
// OpenSetupDialog methods at the end tie each handler to its dialog class.
class QvEvent1Dlg : public QvDriverDialog {
 public:
  // The 143 is also the number QvEvent1Handler gives its base class; the other five pairs agree in
  // the same way, so change both sides together.
  explicit QvEvent1Dlg(QvEvent1Handler& h) : QvDriverDialog(143, &h), h(h) {}
  void FillControls() override {
    SetGroupCaption(h.GetName());
    Check(hWnd, 210, h.paused);
    Check(hWnd, 214, h.finished);
    Check(hWnd, 351, h.byUser);
    Check(hWnd, 354, h.automatically);
  }
  void ReadControls() override {
    h.paused = Checked(hWnd, 210);
    h.finished = Checked(hWnd, 214);
    h.byUser = Checked(hWnd, 351);
    h.automatically = Checked(hWnd, 354);
  }
  int Validate(QvDriverDialogError& error) override {
    // Looks at the controls, not at the handler, whose fields still hold the old values until
    // ReadControls runs. Each pair needs at least one check.
    if (!Checked(hWnd, 210) && !Checked(hWnd, 214))
      return Fail(error, hWnd, 210, "Check either Paused or Finished or both");
    if (!Checked(hWnd, 351) && !Checked(hWnd, 354))
      return Fail(error, hWnd, 351, "Check either By User or Automatically or both");
    return 1;
  }
  QvEvent1Handler& h;
};

class QvEvent2Dlg : public QvDriverDialog {
 public:
  explicit QvEvent2Dlg(QvEvent2Handler& h) : QvDriverDialog(149, &h), h(h) {}
  void FillControls() override {
    SetGroupCaption(h.GetName());
    // Two buttons show one flag: 218 stands for any cause, 213 for the one named in 219.
    Check(hWnd, 218, !h.specificCommand);
    Check(hWnd, 213, h.specificCommand);
    SetEdit(hWnd, 219, h.command, 16);
    SetEdit(hWnd, 350, h.faultCode, 32);
    // The cause can be typed only while a specific one is asked for; Command keeps this in step
    // with the buttons.
    EnableWindow(GetDlgItem(hWnd, 219), h.specificCommand);
  }
  void ReadControls() override {
    h.specificCommand = Checked(hWnd, 213);
    char text[32] = "";
    ::GetDlgItemTextA(hWnd, 219, text, sizeof text);
    // Keeps the bare command name: "STOP: 12" is stored as "STOP". The first ':' wins and ';' is
    // tried only without one, so "A;B:C" becomes "A;B". Matching cuts the event's cause by the
    // same rule, so the two must change together.
    char* cut = strchr(text, ':');
    if (!cut) cut = strchr(text, ';');
    if (cut) *cut = 0;
    h.command.Assign(text);
    ReadEdit(hWnd, 350, h.faultCode);
  }
  int Validate(QvDriverDialogError& error) override {
    // An empty cause is refused only when button 213 makes it count.
    if (Checked(hWnd, 213) && GetWindowTextLengthA(GetDlgItem(hWnd, 219)) == 0)
      return Fail(error, hWnd, 219, "The cause must be given");
    return 1;
  }
  int Command(int id, unsigned code) override {
    if ((id == 218 || id == 213) && code == BN_CLICKED) {
      // Sets both buttons from the clicked id, so exactly one stays checked, and opens or closes
      // the cause field with it. Other commands go to the base class.
      Check(hWnd, 218, id == 218);
      Check(hWnd, 213, id == 213);
      EnableWindow(GetDlgItem(hWnd, 219), id == 213);
      return 1;
    }
    return QvDriverDialog::Command(id, code);
  }
  QvEvent2Handler& h;
};

class QvEvent3Dlg : public QvDriverDialog {
 public:
  explicit QvEvent3Dlg(QvEvent3Handler& h) : QvDriverDialog(150, &h), h(h) {}
  void FillControls() override {
    SetGroupCaption(h.GetName());
    SetEdit(hWnd, 221, h.text, 255);
    Check(hWnd, 353, h.allowOther);
    Check(hWnd, 358, h.received);
    // Buttons 358 and 360 are opposites of one flag, so ReadControls needs to read only 358.
    Check(hWnd, 360, !h.received);
    SendDlgItemMessageA(hWnd, 356, EM_LIMITTEXT, 16, 0);
    SetDlgItemInt(hWnd, 356, (UINT)h.afterLines, FALSE);
    SetEdit(hWnd, 208, h.additional, 255);
  }
  void ReadControls() override {
    ReadEdit(hWnd, 221, h.text);
    ReadEdit(hWnd, 208, h.additional);
    char text[32] = "";
    ::GetDlgItemTextA(hWnd, 356, text, sizeof text);
    int lines = 0;
    // Stops at the first character that isn't a digit: "7 lines" gives 7, and an empty field gives
    // 0.
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) lines = lines * 10 + (*p - '0');
    h.afterLines = lines;
    h.allowOther = Checked(hWnd, 353);
    h.received = Checked(hWnd, 358);
  }
  int Validate(QvDriverDialogError& error) override {
    if (!Required(error, hWnd, 221, "The Text to Be Received must be given")) return 0;
    char text[32] = "";
    ::GetDlgItemTextA(hWnd, 356, text, sizeof text);
    int lines = 0;
    QvEdit::ParseNumber(text, lines);
    // 10 itself is still accepted. ReadControls stores the number without this limit.
    if (lines > 10) return Fail(error, hWnd, 356, "The After Lines value must be between 0 and 10");
    return 1;
  }
  QvEvent3Handler& h;
};

// Has no Validate of its own: class, category and name may each stay empty, because matching skips
// an empty one.
class QvEvent4Dlg : public QvDriverDialog {
 public:
  explicit QvEvent4Dlg(QvEvent4Handler& h) : QvDriverDialog(151, &h), h(h) {}
  void FillControls() override {
    SetGroupCaption(h.GetName());
    Check(hWnd, 310, h.alarm);
    // Again one flag behind two buttons; only 310 is read back.
    Check(hWnd, 311, !h.alarm);
    SetEdit(hWnd, 312, h.alarmClass, 32);
    SetEdit(hWnd, 313, h.category, 32);
    SetEdit(hWnd, 314, h.alarmName, 80);
  }
  void ReadControls() override {
    h.alarm = Checked(hWnd, 310);
    ReadEdit(hWnd, 312, h.alarmClass);
    ReadEdit(hWnd, 313, h.category);
    ReadEdit(hWnd, 314, h.alarmName);
  }
  QvEvent4Handler& h;
};

class QvEvent5Dlg : public QvDriverDialog {
 public:
  explicit QvEvent5Dlg(QvEvent5Handler& h) : QvDriverDialog(152, &h), h(h) {}
  void FillControls() override {
    SetGroupCaption(h.GetName());
    SetEdit(hWnd, 222, h.function, 80);
  }
  void ReadControls() override { ReadEdit(hWnd, 222, h.function); }
  int Validate(QvDriverDialogError& error) override {
    // Matching always compares the function and has no case for "any function", so an empty one is
    // refused here.
    return Required(error, hWnd, 222, "The DDE Execute Function must be given");
  }
  QvEvent5Handler& h;
};

class QvEvent6Dlg : public QvDriverDialog {
 public:
  explicit QvEvent6Dlg(QvEvent6Handler& h) : QvDriverDialog(160, &h), h(h) {}
  void FillControls() override {
    SetGroupCaption(h.GetName());
    Check(hWnd, 224, h.portClosed);
    Check(hWnd, 225, h.portError);
  }
  void ReadControls() override {
    h.portClosed = Checked(hWnd, 224);
    h.portError = Checked(hWnd, 225);
  }
  int Validate(QvDriverDialogError& error) override {
    // At least one port condition must be checked; both together are allowed, and the handler then
    // takes either.
    if (!Checked(hWnd, 224) && !Checked(hWnd, 225))
      return Fail(error, hWnd, 224, "Check either Port Closed or Port Error or both");
    return 1;
  }
  QvEvent6Handler& h;
};

}  // namespace

// The second argument is unused by all six built-in kinds; only the driver-backed handlers and
// actions pass it on.
int QvEvent1Handler::OpenSetupDialog(HWND parent, int) { return Open<QvEvent1Dlg>(this, parent); }
int QvEvent2Handler::OpenSetupDialog(HWND parent, int) { return Open<QvEvent2Dlg>(this, parent); }
int QvEvent3Handler::OpenSetupDialog(HWND parent, int) { return Open<QvEvent3Dlg>(this, parent); }
int QvEvent4Handler::OpenSetupDialog(HWND parent, int) { return Open<QvEvent4Dlg>(this, parent); }
int QvEvent5Handler::OpenSetupDialog(HWND parent, int) { return Open<QvEvent5Dlg>(this, parent); }
int QvEvent6Handler::OpenSetupDialog(HWND parent, int) { return Open<QvEvent6Dlg>(this, parent); }
