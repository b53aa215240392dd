// jcmdbridge.dll as the Java runtime loads it: a channel on the exchange
// emulator opened, a command sent and its printout read back, with every
// callback into Java inside MainLoop.timerTick.
#include "jcmdtest.h"

using jnihost::Native;

namespace {

// Exported names are this prefix plus the class and method, so N("BSink_nativeDone") gives
// "Java_se_norvalis_nyxo_Proxy_BSink_nativeDone".
const char P[] = "Java_se_norvalis_nyxo_Proxy_";

// Every test gets a fresh exchange, channel file and set of entry points. The members depend on
// one another in the order they are declared: file needs the port of exchange, channel needs file,
// and each Native needs dll. C++ initialises them in that order, so moving one up would use a
// member that does not exist yet.
class Bridge : public ::testing::Test, public JavaSide {
 protected:
  void SetUp() override {
    ASSERT_NE(0, exchange.port);
    ASSERT_TRUE(dll) << GetLastError();
  }
  // Ticks as the Java application does, until the condition holds.
  bool TickUntil(const std::function<bool()>& condition, DWORD timeout = 30000) {
    // The difference is unsigned, so it stays right when the tick count wraps to zero during the
    // wait.
    DWORD start = GetTickCount();
    // The condition is tested before the first tick, so one that already holds returns true
    // without calling into the module. The timeout is looked at only between ticks.
    while (!condition()) {
      if (GetTickCount() - start > timeout) return false;
      // The flag brackets exactly the native call. Events recorded meanwhile can then be told from
      // those that arrive from other calls, which the first test checks through JavaEvent::inTick.
      inTick = true;
      timerTick(host, loop);
      inTick = false;
      Sleep(10);
    }
    return true;
  }
  std::string N(const char* name) { return std::string(P) + name; }

  EmulatedExchange exchange;
  TLeChannel file{"telnet.prt", MmlChannelProps(exchange.port), "jcmd"};
  jint channel = JavaInt(file.Handle());
  HMODULE dll = LoadLibraryA("jcmdbridge.dll");
  Native<jstring> version{dll, N("BMML_getVersion")};
  Native<void> timerTick{dll, N("MainLoop_timerTick")};
  Native<jboolean, jint, jint, jstring, jstring> open{dll, N("BMaster_nativeOpenChannel")};
  Native<jint, jint> close{dll, N("BMaster_nativeCloseChannel")};
  Native<jstring, jint> formatError{dll, N("BMaster_formatError")};
  Native<jboolean, jint, jstring, jobject> sourceInit{dll, N("BSource_nativeInit")};
  Native<jint, jint> sourceDone{dll, N("BSource_nativeDone")};
  Native<jint, jint> status{dll, N("BSource_nativeStatus")};
  Native<jboolean, jint, jstring, jint> send1{dll, N("BSource_nativeSendCommand1")};
  Native<jboolean, jint, jstring, jint, jobject> send2{dll, N("BSource_nativeSendCommand2")};
  Native<jint, jint, jstring, jobject> sinkInit{dll, N("BSink_nativeInit")};
  Native<jboolean, jint, jint> sinkDone{dll, N("BSink_nativeDone")};
  Native<jstring, jint> lineData{dll, N("BSink_nativeGetLineData")};
  Native<jstring, jint, jint> printout{dll, N("BSink_nativeGetPrintOut")};
  Native<jint> create{dll, N("BTrafficSettings_nativeCreate")};
  Native<void, jint, jint> dispose{dll, N("BTrafficSettings_nativeDispose")};
  Native<jint, jint, jobject, jint> setTraffic{dll, N("BTrafficSettings_nativeSetTrafficSettings")};
  Native<jboolean, jint, jobject, jint> getTraffic{dll, N("BTrafficSettings_nativeGetTrafficSettings")};
};

}  // namespace

// Walks one channel through its whole life: open, source and sink set up, login, command,
// printout, then release. The steps share the fields the module writes into the Java objects, such
// as lineListPtr, so they cannot be reordered freely.
TEST_F(Bridge, OpensSendsAndReadsThePrintoutInsideTimerTicks) {
  EXPECT_EQ("Deprecated method called, not used anymore.", Vm::Text(version(host, loop)));
  ASSERT_TRUE(open(host, masterObject, channel, 7, nullptr, nullptr));
  EXPECT_NE(0, Vm::Int(masterObject, "handlePtr"));
  ASSERT_TRUE(sourceInit(host, sourceObject, channel, host.Str("java source"), sourceEvents));
  jint sinkHandle = sinkInit(host, sinkObject, channel, host.Str("java sink"), sinkEvents);
  ASSERT_NE(0, sinkHandle);
  EXPECT_EQ(sinkHandle != 0, Vm::Int(sinkObject, "lineListPtr") != 0);
  // The command goes out only after the login has ended, so that its reply is not mixed up with
  // the login dialogue.
  ASSERT_TRUE(TickUntil([&] { return Has(master, SWP_VERIFIED); })) << "the channel's login ends verified";

  ASSERT_TRUE(send1(host, sourceObject, channel, host.Str("ALLIP;"), 0));
  ASSERT_TRUE(TickUntil([&] { return Has(sink, SWP_PRINTOUT); }));
  // Lines and source events reach Java only inside timerTick; the module
  // reports some login states from inside the calls that start them, on
  // the same Java thread.
  for (auto* events : {&source, &sink})
    for (const JavaEvent& e : *events) EXPECT_TRUE(e.inTick) << "outside timerTick: " << e.code;
  EXPECT_TRUE(Has(sink, SWP_RECEIVED));
  for (const JavaEvent& e : sink) EXPECT_EQ("Dummy string", e.first);
  EXPECT_GT(Vm::Int(sinkEvents, "numOfLines"), 0);

  std::vector<std::string> queued;
  // Each call hands out the next queued line, and null ends the loop. The queue is empty
  // afterwards, but the printout list read below is separate and still holds its lines.
  for (jstring line; (line = lineData(host, sinkObject, Vm::Int(sinkObject, "lineListPtr")));)
    queued.push_back(Vm::Text(line));
  bool found = false;
  for (const std::string& line : queued) found = found || line.find("NO ALARMS") != std::string::npos;
  EXPECT_TRUE(found) << "the queue holds the reply's lines";
  std::string text = Vm::Text(printout(host, sinkObject, 0, 0));
  // The printout text is one blank followed by "\n" and the line for each line kept. An empty line
  // therefore shows up as two line feeds in a row, as between "ALARM LIST" and "NO ALARMS" in the
  // next check.
  EXPECT_EQ(' ', text[0]);
  EXPECT_NE(std::string::npos, text.find("\nALARM LIST\n\nNO ALARMS")) << text;
  EXPECT_EQ(std::string::npos, text.find("ALLIP;")) << "lines with ';' stay out of the printout: " << text;
  EXPECT_EQ(" ", Vm::Text(printout(host, sinkObject, 0, 0))) << "taken: the list is empty";

  // The status is a set of bits, so the one of interest is masked out and others may be set as
  // well.
  EXPECT_EQ(MML_STATUS_CONNECTED, status(host, sourceObject, channel) & MML_STATUS_CONNECTED);
  TLeChannel other("telnet.prt", MmlChannelProps(exchange.port), "jcmdother");
  EXPECT_EQ(-1, status(host, sourceObject, JavaInt(other.Handle()))) << "a channel the module has not opened";

  // Released in the reverse order of setting up, the channel last. The reference count is checked
  // only after all three, since each context may hold references of its own.
  EXPECT_TRUE(sinkDone(host, sinkObject, channel, sinkHandle));
  EXPECT_NE(0, sourceDone(host, sourceObject, channel));
  EXPECT_NE(0, close(host, masterObject, channel));
  EXPECT_EQ(0, host.GlobalRefs()) << "every context gave its references back";
  EXPECT_EQ(0, host.OpenChars());
}

// Follows one settings record from creation to disposal. The Java object carries the record's
// number in trafPtr, and the values go from object to record with setTraffic and back with
// getTraffic.
TEST_F(Bridge, TrafficSettingsTravelBetweenJavaAndTheModule) {
  ASSERT_TRUE(open(host, masterObject, channel, 0, nullptr, nullptr));
  ASSERT_TRUE(sourceInit(host, sourceObject, channel, host.Str("java source"), sourceEvents));
  ASSERT_TRUE(TickUntil([&] { return Has(master, SWP_VERIFIED); }));
  jint record = create(host, settings);
  ASSERT_NE(0, record);
  Vm::SetInt(settings, "trafPtr", record);
  ASSERT_TRUE(getTraffic(host, settings, channel, settings, record));
  // The current value is read and then inverted, so the test changes something whichever value the
  // module starts with.
  bool semicolon = Vm::Bool(settings, "pauseSemiCol");
  Vm::SetInt(settings, "pauseSemiCol", !semicolon);
  Vm::SetInt(settings, "waitConnect", 3);
  EXPECT_NE(0, setTraffic(host, settings, channel, settings, record));
  // The Java fields are put back to other values before reading. Without this the checks below
  // would pass even if getTraffic wrote nothing.
  Vm::SetInt(settings, "pauseSemiCol", semicolon);
  Vm::SetInt(settings, "waitConnect", 0);
  ASSERT_TRUE(getTraffic(host, settings, channel, settings, record));
  EXPECT_EQ(!semicolon, Vm::Bool(settings, "pauseSemiCol"));
  EXPECT_EQ(3, Vm::Int(settings, "waitConnect"));

  ASSERT_TRUE(send2(host, sourceObject, channel, host.Str("ALLIP;"), 0, settings));
  EXPECT_EQ(record, Vm::Int(sourceObject, "trafPtr"));
  // Clients are numbered from 1, so the count is also the number of the latest one. The count is
  // tested first, because with no client there would be no number to ask for.
  EXPECT_TRUE(TickUntil([&] { return exchange.emulator.ClientCount() > 0 && !exchange.emulator.Client(exchange.emulator.ClientCount()).commands.empty(); }));

  dispose(host, settings, record, 0);
  // The first disposal must leave no exception pending. Otherwise the cases below could be
  // satisfied by one that was already there.
  EXPECT_EQ("", host.PendingClass());
  struct Case {
    const char* what;
    std::function<void()> call;
  } refused[] = {
      {"disposed twice", [&] { dispose(host, settings, record, 0); }},
      {"read into a freed record", [&] { getTraffic(host, settings, channel, settings, record); }},
      {"sent with a made-up record", [&] { send2(host, sourceObject, channel, host.Str("ALLIP;"), 0, settings); }},
      {"a made-up line list", [&] { lineData(host, sinkObject, 0x77777770); }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    c.call();
    EXPECT_EQ("java/lang/IllegalArgumentException", host.PendingClass());
    // The exception is cleared after each case, so that the next one has to raise its own.
    host.ClearPending();
  }
  EXPECT_FALSE(formatError(host, masterObject, MMLERR_INVALID_CHANNEL) == nullptr);
  // This test set up no sink, so only the source and the channel are given back.
  sourceDone(host, sourceObject, channel);
  close(host, masterObject, channel);
  EXPECT_EQ(0, host.GlobalRefs());
}

// Each native is called with a number that was never a channel and must answer with its own
// failure value: -1 from status, false or 0 from the others.
TEST_F(Bridge, ChannelsTheNamingModuleDoesNotHaveAreRefused) {
  const jint made = 0x5A5A5A0;
  EXPECT_EQ(-1, status(host, sourceObject, made));
  EXPECT_FALSE(open(host, masterObject, made, 0, nullptr, nullptr));
  EXPECT_FALSE(sourceInit(host, sourceObject, made, host.Str("s"), sourceEvents));
  EXPECT_EQ(0, sinkInit(host, sinkObject, made, host.Str("k"), sinkEvents));
  EXPECT_FALSE(send1(host, sourceObject, made, host.Str("ALLIP;"), 0));
  EXPECT_FALSE(sinkDone(host, sinkObject, made, 0x1230));
  EXPECT_EQ(0, close(host, masterObject, made));
  // The init calls were given event objects, so a reference taken before the channel was checked
  // would show up here.
  EXPECT_EQ(0, host.GlobalRefs()) << "nothing kept for a refused channel";
}
