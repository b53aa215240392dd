// The six built-in event kinds: the events the plug-in raises and the
// handlers whose settings decide which of them fire.
#pragma once

#include "qvmodel.h"

// ---- events
class QvEvent1 : public QvEvent {
 public:
  // The number handed to the base is the event type that QvEventHandler::Matches compares. Types
  // here run from 1 to 6 while the factory's index runs from 0 to 5, so type 1 belongs to index 0.
  QvEvent1() : QvEvent(1) {}
  // This replaces the base lookup, which answers "eventtype" and "channelnr"; a name not known
  // here has to be passed on to the base, or those two are lost to the action texts.
  int GetProperty(const char* name, QvString& out) override;
  // Stored values carry no field names, so Read must take them in exactly the order in which Write
  // puts them. The base pair is the event type, then the channel.
  int Read(QvStorage& store) override;
  int Write(QvStorage& store) override;
  // The flags start set, so a fresh event stands for both paused and finished until some are
  // cleared.
  int paused = 1, finished = 1, byUser = 1, automatically = 1;
};

class QvEvent2 : public QvEvent {
 public:
  QvEvent2() : QvEvent(2) {}
  int GetProperty(const char* name, QvString& out) override;
  int Read(QvStorage& store) override;
  int Write(QvStorage& store) override;
  int unused = 0;
  QvString cause, faultCode;
};

class QvEvent3 : public QvEvent {
 public:
  QvEvent3() : QvEvent(3) {}
  int GetProperty(const char* name, QvString& out) override;
  int Read(QvStorage& store) override;
  int Write(QvStorage& store) override;
  QvString receivedText;
};

class QvEvent4 : public QvEvent {
 public:
  QvEvent4() : QvEvent(4) {}
  int GetProperty(const char* name, QvString& out) override;
  int Read(QvStorage& store) override;
  int Write(QvStorage& store) override;
  int alarm = 1;
  QvString alarmClass, category, alarmName;
};

class QvEvent5 : public QvEvent {
 public:
  QvEvent5() : QvEvent(5) {}
  int GetProperty(const char* name, QvString& out) override;
  int Read(QvStorage& store) override;
  int Write(QvStorage& store) override;
  QvString function, parameters;
};

class QvEvent6 : public QvEvent {
 public:
  QvEvent6() : QvEvent(6) {}
  int GetProperty(const char* name, QvString& out) override;
  int Read(QvStorage& store) override;
  int Write(QvStorage& store) override;
  int portClosed = 1, portError = 1;
};

// ---- handlers
class QvEvent1Handler : public QvEventHandler {
 public:
  QvEvent1Handler();
  // The document has already read the kind and type numbers when it calls Load, so only what
  // follows them is read here; Save has to write that pair first.
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  // Dispatch asks this for handlers under the event's channel or under channel 0, and runs the
  // handler's actions on a nonzero answer.
  int Matches(QvEvent& event) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int paused = 1, finished = 1, byUser = 1, automatically = 1;
};

class QvEvent2Handler : public QvEventHandler {
 public:
  QvEvent2Handler();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int Matches(QvEvent& event) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int specificCommand = 0;
  QvString command{""}, faultCode{""};
};

// Beside its settings this handler keeps a countdown as running state, so the answer for one event
// can depend on the events before it.
class QvEvent3Handler : public QvEventHandler {
 public:
  QvEvent3Handler();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int Matches(QvEvent& event) override;
  int OpenSetupDialog(HWND parent, int word) override;
  QvString text{""}, additional{""};
  int allowOther = 1, received = 1, afterLines = 1;
  // Lines still to see after a match; -1 while waiting for the text.
  int countdown = -1;
};

class QvEvent4Handler : public QvEventHandler {
 public:
  QvEvent4Handler();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int Matches(QvEvent& event) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int alarm = 1;
  QvString alarmClass{""}, category{""}, alarmName{""};
};

class QvEvent5Handler : public QvEventHandler {
 public:
  QvEvent5Handler();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int Matches(QvEvent& event) override;
  int OpenSetupDialog(HWND parent, int word) override;
  QvString function{""};
};

class QvEvent6Handler : public QvEventHandler {
 public:
  QvEvent6Handler();
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int Matches(QvEvent& event) override;
  int OpenSetupDialog(HWND parent, int word) override;
  int portClosed = 1, portError = 1;
};

// A new handler of a built-in kind (index 0 to 5), or none.
QvEventHandler* QvCreateEventHandler(int index);
