// sentinel.dll loaded by name and driven through its entry points as the
// host drives it: the configuration from the channel-0 property, events
// from received lines, alarms and port notices, outside drivers, and what
// it writes back when it stops.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "plrecords.h"

namespace {

typedef int(WINAPI* GetInfoFn)(PLInfo*, const char*);
typedef int(WINAPI* InitFn)(const PLInitData*);
typedef int(WINAPI* DoneFn)(DWORD);
typedef int(WINAPI* NotifyFn)(DWORD, void*, int, DWORD);
typedef int(WINAPI* ReceivedFn)(int, const char*, int);
typedef int(WINAPI* ErrorFn)(int, const char*, const char*, const char*, int);
typedef int(WINAPI* RegisterFn)(void*);
typedef int(WINAPI* DispatchFn)(void*, void*);

// What the host saw.
std::string Property;
int PropertyWrites = 0;
std::vector<std::string> Menus;
// What the recording action saw: one line per execution.
std::vector<std::string> Executed;

int WINAPI GetFreeValue(void*, int code) { return code == 2 ? 0x3100 : code == 5 ? 20 : 0; }

int WINAPI GetProp(int channel, const GUID*, int index, void* buffer, int size) {
  if (channel != 0 || index != 0) return 0;
  if (!buffer) return (int)Property.size();
  int n = size < (int)Property.size() ? size : (int)Property.size();
  memcpy(buffer, Property.data(), (size_t)n);
  return n;
}

int WINAPI PutProp(int, const GUID*, int, const void* data, int size) {
  ++PropertyWrites;
  Property.assign(data ? (const char*)data : "", data ? (size_t)size : 0);
  return 1;
}

int WINAPI NewMenu(void* record) {
  QvPluginMenu* menu = (QvPluginMenu*)record;
  Menus.push_back(std::to_string(menu->target) + ":" + (menu->text ? menu->text : "") +
                  (menu->bitmaps[0] ? "+bitmaps" : ""));
  return 1;
}

int WINAPI Answer0() { return 0; }

// The recording action driver: no stored bytes; execution asks the event
// for a few properties through the event record.
struct TEventRecord {
  DWORD type;
  const char* name;
  void* entries[8];
  int(WINAPI* channel)(void*);
  int(WINAPI* eventType)(void*);
  int(WINAPI* property)(void*, const char*, char*);
  void* more[2];
};
static_assert(sizeof(TEventRecord) == 60, "event driver record");

struct TActionRecord {
  DWORD type;
  const char* name;
  void*(WINAPI* create)();
  void(WINAPI* destroy)(void*);
  int(WINAPI* load)(void*, void*, int, int*);
  int(WINAPI* save)(void*, void*, int, int*);
  void* open;
  void* validate;
  void* take;
  int(WINAPI* execute)(void*, void*, void*);
};
static_assert(sizeof(TActionRecord) == 40, "action driver record");

int Instance[2];
void* WINAPI Create() { return Instance; }
void WINAPI Destroy(void*) {}
int WINAPI NoBytes(void*, void*, int, int* used) {
  *used = 0;
  return 1;
}

int WINAPI Execute(void*, void* record, void* data) {
  TEventRecord* event = (TEventRecord*)record;
  std::string line = std::to_string(event->eventType(data)) + "@" + std::to_string(event->channel(data));
  for (const char* name : {"eventtype", "receivedtext", "alarmclass", "alarmcategory", "alarmname", "portclosed",
                           "cause", "faultcode", "drivertext"}) {
    char buffer[512] = "";
    if (event->property(data, name, buffer) >= 0) line += std::string(" ") + name + "=" + buffer;
  }
  Executed.push_back(line);
  return 1;
}

// A driver's own event: its data's first word is its type.
struct TDriverData {
  int type;
};
int WINAPI DriverChannel(void*) { return 4; }
int WINAPI DriverType(void* data) { return ((TDriverData*)data)->type; }
int WINAPI DriverProperty(void*, const char* name, char* buffer) {
  if (strcmp(name, "drivertext") != 0) return -1;
  strcpy(buffer, "raised");
  return 6;
}
int WINAPI MatchAll(void*, void*, void*) { return 1; }

class Sentinel : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryA("monitor\\sentinel.dll");
    ASSERT_TRUE(module != nullptr) << GetLastError();
    Property.clear();
    PropertyWrites = 0;
    Menus.clear();
    Executed.clear();
  }
  void TearDown() override {
    if (module) FreeLibrary(module);
  }
  FARPROC Export(const char* name) {
    FARPROC entry = GetProcAddress(module, name);
    EXPECT_TRUE(entry != nullptr) << name;
    return entry;
  }
  // The recording action takes type 14, the first outside action.
  void RegisterRecorder() {
    static TActionRecord record = {0, "Recorder", Create, Destroy, NoBytes, NoBytes, nullptr, nullptr, nullptr, Execute};
    ASSERT_EQ(1, ((RegisterFn)Export("_QvActionObjectRegister@4"))(&record));
    EXPECT_EQ(14u, record.type);
  }
  void Start(const std::string& configuration) {
    Property = configuration;
    PLInitData block = {};
    block.size = sizeof block;
    block.hostVersion = 0x720;
    block.module = module;
    void** callbacks = (void**)&block.enumPlugin;
    for (void** p = callbacks; p <= (void**)&block.execute; ++p) *p = (void*)Answer0;
    block.getFreeValue = GetFreeValue;
    block.newMenu = NewMenu;
    block.getProp = GetProp;
    block.putProp = PutProp;
    block.addPropertyPage = (PLAddPropertyPageProc)(void*)Answer0;
    PLInfo info = {};
    info.size = sizeof info;
    ASSERT_EQ(1, ((GetInfoFn)Export("PLGetInfo"))(&info, "Tellarc"));
    EXPECT_STREQ("Monitoring plug-in", info.name);
    EXPECT_EQ(1280u, info.apiVersion);
    ASSERT_EQ(1, ((InitFn)Export("PLInit"))(&block));
    ((NotifyFn)Export("PLNotify"))(1, nullptr, 0, 0);
  }
  int Received(int channel, const char* line, int kind) {
    return ((ReceivedFn)Export("PLHasReceived"))(channel, line, kind);
  }
  int Notify(DWORD code, int channel, DWORD extra) { return ((NotifyFn)Export("PLNotify"))(code, nullptr, channel, extra); }
  void Stop() { ((DoneFn)Export("PLDone"))(0); }
  HMODULE module = nullptr;
};

// All channels: a text handler for "LINK", an alarm handler of class A2 and
// a port handler, each with the recording action.
const char kConfiguration[] =
    "1 0 0 "
    "2 3 4 LINK1 1 1 0 3 14 "
    "2 4 1 2 A20 0 3 14 "
    "2 6 1 0 3 14 ";

TEST_F(Sentinel, ExportsTheDriverEntriesUnderTheirOrdinals) {
  for (auto [name, ordinal] : std::vector<std::pair<const char*, int>>{{"_QvActionObjectRegister@4", 21},
                                                                      {"_QvAdjustDriverDlg@8", 22},
                                                                      {"_QvDispatchEvent@8", 23},
                                                                      {"_QvEventHandlerObjectRegister@4", 24},
                                                                      {"PLGetInfo", 2},
                                                                      {"PLCanAddPropertyPage", 20}})
    EXPECT_EQ(Export(name), GetProcAddress(module, MAKEINTRESOURCEA(ordinal))) << name;
}

TEST_F(Sentinel, LinesAlarmsAndPortsReachTheConfiguredActions) {
  RegisterRecorder();
  Start(kConfiguration);
  EXPECT_EQ((std::vector<std::string>{"6:&Monitoring", "14:Monitoring+bitmaps"}), Menus);

  EXPECT_EQ(1, Received(5, "X LINK Y", 0));
  EXPECT_EQ(0, Received(5, "nothing", 0));
  // A one-digit alarm number keeps the whole class; the line after the
  // header raises the text event first, then the alarm.
  EXPECT_EQ(0, Received(5, "*** ALARM 1 A2/EQUIP 2026-12-20", 4));
  EXPECT_EQ(1, Received(5, "   LINK FAULT", 0));
  // A printout header raises no text event, but the line after it does.
  EXPECT_EQ(0, Received(6, "LINK HEADER", 3));
  EXPECT_EQ(1, Notify(6, 7, 0));
  EXPECT_EQ(0, Notify(6, 7, 2));
  ASSERT_EQ(4u, Executed.size());
  EXPECT_EQ("3@5 eventtype=Text from target exchange receivedtext=X LINK Y", Executed[0]);
  EXPECT_EQ("3@5 eventtype=Text from target exchange receivedtext=   LINK FAULT", Executed[1]);
  EXPECT_EQ("4@5 eventtype=Alarm/ceasing from target exchange alarmclass=A2 alarmcategory=EQUIP alarmname=LINK FAULT",
            Executed[2]);
  EXPECT_EQ("6@7 eventtype=Communication port closed/error portclosed=True", Executed[3]);

  // A four-digit number too.
  Executed.clear();
  Received(2, "ALARM 1234 A2/POWER", 4);
  Received(2, "MAINS", 0);
  ASSERT_EQ(1u, Executed.size());
  EXPECT_EQ("4@2 eventtype=Alarm/ceasing from target exchange alarmclass=A2 alarmcategory=POWER alarmname=MAINS",
            Executed[0]);

  // Nothing was confirmed: the property is left as it was.
  Stop();
  EXPECT_EQ(0, PropertyWrites);
  EXPECT_EQ(kConfiguration, Property);
}

TEST_F(Sentinel, AConfigurationThatFailsToLoadIsKeptForTheUser) {
  // A handler before any channel: the load fails, the live document is
  // empty, and the stored bytes survive the stop.
  const std::string damaged = "2 3 4 LINK1 1 1 0 ";
  Start(damaged);
  EXPECT_EQ(0, Received(1, "LINK", 0));
  Stop();
  EXPECT_EQ(0, PropertyWrites);
  EXPECT_EQ(damaged, Property);
}

TEST_F(Sentinel, OutsideEventDriversRegisterTwentyKindsAndRaiseTheirEvents) {
  RegisterRecorder();
  static TEventRecord records[21];
  RegisterFn registerEvent = (RegisterFn)Export("_QvEventHandlerObjectRegister@4");
  for (int i = 0; i < 21; ++i) {
    records[i] = {};
    records[i].name = "Driver kind";
    records[i].entries[0] = (void*)MatchAll;
    records[i].entries[1] = (void*)Create;
    records[i].entries[2] = (void*)Destroy;
    records[i].entries[3] = (void*)NoBytes;
    records[i].entries[4] = (void*)NoBytes;
    records[i].channel = DriverChannel;
    records[i].eventType = DriverType;
    records[i].property = DriverProperty;
    EXPECT_EQ(i < 20 ? 1 : 0, registerEvent(&records[i])) << i;
  }
  EXPECT_EQ(7u, records[0].type);
  EXPECT_EQ(26u, records[19].type);
  // Channel 0's entry with a handler of the first driver (type 7) and the
  // recording action.
  Start("1 0 0 2 7 3 14 ");
  TDriverData data = {7};
  EXPECT_EQ(1, ((DispatchFn)Export("_QvDispatchEvent@8"))(&records[0], &data));
  ASSERT_EQ(1u, Executed.size());
  EXPECT_EQ("7@4 drivertext=raised", Executed[0]);
}

TEST_F(Sentinel, CommandErrorsCarryCauseAndFaultCode) {
  RegisterRecorder();
  Start("1 0 0 2 2 1 5 RLCMP0 3 14 ");
  ErrorFn error = (ErrorFn)Export("PLErrorReceived");
  EXPECT_EQ(1, error(3, "ignored", "rlcmp:abc;", "FAULT CODE 14", 0));
  EXPECT_EQ(1, error(3, "ignored", "RLXXX;", nullptr, 0));
  ASSERT_EQ(1u, Executed.size());
  EXPECT_EQ("2@3 eventtype=Error detected cause=rlcmp:abc; faultcode=FAULT CODE 14", Executed[0]);
}

}  // namespace
