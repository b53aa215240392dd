// An outside event driver's setup window adopted as a setup dialog, and a
// driver's event asked for its properties.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>

#include "monitorhost.h"
#include "pxtest_app.h"
#include "qvdrivers.h"
#include "qvstorage.h"

namespace {

// The driver's instance: its second word is its dialog's window.
struct TInstance {
  int own;
  HWND dialog;
  int taken;
  int valid;
};
TInstance Driver;
HWND Parent = nullptr;

void* WINAPI Create() { return &Driver; }
void WINAPI Destroy(void*) {}
int WINAPI Open(void* instance, HWND parent, int) {
  TInstance* self = (TInstance*)instance;
  self->dialog = CreateWindowExA(0, "STATIC", "driver", WS_CHILD, 0, 0, 50, 20, parent, nullptr, nullptr, nullptr);
  CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 40, 12, self->dialog, (HMENU)77, nullptr, nullptr);
  return self->dialog != nullptr;
}
int WINAPI Validate(void* instance, char* message, HWND* control) {
  TInstance* self = (TInstance*)instance;
  if (self->valid) return 1;
  strcpy(message, "The server must be given");
  *control = GetDlgItem(self->dialog, 77);
  return 0;
}
void WINAPI Take(void* instance) { ++((TInstance*)instance)->taken; }

int WINAPI Property(void*, const char* name, char* buffer) {
  if (strcmp(name, "source") != 0) return -1;
  strcpy(buffer, "gateway");
  return 7;
}

class DriverDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static QvEventDriverRecord record = {};
    record.name = "Gateway event";
    record.createInstance = (void*)Create;
    record.destroyInstance = (void*)Destroy;
    record.openSetupDialog = (void*)Open;
    record.validate = (void*)Validate;
    record.takeDialogData = (void*)Take;
    ASSERT_EQ(1, QvEventHandlerObjectRegister(&record));
  }
  void SetUp() override {
    monitorhost::Start();
    Driver = {};
    Parent = CreateWindowExA(0, "STATIC", "monitoring", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(Parent != nullptr);
  }
  void TearDown() override { DestroyWindow(Parent); }
  TTestApp app;
};

// Its check names the driver's control and message; taking the data is the
// driver's; closed, the window goes and the handler forgets the wrapper.
TEST_F(DriverDialog, ValidatesTakesAndGoesWithTheDriversWindow) {
  QvEventXHandler handler(0);
  ASSERT_EQ(1, handler.OpenSetupDialog(Parent, 0));
  QvDriverDialog* wrapper = handler.GetSetupDialog();
  ASSERT_TRUE(wrapper != nullptr);
  EXPECT_EQ(wrapper, handler.GetSetupDialog()) << "one wrapper per open window";
  EXPECT_EQ(Driver.dialog, wrapper->Handle());

  QvDriverDialogError error;
  EXPECT_EQ(0, wrapper->Validate(error));
  EXPECT_STREQ("The server must be given", error.Text());
  EXPECT_EQ(77, error.ControlId());
  Driver.valid = 1;
  QvDriverDialogError passed;
  EXPECT_EQ(1, wrapper->Validate(passed));
  EXPECT_STREQ("", passed.Text());

  wrapper->ReadControls();
  EXPECT_EQ(1, Driver.taken);
  HWND window = Driver.dialog;
  wrapper->Destroy();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(nullptr, handler.SetupDialogIfOpen());
}

TEST(DriverEvent, PropertiesComeFromTheDriver) {
  struct Row {
    bool entry;
    const char* name;
    int answer;
    const char* text;  // after the call, starting from "before"
  } rows[] = {
      {true, "source", 1, "gateway"},
      {true, "nosuch", 0, ""},       // the driver does not know it: empty
      {false, "source", 0, "before"},  // no entry: the text stays
  };
  for (const Row& row : rows) {
    QvEventDriverRecord record = {};
    record.property = row.entry ? Property : nullptr;
    int data[2] = {9, 0};
    QvEventX event(&record, data);
    EXPECT_EQ(9, event.EventType()) << row.name;
    QvString text("before");
    EXPECT_EQ(row.answer, event.GetProperty(row.name, text)) << row.name;
    EXPECT_STREQ(row.text, text.Text()) << row.name << " " << row.entry;
  }
}

// An outside event reads and writes itself through its driver's entries,
// in place in the store; without them it answers 0 and the store stays.
int WINAPI ReadEvent(void* data, char* at, int count, int* used) {
  if (count < 3 || strncmp(at, "ev ", 3)) return 0;
  ((int*)data)[1] = 1;
  *used = 3;
  return 1;
}
int WINAPI WriteEvent(void* data, char* at, int count, int* used) {
  if (count < 3) return 0;
  memcpy(at, "ev ", 3);
  *used = 3 | 0x10000;  // only the low half counts
  return ((int*)data)[0] == 9;
}

TEST(OutsideEvent, ReadAndWriteGoThroughTheDriversEntries) {
  QvEventDriverRecord record = {};
  int data[2] = {9, 0};
  QvEventX without(&record, data);
  QvStorage empty(16);
  EXPECT_EQ(0, without.Write(empty));
  EXPECT_EQ(0, empty.Position());
  record.readEvent = (void*)ReadEvent;
  record.writeEvent = (void*)WriteEvent;
  QvEventX event(&record, data);
  QvStorage store(16);
  ASSERT_EQ(1, event.Write(store));
  EXPECT_EQ(3, store.Position());
  store.Rewind();
  ASSERT_EQ(1, event.Read(store));
  EXPECT_EQ(1, data[1]) << "the driver read its data";
  EXPECT_EQ(3, store.Position());
}

}  // namespace
