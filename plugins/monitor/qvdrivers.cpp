// Outside event and action drivers.
#include "qvdrivers.h"

#include <string.h>

#include "qverrbook.h"
#include "qvstorage.h"

namespace {

// Keeps two fixed tables of outside drivers and wraps their entries in handler, action, dialog and
// event objects. Registration copies the caller's record into a table and writes back its type
// number. A handler or action then copies the record at its index, creates the driver's instance
// and hands that instance to each later entry, so the driver must be registered before the object
// is built. A raised event takes its type from the first int of the driver's data. Stored bytes
// pass through one helper that lets the driver work directly in the store.
const int kMaxDrivers = 20;
QvEventDriverRecord EventDrivers[kMaxDrivers];
QvActionDriverRecord ActionDrivers[kMaxDrivers];
// Each count is both the next free slot and the upper bound for lookups. Entries are never
// removed, so an index or a pointer into a table stays good once given out.
int EventCount = 0, ActionCount = 0;

// The driver reads or writes its bytes in place, from the store's position.
int InPlace(QvStorage& store, void* instance, QvDriverStore entry) {
  if (!entry) return 0;
  int available = 0;
  char* at = store.Remaining(available);
  int used = 0;
  // The position moves only after the entry succeeds; a failed load or save leaves the store where
  // it was.
  if (!at || !entry(instance, at, available, &used)) return 0;
  // Only the low 16 bits of the reported count are used: 0x10004 moves the position by 4.
  store.Advance(used & 0xFFFF);
  return 1;
}

// The second word of the instance is its open dialog's window.
HWND InstanceDialog(void* instance) { return instance ? ((HWND*)instance)[1] : nullptr; }

}  // namespace

int QvEventDriverCount() { return EventCount; }
int QvActionDriverCount() { return ActionCount; }
// Hands out the table's own entry, not a copy; an index outside 0 to EventCount - 1 gives null.
QvEventDriverRecord* QvEventDriver(int index) { return index >= 0 && index < EventCount ? &EventDrivers[index] : nullptr; }
QvActionDriverRecord* QvActionDriver(int index) {
  return index >= 0 && index < ActionCount ? &ActionDrivers[index] : nullptr;
}

extern "C" int WINAPI QvEventHandlerObjectRegister(QvEventDriverRecord* record) {
  if (!record || EventCount >= kMaxDrivers) return 0;
  // Set before the copy, so the caller's record and the table agree. The built-in kinds hold 1 to
  // 6, so the first driver gets 7 and the twentieth 26; QvEventXHandler works out the same 7 +
  // index.
  record->typeNumber = (DWORD)(7 + EventCount);
  EventDrivers[EventCount++] = *record;
  return 1;
}

extern "C" int WINAPI QvActionObjectRegister(QvActionDriverRecord* record) {
  if (!record || ActionCount >= kMaxDrivers) return 0;
  // Action drivers count from 14 in the same way, and QvActionX must keep the same base. Slot 0
  // gives 14, slot 19 gives 33.
  record->typeNumber = (DWORD)(14 + ActionCount);
  // A shallow copy: the caller may drop its record afterwards, but the name and the functions it
  // points to must stay valid.
  ActionDrivers[ActionCount++] = *record;
  return 1;
}

extern "C" int WINAPI QvAdjustDriverDlg(HWND dialog, const char* caption) {
  HWND parent = dialog ? GetParent(dialog) : nullptr;
  HWND group = parent ? GetDlgItem(parent, QvDriverDialog::GroupId) : nullptr;
  // One test covers a null dialog, a window without a parent and a parent without the group box.
  if (!group) return 0;
  RECT r;
  GetWindowRect(group, &r);
  // GetWindowRect answers in screen coordinates, while a child window is placed in its parent's
  // client coordinates. The rectangle is converted as two points.
  MapWindowPoints(nullptr, parent, (POINT*)&r, 2);
  SetWindowPos(dialog, HWND_TOP, r.left, r.top, 0, 0, SWP_NOSIZE);
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  SetWindowTextA(group, caption ? caption : "");
  return 1;
}

// ------------------------------------------------------------ adopted dialog

QvDriverDialogX::QvDriverDialogX(QvEveMonComponentInterface* component, HWND window, void* instance,
                                 QvDriverValidate validate, QvDriverTake take)
    : QvDriverDialog(0, component), adopted(window), instance(instance), validate(validate), take(take) {
  // Bound without taking over its procedure: the window stays the driver's.
  LinkDialog(window);
}

QvDriverDialogX::~QvDriverDialogX() {
  // The handler or action must not keep a wrapper that is gone.
  if (component && component->SetupDialogIfOpen() == this) component->SetSetupDialog(nullptr);
  // The link goes first, so the window is no longer bound to this object while it is being
  // destroyed.
  if (hWnd) UnlinkWindow();
  // The driver may have closed its window already, hence the IsWindow test.
  if (adopted && IsWindow(adopted)) DestroyWindow(adopted);
}

int QvDriverDialogX::Validate(QvDriverDialogError& error) {
  // A driver without a validate entry accepts whatever its dialog holds.
  if (!validate) return 1;
  char message[256] = "";
  HWND control = nullptr;
  if (validate(instance, message, &control)) return 1;
  // Ends the text even if the driver filled the buffer to its last byte, so at most 255 characters
  // are shown.
  message[255] = 0;
  error.SetText(message);
  error.SetControlWindow(control);
  return 0;
}

void QvDriverDialogX::ReadControls() {
  if (take) take(instance);
}

// The wrapper goes with the driver's window, as a setup dialog does.
int QvDriverDialogX::Destroy() {
  // The object must come from new, as in GetSetupDialog, and nobody may touch it after this call.
  delete this;
  return 1;
}

// ------------------------------------------------------------ event handlers

QvEventXHandler::QvEventXHandler(int driver)
    : QvEventHandler(7 + driver, QvEventDriver(driver) ? QvEventDriver(driver)->name : "", 130),
      record(*QvEventDriver(driver)) {
  // Without a create entry the instance stays null, and the other entries are called with null.
  if (record.createInstance) instance = ((QvDriverCreate)record.createInstance)();
}

QvEventXHandler::~QvEventXHandler() {
  if (instance && record.destroyInstance) ((QvDriverDestroy)record.destroyInstance)(instance);
}

// Reads the driver's own bytes only. Save puts the common part before them, so the position must
// already be past it here.
int QvEventXHandler::Load(QvStorage& store) { return InPlace(store, instance, (QvDriverStore)record.load); }

int QvEventXHandler::Save(QvStorage& store) {
  // Tested before the common part is written, so a driver that can't save leaves nothing in the
  // store.
  if (!record.save) return 0;
  return QvEveMonComponentInterface::Save(store) && InPlace(store, instance, (QvDriverStore)record.save);
}

int QvEventXHandler::OpenSetupDialog(HWND parent, int word) {
  if (!record.openSetupDialog) return 0;
  return ((QvDriverOpen)record.openSetupDialog)(instance, parent, word) ? 1 : 0;
}

QvDriverDialog* QvEventXHandler::GetSetupDialog() {
  // The wrapper is made on the first call after the driver has put its window in the instance;
  // until then the answer is null. Later calls return the same wrapper until its destructor clears
  // the pointer.
  if (!setupDialog && InstanceDialog(instance))
    setupDialog = new QvDriverDialogX(this, InstanceDialog(instance), instance, (QvDriverValidate)record.validate,
                                      (QvDriverTake)record.takeDialogData);
  return setupDialog;
}

// A driver's handler sees every event offered to its channel entry.
int QvEventXHandler::Matches(QvEvent& event) {
  if (!record.match) return 0;
  // No type number is compared here, unlike in the built-in handlers: the driver has to recognise
  // its own events from the record and data.
  return ((QvDriverMatch)record.match)(instance, event.GetDriverRecord(), event.GetDriverData());
}

// ------------------------------------------------------------------- actions

QvActionX::QvActionX(int driver)
    : QvAction(14 + driver, QvActionDriver(driver) ? QvActionDriver(driver)->name : "", 130),
      record(*QvActionDriver(driver)) {
  if (record.createInstance) instance = record.createInstance();
}

QvActionX::~QvActionX() {
  if (instance && record.destroyInstance) record.destroyInstance(instance);
}

int QvActionX::Load(QvStorage& store) { return InPlace(store, instance, record.load); }

int QvActionX::Save(QvStorage& store) {
  // As for the handlers, a missing save entry is found before anything is written.
  if (!record.save) return 0;
  return QvEveMonComponentInterface::Save(store) && InPlace(store, instance, record.save);
}

int QvActionX::OpenSetupDialog(HWND parent, int word) {
  if (!record.openSetupDialog) return 0;
  return record.openSetupDialog(instance, parent, word) ? 1 : 0;
}

QvDriverDialog* QvActionX::GetSetupDialog() {
  if (!setupDialog && InstanceDialog(instance))
    setupDialog = new QvDriverDialogX(this, InstanceDialog(instance), instance, record.validate, record.takeDialogData);
  return setupDialog;
}

int QvActionX::Execute(QvEvent& event) {
  if (!record.execute) return 0;
  // The driver's answer goes back unchanged; a zero also leaves a trace record.
  int done = record.execute(instance, event.GetDriverRecord(), event.GetDriverData());
  if (!done) QV_TRACE("%s", "");
  return done;
}

// -------------------------------------------------------------------- events

QvEventX::QvEventX(QvEventDriverRecord* record, void* data)
    : QvEvent(data ? *(int*)data : 0), record(record), data(data) {}

// The event's data takes the place of the instance in the call. No common part is read first, as
// the built-in events do.
int QvEventX::Read(QvStorage& store) { return record ? InPlace(store, data, (QvDriverStore)record->readEvent) : 0; }

int QvEventX::Write(QvStorage& store) { return record ? InPlace(store, data, (QvDriverStore)record->writeEvent) : 0; }

// The driver answers every name, the common ones included.
int QvEventX::GetProperty(const char* name, QvString& out) {
  if (!record || !record->property) return 0;
  char buffer[512] = "";
  int length = record->property(data, name, buffer);
  // Only the sign of the answer counts: negative means an unknown name, while 0 is a known
  // property with an empty value. The value itself runs to the first zero byte.
  if (length < 0) {
    out.Assign("");
    return 0;
  }
  buffer[511] = 0;
  out.Assign(buffer);
  return 1;
}
