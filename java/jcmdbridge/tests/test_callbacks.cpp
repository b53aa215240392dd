// The bridge's module callbacks fed with the records the module would pass:
// repeated source events, the line queue and its retention, the printout
// list and its mark, cut lines and the synthetic line feed. The bridge's
// code is linked in, so the test calls its callbacks with the contexts its
// natives gave the module for a channel on the emulator.
#include "jcmdprocs.h"
#include "jcmdtest.h"

// Declares a native with its two leading JNI parameters. The ## before __VA_ARGS__ drops the comma
// when nothing follows, as for BSink_nativeGetNextLine. The declarations are written by hand. With
// stdcall on 32-bit Windows the linker compares only the name and the total size of the arguments,
// so a wrong type of the same size goes unnoticed.
#define NATIVE(result, name, ...) extern "C" result JNICALL Java_se_norvalis_nyxo_Proxy_##name(JNIEnv*, jobject, ##__VA_ARGS__)
NATIVE(jboolean, BMaster_nativeOpenChannel, jint, jint, jstring, jstring);
NATIVE(jint, BMaster_nativeCloseChannel, jint);
NATIVE(jboolean, BSource_nativeInit, jint, jstring, jobject);
NATIVE(jint, BSource_nativeDone, jint);
NATIVE(jint, BSink_nativeInit, jint, jstring, jobject);
NATIVE(jboolean, BSink_nativeDone, jint, jint);
NATIVE(jstring, BSink_nativeGetLineData, jint);
NATIVE(jstring, BSink_nativeGetNextLine);
NATIVE(jstring, BSink_nativeGetPrintOut, jint, jint);
NATIVE(jboolean, BSink_nativeExpectsNoSinkReceived);
NATIVE(jint, BSink_nativeExpectsSinkReceived);

namespace {

// The real natives build the contexts, and the module is asked for the user values it keeps for
// them. Source and Sink then put those values into hand-made records and call the bridge's
// callbacks directly, so a test decides exactly which events arrive and in what order.
class Callbacks : public ::testing::Test, public JavaSide {
 protected:
  void SetUp() override {
    env = host.Env();
    ASSERT_TRUE(Java_se_norvalis_nyxo_Proxy_BMaster_nativeOpenChannel(env, masterObject, channel, 0, nullptr, nullptr));
    ASSERT_TRUE(Java_se_norvalis_nyxo_Proxy_BSource_nativeInit(env, sourceObject, channel, host.Str("s"), sourceEvents));
    sinkHandle = Java_se_norvalis_nyxo_Proxy_BSink_nativeInit(env, sinkObject, channel, host.Str("k"), sinkEvents);
    ASSERT_NE(0, sinkHandle);
    // These are the values the module would put in userValue, and the callbacks find the context
    // through them. They exist only after the init calls above.
    sourceUser = MML_ISource_GetUserData(file.Handle());
    sinkUser = MML_ISink_GetUserData(file.Handle(), (HMMLSINK)(INT_PTR)sinkHandle);
    ASSERT_NE(0u, sourceUser);
    ASSERT_NE(0u, sinkUser);
  }
  // GoogleTest runs this even when an assertion in SetUp failed, and sinkHandle may then still be
  // 0. The channel goes last, after the sink and source that belong to it.
  void TearDown() override {
    Java_se_norvalis_nyxo_Proxy_BSink_nativeDone(env, sinkObject, channel, sinkHandle);
    Java_se_norvalis_nyxo_Proxy_BSource_nativeDone(env, sourceObject, channel);
    Java_se_norvalis_nyxo_Proxy_BMaster_nativeCloseChannel(env, masterObject, channel);
    EXPECT_EQ(0, host.GlobalRefs());
  }

  DWORD Source(DWORD code, const char* buffer, const char* text) {
    SourceCallbackRecord record;
    // Zeroed first, so that fields a test does not set have a known value.
    memset(&record, 0, sizeof record);
    record.size = sizeof record;
    record.userValue = sourceUser;
    record.buffer = (char*)buffer;
    record.text = text;
    return jcmd::SourceProc(code, &record);
  }
  // A user value of 0 stands for this fixture's own sink, while any other number replaces it,
  // which is how an unknown context is tried. The record points into the caller's string, which is
  // often a temporary, so the callback can keep a line only by copying it.
  DWORD Sink(DWORD code, const std::string& line = "", DWORD type = MML_LINE_ORDINARY, DWORD user = 0) {
    SinkCallbackRecord record;
    memset(&record, 0, sizeof record);
    record.size = sizeof record;
    record.userValue = user ? user : sinkUser;
    record.line = line.c_str();
    record.type = type;
    // Fixed marks without further meaning here: the tests look for 0x21 and 17 again in the Java
    // objects.
    record.flags = 0x21;
    record.faultCode = 17;
    return jcmd::SinkProc(code, &record);
  }
  std::vector<std::string> Queue() {
    std::vector<std::string> lines;
    // Null means that the queue is empty. Reading removes the lines, so a second call returns only
    // what came in between.
    while (jstring line = Java_se_norvalis_nyxo_Proxy_BSink_nativeGetLineData(env, sinkObject, Vm::Int(sinkObject, "lineListPtr")))
      lines.push_back(Vm::Text(line));
    return lines;
  }
  std::string Printout() { return Vm::Text(Java_se_norvalis_nyxo_Proxy_BSink_nativeGetPrintOut(env, sinkObject, 0, 0)); }

  JNIEnv* env = nullptr;
  EmulatedExchange exchange;
  TLeChannel file{"telnet.prt", MmlChannelProps(exchange.port), "jcmdcb"};
  jint channel = JavaInt(file.Handle());
  jint sinkHandle = 0;
  DWORD sourceUser = 0, sinkUser = 0;
};

}  // namespace

TEST_F(Callbacks, ARepeatedSourceEventReachesJavaOnce) {
  // Only a repeat directly after the same code is held back. IDLE, IDLE, STARTED, IDLE, IDLE
  // therefore gives IDLE, STARTED, IDLE, which is three events.
  const DWORD codes[] = {SWP_IDLE, SWP_IDLE, SWP_STARTED, SWP_IDLE, SWP_IDLE};
  for (DWORD code : codes) EXPECT_EQ(1u, Source(code, nullptr, "text"));
  ASSERT_EQ(3u, source.size());
  EXPECT_EQ(SWP_IDLE, source[0].code);
  EXPECT_EQ(SWP_STARTED, source[1].code);
  EXPECT_EQ(" ", source[0].first) << "a missing text is one blank";
  EXPECT_EQ("text", source[0].second);
}

// The queue takes all six lines, while the printout leaves out echoes and headers. "ORDERED" is
// dropped only as a whole line, so "ORDERED X" stays. A line with ';', a lone "<" and a line of
// header type are dropped too.
TEST_F(Callbacks, LinesQueuedCutAndSortedIntoThePrintout) {
  const std::string longLine(200, 'L');
  struct Case {
    std::string line;
    DWORD type;
    bool inPrintout;
  } cases[] = {
      {"ORDERED", MML_LINE_ORDINARY, false},
      {"ORDERED X", MML_LINE_ORDINARY, true},
      {"CMD:A=1;", MML_LINE_ORDINARY, false},
      {"<", MML_LINE_ORDINARY, false},
      {"EXCH01 TIME 981130 1200", MML_LINE_HEADER, false},
      {longLine, MML_LINE_ORDINARY, true},
  };
  // Built up the way the printout is: " \nORDERED X\n" followed by 127 times L.
  std::string expected = " ";
  for (const Case& c : cases) {
    EXPECT_EQ(1u, Sink(SWP_RECEIVED, c.line, c.type));
    if (c.inPrintout) expected += "\n" + c.line.substr(0, 127);
  }
  std::vector<std::string> queued = Queue();
  ASSERT_EQ(6u, queued.size()) << "every line is queued";
  EXPECT_EQ(std::string(127, 'L'), queued[5]) << "cut to 127 characters";
  EXPECT_EQ(0x21, Vm::Int(sinkObject, "flags"));
  EXPECT_EQ(MML_LINE_ORDINARY, Vm::Int(sinkObject, "lineType"));
  EXPECT_EQ(expected, Printout());
  ASSERT_EQ(6u, sink.size());
  EXPECT_EQ(17, Vm::Int(sinkEvents, "faultCode"));

  // This switch stops the queue alone. The line sent next is missing from Queue() but present in
  // Printout().
  Java_se_norvalis_nyxo_Proxy_BSink_nativeExpectsNoSinkReceived(env, sinkObject);
  Sink(SWP_RECEIVED, "NOT QUEUED");
  EXPECT_TRUE(Queue().empty()) << "queueing switched off";
  Java_se_norvalis_nyxo_Proxy_BSink_nativeExpectsSinkReceived(env, sinkObject);
  EXPECT_EQ(" \nNOT QUEUED", Printout()) << "the printout list fills all the same";
}

// The colon is remembered from the incomplete line and used up by the next SWP_CANRECEIVE, which
// adds a line "\n" and reports it as received. A second SWP_CANRECEIVE finds nothing remembered
// and adds nothing.
TEST_F(Callbacks, AColonInAnIncompleteLineMakesALineFeedAtTheNextQuestion) {
  EXPECT_EQ(1u, Sink(SWP_CANRECEIVE));
  EXPECT_TRUE(sink.empty()) << "no colon yet";
  Sink(SWP_INCOMPLETE, "USERCODE:");
  ASSERT_EQ(1u, sink.size());
  EXPECT_EQ(SWP_RECEIVED, sink[0].code) << "an incomplete line is reported as a line";
  EXPECT_EQ(1u, Sink(SWP_CANRECEIVE));
  ASSERT_EQ(2u, sink.size());
  EXPECT_EQ(SWP_RECEIVED, sink[1].code);
  EXPECT_EQ("Dummy string", sink[1].second);
  Sink(SWP_CANRECEIVE);
  EXPECT_EQ(2u, sink.size()) << "once";
  EXPECT_EQ((std::vector<std::string>{"USERCODE:", "\n"}), Queue());
  EXPECT_EQ(0, Vm::Int(sinkObject, "lineType")) << "the line feed is an ordinary line";
}

// Queue and printout list forget at different rates. When B's printout is over the list has
// dropped A1 and A2. When C's is over the queue has dropped them too but still has B1. C1 stays in
// the list beside D1 because B1 had been taken before, which left nothing older to drop.
TEST_F(Callbacks, UnfetchedLinesAreKeptForTwoPrintoutsAndThePrintoutListForOne) {
  Sink(SWP_RECEIVED, "A1");
  Sink(SWP_RECEIVED, "A2");
  Sink(SWP_PRINTOUT);
  EXPECT_EQ(2, Vm::Int(sinkEvents, "numOfLines"));
  Sink(SWP_RECEIVED, "B1");
  Sink(SWP_PRINTOUT);
  EXPECT_EQ(1, Vm::Int(sinkEvents, "numOfLines")) << "only the new printout's lines";
  EXPECT_EQ(" \nB1", Printout()) << "the unfetched lines of the printout before were dropped";
  Sink(SWP_RECEIVED, "C1");
  Sink(SWP_PRINTOUT);
  Sink(SWP_RECEIVED, "D1");
  EXPECT_EQ((std::vector<std::string>{"B1", "C1", "D1"}), Queue())
      << "lines older than the two printouts before the current one are gone";

  EXPECT_EQ("C1", Vm::Text(Java_se_norvalis_nyxo_Proxy_BSink_nativeGetNextLine(env, sinkObject)))
      << "the list keeps what came since it was last taken";
  EXPECT_EQ(" \nD1", Printout());
  EXPECT_EQ(nullptr, Java_se_norvalis_nyxo_Proxy_BSink_nativeGetNextLine(env, sinkObject));
}

TEST_F(Callbacks, PortEventsAndGivenUpContextsReachNoJava) {
  EXPECT_EQ(1u, Sink(SWP_REMOTECLOSED));
  EXPECT_EQ(1u, Sink(SWP_REOPENPORT));
  // A null record must be answered with 0 and not be read.
  EXPECT_EQ(0u, jcmd::SinkProc(SWP_PORTCLOSED, nullptr));
  EXPECT_TRUE(sink.empty());
  EXPECT_EQ(1u, Sink(SWP_RECEIVED, "X", MML_LINE_ORDINARY, 0x1230)) << "an unknown context";
  SourceCallbackRecord unknown;
  memset(&unknown, 0, sizeof unknown);
  // Unlike the sink callback, which answers 1 for a context it does not know, the source callback
  // answers 0.
  unknown.userValue = 0x4560;
  EXPECT_EQ(0u, jcmd::SourceProc(SWP_ERROR, &unknown));
  EXPECT_TRUE(sink.empty() && source.empty());
}
