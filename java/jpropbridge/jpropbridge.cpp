// jpropbridge.dll: the naming and configuration module's channels and
// channel properties for a Java application, and the "Alertdesk" page that
// Java arms for the channel property sheet. The module's exports are bound
// by ordinal from the copy beside this one.
#include <jni.h>
#include <objbase.h>
#include <stddef.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "cfgvault.h"
#include "jnibridge.h"
#include "jpropres.h"
#include "pxhelp.h"

using jbridge::Utf;

namespace {

// Set in DllMain and needed for the string resources and the page template. Some natives below
// name their Java object parameter self as well, and inside them that one is meant.
HINSTANCE self;

// The property that holds an AlertdeskSettings record. The page reads and writes it, and
// nativeGetProp turns it into a Java object.
const GUID kAlertdesk = {0x15DB9E80, 0x61C3, 0x11D2, {0xBF, 0xAD, 0x00, 0xC0, 0x4F, 0xB7, 0x4C, 0x5B}};
// Properties whose value is a SYSTEMTIME. The length of this list and of kTexts is written as a
// number where nativeGetProp searches them, so a new entry has to be counted there too.
const GUID kTimes[] = {{0x01CC85C5, 0x64A3, 0x11D1, {0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
                       {0x187E7D11, 0xA88A, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}}};
const GUID kTexts[] = {{0x01CC85C4, 0x64A3, 0x11D1, {0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
                       {0x187E7D10, 0xA88A, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
                       {0xC8888EE1, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}},
                       {0x01CC85C9, 0x64A3, 0x11D1, {0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}}};

// The "Alertdesk" page's settings, as stored.
#pragma pack(push, 4)
struct AlertdeskSettings {
  DWORD listen;
  DWORD sound;
  DWORD visual;
  // Starts at byte 12 and ends at 268. A stored value may fill all 256 bytes without a terminating
  // zero, so readers add one themselves.
  char port[256];
  DWORD identity;
};
#pragma pack(pop)
static_assert(sizeof(AlertdeskSettings) == 272, "settings record is 272 bytes");
static_assert(offsetof(AlertdeskSettings, identity) == 268, "identity flag at 268");
// Records of this length are still accepted. The settings are zeroed before the copy, so identity
// then reads as off.
const unsigned kShortSettings = 268;  // the record without its last flag

// These numbers reach Java through the object's "error" field, so their values must not change.
enum { ERR_NONE = 0, ERR_MODULE = 1, ERR_GUID = 2, ERR_CONVERSION = 3 };

// The types are taken from the declarations with decltype, which does not evaluate its operand, so
// no import of the module is linked in. All pointers stay null until Bound fills them.
struct Module {
  decltype(&NCStartup) Startup = nullptr;
  decltype(&NCShutDown) ShutDown = nullptr;
  decltype(&NCGetLastError) GetLastError = nullptr;
  decltype(&NCFormatError) FormatError = nullptr;
  decltype(&NCGetProp) GetProp = nullptr;
  decltype(&NCSetProp) SetProp = nullptr;
  decltype(&NCSelectChannel) SelectChannel = nullptr;
  decltype(&NCDeselectChannel) DeselectChannel = nullptr;
  decltype(&NCIsChannelSelected) IsChannelSelected = nullptr;
  decltype(&NCSelectChannelDirectly) SelectChannelDirectly = nullptr;
  decltype(&NCRegisterCallBack) RegisterCallBack = nullptr;
  decltype(&NCShowProperties) ShowProperties = nullptr;
  decltype(&NCAddPropertyPage) AddPropertyPage = nullptr;
  // All or nothing: one missing export makes the whole module count as absent, so callers need no
  // checks for single functions.
  bool Complete() const {
    return Startup && ShutDown && GetLastError && FormatError && GetProp && SetProp && SelectChannel &&
           DeselectChannel && IsChannelSelected && SelectChannelDirectly && RegisterCallBack && ShowProperties &&
           AddPropertyPage;
  }
};

// Bridge state.
std::mutex lock;
// Result of the latest property call. PropertyModule clears it, SetError fills it and Finish
// copies it to the Java object, while the text waits for getErrorString.
DWORD lastError = ERR_NONE;
char lastErrorText[256] = "";
// Set by addPropertyPage and read by PageProvider. It stays as it is after a sheet has been shown,
// so one arming serves later sheets too.
bool armed = false;
int pageKind = -1;
std::string helpFile;
DWORD helpContext = 0;
// Taken from WM_INITDIALOG and kept for WM_NOTIFY, whose lParam carries a notification header
// instead of the channel.
NCHANNEL pageChannel = nullptr;

int WINAPI PageProvider(NCHANNEL channel, HWND sheet);

// The module, bound and the page provider registered at the first call:
// nothing is loaded while this library is being loaded. Without the module,
// UnsatisfiedLinkError is pending (when called from Java).
const Module* Bound(JNIEnv* env) {
  static Module module;
  static bool tried = false;
  std::lock_guard<std::mutex> hold(lock);
  if (!tried) {
    // Set before loading, so a failure is final for the life of the process. Later calls go
    // straight to the error without searching for the file again.
    tried = true;
    if (HMODULE nc = jbridge::LoadBeside(&lock, "cfgvault.dll")) {
      jbridge::BindOrdinal(nc, 2, module.Startup);
      jbridge::BindOrdinal(nc, 3, module.ShutDown);
      jbridge::BindOrdinal(nc, 4, module.GetLastError);
      jbridge::BindOrdinal(nc, 5, module.FormatError);
      jbridge::BindOrdinal(nc, 11, module.GetProp);
      jbridge::BindOrdinal(nc, 12, module.SetProp);
      jbridge::BindOrdinal(nc, 13, module.SelectChannel);
      jbridge::BindOrdinal(nc, 14, module.DeselectChannel);
      jbridge::BindOrdinal(nc, 15, module.IsChannelSelected);
      jbridge::BindOrdinal(nc, 16, module.SelectChannelDirectly);
      jbridge::BindOrdinal(nc, 20, module.RegisterCallBack);
      jbridge::BindOrdinal(nc, 21, module.ShowProperties);
      jbridge::BindOrdinal(nc, 22, module.AddPropertyPage);
      // Inside the first-call branch, so the provider is registered once, and only when
      // AddPropertyPage, which it needs, is bound as well.
      if (module.Complete()) module.RegisterCallBack(16, PageProvider);
    }
  }
  if (module.Complete()) return &module;
  // PageProc and PageProvider are called by the module and have no JNIEnv. They pass null and get
  // only the null result.
  if (env) jbridge::Throw(env, "java/lang/UnsatisfiedLinkError", "cfgvault.dll not found beside jpropbridge.dll");
  return nullptr;
}

// Goes through INT_PTR so that the integer has pointer width before it becomes a pointer. It
// checks nothing, so callers ask jbridge::IsChannel where that matters.
NCHANNEL Channel(jint channel) { return (NCHANNEL)(INT_PTR)channel; }

std::string Resource(UINT id) {
  // Stays empty when the string is not found, so callers always get a usable text. Longer strings
  // are cut to 255 characters.
  char text[256] = "";
  LoadStringA(self, id, text, sizeof text);
  return text;
}

void SetError(DWORD code, const std::string& text) {
  lastError = code;
  // lstrcpynA cuts to 255 characters and always writes the terminating zero, so any text fits.
  lstrcpynA(lastErrorText, text.c_str(), sizeof lastErrorText);
}

// The GUID of a Java text, or false with the error set.
bool ParseGuid(const char* text, GUID& guid) {
  // Room for 79 characters and the terminating zero, while a GUID in braces takes 38. Longer texts
  // and malformed UTF-8 make the conversion fail and are reported as ERR_CONVERSION, before any
  // GUID is parsed.
  WCHAR wide[80];
  if (!text || !MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, 80)) {
    SetError(ERR_CONVERSION, Resource(IDS_CONVERSION_FAILED));
    return false;
  }
  HRESULT result = CLSIDFromString(wide, &guid);
  if (FAILED(result)) {
    char message[256] = "";
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // The user's default language is tried first, then the system's own search order. The fixed
    // text is used only when both return nothing. For CO_E_CLASSSTRING it would read "Invalid GUID
    // text (error 0x800401F3)".
    if (!FormatMessageA(flags, nullptr, (DWORD)result, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), message,
                        sizeof message, nullptr) &&
        !FormatMessageA(flags, nullptr, (DWORD)result, 0, message, sizeof message, nullptr))
      // A system without the text still says what failed.
      wsprintfA(message, "Invalid GUID text (error 0x%08lX)", (unsigned long)result);
    SetError(ERR_GUID, message);
    return false;
  }
  return true;
}

// Every way out of a property call that has the module must come through here, or the Java object
// would keep the error of an earlier call.
void Finish(JNIEnv* env, jobject object) { jbridge::SetInt(env, object, "error", (jint)lastError); }

// A property call on a channel the module does not have fails as the
// module's call would.
void RefuseChannel(JNIEnv* env, jobject object) {
  SetError(ERR_MODULE, Resource(IDS_PROPERTY_NOT_FOUND));
  Finish(env, object);
}

// The module for a property call on the channel, the last error cleared;
// null when the call is refused or the module is missing.
const Module* PropertyModule(JNIEnv* env, jobject object, jint channel) {
  // Checked before Bound, so a refused channel does not cause the module to be loaded.
  if (!jbridge::IsChannel(channel)) {
    RefuseChannel(env, object);
    return nullptr;
  }
  const Module* module = Bound(env);
  // Only with the module present. Without it the Java exception is the answer, and the last error
  // and the object's field keep their old values.
  if (module) SetError(ERR_NONE, "");
  return module;
}

// The error to the object's field; true when there was none.
jboolean Succeeded(JNIEnv* env, jobject object) {
  Finish(env, object);
  return lastError == ERR_NONE ? JNI_TRUE : JNI_FALSE;
}

bool Is(const GUID& guid, const GUID* list, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (IsEqualGUID(guid, list[i])) return true;
  return false;
}

// Runs fn with the current directory kept as it was.
template <class F>
auto KeepingDirectory(F fn) -> decltype(fn()) {
  // The current directory belongs to the whole process, the Java runtime included. A dialog that
  // changes it would otherwise alter how relative paths resolve after the call. The result is held
  // in a variable while the directory is put back, so fn must return a value.
  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  auto result = fn();
  SetCurrentDirectoryA(folder);
  return result;
}

// Returns null when the class, its constructor or the object cannot be had, and the Java exception
// is then left pending for the caller. The class reference is released on each path once it was
// obtained.
jobject FileDate(JNIEnv* env, const SYSTEMTIME& time) {
  jclass cls = env->FindClass("se/norvalis/nyxo/nc/FileDate");
  if (!cls) return nullptr;
  jmethodID constructor = env->GetMethodID(cls, "<init>", "()V");
  jobject date = constructor ? env->NewObject(cls, constructor) : nullptr;
  env->DeleteLocalRef(cls);
  if (!date) return nullptr;
  // The numbers are passed on as Windows counts them: months from 1 and weekdays from 0 for
  // Sunday. December arrives as 12, not as 11 as in java.util.Calendar. Milliseconds are left out.
  const struct {
    const char* name;
    WORD value;
  } fields[] = {{"year", time.wYear},  {"month", time.wMonth},   {"dayOfWeek", time.wDayOfWeek},
                {"day", time.wDay},    {"hour", time.wHour},     {"minute", time.wMinute},
                {"second", time.wSecond}};
  for (const auto& field : fields) jbridge::SetInt(env, date, field.name, field.value);
  return date;
}

jobject PagePropObject(JNIEnv* env, const AlertdeskSettings& settings) {
  jclass cls = env->FindClass("se/norvalis/nyxo/extension/AlertdeskPropPage");
  if (!cls) return nullptr;
  jmethodID constructor = env->GetMethodID(cls, "<init>", "(Ljava/lang/String;ZZZZ)V");
  jobject page = nullptr;
  if (constructor) {
    // One byte longer than the stored field, so that a port text filling all 256 bytes still ends
    // with a zero before NewStringUTF reads it.
    char port[257];
    memcpy(port, settings.port, 256);
    port[256] = 0;
    jstring text = env->NewStringUTF(port);
    // The arguments follow the constructor signature: the text, then listen, sound, visual and
    // identity. Comparing with 0 comes before the cast because jboolean has only 8 bits, and a
    // stored 256 cast directly would become false.
    page = env->NewObject(cls, constructor, text, (jboolean)(settings.listen != 0), (jboolean)(settings.sound != 0),
                          (jboolean)(settings.visual != 0), (jboolean)(settings.identity != 0));
    env->DeleteLocalRef(text);
  }
  env->DeleteLocalRef(cls);
  return page;
}

// ------------------------------------------------------------ the page

void EnablePort(HWND page) {
  // Only the editing is blocked. ApplyPage still reads the text of a disabled field, so the port
  // is kept while listening is off.
  EnableWindow(GetDlgItem(page, IDC_AD_PORT), IsDlgButtonChecked(page, IDC_AD_LISTEN) == BST_CHECKED);
}

void LoadPage(HWND page, const Module& module, NCHANNEL channel) {
  AlertdeskSettings settings;
  memset(&settings, 0, sizeof settings);
  // Without a buffer the call returns the size of the stored value, which decides between the full
  // record, the short one and the defaults.
  unsigned size = module.GetProp(channel, &kAlertdesk, 0, nullptr, 0);
  if (size == sizeof settings || size == kShortSettings) {
    // A different answer the second time means the value was not read as expected, so whatever
    // arrived is thrown away. The page then shows everything off and an empty port, not the
    // default one.
    if (module.GetProp(channel, &kAlertdesk, 0, &settings, size) != size) memset(&settings, 0, sizeof settings);
    settings.port[255] = 0;
  } else {
    // Reached when nothing is stored or the size fits neither form. Only the port gets a default,
    // and the four flags stay off.
    lstrcpynA(settings.port, Resource(IDS_DEFAULT_PORT).c_str(), sizeof settings.port);
  }
  CheckDlgButton(page, IDC_AD_LISTEN, settings.listen ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_AD_SOUND, settings.sound ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_AD_VISUAL, settings.visual ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_AD_IDENTITY, settings.identity ? BST_CHECKED : BST_UNCHECKED);
  // With the terminating zero, 255 characters exactly fill the port field of the record.
  SendDlgItemMessageA(page, IDC_AD_PORT, EM_LIMITTEXT, 255, 0);
  SetDlgItemTextA(page, IDC_AD_PORT, settings.port);
  // CheckDlgButton sends no BN_CLICKED, so the port field has to be matched to the box here as
  // well as in WM_COMMAND.
  EnablePort(page);
}

// Always stores the full 272 bytes, so a channel with a short record has the long form after the
// first apply. Zeroing first keeps stray stack bytes behind the port text out of the stored value.
void ApplyPage(HWND page, const Module& module, NCHANNEL channel) {
  AlertdeskSettings settings;
  memset(&settings, 0, sizeof settings);
  settings.listen = IsDlgButtonChecked(page, IDC_AD_LISTEN) == BST_CHECKED;
  settings.sound = IsDlgButtonChecked(page, IDC_AD_SOUND) == BST_CHECKED;
  settings.visual = IsDlgButtonChecked(page, IDC_AD_VISUAL) == BST_CHECKED;
  settings.identity = IsDlgButtonChecked(page, IDC_AD_IDENTITY) == BST_CHECKED;
  GetDlgItemTextA(page, IDC_AD_PORT, settings.port, sizeof settings.port);
  module.SetProp(channel, &kAlertdesk, 0, &settings, sizeof settings);
}

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  const Module* module = Bound(nullptr);
  if (!module) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      // This is the value PageProvider put into record.parameter.
      pageChannel = (NCHANNEL)lParam;
      LoadPage(page, *module, pageChannel);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_AD_LISTEN && HIWORD(wParam) == BN_CLICKED) EnablePort(page);
      return FALSE;
    case WM_NOTIFY: {
      const NMHDR* header = (const NMHDR*)lParam;
      if ((int)header->code == NCPN_APPLY) ApplyPage(page, *module, pageChannel);
      // Without a help file from addPropertyPage, or after nativeShutDown has cleared it, the help
      // button does nothing.
      if ((int)header->code == NCPN_HELP && !helpFile.empty())
        PxHelp(page, helpFile.c_str(), HELP_CONTEXT, helpContext);
      return FALSE;
    }
  }
  return FALSE;
}

// Called by the module for a property sheet. It returns 1 whether or not a page was added, so an
// unarmed bridge simply contributes nothing.
int WINAPI PageProvider(NCHANNEL channel, HWND sheet) {
  if (!armed) return 1;
  PropertyPageRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.instance = self;
  record.pageTemplate = MAKEINTRESOURCEA(IDD_ALERTDESK);
  record.procedure = PageProc;
  // The channel travels this way to PageProc, which gets it with WM_INITDIALOG.
  record.parameter = (LPARAM)channel;
  record.title = "Alertdesk";
  record.description = "Define properties for Alertdesk";
  // TVI_ROOT and TVI_LAST are tree view positions: an entry on the top level, after those already
  // there.
  record.parent = (HANDLE)TVI_ROOT;
  record.after = (HANDLE)TVI_LAST;
  record.number = 16;
  // Kept after the first success, so later sheets do not take the lock in Bound. While it is null,
  // Bound is asked each time.
  static const Module* module = nullptr;
  if (!module) module = Bound(nullptr);
  if (module) module->AddPropertyPage(sheet, &record);
  return 1;
}

}  // namespace

// Windows holds the loader lock during this call, so nothing may be loaded here. Binding
// cfgvault.dll waits for the first call that needs it.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = instance;
    SetError(ERR_NONE, "");
  }
  return TRUE;
}

extern "C" {

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_getVersion(JNIEnv* env, jobject) {
  return env->NewStringUTF("Orvel 1.1 1998-12-21 " JPROPBRIDGE_BUILD_TAG);
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeStartUp(JNIEnv* env, jobject) {
  const Module* module = Bound(env);
  return module ? module->Startup(NC_VERSION, 0) : 0;
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeShutDown(JNIEnv* env, jobject) {
  const Module* module = Bound(env);
  if (!module) return 0;
  // Drops only the help file. The page stays armed until addPropertyPage is called with another
  // kind.
  helpFile.clear();
  return module->ShutDown();
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeSelectChannel(JNIEnv* env, jobject, jstring text,
                                                                                 jstring title,
                                                                                 jstring windowClass, jint flags) {
  const Module* module = Bound(env);
  if (!module) return 0;
  HWND owner = jbridge::OwnerWindow(env, title, windowClass);
  // The converted text lives as long as this object, so it must stay in scope until the dialog has
  // closed.
  Utf caption(env, text);
  return jbridge::ToJava(
      KeepingDirectory([&] { return module->SelectChannel(owner, (unsigned)flags, caption.get()); }));
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeSelectChannelDirectly(JNIEnv* env, jobject,
                                                                                         jstring identifier,
                                                                                         jint flags) {
  const Module* module = Bound(env);
  if (!module) return 0;
  Utf text(env, identifier);
  if (text.null()) return 0;
  // The module takes a writable buffer, and characters obtained from a Java string must not be
  // changed. The copy is writable and ends with a zero.
  std::string copy = text.get();
  return jbridge::ToJava(module->SelectChannelDirectly(&copy[0], (unsigned)flags));
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeDeselectChannel(JNIEnv* env, jobject,
                                                                                   jint channel) {
  // Answered with 0 before the module is touched, so an impossible channel neither loads it nor
  // raises an exception.
  if (!jbridge::IsChannel(channel)) return 0;
  const Module* module = Bound(env);
  return module ? module->DeselectChannel(Channel(channel)) : 0;
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeIsChannelSelected(JNIEnv* env, jobject,
                                                                                     jint channel) {
  if (!jbridge::IsChannel(channel)) return 0;
  const Module* module = Bound(env);
  return module ? module->IsChannelSelected(Channel(channel)) : 0;
}

JNIEXPORT jint JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeGetLastError(JNIEnv* env, jobject,
                                                                                jint channel) {
  const Module* module = Bound(env);
  // This is the module's own error for the channel. It is independent of lastError, which only the
  // property calls below set.
  return module ? (jint)module->GetLastError(Channel(channel)) : 0;
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeFormatError(JNIEnv* env, jobject, jint code,
                                                                                  jint further) {
  const Module* module = Bound(env);
  return module ? jbridge::FormattedError(env, module->FormatError, code, further) : nullptr;
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeShowProperties(JNIEnv* env, jobject,
                                                                                      jint channel, jint page,
                                                                                      jstring text, jstring title,
                                                                                      jstring windowClass) {
  if (!jbridge::IsChannel(channel)) return JNI_FALSE;
  const Module* module = Bound(env);
  if (!module) return JNI_FALSE;
  HWND owner = jbridge::OwnerWindow(env, title, windowClass);
  Utf caption(env, text);
  int result = KeepingDirectory(
      [&] { return module->ShowProperties(Channel(channel), owner, (unsigned)page, caption.get()); });
  // Only exactly 1 counts as success, so any other value, negative ones included, gives false.
  return result == 1 ? JNI_TRUE : JNI_FALSE;
}

// Asks for the size, reads the value and picks the Java type by GUID: a FileDate, an
// AlertdeskPropPage or a string. Null alone does not tell what happened, so the caller has to look
// at the "error" field as well.
JNIEXPORT jobject JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeGetProp(JNIEnv* env, jobject self,
                                                                              jint channel, jstring guidText,
                                                                              jint index) {
  const Module* module = PropertyModule(env, self, channel);
  if (!module) return nullptr;
  Utf text(env, guidText);
  GUID guid;
  jobject result = nullptr;
  if (ParseGuid(text.get(), guid)) {
    unsigned size = module->GetProp(Channel(channel), &guid, (unsigned)index, nullptr, 0);
    // The extra zero byte ends a text stored without a terminator, and keeps the buffer non-empty
    // when the size is 0.
    std::vector<char> value(size + 1, 0);
    // Size 0 counts as not found. So does a second call that reports another size, since the
    // buffer was measured for the first.
    if (!size || module->GetProp(Channel(channel), &guid, (unsigned)index, value.data(), size) != size) {
      SetError(ERR_MODULE, Resource(IDS_PROPERTY_NOT_FOUND));
    } else if (Is(guid, kTimes, 2)) {
      SYSTEMTIME time;
      memset(&time, 0, sizeof time);
      // A value shorter than a SYSTEMTIME leaves the remaining fields 0, and a longer one is cut
      // to its 16 bytes.
      memcpy(&time, value.data(), std::min<size_t>(size, sizeof time));
      result = FileDate(env, time);
    } else if (IsEqualGUID(guid, kAlertdesk)) {
      AlertdeskSettings settings;
      memset(&settings, 0, sizeof settings);
      if (size == sizeof settings || size == kShortSettings) {
        memcpy(&settings, value.data(), size);
        result = PagePropObject(env, settings);
      } else {
        SetError(ERR_MODULE, Resource(IDS_PROPERTY_NOT_FOUND));
      }
    } else if (Is(guid, kTexts, 4)) {
      // A GUID in none of the lists falls past this branch: the result is null although the error
      // is 0.
      result = env->NewStringUTF(value.data());
    }
  }
  Finish(env, self);
  return result;
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeSetProp(JNIEnv* env, jobject self,
                                                                               jint channel, jstring guidText,
                                                                               jstring valueText, jint index) {
  const Module* module = PropertyModule(env, self, channel);
  if (!module) return JNI_FALSE;
  Utf text(env, guidText), value(env, valueText);
  GUID guid;
  if (ParseGuid(text.get(), guid)) {
    // A null Java value is stored as an empty text of one byte and does not delete the property.
    // Reading it back finds size 1 and gives "".
    const char* data = value.null() ? "" : value.get();
    // The terminating zero is stored too, so "abc" takes 4 bytes.
    if (!module->SetProp(Channel(channel), &guid, (unsigned)index, data, (unsigned)strlen(data) + 1))
      SetError(ERR_MODULE, Resource(IDS_PROPERTY_NOT_FOUND));
  }
  return Succeeded(env, self);
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_nativeDeleteProp(JNIEnv* env, jobject self,
                                                                                  jint channel, jstring guidText,
                                                                                  jint index) {
  const Module* module = PropertyModule(env, self, channel);
  if (!module) return JNI_FALSE;
  Utf text(env, guidText);
  GUID guid;
  // No data and size 0 tell the module to delete. When the GUID cannot be parsed the call is
  // skipped, and the error ParseGuid set is left in place.
  if (ParseGuid(text.get(), guid) && !module->SetProp(Channel(channel), &guid, (unsigned)index, nullptr, 0))
    SetError(ERR_MODULE, Resource(IDS_PROPERTY_NOT_FOUND));
  return Succeeded(env, self);
}

JNIEXPORT jstring JNICALL Java_se_norvalis_nyxo_nc_NameAndConfig_getErrorString(JNIEnv* env, jobject) {
  // The text belongs to the latest property call and is empty after a successful one. Selecting or
  // showing a channel does not change it.
  return env->NewStringUTF(lastErrorText);
}

JNIEXPORT jboolean JNICALL Java_se_norvalis_nyxo_extension_PropertyPage_addPropertyPage(JNIEnv* env, jobject,
                                                                                       jint kind, jint context,
                                                                                       jstring file) {
  // Called for its side effect: the first time, it registers PageProvider, without which arming
  // the page would show nothing.
  Bound(env);
  Utf name(env, file);
  pageKind = kind;
  helpContext = (DWORD)context;
  helpFile = name.null() ? std::string() : name.get();
  // Kind 0 is the one page there is. Any other kind disarms it, so this call also serves to take
  // the page away again.
  armed = kind == 0;
  return armed ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
