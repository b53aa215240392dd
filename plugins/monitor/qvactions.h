// The action kinds that act on their own: so far "Write event to a file".
#pragma once

#include "qvmodel.h"

class QvAction3 : public QvAction {
 public:
  QvAction3();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  int failIfExists = 0, append = 1;
  QvString fileName{""}, format{""};
};

// A built-in action (index 0 to 12): the kinds that act, or the stored
// form of those still to come.
QvAction* QvCreateAction(int index);
