// What the JNI bridges share: the table of native objects handed to Java,
// Java strings read as C texts, int and boolean fields by name, thrown
// exceptions, and the owner window named by title and class.
#pragma once

#include <windows.h>

#include <jni.h>

#include <map>
#include <mutex>
#include <string>

namespace jbridge {

// Native objects reach Java as ints (their addresses) and come back as int
// arguments or fields the Java side may have changed. Only what was handed
// out, and only as the kind it was handed out as, is taken back; anything
// else is refused instead of being used.
class HandleTable {
 public:
  jint Add(void* object, int kind);
  void* Get(jint handle, int kind) const;
  // The kind a handle was handed out as, 0 when it is unknown.
  int KindOf(jint handle) const;
  // True when it was there.
  bool Remove(jint handle, int kind);

  template <class T>
  T* As(jint handle, int kind) const {
    return static_cast<T*>(Get(handle, kind));
  }

 private:
  mutable std::mutex lock;
  std::map<jint, int> kinds;
};

inline jint ToJava(const void* object) { return (jint)(INT_PTR)object; }

// A Java string's modified UTF-8 characters, released with the guard. A
// null string gives a null text.
class Utf {
 public:
  Utf(JNIEnv* env, jstring string);
  ~Utf();
  Utf(const Utf&) = delete;
  Utf& operator=(const Utf&) = delete;
  const char* get() const { return chars; }
  bool null() const { return chars == nullptr; }

 private:
  JNIEnv* env;
  jstring string;
  const char* chars;
};

// Fields of the object's class by name; a missing field leaves the Java
// exception pending and reads as 0.
jint GetInt(JNIEnv* env, jobject object, const char* name);
void SetInt(JNIEnv* env, jobject object, const char* name, jint value);
bool GetBool(JNIEnv* env, jobject object, const char* name);
void SetBool(JNIEnv* env, jobject object, const char* name, bool value);

void Throw(JNIEnv* env, const char* className, const char* message);
// The refusal of a value that was never handed out.
void RefuseHandle(JNIEnv* env, const char* what);

// A module from the folder of the module that holds `address` (the bridge
// itself), where the installation puts the modules it binds.
HMODULE LoadBeside(const void* address, const char* name);

// The module's export of the ordinal, as the slot's type (null when the
// module or the export is missing).
template <class F>
void BindOrdinal(HMODULE module, int ordinal, F& slot) {
  slot = module ? (F)(void*)GetProcAddress(module, MAKEINTRESOURCEA(ordinal)) : nullptr;
}

// The text a module's FormatError(code, buffer, size, further) writes, as
// a Java string.
template <class Format>
jstring FormattedError(JNIEnv* env, Format format, jint code, jint further) {
  char text[512] = "";
  format(code, text, (int)sizeof text, (void*)(INT_PTR)further);
  return env->NewStringUTF(text);
}

// Channel handles come from Java as ints too. The modules take them as the
// naming module's channel objects without a check, so the bridges pass on
// only a channel that the naming module of this process has open.
bool IsChannel(jint channel);

// The top-level window with that class and title, when both are given.
HWND OwnerWindow(JNIEnv* env, jstring title, jstring windowClass);

}  // namespace jbridge
