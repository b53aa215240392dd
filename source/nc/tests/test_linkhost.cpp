// A host that is not built on the class library: a plain Win32 window with
// its own procedure and user data. It opens the naming module's property
// sheet through panelink32 (loaded by name) and through the module's own
// link code, twice each; the class library's objects exist while it needs
// them, its windows run through the right TheWndProc, and the host's
// window is left as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "ncsheet_run.h"
#include "nctest_files.h"
#include "pxapp.h"
#include "pxwnd.h"

namespace {

// The value is non-zero, so a link that clears the host's user data instead of restoring it shows
// up in the comparison with the saved state.
const LONG_PTR kHostData = 0x5A17C0DE;
const char kHostClass[] = "NcLinkTestHost";
const UINT kHostPing = WM_APP + 1;
// Differs from kHostPing because HostProc does not know this message and TProbeWin does not know
// the other, so an answer shows which code handled the ping.
const UINT kProbePing = WM_APP + 7;

// Runs on across tests and is not reset; ExpectHostAsBefore compares against the value just before
// its own ping.
int hostPings = 0;

// The answer is the new count, so it changes with each ping and a constant reply from another
// procedure cannot pass for it.
LRESULT CALLBACK HostProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kHostPing) return ++hostPings;
  return DefWindowProcA(wnd, message, wParam, lParam);
}

// A window of the class library, made while a host is linked.
class TProbeWin : public TWin {
 public:
  explicit TProbeWin(TWin* parent) : TWin("NcLinkTestProbe", parent, 7) {}
  ~TProbeWin() override { ++destroyed; }
  // The 77 placed in msg.result is what SendMessageA hands back to the tests. Other messages
  // return 0 with msg.result untouched.
  int Other(TMsg& msg) override {
    if (msg.message != kProbePing) return 0;
    msg.result = 77;
    return 1;
  }
  // A running total that is not reset: callers note it before making a probe and check the
  // difference, normally 1.
  static int destroyed;
};
int TProbeWin::destroyed = 0;

// The state of a host window that the link may touch.
struct THostState {
  LONG_PTR userData;
  LONG_PTR procedure;
  HANDLE helpHook;
  BOOL enabled;
  bool operator==(const THostState& o) const {
    return userData == o.userData && procedure == o.procedure && helpHook == o.helpHook && enabled == o.enabled;
  }
};

// GetPropA gives null when the property is absent, so a host without the hook compares equal only
// to another state without it.
THostState StateOf(HWND wnd) {
  return {GetWindowLongPtrA(wnd, GWLP_USERDATA), GetWindowLongPtrA(wnd, GWLP_WNDPROC), GetPropA(wnd, "PXHelpHook"),
          IsWindowEnabled(wnd)};
}

std::string Describe(const THostState& s) {
  char text[160];
  snprintf(text, sizeof text, "user data %#lx, procedure %#lx, PXHelpHook %p, enabled %d", (long)s.userData,
           (long)s.procedure, s.helpHook, (int)s.enabled);
  return text;
}

typedef TWin*(WINAPI* TLinkProc)(HINSTANCE, HWND);
typedef void(WINAPI* TUnlinkProc)();

// Members are initialised in declaration order, so module has to stay first: the three lookups
// below it use the handle.
struct TPanelink {
  HMODULE module = LoadLibraryA("panelink32.dll");
  TLinkProc link = (TLinkProc)GetProcAddress(module, "LinkPanelux");
  TUnlinkProc unlink = (TUnlinkProc)GetProcAddress(module, "UnlinkPanelux");
  WNDPROC wndProc = (WNDPROC)GetProcAddress(module, "TheWndProc");
};

// The library is loaded at the first call and not released, so the function pointers stay valid
// for the remaining tests in the process.
TPanelink& Panelink() {
  static TPanelink bound;
  return bound;
}

// Finds the DLL only if it is already loaded and takes no reference to it; a test must have used
// the module before calling this.
HMODULE Cfgvault() { return GetModuleHandleA("cfgvault.dll"); }

class LinkHost : public ::testing::Test {
 protected:
  // Runs for each test, so from the second one on RegisterClassA fails because the class exists;
  // its result is ignored and the first registration serves. The last check catches an application
  // object left behind by an earlier test.
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(0);
    wc.lpszClassName = kHostClass;
    RegisterClassA(&wc);
    host = NewHost("Host");
    ASSERT_TRUE(host != 0);
    before = StateOf(host);
    ASSERT_EQ(kHostData, before.userData);
    ASSERT_EQ(0, TApp::GetApp()) << "the program is not built on the class library";
  }
  void TearDown() override {
    // The channel goes before the fixture's members are destroyed, so it is released while its
    // directory object still exists.
    if (channel) nc::NCDeselectChannel(channel);
    for (HWND wnd : hosts)
      if (IsWindow(wnd)) DestroyWindow(wnd);
  }

  // The handle is recorded even when creation failed; TearDown skips it through IsWindow, and the
  // caller has to check it. Without WS_VISIBLE the window stays hidden.
  HWND NewHost(const char* title) {
    HWND wnd = CreateWindowExA(0, kHostClass, title, WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, 0, 0,
                               GetModuleHandleA(0), 0);
    if (wnd) SetWindowLongPtrA(wnd, GWLP_USERDATA, kHostData);
    hosts.push_back(wnd);
    return wnd;
  }

  // A failed ASSERT leaves only this helper, not the test that called it. The leading :: below is
  // needed because this method hides the global function of the same name.
  void OpenChannel() {
    directory.reset(new TChannelDirectory("nclink"));
    std::string path = directory->Path("Linked.chn");
    ASSERT_TRUE(WriteChannelFile(path, "Linked"));
    channel = ::OpenChannel(path);
    ASSERT_TRUE(channel != 0);
  }

  // The host's window is as it was and still answers through its own
  // procedure.
  void ExpectHostAsBefore(HWND wnd, const THostState& was) {
    // The state is read before the ping, so nothing the message does can influence the comparison.
    THostState now = StateOf(wnd);
    EXPECT_TRUE(now == was) << "now " << Describe(now) << "; before " << Describe(was);
    int pings = hostPings;
    EXPECT_EQ(pings + 1, (int)SendMessageA(wnd, kHostPing, 0, 0));
  }

  // What the class library looks like from inside the sheet, with the host
  // as its parent.
  struct TInside {
    // Separates a sheet that never came up from one that ran without an application object; both
    // leave the pointers null.
    bool ran = false;
    TApp* app = 0;
    WNDPROC appProc = 0;
    TWin* hostWin = 0;
    TWin* mainWin = 0;
    LONG_PTR userData = 0;
    bool helpHook = false;
    WNDPROC probeProc = 0;
    LRESULT probeAnswer = 0;
    int probeDeleted = 0;
  };

  // Opens the property sheet over the host; inside, makes a class-library
  // child of the host and destroys it again.
  TInside ShowSheet() {
    // The lambda fills this by reference while the sheet is up, because the link may be gone again
    // once Run returns. The values are copied out as pointers for comparison only; after the
    // module's own link they must not be dereferenced.
    TInside seen;
    int result = ncsheet::Run(nc::NCShowProperties, channel, 1, "Linked host",
                              [&](HWND sheet) {
                                seen.ran = true;
                                seen.app = TApp::GetApp();
                                seen.appProc = seen.app ? seen.app->GetWndProc() : 0;
                                seen.mainWin = seen.app ? seen.app->GetMainWin() : 0;
                                seen.hostWin = TWin::GetWin(host);
                                seen.userData = GetWindowLongPtrA(host, GWLP_USERDATA);
                                seen.helpHook = GetPropA(host, "PXHelpHook") != 0;
                                if (seen.hostWin) {
                                  int deleted = TProbeWin::destroyed;
                                  TProbeWin* probe = new TProbeWin(seen.hostWin);
                                  if (probe && probe->Create()) {
                                    // The procedure and the answer have to be read before
                                    // DestroyWindow, which also deletes the probe object; the
                                    // pointer is dead afterwards.
                                    seen.probeProc = (WNDPROC)GetWindowLongPtrA(probe->Handle(), GWLP_WNDPROC);
                                    seen.probeAnswer = SendMessageA(probe->Handle(), kProbePing, 0, 0);
                                    DestroyWindow(probe->Handle());
                                  }
                                  seen.probeDeleted = TProbeWin::destroyed - deleted;
                                }
                                // Cancelling ends the sheet, and the result expected for it below
                                // is 0.
                                ncsheet::Press(sheet, ncsheet::CANCEL);
                              },
                              host);
    EXPECT_EQ(0, result);
    EXPECT_TRUE(seen.ran) << "the sheet did not come up";
    return seen;
  }

  HWND host = 0;
  THostState before = {};
  std::vector<HWND> hosts;
  std::unique_ptr<TChannelDirectory> directory;
  NCHANNEL channel = 0;
};

}  // namespace

TEST_F(LinkHost, ExportsByNameAndOrdinal) {
  TPanelink& p = Panelink();
  ASSERT_TRUE(p.module != 0);
  EXPECT_TRUE(p.link && p.unlink && p.wndProc);
  // MAKEINTRESOURCEA passes an ordinal in place of a name. Equal addresses show that ordinals 1, 2
  // and 3 lead to the same functions as the names, so renumbering the exports breaks this test.
  EXPECT_EQ((FARPROC)p.link, GetProcAddress(p.module, MAKEINTRESOURCEA(1)));
  EXPECT_EQ((FARPROC)p.unlink, GetProcAddress(p.module, MAKEINTRESOURCEA(2)));
  EXPECT_EQ((FARPROC)p.wndProc, GetProcAddress(p.module, MAKEINTRESOURCEA(3)));
  // Has to come before Cfgvault(), which finds only a module already loaded.
  ASSERT_TRUE(nc::Proc("NCStartup") != 0);
  FARPROC own = GetProcAddress(Cfgvault(), "TheWndProc");
  EXPECT_TRUE(own != 0);
  EXPECT_EQ(own, GetProcAddress(Cfgvault(), MAKEINTRESOURCEA(18)));
  // Each module serves the windows of its own application object.
  EXPECT_NE(own, (FARPROC)p.wndProc);
}

TEST_F(LinkHost, TheModulesOwnLinkOpensTheSheetTwiceAndGivesTheWindowBack) {
  OpenChannel();
  WNDPROC own = (WNDPROC)GetProcAddress(Cfgvault(), "TheWndProc");
  ASSERT_TRUE(own != 0);
  // The second round starts from what the first one left, so an incomplete clean-up shows up there
  // as well as in the checks at the end of the first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TInside seen = ShowSheet();
    ASSERT_TRUE(seen.app != 0) << "no application object while the sheet ran";
    EXPECT_EQ(own, seen.appProc);
    ASSERT_TRUE(seen.hostWin != 0);
    // With no application object beforehand, the host becomes the main window of the one made for
    // the sheet, and its user data holds the TWin pointer until the sheet closes.
    EXPECT_EQ(seen.hostWin, seen.mainWin);
    EXPECT_EQ((LONG_PTR)seen.hostWin, seen.userData);
    EXPECT_TRUE(seen.helpHook);
    EXPECT_EQ(own, seen.probeProc);
    EXPECT_EQ(77, seen.probeAnswer);
    EXPECT_EQ(1, seen.probeDeleted);
    // Nothing of the link stays behind.
    EXPECT_EQ(0, TApp::GetApp());
    EXPECT_EQ(0, TWin::GetWin(host));
    ExpectHostAsBefore(host, before);
  }
}

TEST_F(LinkHost, PanelinkLoadedByNameOpensTheSheetTwiceAndGivesTheWindowBack) {
  OpenChannel();
  TPanelink& p = Panelink();
  ASSERT_TRUE(p.link && p.unlink && p.wndProc);
  // The link is made before the sheet opens, so both rounds must find this same object and
  // application and leave them in place; only unlink ends them.
  TWin* linked = p.link(GetModuleHandleA(0), host);
  ASSERT_TRUE(linked != 0);
  TApp* app = TApp::GetApp();
  ASSERT_TRUE(app != 0);
  EXPECT_EQ(p.wndProc, app->GetWndProc());
  EXPECT_EQ(linked, app->GetMainWin());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TInside seen = ShowSheet();
    // The module takes what the helper made and makes nothing of its own.
    EXPECT_EQ(app, seen.app);
    EXPECT_EQ(p.wndProc, seen.appProc);
    EXPECT_EQ(linked, seen.hostWin);
    EXPECT_EQ(p.wndProc, seen.probeProc);
    EXPECT_EQ(77, seen.probeAnswer);
    EXPECT_EQ(1, seen.probeDeleted);
    EXPECT_EQ(app, TApp::GetApp());
    EXPECT_EQ(linked, TWin::GetWin(host));
    EXPECT_TRUE(IsWindowEnabled(host));
  }
  p.unlink();
  EXPECT_EQ(0, TApp::GetApp());
  EXPECT_EQ(0, TWin::GetWin(host));
  ExpectHostAsBefore(host, before);
}

TEST_F(LinkHost, PanelinkKeepsOneObjectPerWindowAndTheFirstAsMain) {
  TPanelink& p = Panelink();
  ASSERT_TRUE(p.link && p.unlink);
  // A null window only makes the application object.
  EXPECT_EQ(0, p.link(GetModuleHandleA(0), 0));
  TApp* app = TApp::GetApp();
  ASSERT_TRUE(app != 0);
  EXPECT_EQ(0, app->GetMainWin());
  EXPECT_EQ(GetModuleHandleA(0), app->Handle());

  HWND second = NewHost("Second");
  // Must be taken before the window is linked, since linking changes the state it is compared
  // with.
  THostState secondBefore = StateOf(second);
  TWin* first = p.link(GetModuleHandleA(0), host);
  ASSERT_TRUE(first != 0);
  // Linking the same window again returns the existing object instead of making a second.
  EXPECT_EQ(first, p.link(GetModuleHandleA(0), host));
  EXPECT_EQ(first, app->GetMainWin());
  TWin* other = p.link(GetModuleHandleA(0), second);
  ASSERT_TRUE(other != 0);
  EXPECT_NE(first, other);
  EXPECT_EQ(first, app->GetMainWin());
  EXPECT_EQ(app, TApp::GetApp());
  EXPECT_EQ(0, p.link(GetModuleHandleA(0), 0));
  EXPECT_EQ(app, TApp::GetApp());

  // One call gives back both windows although host was linked twice, so links are not counted.
  p.unlink();
  EXPECT_EQ(0, TApp::GetApp());
  ExpectHostAsBefore(host, before);
  ExpectHostAsBefore(second, secondBefore);
  // A second unlink has nothing left to take back.
  p.unlink();
  EXPECT_EQ(0, TApp::GetApp());
}

TEST_F(LinkHost, PanelinkWindowProcedureServesTheLibrarysWindows) {
  TPanelink& p = Panelink();
  ASSERT_TRUE(p.link && p.unlink && p.wndProc);
  TWin* parent = p.link(GetModuleHandleA(0), host);
  ASSERT_TRUE(parent != 0);
  // A window without an object gets 0.
  HWND plain = NewHost("Plain");
  // The plain host carries kHostData in its user data, so a non-zero value there must not be
  // mistaken for an object pointer.
  EXPECT_EQ(0, p.wndProc(plain, kProbePing, 0, 0));

  int deleted = TProbeWin::destroyed;
  TProbeWin* probe = new TProbeWin(parent);
  ASSERT_TRUE(probe && probe->Create());
  // Kept separately because the probe object is gone once its window is destroyed.
  HWND wnd = probe->Handle();
  EXPECT_EQ(p.wndProc, (WNDPROC)GetWindowLongPtrA(wnd, GWLP_WNDPROC));
  EXPECT_EQ(1, probe->IsAutoDelete());
  EXPECT_EQ(77, SendMessageA(wnd, kProbePing, 0, 0));
  EXPECT_EQ(77, p.wndProc(wnd, kProbePing, 0, 0));
  // Destroying the window unbinds its object and deletes it.
  DestroyWindow(wnd);
  EXPECT_EQ(deleted + 1, TProbeWin::destroyed);
  p.unlink();
  ExpectHostAsBefore(host, before);
}

namespace {

// Stands for an application object the host made itself. Start is empty because the test needs
// only the object's presence, not a running program.
class TOtherApp final : public TApp {
 public:
  TOtherApp() : TApp(GetModuleHandleA(0), PxClientWndProc) {}
  void Start() override {}
};

}  // namespace

TEST_F(LinkHost, AnApplicationObjectMadeElsewhereStaysAndGetsNoMainWindow) {
  TPanelink& p = Panelink();
  ASSERT_TRUE(p.link && p.unlink);
  // Must exist before the link call, which otherwise makes its own application object with the
  // host as main window.
  std::unique_ptr<TOtherApp> other(new TOtherApp);
  TWin* linked = p.link(GetModuleHandleA(0), host);
  ASSERT_TRUE(linked != 0);
  EXPECT_EQ(other.get(), TApp::GetApp());
  EXPECT_EQ(0, other->GetMainWin());
  // Takes back the window object only; the application object belongs to the test and lasts until
  // reset.
  p.unlink();
  EXPECT_EQ(other.get(), TApp::GetApp());
  EXPECT_EQ(0, TWin::GetWin(host));
  ExpectHostAsBefore(host, before);
  other.reset();
  EXPECT_EQ(0, TApp::GetApp());
}
