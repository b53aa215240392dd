// The LDAP client library's functions that the directory layer calls, in one
// table bound from the library by name when a directory is first used: a
// program that opens no directory never loads the library.
#pragma once

#include <windows.h>
#include <winldap.h>
#include <winber.h>

#include "lazylib.h"

// Named as the library exports them; types as its header declares them.
struct TLdapApi {
  decltype(&::ldap_initA) ldap_initA;
  decltype(&::ldap_set_option) ldap_set_option;
  decltype(&::ldap_get_option) ldap_get_option;
  decltype(&::ldap_simple_bindA) ldap_simple_bindA;
  decltype(&::ldap_unbind) ldap_unbind;
  decltype(&::ldap_result) ldap_result;
  decltype(&::ldap_result2error) ldap_result2error;
  decltype(&::ldap_msgfree) ldap_msgfree;
  decltype(&::ldap_search_sA) ldap_search_sA;
  decltype(&::ldap_searchA) ldap_searchA;
  decltype(&::ldap_abandon) ldap_abandon;
  decltype(&::ldap_first_entry) ldap_first_entry;
  decltype(&::ldap_next_entry) ldap_next_entry;
  decltype(&::ldap_count_entries) ldap_count_entries;
  decltype(&::ldap_get_dnA) ldap_get_dnA;
  decltype(&::ldap_memfreeA) ldap_memfreeA;
  decltype(&::ldap_get_valuesA) ldap_get_valuesA;
  decltype(&::ldap_value_freeA) ldap_value_freeA;
  decltype(&::ldap_first_attributeA) ldap_first_attributeA;
  decltype(&::ldap_next_attributeA) ldap_next_attributeA;
  decltype(&::ber_free) ber_free;
  decltype(&::ldap_explode_dnA) ldap_explode_dnA;
  decltype(&::ldap_err2stringA) ldap_err2stringA;
  decltype(&::LdapGetLastError) LdapGetLastError;
};

// One LDAP client library, loaded and bound on the first call of Api().
// It stays loaded for the rest of the process: connections and results
// made from it may outlive every user.
class TLdapLibrary {
 public:
  explicit TLdapLibrary(const char* fileName);
  // The bound table; null when the library or one of its functions is
  // missing, and Error() says which. A failure is final.
  const TLdapApi* Api();
  const char* Error() { return library.Error(); }
  const char* FileName() const { return library.FileName(); }

 private:
  TLdapApi api;
  TLazyLibrary library;
};

// The platform's library, wldap32.
TLdapLibrary& NCLdapLibrary();
