// jshelfbridge.dll: the documentation browser library for a Java
// application. The library's exports are bound by ordinal from the copy
// beside this one.
#include <jni.h>
#include <string.h>

#include <string>

#include "jnibridge.h"
#include "shelfcore.h"

using jbridge::HandleTable;
using jbridge::Utf;

namespace {

// Lets Java start, query, drive and stop the documentation browser library through JNI exports. A
// typical export checks the channel, obtains the bound library, copies Java values into a C
// record, makes one library call and converts the answer back. Start-up also creates an owner
// record and leaves its handle in the Java object; Java passes that handle back at shut-down,
// which frees the record. The handle table and the kept owner window are shared by all calls in
// the process.
enum Kind { KIND_OWNER = 1 };

// Java holds an int instead of a pointer. A handle is looked up together with its kind, so a
// number that was not handed out as an owner record yields null and is refused.
HandleTable handles;

// Kept per started context; the global reference is not used by the
// library, which gets no owner callback.
struct OwnerRecord {
  // A global reference, because a local one ends when the native method returns. It is null when
  // Java named no owner; nativeBLShutDown deletes it.
  jobject owner;
  JNIEnv* env;
  DWORD flag;
};

// The owner window of the last start-up that named one.
HWND keptOwner = nullptr;

// Each pointer takes its type from the header's declaration and stays null until bound, so a
// failed load leaves them all null.
struct Library {
  decltype(&BLStartUp) StartUp = nullptr;
  decltype(&BLShutDown) ShutDown = nullptr;
  decltype(&BLGetInfo) GetInfo = nullptr;
  decltype(&BLGetLastError) GetLastError = nullptr;
  decltype(&BLFormatError) FormatError = nullptr;
  decltype(&BLActivate) Activate = nullptr;
  decltype(&BLRequest) Request = nullptr;
  decltype(&BLFetch) Fetch = nullptr;
  Library() {
    HMODULE module = jbridge::LoadBeside(&handles, "shelfcore.dll");
    if (!module) return;
    // The ordinals must match the library's export table. A wrong number would bind another
    // function under this signature, with no name to reveal it. The sequence skips 7, which isn't
    // bound here.
    jbridge::BindOrdinal(module, 2, StartUp);
    jbridge::BindOrdinal(module, 3, ShutDown);
    jbridge::BindOrdinal(module, 4, GetInfo);
    jbridge::BindOrdinal(module, 5, GetLastError);
    jbridge::BindOrdinal(module, 6, FormatError);
    jbridge::BindOrdinal(module, 8, Activate);
    jbridge::BindOrdinal(module, 9, Request);
    jbridge::BindOrdinal(module, 10, Fetch);
  }
  // One absent export makes the whole library count as absent, so callers can use the pointers
  // without testing each one.
  bool Complete() const {
    return StartUp && ShutDown && GetInfo && GetLastError && FormatError && Activate && Request && Fetch;
  }
};

// The library, or null with UnsatisfiedLinkError pending.
const Library* Bound(JNIEnv* env) {
  // Built once, on the first call. A failed load is not tried again: later calls find the same
  // incomplete library and throw again.
  static Library library;
  if (library.Complete()) return &library;
  jbridge::Throw(env, "java/lang/UnsatisfiedLinkError", "shelfcore.dll not found beside jshelfbridge.dll");
  return nullptr;
}

// Going through INT_PTR widens the 32-bit value to pointer size by sign extension, which undoes
// the narrowing to jint.
void* Channel(jint channel) { return (void*)(INT_PTR)channel; }

// The text a Java getter "()Ljava/lang/String;" answers, held while the
// call into the library runs.
class Getter {
 public:
  // Ends with null chars both when the Java method returns null and when the lookup or the call
  // throws. Callers must test ExceptionCheck before they take null to mean "not given".
  Getter(JNIEnv* env, jobject object, const char* name) : env(env) {
    jclass cls = env->GetObjectClass(object);
    jmethodID method = env->GetMethodID(cls, name, "()Ljava/lang/String;");
    env->DeleteLocalRef(cls);
    string = method ? (jstring)env->CallObjectMethod(object, method) : nullptr;
    chars = string ? env->GetStringUTFChars(string, nullptr) : nullptr;
  }
  ~Getter() {
    // The characters go back first, since releasing them needs the string reference that the next
    // line deletes.
    if (chars) env->ReleaseStringUTFChars(string, chars);
    if (string) env->DeleteLocalRef(string);
  }
  const char* get() const { return chars; }

 private:
  JNIEnv* env;
  jstring string = nullptr;
  const char* chars = nullptr;
};

}  // namespace

extern "C" {

// Answers a fixed text without loading the library, so it works even where shelfcore.dll is
// absent.
JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_corviduse_browser_Browser_getVersion(JNIEnv* env, jobject) {
  return env->NewStringUTF("Deprecated method called, not used anymore.");
}

// The channel and library checks come before anything is allocated, so a refused start leaves no
// record or global reference behind. The two unnamed ints are ignored.
JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BBrowser_nativeBLStartup(JNIEnv* env, jobject self, jint channel,
                                                                           jint ownerWord, jint, jint,
                                                                           jstring title, jstring windowClass,
                                                                           jobject owner) {
  if (!jbridge::IsChannel(channel)) return 0;
  const Library* library = Bound(env);
  if (!library) return 0;
  OwnerRecord* record = new OwnerRecord{owner ? env->NewGlobalRef(owner) : nullptr, env, 0};
  // Stored before StartUp runs, so Java has the handle for freeing the record whatever StartUp
  // answers.
  jbridge::SetInt(env, self, "browserHandlePtr", handles.Add(record, KIND_OWNER));
  {
    Utf t(env, title), c(env, windowClass);
    // Both texts are needed for a search; without them the window of an earlier start-up stays in
    // use. A search that finds nothing sets the window to null. FindWindowA takes the class first,
    // while Java passes the title first.
    if (!t.null() && !c.null()) keptOwner = FindWindowA(c.get(), t.get());
  }
  BrowserStartupRecord startup;
  // Zeroed first, so fields not assigned below reach the library as 0.
  memset(&startup, 0, sizeof startup);
  startup.size = sizeof startup;
  startup.ownerValue = (DWORD)jbridge::ToJava(record);
  startup.ownerWord = (DWORD)ownerWord;
  startup.owner = keptOwner;
  return library->StartUp(Channel(channel), &startup, nullptr);
}

// A handle of 0 means no record to free, and just the channel is shut down. An unknown handle
// raises an exception and returns before the library is called, so the context keeps running.
JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BBrowser_nativeBLShutDown(JNIEnv* env, jobject, jint channel,
                                                                            jint handle) {
  if (!jbridge::IsChannel(channel)) return 0;
  const Library* library = Bound(env);
  if (!library) return 0;
  if (handle) {
    if (OwnerRecord* record = handles.As<OwnerRecord>(handle, KIND_OWNER)) {
      if (record->owner) env->DeleteGlobalRef(record->owner);
      // Taken out of the table before the delete, so the table doesn't hold a pointer to freed
      // memory.
      handles.Remove(handle, KIND_OWNER);
      delete record;
    } else {
      jbridge::RefuseHandle(env, "browser owner record");
      return 0;
    }
  }
  return library->ShutDown(Channel(channel));
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BBrowser_nativeBLGetLastError(JNIEnv* env, jobject,
                                                                                jint channel) {
  const Library* library = Bound(env);
  // A 0 can also mean the library could not be bound, but then UnsatisfiedLinkError is pending in
  // Java.
  return library ? (jint)library->GetLastError(Channel(channel)) : 0;
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_Proxy_BBrowser_nativeBLFormatError(JNIEnv* env, jobject, jint code,
                                                                                  jint further) {
  const Library* library = Bound(env);
  return library ? jbridge::FormattedError(env, library->FormatError, code, further) : nullptr;
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_Proxy_BBrowser_nativeBLActivate(JNIEnv* env, jobject, jint channel) {
  if (!jbridge::IsChannel(channel)) return 0;
  const Library* library = Bound(env);
  return library ? library->Activate(Channel(channel), 0) : 0;
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_Proxy_BBrowser_nativeBLRequest(JNIEnv* env, jobject, jint channel,
                                                                               jobject request, jint timeout) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  const Library* library = Bound(env);
  if (!library || !request) return JNI_FALSE;
  // These objects must outlive the library call, because the record below keeps bare pointers into
  // their text. The spelling "getSearhKeyWord" has to match the Java method, or the lookup throws.
  Getter book(env, request, "getBook"), word(env, request, "getSearhKeyWord"),
      fault(env, request, "getFaultCode"), parameter(env, request, "getParameter");
  if (env->ExceptionCheck()) return JNI_FALSE;
  // Not zeroed, so each field the library reads must be assigned here. Null texts stay null and
  // are not turned into empty strings.
  BrowserRequestRecord record;
  record.size = sizeof record;
  record.flags = (DWORD)jbridge::GetInt(env, request, "flags");
  record.book = book.get();
  record.word = word.get();
  record.faultCode = fault.get();
  record.parameter = parameter.get();
  record.category = (DWORD)jbridge::GetInt(env, request, "category");
  if (env->ExceptionCheck()) return JNI_FALSE;
  // The timeout is reinterpreted as unsigned: -1 from Java arrives as 0xFFFFFFFF.
  return library->Request(Channel(channel), &record, (DWORD)timeout) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_Proxy_BBrowser_nativeBLFetch(JNIEnv* env, jobject, jint channel,
                                                                             jobject fetch, jint timeout) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  const Library* library = Bound(env);
  if (!library || !fetch) return JNI_FALSE;
  Getter book(env, fetch, "getBook"), document(env, fetch, "getDocName"), destination(env, fetch, "getDestFile");
  // Stops before the record is filled when a getter threw; the second check below does the same
  // for the int fields.
  if (env->ExceptionCheck()) return JNI_FALSE;
  BrowserFetchRecord record;
  record.size = 0;  // not looked at
  record.flags = (DWORD)jbridge::GetInt(env, fetch, "flags");
  record.book = book.get();
  record.document = document.get();
  record.destination = destination.get();
  if (env->ExceptionCheck()) return JNI_FALSE;
  return library->Fetch(Channel(channel), &record, (DWORD)timeout) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jobject JNICALL Java_se_norvalis_nyxo_Proxy_BBrowser_nativeBLGetInfo(JNIEnv* env, jobject, jint channel) {
  if (!jbridge::IsChannel(channel)) return nullptr;
  const Library* library = Bound(env);
  if (!library) return nullptr;
  BrowserInfoSummary summary;
  memset(&summary, 0, sizeof summary);
  summary.size = sizeof summary;
  // A plain null tells Java there is no information. Null from the two lookups below comes with a
  // pending exception.
  if (!library->GetInfo(Channel(channel), &summary)) return nullptr;
  jclass cls = env->FindClass("se/norvalis/nyxo/docBrowser/BrowserApplicationInformation");
  if (!cls) return nullptr;
  jmethodID constructor = env->GetMethodID(cls, "<init>", "(Ljava/lang/String;Ljava/lang/String;II)V");
  if (!constructor) return nullptr;
  // Absent texts become empty strings, so the Java constructor isn't given null for them.
  jstring name = env->NewStringUTF(summary.name ? summary.name : "");
  jstring vendor = env->NewStringUTF(summary.vendor ? summary.vendor : "");
  jobject info = env->NewObject(cls, constructor, name, vendor, (jint)summary.version, (jint)summary.flags);
  env->DeleteLocalRef(name);
  env->DeleteLocalRef(vendor);
  env->DeleteLocalRef(cls);
  return info;
}

}  // extern "C"
