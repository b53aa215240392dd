// Channel trees hosted in a program's own tree control: cfgvault.dll loaded
// by name, a private channel folder, real files, registry and slapd.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "ncsheet_run.h"
#include "nctest_files.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"
#include "pxtest_watch.h"

namespace {

// Upper bound handed to the PumpUntil waits below. A wait that runs out does not fail by itself;
// the expectation after it does, so each wait needs one.
const DWORD kDeadline = 90000;
// Child window id of the tree. Drag repeats it in the notification it builds, as the control would
// put it there itself.
const int kTreeId = 100;

typedef int(WINAPI* THostCallback)(int code, void* record);

// Looks the export up by name on each call and casts it to T. The cast is unchecked, so the
// signature and the WINAPI convention written at the call must match the DLL's own.
template <class T>
T Bound(const char* name) {
  return reinterpret_cast<T>(nc::Proc(name));
}
// The kinds argument is a set of bits: 1 gives My Channels, 2 Shared Channels and 4 Network, so 7
// hangs all three under the parent and 3 just the first two. The image list argument is passed as
// 0.
int CreateTreeNode(HWND tree, HTREEITEM parent, int kinds, THostCallback callback) {
  return Bound<int(WINAPI*)(HWND, HTREEITEM, int, HIMAGELIST, THostCallback)>("NCCreateTreeNode")(tree, parent, kinds,
                                                                                                  0, callback);
}
// Takes the root item of one view, or TVI_ROOT to remove the views that are left.
int DestroyTreeNode(HTREEITEM item) { return Bound<int(WINAPI*)(HTREEITEM)>("NCDestroyTreeNode")(item); }
// Key 1 sorts by name and key 2 by write time; order 1 turns the direction round. Folders stay
// ahead of channels either way.
int SortTree(int key, int order) { return Bound<int(WINAPI*)(int, int)>("NCSortTree")(key, order); }
int GetFreeValue() { return Bound<int(WINAPI*)()>("NCGetFreeValue")(); }
int ClearLdapConfig(int root) { return Bound<int(WINAPI*)(int)>("NCClearLdapConfig")(root); }
int AddLdapConfig(int root, const char* s, const char* p, const char* b) {
  return Bound<int(WINAPI*)(int, const char*, const char*, const char*)>("NCAddLdapConfig")(root, s, p, b);
}
// One size serves all three buffers, so they must be equally large. A zero result means there is
// no entry n, which is how the callers find the end of the list.
int GetLdapConfigEx(HKEY root, char* s, char* p, char* b, unsigned* size, int n) {
  return Bound<int(WINAPI*)(HKEY, char*, char*, char*, unsigned*, int)>("NCGetLdapConfigEx")(root, s, p, b, size, n);
}

// The port of the test directory server ("" when the run started none).
std::string ServerPort() {
  // The buffer starts empty, so an unset variable comes back as "" and the network tests can
  // report it.
  char value[64] = "";
  GetEnvironmentVariableA("TELLARC_TEST_LDAP_PORT", value, sizeof value);
  return value;
}

// ------------------------------------------------- what the host sees

struct THostEvent {
  // A copy of what one callback was given, with the strings and menu texts taken out, so that a
  // test can look at it after the menu is closed and the call has returned.
  int code;
  DWORD size, menuKind, command, flags;
  std::string name, path;
  std::vector<std::string> entries;  // code 1: the menu's texts, "-" grayed marked "~"
  DWORD positions[6];
};
// Appended to by HostCallback and cleared by a test just before the action it looks at, so that an
// earlier event cannot pass for the new one. Clearing or adding makes pointers from LastEvent
// invalid.
std::vector<THostEvent> events;
// Zero means that the host handles nothing, so a command numbered 0 cannot be claimed this way. A
// test that sets it must put it back to 0, as it outlives the test.
int answerCommand = 0;  // code 2 with this command is handled by the host

// Timer procedure of a timer without a window. It kills its own timer first, as a Windows timer
// would otherwise repeat, and then ends the menu if the Escape key has not done so.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(0, id);
  EndMenu();
}

// Reads the record as 32-bit words. The two string pointers sit in words 15 and 16, at bytes 60
// and 64, so each must fit in four bytes: the layout holds in a 32-bit build.
int WINAPI HostCallback(int code, void* data) {
  const DWORD* r = static_cast<const DWORD*>(data);
  THostEvent e = {};
  e.code = code;
  e.size = r[0];
  e.menuKind = r[2];
  e.command = r[13];
  e.flags = r[14];
  // A null name or path is stored as "", since building a std::string from a null pointer is
  // undefined.
  e.name = *(const char* const*)(r + 15) ? *(const char* const*)(r + 15) : "";
  e.path = *(const char* const*)(r + 16) ? *(const char* const*)(r + 16) : "";
  for (int i = 0; i < 6; ++i) e.positions[i] = r[3 + i];
  if (code == 1) {
    // For code 1 the second word is the handle of the menu about to be shown, so the entries are
    // read before the user could see them.
    HMENU menu = (HMENU)(UINT_PTR)r[1];
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[128] = "";
      GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
      UINT state = GetMenuState(menu, i, MF_BYPOSITION);
      // For a submenu GetMenuState puts the number of items in the high byte, where MF_SEPARATOR
      // is also a bit. A submenu of 8 items gives 0x0800, the same value, so MF_POPUP has to be
      // ruled out.
      bool separator = (state & MF_SEPARATOR) && !(state & MF_POPUP);
      std::string entry = separator ? "-" : text;
      if ((state & MF_GRAYED) && !separator) entry = "~" + entry;
      e.entries.push_back(entry);
    }
    // The menu loop reads this thread's keys, whichever window they are for.
    PostMessageA(GetFocus() ? GetFocus() : GetActiveWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
    // Second way out, in case the Escape key does not reach the menu. Without an end to the menu
    // loop the SendMessage in THost::ContextMenu would not return.
    SetTimer(0, 0, 50, CloseMenu);
  }
  events.push_back(e);
  // Nonzero tells the caller that the host has dealt with the command. Other codes get 0 even when
  // their command word happens to match.
  return code == 2 && (int)e.command == answerCommand && answerCommand != 0;
}

// Records nothing. If it were called in place of HostCallback, the event list would stay empty and
// the test would notice.
int WINAPI OtherCallback(int, void*) { return 0; }

// Searches from the newest event back and returns null when there is none with this code. The
// pointer leads into the events vector and is good until that changes.
const THostEvent* LastEvent(int code) {
  for (auto i = events.rbegin(); i != events.rend(); ++i)
    if (i->code == code) return &*i;
  return 0;
}

TTestHangWatch watchdog;

// ------------------------------------------------------ the host window

int hostContextMenus = 0;

// Counts the context menu requests that come up to the frame. The default handling of a child
// window passes WM_CONTEXTMENU on to its parent, so a request that the tree leaves alone ends
// here.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CONTEXTMENU) {
    ++hostContextMenus;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

struct THost {
  HWND frame = 0, tree = 0;
  HTREEITEM hostItem = 0;
  HIMAGELIST images = 0;

  // Builds a new frame and tree for each test. From the second THost on, RegisterClassA fails
  // because the class exists already, and CreateWindowA uses the one registered before.
  // TVS_EDITLABELS is needed for the rename steps, which open the label editor.
  THost() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(0);
    wc.lpszClassName = "TreeHostTest";
    RegisterClassA(&wc);
    frame = CreateWindowA("TreeHostTest", "Tree host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 2000, 0, 0,
                          GetModuleHandleA(0), 0);
    tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT |
                                                 TVS_EDITLABELS | TVS_SHOWSELALWAYS,
                           0, 0, 400, 2000, frame, (HMENU)(UINT_PTR)kTreeId, GetModuleHandleA(0), 0);
    images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 8, 8);
    for (int i = 0; i < 5; ++i) ImageList_AddIcon(images, LoadIcon(0, IDI_APPLICATION));
    TreeView_SetImageList(tree, images, TVSIL_NORMAL);
    TVINSERTSTRUCTA insert = {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>("Host item");
    hostItem = TreeView_InsertItem(tree, &insert);
  }
  // The views go first, while the tree and frame they are attached to still exist; the last pump
  // lets messages left over from the windows run before the next test.
  ~THost() {
    DestroyTreeNode(TVI_ROOT);
    DestroyWindow(frame);
    PumpPending();
  }

  // Returns "" when the item cannot be read, and cuts a text longer than 511 characters.
  std::string Text(HTREEITEM item) {
    char text[512] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    TreeView_GetItem(tree, &tv);
    return text;
  }
  // Direct children in the order shown, so a comparison with Names checks the sorting as well.
  // TVI_ROOT gives the top level.
  std::vector<std::string> Children(HTREEITEM item) {
    std::vector<std::string> names;
    for (HTREEITEM c = TreeView_GetChild(tree, item); c; c = TreeView_GetNextSibling(tree, c)) names.push_back(Text(c));
    return names;
  }
  // First child with exactly this text, case included, or null. Tests look items up again after an
  // operation that may have rebuilt part of the tree, rather than keep an old handle.
  HTREEITEM Child(HTREEITEM item, const std::string& name) {
    for (HTREEITEM c = TreeView_GetChild(tree, item); c; c = TreeView_GetNextSibling(tree, c))
      if (Text(c) == name) return c;
    return 0;
  }
  HTREEITEM Root(const std::string& name) { return Child(TVI_ROOT, name); }
  // Pumps messages while it looks, so that changes which reach the tree through this thread's
  // queue can be carried out. Returns null when the deadline passes.
  HTREEITEM WaitChild(HTREEITEM item, const std::string& name) {
    HTREEITEM found = 0;
    PumpUntil([&] { return (found = Child(item, name)) != 0; }, kDeadline);
    return found;
  }
  bool WaitGone(HTREEITEM item, const std::string& name) {
    return PumpUntil([&] { return Child(item, name) == 0; }, kDeadline);
  }
  void Expand(HTREEITEM item) {
    TreeView_Expand(tree, item, TVE_EXPAND);
    PumpPending();
  }
  // Scrolls as well as selects, because Center needs the item to be visible.
  void Select(HTREEITEM item) {
    TreeView_SelectItem(tree, item);
    TreeView_EnsureVisible(tree, item);
  }
  // Sent to the tree itself, not to the frame, as the channel code handles it in the window
  // procedure it has put on the tree. When the command opens a modal window, this returns after
  // that window has closed.
  void Command(int id) {
    SendMessageA(tree, WM_COMMAND, id, 0);
    PumpPending();
  }
  void Key(UINT key) {
    SendMessageA(tree, WM_KEYDOWN, key, 0);
    PumpPending();
  }
  // Middle of the item's text in client coordinates. TreeView_GetItemRect fills the rectangle just
  // for a visible item, so callers scroll to it first.
  POINT Center(HTREEITEM item) {
    RECT r = {};
    TreeView_GetItemRect(tree, item, &r, TRUE);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The context menu of the selected item, as the keyboard asks for it.
  void ContextMenu(HTREEITEM item) {
    Select(item);
    POINT p = Center(item);
    // WM_CONTEXTMENU carries screen coordinates, unlike the mouse messages in Drag, which take
    // client ones.
    ClientToScreen(tree, &p);
    SendMessageA(tree, WM_CONTEXTMENU, (WPARAM)tree, MAKELPARAM(p.x, p.y));
    PumpPending();
  }
  // A drag from one item to another through the tree's own notifications
  // and mouse messages; each point is taken once the tree has scrolled.
  void Drag(HTREEITEM from, HTREEITEM to) {
    Select(from);
    NMTREEVIEWA nm = {};
    nm.hdr.hwndFrom = tree;
    nm.hdr.idFrom = kTreeId;
    nm.hdr.code = TVN_BEGINDRAGA;
    nm.itemNew.hItem = from;
    nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
    TreeView_GetItem(tree, &nm.itemNew);
    nm.ptDrag = Center(from);
    // The notification goes to the frame, where a tree view sends its own. The channel code also
    // replaces the frame's window procedure and sees it there.
    SendMessageA(frame, WM_NOTIFY, kTreeId, (LPARAM)&nm);
    TreeView_EnsureVisible(tree, to);
    POINT p = Center(to);
    SendMessageA(tree, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    // The first move may have scrolled the tree, which would leave the old point over another
    // item. The target is measured again, and the button is released on the new point.
    TreeView_EnsureVisible(tree, to);
    p = Center(to);
    SendMessageA(tree, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    SendMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    PumpPending();
  }
};

// ------------------------------------------- the program's own settings

const char kChnFiles[] = "Software\\Norvalis\\Orvel Kit\\ChnFiles";
const char kGatewayHost[] = "127.1";

struct TSavedLdap {
  std::string s, p, b;
};

// Holds the settings lock for the whole program: the channel folder and
// the user's directory server list point at this program's own.
class TTreeHostEnvironment : public ::testing::Environment {
 public:
  // The order matters: the lock is taken before anything is read, the old values are saved before
  // they are replaced, and NCStartup runs once the folder and server list are this program's own.
  void SetUp() override {
    lock = new TTestLock("pxtest-nc-registry");
    ASSERT_TRUE(lock->Held());
    folder = NewFolder("treehost");
    HKEY h;
    RegCreateKeyExA(HKEY_CURRENT_USER, kChnFiles, 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0);
    char value[2048] = "";
    DWORD bytes = sizeof value - 1;
    // Keeps the type and the raw bytes, with the terminator if one was stored, so that TearDown
    // can write back the same value. A missing value is remembered too, as it has to be deleted
    // again and not left empty.
    hadChnFiles = RegQueryValueExA(h, 0, 0, &chnType, (BYTE*)value, &bytes) == ERROR_SUCCESS;
    savedChnFiles.assign(value, bytes);
    RegSetValueExA(h, 0, 0, REG_SZ, (const BYTE*)folder.c_str(), (DWORD)folder.size() + 1);
    RegCloseKey(h);

    // Copies entries from index 0 up to the first one that does not exist. This has to be finished
    // before the list is cleared below.
    for (int i = 0;; ++i) {
      char s[2048] = "", p[2048] = "", b[2048] = "";
      unsigned size = sizeof s - 1;
      if (!GetLdapConfigEx(HKEY_CURRENT_USER, s, p, b, &size, i)) break;
      savedLdap.push_back({s, p, b});
    }
    ClearLdapConfig(1);
    port = ServerPort();
    // Without a port the list stays empty. The tests on files still run; the network tests stop at
    // their first assertion.
    if (!port.empty()) {
      AddLdapConfig(1, "127.0.0.1", port.c_str(), "ou=bremo,o=tellarc");
      // A gateway tree, under another spelling of the loopback address so
      // that its entry has a name of its own.
      AddLdapConfig(1, kGatewayHost, port.c_str(), "ou=marlix,o=tellarc");
    }
    // Remembered so that TearDown shuts down just what was started; the network tests also assert
    // it.
    started = nc::NCStartup(512, 0) == 1;
  }
  // Shuts the library down before the user's settings come back, and gives up the lock last, so
  // that another program waiting for it does not find them half restored.
  void TearDown() override {
    if (started) nc::NCShutDown();
    ClearLdapConfig(1);
    for (const TSavedLdap& e : savedLdap) AddLdapConfig(1, e.s.c_str(), e.p.c_str(), e.b.c_str());
    HKEY h;
    RegCreateKeyExA(HKEY_CURRENT_USER, kChnFiles, 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0);
    if (hadChnFiles)
      RegSetValueExA(h, 0, 0, chnType, (const BYTE*)savedChnFiles.data(), (DWORD)savedChnFiles.size());
    else
      RegDeleteValueA(h, 0);
    RegCloseKey(h);
    delete lock;
  }
  std::string folder, port, savedChnFiles;
  bool hadChnFiles = false, started = false;
  DWORD chnType = REG_SZ;
  std::vector<TSavedLdap> savedLdap;
  TTestLock* lock = 0;
};

// Runs before main. GoogleTest owns the object, calls SetUp before the first test and TearDown
// after the last; the pointer is kept so that tests can read the folder, the port and the start
// result.
TTreeHostEnvironment* environment =
    static_cast<TTreeHostEnvironment*>(::testing::AddGlobalTestEnvironment(new TTreeHostEnvironment));

// A fresh sub-folder of the program's channel folder for one test, which
// the test points the channel folder at.
std::string TestFolder(const char* stem) {
  std::string path = environment->folder + "\\" + stem;
  CreateDirectoryA(path.c_str(), 0);
  HKEY h;
  RegCreateKeyExA(HKEY_CURRENT_USER, kChnFiles, 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0);
  RegSetValueExA(h, 0, 0, REG_SZ, (const BYTE*)path.c_str(), (DWORD)path.size() + 1);
  RegCloseKey(h);
  return path;
}

// File times count units of 100 nanoseconds, so a day is 864,000,000,000 of them and three days
// ago is now less 2,592,000,000,000. The cast makes the product 64 bits wide; an int would
// overflow. Just the last write time is changed.
void SetWriteTime(const std::string& path, int daysAgo) {
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
  SYSTEMTIME now;
  GetSystemTime(&now);
  FILETIME t;
  SystemTimeToFileTime(&now, &t);
  ULARGE_INTEGER v = {{t.dwLowDateTime, t.dwHighDateTime}};
  v.QuadPart -= (ULONGLONG)daysAgo * 24 * 3600 * 10000000ULL;
  t.dwLowDateTime = v.LowPart;
  t.dwHighDateTime = v.HighPart;
  SetFileTime(file, 0, 0, &t);
  CloseHandle(file);
}

// The channel sheet's own OK button.
const int kSheetOk = 294;

// Answers the channel sheet from another thread: OK first, Cancel when it
// is still open five seconds later; message boxes get OK and are kept.
class TSheetAnswer {
 public:
  // The thread uses this object at once, so the event and the other members must be set before it
  // is created. Make the object before sending the command that opens the sheet, since that call
  // blocks until the sheet is closed.
  explicit TSheetAnswer(int first) : first(first) {
    stop = CreateEventA(0, TRUE, FALSE, 0);
    thread = CreateThread(0, 0, Main, this, 0, 0);
  }
  // Waits for the thread to end before the handles and the object go away, as the thread works on
  // both.
  ~TSheetAnswer() {
    SetEvent(stop);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(stop);
  }
  // Number of sheets seen: a window counts again just when its handle differs from that of the
  // last sheet.
  int sheets = 0;
  std::vector<std::string> boxes;

 private:
  // Called for each top-level window on every round. It returns TRUE throughout, so that one round
  // can deal with a sheet and a message box that is open over it.
  static BOOL CALLBACK Find(HWND window, LPARAM arg) {
    TSheetAnswer* self = (TSheetAnswer*)arg;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    // The sheet is recognised by a window property, not by its title, which may change with the
    // channel.
    if (GetPropA(window, "NCPropPtr")) {
      if (window != self->sheet) {
        self->sheet = window;
        self->since = GetTickCount();
        ++self->sheets;
        // Posted rather than sent, so that this thread is not held up while the sheet does its
        // work, which may open a message box that this same thread must answer.
        PostMessageA(window, WM_COMMAND, self->first, 0);
      } else if (GetTickCount() - self->since > 5000) {
        // Starts the five seconds again, so Cancel is repeated at that interval, not on every
        // round, while the sheet stays open.
        self->since = GetTickCount();
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
      }
      return TRUE;
    }
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    // The system's window class for dialogs, message boxes included. Other windows of the process,
    // such as the host frame, are left alone.
    if (lstrcmpA(cls, "#32770")) return TRUE;
    // A box may still be there on the next round, 50 milliseconds later, so the windows already
    // answered are remembered and each text is kept once.
    for (HWND done : self->handled)
      if (done == window) return TRUE;
    self->handled.push_back(window);
    self->boxes.push_back(StoredWindowText(window));
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  // The wait on the stop event is also the pause between rounds, so the destructor does not have
  // to sit out a sleep.
  static DWORD WINAPI Main(void* arg) {
    TSheetAnswer* self = (TSheetAnswer*)arg;
    while (WaitForSingleObject(self->stop, 50) == WAIT_TIMEOUT) EnumWindows(Find, (LPARAM)self);
    return 0;
  }
  int first;
  HWND sheet = 0;
  DWORD since = 0;
  std::vector<HWND> handled;
  HANDLE stop, thread;
};

std::vector<std::string> Names(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// What the channel sheet's page providers are given while a test arms the
// recorder: the channel shown, read as the sheet comes up, which then ends.
struct TShownChannel {
  bool armed = false;
  int sheets = 0;
  std::string name, browser;
};
TShownChannel shown;

// The size passed is one less than the buffer, which was zeroed, so the text is terminated even
// when it fills all the room.
std::string TextProp(NCHANNEL channel, const GUID& guid, unsigned index) {
  char text[4096] = "";
  nc::NCGetProp(channel, &guid, index, text, sizeof text - 1);
  return text;
}

// Stays registered for the rest of the process, so it does nothing unless a test has armed it. The
// Cancel is posted, which lets this callback return before the sheet begins to close.
int WINAPI RecordShownChannel(NCHANNEL channel, HWND sheet) {
  if (!shown.armed) return 1;
  ++shown.sheets;
  shown.name = TextProp(channel, GUID_NC_NAME, 0);
  shown.browser = TextProp(channel, GUID_NC_BROWSER_DATA, 0);
  PostMessageA(sheet, WM_COMMAND, ncsheet::CANCEL, 0);
  return 1;
}

// A sheet the recorder never reached is cancelled rather than left waiting.
void CALLBACK CancelOpenSheet(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND sheet = ncsheet::OpenSheet()) PostMessageA(sheet, WM_COMMAND, ncsheet::CANCEL, 0);
}


}  // namespace

// First of all: the counter starts at 20000 in a process.
TEST(TreeHost, FreeValuesCountFrom20000) {
  // Holds as long as nothing in the process has drawn a value before, so the test depends on
  // running first and would fail in a shuffled run.
  EXPECT_EQ(20000, GetFreeValue());
  EXPECT_EQ(20001, GetFreeValue());
}

TEST(TreeHost, RootsFoldersAndSortOrders) {
  std::string dir = TestFolder("sorting");
  ASSERT_TRUE(WriteChannelFile(dir + "\\b.chn", "b"));
  ASSERT_TRUE(WriteChannelFile(dir + "\\A.chn", "A"));
  ASSERT_TRUE(WriteChannelFile(dir + "\\c.CHN", "c"));
  ASSERT_TRUE(WriteChannelFile(dir + "\\default.chn", "default"));
  ASSERT_TRUE(WriteBytes(dir + "\\notes.txt", "x"));
  CreateDirectoryA((dir + "\\zeta").c_str(), 0);
  CreateDirectoryA((dir + "\\.hidden").c_str(), 0);
  // The dates run against the alphabet: A is three days old and b one day, so sorting by name and
  // by time give different lists.
  SetWriteTime(dir + "\\A.chn", 3);
  SetWriteTime(dir + "\\b.chn", 1);

  THost host;
  // Saved before the views are made, to be compared once the last one is gone.
  WNDPROC treeProc = (WNDPROC)GetWindowLongPtrA(host.tree, GWLP_WNDPROC);
  WNDPROC frameProc = (WNDPROC)GetWindowLongPtrA(host.frame, GWLP_WNDPROC);
  ASSERT_EQ(1, CreateTreeNode(host.tree, TVI_ROOT, 7, HostCallback));
  EXPECT_EQ(Names({"Host item", "My Channels", "Shared Channels", "Network"}), host.Children(TVI_ROOT));
  EXPECT_NE(treeProc, (WNDPROC)GetWindowLongPtrA(host.tree, GWLP_WNDPROC));

  HTREEITEM mine = host.Root("My Channels");
  host.Expand(mine);
  // Four of the entries made above are missing on purpose: default.chn, notes.txt, the folder
  // .hidden, and c.CHN, whose extension is in capitals.
  EXPECT_EQ(Names({"zeta", "A", "b"}), host.Children(mine));
  ASSERT_EQ(1, SortTree(1, 1));
  EXPECT_EQ(Names({"zeta", "b", "A"}), host.Children(mine));
  // Order 0 puts the newest file first, so b, one day old, comes before A, three days old. Order 1
  // below gives the reverse.
  ASSERT_EQ(1, SortTree(2, 0));
  EXPECT_EQ(Names({"zeta", "b", "A"}), host.Children(mine));
  ASSERT_EQ(1, SortTree(2, 1));
  EXPECT_EQ(Names({"zeta", "A", "b"}), host.Children(mine));
  // Back to sorting by name, which the lists expected further down rely on.
  SortTree(1, 0);

  // A right click on the host's own item stays the host's.
  hostContextMenus = 0;
  events.clear();
  host.ContextMenu(host.hostItem);
  EXPECT_EQ(1, hostContextMenus);
  EXPECT_EQ(nullptr, LastEvent(1));

  // A second call keeps the first callback.
  ASSERT_EQ(1, CreateTreeNode(host.tree, TVI_ROOT, 1, OtherCallback));
  // The new view has the same text as the first, so it is told apart by its handle.
  HTREEITEM second = 0;
  for (HTREEITEM c = TreeView_GetChild(host.tree, TVI_ROOT); c; c = TreeView_GetNextSibling(host.tree, c))
    if (host.Text(c) == "My Channels" && c != mine) second = c;
  host.Select(host.Root("Shared Channels"));
  events.clear();
  host.Command(20005);
  ASSERT_NE(nullptr, LastEvent(2));
  EXPECT_EQ(20005u, LastEvent(2)->command);
  EXPECT_EQ(3u, LastEvent(2)->size);

  // Destroying one view leaves the others; the last one gives the windows back.
  if (second) {
    EXPECT_EQ(1, DestroyTreeNode(second));
    // The tree must still be subclassed here, because the other views go on using it.
    EXPECT_NE(treeProc, (WNDPROC)GetWindowLongPtrA(host.tree, GWLP_WNDPROC));
  }
  EXPECT_EQ(1, DestroyTreeNode(TVI_ROOT));
  EXPECT_EQ(Names({"Host item"}), host.Children(TVI_ROOT));
  EXPECT_EQ(treeProc, (WNDPROC)GetWindowLongPtrA(host.tree, GWLP_WNDPROC));
  EXPECT_EQ(frameProc, (WNDPROC)GetWindowLongPtrA(host.frame, GWLP_WNDPROC));
}

TEST(TreeHost, FilesChangedOnDiskReachTheTree) {
  std::string dir = TestFolder("monitor");
  ASSERT_TRUE(WriteChannelFile(dir + "\\first.chn", "first"));
  THost host;
  ASSERT_EQ(1, CreateTreeNode(host.tree, TVI_ROOT, 1, HostCallback));
  HTREEITEM mine = host.Root("My Channels");
  host.Expand(mine);
  ASSERT_EQ(Names({"first"}), host.Children(mine));

  ASSERT_TRUE(WriteChannelFile(dir + "\\added.chn", "added"));
  EXPECT_NE(nullptr, host.WaitChild(mine, "added"));
  ASSERT_TRUE(MoveFileA((dir + "\\added.chn").c_str(), (dir + "\\renamed.chn").c_str()));
  EXPECT_NE(nullptr, host.WaitChild(mine, "renamed"));
  EXPECT_TRUE(host.WaitGone(mine, "added"));
  ASSERT_TRUE(DeleteFileA((dir + "\\renamed.chn").c_str()));
  EXPECT_TRUE(host.WaitGone(mine, "renamed"));
  ASSERT_TRUE(CreateDirectoryA((dir + "\\later").c_str(), 0));
  EXPECT_NE(nullptr, host.WaitChild(mine, "later"));
  // Neither files of other kinds nor the default file are shown.
  ASSERT_TRUE(WriteBytes(dir + "\\other.txt", "x"));
  ASSERT_TRUE(WriteChannelFile(dir + "\\default.chn", "d"));
  // Written after the two files that must stay hidden, as a marker: once it shows up, the earlier
  // changes have had their chance to appear.
  ASSERT_TRUE(WriteChannelFile(dir + "\\last.chn", "last"));
  EXPECT_NE(nullptr, host.WaitChild(mine, "last"));
  // A file another reader still held when it was deleted stays on disk, and
  // in the tree, until that reader lets go.
  PumpUntil([&] { return host.Children(mine) == Names({"later", "first", "last"}); }, kDeadline);
  EXPECT_EQ(Names({"later", "first", "last"}), host.Children(mine));
}

TEST(TreeHost, ContextMenuCommandsEditChannelsOnDisk) {
  std::string dir = TestFolder("commands");
  ASSERT_TRUE(WriteChannelFile(dir + "\\A.chn", "A"));
  ASSERT_TRUE(WriteChannelFile(dir + "\\gone.chn", "gone"));
  CreateDirectoryA((dir + "\\box").c_str(), 0);
  THost host;
  ASSERT_EQ(1, CreateTreeNode(host.tree, TVI_ROOT, 3, HostCallback));
  HTREEITEM mine = host.Root("My Channels");
  host.Expand(mine);
  HTREEITEM a = host.Child(mine, "A");
  ASSERT_NE(nullptr, a);

  // The menu of a channel, as the host is shown it.
  events.clear();
  host.ContextMenu(a);
  const THostEvent* menu = LastEvent(1);
  ASSERT_NE(nullptr, menu);
  EXPECT_EQ(1u, menu->menuKind);
  EXPECT_EQ(Names({"&New", "C&lone", "-", "&Delete", "&Rename", "-", "&Properties"}), menu->entries);
  // Positions count the separators, so Delete is at 3 and Properties at 6.
  EXPECT_EQ((std::vector<DWORD>{0, 1, 0, 3, 4, 6}), std::vector<DWORD>(menu->positions, menu->positions + 6));
  EXPECT_EQ(dir + "\\A.chn", menu->path);
  EXPECT_EQ("A", menu->name);
  events.clear();
  host.ContextMenu(mine);
  ASSERT_NE(nullptr, LastEvent(1));
  EXPECT_EQ(Names({"&New", "~C&lone", "-", "~&Delete", "~&Rename", "-", "~&Properties"}), LastEvent(1)->entries);

  // New folders: the second one is numbered.
  host.Select(mine);
  host.Command(325);
  EXPECT_NE(nullptr, TreeView_GetEditControl(host.tree));
  // TRUE cancels the label edit. The folder is on disk before its name is edited, so it stays
  // under the name it was given.
  TreeView_EndEditLabelNow(host.tree, TRUE);
  host.Select(mine);
  host.Command(325);
  TreeView_EndEditLabelNow(host.tree, TRUE);
  EXPECT_TRUE(FileExists(dir + "\\New Folder"));
  EXPECT_TRUE(FileExists(dir + "\\New Folder (1)"));
  EXPECT_NE(nullptr, host.Child(mine, "New Folder (1)"));

  // Rename: a name without extension gets ".chn"; a separator is refused.
  a = host.Child(mine, "A");
  host.Select(a);
  HWND edit = TreeView_EditLabel(host.tree, a);
  ASSERT_NE(nullptr, edit);
  SetWindowTextA(edit, "bad\\name");
  // FALSE accepts the typed text, so it is the rename itself that has to refuse the separator.
  TreeView_EndEditLabelNow(host.tree, FALSE);
  PumpPending();
  EXPECT_TRUE(FileExists(dir + "\\A.chn"));
  edit = TreeView_EditLabel(host.tree, a);
  ASSERT_NE(nullptr, edit);
  SetWindowTextA(edit, "Alpha");
  TreeView_EndEditLabelNow(host.tree, FALSE);
  PumpPending();
  EXPECT_FALSE(FileExists(dir + "\\A.chn"));
  ASSERT_TRUE(FileExists(dir + "\\Alpha.chn"));
  {
    // The name and the path are also stored inside the channel file, so a rename has to rewrite
    // its contents and not just move it. The list read back belongs to the test, which deletes it.
    TPropList* list = ReadChannelFile(dir + "\\Alpha.chn");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ("Alpha", TextOf(*list, GUID_NC_NAME, 0));
    EXPECT_EQ(dir + "\\Alpha.chn", TextOf(*list, GUID_NC_CHANNEL_ID, NCPROP_FILENAME));
    delete list;
  }
  HTREEITEM alpha = host.WaitChild(mine, "Alpha");
  ASSERT_NE(nullptr, alpha);

  // Clone: a new file and the clone notice to the host.
  events.clear();
  host.Select(alpha);
  host.Command(336);
  const THostEvent* cloned = LastEvent(3);
  ASSERT_NE(nullptr, cloned);
  EXPECT_EQ(1u, cloned->size);
  EXPECT_EQ(dir + "\\Alpha (1).chn", cloned->path);
  EXPECT_TRUE(FileExists(dir + "\\Alpha (1).chn"));
  EXPECT_NE(nullptr, host.Child(mine, "Alpha (1)"));
  // A clone made through the export shows up in the view as well.
  char clonePath[MAX_PATH] = "";
  // The number 1 was taken by the clone above, so this one becomes Alpha (2).
  ASSERT_TRUE(nc::NCCloneChannelFile((dir + "\\Alpha.chn").c_str(), clonePath, 0));
  EXPECT_NE(nullptr, host.Child(mine, "Alpha (2)"));

  // Properties the host takes over.
  answerCommand = 5;
  events.clear();
  host.Select(alpha);
  host.Command(308);
  answerCommand = 0;
  ASSERT_NE(nullptr, LastEvent(2));
  EXPECT_EQ(5u, LastEvent(2)->command);

  // Delete: file and item go.
  HTREEITEM gone = host.Child(mine, "gone");
  ASSERT_NE(nullptr, gone);
  host.Select(gone);
  host.Key(VK_DELETE);
  EXPECT_FALSE(FileExists(dir + "\\gone.chn"));
  EXPECT_TRUE(host.WaitGone(mine, "gone"));

  // Drag a channel into a folder: the file moves.
  HTREEITEM box = host.Child(mine, "box");
  alpha = host.Child(mine, "Alpha (1)");
  ASSERT_NE(nullptr, box);
  ASSERT_NE(nullptr, alpha);
  host.Drag(alpha, box);
  EXPECT_TRUE(FileExists(dir + "\\box\\Alpha (1).chn"));
  EXPECT_FALSE(FileExists(dir + "\\Alpha (1).chn"));
  // Looked up again, as the move may have rebuilt the items and the old handle may no longer be
  // good.
  box = host.Child(mine, "box");
  EXPECT_NE(nullptr, host.WaitChild(box, "Alpha (1)"));
  EXPECT_TRUE(host.WaitGone(mine, "Alpha (1)"));

  // A channel in use is copied: the source stays.
  char identifier[2048];
  lstrcpynA(identifier, (dir + "\\Alpha.chn").c_str(), sizeof identifier);
  // Selecting the channel keeps it in use during the drag; it is released once the checks on the
  // copy are done.
  NCHANNEL held = nc::NCSelectChannelDirectly(identifier, 0);
  ASSERT_NE(nullptr, held);
  alpha = host.Child(mine, "Alpha");
  host.Drag(alpha, host.Child(mine, "box"));
  EXPECT_TRUE(FileExists(dir + "\\Alpha.chn"));
  EXPECT_TRUE(FileExists(dir + "\\box\\Alpha.chn"));
  EXPECT_NE(nullptr, host.Child(mine, "Alpha"));
  nc::NCDeselectChannel(held);

  // Shared Channels: no delete, no rename.
  HTREEITEM shared = host.Root("Shared Channels");
  host.Expand(shared);
  HTREEITEM sharedItem = host.Child(shared, "Alpha");
  ASSERT_NE(nullptr, sharedItem);
  host.Select(sharedItem);
  host.Key(VK_DELETE);
  EXPECT_TRUE(FileExists(dir + "\\Alpha.chn"));
  // A null edit control means that the tree was told not to begin editing the label.
  EXPECT_EQ(nullptr, TreeView_EditLabel(host.tree, sharedItem));
  events.clear();
  host.ContextMenu(sharedItem);
  ASSERT_NE(nullptr, LastEvent(1));
  EXPECT_EQ(2u, LastEvent(1)->menuKind);
  EXPECT_EQ(Names({"C&lone", "-", "&Properties"}), LastEvent(1)->entries);
}

TEST(TreeHost, NewChannelThroughThePropertySheet) {
  std::string dir = TestFolder("newchannel");
  THost host;
  ASSERT_EQ(1, CreateTreeNode(host.tree, TVI_ROOT, 1, HostCallback));
  HTREEITEM mine = host.Root("My Channels");
  host.Expand(mine);
  host.Select(mine);
  events.clear();
  {
    TSheetAnswer answer(kSheetOk);
    host.Command(326);
    EXPECT_EQ(1, answer.sheets);
    // The text after << is evaluated just when the check fails, and then there is at least one box
    // to index.
    EXPECT_TRUE(answer.boxes.empty()) << answer.boxes[0];
  }
  EXPECT_TRUE(FileExists(dir + "\\New Channel.chn"));
  EXPECT_NE(nullptr, host.Child(mine, "New Channel"));
  ASSERT_NE(nullptr, LastEvent(2));
  EXPECT_EQ(0u, LastEvent(2)->command);
  {
    TSheetAnswer answer(IDCANCEL);
    host.Select(mine);
    host.Command(326);
  }
  EXPECT_FALSE(FileExists(dir + "\\New Channel 1.chn"));
}

TEST(TreeHost, NetworkViewListsBrowsesAddsAndRemovesServers) {
  ASSERT_FALSE(ServerPort().empty()) << "TELLARC_TEST_LDAP_PORT is not set: no test directory server";
  ASSERT_TRUE(environment->started);
  std::string port = environment->port;
  THost host;
  ASSERT_EQ(1, CreateTreeNode(host.tree, TVI_ROOT, 4, HostCallback));
  HTREEITEM network = host.Root("Network");
  ASSERT_NE(nullptr, network);
  host.Expand(network);
  std::string entryName = "127.0.0.1:" + port;
  HTREEITEM server = host.Child(network, entryName);
  ASSERT_NE(nullptr, server) << ::testing::PrintToString(host.Children(network));

  // The server connects in the background: expanding is refused until then.
  PumpUntil([&] {
    host.Expand(server);
    return host.Child(server, "term1") != 0;
  }, kDeadline);
  HTREEITEM term = host.Child(server, "term1");
  ASSERT_NE(nullptr, term) << ::testing::PrintToString(host.Children(server));

  // Opening an element hands its identifier to the host.
  events.clear();
  host.Select(term);
  host.Key(VK_RETURN);
  const THostEvent* open = LastEvent(4);
  ASSERT_NE(nullptr, open);
  EXPECT_EQ(1u, open->size);
  // The identifier is the host, the port and the entry's distinguished name, joined by semicolons.
  EXPECT_EQ("127.0.0.1;" + port + ";cn=term1,ou=bremo,o=tellarc", open->path);
  events.clear();
  host.ContextMenu(term);
  ASSERT_NE(nullptr, LastEvent(1));
  EXPECT_EQ(5u, LastEvent(1)->menuKind);
  EXPECT_EQ(Names({"&Open...", "-", "&Properties"}), LastEvent(1)->entries);
  events.clear();
  host.ContextMenu(server);
  ASSERT_NE(nullptr, LastEvent(1));
  EXPECT_EQ(4u, LastEvent(1)->menuKind);
  EXPECT_EQ(Names({"&Delete", "-", "&Properties"}), LastEvent(1)->entries);
  events.clear();
  host.ContextMenu(network);
  ASSERT_NE(nullptr, LastEvent(1));
  EXPECT_EQ(3u, LastEvent(1)->menuKind);
  EXPECT_EQ(Names({"&Add server..."}), LastEvent(1)->entries);

  // Add a server through the dialog: entry and stored setting.
  {
    DialogAnswerer answer({{344, "", {{341, "localhost"}, {342, port}, {343, "ou=empty,o=tellarc"}}, {}}}, IDCANCEL,
                          "Directory server definition");
    host.Select(network);
    host.Command(338);
    EXPECT_EQ(1u, answer.Used());
  }
  HTREEITEM added = host.Child(network, "localhost:" + port);
  ASSERT_NE(nullptr, added) << ::testing::PrintToString(host.Children(network));
  // Reads the settings back through the export, not from the tree, so the test shows that a change
  // was stored as well as displayed.
  auto stored = [] {
    std::vector<std::string> list;
    for (int i = 0;; ++i) {
      char s[2048] = "", p[2048] = "", b[2048] = "";
      unsigned size = sizeof s - 1;
      if (!GetLdapConfigEx(HKEY_CURRENT_USER, s, p, b, &size, i)) break;
      list.push_back(std::string(s) + ":" + p + "/" + b);
    }
    return list;
  };
  EXPECT_EQ((std::vector<std::string>{"127.0.0.1:" + port + "/ou=bremo,o=tellarc",
                                      kGatewayHost + (":" + port) + "/ou=marlix,o=tellarc",
                                      "localhost:" + port + "/ou=empty,o=tellarc"}),
            stored());

  // Remove it again, after the confirmation.
  {
    DialogAnswerer answer({{IDYES, "", {}, {}}}, IDNO, "Confirm Server Delete");
    host.Select(added);
    host.Command(316);
    EXPECT_EQ(1u, answer.Used());
  }
  EXPECT_EQ(nullptr, host.Child(network, "localhost:" + port));
  EXPECT_EQ((std::vector<std::string>{"127.0.0.1:" + port + "/ou=bremo,o=tellarc",
                                      kGatewayHost + (":" + port) + "/ou=marlix,o=tellarc"}),
            stored());
  // Declined: nothing changes.
  {
    DialogAnswerer answer({{IDNO, "", {}, {}}}, IDNO, "Confirm Server Delete");
    host.Select(server);
    host.Command(316);
  }
  EXPECT_NE(nullptr, host.Child(network, entryName));
  EXPECT_EQ(2u, stored().size());
}

// Properties of a gateway port in the Network view: the channel is made
// from the port completed with its managed element's link and the linked
// element's settings, under the name the channel tree gives it; asking
// twice gives the same, as the item itself is left as it was.
TEST(TreeHost, NetworkViewPropertiesOfAGatewayPortShowTheLinkedElement) {
  ASSERT_FALSE(ServerPort().empty()) << "TELLARC_TEST_LDAP_PORT is not set: no test directory server";
  ASSERT_TRUE(environment->started);
  std::string port = environment->port;
  // A static, so the callback is registered once per process even if the test is repeated.
  static const bool registered = nc::NCRegisterCallBack(1, RecordShownChannel) == 1;
  ASSERT_TRUE(registered);
  THost host;
  ASSERT_EQ(1, CreateTreeNode(host.tree, TVI_ROOT, 4, HostCallback));
  HTREEITEM network = host.Root("Network");
  ASSERT_NE(nullptr, network);
  host.Expand(network);
  // A gateway server from the stored list (one added at run time keeps
  // no gateway mapping).
  HTREEITEM server = host.Child(network, kGatewayHost + (":" + port));
  ASSERT_NE(nullptr, server) << ::testing::PrintToString(host.Children(network));

  // The gateway root is the server entry's base: its elements are below.
  HTREEITEM element = 0;
  // The lambda expands the server again on each try and keeps the item it finds, since the
  // elements appear after the connection is made.
  PumpUntil([&] {
    host.Expand(server);
    return (element = host.Child(server, "me9")) != 0;
  }, kDeadline);
  ASSERT_NE(nullptr, element) << ::testing::PrintToString(host.Children(server));
  host.Expand(element);
  HTREEITEM gatewayPort = host.WaitChild(element, "port1");
  ASSERT_NE(nullptr, gatewayPort) << ::testing::PrintToString(host.Children(element));

  // Bounds the wait if the recorder does not close the sheet: the command runs a modal loop on
  // this thread, and that loop still delivers the timer.
  UINT_PTR guard = SetTimer(0, 0, 30000, CancelOpenSheet);
  for (int round = 0; round < 2; ++round) {
    // Clears what the round before recorded, so the second round cannot pass on old values.
    shown = TShownChannel();
    shown.armed = true;
    DialogAnswerer none({}, IDOK, "Error");
    host.Select(gatewayPort);
    host.Command(308);
    shown.armed = false;
    EXPECT_EQ(0u, none.Used()) << round;
    EXPECT_EQ(1, shown.sheets) << round;
    // The managed element's name and the port's name joined by a dot: me9 and port1.
    EXPECT_EQ("me9.port1", shown.name) << round;
    EXPECT_NE(std::string::npos, shown.browser.find("book=\"book7\"")) << round << ": " << shown.browser;
  }

  // A channel of a server that is not a gateway has no such settings: the
  // failure names the item, and no sheet opens.
  HTREEITEM plain = host.Child(network, "127.0.0.1:" + port);
  ASSERT_NE(nullptr, plain);
  HTREEITEM term = 0;
  PumpUntil([&] {
    host.Expand(plain);
    return (term = host.Child(plain, "term1")) != 0;
  }, kDeadline);
  ASSERT_NE(nullptr, term) << ::testing::PrintToString(host.Children(plain));
  shown = TShownChannel();
  shown.armed = true;
  {
    DialogAnswerer failure({{IDOK, "", {}, {}}}, IDOK, "Error");
    host.Select(term);
    host.Command(308);
    // Has to be an assertion, as the first text is read next and must exist.
    ASSERT_EQ(1u, failure.Used());
    EXPECT_EQ("Failed to read properties for search base:\n127.0.0.1;" + port + ";cn=term1,ou=bremo,o=tellarc",
              failure.Texts()[0]);
  }
  shown.armed = false;
  EXPECT_EQ(0, shown.sheets);
  // The timer belongs to the thread, not to a window, so it would go on firing in later tests.
  KillTimer(0, guard);
}
