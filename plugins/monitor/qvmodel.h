// The monitor's configuration: channel entries, event handlers under them
// and actions under the handlers, kept as one list of rows; events offered
// to it run the actions of every handler that matches.
#pragma once

#include <windows.h>

#include "qvstring.h"

class QvStorage;
class QvEvent;
class QvDriverDialog;

// What the document fills: the monitoring dialog's tree, or a test's.
class QvComponentTree {
 public:
  virtual ~QvComponentTree() = default;
  virtual void DeleteAllItems() = 0;
  // Appends under the parent (null for the root) after the given item
  // (null for the last); answers the new item.
  virtual void* InsertComponent(class QvEveMonComponentInterface* component, void* parent, void* after) = 0;
};

class QvEveMonComponentInterface {
 public:
  enum { KindChannel = 1, KindHandler = 2, KindAction = 3 };

  QvEveMonComponentInterface(int kind, int typeNumber, const char* name, int helpContext);
  QvEveMonComponentInterface(const QvEveMonComponentInterface&) = delete;
  QvEveMonComponentInterface& operator=(const QvEveMonComponentInterface&) = delete;
  virtual ~QvEveMonComponentInterface();
  // Reads the fields after kind and type number.
  virtual int Load(QvStorage& store);
  virtual int OpenSetupDialog(HWND parent, int word);
  virtual int Save(QvStorage& store);
  virtual int AttachSetupDialog(QvDriverDialog* dialog, HWND parent);
  virtual const char* GetName();
  virtual QvDriverDialog* GetSetupDialog();
  virtual void SetSetupDialog(QvDriverDialog* dialog);

  int Kind() const { return kind; }
  int TypeNumber() const { return typeNumber; }
  int HelpContext() const { return helpContext; }
  // The open setup dialog, without making one (GetSetupDialog of an
  // outside kind adopts the driver's window).
  QvDriverDialog* SetupDialogIfOpen() const { return setupDialog; }

 protected:
  int kind;
  QvString name;
  QvDriverDialog* setupDialog = nullptr;
  int typeNumber;
  int helpContext;
};

class QvChannel : public QvEveMonComponentInterface {
 public:
  // Without a name: "#All" for -1, "#n" for other non-zero numbers.
  QvChannel(int number, const char* name = nullptr);
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int Number() const { return number; }

 protected:
  int number;
};

// The channel entry the document and the dialogs use: named after the
// channel table.
class QvChannelX : public QvChannel {
 public:
  using QvChannel::QvChannel;
  const char* GetName() override;
  int OpenSetupDialog(HWND parent, int word) override;
};

class QvEventHandler : public QvEveMonComponentInterface {
 public:
  QvEventHandler(int typeNumber, const char* name, int helpContext);
  virtual int Matches(QvEvent& event);
  int HandledType() const { return handledType; }

 protected:
  int handledType;
};

class QvAction : public QvEveMonComponentInterface {
 public:
  QvAction(int typeNumber, const char* name, int helpContext);
  virtual int Execute(QvEvent& event);
};

// What a driver reads of an event (60 bytes); module-wide, overwritten by
// the next event's.
struct QvEventDriverRecord {
  DWORD typeNumber;
  const char* name;
  void* match;
  void* createInstance;
  void* destroyInstance;
  void* load;
  void* save;
  void* openSetupDialog;
  void* validate;
  void* takeDialogData;
  int(WINAPI* channel)(void* data);
  int(WINAPI* type)(void* data);
  int(WINAPI* property)(void* data, const char* name, char* buffer);
  void* readEvent;
  void* writeEvent;
};
static_assert(sizeof(QvEventDriverRecord) == 60, "event driver record");

struct QvEventData {
  int eventType;
  int channel;
  QvEvent* event;
};
static_assert(sizeof(QvEventData) == 12, "event data");

class QvEvent {
 public:
  explicit QvEvent(int eventType);
  virtual ~QvEvent();
  // 1 when the name is known (without regard to case).
  virtual int GetProperty(const char* name, QvString& out);
  virtual int Read(QvStorage& store);
  virtual int Write(QvStorage& store);
  virtual QvEventDriverRecord* GetDriverRecord();
  virtual QvEventData* GetDriverData();

  int EventType() const { return eventType; }
  int Channel() const { return channel; }
  void SetChannel(int number) { channel = number; }
  const char* EventTypeName() const { return eventTypeName.Text() ? eventTypeName.Text() : ""; }
  void SetEventTypeName(const char* text) { eventTypeName.Assign(text); }

 protected:
  int eventType;
  int channel = -1;
  QvString eventTypeName;
};

class QvEveMonComponentRow {
 public:
  QvEveMonComponentRow(QvChannel* channel, QvEventHandler* handler, QvAction* action)
      : channel(channel), handler(handler), action(action) {}
  virtual ~QvEveMonComponentRow() = default;
  virtual void SetNext(QvEveMonComponentRow* row);
  virtual void SetPrevious(QvEveMonComponentRow* row);
  virtual QvChannel* Channel() const { return channel; }
  virtual QvEventHandler* Handler() const { return handler; }
  virtual QvAction* Action() const { return action; }
  QvEveMonComponentInterface* Own() const;
  QvEveMonComponentInterface* AtLevel(int kind) const;

  QvEveMonComponentRow* next = nullptr;
  QvEveMonComponentRow* previous = nullptr;

 private:
  QvChannel* channel;
  QvEventHandler* handler;
  QvAction* action;
};

class QvEveMonDocument {
 public:
  QvEveMonDocument() = default;
  QvEveMonDocument(const QvEveMonDocument&) = delete;
  QvEveMonDocument& operator=(const QvEveMonDocument&) = delete;
  virtual ~QvEveMonDocument();
  virtual int Clear();
  virtual int Load(QvStorage& store);
  virtual int Save(QvStorage& store);
  virtual int Dispatch(QvEvent& event);
  virtual void FillTreeByEvents(QvComponentTree& tree);
  virtual void FillTreeByActions(QvComponentTree& tree);
  virtual void AddEventHandler(QvChannel* channel, QvEventHandler* handler);
  virtual void AddAction(QvEventHandler* handler, QvAction* action);
  // Unlinks and deletes the component's rows, not the component.
  virtual void Remove(QvEveMonComponentInterface* component);

  QvEveMonComponentRow* First() const { return first; }
  // The row order's position of a component, -1 when it has no row.
  int PositionOf(QvEveMonComponentInterface* component) const;
  QvEveMonComponentInterface* AtPosition(int position) const;

 private:
  void InsertAfter(QvEveMonComponentRow* after, QvEveMonComponentRow* row);
  QvEveMonComponentRow* Last() const;
  QvEveMonComponentRow* first = nullptr;
};

// ---- iterators over the rows
class QvEveMonComponentIterator {
 public:
  explicit QvEveMonComponentIterator(const QvEveMonDocument& document) : document(document), row(document.First()) {}
  virtual ~QvEveMonComponentIterator() = default;
  virtual void First();
  virtual void Next();
  virtual int Done() const { return !row; }
  virtual QvEveMonComponentInterface* Current() const { return row ? row->Own() : nullptr; }
  virtual QvEveMonComponentRow* CurrentRow() const { return row; }

 protected:
  const QvEveMonDocument& document;
  QvEveMonComponentRow* row;
};

class QvChannelIterator : public QvEveMonComponentIterator {
 public:
  using QvEveMonComponentIterator::QvEveMonComponentIterator;
  void Next() override;
  QvChannel* CurrentChannel() const { return row ? row->Channel() : nullptr; }
};

class QvEventHandlerIterator : public QvEveMonComponentIterator {
 public:
  explicit QvEventHandlerIterator(const QvChannelIterator& channels);
  void First() override;
  void Next() override;
  QvEventHandler* CurrentHandler() const { return row ? row->Handler() : nullptr; }

 private:
  QvEveMonComponentRow* channelRow;
  void SkipToHandler();
};

class QvActionIterator : public QvEveMonComponentIterator {
 public:
  explicit QvActionIterator(const QvEventHandlerIterator& handlers);
  void First() override;
  void Next() override;
  QvAction* CurrentAction() const { return row ? row->Action() : nullptr; }

 private:
  QvEveMonComponentRow* handlerRow;
};

// ---- factories by type number (index = type number - 1)
class QvCreator {
 public:
  virtual ~QvCreator() = default;
  virtual const char* NameOf(int index) = 0;
  virtual int LastIndex() = 0;
  virtual QvEveMonComponentInterface* Create(int index) = 0;
};

// The channels as the plug-in knows them: 0 stands for all channels.
struct QvChannelTableEntry {
  void* window;
  char text[69];
};

QvChannelTableEntry* QvChannelTable();

class QvChannelCreator : public QvCreator {
 public:
  const char* NameOf(int number) override;
  int LastIndex() override;
  QvEveMonComponentInterface* Create(int number) override;
};

class QvEventHandlerCreator : public QvCreator {
 public:
  const char* NameOf(int index) override;
  int LastIndex() override;
  QvEveMonComponentInterface* Create(int index) override;
};

class QvActionCreator : public QvCreator {
 public:
  const char* NameOf(int index) override;
  int LastIndex() override;
  QvEveMonComponentInterface* Create(int index) override;
};
