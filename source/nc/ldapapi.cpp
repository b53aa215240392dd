// The LDAP client library bound by name: the table of what the directory
// layer calls, filled with GetProcAddress on first use.
#include "ldapapi.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "ncint.h"

namespace {

struct TBinding {
  const char* name;
  size_t offset;
};

#define LDAP_BINDING(function) {#function, offsetof(TLdapApi, function)}
const TBinding kBindings[] = {
    LDAP_BINDING(ldap_initA),         LDAP_BINDING(ldap_set_option),       LDAP_BINDING(ldap_get_option),
    LDAP_BINDING(ldap_simple_bindA),  LDAP_BINDING(ldap_unbind),           LDAP_BINDING(ldap_result),
    LDAP_BINDING(ldap_result2error),  LDAP_BINDING(ldap_msgfree),          LDAP_BINDING(ldap_search_sA),
    LDAP_BINDING(ldap_searchA),       LDAP_BINDING(ldap_abandon),          LDAP_BINDING(ldap_first_entry),
    LDAP_BINDING(ldap_next_entry),    LDAP_BINDING(ldap_count_entries),    LDAP_BINDING(ldap_get_dnA),
    LDAP_BINDING(ldap_memfreeA),      LDAP_BINDING(ldap_get_valuesA),      LDAP_BINDING(ldap_value_freeA),
    LDAP_BINDING(ldap_first_attributeA), LDAP_BINDING(ldap_next_attributeA), LDAP_BINDING(ber_free),
    LDAP_BINDING(ldap_explode_dnA),   LDAP_BINDING(ldap_err2stringA),      LDAP_BINDING(LdapGetLastError),
};
#undef LDAP_BINDING

static_assert(sizeof kBindings / sizeof kBindings[0] * sizeof(FARPROC) == sizeof(TLdapApi),
              "every function of the table is bound");

}  // namespace

TLdapLibrary::TLdapLibrary(const char* fileName) : fileName(fileName), state(kUnbound), api(), error() {}

const TLdapApi* TLdapLibrary::Api() {
  TLockGuard hold(lock);
  if (state == kUnbound) Bind();
  return state == kBound ? &api : nullptr;
}

const char* TLdapLibrary::Error() {
  TLockGuard hold(lock);
  return error;
}

void TLdapLibrary::Bind() {
  state = kFailed;
  HMODULE module = LoadLibraryA(fileName);
  if (!module) {
    snprintf(error, sizeof error, "The directory client library %s cannot be loaded (error %lu)", fileName,
             GetLastError());
    NCTrace("ldap: %s", error);
    return;
  }
  TLdapApi bound = {};
  for (const TBinding& binding : kBindings) {
    FARPROC function = GetProcAddress(module, binding.name);
    if (!function) {
      snprintf(error, sizeof error, "The directory client library %s lacks %s", fileName, binding.name);
      NCTrace("ldap: %s", error);
      FreeLibrary(module);
      return;
    }
    memcpy(reinterpret_cast<char*>(&bound) + binding.offset, &function, sizeof function);
  }
  api = bound;
  state = kBound;
}

TLdapLibrary& NCLdapLibrary() {
  static TLdapLibrary library("wldap32.dll");
  return library;
}
