// The monitor's dialog bases: made from the plug-in's own resources, with
// the plug-in's help file in place while one is active; and the frame of
// the setup dialogs shown over the monitoring dialog's group box.
#pragma once

#include "pxdlg.h"
#include "qvcontrols.h"

// The plug-in's help file: the module's name with ".hlp", beside the host.
const char* QvHelpFile();
// Help at a context (3 the contents, 0 the current dialog's).
void QvHelp(int context, unsigned command);

class QvModalDlg : public TModalDlg {
 public:
  QvModalDlg(int resource, TWin* parent);
  int Help(int helpId, unsigned command) override;
  int HelpContext(HELPINFO* info) override;
  void InitDlgEx() override;
  void DoneDlgEx() override;

 private:
  char* previousHelp = nullptr;
};

class QvModelessDlg : public TModelessDlg {
 public:
  QvModelessDlg(int resource, TWin* parent);
  int Help(int helpId, unsigned command) override;
  int HelpContext(HELPINFO* info) override;
};

class QvEveMonComponentInterface;

class QvDriverDialog : public QvModelessDlg {
 public:
  enum { GroupId = 1005 };
  QvDriverDialog(int resource, QvEveMonComponentInterface* component);
  void SetGroupCaption(const char* text);
  virtual void FillControls() {}
  virtual void ReadControls() {}
  virtual int CreateAsChild(HWND parent);
  virtual int Validate(QvDriverDialogError&) { return 1; }
  virtual void FocusFirst();
  virtual void PlaceOverGroup();

  int InitDlg(int focusId) override;
  void SetData() override;
  int GetData() override;
  int Cancel() override;

 protected:
  QvEveMonComponentInterface* component;
  int groupId = GroupId;
};

// A channel entry's setup: only the group caption.
class QvChannelXDlg : public QvDriverDialog {
 public:
  explicit QvChannelXDlg(QvEveMonComponentInterface* channel) : QvDriverDialog(600, channel) {}
  void FillControls() override;
};
