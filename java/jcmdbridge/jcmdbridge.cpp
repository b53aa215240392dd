// jcmdbridge.dll: MML channels, command sources and printout sinks of the
// MML and event module for a Java application. The application has no
// message loop: every module callback, and so every call into Java, comes
// inside its periodic MainLoop.timerTick.
#include <jni.h>
#include <string.h>

#include <deque>
#include <string>
#include <vector>

#include "cmdcore.h"
#include "jcmdprocs.h"
#include "jnibridge.h"

using jbridge::HandleTable;
using jbridge::Utf;

namespace {

// The tag given when a handle is added must be given again when it is looked up or removed, which
// keeps a line list from being used as a context.
enum Kind { KIND_CONTEXT = 1, KIND_LINE_LIST = 2, KIND_TRAFFIC = 3 };

// Java and the module hold contexts, line lists and traffic records only as integers. Each such
// integer is looked up here before the object behind it is used.
HandleTable handles;

// Sink events carry this in place of both texts; Java fetches the line itself with
// nativeGetLineData.
const char kDummy[] = "Dummy string";
const size_t kLineChars = 127;

// Set and cleared by the Java side; lines are queued only while set.
bool queueLines = true;
// An incomplete line with ':' came: the next can-receive question makes
// a line feed of its own.
bool colonSeen = false;
// The last source event passed to Java, which is not passed again at once.
DWORD lastSourceCode = 0;

struct Line {
  std::string text;  // at most kLineChars characters
  DWORD kind;
  DWORD flags;
};

// One sink's lines: the queue Java fetches with nativeGetLineData, kept for
// at most the two printouts before the current one, and the list of the
// reply being received.
struct LineList {
  std::deque<Line> queue;
  // Running totals that never go down, so queued - taken is the queue's length and a position in
  // the stream of lines stays valid when lines leave the front.
  unsigned long long taken = 0;   // lines ever removed from the queue's front
  unsigned long long queued = 0;  // lines ever queued
  // Values of queued when the latest printout and the one before it were complete. Lines numbered
  // below endBefore are the ones that may be dropped.
  unsigned long long previousEnd = 0, endBefore = 0;
  // Goes from 0 to 2 as printouts complete and down by one for each line Java takes. Old lines are
  // dropped only when a printout completes at 2, so a reader that keeps fetching loses nothing.
  int retention = 0;

  // Lines accepted by GoesToPrintout, kept apart from the queue: taking a line from one leaves the
  // other as it is.
  std::vector<Line> printout;
  int markState = 0;
  // How many lines at the front of printout were there before the reply now being received.
  size_t marked = 0;

  void Queue(const Line& line) {
    queue.push_back(line);
    ++queued;
  }
  bool Take(Line& line) {
    if (queue.empty()) return false;
    line = queue.front();
    queue.pop_front();
    ++taken;
    if (retention > 0) --retention;
    return true;
  }
  // Example with printouts of 5 lines and no reader: the first sets previousEnd to 5, the second
  // moves that to endBefore and sets previousEnd to 10. The third finds taken 0 below endBefore 5,
  // drops 5 lines, and leaves the 10 lines of the second and third.
  void PrintoutComplete() {
    switch (retention) {
      case 0:
        previousEnd = queued;
        retention = 1;
        break;
      case 1:
        MoveMarks();
        retention = 2;
        break;
      default:
        // The reader has caught up, so there is nothing to drop and the count of kept printouts
        // starts again.
        if (queue.empty()) {
          MoveMarks();
          retention = 0;
        } else {
          // Lines Java took earlier are already in taken, so they count towards the limit and
          // fewer are dropped here.
          while (!queue.empty() && taken < endBefore) {
            queue.pop_front();
            ++taken;
          }
          MoveMarks();
        }
    }
    // Completions alternate for the printout list: one marks what is there, the next erases what
    // was marked. With 3 lines and then 2 more, the first completion marks 3 and the second erases
    // those 3 and keeps the 2.
    if (markState == 0) {
      marked = printout.size();
      markState = 1;
    } else {
      if (marked != 0) {
        printout.erase(printout.begin(), printout.begin() + std::min(marked, printout.size()));
        marked = 0;
      } else if (!printout.empty()) {
        // Java emptied the list since the last mark, so nothing is old enough to erase and the new
        // lines are marked instead.
        marked = printout.size();
      }
      markState = 0;
    }
  }
  void MoveMarks() {
    // The old value must be moved on before previousEnd is overwritten.
    endBefore = previousEnd;
    previousEnd = queued;
  }
};

// What a module callback needs to reach Java.
struct Context {
  jobject callback = nullptr;  // global: receives callBack
  jobject owner = nullptr;     // global: the BMaster, BSource or BSink
  // A JNIEnv is valid only on its own thread, so the callbacks and FreeContext have to run on the
  // thread that called NewContext.
  JNIEnv* env = nullptr;       // of the thread that made it
  unsigned char closed = 0;
  // Not deleted by FreeContext; whoever frees a sink's context must fetch this pointer first and
  // delete the list separately.
  LineList* lines = nullptr;   // sinks only
};

// Global references are needed because the local ones end when the native call returns, while the
// module calls back later. A null callback is kept as null, and the module callbacks then skip
// Java.
Context* NewContext(JNIEnv* env, jobject callback, jobject owner) {
  Context* context = new Context;
  context->callback = callback ? env->NewGlobalRef(callback) : nullptr;
  context->owner = owner ? env->NewGlobalRef(owner) : nullptr;
  context->env = env;
  handles.Add(context, KIND_CONTEXT);
  return context;
}

// Given up: the module may still hold its address, a callback then finds
// it unknown and does nothing.
void FreeContext(jint handle) {
  Context* context = handles.As<Context>(handle, KIND_CONTEXT);
  // A handle of 0 or one already freed ends here, so callers may pass a field's old value without
  // checking it.
  if (!context) return;
  context->closed = 1;
  if (context->callback) context->env->DeleteGlobalRef(context->callback);
  if (context->owner) context->env->DeleteGlobalRef(context->owner);
  handles.Remove(handle, KIND_CONTEXT);
  delete context;
}

// The user value is looked up in the table before it is used as a pointer, so an event for a
// context already freed gives null and not a read of deleted memory.
Context* Live(DWORD userValue) {
  Context* context = handles.As<Context>((jint)userValue, KIND_CONTEXT);
  return context && !context->closed ? context : nullptr;
}

HCHANNEL Channel(jint channel) { return (HCHANNEL)(INT_PTR)channel; }

// A null text becomes an empty one, and a text of 200 characters keeps its first 127.
Line MakeLine(const char* text, DWORD kind, DWORD flags) {
  Line line;
  line.text.assign(text ? text : "", 0, kLineChars);
  line.kind = kind;
  line.flags = flags;
  return line;
}

// The method is looked up on the object's own class, so any class with this callBack signature
// will do; without one the event is not delivered. Local references are deleted at once because
// one timerTick can bring many events, and they would otherwise pile up until it returns.
void CallText(Context* context, const char* first, const char* second, jint code) {
  JNIEnv* env = context->env;
  jclass cls = env->GetObjectClass(context->callback);
  jmethodID method = env->GetMethodID(cls, "callBack", "(Ljava/lang/String;Ljava/lang/String;I)V");
  env->DeleteLocalRef(cls);
  if (!method) return;
  jstring a = env->NewStringUTF(first), b = env->NewStringUTF(second);
  env->CallVoidMethod(context->callback, method, a, b, code);
  env->DeleteLocalRef(a);
  env->DeleteLocalRef(b);
}

void SetCallbackInt(Context* context, const char* field, jint value) {
  jbridge::SetInt(context->env, context->callback, field, value);
}

// Decides what nativeGetNextLine and nativeGetPrintOut can return. Lines with ';' or '<' stay out,
// and a line containing ORDERED must have at least 9 characters: "ORDERED" alone has 7 and is left
// out.
bool GoesToPrintout(const Line& line) {
  if (line.kind != MML_LINE_ORDINARY) return false;
  if (line.text.find(';') != std::string::npos || line.text.find('<') != std::string::npos) return false;
  static const std::string ordered = "ORDERED";
  return line.text.find(ordered) == std::string::npos || line.text.size() >= ordered.size() + 2;
}

// For the methods that find the list through the sink object's own field. On null the handle has
// already been refused, and the caller only has to return.
LineList* SelfLines(JNIEnv* env, jobject self) {
  LineList* lines = handles.As<LineList>(jbridge::GetInt(env, self, "lineListPtr"), KIND_LINE_LIST);
  if (!lines) jbridge::RefuseHandle(env, "line list");
  return lines;
}

// The seventeen flags of the record from the Java mirror, in its order.
struct TrafficField {
  const char* name;
  // Chooses the JNI accessor, which must match the type of the Java field: int when true, boolean
  // when false.
  bool isInt;
};
// The index here is also the index into the record's flags, so an entry out of place would copy a
// setting into another one's member.
const TrafficField kTrafficFields[17] = {
    {"autoConnect", false}, {"pauseError", false},   {"pauseScript", false}, {"pauseSemiCol", false},
    {"pauseStep", false},   {"autoConfirm", false},  {"autoRetry", false},   {"doComments", false},
    {"autoRelease", true},  {"autoReconnect", true}, {"waitConnect", true},  {"beepError", false},
    {"beepReady", false},   {"beepBrkPt", false},    {"noScript", false},    {"noScriptVars", false},
    {"disableBrkPts", false}};

// Treats the record as an array of 17 DWORDs starting at autoConnect, which holds only while those
// members stay adjacent and in the table's order.
DWORD* Flags(TrafficSettings* record) { return &record->autoConnect; }

// Writes the flags alone; the record's size member is left to the caller.
void FlagsFromJava(JNIEnv* env, jobject settings, TrafficSettings* record) {
  for (int i = 0; i < 17; ++i)
    Flags(record)[i] = kTrafficFields[i].isInt ? (DWORD)jbridge::GetInt(env, settings, kTrafficFields[i].name)
                                               : (DWORD)jbridge::GetBool(env, settings, kTrafficFields[i].name);
}

// Any nonzero flag becomes true for a boolean field, while the three int fields get their value
// unchanged.
void FlagsToJava(JNIEnv* env, jobject settings, TrafficSettings* record) {
  for (int i = 0; i < 17; ++i) {
    if (kTrafficFields[i].isInt)
      jbridge::SetInt(env, settings, kTrafficFields[i].name, (jint)Flags(record)[i]);
    else
      jbridge::SetBool(env, settings, kTrafficFields[i].name, Flags(record)[i] != 0);
  }
}

TrafficSettings* Record(JNIEnv* env, jint handle) {
  TrafficSettings* record = handles.As<TrafficSettings>(handle, KIND_TRAFFIC);
  if (!record) jbridge::RefuseHandle(env, "traffic settings record");
  return record;
}

jstring TakeText(JNIEnv* env, const Line& line) { return env->NewStringUTF(line.text.c_str()); }

typedef void(WINAPI* TimerTickProc)();

}  // namespace

namespace jcmd {

// Events outside the range from login started to verified are answered with 1 and not passed on.
DWORD CALLBACK MasterProc(DWORD code, MasterCallbackRecord* record) {
  Context* context = record ? Live(record->userValue) : nullptr;
  if (!context || code < SWP_LOGINSTARTED || code > SWP_VERIFIED || !context->callback) return 1;
  // Only the two progress events carry a value; Java gets 0 with the others.
  jint value = code == SWP_LOGINPROGRESS || code == SWP_LOGOUTPROGRESS ? (jint)record->value : 0;
  JNIEnv* env = context->env;
  jclass cls = env->GetObjectClass(context->callback);
  jmethodID method = env->GetMethodID(cls, "callBack", "(II)V");
  env->DeleteLocalRef(cls);
  if (method) env->CallVoidMethod(context->callback, method, (jint)code, value);
  return 1;
}

DWORD CALLBACK SourceProc(DWORD code, SourceCallbackRecord* record) {
  Context* context = record ? Live(record->userValue) : nullptr;
  if (!context || !context->callback) return 0;
  // Only the code is compared, not the texts: codes A, A, B, A reach Java as A, B, A.
  if (code == lastSourceCode) return 1;
  lastSourceCode = code;
  // A space stands in for a missing text, so Java always gets two strings.
  const char* first = record->buffer ? record->buffer : " ";
  const char* second = record->text ? record->text : " ";
  CallText(context, first, second, (jint)code);
  return 1;
}

DWORD CALLBACK SinkProc(DWORD code, SinkCallbackRecord* record) {
  // Port events reach the sinks without a record.
  if (!record) return 0;
  Context* context = Live(record->userValue);
  if (!context || !context->callback || !context->lines) return 1;
  LineList& lines = *context->lines;
  if (code == SWP_CANRECEIVE) {
    // Java is told of a received line, as for one from the exchange, and finds the line feed in
    // the queue if queuing is on. Clearing the flag limits this to one line feed for each prompt.
    // The question itself is not reported to Java.
    if (colonSeen) {
      if (queueLines) lines.Queue(MakeLine("\n", MML_LINE_ORDINARY, 0));
      CallText(context, kDummy, kDummy, SWP_RECEIVED);
      colonSeen = false;
    }
    return 1;
  }
  jint reported = (jint)code;
  switch (code) {
    // Reported as an ordinary reception so that Java fetches it in the same way, but never added
    // to the printout. The colon is looked for in the whole line, not in the copy cut to 127
    // characters.
    case SWP_INCOMPLETE: {
      Line line = MakeLine(record->line, 9, record->flags);
      if (queueLines) lines.Queue(line);
      if (record->line && strchr(record->line, ':')) colonSeen = true;
      reported = SWP_RECEIVED;
      break;
    }
    case SWP_RECEIVED: {
      Line line = MakeLine(record->line, record->type, record->flags);
      // Queuing depends on the switch Java sets; collecting the printout does not.
      if (queueLines) lines.Queue(line);
      if (GoesToPrintout(line)) lines.printout.push_back(line);
      break;
    }
    case SWP_PRINTOUT:
      // Must come before PrintoutComplete, which changes the marks. If Java reads nothing, a first
      // printout of 3 lines gives 3 - 0 = 3, and a second of 2 lines gives 5 - 3 = 2.
      SetCallbackInt(context, "numOfLines", (jint)(lines.printout.size() - std::min(lines.marked, lines.printout.size())));
      lines.PrintoutComplete();
      break;
    case SWP_REMOTECLOSED:
    case SWP_REOPENPORT:
      return 1;
  }
  // Set before the call, so that callBack can already read the field.
  SetCallbackInt(context, "faultCode", (jint)record->faultCode);
  CallText(context, kDummy, kDummy, reported);
  return 1;
}

}  // namespace jcmd

using jcmd::MasterProc;
using jcmd::SinkProc;
using jcmd::SourceProc;

extern "C" {

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_Proxy_BMML_getVersion(JNIEnv* env, jobject) {
  return env->NewStringUTF("Deprecated method called, not used anymore.");
}

JNIEXPORT void JNICALL Java_se_norvalis_nyxo_Proxy_MainLoop_timerTick(JNIEnv*, jobject) {
  MSG message;
  // Empties the thread's message queue without waiting, so the tick returns even when there is
  // nothing to do.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The module's timer processing for a caller without a loop, ordinal 17.
  static TimerTickProc tick =
      (TimerTickProc)(void*)GetProcAddress(GetModuleHandleA("cmdcore.dll"), MAKEINTRESOURCEA(17));
  // The address is looked up on the first tick only and kept; if the ordinal is not found it stays
  // null and this step is left out.
  if (tick) tick();
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_Proxy_BMaster_nativeOpenChannel(JNIEnv* env, jobject self,
                                                                                jint channel, jint ownerValue,
                                                                                jstring title,
                                                                                jstring windowClass) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  jobject aSide = nullptr;
  jclass cls = env->GetObjectClass(self);
  if (jfieldID field = env->GetFieldID(cls, "aSideRef", "Ljava/lang/Object;")) aSide = env->GetObjectField(self, field);
  env->DeleteLocalRef(cls);
  // A missing aSideRef field leaves a Java exception pending, and no further JNI work may be done
  // with it.
  if (env->ExceptionCheck()) return JNI_FALSE;
  // Opening again on the same object replaces its context, so a BMaster has at most one.
  FreeContext(jbridge::GetInt(env, self, "handlePtr"));
  Context* context = NewContext(env, aSide, self);
  // Stored before the open and kept if that fails; the next open or close then frees the context
  // through this field.
  jbridge::SetInt(env, self, "handlePtr", jbridge::ToJava(context));

  MmlOpenRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.openerValue = (DWORD)ownerValue;
  record.hostWindow = jbridge::OwnerWindow(env, title, windowClass);
  record.userValue = (DWORD)jbridge::ToJava(context);
  record.callback = MasterProc;
  return MML_IMaster2_OpenChannel(Channel(channel), &record) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BMaster_nativeCloseChannel(JNIEnv* env, jobject self,
                                                                             jint channel) {
  if (!jbridge::IsChannel(channel)) return 0;
  // Freed before the channel closes, so events sent during the close no longer reach Java.
  FreeContext(jbridge::GetInt(env, self, "handlePtr"));
  jbridge::SetInt(env, self, "handlePtr", 0);
  return MML_IMaster2_CloseChannel(Channel(channel));
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BMaster_nativeGetLastError(JNIEnv*, jobject, jint channel) {
  // 0 asks for the module's own error.
  if (channel && !jbridge::IsChannel(channel)) return 0;
  return (jint)MML_IMaster2_GetLastError(Channel(channel));
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_Proxy_BMaster_formatError(JNIEnv* env, jobject, jint code) {
  char text[512] = "";
  MML_IMaster2_FormatError((DWORD)code, text, sizeof text, 0);
  return env->NewStringUTF(text);
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_Proxy_BMaster_nativeVerifyConnection(JNIEnv* env, jobject,
                                                                                     jint channel, jstring user,
                                                                                     jstring password,
                                                                                     jint timeout) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  // Both objects must live until the call returns, since it works on the pointers they hold.
  Utf u(env, user), p(env, password);
  return MML_IMaster2_VerifyConnection(Channel(channel), u.get(), p.get(), (DWORD)timeout) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_Proxy_BSource_nativeInit(JNIEnv* env, jobject self, jint channel,
                                                                         jstring name, jobject callback) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  Context* context = NewContext(env, callback, self);
  Utf text(env, name);
  MMLSOURCE record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.name = text.get();
  record.userValue = (DWORD)jbridge::ToJava(context);
  record.callback = SourceProc;
  if (MML_ISource_Init(Channel(channel), &record)) return JNI_TRUE;
  // The module refused the source, and the handle was not stored on the Java side, so this is the
  // last chance to free the context.
  FreeContext(jbridge::ToJava(context));
  return JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BSource_nativeDone(JNIEnv*, jobject, jint channel) {
  if (!jbridge::IsChannel(channel)) return 0;
  // The context's handle is kept only as the module's user data, so it has to be read before
  // MML_ISource_Done ends the source.
  FreeContext((jint)MML_ISource_GetUserData(Channel(channel)));
  return MML_ISource_Done(Channel(channel));
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BSource_nativeStatus(JNIEnv*, jobject, jint channel) {
  if (!jbridge::IsChannel(channel)) return -1;
  DWORD status = 0;
  // -1 means that the channel was bad or the question failed; any other value is the module's
  // status.
  return MML_ISource_Status(Channel(channel), &status) ? (jint)status : -1;
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BSource_nativeConnect(JNIEnv*, jobject, jint channel,
                                                                        jboolean flag) {
  if (!jbridge::IsChannel(channel)) return 0;
  return MML_ISource_Connect(Channel(channel), flag ? 1 : 0);
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BSource_nativeRelease(JNIEnv*, jobject, jint channel,
                                                                        jboolean flag) {
  if (!jbridge::IsChannel(channel)) return 0;
  return MML_ISource_Release(Channel(channel), flag ? 1 : 0);
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BSource_nativeBreak(JNIEnv*, jobject, jint channel) {
  if (!jbridge::IsChannel(channel)) return 0;
  return MML_ISource_Break(Channel(channel));
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_Proxy_BSource_nativeSendCommand1(JNIEnv* env, jobject,
                                                                                 jint channel, jstring command,
                                                                                 jint) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  Utf text(env, command);
  DWORD number = 0;
  // No traffic settings go with the command, and its number is not handed back to Java.
  return MML_ISource_SendCommand(Channel(channel), text.get(), &number, nullptr) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_Proxy_BSource_nativeSendCommand2(JNIEnv* env, jobject self,
                                                                                 jint channel, jstring command,
                                                                                 jint, jobject settings) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  TrafficSettings* record = Record(env, jbridge::GetInt(env, settings, "trafPtr"));
  if (!record) return JNI_FALSE;
  // The Java object's fields are copied at every send, so changes made there since the last
  // command take effect with this one.
  FlagsFromJava(env, settings, record);
  jbridge::SetInt(env, self, "trafPtr", jbridge::ToJava(record));
  Utf text(env, command);
  DWORD number = 0;
  return MML_ISource_SendCommand(Channel(channel), text.get(), &number, record) ? JNI_TRUE : JNI_FALSE;
}

// As in the three methods below, false can mean either a bad channel or a refusal by the module.
JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_corviduse_mml_Source_nativeStart(JNIEnv*, jobject, jint channel) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  return MML_ISource_Start(Channel(channel)) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_corviduse_mml_Source_nativeStop(JNIEnv*, jobject, jint channel) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  return MML_ISource_Stop(Channel(channel)) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_corviduse_mml_Source_nativePause(JNIEnv* env, jobject,
                                                                                 jint channel, jstring text) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  Utf t(env, text);
  return MML_ISource_Pause(Channel(channel), t.get()) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_corviduse_mml_Source_nativeResume(JNIEnv*, jobject, jint channel,
                                                                                  jboolean flag) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  return MML_ISource_Resume(Channel(channel), flag ? 1 : 0) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BSink_nativeInit(JNIEnv* env, jobject self, jint channel,
                                                                   jstring, jobject callback) {
  if (!jbridge::IsChannel(channel)) return 0;
  Context* context = NewContext(env, callback, self);
  context->lines = new LineList;
  handles.Add(context->lines, KIND_LINE_LIST);
  // The fields are filled before MML_ISink_Init, so a callback that comes during that call already
  // finds its line list.
  jbridge::SetInt(env, self, "sinkHandlePtr", jbridge::ToJava(context));
  jbridge::SetInt(env, self, "lineListPtr", jbridge::ToJava(context->lines));
  MmlSinkRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.userValue = (DWORD)jbridge::ToJava(context);
  record.callback = SinkProc;
  HMMLSINK sink = MML_ISink_Init(Channel(channel), &record);
  if (!sink) {
    jbridge::SetInt(env, self, "sinkHandlePtr", 0);
    jbridge::SetInt(env, self, "lineListPtr", 0);
    // The list goes first, because it is reached through the context that FreeContext deletes.
    handles.Remove(jbridge::ToJava(context->lines), KIND_LINE_LIST);
    delete context->lines;
    FreeContext(jbridge::ToJava(context));
  }
  return jbridge::ToJava(sink);
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_Proxy_BSink_nativeDone(JNIEnv*, jobject, jint channel,
                                                                       jint sink) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  HMMLSINK handle = (HMMLSINK)(INT_PTR)sink;
  jint user = (jint)MML_ISink_GetUserData(Channel(channel), handle);
  LineList* lines = nullptr;
  // The list's address is taken while the context still exists. The context is then freed so that
  // events during MML_ISink_Done do nothing, and the list is deleted last.
  if (Context* context = handles.As<Context>(user, KIND_CONTEXT)) lines = context->lines;
  FreeContext(user);
  jboolean result = MML_ISink_Done(Channel(channel), handle) ? JNI_TRUE : JNI_FALSE;
  if (lines && handles.Remove(jbridge::ToJava(lines), KIND_LINE_LIST)) delete lines;
  return result;
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BSink_nativeExpectsSinkReceived(JNIEnv*, jobject) {
  queueLines = true;
  return 1;
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_Proxy_BSink_nativeExpectsNoSinkReceived(JNIEnv*, jobject) {
  // One switch for all sinks. Lines already queued stay and can still be fetched.
  queueLines = false;
  return JNI_TRUE;
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_Proxy_BSink_nativeGetLineData(JNIEnv* env, jobject self,
                                                                             jint lineList) {
  LineList* lines = handles.As<LineList>(lineList, KIND_LINE_LIST);
  if (!lines) {
    jbridge::RefuseHandle(env, "line list");
    return nullptr;
  }
  Line line;
  // Null tells Java that the queue is empty. Taking a line also puts off the dropping of old
  // printouts.
  if (!lines->Take(line)) return nullptr;
  jbridge::SetInt(env, self, "flags", (jint)line.flags);
  jbridge::SetInt(env, self, "lineType", (jint)line.kind);
  return TakeText(env, line);
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_Proxy_BSink_nativeGetNextLine(JNIEnv* env, jobject self) {
  LineList* lines = SelfLines(env, self);
  if (!lines || lines->printout.empty()) return nullptr;
  Line line = lines->printout.front();
  lines->printout.erase(lines->printout.begin());
  // What remains counts as old: with 4 lines left and 2 more received, the next printout event
  // reports 6 - 4 = 2 lines.
  lines->marked = lines->printout.size();
  return TakeText(env, line);
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_Proxy_BSink_nativeGetPrintOut(JNIEnv* env, jobject self, jint,
                                                                             jint) {
  LineList* lines = SelfLines(env, self);
  if (!lines) return nullptr;
  // Each line is preceded by a line feed, so lines A and B give " \nA\nB", and an empty list gives
  // a single space.
  std::string text = " ";
  for (const Line& line : lines->printout) text += "\n" + line.text;
  lines->printout.clear();
  lines->marked = 0;
  return env->NewStringUTF(text.c_str());
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_Proxy_BSink_nativeFreePrintOut(JNIEnv*, jobject, jint, jint) {
  // There is nothing to release: nativeGetPrintOut returns a Java string and clears the list
  // itself.
  return JNI_TRUE;
}

// The record lives until its handle is given to nativeDispose.
JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BTrafficSettings_nativeCreate(JNIEnv*, jobject) {
  TrafficSettings* record = new TrafficSettings;
  memset(record, 0, sizeof *record);
  return handles.Add(record, KIND_TRAFFIC);
}

JNIEXPORT void JNICALL Java_se_norvalis_nyxo_Proxy_BTrafficSettings_nativeDispose(JNIEnv* env, jobject, jint record,
                                                                                 jint) {
  // The integer is used as an address only after the table has confirmed and removed it, so
  // disposing of a record twice is refused.
  if (handles.Remove(record, KIND_TRAFFIC))
    delete (TrafficSettings*)(INT_PTR)record;
  else
    jbridge::RefuseHandle(env, "traffic settings record");
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BTrafficSettings_nativeSetTrafficSettings(JNIEnv* env, jobject,
                                                                                            jint channel,
                                                                                            jobject settings,
                                                                                            jint handle) {
  if (!jbridge::IsChannel(channel)) return 0;
  TrafficSettings* record = Record(env, handle);
  if (!record) return 0;
  // Cleared before the flags are copied, so nothing from an earlier use reaches the module.
  memset(record, 0, sizeof *record);
  record->size = sizeof *record;
  FlagsFromJava(env, settings, record);
  return MML_ISource_SetTrafficSettings(Channel(channel), record);
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_Proxy_BTrafficSettings_nativeGetTrafficSettings(
    JNIEnv* env, jobject, jint channel, jobject settings, jint handle) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  TrafficSettings* record = Record(env, handle);
  if (!record) return JNI_FALSE;
  memset(record, 0, sizeof *record);
  record->size = sizeof *record;
  // On failure the Java object keeps its old values, though the record has already been cleared.
  if (!MML_ISource_GetTrafficSettings(Channel(channel), record)) return JNI_FALSE;
  FlagsToJava(env, settings, record);
  return JNI_TRUE;
}

}  // extern "C"
