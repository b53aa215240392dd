// Binding of the naming module's, the login engine's and the browser
// library's entries.
#include "ncbind.h"

#include "ncdefs.h"  // the modules' .def files, made at configure
#include "propaccess.h"
#include "pxtrace.h"

TNcBinding Nc;

namespace {

// The bytes of arguments a stdcall function takes: its decoration in the .def.
template <class F>
struct TStdcallArgBytes;
template <class R, class... A>
struct TStdcallArgBytes<R(WINAPI*)(A...)> {
  static constexpr unsigned value = (0u + ... + (unsigned)((sizeof(A) + 3) & ~3u));
};

// Each row of the table against its module's .def: the same ordinal (a row
// bound by name needs the name exported), and a prototype whose arguments
// fill as many bytes as the export's decoration says.
#define NC_CHECK_ROW(module, ordinal, entry, function)                                            \
  static_assert((ordinal) == 0 || (ordinal) == ncdef::module##_##function,                         \
                #function ": the binding's ordinal is not the one of the module's .def");          \
  static_assert(TStdcallArgBytes<decltype(&::function)>::value == ncdef::module##_##function##_args, \
                #function ": the prototype's arguments differ from the export's decoration in the .def");
NC_BINDING_TABLE(NC_CHECK_ROW)
#undef NC_CHECK_ROW

template <class F>
int Bind(HMODULE module, int ordinal, const char* name, F& entry) {
  FARPROC address = nullptr;
  if (module) address = GetProcAddress(module, ordinal ? MAKEINTRESOURCEA(ordinal) : name);
  entry = reinterpret_cast<F>(reinterpret_cast<void*>(address));
  return entry != nullptr;
}

}  // namespace

int TNcBinding::LoadNaming() {
  if (nc) return Startup != nullptr;
  nc = LoadLibraryA("cfgvault.dll");
  if (!nc) TPxTrace::instance().Log(QV_TRACE_ERROR, "Cannot load cfgvault.dll");
  int ok = nc != nullptr;
#define NC_BIND_NAMING(module, ordinal, entry, function) \
  if (&TNcBinding::module == &TNcBinding::nc) ok &= Bind(nc, ordinal, #function, entry);
  NC_BINDING_TABLE(NC_BIND_NAMING)
#undef NC_BIND_NAMING
  if (!ok) Startup = nullptr;
  return ok;
}

int TNcBinding::Load() {
  int ok = LoadNaming();
  if (othersTried) return ok;
  othersTried = true;
  // The login engine and the browser library may be absent; their calls
  // then fail.
  ca = LoadLibraryA("gatekeep.dll");
#define NC_BIND_LOGIN(module, ordinal, entry, function) \
  if (&TNcBinding::module == &TNcBinding::ca) Bind(ca, ordinal, #function, entry);
  NC_BINDING_TABLE(NC_BIND_LOGIN)
#undef NC_BIND_LOGIN
  return ok;
}

int TNcBinding::LoadBrowser() {
  // Looked for once the modules are loaded, as the others are.
  if (browserTried || !othersTried) return bl != nullptr;
  browserTried = true;
  bl = LoadLibraryA("shelfcore.dll");
#define NC_BIND_BROWSER(module, ordinal, entry, function) \
  if (&TNcBinding::module == &TNcBinding::bl) Bind(bl, ordinal, #function, entry);
  NC_BINDING_TABLE(NC_BIND_BROWSER)
#undef NC_BIND_BROWSER
  return bl != nullptr;
}

void TNcBinding::Unload() {
  HMODULE modules[3] = {bl, ca, nc};
  *this = TNcBinding();
  for (HMODULE m : modules)
    if (m) FreeLibrary(m);
}
