/*
 * Gives native methods called from Java their common tools. Native objects go to Java as jint
 * handles: HandleTable notes each one with its kind under a lock, and a look-up yields a pointer
 * only for a handle noted with the kind asked for. Other functions read strings and read or set
 * int and boolean fields of Java objects, raise Java exceptions, load a library from a module's
 * own folder, look for a channel by enumeration and find a window by title and class.
 */
#include "jnibridge.h"

#include "cfgvault.h"

namespace jbridge {

// A null object gives 0 and no entry, and Get and Remove refuse 0. Adding an object again replaces
// its kind.
jint HandleTable::Add(void* object, int kind) {
  jint handle = ToJava(object);
  if (!object) return 0;
  std::lock_guard<std::mutex> hold(lock);
  kinds[handle] = kind;
  return handle;
}

void* HandleTable::Get(jint handle, int kind) const {
  std::lock_guard<std::mutex> hold(lock);
  auto found = kinds.find(handle);
  if (!handle || found == kinds.end() || found->second != kind) return nullptr;
  return (void*)(INT_PTR)handle;
}

int HandleTable::KindOf(jint handle) const {
  std::lock_guard<std::mutex> hold(lock);
  auto found = kinds.find(handle);
  return found == kinds.end() ? 0 : found->second;
}

// Only forgets the handle; the object itself is left to the caller.
bool HandleTable::Remove(jint handle, int kind) {
  std::lock_guard<std::mutex> hold(lock);
  auto found = kinds.find(handle);
  if (!handle || found == kinds.end() || found->second != kind) return false;
  kinds.erase(found);
  return true;
}

Utf::Utf(JNIEnv* env, jstring string)
    : env(env), string(string), chars(string ? env->GetStringUTFChars(string, nullptr) : nullptr) {}

Utf::~Utf() {
  if (chars) env->ReleaseStringUTFChars(string, chars);
}

namespace {
jfieldID Field(JNIEnv* env, jobject object, const char* name, const char* signature) {
  if (!object) return nullptr;
  jclass cls = env->GetObjectClass(object);
  // A field that does not exist gives null and leaves a Java exception pending.
  jfieldID field = env->GetFieldID(cls, name, signature);
  env->DeleteLocalRef(cls);
  return field;
}
}  // namespace

jint GetInt(JNIEnv* env, jobject object, const char* name) {
  jfieldID field = Field(env, object, name, "I");
  return field ? env->GetIntField(object, field) : 0;
}

void SetInt(JNIEnv* env, jobject object, const char* name, jint value) {
  if (jfieldID field = Field(env, object, name, "I")) env->SetIntField(object, field, value);
}

bool GetBool(JNIEnv* env, jobject object, const char* name) {
  jfieldID field = Field(env, object, name, "Z");
  return field && env->GetBooleanField(object, field);
}

void SetBool(JNIEnv* env, jobject object, const char* name, bool value) {
  if (jfieldID field = Field(env, object, name, "Z"))
    env->SetBooleanField(object, field, value ? JNI_TRUE : JNI_FALSE);
}

void Throw(JNIEnv* env, const char* className, const char* message) {
  if (env->ExceptionCheck()) return;  // the first cause stays
  jclass cls = env->FindClass(className);
  if (cls) env->ThrowNew(cls, message);
}

void RefuseHandle(JNIEnv* env, const char* what) {
  std::string message = std::string("Not a native object of this library: ") + what;
  Throw(env, "java/lang/IllegalArgumentException", message.c_str());
}

HMODULE LoadBeside(const void* address, const char* name) {
  HMODULE self = nullptr;
  // Finds the module that contains the address without raising its reference count, so no
  // FreeLibrary is due for self.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     (const char*)address, &self);
  char path[MAX_PATH] = "";
  GetModuleFileNameA(self, path, sizeof path);
  std::string file = path;
  file = file.substr(0, file.find_last_of('\\') + 1) + name;
  return LoadLibraryA(file.c_str());
}

namespace {
int WINAPI MatchChannel(NCHANNEL channel, DWORD user) {
  std::pair<NCHANNEL, bool>* wanted = (std::pair<NCHANNEL, bool>*)(INT_PTR)user;
  // Returning 1 goes on to the next channel, 0 ends the enumeration at the match.
  if (channel != wanted->first) return 1;
  wanted->second = true;
  return 0;
}
}  // namespace

bool IsChannel(jint channel) {
  // Looked up once, at the first call, and kept.
  static decltype(&NCEnumChannels) enumerate = [] {
    HMODULE nc = GetModuleHandleA("cfgvault.dll");
    if (!nc) nc = LoadBeside((const void*)&MatchChannel, "cfgvault.dll");
    decltype(&NCEnumChannels) found;
    BindOrdinal(nc, 43, found);
    return found;
  }();
  if (!channel || !enumerate) return false;
  std::pair<NCHANNEL, bool> wanted((NCHANNEL)(INT_PTR)channel, false);
  enumerate(MatchChannel, (DWORD)(INT_PTR)&wanted);
  return wanted.second;
}

HWND OwnerWindow(JNIEnv* env, jstring title, jstring windowClass) {
  Utf t(env, title), c(env, windowClass);
  // FindWindowA takes null as a match for any title or class, so a missing string must stop here.
  if (t.null() || c.null()) return nullptr;
  return FindWindowA(c.get(), t.get());
}

}  // namespace jbridge
