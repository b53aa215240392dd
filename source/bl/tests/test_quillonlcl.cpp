// The local Quillon Explorer driver loaded by the browser library, talking
// DDE to the explorer stand-in: its one search command, activation, and a
// request kept while the driver starts the explorer.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "viewertest.h"

namespace {

const char Program[] = "quillon.exe";
const char Window[] = "QuillonMainWindow";
const char Key[] = "SOFTWARE\\Norvalis\\Quillon\\CurrentVersion\\AppPaths";

class Quillon : public ViewerDriver {
 protected:
  void TearDown() override {
    // Closed here as well as in the tests, because a failed ASSERT leaves a test early and would
    // hand its explorer on to the next one.
    CloseViewers(Window);
    ViewerDriver::TearDown();
  }
  TViewerLog log;
};

TEST_F(Quillon, SearchCommandFields) {
  SetViewerEnvironment("Quillon Explorer 4.2");
  ASSERT_TRUE(StartViewer(Program, Window, log));
  TChannel c("quillonlcl.brs");
  ASSERT_EQ(1, c.Start());
  BrowserInfoSummary summary = {sizeof summary};
  ASSERT_EQ(1, Library().GetInfo(c.channel, &summary));
  EXPECT_STREQ("Quillon Explorer (local)", summary.name);
  EXPECT_EQ(0x22900u, summary.flags);
  // The order of the rows matters, as they all run on one channel. The first has no book and gets
  // an empty field; the third has none either, but expects the "Lib A" that the second row made
  // current.
  const TCommandRow rows[] = {
      {"word only: four fields", nullptr, "ALLIP", nullptr, 0, "[Search(,ALLIP,,)]", 0},
      {"everything", "Lib A", "ALLIP", "F12", 7, "[Search(Lib A,ALLIP,COD,F12)]", 0},
      {"no book: the explorer's current one", nullptr, "RLCRP", nullptr, 8, "[Search(Lib A,RLCRP,POD,)]", 0},
      {"a percent sign kept", "Lib B", "ALLIP", "%d%s%%", 0, "[Search(Lib B,ALLIP,,%d%s%%)]", 0},
      {"category 13", "Lib B", "ALLIP", nullptr, 13, "[Search(Lib B,ALLIP,FULL,)]", 0},
      {"category 14 of a 4.2 explorer", "Lib B", "ALLIP", nullptr, 14, "[Search(Lib B,ALLIP,MAN,)]", 0},
      {"not found", "Lib B", "MISSING", nullptr, 6, "[Search(Lib B,MISSING,OPI,)]", 2},
  };
  CheckCommands(c, log, rows);
  // No transfer item for this explorer.
  EXPECT_FALSE(log.Has("advise Transfer"));
  EXPECT_TRUE(log.Has("advise Database"));
}

TEST_F(Quillon, VersionTextsDecideFetchAndManualPages) {
  // Each row pairs a version text with what the driver must conclude from it. Fetching starts
  // between 1.1 and 1.12, so the digits after the point count in full; below that the fetch
  // answers 0 with error 5. Category 14 becomes MAN at 4.2 and is still FULL at 4.1.
  struct Row {
    const char* version;
    const char* database;
    const char* category14;
    int fetch;  // BLFetch's answer
    DWORD error;
  } rows[] = {
      {"Quillon Explorer 1.0", nullptr, "FULL", 0, 5},
      {"Quillon Explorer 1.1", nullptr, "FULL", 0, 5},
      {"Quillon Explorer 1.12", nullptr, "FULL", 1, 0},
      {"Quillon Explorer 4.1", nullptr, "FULL", 1, 0},
      {"Quillon Explorer 4.2", "Lib Z", "MAN", 1, 0},
  };
  std::string file = TempFile("qlfetch.txt");
  for (const Row& row : rows) {
    // A fresh driver module: what an explorer could do is learnt once.
    log.Clear();
    SetViewerEnvironment(row.version, row.database);
    ASSERT_TRUE(StartViewer(Program, Window, log)) << row.version;
    {
      // The inner block ends the channel before CloseViewers takes its explorer away and before
      // the next row opens a new one.
      TChannel c("quillonlcl.brs");
      ASSERT_EQ(1, c.Start());
      // A null database leaves the book field empty: the 4.1 row expects [Search(,ALLIP,FULL,)],
      // the 4.2 row [Search(Lib Z,ALLIP,MAN,)].
      std::string book = row.database ? row.database : "";
      BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP", nullptr, nullptr, 14};
      EXPECT_EQ(1, Library().Request(c.channel, &request, 0)) << row.version;
      ASSERT_TRUE(log.WaitForCount("exec ", 1)) << row.version;
      EXPECT_EQ("exec [Search(" + book + ",ALLIP," + row.category14 + ",)]", log.With("exec ")[0]) << row.version;
      DeleteFileA(file.c_str());
      // Without a book of its own the fetch takes the explorer's.
      BrowserFetchRecord fetch = {sizeof fetch, 0, nullptr, "allip", file.c_str()};
      EXPECT_EQ(row.fetch, Library().Fetch(c.channel, &fetch, 5000)) << row.version;
      EXPECT_EQ(row.error, c.Error()) << row.version;
      if (row.fetch) {
        // The document was asked for as "allip": the driver puts the name in capitals and adds
        // ".pcm" before it sends it.
        EXPECT_TRUE(log.Has("exec [FetchFile(" + book + ",ALLIP.pcm," + file + ")]")) << row.version;
      }
    }
    CloseViewers(Window);
  }
  DeleteFileA(file.c_str());
}

TEST_F(Quillon, ActivationSendsOnlyForTypesThatRaise) {
  SetViewerEnvironment("Quillon Explorer 4.1");
  ASSERT_TRUE(StartViewer(Program, Window, log));
  TChannel c("quillonlcl.brs");
  ASSERT_EQ(1, c.Start());
  // Each type answers 1 whether or not it sends something, so the log is what tells them apart: 0
  // and 2 send one [Activate], 1 and 3 send none.
  struct Row {
    int type;
    bool sends;
  } rows[] = {{1, false}, {3, false}, {0, true}, {2, true}};
  for (const Row& row : rows) {
    EXPECT_EQ(1, Library().Activate(c.channel, row.type)) << row.type;
    // A search after it shows that all before has arrived.
    BrowserRequestRecord request = {sizeof request, 0, nullptr, "MARK"};
    EXPECT_EQ(1, Library().Request(c.channel, &request, 0));
    ASSERT_TRUE(log.WaitFor("exec [Search(,MARK,,)]"));
    EXPECT_EQ(row.sends ? 1u : 0u, log.With("exec [Activate]").size()) << row.type;
    // Without clearing, the next row's wait would be met at once by this row's MARK, and the
    // [Activate] count would run on from row to row.
    log.Clear();
  }
}

TEST_F(Quillon, RequestWaitsForTheExplorerToRegister) {
  SetViewerEnvironment("Quillon Explorer 4.2", nullptr, "1500");
  TProgramPlaces places(Key, "Quillon");
  struct Row {
    const char* what;
    bool key;
    DWORD timeout;
  } rows[] = {{"the application path key, the caller waiting", true, 30000},
              {"WIN.INI's folder, the caller not waiting", false, 0}};
  for (const Row& row : rows) {
    log.Clear();
    // Emptied for each row, so that the explorer can be found by just the one place the row sets,
    // the registry key or the WIN.INI folder.
    places.Clear();
    ASSERT_TRUE(row.key ? places.SetKey(ViewerFolder() + "\\quillon.exe") : places.SetIni(ViewerFolder()));
    TChannel c("quillonlcl.brs");
    ASSERT_EQ(1, c.Start());
    BrowserRequestRecord request = {sizeof request, 0, "Lib A", "ALLIP", "F1", nullptr, 7};
    EXPECT_EQ(1, Library().Request(c.channel, &request, row.timeout)) << row.what;
    // With a time-out of 0 the request returns while the explorer may still be starting, so the
    // log can be checked right after the call for the waiting caller alone.
    if (row.timeout) {
      // The wait lasted until the conversation was open and the request
      // went out (as an asynchronous command, which may arrive later).
      EXPECT_TRUE(log.Has("request Information")) << row.what;
    }
    ASSERT_TRUE(log.WaitFor("exec [Search(Lib A,ALLIP,COD,F1)]")) << row.what;
    ASSERT_TRUE(WaitEvent(c, 0, BLEVENT_FINISHED)) << row.what;
    // Started without switches; sent once the explorer had registered.
    std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("start ", lines[0]) << row.what;
    // Gives the index of the first equal line, or the number of lines if there is none. A missing
    // line on the left of EXPECT_LT therefore fails the comparison.
    auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    EXPECT_LT(at("registered"), at("connect")) << row.what;
    EXPECT_LT(at("request Information"), at("exec [Search(Lib A,ALLIP,COD,F1)]")) << row.what;
    EXPECT_FALSE(log.Has("request Database")) << "the explorer's book is not asked with a request waiting";
    CloseViewers(Window);
  }
}

TEST_F(Quillon, ExplorerThatNeverAnswers) {
  TProgramPlaces places(Key, "Quillon");
  // Not installed.
  TChannel c("quillonlcl.brs");
  // Starting the channel succeeds with no explorer installed; the lack of one is reported by the
  // request, as error 4.
  ASSERT_EQ(1, c.Start());
  BrowserRequestRecord request = {sizeof request, 0, nullptr, "ALLIP"};
  EXPECT_EQ(0, Library().Request(c.channel, &request, 0));
  EXPECT_EQ(4u, c.Error());
  // Started, but it never registers: after ten seconds the waiting caller
  // learns that the request could not be sent.
  SetViewerEnvironment("Quillon Explorer 4.2", nullptr, nullptr, true);
  ASSERT_TRUE(places.SetKey(ViewerFolder() + "\\quillon.exe"));
  // The caller's 40 seconds are longer than the driver's own ten, so it is the driver giving up
  // that ends the wait, not the caller's time-out.
  EXPECT_EQ(0, Library().Request(c.channel, &request, 40000));
  EXPECT_EQ(4u, c.Error());
  // One start in all: the driver does not launch the explorer again while it waits for it to
  // register.
  EXPECT_EQ(1u, log.With("start").size());
  SetViewerEnvironment("Quillon Explorer 4.2");
}

TEST_F(Quillon, ValuesThatWouldEndACommandAreRefused) {
  TProgramPlaces places(Key, "Quillon");
  // The explorer can be found but is not running. A request that got past the check of its values
  // would have to start it, and that would show in the log.
  ASSERT_TRUE(places.SetKey(ViewerFolder() + "\\quillon.exe"));
  SetViewerEnvironment("Quillon Explorer 4.2");
  TChannel c("quillonlcl.brs");
  ASSERT_EQ(1, c.Start());
  // Put into the command as it stands, the second row's word would close Search and open another
  // command: [Search(,ALL,IP)][Activate,,)]. Brackets, parentheses and quotes are tried in the
  // book, the word and the fault code, and each must give error 8.
  struct Row {
    const char* book;
    const char* word;
    const char* fault;
  } rows[] = {{"Lib)]", "ALLIP", nullptr}, {nullptr, "ALL,IP)][Activate", nullptr}, {nullptr, "ALLIP", "F\"1"},
              {nullptr, "ALLIP", "]"}};
  for (const Row& row : rows) {
    BrowserRequestRecord request = {sizeof request, 0, row.book, row.word, row.fault};
    EXPECT_EQ(0, Library().Request(c.channel, &request, 0)) << row.word;
    EXPECT_EQ(8u, c.Error()) << row.word;
  }
  // Not even the explorer was started for them.
  PumpFor(300);
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
