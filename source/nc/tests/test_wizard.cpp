// px-test: own-main
// The Create New Channel wizard, run by NCCreateChannel of a copy of the
// module that lies among test drivers named as real target types and
// protocols, and driven by messages from inside its own loop as a user
// would: the channel file it writes is read back from disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modpath.h"
#include "nctest_files.h"
#include "pathutil.h"

namespace {

// ------------------------------------------------------------ the module copy

HMODULE& Module() {
  // Set once, by main in the child process, before the tests run. WIZ_BIND looks up each export on
  // its first call and keeps the pointer, so the module must be loaded before any wrapper is
  // called.
  static HMODULE module = 0;
  return module;
}

FARPROC Bound(const char* name) { return Module() ? GetProcAddress(Module(), name) : 0; }

// Defines a wrapper with the export's own name and signature. The static pointer is filled on the
// first call through GetProcAddress, so the program needs no import library and uses the copy of
// the module that main loaded.
#define WIZ_BIND(result, name, params, args)     \
  result name params {                           \
    typedef result(WINAPI * TProc) params;       \
    static TProc bound = (TProc)Bound(#name);    \
    return bound args;                           \
  }

namespace wiz {
WIZ_BIND(NCHANNEL, NCCreateChannel, (HWND parent, unsigned flags, const char* text), (parent, flags, text))
WIZ_BIND(int, NCDeselectChannel, (NCHANNEL channel), (channel))
WIZ_BIND(int, NCIsChannelSelected, (NCHANNEL channel), (channel))
WIZ_BIND(int, NCIsChannelReserved, (char* identifier), (identifier))
WIZ_BIND(DWORD, NCGetLastError, (NCHANNEL channel), (channel))
WIZ_BIND(unsigned, NCGetProp, (NCHANNEL channel, const GUID* guid, unsigned index, void* buffer, unsigned size),
         (channel, guid, index, buffer, size))

}  // namespace wiz

#undef WIZ_BIND

// Target types and protocols as the installation's drivers name them,
// played by copies of the test drivers.
const char* const kTargetCopies[] = {"Sarnex 40 (Corvid).trg", "Ravix 20 (Corvid).trg", "Generic NE.trg",
                                     "nctesttarget.trg"};
const char* const kProtocolCopies[] = {"TCP_IP (SSH).prt", "TCP_IP (telnet).prt", "Modem (telephony).prt",
                                       "RS 232 (serial port).prt", "Sivro NEW MPH.prt"};

// ------------------------------------------------------------ the wizard's ids

enum {
  kAdvanced = 335,
  kName = 340,
  kTarget = 341,
  kProtocol = 342,
  kHost = 343,
  kPort = 344,
  kSerial = 347,
  kDevice = 348,
  kHostLabel = 358,
  kPortLabel = 359,
  kDeviceLabel = 360,
  kSheetOk = 294,
  kSheetCancel = 295,
};

// The buffer starts out empty, so a missing control reads as an empty string.
std::string Text(HWND window, int id) {
  char text[4096] = "";
  GetDlgItemTextA(window, id, text, sizeof text);
  return text;
}

std::string Shown(HWND window, int id) {
  HWND box = GetDlgItem(window, id);
  // CB_GETCURSEL gives -1 when nothing is selected, which becomes an empty string here.
  int index = (int)SendMessageA(box, CB_GETCURSEL, 0, 0);
  if (index < 0) return std::string();
  char text[512] = "";
  SendMessageA(box, CB_GETLBTEXT, index, (LPARAM)text);
  return text;
}

// IsWindowVisible also takes the parents into account, so this is meaningful only while the wizard
// itself is on screen. A control that does not exist counts as hidden.
bool Visible(HWND window, int id) { return IsWindowVisible(GetDlgItem(window, id)) != 0; }

std::vector<std::string> Items(HWND window, int id) {
  HWND box = GetDlgItem(window, id);
  std::vector<std::string> items;
  int count = (int)SendMessageA(box, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    char text[512] = "";
    SendMessageA(box, CB_GETLBTEXT, i, (LPARAM)text);
    items.push_back(text);
  }
  return items;
}

// A choice in a list as the user makes it: the selection, then the
// notification the list sends its dialog.
void Choose(HWND window, int id, const char* text) {
  HWND box = GetDlgItem(window, id);
  // Starting at -1 searches the list from its top. The match covers the whole string but ignores
  // case.
  int index = (int)SendMessageA(box, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
  ASSERT_GE(index, 0) << text;
  SendMessageA(box, CB_SETCURSEL, index, 0);
  // CB_SETCURSEL sends no notification of its own, so without this message the dialog would not
  // react to the new choice. It is sent, not posted: the dialog has updated its other fields by
  // the time Choose returns, and the step can read them on the next line.
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)box);
}

void Type(HWND window, int id, const char* text) { SetDlgItemTextA(window, id, text); }

// Posted, not sent, so the step returns to the modal loop before the button acts. A sent click on
// Advanced could hold the step inside the property sheet's own loop.
void Click(HWND window, int id) {
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(window, id));
}

// ------------------------------------------------------------ the script

// Each step runs on a tick of a thread timer, inside whichever modal loop
// runs then, once its window is up: the wizard or the channel property
// sheet that Advanced opens.
struct TStep {
  bool sheet;
  std::function<void(HWND)> act;
};

// State of one Create call. next is the index of the step to run, and so also the number of steps
// started. lastProgress is the tick count at the start or at the latest step, from which Tick
// measures a stall.
struct TScript {
  std::vector<TStep> steps;
  size_t next = 0;
  DWORD lastProgress = 0;
};

// A timer procedure takes no user argument, so the running script is reached through this pointer.
// It is null when no Create is in progress.
TScript*& Current() {
  static TScript* script = 0;
  return script;
}

struct TFound {
  bool sheet;
  HWND window;
};

// Takes the first visible window that matches and returns FALSE to end the enumeration. A sheet is
// known by its "NCPropPtr" window property, the wizard by having both the Advanced button and the
// name field. Captions are not used, since the wizard's varies with the prefix.
BOOL CALLBACK FindWindowOfKind(HWND window, LPARAM arg) {
  TFound* found = (TFound*)arg;
  if (!IsWindowVisible(window)) return TRUE;
  bool isSheet = GetPropA(window, "NCPropPtr") != 0;
  bool isWizard = GetDlgItem(window, kAdvanced) && GetDlgItem(window, kName);
  if (found->sheet ? isSheet : isWizard) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

HWND OpenWindow(bool sheet) {
  TFound found = {sheet, 0};
  // Covers the top-level windows of this thread, which is where the wizard runs because Create
  // calls it directly. The window stays null when none of the wanted kind is up.
  EnumThreadWindows(GetCurrentThreadId(), FindWindowOfKind, (LPARAM)&found);
  return found.window;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  TScript* script = Current();
  if (!script) return;
  if (script->next < script->steps.size()) {
    const TStep& step = script->steps[script->next];
    if (HWND window = OpenWindow(step.sheet)) {
      // Advanced before the step acts, because the step may dispatch messages and let another tick
      // in, which would otherwise run the same step twice.
      ++script->next;
      script->lastProgress = GetTickCount();
      step.act(window);
      return;
    }
  }
  // A script that went wrong must not leave a modal loop waiting for ever.
  if (GetTickCount() - script->lastProgress > 60000) {
    if (HWND sheet = OpenWindow(true)) PostMessageA(sheet, WM_COMMAND, kSheetCancel, 0);
    if (HWND wizard = OpenWindow(false)) PostMessageA(wizard, WM_COMMAND, IDCANCEL, 0);
  }
}

// Runs NCCreateChannel with the steps; the handle it returned.
NCHANNEL Create(std::vector<TStep> steps, const char* text = 0, unsigned flags = 0, size_t* stepsRun = 0) {
  TScript script;
  script.steps = std::move(steps);
  script.lastProgress = GetTickCount();
  Current() = &script;
  // Without a window the timer belongs to the thread, and whichever loop dispatches its messages
  // calls Tick. That lets one timer drive both the wizard and the sheet.
  UINT_PTR timer = SetTimer(0, 0, 20, Tick);
  NCHANNEL channel = wiz::NCCreateChannel(0, flags, text);
  KillTimer(0, timer);
  // The script lives on this stack frame. Clearing the pointer makes a tick that was queued before
  // KillTimer return without touching it.
  Current() = 0;
  if (stepsRun) *stepsRun = script.next;
  return channel;
}

TStep OnWizard(std::function<void(HWND)> act) { return TStep{false, act}; }
TStep OnSheet(std::function<void(HWND)> act) { return TStep{true, act}; }

std::string Folder(const TChannelDirectory& dir) { return dir.Folder() + "\\"; }

std::vector<std::string> ChannelFiles(const TChannelDirectory& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((Folder(dir) + "*.chn").c_str(), &data);
  // An empty folder gives INVALID_HANDLE_VALUE and so an empty list; such a handle must not reach
  // FindNextFileA or FindClose.
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

// The channel files whose names start with stem. Programs beside this one
// may write their own channel files into the folder meanwhile: only the
// test's channel counts.
std::string FilesNamed(const TChannelDirectory& dir, const char* stem) {
  std::string found;
  for (const std::string& name : ChannelFiles(dir))
    if (_strnicmp(name.c_str(), stem, strlen(stem)) == 0) found += name + " ";
  return found;
}

NCDRIVERSEL Selection(const TPropList& list, const GUID& guid) {
  NCDRIVERSEL record;
  // The filler makes a field that Get leaves alone stand out: it would read as 0x55 bytes and not
  // pass for a zero number or an empty name.
  memset(&record, 0x55, sizeof record);
  EXPECT_EQ(sizeof record, list.Get(&guid, 0, &record, sizeof record));
  return record;
}

// Builds the protocol data the wizard is expected to store. The host appears as the SSH, telnet
// and plain host and as the modem number, and the port in three places, whichever protocol was
// chosen. Order and quoting matter, as tests compare the whole string.
std::string ProtocolData(const char* host, const char* port, const char* device, const char* serial) {
  std::string h = host, p = port;
  return "ssh.port=\"" + p + "\",ssh.host=\"" + h + "\",telnet.port=\"" + p + "\",telnet.host=\"" + h +
         "\",host=\"" + h + "\",port=\"" + p + "\",iodevice=\"" + device + "\",modem.number=\"" + h +
         "\",serilineserial.port=\"" + serial + "\"";
}

// ------------------------------------------------------------ tests

TEST(Wizard, ThreeStepsWriteAChannelFileThatReadsBack) {
  TChannelDirectory dir("nc_wizard");
  std::string caption, proposed, target, protocol, port, telnetPort, serial;
  std::vector<std::string> targets;
  // The step copies what it sees into locals and the checks follow after the wizard has closed, so
  // a failed expectation does not leave the dialog open.
  NCHANNEL channel = Create(
      {OnWizard([&](HWND w) {
         char text[256] = "";
         GetWindowTextA(w, text, sizeof text);
         caption = text;
         proposed = Text(w, kName);
         target = Shown(w, kTarget);
         protocol = Shown(w, kProtocol);
         port = Text(w, kPort);
         targets = Items(w, kTarget);
         Type(w, kName, "Lab");
         Choose(w, kTarget, "Ravix 20 (Corvid)");
         telnetPort = Text(w, kPort);
         // Blanks and tabs around the typed values are to be trimmed: the stored data is expected
         // to hold ne1.example and 2300.
         Type(w, kHost, "  ne1.example ");
         Type(w, kPort, " 2300\t");
         serial = Shown(w, kSerial);
         Click(w, IDOK);
       })},
      "Site A");
  ASSERT_TRUE(channel);
  EXPECT_EQ("Site A - Create New Channel", caption);
  EXPECT_EQ("New Channel", proposed);
  EXPECT_EQ("Sarnex 40 (Corvid)", target);
  EXPECT_EQ("TCP/IP (SSH)", protocol);
  EXPECT_EQ("22", port);
  EXPECT_EQ(5u, targets.size()) << "the test drivers' target types";
  EXPECT_EQ("23", telnetPort) << "Ravix 20 takes telnet on port 23";

  std::string path = dir.Path("Lab.chn");
  EXPECT_EQ(1, wiz::NCIsChannelSelected(channel));
  // The function takes a char*, so it gets a writable temporary copy of the path, which lives
  // until the end of this statement.
  EXPECT_EQ(1, wiz::NCIsChannelReserved(&std::string(path)[0]));
  char name[64] = "";
  wiz::NCGetProp(channel, &GUID_NC_NAME, 0, name, sizeof name);
  EXPECT_STREQ("Lab", name);

  // Read before the channel is released, which stamps the file anew.
  std::unique_ptr<TPropList> file(ReadChannelFile(path));
  EXPECT_EQ(1, wiz::NCDeselectChannel(channel));
  ASSERT_TRUE(file) << path;
  EXPECT_EQ("Lab", TextOf(*file, GUID_NC_NAME, 0));
  EXPECT_EQ(path, TextOf(*file, GUID_NC_CHANNEL_ID, NCPROP_FILENAME));
  EXPECT_EQ(path, TextOf(*file, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID));
  EXPECT_EQ("", TextOf(*file, GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME));
  EXPECT_NE("", TextOf(*file, GUID_NC_OWNER, 0));
  SYSTEMTIME created, modified;
  EXPECT_EQ(sizeof created, file->Get(&GUID_NC_CREATED_TIME, 0, &created, sizeof created));
  EXPECT_EQ(sizeof modified, file->Get(&GUID_NC_MODIFIED_TIME, 0, &modified, sizeof modified));
  // A new channel carries one time for both properties. SYSTEMTIME is eight 16-bit fields without
  // padding, so comparing the bytes is exact.
  EXPECT_EQ(0, memcmp(&created, &modified, sizeof created));

  NCDRIVERSEL targetType = Selection(*file, GUID_NC_TARGET_TYPE);
  EXPECT_STREQ("Ravix 20 (Corvid).trg", targetType.DriverFile);
  EXPECT_EQ(0, targetType.Number);
  EXPECT_EQ(0, targetType.DisplayName[0]);
  NCDRIVERSEL protocolType = Selection(*file, GUID_NC_PROTOCOL);
  EXPECT_STREQ("TCP_IP (telnet).prt", protocolType.DriverFile);
  EXPECT_EQ(0, protocolType.Number);
  // The serial list keeps its first port chosen whatever the protocol.
  EXPECT_EQ(ProtocolData("ne1.example", "2300", "AT-0", serial.c_str()), TextOf(*file, GUID_NC_PROTOCOL_DATA, 0));
}

TEST(Wizard, TargetNumberAndFileComeFromTheDriverTree) {
  TChannelDirectory dir("nc_wizard");
  NCHANNEL channel = Create({OnWizard([&](HWND w) {
    Type(w, kName, "Numbered");
    // The choice is made by display name, while the file must record the driver file and the
    // number of the type within it, here nctesttarget.trg and 1.
    Choose(w, kTarget, "NC Test Target 1");
    Click(w, IDOK);
  })});
  ASSERT_TRUE(channel);
  wiz::NCDeselectChannel(channel);
  std::unique_ptr<TPropList> file(ReadChannelFile(dir.Path("Numbered.chn")));
  ASSERT_TRUE(file);
  NCDRIVERSEL targetType = Selection(*file, GUID_NC_TARGET_TYPE);
  EXPECT_STREQ("nctesttarget.trg", targetType.DriverFile);
  EXPECT_EQ(1, targetType.Number);
}

TEST(Wizard, CancelWritesNothing) {
  struct Row {
    const char* row;
    UINT message;
    WPARAM command;
  } rows[] = {{"Cancel", WM_COMMAND, IDCANCEL}, {"window closed", WM_CLOSE, 0}};
  for (const Row& row : rows) {
    TChannelDirectory dir("nc_wizard");
    size_t ran = 0;
    NCHANNEL channel = Create({OnWizard([&](HWND w) {
                                Type(w, kName, "Nope");
                                // Changes the protocol as well as the name first, so the wizard is
                                // left with edits pending.
                                Choose(w, kProtocol, "TCP/IP (telnet)");
                                PostMessageA(w, row.message, row.command, 0);
                              })},
                              0, 0, &ran);
    // Shows that the cancel came from the step. A wizard that never appeared would also give a
    // null handle and no file.
    EXPECT_EQ(1u, ran) << row.row;
    EXPECT_FALSE(channel) << row.row;
    EXPECT_EQ("", FilesNamed(dir, "Nope")) << row.row;
  }
}

TEST(Wizard, ReadOnlyChannelWritesNoFile) {
  TChannelDirectory dir("nc_wizard");
  NCHANNEL channel = Create({OnWizard([&](HWND w) {
                              Type(w, kName, "Viewed");
                              Click(w, IDOK);
                            })},
                            0, NCSEL_READONLY);
  ASSERT_TRUE(channel);
  char name[64] = "";
  wiz::NCGetProp(channel, &GUID_NC_NAME, 0, name, sizeof name);
  EXPECT_STREQ("Viewed", name);
  wiz::NCDeselectChannel(channel);
  EXPECT_EQ("", FilesNamed(dir, "Viewed"));
}

TEST(Wizard, CaptionTakesThePrefix) {
  // The two lengths sit on either side of the limit. 2024 characters plus the 21 of " - Create New
  // Channel" make a caption of 2045. With one more the prefix is dropped, and the expected caption
  // then ends in a blank.
  std::string longPrefix(2025, 'p'), fitting(2024, 'p');
  struct Row {
    const char* prefix;
    std::string caption;
  } rows[] = {
      {0, "Create New Channel"},
      {"Site A", "Site A - Create New Channel"},
      {fitting.c_str(), fitting + " - Create New Channel"},
      {longPrefix.c_str(), "Create New Channel "},
  };
  TChannelDirectory dir("nc_wizard");
  for (const Row& row : rows) {
    std::string caption;
    NCHANNEL channel = Create({OnWizard([&](HWND w) {
                                // Larger than the longest expected caption, so GetWindowTextA does
                                // not cut it and hide a difference.
                                std::vector<char> text(4096);
                                GetWindowTextA(w, text.data(), (int)text.size());
                                caption = text.data();
                                Click(w, IDCANCEL);
                              })},
                              row.prefix);
    EXPECT_FALSE(channel);
    EXPECT_EQ(row.caption, caption) << (row.prefix ? strlen(row.prefix) : 0);
  }
}

TEST(Wizard, NameNumbering) {
  // existing lists the files put in the folder beforehand. file is the one that must appear, and
  // name is the name property inside it. They differ for a cleared name, where the file takes the
  // proposal "New Channel 1" and the stored name is empty. In the last row each backslash turns
  // into a blank, so the file cannot land outside the folder.
  struct Row {
    const char* row;
    std::vector<const char*> existing;
    const char* typed;  // null: the proposed name is kept
    const char* proposed;
    const char* file;
    const char* name;
  } rows[] = {
      {"first proposal", {}, 0, "New Channel", "New Channel.chn", "New Channel"},
      {"next free proposal", {"New Channel.chn", "New Channel 1.chn"}, 0, "New Channel 2", "New Channel 2.chn",
       "New Channel 2"},
      {"taken name", {"Lab.chn", "Lab (1).chn"}, "Lab", "New Channel", "Lab (2).chn", "Lab (2)"},
      {"cleared name", {"New Channel.chn"}, "", "New Channel 1", "New Channel 1.chn", ""},
      {"separators stay in the folder", {}, "..\\..\\Escaped", "New Channel", ".. .. Escaped.chn", ".. .. Escaped"},
  };
  for (const Row& row : rows) {
    // A new directory object for each row, so that the numbering depends on that row's existing
    // files.
    TChannelDirectory dir("nc_wizard");
    for (const char* each : row.existing) ASSERT_TRUE(WriteChannelFile(dir.Path(each), "old")) << row.row;
    std::string proposed;
    NCHANNEL channel = Create({OnWizard([&](HWND w) {
      proposed = Text(w, kName);
      if (row.typed) Type(w, kName, row.typed);
      Click(w, IDOK);
    })});
    ASSERT_TRUE(channel) << row.row;
    wiz::NCDeselectChannel(channel);
    EXPECT_EQ(row.proposed, proposed) << row.row;
    std::unique_ptr<TPropList> file(ReadChannelFile(dir.Path(row.file)));
    ASSERT_TRUE(file) << row.row << ": " << row.file;
    EXPECT_EQ(row.name, TextOf(*file, GUID_NC_NAME, 0)) << row.row;
    EXPECT_EQ(dir.Path(row.file), TextOf(*file, GUID_NC_CHANNEL_ID, NCPROP_FILENAME)) << row.row;
    // Exactly one file may be added. The loop below then checks that the earlier files still hold
    // the name "old", so none was overwritten by the numbering.
    EXPECT_EQ(row.existing.size() + 1, ChannelFiles(dir).size()) << row.row;
    for (const char* each : row.existing)
      EXPECT_EQ("old", TextOf(*std::unique_ptr<TPropList>(ReadChannelFile(dir.Path(each))), GUID_NC_NAME, 0))
          << row.row << ": " << each;
  }
}

TEST(Wizard, ANameNoFileCanHoldCreatesNothing) {
  TChannelDirectory dir("nc_wizard");
  // 300 characters exceed the 255 that Windows file systems allow for one file name, so creating
  // the file must fail.
  std::string longName(300, 'x');
  NCHANNEL channel = Create({OnWizard([&](HWND w) {
    Type(w, kName, longName.c_str());
    Click(w, IDOK);
  })});
  EXPECT_FALSE(channel);
  // There is no channel to ask, so the error is read with a null handle.
  EXPECT_EQ((DWORD)NCERR_WRITE_FILE, wiz::NCGetLastError(0));
  EXPECT_EQ("", FilesNamed(dir, "xxx"));
}

TEST(Wizard, EachProtocolShowsItsSettings) {
  // Which fields must show after the protocol is chosen. One host field serves three purposes, and
  // its label tells them apart: a phone number for the modem, a host name for the network
  // protocols. The serial protocol hides it and shows the port list.
  struct Row {
    const char* protocol;
    const char* hostLabel;
    bool host, serial, port, device;
  } rows[] = {
      {"Modem (telephony)", "Tel. number:", true, false, false, false},
      {"RS 232 (serial port)", "COM port:", false, true, false, false},
      {"Sivro NEW MPH", "Host name:", true, false, true, true},
      {"TCP/IP (telnet)", "Host name:", true, false, true, false},
      {"TCP/IP (SSH)", "Host name:", true, false, true, false},
  };
  TChannelDirectory dir("nc_wizard");
  std::vector<std::string> failures;
  bool startShowsSsh = false;
  NCHANNEL channel = Create({OnWizard([&](HWND w) {
    // Taken before any choice, so it records how the wizard opens, with SSH as its protocol.
    startShowsSsh = Visible(w, kHost) && Visible(w, kPort) && !Visible(w, kSerial) && !Visible(w, kDevice) &&
                    !Visible(w, kDeviceLabel);
    for (const Row& row : rows) {
      Choose(w, kProtocol, row.protocol);
      bool ok = Text(w, kHostLabel) == row.hostLabel && Visible(w, kHost) == row.host &&
                Visible(w, kSerial) == row.serial && Visible(w, kPort) == row.port &&
                Visible(w, kPortLabel) == row.port && Visible(w, kDevice) == row.device &&
                Visible(w, kDeviceLabel) == row.device;
      // Collected and not asserted on the spot, so the loop goes through the remaining protocols
      // and the wizard is still cancelled at the end.
      if (!ok) failures.push_back(row.protocol);
    }
    Click(w, IDCANCEL);
  })});
  EXPECT_FALSE(channel);
  EXPECT_TRUE(startShowsSsh);
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(Wizard, EachProtocolKeepsWhatWasTyped) {
  TChannelDirectory dir("nc_wizard");
  std::string sshBack, telnetBack, hostBack, ravixOverTelnet, modemPort, serial;
  NCHANNEL channel = Create({OnWizard([&](HWND w) {
    // An empty port is remembered as the protocol's usual one.
    Type(w, kPort, "");
    Type(w, kHost, "sshhost");
    // Leaving SSH stores its empty port and the return shows what was remembered. The port must
    // come back as 22, while the typed host stays as it was.
    Choose(w, kProtocol, "TCP/IP (telnet)");
    Choose(w, kProtocol, "TCP/IP (SSH)");
    sshBack = Text(w, kPort);
    hostBack = Text(w, kHost);
    // The same round trip for telnet, whose empty port must come back as 23.
    Choose(w, kProtocol, "TCP/IP (telnet)");
    Type(w, kPort, "");
    Choose(w, kProtocol, "TCP/IP (SSH)");
    Choose(w, kProtocol, "TCP/IP (telnet)");
    telnetBack = Text(w, kPort);
    // Ravix 20 while telnet is shown keeps the visible port.
    Type(w, kPort, "7000");
    // Leaves Ravix 20's place in the list and comes back to it, so that choosing Ravix 20 is a
    // real change. Port 7000, typed while telnet was on screen, must survive both choices.
    Choose(w, kTarget, "Generic NE");
    Choose(w, kTarget, "Ravix 20 (Corvid)");
    ravixOverTelnet = Text(w, kPort);
    // The modem's number travels in every host field.
    Choose(w, kProtocol, "Modem (telephony)");
    modemPort = Text(w, kPort);
    // For the modem this field holds the phone number. The stored data must then have 0123 as each
    // host and as modem.number, with empty ports.
    Type(w, kHost, "0123");
    Type(w, kName, "Dialled");
    serial = Shown(w, kSerial);
    Click(w, IDOK);
  })});
  ASSERT_TRUE(channel);
  wiz::NCDeselectChannel(channel);
  EXPECT_EQ("22", sshBack);
  EXPECT_EQ("sshhost", hostBack);
  EXPECT_EQ("23", telnetBack);
  EXPECT_EQ("7000", ravixOverTelnet);
  EXPECT_EQ("", modemPort);
  std::unique_ptr<TPropList> file(ReadChannelFile(dir.Path("Dialled.chn")));
  ASSERT_TRUE(file);
  EXPECT_STREQ("Modem (telephony).prt", Selection(*file, GUID_NC_PROTOCOL).DriverFile);
  EXPECT_STREQ("Ravix 20 (Corvid).trg", Selection(*file, GUID_NC_TARGET_TYPE).DriverFile);
  EXPECT_EQ(ProtocolData("0123", "", "AT-0", serial.c_str()), TextOf(*file, GUID_NC_PROTOCOL_DATA, 0));
}

TEST(Wizard, RavixOverSshMakesTelnetShowPort23) {
  TChannelDirectory dir("nc_wizard");
  std::string shown, telnetLater;
  NCHANNEL channel = Create({OnWizard([&](HWND w) {
    Choose(w, kTarget, "Generic NE");       // telnet, port 5000
    Choose(w, kProtocol, "TCP/IP (SSH)");   // SSH is shown
    Choose(w, kTarget, "Ravix 20 (Corvid)");  // its telnet now has port 23
    // Choosing Ravix 20 must also switch the protocol list from SSH back to telnet, without a
    // choice by the user. The port field then shows 23 and not the 5000 that Generic NE had set.
    shown = Shown(w, kProtocol);
    telnetLater = Text(w, kPort);
    Click(w, IDCANCEL);
  })});
  EXPECT_FALSE(channel);
  EXPECT_EQ("TCP/IP (telnet)", shown);
  EXPECT_EQ("23", telnetLater);
}

// Serial ports come from the machine's device map, read for each run.
class TSerialPorts {
 public:
  // Adds two made-up ports, COM97 and COM98, to the machine-wide map. Writing there needs
  // administrator rights; the test checks ok before it goes on. The size of 6 is five characters
  // and the terminating null.
  TSerialPorts() {
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, 0, 0, KEY_ALL_ACCESS, 0, &key, 0);
    for (int i = 0; i < 2; ++i) {
      const char* port = i ? "COM98" : "COM97";
      ok = key && RegSetValueExA(key, Value(i).c_str(), 0, REG_SZ, (const BYTE*)port, 6) == ERROR_SUCCESS;
    }
  }
  // Removes the values on each way out of the test, a failed ASSERT included, so the made-up ports
  // do not stay in the map.
  ~TSerialPorts() {
    if (!key) return;
    for (int i = 0; i < 2; ++i) RegDeleteValueA(key, Value(i).c_str());
    RegCloseKey(key);
  }
  bool ok = false;

 private:
  static std::string Value(int i) { return "\\Device\\NcWizardTest" + std::to_string(i); }
  static constexpr const char* kKey = "Hardware\\DeviceMap\\SerialComm";
  HKEY key = 0;
};

TEST(Wizard, SerialPortComesFromTheDeviceMap) {
  // Must be in place before Create, as the wizard lists the ports when it runs.
  TSerialPorts ports;
  ASSERT_TRUE(ports.ok);
  TChannelDirectory dir("nc_wizard");
  std::vector<std::string> listed;
  NCHANNEL channel = Create({OnWizard([&](HWND w) {
    Choose(w, kProtocol, "RS 232 (serial port)");
    listed = Items(w, kSerial);
    Choose(w, kSerial, "COM98");
    Type(w, kName, "Serial");
    Click(w, IDOK);
  })});
  ASSERT_TRUE(channel);
  wiz::NCDeselectChannel(channel);
  // Looks for the two added ports and not for an exact list, since the machine may have real ports
  // of its own.
  EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "COM97"));
  EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "COM98"));
  std::unique_ptr<TPropList> file(ReadChannelFile(dir.Path("Serial.chn")));
  ASSERT_TRUE(file);
  std::string data = TextOf(*file, GUID_NC_PROTOCOL_DATA, 0);
  EXPECT_NE(std::string::npos, data.find(",serilineserial.port=\"COM98\"")) << data;
}

TEST(Wizard, AdvancedOpensThePropertySheet) {
  // Cancelling the sheet must give up the channel, so no handle comes back. The file is expected
  // in both rows.
  struct Row {
    const char* row;
    int sheetButton;
    bool kept;
  } rows[] = {{"OK", kSheetOk, true}, {"Cancel", kSheetCancel, false}};
  for (const Row& row : rows) {
    TChannelDirectory dir("nc_wizard");
    std::string sheetCaption, serial;
    size_t ran = 0;
    NCHANNEL channel = Create({OnWizard([&](HWND w) {
                                 Type(w, kName, "Advanced");
                                 Choose(w, kProtocol, "TCP/IP (telnet)");
                                 Type(w, kHost, "adv");
                                 serial = Shown(w, kSerial);
                                 // The click is posted, so this step ends at once. The second step
                                 // waits for a visible sheet, and the wizard does not match that
                                 // search.
                                 Click(w, kAdvanced);
                               }),
                               OnSheet([&](HWND sheet) {
                                 char text[256] = "";
                                 GetWindowTextA(sheet, text, sizeof text);
                                 sheetCaption = text;
                                 PostMessageA(sheet, WM_COMMAND, row.sheetButton, 0);
                               })},
                              0, 0, &ran);
    // Two steps run means that the sheet really opened; otherwise the count would stay at 1 until
    // the script was cancelled.
    EXPECT_EQ(2u, ran) << row.row;
    EXPECT_EQ("Channel Properties", sheetCaption) << row.row;
    EXPECT_EQ(row.kept, channel != 0) << row.row;
    if (channel) wiz::NCDeselectChannel(channel);
    // The file is written before the sheet opens.
    std::unique_ptr<TPropList> file(ReadChannelFile(dir.Path("Advanced.chn")));
    ASSERT_TRUE(file) << row.row;
    // This test types no port: 5000 is what the field holds after the choice of telnet.
    EXPECT_EQ(ProtocolData("adv", "5000", "AT-0", serial.c_str()), TextOf(*file, GUID_NC_PROTOCOL_DATA, 0)) << row.row;
  }
}

// ------------------------------------------------------------ the program

std::string ProgramFolder() { return ThisModuleFolder(); }

// The tests run in a child that loads the module from a folder of its own
// among the drivers; the parent removes the folder once the child is gone.
// In the program's folder: the test VM's share of other folders cuts reads
// of large files, and the loader would get a hole in the module.
int RunChild(const std::string& folder, int argc, char** argv) {
  // folder ends in a backslash, which is cut off here: before the closing quote it would be read
  // as an escaped quote and run the path into the next argument. main puts the separator back when
  // it builds the module's path.
  std::string command = "\"" + std::string(argv[0]) + "\" --wizard-child \"" + folder.substr(0, folder.size() - 1) + "\"";
  for (int i = 1; i < argc; ++i) command += std::string(" \"") + argv[i] + "\"";
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  // The child reports on this program's output.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // The standard handles reach the child only if they are marked inheritable and CreateProcessA is
  // told to inherit. A missing or invalid handle is passed over.
  for (HANDLE each : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    if (each && each != INVALID_HANDLE_VALUE) SetHandleInformation(each, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process;
  // CreateProcessA takes a writable command line, so the string is copied into a buffer with its
  // own terminating null.
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  if (!CreateProcessA(0, line.data(), 0, 0, TRUE, 0, 0, 0, &startup, &process)) {
    fprintf(stderr, "cannot start the test child: %lu\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  // Counts as a failure if the exit code cannot be read. Otherwise the child's code, and with it
  // the test result, becomes this program's.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return (int)code;
}

// Builds the folder the child loads from and returns 0, or 3 when a step fails. A folder of the
// same name from an earlier run is deleted first, since process ids are reused and old drivers
// would show up in the wizard's lists.
int PrepareFolder(const std::string& folder) {
  std::string bin = ProgramFolder();
  DeleteDirectoryTree(folder);
  if (!CreateDirectoryPath(folder.c_str())) return 3;
  if (!CopyFileA((bin + "cfgvault.dll").c_str(), (folder + "cfgvault.dll").c_str(), FALSE)) return 3;
  // One test driver is copied under each target name. The wizard's choices and the DriverFile
  // values the tests check follow from these file names.
  for (const char* each : kTargetCopies)
    if (!CopyFileA((bin + "nctesttarget.trg").c_str(), (folder + each).c_str(), FALSE)) return 3;
  for (const char* each : kProtocolCopies)
    if (!CopyFileA((bin + "nctestproto.prt").c_str(), (folder + each).c_str(), FALSE)) return 3;
  return 0;
}

}  // namespace

// Runs in two roles. Started normally, it prepares the folder, starts itself again as the child
// and passes on the child's exit code. With --wizard-child it loads the module copy and runs the
// tests. Codes 2, 3 and 4 mean that the child did not start, that the folder could not be prepared
// and that the module did not load.
int main(int argc, char** argv) {
  if (argc >= 3 && !strcmp(argv[1], "--wizard-child")) {
    Module() = LoadLibraryA((std::string(argv[2]) + "\\cfgvault.dll").c_str());
    if (!Module()) {
      fprintf(stderr, "cannot load the module copy: %lu\n", GetLastError());
      return 4;
    }
    // Drops the two private arguments before GoogleTest sees the rest. From "prog --wizard-child
    // folder --gtest_filter=X" with argc 4, argv then starts at the old index 2, which now holds
    // prog, and argc is 2.
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
  }
  // The process id keeps runs at the same time in separate folders. The trailing backslash is
  // needed because PrepareFolder appends file names directly.
  std::string folder = ProgramFolder() + "nc_wizard_" + std::to_string(GetCurrentProcessId()) + "\\";
  int code = PrepareFolder(folder);
  if (code) {
    fprintf(stderr, "cannot prepare the module copy in %s\n", folder.c_str());
  } else {
    code = RunChild(folder, argc, argv);
  }
  // Comes after the child has ended, because Windows does not delete the file of a loaded module.
  // It also clears a folder that was only partly prepared.
  DeleteDirectoryTree(folder);
  return code;
}
