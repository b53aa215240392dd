/*
 * Answers JNI calls of native code from plain C++ objects, with no Java machine running. A call
 * comes in through a function table built by a Vm, is led back to that Vm by the env or vm
 * pointer, and works on the Vm's classes, objects and method callables. References are the
 * addresses of those objects, and field and method ids are the addresses of records made by the
 * lookup functions, so a lookup has to come before the access or call that uses it. Java errors
 * wait in the Vm's pending slot, while misuse ends the process with an exit code.
 */
#include "jnihost.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <type_traits>
#include <utility>

namespace jnihost {

namespace {

// The Vm behind an env or a vm: both are members of it.
struct Owner {
  JNIEnv* env;
  JavaVM* vm;
  Vm* host;
};
// Built on first use, so a Vm that is itself a global can register whatever the order of static
// initialisation.
std::vector<Owner>& Owners() {
  static std::vector<Owner> owners;
  return owners;
}

Vm* H(JNIEnv* env) { return Of(env); }
// A jclass is read both through O and by a cast straight to Class, so the Object part has to stay
// at the start of Class.
Object* O(jobject object) { return reinterpret_cast<Object*>(object); }
jobject J(Object* object) { return reinterpret_cast<jobject>(object); }

// A use the real machine would crash on ends the program loudly.
[[noreturn]] void Die(UINT code, const char* format, ...) {
  // Each cause has its own exit code, from 3 (slot not offered) to 9 (unknown env or vm), so the
  // code alone tells which check ended the program.
  fputs("jnihost: ", stderr);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  // ExitProcess skips the C runtime's normal exit, so the message is pushed out first.
  fflush(stderr);
  ExitProcess(code);
}

// Slots the host does not fill end the program loudly.
template <int N>
void JNICALL Missing() {
  // N counts the table's pointers from zero with the four reserved ones included: slot 4 is
  // GetVersion. Callers pass arguments this function does not declare, which has no effect because
  // Die does not return.
  Die(3, "JNI function slot %d is not offered", N);
}
// A function called through the table cannot tell which slot it came from, so every slot gets its
// own instance with the number built in.
template <size_t... N>
void FillMissing(void** slots, std::index_sequence<N...>) {
  ((slots[N] = (void*)&Missing<(int)N>), ...);
}

// The argument types of a method signature, one letter each ('L' for any
// reference).
std::string ArgumentKinds(const std::string& signature) {
  std::string kinds;
  size_t i = signature.find('(') + 1;
  while (i < signature.size() && signature[i] != ')') {
    char c = signature[i];
    if (c == '[') {
      while (signature[i] == '[') ++i;
      // For an array of primitives i stays on the element letter, which the step at the loop's end
      // passes, so "[I" also gives a single L.
      if (signature[i] == 'L') i = signature.find(';', i);
      kinds += 'L';
    } else if (c == 'L') {
      i = signature.find(';', i);
      kinds += 'L';
    } else {
      kinds += c;
    }
    ++i;
  }
  return kinds;
}

// Only the exact class name counts; no superclass is looked at.
bool IsA(Object* object, const std::string& className) {
  return object && object->cls && object->cls->name == className;
}

// ------------------------------------------------------------ functions

jint JNICALL GetVersion(JNIEnv*) { return JNI_VERSION_1_8; }

jclass JNICALL FindClass(JNIEnv* env, const char* name) {
  Vm* host = H(env);
  // Find does not create the class, unlike Define, so a name the test did not define gives null
  // with an error pending.
  Class* cls = host->Find(name);
  if (!cls) host->Throw("java/lang/NoClassDefFoundError", name);
  return reinterpret_cast<jclass>(cls);
}

jclass JNICALL GetObjectClass(JNIEnv*, jobject object) { return reinterpret_cast<jclass>(O(object)->cls); }

jboolean JNICALL IsInstanceOf(JNIEnv*, jobject object, jclass cls) {
  return object && O(object)->cls == O(cls) ? JNI_TRUE : JNI_FALSE;
}

jboolean JNICALL IsSameObject(JNIEnv*, jobject a, jobject b) { return a == b ? JNI_TRUE : JNI_FALSE; }

jobject JNICALL NewGlobalRef(JNIEnv* env, jobject object) {
  ++H(env)->calls["NewGlobalRef"];
  // The global reference is the same pointer as the local one; only this count tells them apart. A
  // null is counted as a call but holds nothing.
  if (object) ++O(object)->globalRefs;
  return object;
}

void JNICALL DeleteGlobalRef(JNIEnv* env, jobject object) {
  ++H(env)->calls["DeleteGlobalRef"];
  if (!object) return;
  // Two NewGlobalRef calls on one object allow two deletes; a third ends the program here.
  if (O(object)->globalRefs <= 0) Die(4, "DeleteGlobalRef of a reference that is not global");
  --O(object)->globalRefs;
}

jobject JNICALL NewLocalRef(JNIEnv*, jobject object) { return object; }
// Local references are not tracked, only the deletes are counted; the object itself stays in the
// Vm.
void JNICALL DeleteLocalRef(JNIEnv* env, jobject) { ++H(env)->calls["DeleteLocalRef"]; }
jint JNICALL EnsureLocalCapacity(JNIEnv*, jint) { return 0; }
jint JNICALL PushLocalFrame(JNIEnv*, jint) { return 0; }
jobject JNICALL PopLocalFrame(JNIEnv*, jobject result) { return result; }

// Only records the throwable, replacing one already pending. The native code runs on until it
// checks for itself.
jint JNICALL Throw(JNIEnv* env, jthrowable throwable) {
  H(env)->pending = O(throwable);
  return 0;
}

jint JNICALL ThrowNew(JNIEnv* env, jclass cls, const char* message) {
  Vm* host = H(env);
  host->Throw(reinterpret_cast<Class*>(cls)->name, message ? message : "");
  return 0;
}

// Reading the exception leaves it pending; ExceptionClear is what removes it.
jthrowable JNICALL ExceptionOccurred(JNIEnv* env) { return reinterpret_cast<jthrowable>(H(env)->pending); }
void JNICALL ExceptionDescribe(JNIEnv* env) {
  Vm* host = H(env);
  if (host->pending)
    fprintf(stderr, "jnihost: %s: %s\n", host->PendingClass().c_str(), host->PendingMessage().c_str());
}
void JNICALL ExceptionClear(JNIEnv* env) { H(env)->pending = nullptr; }
jboolean JNICALL ExceptionCheck(JNIEnv* env) { return H(env)->pending ? JNI_TRUE : JNI_FALSE; }

void JNICALL FatalError(JNIEnv*, const char* message) { Die(5, "FatalError: %s", message); }

jfieldID JNICALL GetFieldID(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  Vm* host = H(env);
  Class* c = reinterpret_cast<Class*>(cls);
  auto found = c->fields.find(name);
  // The type has to match as well as the name: a field defined as "I" and asked for as "Z" is
  // reported as not found.
  if (found == c->fields.end() || found->second != signature) {
    host->Throw("java/lang/NoSuchFieldError", name);
    return nullptr;
  }
  // Each lookup makes a new record, so two ids of the same field differ as pointers. The Vm keeps
  // the records, which keeps the ids valid.
  host->fieldRefs.emplace_back(new Vm::FieldRef{c, name, signature});
  return reinterpret_cast<jfieldID>(host->fieldRefs.back().get());
}

Vm::FieldRef* F(jfieldID field) { return reinterpret_cast<Vm::FieldRef*>(field); }

// A field of the object's class, checked as the real machine would crash.
Value& Slot(jobject object, jfieldID field, const char* kind) {
  // The object has to be of the very class the id was looked up on. Only the letters in kind are
  // compared, so "L" accepts "Ljava/lang/String;" while "I" refuses "Z".
  Vm::FieldRef* ref = F(field);
  if (!object || !ref || O(object)->cls != ref->cls || ref->signature.compare(0, strlen(kind), kind) != 0)
    Die(6, "field access %s on a wrong object", ref ? ref->name.c_str() : "(null)");
  // The entry is made on first access, so a declared field can be read before anything was stored
  // in it.
  return O(object)->fields[ref->name];
}

jint JNICALL GetIntField(JNIEnv*, jobject object, jfieldID field) { return Slot(object, field, "I").i; }
void JNICALL SetIntField(JNIEnv*, jobject object, jfieldID field, jint value) { Slot(object, field, "I").i = value; }
jboolean JNICALL GetBooleanField(JNIEnv*, jobject object, jfieldID field) {
  // Booleans share the integer part of Value, which is why Vm::Bool and Vm::Int can read the same
  // field.
  return Slot(object, field, "Z").i ? JNI_TRUE : JNI_FALSE;
}
void JNICALL SetBooleanField(JNIEnv*, jobject object, jfieldID field, jboolean value) {
  Slot(object, field, "Z").i = value ? 1 : 0;
}
jobject JNICALL GetObjectField(JNIEnv*, jobject object, jfieldID field) { return Slot(object, field, "L").l; }
void JNICALL SetObjectField(JNIEnv*, jobject object, jfieldID field, jobject value) {
  Slot(object, field, "L").l = value;
}

jmethodID JNICALL GetMethodID(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  Vm* host = H(env);
  Class* c = reinterpret_cast<Class*>(cls);
  // The key is the name with the signature right behind it, such as "add(I)V", so overloads stay
  // apart. Invoke and InvokeA build the same key.
  if (!c->methods.count(std::string(name) + signature)) {
    host->Throw("java/lang/NoSuchMethodError", name);
    return nullptr;
  }
  host->methodRefs.emplace_back(new Vm::MethodRef{c, name, signature});
  return reinterpret_cast<jmethodID>(host->methodRefs.back().get());
}

Vm::MethodRef* M(jmethodID method) { return reinterpret_cast<Vm::MethodRef*>(method); }

// The ... form of a call, on its va_list form.
template <class R, class Target, R(JNICALL* Call)(JNIEnv*, Target, jmethodID, va_list)>
R JNICALL Variadic(JNIEnv* env, Target target, jmethodID method, ...) {
  // Call is a template argument, so each instance is a plain function that fits its table slot.
  // The result is held in a variable because va_end has to run before the return, which a void
  // call cannot do.
  va_list args;
  va_start(args, method);
  if constexpr (std::is_void<R>::value) {
    Call(env, target, method, args);
    va_end(args);
  } else {
    R result = Call(env, target, method, args);
    va_end(args);
    return result;
  }
}

// The table function chosen by the caller, not the method's signature, decides which part of the
// returned Value is handed back.
jobject JNICALL CallObjectMethodV(JNIEnv* env, jobject object, jmethodID method, va_list args) {
  return H(env)->Invoke(M(method), O(object), args).l;
}
jobject JNICALL CallObjectMethodA(JNIEnv* env, jobject object, jmethodID method, const jvalue* args) {
  return H(env)->InvokeA(M(method), O(object), args).l;
}
jint JNICALL CallIntMethodV(JNIEnv* env, jobject object, jmethodID method, va_list args) {
  return H(env)->Invoke(M(method), O(object), args).i;
}
jboolean JNICALL CallBooleanMethodV(JNIEnv* env, jobject object, jmethodID method, va_list args) {
  return H(env)->Invoke(M(method), O(object), args).i ? JNI_TRUE : JNI_FALSE;
}
void JNICALL CallVoidMethodV(JNIEnv* env, jobject object, jmethodID method, va_list args) {
  H(env)->Invoke(M(method), O(object), args);
}
void JNICALL CallVoidMethodA(JNIEnv* env, jobject object, jmethodID method, const jvalue* args) {
  H(env)->InvokeA(M(method), O(object), args);
}

jobject JNICALL NewObjectV(JNIEnv* env, jclass cls, jmethodID method, va_list args) {
  Vm* host = H(env);
  Class* c = reinterpret_cast<Class*>(cls);
  // Catches a null id left by a failed lookup, an ordinary method, and a constructor looked up on
  // another class.
  if (!method || M(method)->name != "<init>" || M(method)->cls != c)
    Die(7, "NewObject without a constructor of %s", c->name.c_str());
  Object* object = host->New(c->name);
  // The constructor's callable gets the new object as self and fills it in; the Value it returns
  // is dropped.
  host->Invoke(M(method), object, args);
  return J(object);
}
jobject JNICALL NewObjectA(JNIEnv* env, jclass cls, jmethodID method, const jvalue* args) {
  Vm* host = H(env);
  Object* object = host->New(reinterpret_cast<Class*>(cls)->name);
  host->InvokeA(M(method), object, args);
  return J(object);
}

jstring JNICALL NewStringUTF(JNIEnv* env, const char* text) {
  ++H(env)->calls["NewStringUTF"];
  if (!text) return nullptr;
  return H(env)->Str(text);
}

Object* CheckedString(jstring string) {
  // A null string ends the program here too, since IsA is false for null.
  if (!IsA(O(string), "java/lang/String")) Die(8, "a string function on something else");
  return O(string);
}

jsize JNICALL GetStringUTFLength(JNIEnv*, jstring string) { return (jsize)CheckedString(string)->text.size(); }
jsize JNICALL GetStringLength(JNIEnv*, jstring string) { return (jsize)CheckedString(string)->text.size(); }

const char* JNICALL GetStringUTFChars(JNIEnv* env, jstring string, jboolean* isCopy) {
  Object* s = CheckedString(string);
  // Every call hands out its own copy with the terminator, so "hello" takes 6 bytes. openChars
  // rises by one and falls again on release, so it is back at zero when all copies were returned.
  char* copy = new char[s->text.size() + 1];
  memcpy(copy, s->text.c_str(), s->text.size() + 1);
  if (isCopy) *isCopy = JNI_TRUE;
  ++H(env)->openChars;
  return copy;
}

void JNICALL ReleaseStringUTFChars(JNIEnv* env, jstring string, const char* chars) {
  CheckedString(string);
  // The pointer has to be one GetStringUTFChars gave out, since it is freed as that array.
  delete[] chars;
  --H(env)->openChars;
}

jsize JNICALL GetArrayLength(JNIEnv*, jarray array) { return (jsize)O(array)->elements.size(); }
jobject JNICALL GetObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index) {
  Object* a = O(array);
  // The negative test comes before the cast, which would turn -1 into a huge size. With two
  // elements, index 2 throws with the message "2".
  if (index < 0 || (size_t)index >= a->elements.size()) {
    H(env)->Throw("java/lang/ArrayIndexOutOfBoundsException", std::to_string(index));
    return nullptr;
  }
  return a->elements[index];
}

jint JNICALL GetJavaVM(JNIEnv* env, JavaVM** vm) {
  *vm = H(env)->Jvm();
  return 0;
}

jint JNICALL DestroyJavaVM(JavaVM*) { return 0; }
// A Vm has a single env, so every thread that attaches gets the same one, and detaching has
// nothing to undo.
jint JNICALL AttachCurrentThread(JavaVM* vm, void** env, void*) {
  *env = Of(vm)->Env();
  return 0;
}
jint JNICALL DetachCurrentThread(JavaVM*) { return 0; }
// The version asked for is ignored and the thread counts as attached.
jint JNICALL GetEnv(JavaVM* vm, void** env, jint) {
  *env = Of(vm)->Env();
  return JNI_OK;
}

}  // namespace

namespace {
// The member pointer picks which column of the owner list is compared, so one search serves both
// env and vm. Die does not return, so nothing follows the loop.
template <class P>
Vm* OwnerOf(P Owner::*member, P pointer, const char* what) {
  for (const Owner& owner : Owners())
    if (owner.*member == pointer) return owner.host;
  Die(9, "a %s the host did not make", what);
}
}  // namespace

Vm* Of(JNIEnv* env) { return OwnerOf(&Owner::env, env, "JNIEnv"); }
Vm* Of(JavaVM* vm) { return OwnerOf(&Owner::vm, vm, "JavaVM"); }

Vm::Vm() {
  const size_t slots = sizeof table / sizeof(void*);
  static_assert(sizeof(JNINativeInterface_) / sizeof(void*) < 256, "slot count");
  // Has to run before the assignments below, which replace the slots that are offered; run later,
  // it would overwrite them.
  FillMissing((void**)&table, std::make_index_sequence<sizeof(JNINativeInterface_) / sizeof(void*)>());
  (void)slots;
  table.reserved0 = table.reserved1 = table.reserved2 = table.reserved3 = nullptr;
  table.GetVersion = GetVersion;
  table.FindClass = FindClass;
  table.GetObjectClass = GetObjectClass;
  table.IsInstanceOf = IsInstanceOf;
  table.IsSameObject = IsSameObject;
  table.NewGlobalRef = NewGlobalRef;
  table.DeleteGlobalRef = DeleteGlobalRef;
  table.NewLocalRef = NewLocalRef;
  table.DeleteLocalRef = DeleteLocalRef;
  table.EnsureLocalCapacity = EnsureLocalCapacity;
  table.PushLocalFrame = PushLocalFrame;
  table.PopLocalFrame = PopLocalFrame;
  // Qualified because inside a Vm member the bare name finds Vm::Throw.
  table.Throw = jnihost::Throw;
  table.ThrowNew = ThrowNew;
  table.ExceptionOccurred = ExceptionOccurred;
  table.ExceptionDescribe = ExceptionDescribe;
  table.ExceptionClear = ExceptionClear;
  table.ExceptionCheck = ExceptionCheck;
  table.FatalError = FatalError;
  table.GetFieldID = GetFieldID;
  table.GetIntField = GetIntField;
  table.SetIntField = SetIntField;
  table.GetBooleanField = GetBooleanField;
  table.SetBooleanField = SetBooleanField;
  table.GetObjectField = GetObjectField;
  table.SetObjectField = SetObjectField;
  table.GetMethodID = GetMethodID;
  table.CallObjectMethod = Variadic<jobject, jobject, CallObjectMethodV>;
  table.CallObjectMethodV = CallObjectMethodV;
  table.CallObjectMethodA = CallObjectMethodA;
  table.CallIntMethod = Variadic<jint, jobject, CallIntMethodV>;
  table.CallIntMethodV = CallIntMethodV;
  table.CallBooleanMethod = Variadic<jboolean, jobject, CallBooleanMethodV>;
  table.CallBooleanMethodV = CallBooleanMethodV;
  table.CallVoidMethod = Variadic<void, jobject, CallVoidMethodV>;
  table.CallVoidMethodV = CallVoidMethodV;
  table.CallVoidMethodA = CallVoidMethodA;
  table.NewObject = Variadic<jobject, jclass, NewObjectV>;
  table.NewObjectV = NewObjectV;
  table.NewObjectA = NewObjectA;
  table.NewStringUTF = NewStringUTF;
  table.GetStringUTFLength = GetStringUTFLength;
  table.GetStringLength = GetStringLength;
  table.GetStringUTFChars = GetStringUTFChars;
  table.ReleaseStringUTFChars = ReleaseStringUTFChars;
  table.GetArrayLength = GetArrayLength;
  table.GetObjectArrayElement = GetObjectArrayElement;
  table.GetJavaVM = GetJavaVM;
  env.functions = &table;

  // All five functions are set below, so only the reserved entries stay null.
  memset(&invoke, 0, sizeof invoke);
  invoke.DestroyJavaVM = DestroyJavaVM;
  invoke.AttachCurrentThread = AttachCurrentThread;
  invoke.DetachCurrentThread = DetachCurrentThread;
  invoke.GetEnv = GetEnv;
  invoke.AttachCurrentThreadAsDaemon = AttachCurrentThread;
  vm.functions = &invoke;
  // The list holds addresses inside this Vm, and the env and vm point at its tables, so a Vm has
  // to stay where it was built.
  Owners().push_back(Owner{&env, &vm, this});

  Define("java/lang/Object");
  Define("java/lang/String");
  // The declared message field lets native code find it with GetFieldID; Vm::Throw stores its text
  // under the same name.
  for (const char* name : {"java/lang/Throwable", "java/lang/NoSuchMethodError", "java/lang/NoSuchFieldError",
                           "java/lang/NoClassDefFoundError", "java/lang/IllegalArgumentException",
                           "java/lang/IllegalStateException", "java/lang/OutOfMemoryError",
                           "java/lang/ArrayIndexOutOfBoundsException"})
    Define(name).Field("message", "Ljava/lang/String;");
}

Vm::~Vm() {
  auto& owners = Owners();
  // Erasing moves the next entry into place i, so i steps back. At 0 it wraps round and the loop's
  // increment brings it to 0 again.
  for (size_t i = 0; i < owners.size(); ++i)
    if (owners[i].host == this) owners.erase(owners.begin() + i--);
}

Class& Vm::Define(const std::string& name) {
  // cls refers to the map's own entry, null for a new name, so assigning it registers the class.
  // Defining a name again returns the existing class with its fields and methods.
  Class*& cls = classes[name];
  if (!cls) {
    objects.emplace_back(new Class);
    cls = static_cast<Class*>(objects.back().get());
    cls->name = name;
  }
  return *cls;
}

Class* Vm::Find(const std::string& name) {
  auto found = classes.find(name);
  return found == classes.end() ? nullptr : found->second;
}

Object* Vm::New(const std::string& className) {
  objects.emplace_back(new Object);
  // Taken before Define, which may append a new Class to the same list; back() would then be that
  // class.
  Object* object = objects.back().get();
  object->cls = &Define(className);
  return object;
}

jstring Vm::Str(const std::string& text) {
  Object* s = New("java/lang/String");
  s->text = text;
  return reinterpret_cast<jstring>(s);
}

jobjectArray Vm::Array(const std::vector<std::string>& texts) {
  // New defines the array class on first use, so it needs no entry in the constructor.
  Object* a = New("[Ljava/lang/String;");
  for (const std::string& text : texts) a->elements.push_back(Str(text));
  return reinterpret_cast<jobjectArray>(a);
}

std::string Vm::Text(jobject string) { return string ? O(string)->text : std::string(); }

// These accessors go by field name alone, without the checks of Slot: the object must not be null,
// and an undeclared name quietly makes a new entry.
jint Vm::Int(jobject object, const std::string& field) { return O(object)->fields[field].i; }
bool Vm::Bool(jobject object, const std::string& field) { return O(object)->fields[field].i != 0; }
jobject Vm::Obj(jobject object, const std::string& field) { return O(object)->fields[field].l; }
void Vm::SetInt(jobject object, const std::string& field, jint value) { O(object)->fields[field].i = value; }
void Vm::SetObj(jobject object, const std::string& field, jobject value) { O(object)->fields[field].l = value; }

std::string Vm::PendingClass() const { return pending ? pending->cls->name : std::string(); }
std::string Vm::PendingMessage() const {
  if (!pending) return std::string();
  // A throwable the native code built itself may have no message stored, which reads as empty
  // text.
  auto found = pending->fields.find("message");
  return found == pending->fields.end() ? std::string() : Text(found->second.l);
}

int Vm::GlobalRefs() const {
  int count = 0;
  // Classes are in the same list, so a global reference to a jclass counts as well.
  for (const auto& object : objects) count += object->globalRefs;
  return count;
}

int Vm::Calls(const std::string& name) const {
  // Counts go by name alone: overloads and equal names in different classes add up, and JNI
  // functions such as NewGlobalRef share the map.
  auto found = calls.find(name);
  return found == calls.end() ? 0 : found->second;
}

void Vm::Throw(const std::string& className, const std::string& message) {
  // No constructor runs, so this works for a class without any and adds nothing to the call
  // counts.
  Object* throwable = New(className);
  throwable->fields["message"].l = Str(message);
  pending = throwable;
}

Value Vm::Invoke(MethodRef* method, Object* self, va_list args) {
  std::vector<Value> values;
  // Each argument has to be read with the type it was passed as, or those after it are read from
  // the wrong place. In a variadic call float arrives as double, and boolean, byte, char and short
  // arrive as int.
  for (char kind : ArgumentKinds(method->signature)) {
    switch (kind) {
      case 'L':
        values.push_back(Value::Object(va_arg(args, jobject)));
        break;
      case 'J':
        // The full 64 bits are taken off the list although only the low 32 are kept.
        values.push_back(Value::Int((jint)va_arg(args, jlong)));
        break;
      case 'F':
      case 'D':
        // The fraction is cut off: 2.9 reaches the callable as 2.
        values.push_back(Value::Int((jint)va_arg(args, double)));
        break;
      default:
        values.push_back(Value::Int(va_arg(args, int)));
    }
  }
  // Counted before the call, so the callable already sees its own call in the count.
  ++calls[method->name];
  return method->cls->methods[method->name + method->signature](self, values);
}

Value Vm::InvokeA(MethodRef* method, Object* self, const jvalue* args) {
  std::vector<Value> values;
  std::string kinds = ArgumentKinds(method->signature);
  for (size_t i = 0; i < kinds.size(); ++i) {
    // A jvalue is a union and nothing is promoted here, so a boolean is read through its one-byte
    // member; the other bytes may never have been set.
    if (kinds[i] == 'L') values.push_back(Value::Object(args[i].l));
    else if (kinds[i] == 'Z') values.push_back(Value::Int(args[i].z));
    else values.push_back(Value::Int(args[i].i));
  }
  ++calls[method->name];
  return method->cls->methods[method->name + method->signature](self, values);
}

}  // namespace jnihost
