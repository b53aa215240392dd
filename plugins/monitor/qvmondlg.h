// The monitoring dialog: the configuration as a tree, the selected
// component's setup dialog over the group box, and the two small dialogs
// that choose a new event handler and a new action.
#pragma once

#include "pxtree.h"
#include "qvdialogs.h"
#include "qvmodel.h"

// The help context the Help buttons and the host's help command use.
extern int QvCurrentHelpContext;

class QvEventActionTree : public TTreeView, public QvComponentTree {
 public:
  QvEventActionTree(TWin* parent, int id);
  ~QvEventActionTree() override;
  void DeleteAllItems() override { TTreeView::DeleteAllItems(); }
  void* InsertComponent(QvEveMonComponentInterface* component, void* parent, void* after) override;
  QvEveMonComponentInterface* ComponentOf(HTREEITEM item);
  HTREEITEM FindItem(QvEveMonComponentInterface* component, HTREEITEM from = nullptr);
  void SelectComponent(QvEveMonComponentInterface* component);

 private:
  HIMAGELIST images;
};

class QvMonitorDialog : public QvModalDlg {
 public:
  enum {
    TreeId = 1000, ByEventsId = 352, ByActionsId = 355, DisableId = 404, NewEventId = 212, NewActionId = 357,
    DeleteId = 215
  };
  QvMonitorDialog(TWin* parent, QvEveMonDocument& document, int& disabled);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int Ok() override;
  int Cancel() override;

  // The row position of the last selection, kept while the plug-in is loaded.
  static int RememberedPosition;

 private:
  int ValidateOpen();
  void SelectionChanged(HTREEITEM previous, HTREEITEM now);
  void CloseSetupDialog(int read);
  void SwitchView(int byActions);
  void NewEvent();
  void NewAction();
  void Delete();
  void EnableEditing(int enable);
  void DeleteBelow(HTREEITEM item);

  QvEveMonDocument& document;
  int& disabled;
  QvEventActionTree* tree = nullptr;
  int byActions = 0;
  QvEveMonComponentInterface* selected = nullptr;
  QvDriverDialog* setup = nullptr;
  int justAdded = 0;
  int reselecting = 0;
  QvDriverDialogError error;
};

class QvAddEventDialog : public QvModalDlg {
 public:
  QvAddEventDialog(TWin* parent, int channel) : QvModalDlg(138, parent), channel(channel) {}
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Ok() override;
  int channel;
  int kind = -1;

 private:
  QvComboBox* channels = nullptr;
  QvListBox* kinds = nullptr;
};

class QvAddActionDialog : public QvModalDlg {
 public:
  explicit QvAddActionDialog(TWin* parent) : QvModalDlg(139, parent) {}
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Ok() override;
  int kind = -1;

 private:
  QvListBox* kinds = nullptr;
};
