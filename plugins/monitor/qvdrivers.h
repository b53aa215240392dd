// Event and action kinds brought by other libraries of the process: their
// registration, the handlers and actions that call them, and their events.
#pragma once

#include "qvdialogs.h"
#include "qvmodel.h"

struct QvActionDriverRecord {
  DWORD typeNumber;
  const char* name;
  void*(WINAPI* createInstance)();
  void(WINAPI* destroyInstance)(void* instance);
  int(WINAPI* load)(void* instance, void* data, int available, int* used);
  int(WINAPI* save)(void* instance, void* data, int available, int* used);
  int(WINAPI* openSetupDialog)(void* instance, HWND parent, int word);
  int(WINAPI* validate)(void* instance, char* message, HWND* control);
  void(WINAPI* takeDialogData)(void* instance);
  int(WINAPI* execute)(void* instance, void* record, void* data);
};
static_assert(sizeof(QvActionDriverRecord) == 40, "action driver record");

// The event driver's entries as the handler calls them (the record's layout
// is QvEventDriverRecord's).
typedef int(WINAPI* QvDriverMatch)(void* instance, void* record, void* data);
typedef void*(WINAPI* QvDriverCreate)();
typedef void(WINAPI* QvDriverDestroy)(void* instance);
typedef int(WINAPI* QvDriverStore)(void* instance, void* data, int available, int* used);
typedef int(WINAPI* QvDriverOpen)(void* instance, HWND parent, int word);
typedef int(WINAPI* QvDriverValidate)(void* instance, char* message, HWND* control);
typedef void(WINAPI* QvDriverTake)(void* instance);

int QvEventDriverCount();
int QvActionDriverCount();
QvEventDriverRecord* QvEventDriver(int index);
QvActionDriverRecord* QvActionDriver(int index);

// The driver's own dialog window, adopted as a setup dialog.
class QvDriverDialogX : public QvDriverDialog {
 public:
  QvDriverDialogX(QvEveMonComponentInterface* component, HWND window, void* instance, QvDriverValidate validate,
                  QvDriverTake take);
  ~QvDriverDialogX() override;
  int Validate(QvDriverDialogError& error) override;
  void ReadControls() override;
  int Destroy() override;

 private:
  HWND adopted;
  void* instance;
  QvDriverValidate validate;
  QvDriverTake take;
};

class QvEventXHandler : public QvEventHandler {
 public:
  explicit QvEventXHandler(int driver);
  ~QvEventXHandler() override;
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  QvDriverDialog* GetSetupDialog() override;
  int Matches(QvEvent& event) override;

 private:
  QvEventDriverRecord record;
  void* instance = nullptr;
};

class QvActionX : public QvAction {
 public:
  explicit QvActionX(int driver);
  ~QvActionX() override;
  int Load(QvStorage& store) override;
  int Save(QvStorage& store) override;
  int OpenSetupDialog(HWND parent, int word) override;
  QvDriverDialog* GetSetupDialog() override;
  int Execute(QvEvent& event) override;

 private:
  QvActionDriverRecord record;
  void* instance = nullptr;
};

// An event a driver raised: its record and its own data.
class QvEventX : public QvEvent {
 public:
  QvEventX(QvEventDriverRecord* record, void* data);
  int GetProperty(const char* name, QvString& out) override;
  // The driver's read and write event entries over the data, in place; 0
  // without the entry.
  int Read(QvStorage& store) override;
  int Write(QvStorage& store) override;
  QvEventDriverRecord* GetDriverRecord() override { return record; }
  QvEventData* GetDriverData() override { return (QvEventData*)data; }

 private:
  QvEventDriverRecord* record;
  void* data;
};

extern "C" {
int WINAPI QvEventHandlerObjectRegister(QvEventDriverRecord* record);
int WINAPI QvActionObjectRegister(QvActionDriverRecord* record);
int WINAPI QvDispatchEvent(QvEventDriverRecord* record, void* data);
int WINAPI QvAdjustDriverDlg(HWND dialog, const char* caption);
}
