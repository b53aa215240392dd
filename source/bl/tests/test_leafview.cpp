// The Leafview driver loaded by the browser library, talking DDE to the
// viewer stand-in: the commands each request sends, the conversation's
// advise loops, fetches on both threads, old viewers, and the viewer
// started by the driver when it does not run.
#include <gtest/gtest.h>
#include <windows.h>
#include <dde.h>

#include <string>

#include "viewertest.h"

namespace {

const char Program[] = "wlv.exe";
const char Window[] = "WLeafview";
const char Modern[] = "Leafview 5.2, stand-in";
const GUID BookProperty = {0x45E70C92, 0xA83E, 0x11D1, {0xB9, 0xD7, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

class Leafview : public ViewerDriver {
 protected:
  void TearDown() override {
    CloseViewers(Window);
    ViewerDriver::TearDown();
  }
  TViewerLog log;
};

TEST_F(Leafview, ConversationAdviseLoopsAndTheViewersDatabase) {
  SetViewerEnvironment(Modern, "Vol 1\r\nVol 2");
  ASSERT_TRUE(StartViewer(Program, Window, log));
  {
    TChannel c("leafview.brs");
    ASSERT_TRUE(c.channel);
    ASSERT_EQ(1, c.Start());
    BrowserInfoSummary summary = {sizeof summary};
    ASSERT_EQ(1, Library().GetInfo(c.channel, &summary));
    EXPECT_STREQ("Leafview", summary.name);
    EXPECT_EQ(0x22900u, summary.flags);
    EXPECT_EQ(0x220u, summary.version);
    EXPECT_TRUE(summary.icon);
  }
  // The test's own conversation first, showing that the viewer answers.
  std::vector<std::string> expected = {"start ", "folder " + ViewerFolder(), "registered", "connect", "disconnect",
      "connect", "advise FirstFound", "advise Database",
      "advise Transfer", "request Information", "request Database", "unadvise FirstFound", "unadvise Database",
      "unadvise Transfer", "disconnect"};
  // A transaction the viewer answers late is sent again: a repeat is one.
  auto collapsed = [&] {
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines())
      if (lines.empty() || line != lines.back() || (line.rfind("request ", 0) && line.rfind("advise ", 0)))
        lines.push_back(line);
    return lines;
  };
  // The whole conversation is waited for, not a count of one of its lines;
  // a mismatch shows the log as the viewer wrote it, repeats included.
  PumpUntil([&] { return collapsed() == expected; }, 30000);
  EXPECT_EQ(expected, collapsed()) << log.Text();
}

// A viewer that answers a request after the driver gave up on it: the late
// answer must not be taken for the next transaction's, so the database is
// still the book and every advise loop is stopped at the end.
TEST_F(Leafview, ALateAnswerLeavesTheConversationInStep) {
  const struct {
    const char* slow;
  } rows[] = {{"Information=300"}, {"Information=700"}, {"Database=500"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.slow);
    SetViewerEnvironment(Modern, "Vol 1\r\nVol 2");
    SetEnvironmentVariableA("DOCVIEWER_SLOW", row.slow);
    bool started = StartViewer(Program, Window, log);
    SetEnvironmentVariableA("DOCVIEWER_SLOW", nullptr);
    ASSERT_TRUE(started);
    {
      TChannel c("leafview.brs");
      ASSERT_EQ(1, c.Start());
      char book[400] = "";
      EXPECT_EQ(1, Library().CurrentBook(c.channel, book, sizeof book)) << log.Text();
      EXPECT_STREQ("Vol 1,Vol 2", book) << log.Text();
    }
    std::vector<std::string> stops = {"unadvise FirstFound", "unadvise Database", "unadvise Transfer", "disconnect"};
    PumpUntil([&] { return log.Tail(stops.size()) == stops; }, 30000);
    EXPECT_EQ(stops, log.Tail(stops.size())) << log.Text();
    CloseViewers(Window);
  }
}

// Holds back the acknowledgement that Wine's DDEML server posts after the
// data answering a request of the item, as a busy viewer's comes: Release
// ms later. A hook on this thread, where the driver's DDE runs.
struct TLateDataAck {
  enum { Armed, Holding, Done };
  static const DWORD Release = 100;
  static std::string item;
  static HHOOK hook;
  static volatile LONG state;
  static MSG held;
  static HWND answered;  // the window that a response of the item came to last
  static LONG heldCount;

  explicit TLateDataAck(const char* name) {
    item = name;
    state = Armed;
    answered = nullptr;
    heldCount = 0;
    hook = SetWindowsHookExA(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId());
  }
  ~TLateDataAck() {
    InterlockedExchange(&state, Done);
    UnhookWindowsHookEx(hook);
  }
  static DWORD WINAPI ReleaseLater(void*) {
    Sleep(Release);
    if (InterlockedCompareExchange(&state, Done, Holding) == Holding)
      PostMessageA(held.hwnd, held.message, held.wParam, held.lParam);
    return 0;
  }
  static std::string ResponseItem(const MSG& message) {
    UINT_PTR memory = 0, atom = 0;
    if (message.message != WM_DDE_DATA || !UnpackDDElParam(WM_DDE_DATA, message.lParam, &memory, &atom)) return "";
    const DDEDATA* data = (const DDEDATA*)GlobalLock((HGLOBAL)memory);
    bool response = data && data->fResponse;
    if (data) GlobalUnlock((HGLOBAL)memory);
    char name[64] = "";
    if (response) GlobalGetAtomNameA((ATOM)atom, name, sizeof name);
    return name;
  }
  static LRESULT CALLBACK Hook(int code, WPARAM remove, LPARAM parameter) {
    MSG* message = (MSG*)parameter;
    if (code == HC_ACTION && remove == PM_REMOVE && message->message >= WM_DDE_FIRST &&
        message->message <= WM_DDE_LAST) {
      if (state == Armed && message->message == WM_DDE_ACK && message->hwnd == answered) {
        held = *message;
        ++heldCount;
        InterlockedExchange(&state, Holding);
        message->message = WM_NULL;
        CloseHandle(CreateThread(nullptr, 0, ReleaseLater, nullptr, 0, nullptr));
      } else {
        answered = ResponseItem(*message) == item ? message->hwnd : nullptr;
      }
    }
    return CallNextHookEx(hook, code, remove, parameter);
  }
};
std::string TLateDataAck::item;
HHOOK TLateDataAck::hook;
volatile LONG TLateDataAck::state;
MSG TLateDataAck::held;
HWND TLateDataAck::answered;
LONG TLateDataAck::heldCount;

// The viewer, busy after answering with its database, acknowledges that
// data only once the driver has gone on to stop the advise loops: the
// acknowledgement must not be taken for a stop's answer, so that every
// loop is stopped at the end. Where the late acknowledgement lands varies
// from run to run; a few rounds meet the cases.
TEST_F(Leafview, ALateAcknowledgementOfDataLeavesTheConversationInStep) {
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    SetViewerEnvironment(Modern, "Vol 1\r\nVol 2");
    SetEnvironmentVariableA("DOCVIEWER_BUSY", "Database=400");
    bool started = StartViewer(Program, Window, log);
    SetEnvironmentVariableA("DOCVIEWER_BUSY", nullptr);
    ASSERT_TRUE(started);
    {
      TLateDataAck late("Database");
      {
        TChannel c("leafview.brs");
        ASSERT_EQ(1, c.Start());
        char book[400] = "";
        EXPECT_EQ(1, Library().CurrentBook(c.channel, book, sizeof book)) << log.Text();
        EXPECT_STREQ("Vol 1,Vol 2", book) << log.Text();
      }
      EXPECT_EQ(1, TLateDataAck::heldCount) << "the acknowledgement was held back";
    }
    std::vector<std::string> stops = {"unadvise FirstFound", "unadvise Database", "unadvise Transfer", "disconnect"};
    PumpUntil([&] { return log.Tail(stops.size()) == stops; }, 30000);
    EXPECT_EQ(stops, log.Tail(stops.size())) << log.Text();
    CloseViewers(Window);
  }
}

TEST_F(Leafview, TheViewersDatabaseIsTheBook) {
  struct Row {
    const char* what;
    std::string database;
    std::string book;
  } rows[] = {
      {"lines", "Vol 1\r\nVol 2\r\n", "Vol 1,Vol 2,"},
      {"the longest", std::string(255, 'y'), std::string(255, 'y')},
      {"too long: marked", std::string(300, 'x'), std::string(254, 'x') + "*"},
  };
  for (const Row& row : rows) {
    SetViewerEnvironment(Modern, row.database.c_str());
    ASSERT_TRUE(StartViewer(Program, Window, log)) << row.what;
    {
      TChannel c("leafview.brs");
      ASSERT_EQ(1, c.Start());
      char book[400] = "";
      EXPECT_EQ(1, Library().CurrentBook(c.channel, book, sizeof book)) << row.what << "\n" << log.Text();
      EXPECT_EQ(row.book, book) << row.what;
    }
    CloseViewers(Window);
  }
}

TEST_F(Leafview, CommandsOfEachRequest) {
  SetViewerEnvironment(Modern);
  ASSERT_TRUE(StartViewer(Program, Window, log));
  TChannel c("leafview.brs");
  ASSERT_EQ(1, c.Start());
  const TCommandRow rows[] = {
      {"word only", nullptr, "ALLIP", nullptr, 0, "[LoadDoc(ALLIP)]", 0},
      {"a category without a name", nullptr, "ALLIP", nullptr, 13, "[LoadDoc(ALLIP)]", 0},
      {"book and command descriptions", "Exchange A", "ALLIP", nullptr, 7,
       "[Database(Exchange A)][LoadDoc(ALLIP,COD)]", 0},
      {"fault code and manual pages", nullptr, "ALLIP", "F12", 14, "[LoadDoc(ALLIP,FULL)][SearchText(F12)]", 0},
      {"everything", "B", "RLCRP", "F1", 8, "[Database(B)][LoadDoc(RLCRP,POD)][SearchText(F1)]", 0},
      {"operational instructions", nullptr, "ALLIP", nullptr, 6, "[LoadDoc(ALLIP,OPI)]", 0},
      {"category 9", nullptr, "ALLIP", nullptr, 9, "[LoadDoc(ALLIP,ADI)]", 0},
      {"category 10", nullptr, "ALLIP", nullptr, 10, "[LoadDoc(ALLIP,ADI)]", 0},
      {"category 12", nullptr, "ALLIP", nullptr, 12, "[LoadDoc(ALLIP,SUR)]", 0},
      {"empty book and fault code send nothing", "", "ALLIP", "", 0, "[LoadDoc(ALLIP)]", 0},
      {"not found", nullptr, "MISSINGCMD", nullptr, 7, "[LoadDoc(MISSINGCMD,COD)]", 2},
  };
  CheckCommands(c, log, rows);
  // The database the viewer opened is the driver's book, and was told.
  EXPECT_GE(EventAfter(c, 0, BLEVENT_STATE), 0);
  BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP"};
  EXPECT_EQ(1, Library().Request(c.channel, &request, 5000)) << "a wait ends with the result";
}

TEST_F(Leafview, AdviceWithoutASearchAndDatabaseChanges) {
  SetViewerEnvironment(Modern, "Book A");
  // The channel starts before the viewer: the viewer's registration, seen
  // after the start, opens the conversation and tells the owner.
  TChannel c("leafview.brs");
  ASSERT_EQ(1, c.Start());
  ASSERT_TRUE(StartViewer(Program, Window, log));
  HWND viewer = FindWindowA(Window, nullptr);
  ASSERT_TRUE(viewer);
  ASSERT_TRUE(log.WaitFor("request Database"));
  EXPECT_TRUE(WaitEvent(c, 0, BLEVENT_STATE)) << "the registration is told to the owner";
  auto give = [&](const std::string& text) {
    COPYDATASTRUCT copy = {0, (DWORD)text.size() + 1, (void*)text.c_str()};
    return SendMessageA(viewer, WM_COPYDATA, 0, (LPARAM)&copy);
  };
  struct Row {
    const char* what;
    const char* given;
    DWORD event;  // 0: none
  } rows[] = {
      {"a stray result", "FirstFound=STRAY.pcm", 0},
      {"the same database", "Database=Book A", 0},
      {"an empty database", "Database=", 0},
      {"another database", "Database=Book B", BLEVENT_STATE},
  };
  for (const Row& row : rows) {
    c.events.clear();
    c.data.clear();
    ASSERT_TRUE(give(row.given)) << row.what;
    // Transfer data after it shows that the advice before has arrived.
    ASSERT_TRUE(give(std::string("Transfer=after ") + row.what)) << row.what;
    ASSERT_TRUE(WaitEvent(c, 0, BLEVENT_DATA)) << row.what;
    ASSERT_EQ(1u, c.data.size()) << row.what;
    EXPECT_EQ(std::string("after ") + row.what + '\0', c.data[0]) << "sent with its NUL";
    EXPECT_EQ(-1, EventAfter(c, 0, BLEVENT_FINISHED)) << row.what;
    EXPECT_EQ(row.event == BLEVENT_STATE, EventAfter(c, 0, BLEVENT_STATE) >= 0) << row.what;
  }
  char book[100] = "";
  EXPECT_EQ(1, Library().CurrentBook(c.channel, book, sizeof book));
  EXPECT_STREQ("Book B", book);
  // Kept for the channel's next run.
  Library().ShutDown(c.channel);
  char saved[300] = "";
  EXPECT_EQ(7u, NCGetProp(c.channel, &BookProperty, 0, saved, sizeof saved));
  EXPECT_STREQ("Book B", saved);
}

TEST_F(Leafview, FetchNamesAndTimeOuts) {
  SetViewerEnvironment(Modern);
  ASSERT_TRUE(StartViewer(Program, Window, log));
  TChannel c("leafview.brs");
  ASSERT_EQ(1, c.Start());
  std::string file = TempFile("lvfetch.txt");
  struct Row {
    const char* what;
    const char* book;
    const char* document;
    DWORD timeout;
    const char* sent;
    int result;
  } rows[] = {
      {"lower case without a dot", nullptr, "allip", 2000, "ALLIP.pcm", 1},
      {"a dot: unchanged", "Exchange A", "allip.Txt", 2000, "allip.Txt", 1},
      {"no file left", nullptr, "missing", 2000, "MISSING.pcm", 0},
      {"time-out 0 waits ten seconds", nullptr, "slow1500", 0, "SLOW1500.pcm", 1},
      {"a time-out of its own", nullptr, "slow2500", 500, "SLOW2500.pcm", 0},
      {"time-out 70000 waits ten seconds only", nullptr, "slow15000", 70000, "SLOW15000.pcm", 0},
  };
  size_t sent = 0;
  for (const Row& row : rows) {
    DeleteFileA(file.c_str());
    BrowserFetchRecord fetch = {sizeof fetch, 0, row.book, row.document, file.c_str()};
    EXPECT_EQ(row.result, Library().Fetch(c.channel, &fetch, row.timeout)) << row.what;
    // A slow viewer may still write the file after the driver gave up.
    if (row.result) {
      EXPECT_TRUE(FileExists(file)) << row.what;
    }
    ASSERT_TRUE(log.WaitForCount("exec ", ++sent)) << row.what;
    EXPECT_EQ(std::string("exec [FetchFile(") + (row.book ? row.book : "") + "," + row.sent + "," + file + ")]",
              log.With("exec ").back())
        << row.what;
    if (!row.result) {
      EXPECT_EQ(1u, c.Error()) << row.what;
    }
  }
  DeleteFileA(file.c_str());
}

struct TFetchJob {
  void* channel;
  std::string file;
  volatile LONG result = -1;
};
DWORD WINAPI FetchThread(void* p) {
  TFetchJob* job = (TFetchJob*)p;
  BrowserFetchRecord fetch = {sizeof fetch, 0, "Book", "rlcrp", job->file.c_str()};
  InterlockedExchange(&job->result, Library().Fetch(job->channel, &fetch, 5000));
  return 0;
}

TEST_F(Leafview, FetchFromAnotherThread) {
  SetViewerEnvironment(Modern);
  ASSERT_TRUE(StartViewer(Program, Window, log));
  TChannel c("leafview.brs");
  ASSERT_EQ(1, c.Start());
  TFetchJob job{c.channel, TempFile("lvthread.txt")};
  DeleteFileA(job.file.c_str());
  HANDLE thread = CreateThread(nullptr, 0, FetchThread, &job, 0, nullptr);
  ASSERT_TRUE(thread);
  EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 30000));
  CloseHandle(thread);
  EXPECT_EQ(1, job.result);
  EXPECT_TRUE(FileExists(job.file));
  // A conversation of its own, beside the shared one (and the test's
  // first), for the fetch only.
  EXPECT_EQ(3u, log.With("connect").size());
  EXPECT_EQ(2u, log.With("disconnect").size());
  EXPECT_TRUE(log.Has("exec [FetchFile(Book,RLCRP.pcm," + job.file + ")]"));
  DeleteFileA(job.file.c_str());
}

TEST_F(Leafview, OldViewersGetNoCategoryAndMayNotFetch) {
  struct Row {
    const char* version;
    const char* command;
    int fetch;  // BLFetch's answer
    DWORD error;
  } rows[] = {
      {"Leafview 3.0, 1996", "[LoadDoc(ALLIP)]", 0, 5},
      {"Leafview 3.01, 1997", "[LoadDoc(ALLIP)]", 0, 5},
      {"Leafview 4.0, 1999", "[LoadDoc(ALLIP,COD)]", 0, 5},
      {Modern, "[LoadDoc(ALLIP,COD)]", 1, 0},
  };
  std::string file = TempFile("lvold.txt");
  for (const Row& row : rows) {
    // A fresh driver module: what a viewer could do is learnt once.
    log.Clear();
    SetViewerEnvironment(row.version);
    ASSERT_TRUE(StartViewer(Program, Window, log)) << row.version;
    {
      TChannel c("leafview.brs");
      ASSERT_EQ(1, c.Start());
      BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP", nullptr, nullptr, 7};
      EXPECT_EQ(1, Library().Request(c.channel, &request, 0)) << row.version;
      ASSERT_TRUE(log.WaitForCount("exec ", 1)) << row.version;
      EXPECT_EQ(std::string("exec ") + row.command, log.With("exec ")[0]) << row.version;
      BrowserFetchRecord fetch = {sizeof fetch, 0, nullptr, "ALLIP", file.c_str()};
      EXPECT_EQ(row.fetch, Library().Fetch(c.channel, &fetch, 2000)) << row.version;
      EXPECT_EQ(row.error, c.Error()) << row.version;
    }
    CloseViewers(Window);
  }
  DeleteFileA(file.c_str());
}

TEST_F(Leafview, ValuesThatWouldEndACommandAreRefused) {
  SetViewerEnvironment(Modern);
  ASSERT_TRUE(StartViewer(Program, Window, log));
  TChannel c("leafview.brs");
  ASSERT_EQ(1, c.Start());
  struct Row {
    const char* what;
    const char* book;
    const char* word;
    const char* fault;
  } rows[] = {
      {"book with a bracket", "A)][Exit(", "ALLIP", nullptr},
      {"word with a bracket", nullptr, "ALLIP)][Database(X", nullptr},
      {"word with a square bracket", nullptr, "ALL]IP", nullptr},
      {"fault code with a quote", nullptr, "ALLIP", "F\" /X=\"1"},
      {"fault code with a bracket", nullptr, "ALLIP", "F1)"},
  };
  for (const Row& row : rows) {
    BrowserRequestRecord request = {sizeof request, 0, row.book, row.word, row.fault};
    EXPECT_EQ(0, Library().Request(c.channel, &request, 0)) << row.what;
    EXPECT_EQ(8u, c.Error()) << row.what;
  }
  std::string file = TempFile("lvbad.txt");
  BrowserFetchRecord fetch = {sizeof fetch, 0, nullptr, "ALL)IP", file.c_str()};
  EXPECT_EQ(0, Library().Fetch(c.channel, &fetch, 2000));
  EXPECT_EQ(8u, c.Error());
  // A sound request after them is the only command sent.
  BrowserRequestRecord good = {sizeof good, 0, nullptr, "ALLIP"};
  EXPECT_EQ(1, Library().Request(c.channel, &good, 0));
  ASSERT_TRUE(log.WaitForCount("exec ", 1));
  PumpFor(300);
  EXPECT_EQ(std::vector<std::string>{"exec [LoadDoc(ALLIP)]"}, log.With("exec "));
}

TEST_F(Leafview, ViewerNotRunningIsStartedWithTheRequest) {
  SetViewerEnvironment(Modern);
  TProgramPlaces places("SOFTWARE\\Norvalis\\Leafview\\CurrentVersion\\AppPaths", "Leafview");
  enum { Key, Ini, BesideLibrary };
  struct Row {
    const char* what;
    int place;
  } rows[] = {{"the application path key", Key}, {"WIN.INI's folder", Ini}, {"beside the library", BesideLibrary}};
  std::string beside = BinFolder() + "wlv.exe";
  for (const Row& row : rows) {
    log.Clear();
    places.Clear();
    bool placed = row.place == Key   ? places.SetKey(ViewerFolder() + "\\wlv.exe")
                  : row.place == Ini ? places.SetIni(ViewerFolder())
                                     : CopyFileA((ViewerFolder() + "\\wlv.exe").c_str(), beside.c_str(), FALSE);
    ASSERT_TRUE(placed) << row.what;
    TChannel c("leafview.brs");
    ASSERT_EQ(1, c.Start());
    EXPECT_EQ(4u, c.Error()) << "not running: the start-up's check answers 4";
    BrowserRequestRecord request = {sizeof request, 0, "Exchange A", "ALLIP", "F12", nullptr, 7};
    EXPECT_EQ(1, Library().Request(c.channel, &request, 0)) << row.what;
    ASSERT_TRUE(log.WaitFor("start /A=\"Exchange A\" /F=\"ALLIP\" /C=COD /L=\"F12\"")) << row.what;
    // The driver opens the conversation when the viewer has registered,
    // and tells its owner.
    ASSERT_TRUE(log.WaitFor("advise Transfer")) << row.what;
    EXPECT_TRUE(WaitEvent(c, 0, BLEVENT_STATE)) << row.what;
    // Now running: sent by DDE.
    BrowserRequestRecord next = {sizeof next, 0, nullptr, "RLCRP"};
    EXPECT_EQ(1, Library().Request(c.channel, &next, 0)) << row.what;
    EXPECT_TRUE(log.WaitFor("exec [LoadDoc(RLCRP)]")) << row.what;
    EXPECT_EQ(1u, log.With("start").size()) << row.what;
    if (row.place == BesideLibrary) {
      // Run in the library's folder, named without its last backslash.
      EXPECT_TRUE(log.Has("folder " + BinFolder().substr(0, BinFolder().size() - 1))) << log.With("folder")[0];
    }
    CloseViewers(Window);
    if (row.place == BesideLibrary) DeleteFileA(beside.c_str());
  }

  // Not installed, or running without answering: 4, and nothing started.
  places.Clear();
  log.Clear();
  TChannel c("leafview.brs");
  ASSERT_EQ(1, c.Start());
  BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP"};
  EXPECT_EQ(0, Library().Request(c.channel, &request, 0));
  EXPECT_EQ(4u, c.Error());
  EXPECT_EQ(0, Library().Activate(c.channel, 0));
  EXPECT_EQ(4u, c.Error());
  ASSERT_TRUE(places.SetKey(ViewerFolder() + "\\wlv.exe"));
  SetViewerEnvironment(Modern, nullptr, nullptr, true);
  ASSERT_TRUE(StartViewer(Program, Window, log, false));
  EXPECT_EQ(0, Library().Request(c.channel, &request, 0));
  EXPECT_EQ(4u, c.Error());
  PumpFor(300);
  EXPECT_EQ(1u, log.With("start").size());
  SetViewerEnvironment(Modern);
}

// The viewer ends while this thread is busy, so that its notices are read
// only once it is gone; the next viewer, started by the test or by the
// request, is the one the channel reaches.
TEST_F(Leafview, AViewerThatEndedUnseenIsFollowedByTheNext) {
  SetViewerEnvironment(Modern);
  TProgramPlaces places("SOFTWARE\\Norvalis\\Leafview\\CurrentVersion\\AppPaths", "Leafview");
  ASSERT_TRUE(places.SetKey(ViewerFolder() + "\\wlv.exe"));
  for (bool startedHere : {true, false}) {
    log.Clear();
    ASSERT_TRUE(StartViewer(Program, Window, log)) << startedHere;
    TChannel c("leafview.brs");
    ASSERT_EQ(1, c.Start());
    ASSERT_TRUE(log.WaitFor("request Database")) << log.Text();
    ASSERT_TRUE(EndViewerUnseen(Window));
    if (startedHere) ASSERT_TRUE(StartViewer(Program, Window, log));
    size_t sent = log.With("exec ").size(), starts = log.With("start ").size();
    BrowserRequestRecord request = {sizeof request, 0, "Lib B", "ALLIP", nullptr, nullptr, 7};
    EXPECT_EQ(1, Library().Request(c.channel, &request, 0)) << startedHere;
    if (startedHere) {
      ASSERT_TRUE(log.WaitForCount("exec ", sent + 1)) << log.Text();
      EXPECT_EQ("exec [Database(Lib B)][LoadDoc(ALLIP,COD)]", log.With("exec ").back());
      EXPECT_EQ(starts, log.With("start ").size());
    } else {
      ASSERT_TRUE(log.WaitFor("start /A=\"Lib B\" /F=\"ALLIP\" /C=COD")) << log.Text();
      // The conversation with the new viewer opens once it registers.
      ASSERT_TRUE(log.WaitForCount("advise Transfer", 2)) << log.Text();
      BrowserRequestRecord next = {sizeof next, 0, nullptr, "RLCRP"};
      EXPECT_EQ(1, Library().Request(c.channel, &next, 0));
      EXPECT_TRUE(log.WaitFor("exec [LoadDoc(RLCRP)]")) << log.Text();
    }
    CloseViewers(Window);
  }
}

TEST_F(Leafview, Activation) {
  SetViewerEnvironment(Modern);
  TProgramPlaces places("SOFTWARE\\Norvalis\\Leafview\\CurrentVersion\\AppPaths", "Leafview");
  ASSERT_TRUE(places.SetKey(ViewerFolder() + "\\wlv.exe"));
  TChannel c("leafview.brs");
  ASSERT_EQ(1, c.Start());
  // Without the viewer: types 2 and 3 do not start it.
  EXPECT_EQ(0, Library().Activate(c.channel, 2));
  EXPECT_EQ(4u, c.Error());
  EXPECT_EQ(0, Library().Activate(c.channel, 3));
  EXPECT_EQ(4u, c.Error());
  PumpFor(300);
  EXPECT_TRUE(log.With("start").empty());
  EXPECT_EQ(1, Library().Activate(c.channel, 1));
  ASSERT_TRUE(log.WaitFor("start "));
  ASSERT_TRUE(log.WaitFor("advise Transfer"));
  // Running: no second viewer; a minimised one is restored.
  HWND viewer = FindWindowA(Window, nullptr);
  ASSERT_TRUE(viewer);
  ShowWindow(viewer, SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(viewer) != FALSE; }, 5000));
  for (int type : {1, 3}) {
    EXPECT_EQ(1, Library().Activate(c.channel, type)) << type;
    EXPECT_TRUE(IsIconic(viewer)) << type;
  }
  EXPECT_EQ(1, Library().Activate(c.channel, 2));
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(viewer); }, 5000));
  EXPECT_EQ(1u, log.With("start").size());
}

}  // namespace
