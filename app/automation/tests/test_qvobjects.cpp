// The automation objects in a hidden frame with a channel window, created
// through COM and called through their vtables and IDispatch: the answers
// at the edges, the read buffer and its events, the close query, locks,
// hide requests, the scheduled transmission's checks and a client whose
// process has gone.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "clientrun.h"
#include "comserver.h"
#include "comstat.h"
#include "frametest.h"
#include "install.h"
#include "iowin.h"
#include "partfakes.h"
#include "mmlemu.h"
#include "objrefs.h"
#include "plrecords.h"
#include "qvobjects.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "traffic.h"

namespace {

// A client's sink: every event in order, with a hook and an answer.
class TSink : public IQvEvent {
 public:
  // The sink hands itself out only as IUnknown or IQvEvent. For any other interface the out
  // pointer is nulled along with E_NOINTERFACE, as COM asks.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IQvEvent)) {
      *out = static_cast<IQvEvent*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 0 and nothing is deleted when it returns there, because the fixture's list
  // owns the sink. The tests read refs directly: 0 after an Unadvise or a closed window means that
  // the server gave back every reference it took.
  ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return (ULONG)--refs; }
  // The event and its text are stored before the hook runs, so a hook that looks at the lists
  // already finds its own event there. The hook runs inside the server's call and may call the
  // channel object again from there. Event 11 has an answer of its own, so a test can refuse a
  // close without failing the other events.
  HRESULT STDMETHODCALLTYPE Notify(int event, BSTR text) override {
    events.push_back(event);
    texts.push_back(AnsiOf(text));
    if (onEvent) onEvent(event);
    return event == 11 ? closeAnswer : answer;
  }
  int Count(int event) const {
    int n = 0;
    for (int e : events) n += e == event;
    return n;
  }
  // events and texts grow together, so an index found in one is good for the other as long as
  // neither is cleared alone.
  std::vector<int> events;
  std::vector<std::string> texts;
  std::function<void(int)> onEvent;
  HRESULT answer = S_OK;
  HRESULT closeAnswer = S_OK;
  int refs = 0;
};

// The scheduler's entry, recording what it was given.
struct TScheduleRecorder : TScheduledTransmissions {
  // Writes the request as one line, for example "night.cmd #1 2028-01-02 03:04 3 2 3": file,
  // channel, date, time, then repeat, period and unit as plain numbers. Returning 1 lets the
  // channel object answer S_OK.
  int AddScheduledTransmission(const char* file, int channel, const SYSTEMTIME& start, int repeat, int period,
                               int unit) override {
    char line[600];
    wsprintfA(line, "%s #%d %04d-%02d-%02d %02d:%02d %d %d %d", file, channel, start.wYear, start.wMonth, start.wDay,
              start.wHour, start.wMinute, repeat, period, unit);
    added.push_back(line);
    return 1;
  }
  std::vector<std::string> added;
};

// The caller owns the string and must free it with SysFreeString.
BSTR Text(const char* text) { return NewBstr(text); }

// Each test gets a fresh frame with one channel window, win, while the emulator is shared by the
// whole suite. Objects made through NewMain and NewChannel are owned by held, so the tests use the
// pointers without releasing them.
class QvObjects : public TEmulatorChannelTest {
 protected:
  // The list view class has to be registered before the status page dialog can create its list.
  static void SetUpTestSuite() {
    StartEmulator();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  // The order matters. The COM server is initialised before the frame exists, since the frame is
  // expected to register the class object while it starts. The scheduler and the automation part
  // are in place before StartBench is given the parts.
  void SetUp() override {
    ResetInstallSettings();
    ASSERT_TRUE(InitComServer(GetModuleHandleA(nullptr)));
    parts = TestParts().Parts();
    parts.automation = &server;
    server.SetScheduler(&scheduler);
    StartBench("qvchn", "qvobjects", "qv", &parts);
    ASSERT_TRUE(win);
    ASSERT_TRUE(AutomationMainWindow()) << "the frame registered the class object";
  }
  // The held objects go first, while the window they have locks and hide requests on still exists;
  // then the bench, then COM. Messages still queued are thrown away without being dispatched, and
  // the global close flag is reset, so that nothing carries over into the next test in the same
  // process.
  void TearDown() override {
    for (IUnknown* object : held) object->Release();
    held.clear();
    StopBench();
    ShutdownComServer(1);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    ComCloseWhenUnlocked = 0;
  }
  // Goes through CoCreateInstance, so the class registration is exercised too. The one reference
  // goes into held and the pointer returned is only borrowed. A failure is reported here and gives
  // null, which is why the tests assert the result before they use it.
  IQvMain* NewMain() {
    IQvMain* main = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_TellarcApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IQvMain,
                                     (void**)&main));
    if (main) held.push_back(main);
    return main;
  }
  // With number 0 the tests get an object on the bench's own channel window. Each call makes
  // another object, so one window can have several. The main object must not be null, as it is
  // called unchecked.
  IQvChannel* NewChannel(IQvMain* main, int number = 0) {
    IQvChannel* channel = nullptr;
    EXPECT_EQ(S_OK, main->GetChannelPointer(number, &channel));
    if (channel) held.push_back(channel);
    return channel;
  }
  // Lets go of a held object before the end of the test.
  void Drop(IUnknown* object) {
    // The pointer comes off the list before the Release, otherwise TearDown would release it a
    // second time.
    for (size_t i = 0; i < held.size(); ++i)
      if (held[i] == object) held.erase(held.begin() + (long)i);
    object->Release();
  }
  // Looks the table up by window and dereferences the result, so it may be used only while win
  // exists.
  TChannelAutomation& Table() { return *TQvServer::Of(win); }
  // A scripted link in place of the target: the port is open and
  // connected, nothing is read.
  void Connected() { Attach(&link); }
  // Reads through the client's own method and turns the array into a string. A maxsize of -1 only
  // asks how much is waiting, 0 takes everything, and a positive value takes at most that many
  // bytes. avail gets the number waiting or taken. The array belongs to the caller and is
  // destroyed here; a null array counts as no bytes.
  std::string Take(IQvChannel* channel, int maxsize, int* avail) {
    SAFEARRAY* data = nullptr;
    EXPECT_EQ(S_OK, channel->Read(maxsize, &data, avail));
    std::string bytes;
    if (data) {
      char* at = nullptr;
      SafeArrayAccessData(data, (void**)&at);
      bytes.assign(at, data->rgsabound[0].cElements);
      SafeArrayUnaccessData(data);
      SafeArrayDestroy(data);
    }
    return bytes;
  }
  // Follows the order the readers rely on: ask for room first, then append. The question can
  // itself fire the overflow event. The last argument, 0, marks the bytes as the raw stream. A
  // failed assertion leaves only this helper, not the test that called it.
  void Feed(const std::string& bytes) {
    ASSERT_TRUE(Table().BuffersHaveRoom((int)bytes.size()));
    Table().FeedReaders(bytes.data(), (int)bytes.size(), 0);
  }

  // A sink that outlives the objects the test holds.
  TSink& Sink() {
    // A list never moves its elements, so sinks handed out earlier stay at their address while
    // more are added. The server keeps raw interface pointers to them, which a growing vector
    // would invalidate.
    sinks.emplace_back();
    return sinks.back();
  }

  std::list<TSink> sinks;
  TQvServer server;
  TScheduleRecorder scheduler;
  TFrameParts parts;
  TScriptLink link;
  std::vector<IUnknown*> held;
};

TEST_F(QvObjects, MainObjectAnswersAtTheEdges) {
  IQvMain* main = NewMain();
  ASSERT_TRUE(main);
  int version = 0;
  EXPECT_EQ(E_POINTER, main->GetVersion(nullptr));
  EXPECT_EQ(S_OK, main->GetVersion(&version));
  EXPECT_EQ(1824, version);
  EXPECT_EQ(E_POINTER, main->SetClientName(nullptr));
  EXPECT_EQ((HRESULT)0x8007000D, main->KeepOpen()) << "the frame is hidden";
  EXPECT_EQ((HRESULT)0x8007000D, main->Close());
  // Without a sink there is nothing to remove and no mask to change, so both calls give the same
  // error.
  EXPECT_EQ(STG_E_INVALIDFUNCTION, main->Unadvise());
  EXPECT_EQ(STG_E_INVALIDFUNCTION, main->SetEventMask(1));
  TSink& sink = Sink();
  EXPECT_EQ(E_POINTER, main->Advise(nullptr, 1));
  EXPECT_EQ(S_OK, main->Advise(&sink, 1));
  // An object holds one sink at a time. The second Advise is answered with the Win32 busy code,
  // even for the same sink, and must not keep a reference: the single Unadvise below has to bring
  // refs back to 0.
  EXPECT_EQ((HRESULT)0x800700AA, main->Advise(&sink, 1));
  EXPECT_EQ(S_OK, main->Unadvise());
  EXPECT_EQ(0, sink.refs) << "the sink is let go";

  IQvChannel* channel = nullptr;
  const int limit = (int)frame->ChannelLimit();
  // The three numbers are one below the range, one above the frame's limit, and one within reach
  // that no window has. The out pointer has to be null after each failure.
  for (int number : {-1, limit + 1, win->Number() + 1}) {
    EXPECT_EQ(E_INVALIDARG, main->GetChannelPointer(number, &channel)) << number;
    EXPECT_EQ(nullptr, channel);
  }
  EXPECT_EQ(E_POINTER, main->GetChannelPointer(1, nullptr));

  // The number is passed in and out. It starts as the taken number, and the failed call has to
  // reset it to 0, so a client cannot mistake its old value for an opened channel.
  int number = win->Number();
  BSTR file = Text("other.chn");
  EXPECT_EQ(E_INVALIDARG, main->OpenChannelFile(file, 1, &number)) << "that number is taken";
  EXPECT_EQ(0, number);
  SysFreeString(file);
  BSTR name = nullptr;
  // An index past the last plug-in ends the enumeration with S_FALSE, which is a success code, so
  // a client has to compare with S_OK. The results it does not want may be null.
  EXPECT_EQ(S_FALSE, main->EnumPlugin(1000, &name, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, name);
  BSTR data = nullptr;
  BSTR cmd = Text("Anything");
  EXPECT_EQ(CO_E_ERRORINAPP, main->PluginRequest(cmd, &data)) << "no DDE server";
  SysFreeString(cmd);

  SAFEARRAY* list = nullptr;
  ASSERT_EQ(S_OK, main->ListChannels(&list));
  ASSERT_TRUE(list);
  EXPECT_EQ(1u, list->rgsabound[0].cElements);
  // SafeArrayGetElement makes a copy of the string, so the entry is freed separately from the
  // array.
  LONG first = 0;
  BSTR entry = nullptr;
  SafeArrayGetElement(list, &first, &entry);
  EXPECT_EQ("Channel #" + std::to_string(win->Number()) + "=qv", AnsiOf(entry));
  SysFreeString(entry);
  SafeArrayDestroy(list);
}

TEST_F(QvObjects, DispatchAnswersFromTheTypeLibrary) {
  IQvMain* main = NewMain();
  ASSERT_TRUE(main);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(S_OK, main->QueryInterface(IID_IDispatch, (void**)&dispatch));
  UINT count = 0;
  EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
  EXPECT_EQ(1u, count);
  struct Name {
    const wchar_t* name;
    DISPID id;
  } names[] = {{L"GetVersion", 1}, {L"GetChannelPointer", 17}, {L"SetPrivateData", 24}};
  // These ids are what a client that binds early has compiled in, so they must stay as they are
  // when methods are added. The cast is needed only because the COM signature takes a non-const
  // pointer; the names are not written to.
  for (const Name& row : names) {
    LPOLESTR text = const_cast<LPOLESTR>(row.name);
    DISPID id = -1;
    EXPECT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &text, 1, 1033, &id));
    EXPECT_EQ(row.id, id);
  }
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // The call passes no arguments, yet the vtable method takes a pointer. The type library makes
  // that pointer the return value, so the version arrives in the result variant as a VT_I4.
  ASSERT_EQ(S_OK, dispatch->Invoke(1, IID_NULL, 1033, DISPATCH_METHOD, &none, &result, nullptr, nullptr));
  EXPECT_EQ(VT_I4, result.vt);
  EXPECT_EQ(1824, result.lVal);
  dispatch->Release();

  // The channel object's dispatch: a name of its own interface.
  IQvChannel* channel = NewChannel(main);
  ASSERT_TRUE(channel);
  LPOLESTR read = const_cast<LPOLESTR>(L"Read");
  DISPID id = -1;
  // Here the dispatch methods are called on the channel pointer itself, since IQvChannel is
  // derived from IDispatch.
  EXPECT_EQ(S_OK, channel->GetIDsOfNames(IID_NULL, &read, 1, 1033, &id));
  EXPECT_EQ(13, id);
}

TEST_F(QvObjects, SixthMainObjectHasNoSlotAndNoEvents) {
  std::vector<TSink*> clients;
  for (int i = 0; i < 6; ++i) clients.push_back(&Sink());
  for (int i = 0; i < 6; ++i) {
    IQvMain* main = NewMain();
    ASSERT_TRUE(main);
    ASSERT_EQ(S_OK, main->Advise(clients[i], 0xFFFF));
  }
  // The slots are filled in the order of creation, and a client that gave no name is called after
  // its slot: index 0 is "<unknown A>", index 4 is "<unknown E>". The sixth object still works and
  // accepts a sink, but the server's notifications pass it by.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(server.MainObject(i));
    EXPECT_EQ(std::string("<unknown ") + (char)('A' + i) + ">", server.MainObject(i)->ClientName());
  }
  // Two notifications are sent, but just one event is expected at each slot: the minimise arrives
  // as 52, while the new channel reaches no sink here, although the mask is 0xFFFF.
  server.Notify(QVN_APPMIN, 0, 0);
  server.Notify(QVN_CHNLNEW, 0, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(std::vector<int>{52}, clients[i]->events) << i;
  EXPECT_TRUE(clients[5]->events.empty()) << "the sixth has no slot";
  EXPECT_EQ("Minimized", clients[0]->texts.at(0));
}

TEST_F(QvObjects, PrivateDataRecords) {
  IQvMain* main = NewMain();
  ASSERT_TRUE(main);
  BSTR guid = Text("{5A1DE002-0001-0002-0102-030405060708}");
  SAFEARRAY* ten = SafeArrayCreateVector(VT_UI1, 0, 10);
  BYTE* bytes = nullptr;
  SafeArrayAccessData(ten, (void**)&bytes);
  for (int i = 0; i < 10; ++i) bytes[i] = (BYTE)(i + 1);
  SafeArrayUnaccessData(ten);
  // The client destroys its array right after this call, so the record has to be a copy of the
  // bytes.
  ASSERT_EQ(S_OK, main->SetPrivateData(guid, 3, ten));
  SafeArrayDestroy(ten);

  SAFEARRAY* got = nullptr;
  // Asks for 4 bytes of a 10-byte record. The array that comes back still has 10 elements, with
  // the first four filled in as 1 to 4 and the rest zero, so the client learns the full size from
  // a partial read. Asking for 0 bytes is therefore a plain size query.
  ASSERT_EQ(S_OK, main->GetPrivateData(guid, 3, 4, &got));
  ASSERT_TRUE(got);
  ASSERT_EQ(10u, got->rgsabound[0].cElements) << "the record's full size";
  SafeArrayAccessData(got, (void**)&bytes);
  // The length is given explicitly because the expected bytes contain zeros, which would end an
  // ordinary C string after the fourth byte.
  EXPECT_EQ(std::string("\1\2\3\4\0\0\0\0\0\0", 10), std::string((char*)bytes, 10));
  SafeArrayUnaccessData(got);
  SafeArrayDestroy(got);

  SAFEARRAY* big = SafeArrayCreateVector(VT_UI1, 0, 0x10001);
  // 0x10001 is 65537 bytes. The write is refused as a whole, and the record written before keeps
  // its ten bytes. The same number is refused below as a read size.
  EXPECT_EQ((HRESULT)0x8007000D, main->SetPrivateData(guid, 3, big));
  SafeArrayDestroy(big);
  ASSERT_EQ(S_OK, main->GetPrivateData(guid, 3, 0, &got));
  EXPECT_EQ(10u, got->rgsabound[0].cElements) << "unchanged";
  SafeArrayDestroy(got);

  // A missing record is no error: the call succeeds with an empty array. A client has to look at
  // the element count to tell whether there is data.
  ASSERT_EQ(S_OK, main->GetPrivateData(guid, 4, 0, &got)) << "no such record";
  EXPECT_EQ(0u, got->rgsabound[0].cElements);
  SafeArrayDestroy(got);
  EXPECT_EQ(E_INVALIDARG, main->GetPrivateData(guid, 3, 0x10001, &got));
  EXPECT_EQ(E_INVALIDARG, main->GetPrivateData(guid, 3, -1, &got));
  BSTR bad = Text("5A1DE002-0001-0002-0102-030405060708");
  EXPECT_EQ(E_INVALIDARG, main->GetPrivateData(bad, 3, 0, &got)) << "no braces";
  EXPECT_EQ(E_POINTER, main->GetPrivateData(guid, 3, 0, nullptr));
  SysFreeString(bad);
  SysFreeString(guid);
}

TEST_F(QvObjects, ReadBufferKeepsWhatTheFilterKeeps) {
  Connected();
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  // 255 is one below the 256 bytes used further down, and 16385 is one above 16 K.
  EXPECT_EQ(E_INVALIDARG, channel->SetReadBuffer(255, 0));
  EXPECT_EQ(E_INVALIDARG, channel->SetReadBuffer(16385, 0));
  struct Row {
    int filter;
    const char* kept;
  } rows[] = {
      {0x0, "a\x01\r\n\x1b\xff"}, {0x8, "a\r\n\xff"}, {0x2, "a\x01\n\x1b\xff"},
      {0x4, "a\x01\r\x1b\xff"},   {0x26, "a\x01\x1b\xff"}, {0x20, "a\x01\n\n\x1b\xff"},
  };
  // The rows show the bits at work. 0x8 drops control characters other than CR and LF, 0x2 drops
  // CR and 0x4 drops LF. 0x20 alone turns the CR into an LF, so CR LF becomes two LFs, but with
  // 0x2 and 0x4 as well (0x26) neither is left. Bytes above 0x7F pass in every row.
  for (const Row& row : rows) {
    ASSERT_EQ(S_OK, channel->SetReadBuffer(256, row.filter));
    Feed(std::string("a\x01\r\n\x1b\xff", 6));
    Feed(std::string(1, '\0'));
    int avail = 0;
    std::string kept = Take(channel, 0, &avail);
    std::string wanted = row.kept;
    // Bit 0x1 is the one that drops NUL. No row sets it, so the NUL that was fed separately is
    // expected at the end each time, even with 0x8.
    if (!(row.filter & 0x1)) wanted += '\0';
    EXPECT_EQ(wanted, kept) << "filter " << row.filter;
    EXPECT_EQ((int)wanted.size(), avail);
  }
  // The translated stream only with filter 0x10.
  ASSERT_EQ(S_OK, channel->SetReadBuffer(256, 0x10));
  // Feed marks its bytes as the raw stream, so they must not turn up in this buffer. The direct
  // call below passes 1 for the translated stream, and only its ten bytes are read back.
  Feed("raw");
  Table().FeedReaders("TRANSLATED", 10, 1);
  int avail = 0;
  EXPECT_EQ("TRANSLATED", Take(channel, 0, &avail));
}

TEST_F(QvObjects, ReadTakesAsAskedAndDataEventsFireOnce) {
  Connected();
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  TSink& sink = Sink();
  ASSERT_EQ(S_OK, channel->Advise(&sink, 1024));
  ASSERT_EQ(S_OK, channel->SetReadBuffer(4096, 0));
  // Half of the 4096-byte buffer is 2048. These 2040 bytes stay just below it, so the client is
  // told of data (110) but not of a half-full buffer (111).
  Feed(std::string(2040, 'x'));
  EXPECT_EQ(1, sink.Count(110));
  EXPECT_EQ(0, sink.Count(111));
  // Now 2100 bytes are waiting and the half has been crossed, which fires 111 once. The 110 is not
  // repeated because the client has not read since the first one. Ten more bytes change neither
  // count.
  Feed(std::string(60, 'y'));
  EXPECT_EQ(1, sink.Count(110)) << "once until the next Read";
  EXPECT_EQ(1, sink.Count(111)) << "crossing the half";
  Feed(std::string(10, 'z'));
  EXPECT_EQ(1, sink.Count(111));

  int avail = 0;
  EXPECT_EQ("", Take(channel, -1, &avail)) << "a count query takes nothing";
  EXPECT_EQ(2110, avail);
  EXPECT_EQ(std::string(10, 'x'), Take(channel, 10, &avail));
  EXPECT_EQ(10, avail);
  Feed("new");
  EXPECT_EQ(2, sink.Count(110)) << "again after a Read";
  // The comma makes the read happen before avail is looked at; as two separate arguments the order
  // would be open. The figure is 2110 less the 10 taken plus the 3 just fed.
  EXPECT_EQ(2103, (Take(channel, 0, &avail), avail));
  Feed("abcd");
  EXPECT_EQ("abcd", Take(channel, 10, &avail));
  EXPECT_EQ(4, avail);
  EXPECT_EQ("", Take(channel, 0, &avail));
  EXPECT_EQ(0, avail);
  // Both out pointers are needed, even for a client that wants only the bytes or only the count.
  EXPECT_EQ(E_POINTER, channel->Read(0, nullptr, &avail)) << "no array pointer";
  SAFEARRAY* data = nullptr;
  EXPECT_EQ(E_POINTER, channel->Read(0, &data, nullptr));
}

TEST_F(QvObjects, HeldReceptionWaitsForRoomUnlessTheClientMakesIt) {
  Connected();
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  TSink& sink = Sink();
  ASSERT_EQ(S_OK, channel->Advise(&sink, 1024));
  ASSERT_EQ(S_OK, channel->SetReadBuffer(256, 0x40));
  Feed(std::string(250, 'a'));
  // A client that does not read: the chunk waits.
  EXPECT_FALSE(Table().BuffersHaveRoom(79));
  // The overflow event comes from the question whether there is room, not from an append: 250 of
  // 256 bytes are in use, so 79 more do not fit. Asking again does not repeat the event, so a
  // waiting reception can ask as often as it likes without flooding the client.
  EXPECT_EQ(1, sink.Count(112));
  EXPECT_FALSE(Table().BuffersHaveRoom(79));
  EXPECT_EQ(1, sink.Count(112)) << "once until the next append";
  // A client that empties its buffer when told: nothing is lost.
  std::string read;
  // The hook reads inside Notify, while the server is still asking for room. The server therefore
  // has to look at the buffer again after the event and not rely on the free space it worked out
  // before.
  sink.onEvent = [&](int event) {
    if (event != 112) return;
    int avail = 0;
    read += Take(channel, 0, &avail);
  };
  // One byte still fits, since 250 + 1 is below 256. The append arms the overflow event again, so
  // the next question fires it a second time, the hook takes all 251 bytes and the answer becomes
  // yes.
  Feed("b");
  EXPECT_TRUE(Table().BuffersHaveRoom(79)) << "room made inside the event";
  EXPECT_EQ(2, sink.Count(112));
  Table().FeedReaders(std::string(79, 'c').data(), 79, 0);
  int avail = 0;
  read += Take(channel, 0, &avail);
  // All 330 bytes arrive once and in order, across the read inside the event and the one after it.
  EXPECT_EQ(std::string(250, 'a') + "b" + std::string(79, 'c'), read);

  // Without the hold flag the chunk is lost for that client only.
  ASSERT_EQ(S_OK, channel->SetReadBuffer(256, 0));
  // The hook has to go, because it would empty the buffer and there would be room in any case.
  sink.onEvent = nullptr;
  Feed(std::string(250, 'a'));
  // Only 6 bytes are free, yet the answer is yes: a client without flag 0x40 cannot hold up the
  // reception for the window and the other clients.
  EXPECT_TRUE(Table().BuffersHaveRoom(79));
}

// The receive path itself: what the exchange prints reaches the client's
// buffer, and what it writes reaches the exchange.
TEST_F(QvObjects, ClientReadsAndWritesThroughTheChannel) {
  Emulator->AddCommand("EXEX", {"EXECUTED"}, false);
  TSocketLink socket;
  Connect(socket);
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  ASSERT_EQ(S_OK, channel->SetReadBuffer(4096, 0x40));
  TSink& sink = Sink();
  ASSERT_EQ(S_OK, channel->Advise(&sink, 0xFFFF));
  const char command[] = "EXEX;\r";
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, sizeof command - 1);
  // The terminating NUL is left out of the array, so exactly the six bytes of "EXEX;" and CR are
  // written.
  char* at = nullptr;
  SafeArrayAccessData(bytes, (void**)&at);
  memcpy(at, command, sizeof command - 1);
  SafeArrayUnaccessData(bytes);
  ASSERT_EQ(S_OK, channel->Write(bytes));
  SafeArrayDestroy(bytes);
  std::string read;
  // The reply can come in several pieces, so each pass of the condition adds what has arrived and
  // the search runs over everything read so far. A search in the latest piece alone could miss a
  // word that was split.
  ASSERT_TRUE(ReadUntil([&] {
    int avail = 0;
    read += Take(channel, 0, &avail);
    return read.find("EXECUTED") != std::string::npos;
  })) << read;
  EXPECT_GE(sink.Count(110), 1);
  EXPECT_GE(FindPaneLine(win, "EXECUTED"), 0) << "the window still shows it";
}

TEST_F(QvObjects, AClientVetoesTheCloseOnlyOnce) {
  IQvMain* main = NewMain();
  IQvChannel* first = NewChannel(main);
  IQvChannel* second = NewChannel(main);
  ASSERT_TRUE(first && second);
  TSink& no = Sink();
  TSink& yes = Sink();
  no.closeAnswer = S_FALSE;
  ASSERT_EQ(S_OK, first->Advise(&no, 1));
  ASSERT_EQ(S_OK, second->Advise(&yes, 1));
  // The objects are asked with event 11 in the order they were created. The first S_FALSE makes
  // the answer 0 and stops the round, so the second client hears nothing yet.
  EXPECT_EQ(0, Table().AllowClose());
  EXPECT_EQ(std::vector<int>{11}, no.events);
  EXPECT_TRUE(yes.events.empty()) << "the first no ends the question";
  // The client that refused is skipped this time, and the one not yet asked gets its 11 now. With
  // no refusal left, the answer is 1 and both are told with event 12.
  EXPECT_EQ(1, Table().AllowClose());
  EXPECT_EQ((std::vector<int>{11, 12}), no.events) << "not asked again";
  EXPECT_EQ((std::vector<int>{11, 12}), yes.events);
}

TEST_F(QvObjects, LocksFollowTheLockingMode) {
  IQvMain* main = NewMain();
  win->Records().dde.locking = ChannelDdeSettings::LockOnRequest;
  IQvChannel* channel = NewChannel(main);
  ASSERT_TRUE(channel);
  EXPECT_FALSE(win->IsLocked());
  // An object counts as at most one lock, however often its client asks, so that a single release
  // balances it. Locks of different objects would add up in the window's count.
  EXPECT_EQ(S_OK, channel->LockChannel(VARIANT_TRUE));
  EXPECT_EQ(1, win->Locks().clients);
  EXPECT_EQ(S_OK, channel->LockChannel(VARIANT_TRUE)) << "already held";
  EXPECT_EQ(1, win->Locks().clients);
  Drop(channel);
  EXPECT_EQ(0, win->Locks().clients) << "given back with the object";

  win->Records().dde.locking = ChannelDdeSettings::LockAlways;
  channel = NewChannel(main);
  EXPECT_EQ(1, win->Locks().clients) << "locked at attach";
  // Under LockAlways the lock is not the client's to give back, just as under LockNever it cannot
  // take one. Both give the same error.
  EXPECT_EQ(CO_E_ERRORINAPP, channel->LockChannel(VARIANT_FALSE));
  win->Records().dde.locking = ChannelDdeSettings::LockNever;
  // Changing the record alone does not touch the locks. ConnectStateChanged makes the objects
  // compare what they hold with the current mode, which drops the lock here and takes it again
  // below.
  Table().ConnectStateChanged();
  EXPECT_EQ(0, win->Locks().clients);
  EXPECT_EQ(CO_E_ERRORINAPP, channel->LockChannel(VARIANT_TRUE));
  win->Records().dde.locking = ChannelDdeSettings::LockAlways;
  Table().ConnectStateChanged();
  EXPECT_EQ(1, win->Locks().clients);
}

TEST_F(QvObjects, HideRequestsGoBackWithTheObject) {
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  // An object can take back only hide requests of its own, and it has made none yet.
  EXPECT_EQ((HRESULT)0x8007000D, channel->HideReceivedData(VARIANT_FALSE));
  // Unlike locks, hide requests are counted one by one, so three calls raise the window's count to
  // 3. The object has to remember its own number, as all three must go when it is dropped or the
  // window would stay hidden from its user.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(S_OK, channel->HideReceivedData(VARIANT_TRUE));
  EXPECT_EQ(3, win->hideCount);
  Drop(channel);
  EXPECT_EQ(0, win->hideCount);
}

// A client whose process has gone answers every call as disconnected: what
// it held on the channel goes at its first such answer.
TEST_F(QvObjects, AGoneClientLetsGoAtOnce) {
  Connected();
  win->Records().dde.locking = ChannelDdeSettings::LockOnRequest;
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  TSink& sink = Sink();
  ASSERT_EQ(S_OK, channel->Advise(&sink, 0xFFFF));
  ASSERT_EQ(S_OK, channel->SetReadBuffer(256, 0x40));
  ASSERT_EQ(S_OK, channel->LockChannel(VARIANT_TRUE));
  ASSERT_EQ(S_OK, channel->HideReceivedData(VARIANT_TRUE));
  Feed(std::string(250, 'a'));
  // The answer is changed only after the set-up, so the first event to meet it is the overflow
  // raised by the next question for room.
  sink.answer = (HRESULT)0x80010108;  // RPC_E_DISCONNECTED
  // 250 of 256 bytes are in use and the hold flag is set, so a living client would hold the
  // reception back here. The disconnected answer to event 112 makes the object give up its sink,
  // lock and hide requests, and the answer is yes within the same call.
  EXPECT_TRUE(Table().BuffersHaveRoom(79)) << "no longer held back";
  EXPECT_EQ(0, win->Locks().clients);
  EXPECT_EQ(0, win->hideCount);
  EXPECT_EQ(0, sink.refs) << "the sink is let go";
  // The object itself is still alive, because the test holds a reference; only its sink is gone.
  EXPECT_EQ(STG_E_INVALIDFUNCTION, channel->Unadvise());
}

TEST_F(QvObjects, ScheduledTransmissionChecksItsArguments) {
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Takes the first leap year after the current one by the Gregorian rule, so 29 February exists
  // in it and every date in the table lies ahead. The year after a leap year is never one itself,
  // which gives the counterexample.
  int leap = now.wYear + 1;
  while (!((leap % 4 == 0 && leap % 100 != 0) || leap % 400 == 0)) ++leap;
  const int plain = leap + 1;
  BSTR file = Text("night.cmd");
  BSTR day = Text("Day"), bad = Text("fortnight");
  // Each refused row breaks one rule: a day the month lacks, a year too early, month 13, hour 24,
  // a repeat of 0 or 1000, a repeat of 3 without a period, or an unknown unit. A period of 0 is
  // accepted in the first row because nothing is repeated there.
  struct Row {
    int year, month, dayOfMonth, hour, min, repeat, period;
    BSTR every;
    HRESULT result;
  } rows[] = {
      {leap, 2, 29, 10, 30, 1, 0, nullptr, S_OK},  {plain, 2, 29, 10, 30, 1, 0, nullptr, E_INVALIDARG},
      {99, 1, 1, 0, 0, 1, 1, nullptr, E_INVALIDARG}, {1850, 1, 1, 0, 0, 1, 1, nullptr, E_INVALIDARG},
      {leap, 13, 1, 0, 0, 1, 1, nullptr, E_INVALIDARG}, {leap, 1, 1, 24, 0, 1, 1, nullptr, E_INVALIDARG},
      {leap, 1, 1, 0, 0, 0, 1, nullptr, E_INVALIDARG}, {leap, 1, 1, 0, 0, 1000, 1, nullptr, E_INVALIDARG},
      {leap, 1, 1, 0, 0, 3, 0, day, E_INVALIDARG},   {leap, 1, 1, 0, 0, 3, 2, bad, E_INVALIDARG},
      {leap, 1, 2, 3, 4, 3, 2, day, S_OK},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.result, channel->ScheduleTransmit(file, row.year, row.month, row.dayOfMonth, row.hour, row.min,
                                                    row.repeat, row.period, row.every))
        << row.year << "-" << row.month << "-" << row.dayOfMonth;
  // Only the two accepted rows may have reached the scheduler; a refused request must leave
  // nothing behind.
  ASSERT_EQ(2u, scheduler.added.size());
  // The spaces around the number keep channel 1 from matching channel 10.
  const std::string channelText = " #" + std::to_string(win->Number()) + " ";
  // The row had a period of 0, but 1 is what gets recorded, with unit 0 as none was named. In the
  // other accepted row "Day" becomes unit 3.
  EXPECT_NE(std::string::npos, scheduler.added[0].find(channelText + std::to_string(leap) + "-02-29 10:30 1 1 0"))
      << scheduler.added[0];
  EXPECT_NE(std::string::npos, scheduler.added[1].find(channelText + std::to_string(leap) + "-01-02 03:04 3 2 3"))
      << scheduler.added[1];
  EXPECT_NE(std::string::npos, scheduler.added[0].find("night.cmd"));
  EXPECT_EQ(E_POINTER, channel->ScheduleTransmit(nullptr, leap, 1, 1, 0, 0, 1, 1, nullptr));
  SysFreeString(file);
  SysFreeString(day);
  SysFreeString(bad);
}

TEST_F(QvObjects, ObjectsOfAClosedWindowAreDetached) {
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  TSink& sink = Sink();
  ASSERT_EQ(S_OK, channel->Advise(&sink, 1));
  // The client still holds its channel object while the window goes. win is cleared at once, so
  // that nothing later uses the destroyed window.
  win->Destroy();
  win = nullptr;
  // The client is told with event 13 first and its sink is released after that. From then on the
  // object is an empty shell: calls that need the window answer with an invalid handle, and
  // Unadvise finds no sink.
  EXPECT_EQ(std::vector<int>{13}, sink.events);
  EXPECT_EQ(0, sink.refs);
  int status = 0;
  EXPECT_EQ(STG_E_INVALIDHANDLE, channel->GetPortStatus(&status));
  EXPECT_EQ(STG_E_INVALIDHANDLE, channel->HideReceivedData(VARIANT_TRUE));
  EXPECT_EQ(STG_E_INVALIDHANDLE, channel->Advise(&sink, 1));
  EXPECT_EQ(STG_E_INVALIDFUNCTION, channel->Unadvise());
}

// Size and activation changes of the channel window reach the clients
// whose mask asks for them.
TEST_F(QvObjects, WindowEventsReachTheChannelClients) {
  IQvMain* main = NewMain();
  IQvChannel* channel = NewChannel(main);
  IQvChannel* other = NewChannel(main);
  ASSERT_TRUE(channel && other);
  TSink& sink = Sink();
  TSink& unasked = Sink();
  ASSERT_EQ(S_OK, channel->Advise(&sink, 16));
  // This mask has every low bit except 16, so the two sinks share no event group. Anything the
  // second one receives was sent without regard to the mask.
  ASSERT_EQ(S_OK, other->Advise(&unasked, 0xFFFF & ~16));
  ASSERT_EQ(S_OK, channel->Minimize());
  ASSERT_EQ(S_OK, channel->Maximize());
  ASSERT_EQ(S_OK, channel->Restore());
  // Activation changes belong to the same group and may come in between, so only the three size
  // events are compared.
  std::vector<int> sizes;
  for (int event : sink.events)
    if (event >= 52 && event <= 54) sizes.push_back(event);
  EXPECT_EQ((std::vector<int>{52, 53, 54}), sizes);
  // If 52 never came, the index equals the number of events, and the check below stops the test
  // before texts is read past its end.
  const size_t minimised = (size_t)(std::find(sink.events.begin(), sink.events.end(), 52) - sink.events.begin());
  ASSERT_LT(minimised, sink.texts.size());
  EXPECT_EQ("Channel window minimized", sink.texts[minimised]);

  // Another channel window takes the activation, then this one again.
  sink.events.clear();
  TIOWin* second = Open("second.chn");
  ASSERT_TRUE(second);
  EXPECT_EQ(std::vector<int>{51}, sink.events);
  ASSERT_EQ(S_OK, channel->Activate());
  EXPECT_EQ((std::vector<int>{51, 50}), sink.events);
  // Only the events were cleared above, so the indexes of the two lists no longer agree, but the
  // last text still belongs to the last event.
  EXPECT_EQ("Channel window activated", sink.texts.back());
  EXPECT_TRUE(unasked.events.empty()) << "its mask leaves the window group out";
  second->Destroy();
}

// The printout methods answer only while event 100 is delivered: the
// printout without the blank lines around it, the command that asked for
// it, and as one buffer of NUL-ended lines.
TEST_F(QvObjects, PrintoutMethodsAnswerInsideThePrintoutEvent) {
  Emulator->AddCommand("PRNT", {"", "FIRST LINE", "", "  LAST LINE", "", ""}, false);
  TSocketLink socket;
  Connect(socket);
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  TSink& sink = Sink();
  ASSERT_EQ(S_OK, channel->Advise(&sink, 512));
  int flags = -1, fault = -1;
  BSTR cmd = nullptr, buffer = nullptr;
  SAFEARRAY* lines = nullptr;
  EXPECT_EQ(QV_E_NOT_IN_EVENT, channel->GetPrintoutArray(&flags, &fault, &cmd, &lines));
  EXPECT_EQ(QV_E_NOT_IN_EVENT, channel->GetPrintoutBuffer(&flags, &fault, &cmd, &buffer));
  // The missing pointer is reported before the question whether an event is being delivered, so it
  // gets E_POINTER even out here.
  EXPECT_EQ(E_POINTER, channel->GetPrintoutArray(&flags, &fault, &cmd, nullptr));

  std::vector<std::string> array;
  std::string joined, command;
  // E_FAIL means that the hook has not run yet, and it keeps the hook from running twice. The lock
  // counts start at different values, so the comparison at the end fails if the hook never ran.
  // The hook only collects; the checks follow once the server's call is over.
  HRESULT arrayResult = E_FAIL, bufferResult = E_FAIL;
  int locksBefore = -1, locksAfter = -2;
  sink.onEvent = [&](int event) {
    if (event != 100 || arrayResult != E_FAIL) return;
    // The lock count of the output document is taken on both sides of the call, to show that
    // reading a printout leaves no lock on it.
    TDocument* output = win->GetOutputDocument();
    locksBefore = output ? output->GetLockCount() : -1;
    arrayResult = channel->GetPrintoutArray(&flags, &fault, &cmd, &lines);
    locksAfter = output ? output->GetLockCount() : -1;
    if (lines) {
      for (LONG i = 0; i < (LONG)lines->rgsabound[0].cElements; ++i) {
        BSTR line = nullptr;
        SafeArrayGetElement(lines, &i, &line);
        array.push_back(AnsiOf(line));
        SysFreeString(line);
      }
      SafeArrayDestroy(lines);
    }
    command = AnsiOf(cmd);
    SysFreeString(cmd);
    // The second call writes a new string into cmd, so the first one had to be freed before this.
    bufferResult = channel->GetPrintoutBuffer(&flags, &fault, &cmd, &buffer);
    joined = AnsiOf(buffer);
    SysFreeString(buffer);
    SysFreeString(cmd);
  };
  BSTR text = Text("PRNT;");
  ASSERT_EQ(S_OK, channel->SendCommand(text, VARIANT_FALSE));
  SysFreeString(text);
  ASSERT_TRUE(ReadUntil([&] { return sink.Count(100) > 0; }, 30000));
  EXPECT_EQ(S_OK, arrayResult);
  EXPECT_EQ(S_OK, bufferResult);
  EXPECT_EQ((std::vector<std::string>{"FIRST LINE", "", "  LAST LINE"}), array)
      << "no blank line around it, the inner one kept";
  // Each line ends in a NUL and one more closes the buffer: "FIRST LINE", NUL, NUL, "  LAST LINE",
  // NUL, NUL. The empty line in the middle also makes two NULs in a row, so a reader needs the
  // length of the string and must not stop at the first pair.
  std::string wanted;
  for (const std::string& line : array) wanted += line + '\0';
  EXPECT_EQ(wanted + '\0', joined);
  EXPECT_EQ("PRNT;", command);
  EXPECT_EQ(0, flags & 0x7) << "an ordered printout";
  EXPECT_LE(0, locksBefore);
  EXPECT_EQ(locksBefore, locksAfter) << "the client's reference to the printout gave its lock back";
  EXPECT_EQ(QV_E_NOT_IN_EVENT, channel->GetPrintoutArray(&flags, &fault, &cmd, &lines)) << "after the event";
}

// The traffic word answers the setup's switches bit by bit; a change
// takes only the bits its mask names and is saved with the channel.
TEST_F(QvObjects, TrafficSettingsByTheirBits) {
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  int wait = -1, traffic = -1;
  EXPECT_EQ(E_POINTER, channel->GetTrafficSettings(nullptr, &traffic));
  EXPECT_EQ(E_POINTER, channel->GetTrafficSettings(&wait, nullptr));
  TTrafficSetup* setup = win->ChannelTraffic().GetTrafficSetup();
  ASSERT_TRUE(setup);
  // Pairs each bit of the traffic word with the setup field it stands for. 0x800 is not in the
  // table because it has no switch: in a mask it selects the waiting time.
  struct Row {
    int bit;
    int TTrafficSetup::*field;
  } rows[] = {
      {0x1, &TTrafficSetup::PauseError},        {0x2, &TTrafficSetup::PauseScript},
      {0x4, &TTrafficSetup::PauseSemiCol},      {0x8, &TTrafficSetup::PauseStep},
      {0x10, &TTrafficSetup::AutoConfirm},      {0x20, &TTrafficSetup::AutoRetry},
      {0x40, &TTrafficSetup::Comments},         {0x80, &TTrafficSetup::AutoRelease},
      {0x100, &TTrafficSetup::AutoEndSubMode},  {0x200, &TTrafficSetup::AutoReconnect},
      {0x400, &TTrafficSetup::AutoEnterSubMode}, {0x1000, &TTrafficSetup::BeepError},
      {0x2000, &TTrafficSetup::BeepReady},      {0x4000, &TTrafficSetup::BeepBrkPt},
      {0x8000, &TTrafficSetup::NoScript},       {0x10000, &TTrafficSetup::NoScriptVars},
  };
  for (const Row& row : rows) {
    for (int on : {1, 0}) {
      ASSERT_EQ(S_OK, channel->GetTrafficSettings(&wait, &traffic));
      const int before = traffic;
      // When switching on, every bit of the value is set and only the mask holds the change to
      // one. With bit 0x8 and 0x41 before, the word has to become 0x49, and switching off has to
      // bring back 0x41.
      ASSERT_EQ(S_OK, channel->SetTrafficSettings(row.bit, 0, on ? 0x1FFFF : 0));
      // The setup is asked for again after each change, so the check reads the one the channel
      // uses now.
      setup = win->ChannelTraffic().GetTrafficSetup();
      EXPECT_EQ(on, setup->*row.field) << std::hex << row.bit;
      ASSERT_EQ(S_OK, channel->GetTrafficSettings(&wait, &traffic));
      EXPECT_EQ((before & ~row.bit) | (on ? row.bit : 0), traffic) << "only the masked bit " << std::hex << row.bit;
    }
  }
  // The mask names two things, the waiting time (0x800) and PauseStep (0x8), so 25 and the one bit
  // are taken in a single call.
  ASSERT_EQ(S_OK, channel->SetTrafficSettings(0x800 | 0x8, 25, 0x8));
  ASSERT_EQ(S_OK, channel->GetTrafficSettings(&wait, &traffic));
  EXPECT_EQ(25, wait);
  EXPECT_EQ(25, win->Traffic().waitConnect) << "the road reads the new setup";
  // Without 0x800 in the mask the 99 is ignored. With it, a negative time is refused.
  ASSERT_EQ(S_OK, channel->SetTrafficSettings(0, 99, 0));
  EXPECT_EQ(S_OK, channel->GetTrafficSettings(&wait, &traffic));
  EXPECT_EQ(25, wait) << "mask 0 changes nothing";
  EXPECT_EQ(E_INVALIDARG, channel->SetTrafficSettings(0x800, -1, 0));
  TChannelTraffic& own = win->ChannelTraffic();
  // A fresh setup is loaded from storage under the owner that applies now, which shows that the
  // change was written and not just kept in memory.
  TTrafficSetup saved;
  saved.Load(own.GetSetupOwner(own.UsesCommonTraffic()));
  EXPECT_EQ(25, saved.WaitReconnect) << "saved under its owner";
  EXPECT_EQ(1, saved.PauseStep);
}

// A template in the channel folder's name loads into the channel's setup.
TEST_F(QvObjects, TemplateLoadsIntoTheChannelsSetup) {
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  const std::string path =
      WriteBenchFile(folder, "quiet.tpl", "[Beep]\r\nBeepError=0\r\n[Ordered]\r\nWaitReconnect=17\r\n");
  BSTR file = Text(path.c_str());
  BSTR missing = Text((folder + "\\missing.tpl").c_str());
  EXPECT_EQ(E_POINTER, channel->Template(nullptr));
  EXPECT_EQ(CO_E_ERRORINAPP, channel->Template(missing));
  ASSERT_EQ(S_OK, channel->Template(file));
  int wait = 0, traffic = 0;
  ASSERT_EQ(S_OK, channel->GetTrafficSettings(&wait, &traffic));
  // Both values come from the template: the time from its WaitReconnect line, and bit 0x1000 is
  // clear because of BeepError=0.
  EXPECT_EQ(17, wait);
  EXPECT_EQ(0, traffic & 0x1000);
  SysFreeString(file);
  SysFreeString(missing);
}

// An X-modem transfer needs a connected channel whose target offers it.
TEST_F(QvObjects, XModemNeedsTheTargetsOffer) {
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  const std::string path = WriteBenchFile(folder, "block.bin", std::string(300, 'x'));
  BSTR file = Text(path.c_str());
  BSTR missing = Text((folder + "\\missing.bin").c_str());
  EXPECT_EQ(E_POINTER, channel->XModemSend(nullptr));
  EXPECT_EQ(CO_E_ERRORINAPP, channel->XModemSend(file)) << "not connected";
  // The plain scripted link is connected but makes no offer, so the error changes from "not
  // connected" to a refusal, in both directions.
  Connected();
  EXPECT_EQ(E_FAIL, channel->XModemSend(file)) << "the target offers no X-modem";
  EXPECT_EQ(E_FAIL, channel->XModemReceive(file));
  TScriptedLink offering;
  Attach(&offering);
  EXPECT_EQ(CO_E_ERRORINAPP, channel->XModemSend(missing)) << "nothing to read";
  ASSERT_EQ(S_OK, channel->XModemSend(file));
  EXPECT_EQ(3, win->Engine().xmodem.GetXModemState()) << "offered and running";
  EXPECT_TRUE(win->Engine().xmodem.IsSending());
  EXPECT_STREQ(path.c_str(), win->Engine().xmodem.File().Name());
  EXPECT_EQ(CO_E_ERRORINAPP, channel->XModemReceive(file)) << "one transfer at a time";
  // The offering link is a local object and is gone before TearDown runs. The transfer is stopped
  // and the window parted from the link here, so the window is not left with a pointer to it.
  win->Engine().xmodem.Abort();
  win->SetTargetLink(nullptr);
  SysFreeString(file);
  SysFreeString(missing);
}

// The documentation link is asked with the book, the keyword, the fault
// code's text and the category's index.
TEST_F(QvObjects, FindDocAsksTheDocumentationLink) {
  // Writes each request as channel, book, keyword, fault text and category index with bars between
  // them, and a dash where the book or the fault is null.
  struct TDocRecorder : TDocumentRequests {
    int FindDocument(int channel, const char* book, const char* keyword, const char* fault, int category) override {
      asked.push_back(std::to_string(channel) + "|" + (book ? book : "-") + "|" + keyword + "|" +
                      (fault ? fault : "-") + "|" + std::to_string(category));
      return answer;
    }
    std::vector<std::string> asked;
    int answer = 1;
  } docs;
  IQvChannel* channel = NewChannel(NewMain());
  ASSERT_TRUE(channel);
  BSTR book = Text("BOOK1"), empty = Text(""), keyword = Text("EXEX"), pod = Text("POD"), lower = Text("pod");
  EXPECT_EQ(QV_E_WIN32_13, channel->FindDoc(book, keyword, 0, nullptr)) << "no documentation link";
  server.SetDocuments(&docs);
  EXPECT_EQ(E_POINTER, channel->FindDoc(book, nullptr, 0, nullptr));
  // An unknown category is refused before the link is asked, so this call does not appear in the
  // recorded list below; neither does the one without a keyword.
  EXPECT_EQ(E_INVALIDARG, channel->FindDoc(book, keyword, 0, lower)) << "categories keep their case";
  EXPECT_EQ(S_OK, channel->FindDoc(book, keyword, 12, pod));
  EXPECT_EQ(S_OK, channel->FindDoc(empty, keyword, 0, nullptr));
  // The link is still asked but finds nothing, and the client gets the same error as with no link
  // at all. In the recorded list an empty book arrives as null, fault 0 as no text and an empty
  // category as 0.
  docs.answer = 0;
  EXPECT_EQ(QV_E_WIN32_13, channel->FindDoc(empty, keyword, 0, empty));
  const std::string n = std::to_string(win->Number());
  EXPECT_EQ((std::vector<std::string>{n + "|BOOK1|EXEX|FAULT CODE 12|8", n + "|-|EXEX|-|0", n + "|-|EXEX|-|0"}),
            docs.asked);
  // The recorder lives only in this test, so the server has to forget it before the frame is taken
  // down.
  server.SetDocuments(nullptr);
  for (BSTR text : {book, empty, keyword, pod, lower}) SysFreeString(text);
}

// The status page's rows: a main object and a channel object of one
// client, before and after the set-up the shared-channel driver makes.
TEST_F(QvObjects, StatusPageRowsOfAClient) {
  IQvMain* main = NewMain();
  BSTR name = Text("sharer");
  ASSERT_EQ(S_OK, main->SetClientName(name));
  SysFreeString(name);
  IQvChannel* channel = NewChannel(main);
  ASSERT_TRUE(channel);
  auto columns = [&](const TObjRef& row) {
    std::vector<std::string> texts;
    for (int column = 0; column < 8; ++column) texts.push_back(row.Column(column));
    return texts;
  };
  const std::string n = std::to_string(win->Number());
  // The main object's row comes first. Columns that make sense only for a channel show "n/a"
  // there, and the channel row carries the name its client gave to the main object.
  auto rows = AutomationRows(server);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ((std::vector<std::string>{"-", "Main", "sharer", "no", "n/a", "-", "n/a", "n/a"}), columns(*rows[0]));
  EXPECT_EQ((std::vector<std::string>{n, "Channel", "sharer", "no", "no", "-", "0 kB", "00 hex"}), columns(*rows[1]));

  Connected();
  TSink& sink = Sink();
  ASSERT_EQ(S_OK, channel->SetReadBuffer(4096, 0x40));
  ASSERT_EQ(S_OK, channel->Advise(&sink, 0xFFFF));
  ASSERT_EQ(S_OK, channel->HideReceivedData(VARIANT_TRUE));
  ASSERT_EQ(S_OK, channel->LockChannel(VARIANT_TRUE));
  rows = AutomationRows(server);
  ASSERT_EQ(2u, rows.size());
  // The set-up shows up in the text of the columns: the mask as "FFFF hex", the buffer of 4096
  // bytes as "4 kB" and the filter 0x40 as "40 hex".
  EXPECT_EQ((std::vector<std::string>{n, "Channel", "sharer", "yes", "yes", "FFFF hex", "4 kB", "40 hex"}),
            columns(*rows[1]));

  // The page lists them, and follows a client that goes.
  TComStatDlg page("INFOCOMDLG", frame, nullptr);
  ASSERT_TRUE(page.Create());
  ASSERT_EQ(&page, TComStatDlg::Current());
  EXPECT_EQ(2, ListView_GetItemCount(page.List()));
  char text[64] = "";
  ListView_GetItemText(page.List(), 1, 5, text, sizeof text);
  EXPECT_STREQ("FFFF hex", text);
  // Nothing asks the page to refresh and no messages are pumped in between, so its list has to be
  // brought up to date within the release itself.
  Drop(channel);
  EXPECT_EQ(1, ListView_GetItemCount(page.List()));
  ListView_GetItemText(page.List(), 0, 1, text, sizeof text);
  EXPECT_STREQ("Main", text);
  page.Destroy();
}

// ------------------------------------------- clients in other processes

class QvClients : public QvObjects {
 protected:
  void SetUp() override {
    QvObjects::SetUp();
    // The type library marshals the calls between the processes.
    ASSERT_TRUE(RegisterComServer(1));
  }
  // Runs the client program with its steps and returns its answers, one line for each step. The
  // watch runs in this process meanwhile, again and again, so whatever it should do only once it
  // has to guard itself.
  std::vector<std::string> Client(const std::vector<std::string>& steps, const std::function<void()>& watch) {
    return RunClient("qvclient.exe", folder + "\\qvanswers.txt", steps, watch);
  }
};

// A client reads a printout from the exchange through its channel object
// and writes the command that asked for it; its name reaches the object.
TEST_F(QvClients, AClientReadsAndWritesThroughTheChannel) {
  Emulator->AddCommand("EXEX", {"EXECUTED"}, false);
  TSocketLink socket;
  Connect(socket);
  std::string named;
  // The watch keeps the channel receiving while the client waits. It also notes the client's name
  // there, because the object is gone by the time the client has ended.
  auto lines = Client({"main", "version", "name:far client", "chan:0", "buffer:4096:40", "advise:FFFF", "write:EXEX;",
                       "read:EXECUTED:30000", "events:110:30000"},
                      [&] {
                        win->Receive();
                        if (TQvChannel* object = Table().Object(0)) named = object->ClientName();
                      });
  ASSERT_EQ(9u, lines.size());
  // The first eight answers are fixed. The ninth lists the events, whose number depends on how the
  // data arrived, so it is only searched for 110.
  EXPECT_EQ((std::vector<std::string>{"main 0", "version 1824", "name 0", "chan 0", "buffer 0", "advise 0", "write 0",
                                      "read yes"}),
            std::vector<std::string>(lines.begin(), lines.begin() + 8));
  EXPECT_NE(std::string::npos, lines[8].find(" 110")) << lines[8];
  EXPECT_EQ("far client", named);
  EXPECT_EQ(0, Table().Count()) << "the object went with the client";
}

// With the hold flag and a buffer smaller than the printout, a client that
// empties its buffer when told of the overflow loses nothing.
TEST_F(QvClients, AHoldingClientThatEmptiesItsBufferLosesNothing) {
  // Every line is "LINEnn", a blank and 40 letters, 47 characters in all. Twenty of them make 940
  // characters, several times the 256-byte buffer.
  std::vector<std::string> printout;
  for (int i = 0; i < 20; ++i) printout.push_back("LINE" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                                                  " " + std::string(40, 'a' + i % 26));
  Emulator->AddCommand("LONG", printout, false);
  TSocketLink socket;
  Connect(socket);
  // Waiting for the last line shows that the printout came to its end. The reads after it look for
  // a line from the start and two from the middle, where lost chunks would leave gaps.
  auto lines = Client({"main", "chan:0", "buffer:256:40", "advise:FFFF", "write:LONG;", "await:LINE19:3000",
                       "read:LINE00:1", "read:LINE07:1", "read:LINE13:1", "events"},
                      [&] { win->Receive(); });
  ASSERT_EQ(10u, lines.size());
  EXPECT_EQ((std::vector<std::string>{"read yes", "read yes", "read yes", "read yes"}),
            std::vector<std::string>(lines.begin() + 5, lines.begin() + 9));
  // Without an overflow on the way the test would have proved nothing.
  EXPECT_NE(std::string::npos, lines[9].find(" 112")) << "the buffer ran full: " << lines[9];
}

// A holding client gets a printout many times its buffer whole, the
// buffer running full again and again on the way: whether it empties the
// buffer when told of the overflow, or only from its own loop while the
// reception waits for it.
TEST_F(QvClients, AHoldingClientGetsAPrintoutManyTimesItsBuffer) {
  struct Case {
    const char* how;
    std::vector<std::string> steps;
  };
  // 20000 bytes are about 78 times the 256-byte buffer.
  const int bytes = 20000;
  const std::string bulk = "bulk:" + std::to_string(bytes) + ":40000";
  const Case cases[] = {
      {"emptied in Notify", {"main", "chan:0", "buffer:256:40", "advise:FFFF", bulk}},
      {"read from the loop only", {"main", "chan:0", "buffer:256:40", "advise:FFFF", "late", bulk}},
  };
  TSocketLink socket;
  Connect(socket);
  for (const Case& c : cases) {
    int sent = 0;
    auto lines = Client(c.steps, [&] {
      win->Receive();
      TQvChannel* object = Table().Object(0);
      // The command is sent only once the client's sink is in place, so that no output is missed
      // and every overflow can be reported. A send that returns 0 is tried again on the next
      // round.
      if (!sent && object && object->HasSink())
        sent = win->Engine().send.SendCommand(("BULKP:BYTES=" + std::to_string(bytes) + ";").c_str(), 4, 1, 0);
    });
    ASSERT_EQ(c.steps.size(), lines.size()) << c.how;
    unsigned got = 0;
    int reads = 0, e110 = 0, e111 = 0, e112 = 0;
    // Seven characters at most are read into the eight, which leaves room for the NUL.
    char verdict[8] = "";
    const std::string& said = lines.back();
    ASSERT_EQ(6, sscanf(said.c_str(), "bulk %7s %u %d %d %d %d", verdict, &got, &reads, &e110, &e111, &e112))
        << c.how << ": " << said;
    EXPECT_STREQ("yes", verdict) << c.how << ": " << said;
    EXPECT_GE(got, (unsigned)bytes) << c.how << ": nothing held back for good nor dropped";
    // The exact number of overflows depends on the size of the chunks, so the bound is set far
    // below the 78 or so fillings expected.
    EXPECT_GT(e112, 10) << c.how << ": the buffer ran full many times: " << said;
    // The rest of the printout and its prompt before the next client.
    ASSERT_TRUE(ReadUntil([&] { return win->promptState == 2; })) << c.how;
  }
}

// A client's no to "Channel can close?" refuses one close; the next close
// does not ask it again.
TEST_F(QvClients, AClientVetoesOneClose) {
  std::vector<int> answers;
  auto lines = Client({"main", "chan:0", "advise:1", "serve:3000", "events"}, [&] {
    TQvChannel* object = Table().Object(0);
    // Waits until the client has its sink, then asks once; without the check on answers every
    // further round would ask again.
    if (!answers.empty() || !object || !object->HasSink()) return;
    // Both closes are tried back to back. The client's no gives 0, and the second try gives 1
    // without asking, which is why the client reports a single 11 followed by 12.
    answers.push_back(Table().AllowClose());
    answers.push_back(Table().AllowClose());
  });
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ((std::vector<int>{0, 1}), answers);
  EXPECT_EQ("events 11 12", lines[3]);
}

}  // namespace
