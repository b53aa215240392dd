// The built-in action kinds: the ones that act on the local machine by
// themselves, the ones the main program carries out, and the mail kinds
// (qvmail.h). Each keeps its settings in stored order.
#pragma once

#include <string>
#include <vector>

#include "qvmodel.h"

// "Pause/Stop transmission".
class QvAction1 : public QvAction {
 public:
  QvAction1();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  QvString reason{""};
  int stop = 0;
};

// "Beep / Sound".
class QvAction2 : public QvAction {
 public:
  QvAction2();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  int systemBeep = 1;
  QvString waveFile{""};
};

// "Write event to a file".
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

// "Print event": on the host's chosen printer, one page.
class QvAction4 : public QvAction {
 public:
  QvAction4();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  QvString format{""};
};
// The lines of a printed text: a carriage return ends a line, a line feed
// is skipped, and the first line to reach 79 characters is the last.
std::vector<std::string> QvPrintLines(const char* text);

// "Launch application".
class QvAction5 : public QvAction {
 public:
  QvAction5();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  // The application quoted (a path with blanks names one program), then a
  // blank and the expanded command line when there is one.
  std::string CommandLine(QvEvent& event);
  QvString application{""}, directory{""}, state{"Normal"}, format{""};
};

// "Run macro".
class QvAction6 : public QvAction {
 public:
  QvAction6();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  QvString macro{""}, parameters{""};
};

// "Transmit command file"; the two spare numbers only travel with it.
class QvAction7 : public QvAction {
 public:
  QvAction7();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  QvString file{""};
  int spare1 = 1, spare2 = 0;
};

// "Message into message window".
class QvAction8 : public QvAction {
 public:
  QvAction8();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  QvString type{""}, error{""}, cause{""};
  int icon = 0;
};

// "Send MML command".
class QvAction9 : public QvAction {
 public:
  QvAction9();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  QvString command{""};
  int autoConnect = 1;
};

// "Send DDE message".
class QvAction12 : public QvAction {
 public:
  QvAction12();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  QvString server{""}, topic{""}, function{"Execute"}, item{""}, data{""};
};

// "Post Windows message".
class QvAction13 : public QvAction {
 public:
  QvAction13();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int Execute(QvEvent& event) override;
  QvString message{""}, windowClass{""}, title{""};
};
// A message text that is wholly a hexadecimal number ("0x" optional, blanks
// around allowed): 1 and the number; else 0 (a name to register).
int QvMessageNumber(const char* text, UINT& number);

// A built-in action (index 0 to 12).
QvAction* QvCreateAction(int index);
