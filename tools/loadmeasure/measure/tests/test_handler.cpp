// The measurement handler's lists, look-ups, result storage and end of
// session, with measurements of a test kind and the list window and
// documents recorded; data of an unknown MP over the real link.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "handlertest.h"
#include "linktest.h"
#include "lmhandler.h"
#include "lmmeasureres.h"
#include "measuretest.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"

namespace {

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// What a measurement counted, kept past the handler's deleting it.
struct TTally {
  int deletes = 0, saves = 0;
};

// A measurement of the test kind with a value table of its own.
struct TOwnedMeasurement : TTestMeasurement {
  TOwnedMeasurement(const char* name, int kind, int offline, const char* file, int spg = 0)
      : TTestMeasurement(name, kind, offline, file, spg) {
    SetValueTable(&table);
  }
  ~TOwnedMeasurement() override {
    if (tally) *tally = TTally{deletes, saves};
  }
  CCellDataMap table;
  TTally* tally = nullptr;
};

// One CP result handed to the handler as its reader gives it.
void FeedCp(CMeasurementHandler& handler, int mp, const char* date, const char* time, int load, int live,
            int rpl = 15) {
  CCpLoadResultReader result;
  result.m_mp = mp;
  result.m_date = date;
  result.m_time = time;
  result.m_load = load;
  result.m_rpl = rpl;
  handler.OnMeasurementData(result, live);
}

class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler.SetDocuments(&documents);
    handler.SetLink(&link);
    // The runs' pauses wait on the link's window.
    ASSERT_TRUE(link.Create(&host.frame));
  }
  TOwnedMeasurement* Add(const char* name, int kind, int offline, const char* file, int state, int spg = 0) {
    auto* m = new TOwnedMeasurement(name, kind, offline, file, spg);
    m->SetState(state);
    handler.AddMeasurement(m);
    if (state == MEASUREMENT_RUNNING) handler.Running().AddTail(m);
    if (state == MEASUREMENT_STOPPED) handler.Stopped().AddTail(m);
    return m;
  }

  CWinApp app{"RavixTool handler test"};
  TFakeHost host;
  TRecordingList list;
  TRecordingDocuments documents;
  CMeasurementHandler handler{&host.frame, &list};
  CExchangeLink link{host};
};

TEST_F(HandlerTest, LookUps) {
  Add("CP A", MEASUREMENT_CP_LOAD, 0, "CPL0A1", MEASUREMENT_RUNNING)->SetNumbers(4, 0);
  Add("SP B", MEASUREMENT_SP_LOAD, 1, "cpl0a2", MEASUREMENT_DEFINED, 2)->SetNumbers(0, 4);
  Add("SP C", MEASUREMENT_SP_LOAD, 1, "CPL0A4", MEASUREMENT_DEFINED, 1)->SetNumbers(0, 4);
  struct Case {
    int number, kind, spg;
    const char* found;  // null: none
  } cases[] = {{4, 1, 0, "CP A"}, {4, 1, 9, "CP A"}, {4, 2, 2, "SP B"}, {4, 2, 1, "SP C"},
               {4, 2, 0, nullptr}, {5, 1, 0, nullptr}, {4, 3, 0, nullptr}, {4, 0, 0, nullptr}};
  for (const Case& c : cases) {
    CMeasurement* m = handler.FindByNumber(c.number, c.kind, c.spg);
    EXPECT_STREQ(c.found ? c.found : "(none)", m ? (const char*)m->GetName() : "(none)")
        << c.number << " " << c.kind << " " << c.spg;
  }
  EXPECT_EQ(1, handler.NameExists("SP B"));
  EXPECT_EQ(0, handler.NameExists("sp b"));
  EXPECT_EQ(0, handler.NameExists("SP"));
  EXPECT_EQ(1, handler.HasSpOnOtherSpg(1));
  EXPECT_EQ(0, handler.HasSpOnOtherSpg(3) - 1);
  // 1 and 2 are taken (case aside), 3 is free; 4 is taken but comes later.
  EXPECT_STREQ("CPL0A3", handler.MakeUniqueFileName("CPL0A"));
  handler.RemoveMeasurement(handler.FindMeasurement("SP B"));
  EXPECT_STREQ("CPL0A2", handler.MakeUniqueFileName("CPL0A"));
  EXPECT_STREQ("X1", handler.MakeUniqueFileName("X"));
}

// A measurement that running does not hold still goes to stopped, and
// only it; removal of a stopped one closes exactly its diagrams, and the
// object lives on until the session's end.
TEST_F(HandlerTest, MarkStoppedAndRemoval) {
  TOwnedMeasurement* running = Add("MP1", MEASUREMENT_CP_LOAD, 0, "F1", MEASUREMENT_RUNNING);
  TOwnedMeasurement* stranger = Add("MP10", MEASUREMENT_CP_LOAD, 0, "F2", MEASUREMENT_DEFINED);
  handler.MarkStopped(stranger);
  EXPECT_EQ(MEASUREMENT_STOPPED, stranger->GetState());
  EXPECT_EQ(1, handler.Running().GetCount());
  EXPECT_EQ(running, handler.Running().GetHead());
  ASSERT_EQ(1, handler.Stopped().GetCount());
  EXPECT_EQ(stranger, handler.Stopped().GetHead());

  handler.RemoveMeasurement(stranger);
  EXPECT_EQ(1, stranger->IsRemoved());
  EXPECT_EQ(0, handler.Stopped().GetCount());
  EXPECT_EQ(nullptr, handler.FindMeasurement("MP10"));
  EXPECT_EQ(std::vector<std::string>{"MP10"}, documents.closed);
  EXPECT_EQ(1, handler.RetiredCount());
  // Closing a running one takes it out of every list; it goes on
  // recording on the exchange.
  handler.CloseMeasurement(running);
  EXPECT_EQ(0, handler.Running().GetCount());
  EXPECT_EQ(0, handler.All().GetCount());
  EXPECT_EQ((std::vector<std::string>{"MP10", "MP1"}), documents.closed);
  EXPECT_EQ(2, handler.RetiredCount());
  handler.DeleteAll();
  EXPECT_EQ(0, handler.RetiredCount());
}

// Queue runs in order; a failing measurement is reported and the next
// one is tried; an empty queue leaves the main window enabled and does
// nothing.
TEST_F(HandlerTest, QueueRuns) {
  handler.StartQueued();
  EXPECT_TRUE(host.frame.IsWindowEnabled());
  EXPECT_EQ(std::vector<std::string>{}, list.calls);

  struct TFailingStart : TOwnedMeasurement {
    using TOwnedMeasurement::TOwnedMeasurement;
    int Start(CErrorInfo& error) override {
      error = CErrorInfo("Could not start measurement.", "refused");
      return 1;
    }
  };
  auto* failing = new TFailingStart("First", MEASUREMENT_CP_LOAD, 0, "F1");
  handler.AddMeasurement(failing);
  TOwnedMeasurement* second = Add("Second", MEASUREMENT_CP_LOAD, 0, "F2", MEASUREMENT_DEFINED);
  handler.QueueStart(failing);
  handler.QueueStart(second);
  {
    DialogAnswerer answers({}, IDOK, "RavixTool - Information", {nullptr, 60000});
    handler.StartQueued();
    ASSERT_EQ(1u, answers.Used());
    EXPECT_TRUE(Holds(answers.Texts()[0], "Could not start measurement.")) << answers.Texts()[0];
  }
  EXPECT_EQ(MEASUREMENT_DEFINED, failing->GetState());
  EXPECT_EQ(MEASUREMENT_RUNNING, second->GetState());
  EXPECT_EQ(std::vector<std::string>{"running Second"}, list.calls);
  EXPECT_EQ(2, handler.StartQueue().GetCount());  // a run does not empty its queue
  EXPECT_TRUE(host.frame.IsWindowEnabled());

  handler.StopQueue().RemoveAll();
  handler.QueueStop(second);
  handler.StopQueued();
  handler.QueueDelete(second);
  handler.DeleteQueued();
  EXPECT_EQ((std::vector<std::string>{"running Second", "stopped Second", "removed Second"}), list.calls);
  EXPECT_EQ(1, second->deletes);
  EXPECT_EQ(nullptr, handler.FindMeasurement("Second"));
}

// Off-line values come from reading the result file: one no later than
// the last stored is dropped. On-line values are always stored, mark the
// measurement unsaved and complete it by count.
TEST_F(HandlerTest, StoringValues) {
  TOwnedMeasurement* offline = Add("Off", MEASUREMENT_CP_LOAD, 1, "F1", MEASUREMENT_RUNNING);
  offline->SetNumbers(3, 0);
  offline->SetSchedule(15, 2, 1);
  struct Case {
    const char* time;
    int load;
  } readings[] = {{"0915", 10}, {"0930", 20}, {"0930", 99}, {"0915", 98}, {"0945", 30}};
  for (const Case& c : readings) FeedCp(handler, 3, "261220", c.time, c.load, 0);
  EXPECT_EQ((std::vector<std::string>{"2026-12-20 09:15,10", "2026-12-20 09:30,20", "2026-12-20 09:45,30"}),
            ValueRows(offline));
  EXPECT_EQ(0, offline->IsCompleted());
  EXPECT_STREQ("09:00:00", offline->GetStartTimeText());
  EXPECT_STREQ("2026-12-20", offline->GetStartDateText());

  TOwnedMeasurement* online = Add("On", MEASUREMENT_CP_LOAD, 0, "F2", MEASUREMENT_RUNNING);
  online->SetNumbers(4, 0);
  online->SetSchedule(5, 2, 1);
  FeedCp(handler, 4, "261220", "1005", 1, 1, 5);
  FeedCp(handler, 4, "261220", "1005", 2, 1, 5);
  EXPECT_EQ((std::vector<std::string>{"2026-12-20 10:05,1", "2026-12-20 10:05,2"}), ValueRows(online));
  EXPECT_EQ(1, online->IsCompleted());
  EXPECT_EQ(1, online->saves);
  EXPECT_EQ(MEASUREMENT_STOPPED, online->GetState());
  EXPECT_EQ((std::vector<std::string>{"data Off", "data On", "stopped On"}), list.calls);
}

// SP results: the SPG from the recording object; over one day complete at
// the last period even with results missed, over several days by count.
TEST_F(HandlerTest, SpCompletion) {
  TOwnedMeasurement* oneDay = Add("SP 1", MEASUREMENT_SP_LOAD, 0, "F1", MEASUREMENT_RUNNING, 2);
  oneDay->SetNumbers(0, 6);
  oneDay->SetSchedule(15, 4, 1);
  TOwnedMeasurement* twoDays = Add("SP 2", MEASUREMENT_SP_LOAD, 0, "F2", MEASUREMENT_RUNNING, 1);
  twoDays->SetNumbers(0, 6);
  twoDays->SetSchedule(15, 2, 2);
  auto result = [](int object, int period, const char* time) {
    TSpLoadResult r;
    r.trg = 6;
    r.object = object;
    r.period = period;
    r.date = "2026-12-20";
    r.time = time;
    r.periodLength = 15;
    r.value = "12";
    return r;
  };
  handler.OnSpMeasurementData(result(33, 1, "091500"), 1);
  handler.OnSpMeasurementData(result(34, 4, "100000"), 1);
  EXPECT_EQ(1, oneDay->IsCompleted());
  EXPECT_EQ(2, oneDay->GetReceivedCount());
  handler.OnSpMeasurementData(result(17, 2, "091500"), 1);  // the last period of day one
  EXPECT_EQ(0, twoDays->IsCompleted());
  handler.OnSpMeasurementData(result(18, 1, "093000"), 1);
  handler.OnSpMeasurementData(result(17, 2, "094500"), 1);
  EXPECT_EQ(0, twoDays->IsCompleted());
  handler.OnSpMeasurementData(result(17, 1, "100000"), 1);
  EXPECT_EQ(1, twoDays->IsCompleted());
  // An object of no SPG finds nothing, silently.
  handler.OnSpMeasurementData(result(65, 1, "100000"), 1);
  EXPECT_EQ(4, twoDays->GetReceivedCount());
}

// Data for an on-line measurement that is not running is dropped after a
// message; for an unknown MP the operator is asked once per MP for the
// whole run, and Yes sends the deletion over the link.
TEST_F(HandlerTest, DataOfMeasurementsNotRunning) {
  TMmlEmulator emulator(IoGroupOptions());
  int port = emulator.Start();
  ASSERT_NE(0, port);
  ASSERT_TRUE(OpenIoGroupLink(link, port, "handler"));
  TOwnedMeasurement* defined = Add("Defined", MEASUREMENT_CP_LOAD, 0, "F1", MEASUREMENT_DEFINED);
  defined->SetNumbers(5, 0);
  DialogAnswerer answers({{IDOK}, {IDYES}, {IDNO}}, IDCANCEL, "RavixTool - Information", {nullptr, 60000});
  FeedCp(handler, 5, "261220", "0915", 10, 1);
  FeedCp(handler, 1, "261220", "0915", 10, 1);
  FeedCp(handler, 1, "261220", "0930", 10, 1);
  FeedCp(handler, 9, "261220", "0930", 10, 1);
  FeedCp(handler, 9, "261220", "0945", 10, 1);
  std::vector<std::string> texts = answers.Texts();
  ASSERT_EQ(3u, texts.size());
  EXPECT_TRUE(Holds(texts[0], "Receiving data from measurement Defined that is not in a running mode")) << texts[0];
  EXPECT_TRUE(Holds(texts[1], "unknown measurement with MP = 1.")) << texts[1];
  EXPECT_TRUE(Holds(texts[2], "unknown measurement with MP = 9.")) << texts[2];
  EXPECT_EQ(2, defined->GetNextRow());
  std::vector<std::string> sent;
  for (const std::string& line : emulator.Client(1).commands)
    if (Holds(line, "TRTSE")) sent.push_back(line);
  EXPECT_EQ(std::vector<std::string>{"TRTSE:MP=1,MPE;"}, sent);
  link.CloseChannel();
  emulator.Stop();
}

TEST_F(HandlerTest, SaveBeforeExit) {
  {
    BoxWatcher boxes;
    EXPECT_EQ(1, handler.SaveBeforeExit());
    EXPECT_EQ(0u, boxes.Used());
  }
  // Defined measurements, and the deletion refused with Cancel.
  TOwnedMeasurement* defined = Add("Defined", MEASUREMENT_CP_LOAD, 0, "F1", MEASUREMENT_DEFINED);
  {
    // The question is the information dialog, asked while the exit state
    // is 1; it is 0 again afterwards.
    std::atomic<int> information{-1}, exitState{-1};
    std::thread answerer([&] {
      for (DWORD began = GetTickCount(); GetTickCount() - began < 60000; Sleep(20)) {
        HWND box = FindOwnWindow(nullptr, "RavixTool - Exit");
        if (!box || !IsWindowVisible(box)) continue;
        information = GetDlgItem(box, IDC_INFORMATION_TEXT) && GetDlgItem(box, IDC_INFORMATION_ICON) ? 1 : 0;
        exitState = handler.ExitState();
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        return;
      }
    });
    EXPECT_EQ(0, handler.ExitState());
    EXPECT_EQ(0, handler.SaveBeforeExit());
    answerer.join();
    EXPECT_EQ(1, information);
    EXPECT_EQ(1, exitState);
    EXPECT_EQ(0, handler.ExitState());
  }
  EXPECT_EQ(0, defined->deletes);
  EXPECT_EQ(defined, handler.FindMeasurement("Defined"));

  // OK, then "Yes" to saving the stopped unsaved one: it is saved and
  // deleted; the running off-line one stays on the exchange.
  TOwnedMeasurement* stopped = Add("Stopped", MEASUREMENT_CP_LOAD, 0, "F2", MEASUREMENT_STOPPED);
  stopped->MarkUnsaved();
  // The exit deletes the measurements: their counts are read afterwards.
  TTally definedTally, stoppedTally;
  defined->tally = &definedTally;
  stopped->tally = &stoppedTally;
  Add("Running", MEASUREMENT_CP_LOAD, 1, "F3", MEASUREMENT_RUNNING);
  documents.analyses = {"Analysis 1"};
  {
    DialogAnswerer answers({{IDC_ASK_SECOND}, {IDOK}, {IDC_ASK_FIRST}}, IDCANCEL, "", {nullptr, 60000});
    EXPECT_EQ(1, handler.SaveBeforeExit());
    std::vector<std::string> texts = answers.Texts();
    ASSERT_EQ(3u, texts.size());
    EXPECT_TRUE(Holds(texts[0], "Save Analysis 1?")) << texts[0];
    EXPECT_TRUE(Holds(texts[2], "Save unsaved measurements?")) << texts[2];
  }
  EXPECT_EQ(std::vector<std::string>{}, documents.savedAnalyses);
  EXPECT_EQ(0, handler.All().GetCount());
  EXPECT_EQ(1, definedTally.deletes);
  EXPECT_EQ(1, stoppedTally.saves);
  EXPECT_EQ(1, stoppedTally.deletes);
  EXPECT_EQ("clear", list.calls.back());
}

}  // namespace
