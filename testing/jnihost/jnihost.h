// A Java virtual machine of the tests' own, just large enough to drive the
// JNI bridges: classes with int, boolean and object fields, methods and
// constructors given as C++ functions, strings, object arrays, global
// references and pending exceptions. Wine has no Java runtime; the bridges
// see a JNIEnv and a JavaVM that behave as a real one does for the calls
// they make. A call the host does not offer ends the test program with its
// slot number, so a bridge never runs on in a half-served state.
#pragma once

#include <windows.h>

#include <jni.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jnihost {

struct Class;

// One field or argument value. Booleans and ints share `i`.
struct Value {
  jint i = 0;
  jobject l = nullptr;
  static Value Int(jint v) {
    Value value;
    value.i = v;
    return value;
  }
  static Value Object(jobject v) {
    Value value;
    value.l = v;
    return value;
  }
};

struct Object {
  virtual ~Object() = default;
  Class* cls = nullptr;
  std::map<std::string, Value> fields;
  std::string text;               // java/lang/String
  std::vector<jobject> elements;  // arrays
  int globalRefs = 0;
};

// self, the arguments in the signature's order -> the result.
using Method = std::function<Value(Object* self, const std::vector<Value>& args)>;

struct Class : Object {
  std::string name;                           // "se/norvalis/.../Name"
  std::map<std::string, std::string> fields;  // name -> signature
  std::map<std::string, Method> methods;      // name + signature -> body
  Class& Field(const std::string& fieldName, const std::string& signature) {
    fields[fieldName] = signature;
    return *this;
  }
  Class& On(const std::string& methodName, const std::string& signature, Method body) {
    methods[methodName + signature] = body;
    return *this;
  }
};

class Vm {
 public:
  Vm();
  ~Vm();
  Vm(const Vm&) = delete;
  Vm& operator=(const Vm&) = delete;

  JNIEnv* Env() { return &env; }
  JavaVM* Jvm() { return &vm; }

  // Defined classes are found by FindClass; java/lang/String, java/lang/Object
  // and the Throwables bridges throw exist from the start.
  Class& Define(const std::string& name);
  Class* Find(const std::string& name);
  Object* New(const std::string& className);
  jstring Str(const std::string& text);
  jobjectArray Array(const std::vector<std::string>& texts);
  static std::string Text(jobject string);

  static jint Int(jobject object, const std::string& field);
  static bool Bool(jobject object, const std::string& field);
  static jobject Obj(jobject object, const std::string& field);
  static void SetInt(jobject object, const std::string& field, jint value);
  static void SetObj(jobject object, const std::string& field, jobject value);

  // The pending exception: class name and message, "" when none.
  std::string PendingClass() const;
  std::string PendingMessage() const;
  void ClearPending() { pending = nullptr; }

  // Global references alive over all objects, strings not yet released.
  int GlobalRefs() const;
  int OpenChars() const { return openChars; }
  // JNI calls made, by name (only the ones a test may want to count).
  int Calls(const std::string& name) const;

  // The machinery of the function tables.
  Object* pending = nullptr;
  int openChars = 0;
  std::map<std::string, int> calls;
  struct FieldRef {
    Class* cls;
    std::string name, signature;
  };
  struct MethodRef {
    Class* cls;
    std::string name, signature;
  };
  std::vector<std::unique_ptr<Object>> objects;
  std::vector<std::unique_ptr<FieldRef>> fieldRefs;
  std::vector<std::unique_ptr<MethodRef>> methodRefs;
  std::map<std::string, Class*> classes;
  void Throw(const std::string& className, const std::string& message);
  Value Invoke(MethodRef* method, Object* self, va_list args);
  Value InvokeA(MethodRef* method, Object* self, const jvalue* args);

 private:
  JNINativeInterface_ table;
  JNIInvokeInterface_ invoke;
  JNIEnv env;
  JavaVM vm;
};

// The Vm whose JNIEnv or JavaVM that is.
Vm* Of(JNIEnv* env);
Vm* Of(JavaVM* vm);

// A bridge export as the Java runtime finds it: "_" + name + "@" + the
// bytes of its arguments, counted from the types the caller passes.
template <class R, class... A>
struct Native {
  typedef R(JNICALL* Proc)(JNIEnv*, jobject, A...);
  Proc proc = nullptr;
  std::string decorated;
  Native(HMODULE module, const std::string& name) {
    size_t sizes[] = {sizeof(JNIEnv*), sizeof(jobject), sizeof(A)...};
    size_t bytes = 0;
    for (size_t size : sizes) bytes += (size + 3) & ~size_t(3);
    decorated = "_" + name + "@" + std::to_string(bytes);
    proc = (Proc)(void*)GetProcAddress(module, decorated.c_str());
  }
  R operator()(Vm& host, jobject self, A... args) const { return proc(host.Env(), self, args...); }
};

}  // namespace jnihost
