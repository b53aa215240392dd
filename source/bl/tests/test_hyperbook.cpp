// The hypertext book viewer driver loaded by the browser library, talking
// DDE to the viewer stand-in in a separate process: the attributes a search
// tries, shared view windows, returned texts, starting the viewer and the
// requests it refuses. What the driver sent is read from the stand-in's log.
// Its page "Setup" is driven by messages inside the channel property sheet.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <shlwapi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ncsheet_run.h"
#include "shotsave.h"
#include "viewertest.h"

namespace {

const char Window[] = "Dtxwin";
const char Program[] = "hyperbook\\bin\\dtext.exe";
const char OwnKey[] = "Software\\Norvalis\\Tellarc Tools\\Hyperbook";
const char Collection[] = "C:\\coll\\";
// Answers of the stand-in's idmatch, by attribute; the others answer "0".
const char Matches[] = "codctw=0;cod ctw=01;opititle=-;aictw=;jptitle=1";

// RegSetValueA stores the text as the default value of a subkey called name, creating it if
// needed. Each setting is therefore a key of its own, which ReadValue opens the same way.
void SetValue(const char* name, const std::string& value) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, OwnKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                           nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueA(key, name, REG_SZ, value.c_str(), (DWORD)value.size()));
  RegCloseKey(key);
}

// The settings go first because RegDeleteKeyA does not remove a key that still has subkeys.
// Missing keys are ignored.
void DeleteSettings() {
  for (const char* name : {"Location", "Collection", "DefaultBook", "ShowTOC", "CloseBook"})
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(OwnKey) + "\\" + name).c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, OwnKey);
}

// A viewer installation of the test's own: the stand-in's folder copied,
// with or without its program.
struct TInstall {
  std::string folder;  // with its trailing backslash
  explicit TInstall(bool program) {
    // The process id keeps test programs that run at the same time apart.
    folder = TempFile(("hbview" + std::to_string(GetCurrentProcessId()) + "\\").c_str());
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "bin").c_str(), nullptr);
    CopyFileA((ViewerFolder() + "\\hyperbook\\bin\\hyperbook.ini").c_str(), (folder + "bin\\hyperbook.ini").c_str(),
              FALSE);
    // Without the program the folder looks like an installation that cannot be started; a test can
    // add it later.
    if (program) AddProgram();
  }
  // RemoveDirectoryA takes only empty folders, so files go first and the inner folder before the
  // outer.
  ~TInstall() {
    DeleteFileA((folder + "bin\\dtext.exe").c_str());
    DeleteFileA((folder + "bin\\hyperbook.ini").c_str());
    RemoveDirectoryA((folder + "bin").c_str());
    RemoveDirectoryA(folder.c_str());
  }
  bool AddProgram() const {
    return CopyFileA((ViewerFolder() + "\\" + Program).c_str(), (folder + "bin\\dtext.exe").c_str(), FALSE);
  }
};

class Hyperbook : public ViewerDriver {
 protected:
  void SetUp() override {
    ViewerDriver::SetUp();
    // Clears what an interrupted run may have left, so that only the two values below are set.
    DeleteSettings();
    SetValue("Collection", Collection);
    SetValue("DefaultBook", "Core");
    SetViewerEnvironment(nullptr);
    // A child process gets its copy of the environment when it is created, so this must precede
    // the start of a viewer.
    SetEnvironmentVariableA("DTEXT_MATCH", Matches);
  }
  void TearDown() override {
    CloseViewers(Window);
    DeleteSettings();
    // Null removes the variable, so later viewers do not inherit these answers.
    SetEnvironmentVariableA("DTEXT_MATCH", nullptr);
    ViewerDriver::TearDown();
  }
  // The topic names the same book and collection that SetUp stores, so a channel with default
  // settings can connect.
  bool StartDtext() { return StartViewer(Program, Window, log, true, "DTEXT", "BOOK(Core,C:\\coll\\)"); }
  // The scripts the stand-in got, from the index on.
  std::vector<std::string> Requests(size_t from = 0) const {
    std::vector<std::string> all = log.With("request "), out;
    // Drops the 8 characters of "request " and leaves the script alone.
    for (size_t i = from; i < all.size(); ++i) out.push_back(all[i].substr(8));
    return out;
  }
  TViewerLog log;
};

std::string Idmatch(const std::string& attribute, const std::string& text) {
  return "ebt-eval(\"idmatch(" + attribute + "," + text + ")\")";
}

// The search part is either empty or ends with its own comma, as it goes in directly before
// windowText. Window 0 is sent while the channel has no view window; later scripts carry the
// number the viewer gave.
std::string Open(long window, const std::string& search, const char* book = "Core") {
  return std::string("ebt-script(\"e-ebt-link,bookName=") + book + ",collection=" + Collection +
         ",windowId=" + std::to_string(window) + ",windowAction=activateWindow," + search + "windowText=" + book +
         " - fulltext,showtoc=yes\")";
}

TEST_F(Hyperbook, SearchesTryTheAttributesOfTheirCategory) {
  ASSERT_TRUE(StartDtext());
  struct Row {
    const char* what;
    DWORD options;
    DWORD category;
    const char* fault;
    // In the order they are asked. The search stops at the first match: category 14 gets "0" for
    // codctw, goes on and stops at "01" for cod ctw.
    std::vector<const char*> tried;
    // Null together with error 0 means that the book is opened without a search part, as for
    // category 13.
    const char* found;  // the attribute of the search part, or null
    // 2 when no tried attribute matched, which includes an empty answer; 1 when the viewer gave no
    // answer at all.
    DWORD error;
  } rows[] = {
      {"category 0", 0, 0, nullptr,
       {"podtitle", "pod title", "pftlist", "pftype", "pprms", "pprmeter"}, nullptr, 2},
      {"category 8, a fault code left out", 0, 8, "F12",
       {"podtitle", "pod title", "pftlist", "pftype", "pprms", "pprmeter"}, nullptr, 2},
      {"category 14: \"0\" goes on, \"01\" matches", 0, 14, nullptr, {"codctw", "cod ctw"}, "cod ctw", 0},
      {"category 7 with a fault code", 0, 7, "F12", {"cftype", "ftype ftype"}, nullptr, 2},
      {"category 6: no answer", 0, 6, nullptr, {"opititle"}, nullptr, 1},
      {"category 10: an empty answer", 0, 10, nullptr, {"aictw"}, nullptr, 2},
      {"category 11: the first matches", 0, 11, nullptr, {"jptitle"}, "jptitle", 0},
      {"category 13: no attributes, the book opened", 0, 13, nullptr, {}, nullptr, 0},
      {"option word 3", 3, 8, nullptr, {"id"}, nullptr, 2},
      {"option word 3, category 7 with a fault code", 3, 7, "F12", {"id"}, nullptr, 2},
  };
  // One channel per option word; each opens a view window as it starts on
  // the running viewer, numbered by the viewer from 101.
  std::unique_ptr<TChannel> c;
  // Differs from the option word of every row, so the first row creates a channel.
  DWORD options = ~0u;
  long window = 100;
  for (const Row& row : rows) {
    if (row.options != options) {
      // Ends the old channel first; the next line alone would build the new one before destroying
      // the old.
      c.reset();
      c.reset(new TChannel("hyperbook.brs"));
      options = row.options;
      // 11 DWORDs are the 44 bytes given as the size in the first; the option word is the second
      // and the rest stay 0.
      DWORD target[11] = {44, options};
      NCSetProp(c->channel, &GUID_NC_TARGET_SETTINGS, 0, target, sizeof target);
      ASSERT_EQ(1, c->Start()) << row.what;
      ASSERT_EQ(0u, c->Error()) << row.what << "\n" << log.Text();
      // Each new channel gets the viewer's next number: 101 for option word 0, then 102 for option
      // word 3.
      ++window;
    }
    // Taken after the channel has started, so the script that opened its window is not counted for
    // the row.
    size_t from = log.With("request ").size();
    BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP", row.fault, nullptr, row.category};
    EXPECT_EQ(row.error == 0, Library().Request(c->channel, &request, 0) == 1) << row.what;
    EXPECT_EQ(row.error, c->Error()) << row.what;
    // A fault code is joined to the word with a blank for category 7 only; category 8 searches for
    // "ALLIP" although it is given "F12".
    std::string text = row.category == 7 && row.fault ? "ALLIP F12" : "ALLIP";
    std::vector<std::string> expected;
    // One idmatch script per attribute, then a single opening script if the search succeeded, and
    // nothing more.
    for (const char* attribute : row.tried) expected.push_back(Idmatch(attribute, text));
    if (row.error == 0) {
      std::string search =
          row.found ? std::string("access=container,attribute=") + row.found + ",searchString=" + text + "," : "";
      expected.push_back(Open(window, search));
    }
    EXPECT_EQ(expected, Requests(from)) << row.what << "\n" << log.Text();
  }
}

TEST_F(Hyperbook, ChannelsOnOneBookShareTheViewWindowUntilTheLastEnds) {
  ASSERT_TRUE(StartDtext());
  // Counts the scripts that close window 101.
  auto closes = [&] { return log.With("request ebt-script(\"e-ebt-link,bookName=Core,collection=C:\\coll\\,"
                                      "windowId=101,windowAction=closeWindow\")").size(); };
  size_t disconnects = 0;
  {
    // Declared outside the inner block so that it outlives the channel that opened the window.
    TChannel second("hyperbook.brs");
    {
      TChannel first("hyperbook.brs");
      ASSERT_EQ(1, first.Start());
      ASSERT_EQ(1, second.Start());
      // The first channel opens with window 0 and the viewer numbers it 101; the second one
      // activates 101 instead of opening another.
      EXPECT_EQ((std::vector<std::string>{Open(0, ""), Open(101, "")}), Requests()) << log.Text();
      BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP", nullptr, nullptr, 11};
      EXPECT_EQ(1, Library().Request(second.channel, &request, 0));
      EXPECT_EQ(Open(101, "access=container,attribute=jptitle,searchString=ALLIP,"), Requests().back());
      // Counted just before the first channel ends, so that its own disconnect can be waited for.
      disconnects = log.With("disconnect").size();
    }
    // The first one's end leaves the window to the second.
    EXPECT_EQ(0u, closes()) << log.Text();
    // The viewer logs from another process, so the entry may come a little later. It shows that
    // the first channel did leave its conversation.
    EXPECT_TRUE(log.WaitForCount("disconnect", disconnects + 1));
  }
  // The second channel was the last user of the window, so its end sends the one close.
  EXPECT_EQ(1u, closes()) << log.Text();
}

TEST_F(Hyperbook, OnlyAReturnedTextWithASemicolonIsHandedOn) {
  ASSERT_TRUE(StartDtext());
  TChannel c("hyperbook.brs");
  ASSERT_EQ(1, c.Start());
  HWND viewer = FindWindowA(Window, nullptr);
  ASSERT_NE(nullptr, viewer);
  struct Row {
    const char* given;  // window id and text
    // A text for window 205 is not even asked for, because the channel's own window is 101.
    bool asked;  // the driver fetched the text
    const char* handed;  // what the owner got, or null
  } rows[] = {
      {"101,ALLIP;1", true, "ALLIP;1"},
      {"101,no separator", true, nullptr},
      {"205,other;window", false, nullptr},
  };
  // The script with which the driver fetches a returned text; it names the channel's book,
  // collection and window.
  const std::string returnData = "ebt-script(\"e-ebt-eval,bookName=Core,collection=C:\\coll\\,windowId=101,returnData\")";
  for (const Row& row : rows) {
    size_t asked = log.With("request " + returnData).size(), handed = c.data.size();
    std::string text = std::string("ReturnData=") + row.given;
    // The size includes the NUL. WM_COPYDATA carries the bytes into the viewer's process and must
    // be sent, not posted.
    COPYDATASTRUCT copy = {0, (DWORD)text.size() + 1, (void*)text.c_str()};
    ASSERT_TRUE(SendMessageA(viewer, WM_COPYDATA, 0, (LPARAM)&copy)) << row.given;
    if (row.asked) {
      ASSERT_TRUE(log.WaitForCount("request " + returnData, asked + 1)) << row.given;
    }
    // Long enough for a wrongly handed text to arrive.
    Pump(500);
    // The exact count also rules out a text being fetched twice.
    EXPECT_EQ(asked + (row.asked ? 1 : 0), log.With("request " + returnData).size()) << row.given;
    // "no separator" is fetched but dropped, as only a text with a semicolon reaches the owner.
    ASSERT_EQ(handed + (row.handed ? 1 : 0), c.data.size()) << row.given;
    if (row.handed) {
      EXPECT_EQ(row.handed, c.data.back());
    }
  }
}

TEST_F(Hyperbook, StartingTheViewerForActivationAndForARequest) {
  TInstall install(false);
  SetValue("Location", install.folder);
  SetViewerEnvironment(nullptr, nullptr, "1500");
  {
    // No program at the location: nothing to start.
    TChannel c("hyperbook.brs");
    // Starting the channel succeeds although no viewer can be started; only the last error, 4,
    // tells of it.
    ASSERT_EQ(1, c.Start());
    EXPECT_EQ(4u, c.Error());
    // An explicit activation, unlike the start, fails with that error.
    EXPECT_EQ(0, Library().Activate(c.channel, 0));
    EXPECT_EQ(4u, c.Error());
    // Installed now: a request starts the viewer and waits for it.
    ASSERT_TRUE(install.AddProgram());
    // The same channel is used again, so the earlier failure must not keep it from starting the
    // viewer now.
    BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP", nullptr, nullptr, 11};
    // The time-out leaves room for the program to start; requests to a running viewer pass 0.
    EXPECT_EQ(1, Library().Request(c.channel, &request, 30000)) << c.Error() << "\n" << log.Text();
    EXPECT_EQ(1u, log.With("start").size());
    EXPECT_TRUE(log.Has("connect BOOK(Core,C:\\coll\\)"));
    // There is no view window yet, so the search itself opens one with window 0, without a plain
    // opening before it.
    EXPECT_EQ((std::vector<std::string>{Idmatch("jptitle", "ALLIP"),
                                        Open(0, "access=container,attribute=jptitle,searchString=ALLIP,")}),
              Requests());
  }
  // Ends this viewer and empties the log, so the start counted below is the next channel's own.
  CloseViewers(Window);
  log.Clear();
  {
    // Activation type 3 when a channel starts.
    TChannel c("hyperbook.brs");
    ASSERT_EQ(1, c.Start());
    EXPECT_EQ(0u, c.Error());
    // The new process writes its log in its own time, so the entry is waited for before the starts
    // are counted.
    ASSERT_TRUE(log.WaitFor("registered")) << log.Text();
    EXPECT_EQ(1u, log.With("start").size());
  }
}

// The viewer ends while this thread is busy, so that its notices are read
// only once it is gone; the next viewer, started by the test or by the
// request, is the one the channel reaches, with a view window of its own.
TEST_F(Hyperbook, AViewerThatEndedUnseenIsFollowedByTheNext) {
  TInstall install(true);
  SetValue("Location", install.folder);
  // First the test starts the next viewer, then the request has to.
  for (bool startedHere : {true, false}) {
    log.Clear();
    ASSERT_TRUE(StartDtext());
    TChannel c("hyperbook.brs");
    ASSERT_EQ(1, c.Start());
    BrowserRequestRecord first = {sizeof first, 0, nullptr, "ALLIP", nullptr, nullptr, 11};
    ASSERT_EQ(1, Library().Request(c.channel, &first, 0)) << c.Error();
    // Shows that the channel worked with the first viewer and so holds a conversation and a window
    // that are about to become stale.
    ASSERT_NE(std::string::npos, Requests().back().find("searchString=ALLIP,")) << log.Text();
    ASSERT_TRUE(EndViewerUnseen(Window));
    if (startedHere) ASSERT_TRUE(StartDtext());
    // Counted after the test's own second start, so only a start made by the request adds to it.
    size_t starts = log.With("start").size(), sent = Requests().size();
    BrowserRequestRecord request = {sizeof request, 0, nullptr, "RLCRP", nullptr, nullptr, 11};
    // With a viewer already running no waiting time is given; otherwise the request needs time to
    // start one.
    EXPECT_EQ(1, Library().Request(c.channel, &request, startedHere ? 0 : 30000)) << startedHere << " " << c.Error();
    // Two scripts are due: the attribute question and the opening of the book.
    ASSERT_TRUE(PumpUntil([&] { return Requests().size() >= sent + 2; }, 20000)) << startedHere << "\n" << log.Text();
    // Window 0, because the old number ended with the viewer that gave it.
    EXPECT_EQ(Open(0, "access=container,attribute=jptitle,searchString=RLCRP,"), Requests().back()) << startedHere;
    // The request starts one viewer when none runs and none when the test has started one.
    EXPECT_EQ(starts + (startedHere ? 0 : 1), log.With("start").size()) << startedHere;
    CloseViewers(Window);
  }
}

TEST_F(Hyperbook, RefusedRequests) {
  ASSERT_TRUE(StartDtext());
  TChannel c("hyperbook.brs");
  ASSERT_EQ(1, c.Start());
  // The rows share one channel and depend on their order, because the book of one row carries over
  // to the next.
  struct Row {
    const char* what;
    const char* book;
    const char* word;
    const char* fault;
    // 8 for a character that would break the script's quoting or brackets, refused before anything
    // is sent; 10 for a book the viewer refuses.
    DWORD error;
    // The refused "Co)re" has not replaced the book, since the fourth row still closes the window
    // of Core. The last row sends nothing, as no window is left to close.
    std::vector<std::string> sent;
  } rows[] = {
      {"a quote in the word", nullptr, "AL\"LIP", nullptr, 8, {}},
      {"a bracket in the book", "Co)re", "ALLIP", nullptr, 8, {}},
      {"a bracket in the fault code", nullptr, "ALLIP", "F]12", 8, {}},
      {"a book the viewer does not know: the old book's window closed", "Unknown", "ALLIP", nullptr, 10,
       {"ebt-script(\"e-ebt-link,bookName=Core,collection=C:\\coll\\,windowId=101,windowAction=closeWindow\")"}},
      {"the unknown book kept", nullptr, "ALLIP", nullptr, 10, {}},
  };
  for (const Row& row : rows) {
    size_t from = log.With("request ").size();
    BrowserRequestRecord request = {sizeof request, 0, row.book, row.word, row.fault, nullptr, 7};
    EXPECT_EQ(0, Library().Request(c.channel, &request, 0)) << row.what;
    EXPECT_EQ(row.error, c.Error()) << row.what;
    EXPECT_EQ(row.sent, Requests(from)) << row.what << "\n" << log.Text();
  }
  // The unknown book was tried as a topic and turned down by the viewer; the driver did not judge
  // it by itself.
  EXPECT_TRUE(log.Has("refused BOOK(Unknown,C:\\coll\\)"));
  // The one start is the test's own: a refused book must not be taken for a missing viewer.
  EXPECT_EQ(1u, log.With("start").size()) << "no second viewer";
}

TEST_F(Hyperbook, TheChannelRecordCarriesTheSettings) {
  const GUID record = {0x45E70C93, 0xA83E, 0x11D1, {0xB9, 0xD7, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
  ASSERT_TRUE(StartDtext());
  TChannel c("hyperbook.brs");
  // TOC off, close off, then location, collection and book.
  std::string given(24, '\0');
  // The length is given because the text contains NULs: 6, 9 and 7 bytes for the three texts with
  // theirs, and 2 more NULs make 24.
  given += std::string("C:\\hb\0D:\\books\0Manual\0\0", 24);
  NCSetProp(c.channel, &record, 0, given.data(), (unsigned)given.size());
  ASSERT_EQ(1, c.Start());
  EXPECT_EQ(0u, c.Error());
  // The record wins over the machine settings, and the collection given without a final backslash
  // gets one.
  EXPECT_TRUE(log.Has("connect BOOK(Manual,D:\\books\\)")) << log.Text();
  EXPECT_EQ((std::vector<std::string>{"ebt-script(\"e-ebt-link,bookName=Manual,collection=D:\\books\\,windowId=0,"
                                      "windowAction=activateWindow,windowText=Manual - fulltext,showtoc=no\")"}),
            Requests());
  Library().ShutDown(c.channel);
  // The count stays at the one opening script, because closing is switched off in the record.
  EXPECT_EQ(1u, Requests().size()) << "the view window is left open";
  // Stored again: the three texts with backslashes, their lengths and 31.
  std::string texts = std::string("C:\\hb\\\0D:\\books\\\0Manual\0\0", 25);
  unsigned size = NCGetProp(c.channel, &record, 0, nullptr, 0);
  // The texts now have 6, 9 and 6 characters: 21 + 31 = 52 bytes, which is 24 of head, 25 of texts
  // with their NULs and 3 more NULs.
  EXPECT_EQ(6u + 9u + 6u + 31u, size);
  std::string stored(size, '\0');
  NCGetProp(c.channel, &record, 0, &stored[0], size);
  EXPECT_EQ(std::string(24, '\0') + texts + std::string(3, '\0'), stored);
}

// The page "Setup" under the "Browser" page of the channel property sheet.

// Answers the dialog of this thread with the caption once it shows: fill
// gets it, then it is confirmed. Its static texts are kept.
struct TDialogAnswer {
  std::string caption;
  std::function<void(HWND)> fill;
  std::string texts;
  bool seen = false;
  UINT_PTR timer;
  // The timer callback and the window search have no parameter for the object, so they find it
  // here. Only one answer can therefore exist at a time.
  static TDialogAnswer*& Current() {
    static TDialogAnswer* current = nullptr;
    return current;
  }
  TDialogAnswer(const char* caption, std::function<void(HWND)> fill = nullptr) : caption(caption), fill(fill) {
    Current() = this;
    // A timer without a window is served by whichever message loop runs on the thread, also that
    // of a modal dialog. This lets the answer come while the test waits inside a call.
    timer = SetTimer(nullptr, 0, 50, Tick);
  }
  ~TDialogAnswer() {
    // The timer must end with the object, as its callback works on it.
    KillTimer(nullptr, timer);
    Current() = nullptr;
  }
  static BOOL CALLBACK Texts(HWND child, LPARAM self) {
    char name[32] = "", text[512] = "";
    GetClassNameA(child, name, sizeof name);
    if (!lstrcmpiA(name, "Static") && GetWindowTextA(child, text, sizeof text)) ((TDialogAnswer*)self)->texts += text;
    return TRUE;
  }
  static BOOL CALLBACK Find(HWND window, LPARAM found) {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    // A hidden window with the same caption is passed over, so a dialog is not answered before it
    // shows.
    if (IsWindowVisible(window) && Current()->caption == text) {
      *(HWND*)found = window;
      return FALSE;
    }
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TDialogAnswer* self = Current();
    // The timer goes on firing, and this keeps the dialog from being filled and confirmed twice.
    if (!self || self->seen) return;
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), Find, (LPARAM)&dialog);
    if (!dialog) return;
    self->seen = true;
    EnumChildWindows(dialog, Texts, (LPARAM)self);
    if (self->fill) self->fill(dialog);
    // Posted, so that the dialog closes only after this callback has returned.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  }
};

std::string DialogText(HWND page, int id) {
  char text[512] = "";
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

// "(none)" tells a missing setting from an empty one.
std::string ReadValue(const char* name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(OwnKey) + "\\" + name).c_str(), 0, KEY_READ, &key))
    return "(none)";
  char value[512] = "";
  // One byte less than the zeroed buffer, so the text ends in a NUL even if the stored value has
  // none.
  DWORD size = sizeof value - 1;
  RegQueryValueExA(key, nullptr, nullptr, nullptr, (BYTE*)value, &size);
  RegCloseKey(key);
  return value;
}

std::string IniValue(const std::string& file, const char* key) {
  char value[1024] = "";
  // The default "(none)" likewise tells a missing entry from an empty one.
  GetPrivateProfileStringA("dtext", key, "(none)", value, sizeof value, file.c_str());
  return value;
}

void WriteText(const std::string& path, const std::string& text) {
  // Replaces an existing file, so each table row starts from exactly its own ini text.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
  DWORD written;
  WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
  CloseHandle(file);
}

class HyperbookPage : public Hyperbook {
 protected:
  void SetUp() override {
    Hyperbook::SetUp();
    InitCommonControls();
    books = TempFile(("hbbooks" + std::to_string(GetCurrentProcessId())).c_str());
    CreateDirectoryA(books.c_str(), nullptr);
    CreateDirectoryA((books + "\\books").c_str(), nullptr);
    // A folder among the books, which the page's list must leave out.
    CreateDirectoryA((books + "\\books\\Sub").c_str(), nullptr);
    WriteText(books + "\\books\\CORE.BK", "core");
    WriteText(books + "\\books\\Manual.bk", "manual");
    // Replaces the collection the base fixture has set, so the page lists the files made here.
    SetValue("Collection", books + "\\");
  }
  // Empties the folders from the inside out; a file that a test leaves behind would keep them from
  // being removed.
  void TearDown() override {
    DeleteFileA((books + "\\books\\CORE.BK").c_str());
    DeleteFileA((books + "\\books\\Manual.bk").c_str());
    RemoveDirectoryA((books + "\\books\\Sub").c_str());
    RemoveDirectoryA((books + "\\books").c_str());
    RemoveDirectoryA(books.c_str());
    Hyperbook::TearDown();
  }
  // The sheet of a channel on this driver, the script run on its "Setup".
  void Show(std::function<void(HWND sheet, HWND page)> script) {
    TChannel c("hyperbook.brs");
    bool ran = false;
    ncsheet::Run(NCShowProperties, c.channel, NCPAGE_BROWSER, "Setup page", [&](HWND sheet) {
      // The driver's page may join the sheet after it has opened, so its entry is waited for
      // before it is chosen.
      ASSERT_TRUE(PumpUntil([&] { return ncsheet::Find(sheet, "Setup") != nullptr; }, 20000));
      ASSERT_TRUE(ncsheet::Choose(sheet, "Setup"));
      HWND page = ncsheet::CurrentPage(sheet);
      ASSERT_NE(nullptr, page);
      // Set before the script, so it tells only that the page was reached; the script reports its
      // own failures.
      ran = true;
      script(sheet, page);
    });
    EXPECT_TRUE(ran);
  }
  std::string books;
};

TEST_F(HyperbookPage, TheBooksListAndTheChosenProgram) {
  TInstall install(true);
  // Without the trailing backslash, the form in which the page shows a chosen location.
  std::string folder = install.folder.substr(0, install.folder.size() - 1);
  Show([&](HWND sheet, HWND page) {
    HWND combo = GetDlgItem(page, 1795);
    // Reads the list anew on each call, since the page refills it.
    auto entries = [&] {
      std::vector<std::string> names;
      for (int i = 0; i < (int)SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
        char name[256] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)name);
        names.push_back(name);
      }
      return names;
    };
    EXPECT_EQ((std::vector<std::string>{"core.bk", "manual.bk"}), entries()) << "plain files, lower-cased";
    // The field shows the stored default book as written, although the list holds only "core.bk".
    EXPECT_EQ("Core", DialogText(page, 1795));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 1798));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 1799));
    // Typed text stays when the page comes back and refills its list.
    SetDlgItemTextA(page, 1795, "typed.bk");
    ASSERT_TRUE(ncsheet::Choose(sheet, "Browser"));
    // Created while the other page is shown, so it can appear only if the list is filled again on
    // return.
    WriteText(books + "\\books\\Later.bk", "later");
    ASSERT_TRUE(ncsheet::Choose(sheet, "Setup"));
    EXPECT_EQ((std::vector<std::string>{"core.bk", "later.bk", "manual.bk"}), entries());
    EXPECT_EQ("typed.bk", DialogText(page, 1795));
    // Must be gone before TearDown, which can remove only an empty folder.
    DeleteFileA((books + "\\books\\Later.bk").c_str());
    struct Row {
      // A program in a "bin" folder, in whatever case, gives the folder above it; another file
      // gives the folder it lies in.
      std::string chosen, location;
    } rows[] = {
        {folder + "\\BIN\\dtext.exe", folder},
        {books + "\\books\\CORE.BK", books + "\\books"},
    };
    for (const Row& row : rows) {
      TDialogAnswer answer("Select Hyperbook directory", [&](HWND dialog) {
        // The name field of the common file dialog is a combo box or an edit control depending on
        // its style. Both ids are set, and the call for an absent one does nothing.
        for (int id : {0x47c, 0x480}) SetDlgItemTextA(dialog, id, row.chosen.c_str());
      });
      // Returns only after the modal dialog has closed, so the answer has to be in place before
      // it.
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(1794, BN_CLICKED), (LPARAM)GetDlgItem(page, 1794));
      EXPECT_TRUE(answer.seen) << row.chosen;
      EXPECT_EQ(row.location, DialogText(page, 1793)) << row.chosen;
    }
    ncsheet::Press(sheet, ncsheet::CANCEL);
  });
  // The location was changed twice on the page, but only OK or Apply may store it.
  EXPECT_EQ("(none)", ReadValue("Location")) << "cancelled: nothing written";
}

TEST_F(HyperbookPage, ApplyWritesTheMachineSettingsAndEntersThePlugin) {
  TInstall install(true);
  std::string ini = install.folder + "bin\\hyperbook.ini";
  char shortPath[MAX_PATH] = "";
  ASSERT_TRUE(GetShortPathNameA(BinFolder().c_str(), shortPath, sizeof shortPath));
  // The driver's folder as it is expected in the ini file: the short path without its final
  // backslash.
  std::string own = shortPath;
  own.pop_back();
  std::string plugins = TempFile(("hbplugins" + std::to_string(GetCurrentProcessId())).c_str());
  CreateDirectoryA(plugins.c_str(), nullptr);
  // Only the file's presence counts here; its content is no real library.
  WriteText(plugins + "\\plgapi31.dll", "plug-in");
  std::string empty = TempFile(("hbempty" + std::to_string(GetCurrentProcessId())).c_str());
  CreateDirectoryA(empty.c_str(), nullptr);
  struct Row {
    const char* what;
    std::string ini;
    // Expected after OK. A fresh file gets the driver's folder and a plug-in name that depends on
    // VERSION: plugapi.dll for 2.3, else plgapi31.dll. A plug-in already listed keeps its spelling
    // and its neighbours, and its directory is replaced only if the file is not there.
    std::string directories, list;  // afterwards
    // True only where other plug-ins are listed without this one: the directory must stay theirs,
    // so the plug-in would have to be copied there.
    bool reported;  // a message box told of a failure
  } rows[] = {
      {"a fresh file", "[dtext]\r\nVERSION=3.1\r\n", own, "plgapi31.dll", false},
      {"a fresh file of version 2.3", "[dtext]\r\nVERSION=2.3\r\n", own, "plugapi.dll", false},
      {"listed, and the plug-in where the list says",
       "[dtext]\r\nPLUGIN_DIRS=" + plugins + "\r\nDTEXT_PLUGINS=Other.dll;PLGAPI31.DLL\r\n", plugins,
       "Other.dll;PLGAPI31.DLL", false},
      {"listed, the plug-in missing: the other plug-ins stay listed",
       "[dtext]\r\nPLUGIN_DIRS=" + empty + "\r\nDTEXT_PLUGINS=Other.dll;PLGAPI31.DLL\r\n", own,
       "Other.dll;PLGAPI31.DLL", false},
      {"a directory, no list", "[dtext]\r\nPLUGIN_DIRS=" + empty + "\r\n", own, "plgapi31.dll", false},
      {"other plug-ins: the copy beside the driver is missing",
       "[dtext]\r\nPLUGIN_DIRS=" + empty + "\r\nDTEXT_PLUGINS=Other.dll\r\n", empty, "Other.dll", true},
  };
  for (const Row& row : rows) {
    WriteText(ini, row.ini);
    // Created before the sheet, because a message box would hold up the OK below until it is
    // answered.
    TDialogAnswer answer("Hyperbook setup");
    Show([&](HWND sheet, HWND page) {
      // Given without a trailing backslash; the stored location has one, as the check below shows.
      SetDlgItemTextA(page, 1793, install.folder.substr(0, install.folder.size() - 1).c_str());
      SetDlgItemTextA(page, 1795, "manual.bk");
      // Only this box is cleared, so ShowTOC must become "0" while CloseBook stays "1".
      CheckDlgButton(page, 1798, BST_UNCHECKED);
      ncsheet::Press(sheet, ncsheet::OK);
    });
    EXPECT_EQ(row.reported, answer.seen) << row.what << ": " << answer.texts;
    EXPECT_EQ(install.folder, ReadValue("Location")) << row.what;
    EXPECT_EQ("manual.bk", ReadValue("DefaultBook")) << row.what;
    EXPECT_EQ("0", ReadValue("ShowTOC")) << row.what;
    EXPECT_EQ("1", ReadValue("CloseBook")) << row.what;
    // Paths are compared without regard to case, while the list of plug-ins must match exactly.
    EXPECT_EQ(0, lstrcmpiA(row.directories.c_str(), IniValue(ini, "PLUGIN_DIRS").c_str()))
        << row.what << ": " << IniValue(ini, "PLUGIN_DIRS");
    EXPECT_EQ(row.list, IniValue(ini, "DTEXT_PLUGINS")) << row.what;
  }
  // The file goes first, since its folder can be removed only when empty.
  DeleteFileA((plugins + "\\plgapi31.dll").c_str());
  RemoveDirectoryA(plugins.c_str());
  RemoveDirectoryA(empty.c_str());
}

TEST_F(HyperbookPage, AFailedRegistryWriteIsReported) {
  TInstall install(true);
  // Takes away the parent key with everything under it, so the page finds no place for its
  // settings and the write fails.
  ASSERT_EQ(ERROR_SUCCESS, SHDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Norvalis\\Tellarc Tools"));
  TDialogAnswer answer("Hyperbook setup");
  Show([&](HWND sheet, HWND page) {
    SetDlgItemTextA(page, 1793, install.folder.c_str());
    ncsheet::Press(sheet, ncsheet::OK);
  });
  EXPECT_TRUE(answer.seen);
  EXPECT_NE(std::string::npos, answer.texts.find("could not be written to the registry")) << answer.texts;
  // Reads as missing because the failed write has not created the key again.
  EXPECT_EQ("(none)", ReadValue("Location"));
  // The plug-in is entered all the same.
  EXPECT_EQ("plgapi31.dll", IniValue(install.folder + "bin\\hyperbook.ini", "DTEXT_PLUGINS"));
}

// The picture for scripts/sheet-shots.sh, into the folder NC_SHOT_FOLDER
// names.
TEST_F(HyperbookPage, DISABLED_Picture) {
  char folder[MAX_PATH] = "";
  ASSERT_TRUE(GetEnvironmentVariableA("NC_SHOT_FOLDER", folder, sizeof folder));
  // A fixed location keeps the picture the same on each machine; the folder need not exist for it
  // to be shown.
  SetValue("Location", "C:\\Hyperbook\\");
  Show([&](HWND sheet, HWND) {
    SetForegroundWindow(sheet);
    // Lets the page paint before the window is saved.
    Pump(500);
    EXPECT_TRUE(SaveWindow(sheet, std::string(folder) + "\\docpage-2.bmp"));
  });
}

}  // namespace
