// The gateway session library binding.
#include "brevolib.h"

#include "regutil.h"

namespace {

// Keeps the module's single binding to the session library: BrevoAttach creates it, Brevo hands it
// out and BrevoDetach drops it. The TLib base loads the module before the BrevoLib constructor
// looks up entry points in it, and frees it after the derived part is gone. GetPassword reaches
// the library only when the constructor found everything it needs.
BrevoLib* binding;

}  // namespace

TLib::TLib(const char* fileName) : module(LoadLibraryA(fileName)) {}

TLib::~TLib() {
  if (module) FreeLibrary(module);
  module = 0;
}

FARPROC TLib::Entry(const char* name) const { return module ? GetProcAddress(module, name) : 0; }

BrevoLib::BrevoLib()
    : TLib("brevo.dll"),
      usable(false),
      BrevoStartup(0),
      BrevoShutDown(0),
      BrevoGetLastError(0),
      BrevoGetPassword(0),
      BrevoSetNameService(0) {
  if (!Handle()) return;
  BrevoStartup = (BREVOSTARTUP)Entry("BrevoStartup");
  BrevoShutDown = (BREVOSHUTDOWN)Entry("BrevoShutDown");
  BrevoGetLastError = (BREVOGETLASTERROR)Entry("BrevoGetLastError");
  BrevoGetPassword = (BREVOGETPASSWORD)Entry("BrevoGetPassword");
  BrevoSetNameService = (BREVOSETNAMESERVICE)Entry("BrevoSetNameService");
  // All or nothing: one missing entry point leaves the binding unusable, and GetPassword then
  // answers null without a call.
  usable = BrevoStartup && BrevoShutDown && BrevoGetLastError && BrevoGetPassword && BrevoSetNameService;
  if (usable) TellNameService();
}

BrevoLib::~BrevoLib() { usable = false; }

void BrevoLib::TellNameService() {
  char host[60], port[20];
  if (!RegReadValue(HKEY_CURRENT_USER, NAMESERVICE_KEY, "Host", host, sizeof host)) return;
  if (!RegReadValue(HKEY_CURRENT_USER, NAMESERVICE_KEY, "Port", port, sizeof port)) return;
  // An empty port gets the default, while an empty host means the library is told nothing.
  if (!*port) lstrcpyA(port, NAMESERVICE_DEFAULT_PORT);
  if (*host) BrevoSetNameService(host, port);
}

const char* BrevoLib::GetPassword(const char* tag, int secured, const char* userName) {
  if (!usable) return 0;
  return BrevoGetPassword(tag, secured, userName);
}

BrevoLib* Brevo() { return binding; }

void BrevoAttach() {
  if (!binding) binding = new BrevoLib;
}

void BrevoDetach(bool processEnds) {
  // At process end the library may be gone already: leave it to the system.
  if (processEnds) {
    binding = 0;
    return;
  }
  delete binding;
  binding = 0;
}
