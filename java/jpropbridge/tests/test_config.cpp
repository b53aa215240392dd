// jpropbridge.dll on the naming module: property calls by GUID text with
// their errors, typed values, and the "Alertdesk" page in a channel's
// property sheet opened through the bridge.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "cfgvault.h"
#include "jnihost.h"
#include "ncsheet_run.h"
#include "pxhelp.h"

using jnihost::Native;
using jnihost::Value;
using jnihost::Vm;

namespace {

// Drives the bridge's native exports through a simulated Java VM and checks each result against
// the naming module itself. The fixture defines the Java classes the bridge fills in, starts the
// bridge, and gives every test a channel of its own. Tests then call the exports with GUID text,
// read the outcome from the "error" field of the Java object, and compare it with what NCGetProp
// and NCSetProp see on the same channel. The page tests need addPropertyPage called first, since
// that call decides whether the sheet gets the bridge's page.
const char kPageGuid[] = "{15DB9E80-61C3-11D2-BFAD-00C04FB74C5B}";
const GUID kPage = {0x15DB9E80, 0x61C3, 0x11D2, {0xBF, 0xAD, 0x00, 0xC0, 0x4F, 0xB7, 0x4C, 0x5B}};
// Start of the export names JNI forms from package and class. The page export belongs to another
// class, so addPage spells its name out in full.
const char N[] = "Java_se_norvalis_nyxo_nc_NameAndConfig_";

// Mirrors the stored record byte for byte: three 4-byte flags, 256 bytes of port text and a last
// 4-byte flag make 272. A record that ends before identity has 268. Changing the order or a size
// here breaks the raw comparisons with NCGetProp.
struct Settings {
  DWORD listen, sound, visual;
  char port[256];
  DWORD identity;
};

// The constructor only prepares the Java side, because gtest's ASSERT macros can't be used in a
// constructor; SetUp makes the checks that must stop a test.
class Config : public ::testing::Test {
 protected:
  Config() {
    InitCommonControls();
    // The bridge reports its outcome in this int field, which the tests read after a call to tell
    // a failure from a legitimate null.
    host.Define("se/norvalis/nyxo/nc/NameAndConfig").Field("error", "I");
    jnihost::Class& date = host.Define("se/norvalis/nyxo/nc/FileDate");
    for (const char* field : {"year", "month", "dayOfWeek", "day", "hour", "minute", "second"}) date.Field(field, "I");
    // The constructor takes nothing and sets nothing, so the values a test finds in a date were
    // written to its seven int fields by the bridge.
    date.On("<init>", "()V", [](jnihost::Object*, const std::vector<Value>&) { return Value(); });
    host.Define("se/norvalis/nyxo/extension/AlertdeskPropPage")
        .On("<init>", "(Ljava/lang/String;ZZZZ)V", [](jnihost::Object* self, const std::vector<Value>& a) {
          const char* names[] = {"port", "listen", "sound", "visual", "identity"};
          // Arguments go to fields by position: a[0] is the port text and a[1] to a[4] are the
          // four flags. The order must match the signature (String, then ZZZZ), not the stored
          // record, where the port comes fourth.
          for (int i = 0; i < 5; ++i) self->fields[names[i]] = a[i];
          return Value();
        });
    nc = (jobject)host.New("se/norvalis/nyxo/nc/NameAndConfig");
    page = (jobject)host.New("se/norvalis/nyxo/extension/PropertyPage");
  }
  void SetUp() override {
    ASSERT_TRUE(dll);
    ASSERT_EQ(1, startUp(host, nc));
    // Static, so it keeps counting across tests: the names run JP1, JP2 and so on, and a property
    // set by one test isn't met under the next test's channel name.
    static int counter = 0;
    std::string parameters = "name=\"JP" + std::to_string(++counter) + "\",protocol=\"telnet\",host=\"127.0.0.1\",port=\"23\"";
    channel = NCSelectChannelParam(parameters.c_str(), 0);
    ASSERT_TRUE(channel);
    // Java carries the channel as a 32-bit int, so the handle is narrowed here; channel keeps the
    // full handle for direct NC calls.
    ch = (jint)(INT_PTR)channel;
  }
  // The channel is given back before the bridge shuts down. The last check catches string
  // characters the bridge obtained from the VM and didn't release during the test.
  void TearDown() override {
    NCDeselectChannel(channel);
    shutDown(host, nc);
    EXPECT_EQ(0, host.OpenChars());
  }
  std::string Error() { return Vm::Text(errorString(host, nc)); }
  // Opens the channel's sheet through the bridge and runs the script on the
  // "Alertdesk" page; the sheet's result.
  bool OnPage(const std::function<void(HWND sheet, HWND page)>& script, const std::function<void(HWND)>& close) {
    // Run expects a C-style function that opens a sheet; this adapter sends the call through the
    // Java export instead and turns its jboolean into 1 or 0. The first page number passes through
    // unchanged.
    auto show = [&](NCHANNEL, HWND, unsigned first, const char*) {
      return showProperties(host, nc, ch, (jint)first, nullptr, nullptr, nullptr) ? 1 : 0;
    };
    return ncsheet::Run(show, channel, 1, nullptr, [&](HWND sheet) {
      ASSERT_TRUE(ncsheet::Choose(sheet, "Alertdesk"));
      script(sheet, ncsheet::CurrentPage(sheet));
      close(sheet);
    }) == 1;
  }

  Vm host;
  jobject nc, page;
  NCHANNEL channel = nullptr;
  jint ch = 0;
  // Must stay above the Native members: C++ initializes members in declaration order, and each of
  // them looks up its export in this module.
  HMODULE dll = LoadLibraryA("jpropbridge.dll");
  Native<jstring> version{dll, std::string(N) + "getVersion"};
  Native<jint> startUp{dll, std::string(N) + "nativeStartUp"};
  Native<jint> shutDown{dll, std::string(N) + "nativeShutDown"};
  Native<jobject, jint, jstring, jint> getProp{dll, std::string(N) + "nativeGetProp"};
  Native<jboolean, jint, jstring, jstring, jint> setProp{dll, std::string(N) + "nativeSetProp"};
  Native<jboolean, jint, jstring, jint> deleteProp{dll, std::string(N) + "nativeDeleteProp"};
  Native<jstring> errorString{dll, std::string(N) + "getErrorString"};
  Native<jboolean, jint, jint, jstring, jstring, jstring> showProperties{dll, std::string(N) + "nativeShowProperties"};
  Native<jboolean, jint, jint, jstring> addPage{dll, "Java_se_norvalis_nyxo_extension_PropertyPage_addPropertyPage"};
};

}  // namespace

TEST_F(Config, BadGuidTextsAreErrorsTwoAndThree) {
  EXPECT_EQ("Orvel 1.1 1998-12-21 tellarc-7.2", Vm::Text(version(host, nc)));
  // Error 2 stands for text that converts but isn't a GUID, error 3 for text that can't be
  // converted at all. The 80 braces are one character past the limit of 79, and in the last row
  // 0xC3 opens a two-byte UTF-8 sequence that 0x28 can't continue.
  struct Case {
    const char* what;
    std::string text;
    jint error;
  } cases[] = {
      {"no braces", "C8888EE1-A9DD-11D1-B9D8-00A0C930D913", 2},
      {"a wrong digit", "{C8888EE1-A9DD-11D1-B9D8-00A0C930D91G}", 2},
      {"empty", "", 2},
      {"longer than 79 characters", std::string(80, '{'), 3},
      {"not UTF-8", "{\xC3\x28}", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(nullptr, getProp(host, nc, ch, host.Str(c.text), 0));
    EXPECT_EQ(c.error, Vm::Int(nc, "error"));
    std::string text = Error();
    if (c.error == 3) {
      EXPECT_EQ("Converting string to UNICODE failed", text);
    } else {
      EXPECT_FALSE(text.empty()) << "the system's text for the conversion's error";
    }
    // Writing goes through the same GUID check as reading, so a bad text must give the same error
    // number and store nothing.
    EXPECT_FALSE(setProp(host, nc, ch, host.Str(c.text), host.Str("x"), 0));
    EXPECT_EQ(c.error, Vm::Int(nc, "error"));
  }
}

TEST_F(Config, TextsAreSetReadAndDeleted) {
  const char name[] = "{01CC85C4-64A3-11D1-B9BC-00A0C930D913}";
  ASSERT_TRUE(setProp(host, nc, ch, host.Str(name), host.Str("Exchange North"), 0));
  EXPECT_EQ(0, Vm::Int(nc, "error"));
  EXPECT_EQ("", Error());
  EXPECT_EQ("Exchange North", Vm::Text(getProp(host, nc, ch, host.Str(name), 0)));
  // "Exchange North" has 14 characters, and the terminating NUL makes 15. With no buffer given,
  // the call just answers the size.
  EXPECT_EQ(15u, NCGetProp(channel, &GUID_NC_NAME, 0, nullptr, 0)) << "stored with its NUL";

  ASSERT_TRUE(deleteProp(host, nc, ch, host.Str(name), 0));
  // Deleting shows as a size of 0 on the module's side, and the bridge reports that as error 1,
  // not as an empty string.
  EXPECT_EQ(0u, NCGetProp(channel, &GUID_NC_NAME, 0, nullptr, 0)) << "left empty";
  EXPECT_EQ(nullptr, getProp(host, nc, ch, host.Str(name), 0));
  EXPECT_EQ(1, Vm::Int(nc, "error"));
  EXPECT_EQ("Property not found", Error());

  const jint made = 0x5A5A5A0;
  EXPECT_EQ(nullptr, getProp(host, nc, made, host.Str(name), 0)) << "a channel the module does not have";
  EXPECT_EQ(1, Vm::Int(nc, "error"));
  EXPECT_FALSE(setProp(host, nc, made, host.Str(name), host.Str("x"), 0));
  EXPECT_FALSE(showProperties(host, nc, made, 1, nullptr, nullptr, nullptr));

  // A GUID the bridge has no type for can be written, but reading it gives null with error 0. Null
  // alone therefore doesn't mean failure; the error field decides.
  const char untyped[] = "{11111111-2222-3333-4444-555555555555}";
  ASSERT_TRUE(setProp(host, nc, ch, host.Str(untyped), host.Str("kept"), 0));
  EXPECT_EQ(nullptr, getProp(host, nc, ch, host.Str(untyped), 0)) << "no typed meaning";
  EXPECT_EQ(0, Vm::Int(nc, "error"));
}

TEST_F(Config, TimesComeBackAsFileDatesWithoutMilliseconds) {
  const GUID times[] = {{0x01CC85C5, 0x64A3, 0x11D1, {0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
                        {0x187E7D11, 0xA88A, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}}};
  const char* texts[] = {"{01CC85C5-64A3-11D1-B9BC-00A0C930D913}", "{187E7D11-A88A-11D1-B9D8-00A0C930D913}"};
  // SYSTEMTIME puts the day of the week before the day: this is 5 March 2024, a Tuesday (2), at
  // 14:30:15. The 999 milliseconds would push the seconds to 16 if the bridge rounded, but 15 is
  // expected.
  SYSTEMTIME created = {2024, 3, 2, 5, 14, 30, 15, 999};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(texts[i]);
    ASSERT_EQ(1, NCSetProp(channel, &times[i], 0, &created, sizeof created));
    jobject date = getProp(host, nc, ch, host.Str(texts[i]), 0);
    ASSERT_TRUE(date);
    const struct {
      const char* field;
      jint value;
    } expected[] = {{"year", 2024}, {"month", 3}, {"dayOfWeek", 2}, {"day", 5},
                    {"hour", 14},   {"minute", 30}, {"second", 15}};
    for (const auto& e : expected) EXPECT_EQ(e.value, Vm::Int(date, e.field)) << e.field;
  }
}

TEST_F(Config, OnlyKindZeroArmsThePage) {
  EXPECT_FALSE(addPage(host, page, 1, 0, nullptr));
  // Starts as true so that the test fails if the sheet doesn't open and the callback that clears
  // it never runs.
  bool found = true;
  ncsheet::Run([&](NCHANNEL, HWND, unsigned first, const char*) {
    return showProperties(host, nc, ch, (jint)first, nullptr, nullptr, nullptr) ? 1 : 0;
  }, channel, 1, nullptr, [&](HWND sheet) { found = ncsheet::Find(sheet, "Alertdesk") != nullptr; });
  EXPECT_FALSE(found) << "no page from the bridge";
}

TEST_F(Config, ThePageShowsDefaultsAndStoresTheWholeRecord) {
  // Kind 0 adds the page; 77 and the file name are the help context and help file that the Help
  // button must later pass on.
  ASSERT_TRUE(addPage(host, page, 0, 77, host.Str("alertdesk.hlp")));
  EXPECT_TRUE(OnPage([](HWND sheet, HWND p) {
    char port[300] = "";
    GetDlgItemTextA(p, 1001, port, sizeof port);
    EXPECT_STREQ("4000", port);
    ncsheet::Press(sheet, 9);  // the sheet's Help
    TPxHelpRequest help = {};
    EXPECT_TRUE(PxLastHelp(&help));
    EXPECT_STREQ("alertdesk.hlp", help.file) << "the help file kept from addPropertyPage";
    EXPECT_EQ((UINT)HELP_CONTEXT, help.command);
    EXPECT_EQ(77u, help.data);
    EXPECT_EQ(p, help.owner);
    if (HWND notice = FindWindowA(PX_HELPNOTICE_CLASS, nullptr)) DestroyWindow(notice);
    for (int box : {1002, 1003, 1004, 1005}) EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(p, box)) << box;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, 1001))) << "the port only with listening";
    // BM_CLICK is used because it notifies the page as a user's click would. Setting the check
    // mark by message sends no BN_CLICKED, and the page enables the port field in response to the
    // click.
    SendDlgItemMessageA(p, 1002, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, 1001)));
    SetDlgItemTextA(p, 1001, "5555");
    SendDlgItemMessageA(p, 1004, BM_CLICK, 0, 0);
  }, [](HWND sheet) { ncsheet::Press(sheet, ncsheet::OK); }));
  Settings stored = {};
  // The page writes the full 272 bytes, including flags that nobody touched, so the size is
  // checked before the fields.
  ASSERT_EQ(272u, NCGetProp(channel, &kPage, 0, &stored, sizeof stored));
  EXPECT_EQ(1u, stored.listen);
  EXPECT_EQ(0u, stored.sound);
  EXPECT_EQ(1u, stored.visual);
  EXPECT_STREQ("5555", stored.port);

  // The same record read through Java: the bridge must hand the constructor the port first and
  // turn each DWORD flag into a boolean.
  jobject value = getProp(host, nc, ch, host.Str(kPageGuid), 0);
  ASSERT_TRUE(value);
  EXPECT_EQ("5555", Vm::Text(Vm::Obj(value, "port")));
  EXPECT_TRUE(Vm::Bool(value, "listen"));
  EXPECT_FALSE(Vm::Bool(value, "sound"));
  EXPECT_TRUE(Vm::Bool(value, "visual"));
  EXPECT_FALSE(Vm::Bool(value, "identity"));
}

TEST_F(Config, AShortRecordOpensWithoutTheLastFlagAndIsStoredWhole) {
  ASSERT_TRUE(addPage(host, page, 0, 0, nullptr));
  Settings old = {0, 1, 1, "1234", 1};
  // Storing 268 of the 272 bytes cuts off identity. It is 1 in memory but isn't stored, so a 1
  // found later couldn't have come from the record.
  ASSERT_EQ(1, NCSetProp(channel, &kPage, 0, &old, 268));
  jobject value = getProp(host, nc, ch, host.Str(kPageGuid), 0);
  ASSERT_TRUE(value);
  EXPECT_FALSE(Vm::Bool(value, "identity")) << "read with the last flag 0";
  EXPECT_TRUE(OnPage([](HWND, HWND p) {
    char port[300] = "";
    GetDlgItemTextA(p, 1001, port, sizeof port);
    EXPECT_STREQ("1234", port);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(p, 1003));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(p, 1005));
  }, [](HWND sheet) { ncsheet::Press(sheet, ncsheet::OK); }));
  Settings stored = {};
  // Pressing OK without an edit still rewrites the record at its full length: sound survives as 1,
  // and the flag that was absent is now stored as 0.
  ASSERT_EQ(272u, NCGetProp(channel, &kPage, 0, &stored, sizeof stored));
  EXPECT_EQ(1u, stored.sound);
  EXPECT_EQ(0u, stored.identity);
}
