// The LDAP repository: connection, asynchronous bind, searches and the
// reading of entries into directory entries, and server-type detection.
#include "nwldap.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "ncint.h"

// Both unit strings end in a comma so that they can be put straight in front of a search base, as
// DetectServerType does.
const char* const NC_MAKER_UNITS = "ou=norvalis,ou=com,";
const char* const NC_HALVIK_UNITS = "ou=neCorvidSpecific,ou=common,ou=bss,ou=nms,";
const char* const NC_FILTER_EVERYTHING = "(objectclass=*)";

namespace {

// Takes the same escaped name three times and matches it as a prefix. For "AB" an entry fits by
// ne=AB* or eq=AB*, but by cn=AB* only if it is also a networkElement or an ioInfo.
const char kNameFilter[] = "(|(|(ne=%s*)(eq=%s*))(&(cn=%s*)(|(objectclass=networkElement)(objectclass=ioInfo))))";

// Extra seconds the client waits beyond the server's time limit before it
// gives a silent server up.
const int kClientGrace = 2;

// Compares value by value, with case. An entry without the attribute sorts after those that have
// it, and a shorter list sorts before a longer one that starts the same: {x} comes before {x, y}.
int CompareValues(char** a, char** b) {
  if (!a || !b) return a ? -1 : b ? 1 : 0;
  for (int i = 0;; ++i) {
    if (!a[i] || !b[i]) return a[i] ? 1 : b[i] ? -1 : 0;
    int c = strcmp(a[i], b[i]);
    if (c) return c;
  }
}

// The values are fetched once per entry before sorting, not in each comparison, and freed
// afterwards. The sort is stable, so entries with equal values, or without the attribute, keep the
// order they came in; Search relies on that.
void SortEntries(const TLdapApi& api, LDAP* handle, std::vector<LDAPMessage*>& entries, const char* attribute) {
  std::vector<std::pair<LDAPMessage*, char**>> keyed;
  for (LDAPMessage* e : entries)
    keyed.push_back({e, api.ldap_get_valuesA(handle, e, const_cast<char*>(attribute))});
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const std::pair<LDAPMessage*, char**>& a, const std::pair<LDAPMessage*, char**>& b) {
                     return CompareValues(a.second, b.second) < 0;
                   });
  for (size_t i = 0; i < keyed.size(); ++i) {
    entries[i] = keyed[i].first;
    if (keyed[i].second) api.ldap_value_freeA(keyed[i].second);
  }
}

}  // namespace

// Keeps a name from being read as filter syntax: "a*b" becomes "a\2ab". Each of the four special
// characters grows to three, and null gives an empty text.
std::string NCEscapeFilterValue(const char* value) {
  std::string out;
  for (const char* p = value ? value : ""; *p; ++p) {
    switch (*p) {
      case '*': out += "\\2a"; break;
      case '(': out += "\\28"; break;
      case ')': out += "\\29"; break;
      case '\\': out += "\\5c"; break;
      default: out += *p;
    }
  }
  return out;
}

// Masks the value when the name contains "password" anywhere or begins with "login.response", in
// any case. Otherwise the caller's own pointer comes back, not a copy.
const char* NCTraceValue(const char* name, const char* value) {
  if (!name) return value;
  std::string lower(name);
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  if (lower.find("password") != std::string::npos || lower.find("login.response") == 0) return "***";
  return value;
}

// The pointer is cleared, so a second call does nothing. A message is released only if api is set
// too, which is why the search functions set both.
void TLdapResult::Free() {
  if (message && api) api->ldap_msgfree(message);
  message = 0;
}

// Accepts null and clears the caller's pointer. A list that is to outlive the entry must be
// detached from it beforehand.
void NCFreeEntry(TDirEntry*& entry) {
  if (!entry) return;
  entry->Free();
  delete entry;
  entry = 0;
}

// ------------------------------------------------------------------- TLdap

TLdap::TLdap(TLdapLibrary& library)
    : library(library), api(0), handle(0), result(0), ber(0), lastError(0), connected(0), busy(0), error(0) {}

// Runs after the derived destructor has unbound the handle, which works because freeing a message
// needs only the library and not the connection.
TLdap::~TLdap() {
  if (result && api) api->ldap_msgfree(result);
  result = 0;
}

// ----------------------------------------------------------------- TNWLdap

TNWLdap::TNWLdap(LDAPADDR* address, TLdapLibrary& library)
    : TLdap(library), address(address), serverType(ST_UNKNOWN), timeLimit(0) {
  // An empty foundBase means that no detection has run yet; the Network view then searches from
  // the item's own base.
  foundBase[0] = 0;
}

// The object owns the address it was constructed with and deletes it here.
TNWLdap::~TNWLdap() {
  if (handle) Api().ldap_unbind(handle);
  handle = 0;
  connected = 0;
  delete address;
  address = 0;
}

void TNWLdap::NoteError(int code) { lastError = (DWORD)code; }

// The library keeps the code of a failed call with the connection.
// Wine's library hands out the client-side codes of the library beneath it
// (negative) for a connection's error number; these count down from -1 where
// the API's count up from LDAP_SERVER_DOWN.
int TNWLdap::LibraryError() {
  if (!api) return LDAP_LOCAL_ERROR;
  ULONG code = 0;
  if (handle && Api().ldap_get_option(handle, LDAP_OPT_ERROR_NUMBER, &code) == LDAP_SUCCESS && code) {
    int value = (int)code;
    // LDAP_OTHER is 80, so -1 becomes 81, which is LDAP_SERVER_DOWN, and -2 becomes 82.
    return value < 0 ? LDAP_OTHER - value : value;
  }
  return (int)Api().LdapGetLastError();
}

// Without the library there is no call to translate a code, so the loader's own message is used.
const char* TNWLdap::ErrorText() const { return api ? api->ldap_err2stringA(lastError) : library.Error(); }

// A null host and a zero port are taken from the address; a port that is still zero becomes the
// standard LDAP port. ldap_init does not contact the server, so a result of 1 says nothing about
// whether it can be reached.
int TNWLdap::Open(const char* host, int port) {
  if (!host) host = address ? address->host : "";
  if (!port && address) port = atoi(address->port);
  if (!api) api = library.Api();
  if (!api) {
    // Directories are out of reach; the rest of the module works on.
    NoteError(LDAP_LOCAL_ERROR);
    return 0;
  }
  // An earlier connection is given up first, as its handle would otherwise be lost.
  if (handle) Api().ldap_unbind(handle);
  handle = Api().ldap_initA(const_cast<char*>(host), port ? port : LDAP_PORT);
  if (!handle) {
    NoteError(Api().LdapGetLastError());
    return 0;
  }
  // Servers of today refuse the library's default version 2 binds.
  ULONG version = LDAP_VERSION3;
  Api().ldap_set_option(handle, LDAP_OPT_PROTOCOL_VERSION, &version);
  return 1;
}

int TNWLdap::Init() {
  int opened = Open(0, 0);
  if (opened && NCLdapTimeLimit()) SetTimeLimit(NCLdapTimeLimit());
  return opened;
}

// The limit also bounds the client's own wait (SearchIn), whether or not
// the library takes it for the server.
int TNWLdap::SetTimeLimit(DWORD limit) {
  // Without a handle the limit is not stored either, so Open has to come first, as in Init.
  if (!handle) return 0;
  timeLimit = limit;
  ULONG value = limit;
  ULONG code = Api().ldap_set_option(handle, LDAP_OPT_TIMELIMIT, &value);
  if (code != LDAP_SUCCESS) NoteError(code);
  return code == LDAP_SUCCESS ? 1 : 0;
}

// Sends an anonymous bind and returns at once with its message number, which PollBind takes, or -1
// when nothing was sent. It does not set connected, since the server has not answered yet.
int TNWLdap::Connect() {
  int id = -1;
  if (handle) {
    ULONG sent = Api().ldap_simple_bindA(handle, 0, 0);
    id = sent == (ULONG)-1 ? -1 : (int)sent;
    if (id == -1) NoteError(LibraryError());
  } else {
    NoteError(LDAP_SERVER_DOWN);
  }
  busy = 0;
  return id;
}

// Server type and detected base are kept, so they need no new detection after a reconnect.
void TNWLdap::Disconnect() {
  if (handle) Api().ldap_unbind(handle);
  handle = 0;
  connected = 0;
}

// Returns -1 when the connection failed, 0 while there is no answer and 1 once the server has
// answered. An answer may still be a refusal: 1 with bindError 49, invalid credentials, is not a
// successful bind.
int TNWLdap::PollBind(int messageId, int& bindError) {
  bindError = 0;
  if (!handle) return -1;
  // A zero wait makes ldap_result look once and return, so the caller is not held up.
  l_timeval none = {0, 0};
  LDAPMessage* answer = 0;
  ULONG outcome = Api().ldap_result(handle, (ULONG)messageId, 0, &none, &answer);
  if (outcome == (ULONG)-1) {
    NoteError(LibraryError());
    if (answer) Api().ldap_msgfree(answer);
    return -1;
  }
  if (outcome == 0 || !answer) return 0;
  // The last argument 0 leaves the message alive, so it is freed separately below.
  bindError = (int)Api().ldap_result2error(handle, answer, 0);
  if (bindError) NoteError(bindError);
  Api().ldap_msgfree(answer);
  return 1;
}

// The previous result is freed first, so one TLdapResult can serve several searches in a row. The
// return value is the LDAP code, also kept for ErrorText on failure.
int TNWLdap::SearchIn(const char* base, int scope, const char* filter, TLdapResult& out) {
  out.Free();
  if (!handle) {
    NoteError(LDAP_SERVER_DOWN);
    return LDAP_SERVER_DOWN;
  }
  // The library takes writable texts, hence the copies.
  std::string baseCopy(base ? base : ""), filterCopy(filter ? filter : NC_FILTER_EVERYTHING);
  ULONG code;
  // A synchronous search waits for ever on a server that accepted the
  // request and then fell silent: with a time limit set the search is sent
  // and its answer polled for, as a bind's is, until a little after the
  // limit, so the wait ends by our own clock.
  if (timeLimit) {
    // A limit of 10 seconds gives (10 + 2) * 1000 = 12000 milliseconds.
    code = SearchWithin(baseCopy, scope, filterCopy, (timeLimit + kClientGrace) * 1000, out);
  } else {
    code = Api().ldap_search_sA(handle, &baseCopy[0], scope, &filterCopy[0], 0, 0, &out.message);
  }
  // Set after a failure as well, so that a message which came with the error is still released.
  out.api = api;
  if (code != LDAP_SUCCESS) NoteError(code);
  return (int)code;
}

ULONG TNWLdap::SearchWithin(std::string& base, int scope, std::string& filter, DWORD ms, TLdapResult& out) {
  ULONG id = Api().ldap_searchA(handle, &base[0], scope, &filter[0], 0, 0);
  if (id == (ULONG)-1) return (ULONG)LibraryError();
  DWORD start = GetTickCount();
  for (;;) {
    l_timeval none = {0, 0};
    LDAPMessage* answer = 0;
    // LDAP_MSG_ALL holds entries back until the search is complete, so the answer is the whole
    // result in one chain.
    ULONG outcome = Api().ldap_result(handle, id, LDAP_MSG_ALL, &none, &answer);
    if (outcome == (ULONG)-1) {
      if (answer) Api().ldap_msgfree(answer);
      return (ULONG)LibraryError();
    }
    if (outcome != 0 && answer) {
      // Ownership passes to out, and the 0 below keeps ldap_result2error from freeing the message.
      out.message = answer;
      out.api = api;
      return Api().ldap_result2error(handle, answer, 0);
    }
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    if (GetTickCount() - start >= ms) break;
    Sleep(20);
  }
  // The request is abandoned, so a late answer is not kept for a search nobody waits for.
  Api().ldap_abandon(handle, id);
  return LDAP_TIMEOUT;
}

// The pointers belong to the message and are valid only as long as it is. Without sortBy the
// server's order is kept.
std::vector<LDAPMessage*> TNWLdap::Entries(LDAPMessage* message, const char* sortBy) {
  std::vector<LDAPMessage*> entries;
  if (!handle || !message) return entries;
  for (LDAPMessage* e = Api().ldap_first_entry(handle, message); e; e = Api().ldap_next_entry(handle, e))
    entries.push_back(e);
  if (sortBy) SortEntries(Api(), handle, entries, sortBy);
  return entries;
}

// Copies the name so that the library's memory can be returned at once. An empty text means that
// no name could be read.
std::string TNWLdap::DnOf(LDAPMessage* ldapEntry) {
  std::string text;
  char* dn = handle && ldapEntry ? Api().ldap_get_dnA(handle, ldapEntry) : 0;
  if (dn) {
    text = dn;
    Api().ldap_memfreeA(dn);
  }
  return text;
}

int TNWLdap::Search(const char* name, int scope, int& index, TDirEntry*& entry, DWORD, const char* base) {
  return Search(name, scope, index, entry, base);
}

// A negative index starts at 0. One past the end is wrapped and reported as false: index 5 of 5
// entries becomes 0, so this call yields nothing and the next starts over.
bool TNWLdap::PickEntries(TLdapResult& found, int& index, std::vector<LDAPMessage*>& entries) {
  entries = Entries(found.message, "cn");
  if (entries.empty()) return false;
  if (index < 0) index = 0;
  if ((size_t)index >= entries.size()) {
    index = (int)(index % entries.size());
    return false;
  }
  return true;
}

// Merges several entries into one. The first fills the entry if there is none or it is to be
// replaced; the others only add their attributes, without object classes.
int TNWLdap::ReadEntries(LDAPMessage* message, TDirEntry*& entry, bool replace, std::string* firstDn) {
  int count = 0;
  for (LDAPMessage* e : Entries(message)) {
    if (count == 0 && firstDn) *firstDn = DnOf(e);
    if (!entry || (replace && count == 0)) GetAttributes(entry, e, 0);
    else AddAttributes(entry, e);
    ++count;
  }
  return count;
}

int TNWLdap::Search(const char* name, int scope, int& index, TDirEntry*& entry, const char* base) {
  std::string filter = NC_FILTER_EVERYTHING;
  if (name) {
    std::string v = NCEscapeFilterValue(name);
    // sizeof covers the pattern and its terminator, and the escaped name is inserted three times,
    // so the text cannot be cut off.
    std::vector<char> text(sizeof kNameFilter + 3 * v.size());
    snprintf(text.data(), text.size(), kNameFilter, v.c_str(), v.c_str(), v.c_str());
    filter = text.data();
  }
  TLdapResult found;
  if (SearchIn(base ? base : GetSearchBase(), scope, filter.c_str(), found) != LDAP_SUCCESS) {
    NCTrace("nwldap Search: %s", ErrorText());
    return 0;
  }
  std::vector<LDAPMessage*> entries;
  if (!PickEntries(found, index, entries)) return 0;
  // PickEntries has left the entries in cn order, and as the sort is stable, those with the same
  // eq stay in that order.
  SortEntries(Api(), handle, entries, "eq");
  GetAttributes(entry, entries[index], 0);
  return 1;
}

// With only set, other attributes are passed over; with firstOnly, storing stops after the first
// value kept. The outer loop still runs to its end, because each name the library hands out has to
// be freed.
void TNWLdap::ReadValues(TAttribute*& list, LDAPMessage* ldapEntry, bool skipClasses, const char* only,
                         bool firstOnly, int* added) {
  BerElement* iteration = 0;
  bool done = false;
  for (char* name = Api().ldap_first_attributeA(handle, ldapEntry, &iteration); name;
       name = Api().ldap_next_attributeA(handle, ldapEntry, iteration)) {
    if (!done && (!only || !lstrcmpiA(name, only))) {
      TLdapValues values(Api(), handle, ldapEntry, name);
      bool isClass = !lstrcmpiA(name, "objectClass");
      // At most ten values of one attribute are looked at, and skipped ones count towards the ten.
      for (int k = 0; values.values && values.values[k] && k < 10 && !done; ++k) {
        const char* value = values.values[k];
        if (isClass && (skipClasses || !lstrcmpiA(value, "top"))) continue;
        // Texts that do not fit a REPO_TEXT buffer are left out whole rather than cut.
        if (strlen(name) >= REPO_TEXT || strlen(value) >= REPO_TEXT) continue;
        if (!TAttribute::Append(list, name, value)) continue;
        NCTrace("nwldap pAttributeList added: %s='%s'", name, NCTraceValue(name, value));
        if (added) ++*added;
        if (firstOnly) done = true;
      }
    }
    Api().ldap_memfreeA(name);
  }
  if (iteration) Api().ber_free(iteration, 0);
}

// Replaces the entry with one built from the message. Without a directory name it returns -2 and
// leaves the old entry alone. A dnOut buffer must hold REPO_TEXT bytes.
int TNWLdap::GetAttributes(TDirEntry*& entry, LDAPMessage* ldapEntry, char* dnOut) {
  std::string dn = DnOf(ldapEntry);
  if (dn.empty()) {
    NCTrace("nwldap GetAttributes: ERROR: No dn returned!");
    return -2;
  }
  NCTrace("nwldap LDAP ----- dn: %s -----", dn.c_str());
  if (dnOut) lstrcpynA(dnOut, dn.c_str(), REPO_TEXT);
  TAttribute* path = 0;
  if (char** parts = Api().ldap_explode_dnA(&dn[0], 0)) {
    for (int i = 0; parts[i]; ++i) {
      std::string part = parts[i];
      // Split at the first equal sign, so a value that contains one stays whole.
      size_t equal = part.find('=');
      std::string type = equal == std::string::npos ? part : part.substr(0, equal);
      std::string value = equal == std::string::npos ? "" : part.substr(equal + 1);
      TAttribute::Append(path, type.c_str(), value.c_str());
    }
    Api().ldap_value_freeA(parts);
  }
  TAttribute* attributes = 0;
  ReadValues(attributes, ldapEntry, false, 0, false, 0);
  NCFreeEntry(entry);
  entry = new (std::nothrow) TDirEntry(path, attributes, this, 0);
  // No entry took over the two lists, so they are freed here. The function still returns 1 with a
  // null entry, and callers have to test the pointer.
  if (!entry) {
    TAttribute::FreeList(path);
    TAttribute::FreeList(attributes);
  }
  return 1;
}

// Object classes are skipped, so the entry keeps the classes of the message it was built from.
int TNWLdap::AddAttributes(TDirEntry* entry, LDAPMessage* ldapEntry) {
  if (!entry) return 0;
  ReadValues(entry->attributes, ldapEntry, true, 0, false, 0);
  return 1;
}

int TNWLdap::AddNamedAttribute(TDirEntry* entry, LDAPMessage* ldapEntry, const char* name) {
  if (!entry || !name) return 0;
  int added = 0;
  ReadValues(entry->attributes, ldapEntry, false, name, true, &added);
  return added ? 1 : 0;
}

int TNWLdap::GetHostPort(char* out, unsigned size) const {
  if (out && size) {
    out[0] = 0;
    if (address && address->host[0] && address->port[0])
      snprintf(out, size, "%s;%s", address->host, address->port);
  }
  return 0;
}

// Tries one search per server type, and the first that finds an entry decides. A type once found
// is kept and later calls return at once; if nothing matches, it stays unknown and the next call
// searches again.
int TNWLdap::DetectServerType() {
  char hostPort[2 * REPO_TEXT + 2];
  GetHostPort(hostPort, sizeof hostPort);
  const char* base = GetSearchBase() ? GetSearchBase() : "";
  NCTrace("nwldap DetectServerType: Host: %s, SearchBase: %s", hostPort, base);
  if (serverType != ST_UNKNOWN) return 1;
  lstrcpynA(foundBase, base, REPO_TEXT);
  TLdapResult found;
  if (SearchIn(base, LDAP_SCOPE_SUBTREE, "(objectclass=pontusRoot)", found) == LDAP_SUCCESS &&
      Api().ldap_count_entries(handle, found.message) > 0) {
    serverType = ST_MARLIX_PONTUS;
    // The base becomes the directory name of the first root entry found, which may lie well below
    // the configured one.
    lstrcpynA(foundBase, DnOf(Api().ldap_first_entry(handle, found.message)).c_str(), REPO_TEXT);
    NCTrace("nwldap DetectServerType: Found ST_MARLIX_PONTUS at %s", foundBase);
    return 1;
  }
  // With base "o=net" this gives
  // "ou=neCorvidSpecific,ou=common,ou=bss,ou=nms,ou=norvalis,ou=com,o=net".
  std::string halvik = std::string(NC_HALVIK_UNITS) + NC_MAKER_UNITS + base;
  if (SearchIn(halvik.c_str(), LDAP_SCOPE_ONELEVEL, "(objectclass=networkElement)", found) == LDAP_SUCCESS &&
      Api().ldap_count_entries(handle, found.message) > 0) {
    serverType = ST_HALVIK;
    lstrcpynA(foundBase, halvik.c_str(), REPO_TEXT);
    NCTrace("nwldap DetectServerType: Found ST_HALVIK at %s", foundBase);
    return 1;
  }
  if (SearchIn(base, LDAP_SCOPE_SUBTREE, "(objectclass=terminal)", found) == LDAP_SUCCESS &&
      Api().ldap_count_entries(handle, found.message) > 0) {
    // foundBase stays the configured search base for this type.
    serverType = ST_BREMO;
    NCTrace("nwldap DetectServerType: Found ST_BREMO at %s", foundBase);
    return 1;
  }
  return 0;
}

int TNWLdap::GetSettingsEntry(const TAttribute* path, TDirEntry*& entry) {
  char base[REPO_TEXT] = "";
  for (const TAttribute* node = path; node; node = node->Next()) {
    const TAttribute* next = node->Next();
    // Looks for the component directly below neCorvidSpecific and starts the base there: in
    // "cn=P1,ne=Site7,ou=neCorvidSpecific,..." that is ne=Site7.
    if (next && !strcmp(next->value, "neCorvidSpecific")) {
      TAttribute::ListToText(node, base, sizeof base);
      break;
    }
  }
  TLdapResult found;
  if (SearchIn(base, LDAP_SCOPE_SUBTREE, "(objectClass=tellarcInfo)", found) != LDAP_SUCCESS) return 0;
  TDirEntry* last = 0;
  // Each read replaces the one before, so the last entry that could be read wins.
  for (LDAPMessage* e : Entries(found.message)) GetAttributes(last, e, 0);
  // The caller's entry is replaced only when something was found; otherwise it keeps its old
  // content, and the result is 1 all the same.
  if (last) {
    NCFreeEntry(entry);
    entry = last;
  }
  return 1;
}
