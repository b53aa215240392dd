// jshelfbridge.dll on the browser library with the Leafview driver and its
// viewer stand-in: start-up, the driver's information, requests as the
// viewer receives them, and shut-down.
#include "jnihost.h"
#include "viewertest.h"

using jnihost::Native;
using jnihost::Value;
using jnihost::Vm;

namespace {

const char Program[] = "wlv.exe";
const char Window[] = "WLeafview";
const char P[] = "Java_se_norvalis_nyxo_Proxy_BBrowser_";

class Browser : public ViewerDriver {
 protected:
  Browser() {
    host.Define("se/norvalis/nyxo/Proxy/BBrowser").Field("browserHandlePtr", "I");
    jnihost::Class& request = host.Define("test/Request").Field("flags", "I").Field("category", "I");
    // Each getter answers the field that bears its own name, so setting "getBook" on an object
    // decides what getBook() returns.
    for (const char* getter : {"getBook", "getSearhKeyWord", "getFaultCode", "getParameter", "getDocName", "getDestFile"})
      request.On(getter, "()Ljava/lang/String;", [getter](jnihost::Object* self, const std::vector<Value>&) {
        return Value::Object(self->fields[getter].l);
      });
    host.Define("se/norvalis/nyxo/docBrowser/BrowserApplicationInformation")
        .On("<init>", "(Ljava/lang/String;Ljava/lang/String;II)V", [](jnihost::Object* self, const std::vector<Value>& a) {
          self->fields["name"] = a[0];
          self->fields["vendor"] = a[1];
          self->fields["version"] = a[2];
          // The bridge passes the summary's flags as the fourth argument; they are kept here under
          // "features".
          self->fields["features"] = a[3];
          return Value();
        });
    self = (jobject)host.New("se/norvalis/nyxo/Proxy/BBrowser");
    owner = (jobject)host.New("java/lang/Object");
  }
  // Viewers are closed before the base class cleans up, so none remains for the next test.
  void TearDown() override {
    CloseViewers(Window);
    ViewerDriver::TearDown();
  }
  // A null argument becomes a null Java string, not an empty one, which lets a test leave a part
  // of the request out.
  jobject Request(const char* book, const char* word, const char* fault, jint category) {
    jobject request = (jobject)host.New("test/Request");
    Vm::SetObj(request, "getBook", book ? host.Str(book) : nullptr);
    Vm::SetObj(request, "getSearhKeyWord", word ? host.Str(word) : nullptr);
    Vm::SetObj(request, "getFaultCode", fault ? host.Str(fault) : nullptr);
    Vm::SetInt(request, "category", category);
    return request;
  }
  std::string N(const char* name) { return std::string(P) + name; }

  TViewerLog log;
  Vm host;
  jobject self, owner;
  // Declared before the Native members because their initializers need the loaded module.
  HMODULE dll = LoadLibraryA("jshelfbridge.dll");
  Native<jint, jint, jint, jint, jint, jstring, jstring, jobject> startup{dll, N("nativeBLStartup")};
  Native<jint, jint, jint> shutdown{dll, N("nativeBLShutDown")};
  Native<jobject, jint> info{dll, N("nativeBLGetInfo")};
  Native<jboolean, jint, jobject, jint> request{dll, N("nativeBLRequest")};
  Native<jstring, jint, jint> formatError{dll, N("nativeBLFormatError")};
  Native<jint, jint> lastError{dll, N("nativeBLGetLastError")};
};

}  // namespace

TEST_F(Browser, StartsRequestsAndShutsDownOnTheLeafviewDriver) {
  ASSERT_TRUE(dll);
  SetViewerEnvironment("Leafview 5.2, stand-in", "Vol 1");
  ASSERT_TRUE(StartViewer(Program, Window, log));
  TChannel c("leafview.brs");
  ASSERT_TRUE(c.channel);
  jint channel = (jint)(INT_PTR)c.channel;
  EXPECT_EQ(nullptr, info(host, self, channel)) << "no context yet";

  // Title and window class are null, so no window search takes place. The owner object is what
  // raises the global reference count to 1 below.
  ASSERT_EQ(1, startup(host, self, channel, 0x55, 0, 0, nullptr, nullptr, owner)) << lastError(host, self, channel);
  jint record = Vm::Int(self, "browserHandlePtr");
  EXPECT_NE(0, record);
  EXPECT_EQ(1, host.GlobalRefs());

  jobject summary = info(host, self, channel);
  ASSERT_TRUE(summary);
  EXPECT_EQ("Leafview", Vm::Text(Vm::Obj(summary, "name")));
  EXPECT_EQ(0x220, Vm::Int(summary, "version"));
  EXPECT_EQ(0x22900, Vm::Int(summary, "features"));

  // Shows how fields become commands: a null book drops [Database(...)], a null fault code drops
  // [SearchText(...)], and categories 7 and 8 give COD and POD.
  struct Case {
    const char* what;
    const char* book;
    const char* word;
    const char* fault;
    jint category;
    const char* command;
  } cases[] = {
      {"null book and fault code", nullptr, "ALLIP", nullptr, 7, "[LoadDoc(ALLIP,COD)]"},
      {"everything", "B", "RLCRP", "F1", 8, "[Database(B)][LoadDoc(RLCRP,POD)][SearchText(F1)]"},
  };
  // Counts the commands already logged, so each row waits for exactly one more: from n, the first
  // row waits for n+1 and the second for n+2.
  size_t sent = log.With("exec ").size();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(request(host, self, channel, Request(row.book, row.word, row.fault, row.category), 0));
    ASSERT_TRUE(log.WaitForCount("exec ", ++sent)) << log.Text();
    EXPECT_EQ(std::string("exec ") + row.command, log.With("exec ").back());
  }
  EXPECT_EQ(0, host.OpenChars()) << "every getter's text released";

  // The refused handle must leave the context running, which the successful shut-down after it
  // proves. The pending exception is cleared first so that it doesn't carry over into that call.
  shutdown(host, self, channel, 0x3330);
  EXPECT_EQ("java/lang/IllegalArgumentException", host.PendingClass()) << "a record never handed out";
  host.ClearPending();
  EXPECT_EQ(1, shutdown(host, self, channel, record));
  EXPECT_EQ(0, host.GlobalRefs());
  EXPECT_EQ(nullptr, info(host, self, channel)) << "the context is gone";
  // Formatting an error takes no channel, so it still works after the context has gone.
  EXPECT_FALSE(Vm::Text(formatError(host, self, 1, 0)).empty());

  // A channel the naming module does not have is never handed on.
  const jint made = 0x5A5A5A0;
  // Refused before an owner record is made, which is why the global reference count at the end is
  // still 0.
  EXPECT_EQ(0, startup(host, self, made, 0, 0, 0, nullptr, nullptr, owner));
  EXPECT_FALSE(request(host, self, made, Request(nullptr, "ALLIP", nullptr, 7), 0));
  EXPECT_EQ(nullptr, info(host, self, made));
  EXPECT_EQ(0, host.GlobalRefs());
}
