// The LDAP client library bound by name: the table of what the directory
// layer calls, filled with GetProcAddress on first use.
#include "ldapapi.h"


#include "ncint.h"

namespace {

// Ties the LDAP functions to their slots in one TLdapApi table. NCLdapLibrary() hands out the
// process's one shared object for the platform library, and its Api() binds the table on demand.
// Callers get the whole table or null, so after a null check no single entry needs testing.
#define LDAP_BINDING(function) LAZY_ENTRY(TLdapApi, function)
const TLazyLibrary::TEntry kBindings[] = {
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

}  // namespace

TLdapLibrary::TLdapLibrary(const char* fileName) : library(fileName, "directory client library", api, kBindings) {}

const TLdapApi* TLdapLibrary::Api() {
  // Read before Bind(), which makes the attempt: only the call that first tries traces the
  // failure, and later calls return null silently.
  bool tried = library.Tried();
  if (library.Bind()) return &api;
  if (!tried) NCTrace("ldap: %s", library.Error());
  return nullptr;
}

TLdapLibrary& NCLdapLibrary() {
  // Constructed on the first call; the library itself is loaded only when Api() is called.
  static TLdapLibrary library("wldap32.dll");
  return library;
}
