// The binding of the gateway session library "brevo.dll", an outside
// product that may be missing: loaded when the driver module is loaded,
// usable only when all five entry points are there.
#pragma once

#include <windows.h>

#include "company.h"
// A loaded module, freed with its owner.
class TLib {
 public:
  explicit TLib(const char* fileName);
  virtual ~TLib();
  HMODULE Handle() const { return module; }
  FARPROC Entry(const char* name) const;

 private:
  TLib(const TLib&) = delete;
  TLib& operator=(const TLib&) = delete;
  HMODULE module;
};

// Entry points of the session library (stdcall).
typedef int(WINAPI* BREVOSTARTUP)(void);
typedef int(WINAPI* BREVOSHUTDOWN)(void);
typedef int(WINAPI* BREVOGETLASTERROR)(void);
typedef const char*(WINAPI* BREVOGETPASSWORD)(const char* tag, int secured, const char* userName);
typedef int(WINAPI* BREVOSETNAMESERVICE)(const char* host, const char* port);

// Where the name service runs (current user).
#define NAMESERVICE_KEY ORVEL_KIT_KEY "\\NameService"
#define NAMESERVICE_DEFAULT_PORT "12468"

class BrevoLib : public TLib {
 public:
  BrevoLib();
  ~BrevoLib() override;
  bool Usable() const { return usable; }
  // The library's password for the user under the tag, or null (also when
  // the binding is unusable). Valid until the next call: copy it at once.
  const char* GetPassword(const char* tag, int secured, const char* userName);

 private:
  void TellNameService();

  bool usable;
  BREVOSTARTUP BrevoStartup;
  BREVOSHUTDOWN BrevoShutDown;
  BREVOGETLASTERROR BrevoGetLastError;
  BREVOGETPASSWORD BrevoGetPassword;
  BREVOSETNAMESERVICE BrevoSetNameService;
};

// The module's binding; null before the module is attached or after it is
// detached.
BrevoLib* Brevo();
void BrevoAttach();
void BrevoDetach(bool processEnds);
