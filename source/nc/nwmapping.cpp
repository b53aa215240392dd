// The two directory server variants: how the information-framework layout
// and the gateway layout are found, and how their attributes become the keys
// that channel generation reads, with the automatic login script.
#include <stdio.h>
#include <string.h>

#include <string>

#include "ncdirs.h"
#include "ncint.h"
#include "nwldap.h"
#include "pathutil.h"

namespace {

// Put in front of NC_MAKER_UNITS and the caller's base to form a DN, so the trailing comma has to
// stay.
const char kVeskUnits[] = "ou=vesk,ou=nms,";
// Its value is used as a search base: the DN of the element that a gateway entry stands for.
const char kLinked[] = "pontusLinkedManagedElement";

// Accepts a null entry and then gives null, which lets the mapping code pass absent settings
// without a test of its own.
const char* Find(const TDirEntry* entry, const char* name) {
  return entry ? TAttribute::Lookup(entry->attributes, name, 1) : 0;
}

// X of the entry, else X of the settings.
const char* FirstOf(const TDirEntry* entry, const TDirEntry* settings, const char* name) {
  // Only a null lookup falls through to the settings; whatever the entry itself yields wins, even
  // an empty text.
  const char* value = Find(entry, name);
  return value ? value : Find(settings, name);
}

// Both arguments are looked up before the call. The choice is by null alone, so an empty first
// text still wins.
const char* Either(const char* a, const char* b) { return a ? a : b; }

// The part after the first "=", the whole value when there is none.
std::string AfterEqual(const char* value) {
  // Turns "managedElementID=X1" into "X1" and leaves "X1" as it is. Only the first "=" counts, so
  // "a=b=c" gives "b=c". The value must not be null.
  const char* equal = strchr(value, '=');
  return equal ? equal + 1 : value;
}

// Ignores case, and a null text begins with nothing.
bool BeginsWith(const char* text, const char* prefix) {
  return text && !_strnicmp(text, prefix, strlen(prefix));
}

// Meant for formats with %s only, at most two of them. The buffer is as long as the format and
// both arguments together, which is an upper bound because the markers themselves vanish. Neither
// argument may be null.
std::string Format(const char* format, const char* a, const char* b = "") {
  std::vector<char> text(strlen(format) + strlen(a) + strlen(b) + 1);
  snprintf(text.data(), text.size(), format, a, b);
  return text.data();
}

// Gives 1 only for a nonzero REG_DWORD. A missing key, a missing value, another type or data
// larger than a DWORD all count as not restricted. It is read anew on each call, so a changed
// setting counts from the next login script on.
int RestrictedShell() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ORVEL_KIT_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD value = 0, size = sizeof value, type = 0;
  LONG read = RegQueryValueExA(key, "RestrictedShell", 0, &type, (BYTE*)&value, &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_DWORD && value ? 1 : 0;
}

}  // namespace

// Null is treated as an empty text, and a longer value is cut to REPO_TEXT - 1 characters before
// it is expanded.
std::string NCExpandCommandsFile(const char* value) {
  std::string text = value ? value : "";
  if (text.size() >= REPO_TEXT) text.resize(REPO_TEXT - 1);
  char expanded[REPO_TEXT];
  ExpandDollarPath(text.c_str(), expanded, sizeof expanded);
  return expanded;
}

// -------------------------------------------------------------- TNWLdapWexl

TNWLdapWexl::TNWLdapWexl(LDAPADDR* address, TLdapLibrary& library)
    : TNWLdap(address, library), networkElementFound(0), detectNetworkElements(1) {}

TNWLdapWexl::~TNWLdapWexl() {}

// Needs at least one entry, not just a successful search, since a search without matches succeeds
// too. The flag is only ever set here, so a later probe that finds nothing leaves an earlier
// finding in place.
void TNWLdapWexl::DetectNetworkElement(const char* base) {
  TLdapResult found;
  if (SearchIn(base ? base : GetSearchBase(), LDAP_SCOPE_SUBTREE, "(objectclass=networkElement)", found) ==
          LDAP_SUCCESS &&
      Api().ldap_count_entries(handle, found.message) > 0)
    networkElementFound = 1;
}

// The kind of layout is probed on the first search and the probe is then switched off, whatever it
// found. The result of the mapping is not passed on: once the base class has read an entry, the
// search counts as successful.
int TNWLdapWexl::Search(const char* name, int scope, int& index, TDirEntry*& entry, const char* base) {
  if (detectNetworkElements) {
    DetectNetworkElement(base);
    detectNetworkElements = 0;
  }
  if (!TNWLdap::Search(name, scope, index, entry, base)) return 0;
  if (networkElementFound) CreateWexlAttributes(entry, base);
  return 1;
}

// Writes the automatic login as numbered pairs, login.prompt.N with login.response.N, counted from
// 1. The name becomes the argument of the mml command: "X1" gives "mml -n X1".
int TNWLdapWexl::CreateLoginAttributes(TDirEntry* entry, const char* name) {
  if (!entry) return 0;
  int restricted = RestrictedShell();
  NCTrace("TNWLdapWexl::CreateLoginAttributes; Use Restricted login for OSS = %d", restricted);
  std::string mml = std::string("mml -n ") + (name ? name : "");
  // The password goes into the script only complemented, as the login
  // engine reads it back.
  std::string answer = password[0] ? password : "*";
  // Only a real password is complemented; the "*" that stands in for an empty one stays plain.
  // This has to happen before the table below takes the pointer to the text.
  if (password[0])
    for (char& c : answer) c = (char)~c;
  // The order is the order of the dialogue. The set prompt command is csh syntax, so it follows
  // tcsh, and it puts "tellarc:" in front of the prompt, which is the text the last three pairs
  // wait for. The table only points into answer and mml, so both must stay unchanged until the
  // loop is done.
  const char* pairs[][2] = {
      {"login:", userName},
      {"Password:", answer.c_str()},
      {"Orvel_Pause_LE", "2"},
      {" ", restricted ? mml.c_str() : "tcsh"},
      {"Orvel_Pause_LE", "1"},
      {" ", "set prompt = \\\"tellarc:$prompt\\\""},
      {"tellarc:", "cd /opt/norvalis/nms_maa_mml_handler/bin"},
      {"tellarc:", "if ( -e setupmml ) source setupmml"},
      {"tellarc:", mml.c_str()},
  };
  // A restricted login ends with the fourth pair, whose response is then the mml command itself.
  // Otherwise the fourth starts tcsh and the mml command comes as the ninth. A pair added to the
  // table shifts these counts.
  int count = restricted ? 4 : 9;
  for (int i = 0; i < count; ++i) {
    char key[32];
    snprintf(key, sizeof key, "login.prompt.%d", i + 1);
    TAttribute::Append(entry->attributes, key, pairs[i][0]);
    snprintf(key, sizeof key, "login.response.%d", i + 1);
    TAttribute::Append(entry->attributes, key, pairs[i][1]);
  }
  // SecureZeroMemory is used because an ordinary fill of a buffer about to be destroyed may be
  // optimised away. The text holds at least the "*", so there is a first character to point at.
  SecureZeroMemory(&answer[0], answer.size());
  return 1;
}

// The login script depends only on managedElementID, the other keys on tellarcInfo entries below
// base. Without a base the method stops after the script and still returns 1; a failed search
// returns 0. When the search succeeds but finds nothing, the result is 1 and no mapped keys are
// added.
int TNWLdapWexl::CreateWexlAttributes(TDirEntry* entry, const char* base) {
  if (!entry) return 0;
  if (const char* id = Find(entry, "managedElementID")) CreateLoginAttributes(entry, AfterEqual(id).c_str());
  if (!base) return 1;
  TLdapResult found;
  if (SearchIn(base, LDAP_SCOPE_SUBTREE, "(objectClass=tellarcInfo)", found) != LDAP_SUCCESS) return 0;
  for (LDAPMessage* e : Entries(found.message)) {
    // Starts as null for each entry found, so the settings of one tellarcInfo entry do not mix
    // with those of the next. The mapping runs once for each of them.
    TDirEntry* settings = 0;
    GetAttributes(settings, e, 0);
    SetWexlAttributes(0, entry, settings, 0);
    NCFreeEntry(settings);
  }
  return 1;
}

// Reads from element when there is one, else from entry, but writes to entry in both cases. With
// sarnex40 set, the target may come from ioType, and the host and name keys are left out.
// CreateWexlAttributes passes no element and 0, so there the target is "OSS". The settings may be
// null; their keys are then simply missing.
void TNWLdapWexl::SetWexlAttributes(TDirEntry* element, TDirEntry* entry, TDirEntry* settings, int sarnex40) {
  if (!entry) return;
  TAttribute*& list = entry->attributes;
  TDirEntry* e = element ? element : entry;
  NCTrace("nwldap SetWexlAttributes: IsSarnex40=%i--->", sarnex40);
  TAttribute::Append(list, "protocol", "telnet");
  TAttribute::Append(list, "IsWexl", "TRUE");
  const char* ioType = sarnex40 ? Either(Find(e, "ioType"), Find(entry, "ioType")) : 0;
  std::string target = ioType ? ioType : "OSS";
  TAttribute::Append(list, "Target", target.c_str());
  NCTrace(ioType ? "nwldap SetWexlAttributes: target=%s" : "nwldap SetWexlAttributes: default target=%s",
          target.c_str());
  const char* host = sarnex40 ? 0 : Find(e, "neOSSHostname");
  if (host) {
    // Without an element the value was found in the very list that is appended to, so it is copied
    // before that list changes. The port and name below do the same.
    std::string v = host;
    TAttribute::Append(list, "protocol.telnet.host", v.c_str());
    NCTrace("nwldap SetWexlAttributes: telnet.host=%s", v.c_str());
  }
  if (const char* port = Find(e, "neOSSHostPortNo")) {
    std::string v = port;
    TAttribute::Append(list, "protocol.telnet.port", v.c_str());
    NCTrace("nwldap SetWexlAttributes: telnet.port=%s", v.c_str());
  }
  const char* id = sarnex40 ? 0 : Find(e, "managedElementID");
  if (id) {
    std::string v = AfterEqual(id);
    TAttribute::Append(list, "name", v.c_str());
    NCTrace("nwldap SetWexlAttributes: CHANNEL_NAME=%s", v.c_str());
  }
  TAttribute::Append(list, "Browser", "quillonremote");
  // The attribute with the qv prefix goes before the plain one, here and for the URL and login
  // type below.
  if (const char* book = Either(Find(settings, "qvBookname"), Find(settings, "bookname")))
    TAttribute::Append(list, "Browser.quillonremote.book", book);
  if (const char* url = Either(Find(settings, "qvBrowserUrl"), Find(settings, "browserURL"))) {
    TAttribute::Append(list, "Browser.quillonremote.server", url);
    TAttribute::Append(list, "Browser.quillonremote.url", url);
  }
  if (const char* file = Find(settings, "qvDangerousCmdsFile0"))
    TAttribute::Append(list, "Dangerous.0", NCExpandCommandsFile(file).c_str());
  if (const char* file = Find(settings, "qvDangerousCmdsFile1"))
    TAttribute::Append(list, "Dangerous.1", NCExpandCommandsFile(file).c_str());
  if (const char* type = Either(Find(settings, "qvLoginType"), Find(settings, "LoginType"))) {
    std::string v = type;
    TAttribute::Append(list, "login.type", v.c_str());
    NCTrace("nwldap SetWexlAttributes: login.type=%s", v.c_str());
  }
  NCTrace("nwldap SetWexlAttributes: <---");
}

// Discards the caller's entry first, so a failure leaves no stale one behind. The pontusRoot probe
// only asks whether the search succeeds, not whether it finds entries: a base that does not exist
// in the directory ends the method with 0.
int TNWLdapWexl::GetAttributesForNetworkElement(const char* base, const char* cn, TDirEntry*& entry) {
  NCFreeEntry(entry);
  std::string b = std::string(NC_HALVIK_UNITS) + NC_MAKER_UNITS + (base ? base : "");
  TLdapResult found;
  if (SearchIn(b.c_str(), LDAP_SCOPE_SUBTREE, "(objectclass=pontusRoot)", found) != LDAP_SUCCESS) return 0;
  found.Free();
  std::string filter = Format("(&(objectClass=networkElement)(cn=%s))", NCEscapeFilterValue(cn).c_str());
  std::string first;
  // The first match replaces the entry and further matches are added to it. The DN of the first
  // becomes the base for CreateWexlAttributes, so tellarcInfo is looked for below the element
  // itself and not below the whole tree in b.
  bool any = SearchIn(b.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), found) == LDAP_SUCCESS &&
             ReadEntries(found.message, entry, true, &first) > 0;
  return any && CreateWexlAttributes(entry, first.c_str()) == 1 && entry ? 1 : 0;
}

// ------------------------------------------------------------ TNWLdapMarlix

TNWLdapMarlix::TNWLdapMarlix(LDAPADDR* address, TLdapLibrary& library)
    : TNWLdapWexl(address, library), pontusRootFound(0), detectPontusRoot(1) {}

TNWLdapMarlix::~TNWLdapMarlix() {}

// Like DetectNetworkElement it needs an actual entry and only ever sets its flag.
void TNWLdapMarlix::DetectPontusRoot(const char* base) {
  TLdapResult found;
  if (SearchIn(base, LDAP_SCOPE_SUBTREE, "(objectclass=pontusRoot)", found) == LDAP_SUCCESS &&
      Api().ldap_count_entries(handle, found.message) > 0)
    pontusRootFound = 1;
}

// Replaces the inherited search entirely, because the choice between the two mappings has to be
// made before any attributes are mapped. The name serves as the filter text, and a null name
// matches everything.
int TNWLdapMarlix::Search(const char* name, int scope, int& index, TDirEntry*& entry, const char* base) {
  // As long as no gateway root is known, every search probes again. If only network elements were
  // found, both switches were cleared below and are set again here; if nothing was found, they are
  // still set. Once a root is found, both stay off.
  if (!pontusRootFound && !detectNetworkElements) detectPontusRoot = detectNetworkElements = 1;
  if (detectPontusRoot) {
    // The root is looked for below the configured search base, whatever base this search has,
    // while network elements are looked for below the base of the search.
    DetectPontusRoot(GetSearchBase());
    if (pontusRootFound) detectPontusRoot = detectNetworkElements = 0;
  }
  if (detectNetworkElements) {
    DetectNetworkElement(base);
    if (networkElementFound) detectPontusRoot = detectNetworkElements = 0;
  }
  TLdapResult found;
  if (SearchIn(base ? base : GetSearchBase(), scope, name ? name : NC_FILTER_EVERYTHING, found) != LDAP_SUCCESS) {
    NCTrace("nwldap Search: %s", ErrorText());
    return 0;
  }
  std::vector<LDAPMessage*> entries;
  if (!PickEntries(found, index, entries)) return 0;
  GetAttributes(entry, entries[0], 0);
  // The gateway layout wins when both kinds were detected. The base is passed on as the caller
  // gave it, and with a null one CreateMarlixAttributes adds nothing.
  if (pontusRootFound) CreateMarlixAttributes(entry, base);
  else if (networkElementFound) CreateWexlAttributes(entry, base);
  // The caller gets the number of entries back in index, in place of the position it passed in.
  index = (int)entries.size();
  return 1;
}

// Goes from cn to the gateway's managed entry, from there by its link to the element and whatever
// lies below it, and then maps the collected attributes. An entry passed in that already has a
// link skips the first step. Known servers of other kinds go to the inherited method; an unknown
// one is probed, and there the success of the search is enough, with or without entries.
int TNWLdapMarlix::GetAttributesForNetworkElement(const char* base, const char* cn, TDirEntry*& entry) {
  std::string b = std::string(kVeskUnits) + NC_MAKER_UNITS + (base ? base : "");
  bool gateway = serverType == ST_MARLIX_PONTUS;
  if (serverType == ST_UNKNOWN) {
    TLdapResult probe;
    gateway = SearchIn(b.c_str(), LDAP_SCOPE_SUBTREE, "(objectclass=pontusRoot)", probe) == LDAP_SUCCESS;
  }
  if (!gateway) return TNWLdapWexl::GetAttributesForNetworkElement(base, cn, entry);
  std::string linked = Find(entry, kLinked) ? Find(entry, kLinked) : "";
  // Base for the final mapping: the whole tree, unless the search below finds a managed entry and
  // puts its DN here.
  std::string d = b;
  bool found = false;
  if (linked.empty()) {
    // Finds the cn as a complete component inside the linked DN. For cn "X1" the pattern is
    // "*=X1,*", which matches "cn=X1,ou=a" but not "cn=X12,ou=a", because the "=" and the comma
    // enclose the name.
    std::string filter = Format("(&(objectClass=pontusManagedElement)(%s=*=%s,*))", kLinked,
                                NCEscapeFilterValue(cn).c_str());
    TLdapResult managed;
    found = SearchIn(b.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), managed) == LDAP_SUCCESS &&
            ReadEntries(managed.message, entry, true, &d) > 0;
    linked = Find(entry, kLinked) ? Find(entry, kLinked) : "";
  }
  if (!linked.empty()) {
    NCTrace("GetAttributesForNetworkElement: %s='%s'", kLinked, linked.c_str());
    // SetAttributesForMarlix adds a target, so an entry that has one needs no further reading.
    // Otherwise the subtree of the linked element decides the outcome: found is overwritten, and a
    // managed entry whose link leads to nothing counts as not found.
    if (Find(entry, "target")) {
      found = true;
    } else {
      TLdapResult below;
      found = SearchIn(linked.c_str(), LDAP_SCOPE_SUBTREE, "objectClass=*", below) == LDAP_SUCCESS &&
              ReadEntries(below.message, entry, false) > 0;
    }
  }
  NCTrace("Stored attributes: %s", "GetAttributesForNetworkElement");
  for (const TAttribute* a = entry ? entry->attributes : 0; a; a = a->Next())
    NCTrace("   %s = '%s'", a->name, NCTraceValue(a->name, a->value));
  // CreateMarlixAttributes returns 1 even when one of its searches fails, so in effect found and a
  // non-null entry decide.
  return found && CreateMarlixAttributes(entry, d.c_str()) == 1 && entry ? 1 : 0;
}

// Completes an entry in three steps: find the link to the managed element, by climbing from base
// if need be, fetch what the entry lacks from the linked element, then map everything to channel
// keys. Without a base nothing is done. Failures only show in the trace, and the result is 1 in
// any case.
int TNWLdapMarlix::CreateMarlixAttributes(TDirEntry*& entry, const char* base) {
  NCTrace("CreateMarlixAttributes -->");
  const char* outcome = "Success";
  if (base) {
    // An entry that is a managed element or already carries the link needs no climb.
    bool managed = entry && (entry->HasObjectClass("pontusManagedElement") || Find(entry, kLinked));
    std::string t;
    if (!managed) {
      std::string dn = base;
      // Climbs one DN component per round by moving the start of the text past the next comma. For
      // "cn=a,cn=b,cn=pontus_root,o=c" it searches the full DN, then "cn=b,cn=pontus_root,o=c",
      // and stops at the root. The last component has no comma after it and is not searched.
      for (size_t at = 0; at != std::string::npos;) {
        size_t comma = dn.find(',', at);
        if (comma == std::string::npos) break;
        if (dn.compare(at, comma - at, "cn=pontus_root") == 0) break;
        TLdapResult found;
        std::string filter = Format("(&(objectClass=pontusManagedElement)(%s=*))", kLinked);
        if (SearchIn(dn.c_str() + at, LDAP_SCOPE_BASE, filter.c_str(), found) != LDAP_SUCCESS) {
          // Ends the climb only; the steps after it still run with what the entry has.
          outcome = "Failure";
          break;
        }
        bool added = false;
        for (LDAPMessage* e : Entries(found.message)) {
          // Without an entry, the managed one found becomes the entry, with its DN kept for the
          // port and terminal search below. An existing entry takes over just the link and keeps
          // its own attributes otherwise.
          if (!entry) {
            char dnRead[REPO_TEXT] = "";
            GetAttributes(entry, e, dnRead);
            t = dnRead;
            added = Find(entry, kLinked) != 0;
          } else {
            added = AddNamedAttribute(entry, e, kLinked) != 0;
          }
          if (added) break;
        }
        if (added) break;
        at = comma + 1;
      }
    }
    std::string linked = Find(entry, kLinked) ? Find(entry, kLinked) : "";
    if (entry && !Find(entry, "pontusHost")) {
      TLdapResult found;
      if (SearchIn(t.c_str(), LDAP_SCOPE_BASE, "(|(pontusPort=*)(objectClass=pontusTerminal))", found) ==
          LDAP_SUCCESS)
        for (LDAPMessage* e : Entries(found.message)) AddAttributes(entry, e);
    }
    TDirEntry* settings = 0;
    // Repeated calls add to the same settings entry, which the first entry read creates. It stays
    // null when nothing is found, and the mapping accepts that.
    auto collect = [&](const char* filter) {
      TLdapResult found;
      if (SearchIn(linked.c_str(), LDAP_SCOPE_SUBTREE, filter, found) == LDAP_SUCCESS)
        ReadEntries(found.message, settings, false);
    };
    // Each search runs only when the entry lacks the attribute it is meant to bring, which saves
    // round trips. Browser and commands-file data go to the settings, where the mapping looks as a
    // second choice. Addresses and the security state go into the entry itself, because the
    // mapping reads those from the entry alone.
    if (entry && !linked.empty()) {
      if (!Find(entry, "browser") && !Find(entry, "qvBrowser")) collect("(|(objectClass=ossAppBrowserInfo))");
      if (!Find(entry, "qvDangerousCmdsFile0")) collect("(|(objectClass=ossAppQvInfo)(objectClass=tellarcInfo))");
      if (!Find(entry, "ioIPAddressCluster")) {
        TLdapResult found;
        if (SearchIn(linked.c_str(), LDAP_SCOPE_SUBTREE, "(|(comms=ipAddressing)(objectClass=addressingInfo))",
                     found) == LDAP_SUCCESS)
          for (LDAPMessage* e : Entries(found.message)) AddAttributes(entry, e);
      }
      if (!Find(entry, "nodeSecurityState")) {
        TLdapResult found;
        // Base scope reads the linked element itself and none of the elements below it.
        if (SearchIn(linked.c_str(), LDAP_SCOPE_BASE, "(objectClass=networkElement)", found) == LDAP_SUCCESS) {
          std::vector<LDAPMessage*> elements = Entries(found.message);
          if (!elements.empty()) NCTrace("marlix CreateMarlixAttributes: %s found", "networkElement");
          for (LDAPMessage* e : elements) AddAttributes(entry, e);
        }
      }
    }
    SetAttributesForMarlix(entry, settings);
    NCFreeEntry(settings);
  }
  NCTrace("CreateMarlixAttributes <-- %s", outcome);
  return 1;
}

// Maps the entry's attributes, backed by the settings, to channel keys in the entry's own list.
// The settings may be null.
void TNWLdapMarlix::SetAttributesForMarlix(TDirEntry* entry, TDirEntry* settings) {
  if (!entry) return;
  NCTrace("nwldap SetAttributesForMarlix: --->");
  TAttribute*& list = entry->attributes;
  // With set, an existing value of the key is replaced, else the pair is appended. Only protocol
  // and browser are forced in this way.
  auto put = [&](const char* key, const std::string& value, bool set) {
    if (set) TAttribute::SetOrAppend(list, key, value.c_str(), 1);
    else TAttribute::Append(list, key, value.c_str());
    NCTrace("nwldap SetAttributesForMarlix: %s=%s", key, value.c_str());
  };
  put("IsMarlix", "TRUE", false);
  // Here the plain LoginType goes before qvLoginType, the reverse of SetWexlAttributes, and each
  // name is tried in the entry and then in the settings.
  const char* loginType = Either(FirstOf(entry, settings, "LoginType"), FirstOf(entry, settings, "qvLoginType"));
  std::string login = loginType ? loginType : "";
  // A prefix test without regard to case: "PontusSingle2" gives the target "pontus", while another
  // type or none at all gives "oss".
  bool pontus = BeginsWith(loginType, "pontussingle") || BeginsWith(loginType, "pontus3single");
  put("target", pontus ? "pontus" : "oss", false);
  put("protocol", "telnet", true);
  // Each pair is the channel key and the attribute it is filled from. A missing attribute leaves
  // its key out.
  const char* copies[][2] = {
      {"protocol.telnet.host", "pontusHost"},         {"protocol.telnet.port", "pontusPort"},
      {"protocol.telnet.cluster", "ioIpAddressCluster"}, {"protocol.telnet.node.a", "ioIpAddressNodeA"},
      {"protocol.telnet.node.b", "ioIpAddressNodeB"},  {"node.security", "nodeSecurityState"},
      {"user.label", "userLabel"},
  };
  for (auto& copy : copies)
    if (const char* value = Find(entry, copy[1])) put(copy[0], value, false);
  // An existing name is kept. Next comes cn, and last the part of managedElementID after the "=".
  if (const char* name = Find(entry, "name")) {
    NCTrace("nwldap SetAttributesForMarlix: Existing %s=%s", "name", name);
  } else if (const char* cn = Find(entry, "cn")) {
    put("name", cn, false);
  } else if (const char* id = Find(entry, "managedElementID")) {
    put("name", AfterEqual(id), false);
  }
  const char* chosen = Either(FirstOf(entry, settings, "qvBrowser"), FirstOf(entry, settings, "browser"));
  // An absent or empty browser and "quillon" in any case all become "quillonremote"; another name
  // is kept as written. The result is also part of the key names below, such as
  // "browser.quillonremote.book", so it has to be settled first.
  std::string browser = chosen && *chosen && lstrcmpiA(chosen, "quillon") ? chosen : "quillonremote";
  put("browser", browser, true);
  if (const char* book = Either(FirstOf(entry, settings, "qvBookname"), FirstOf(entry, settings, "bookname")))
    put(("browser." + browser + ".book").c_str(), book, false);
  if (const char* url = Either(FirstOf(entry, settings, "qvBrowserUrl"), FirstOf(entry, settings, "browserURL"))) {
    // The text may lie in the list that put changes, so a copy serves both keys.
    std::string v = url;
    put(("browser." + browser + ".server").c_str(), v, false);
    put(("browser." + browser + ".url").c_str(), v, false);
  }
  if (const char* file = FirstOf(entry, settings, "qvDangerousCmdsFile0"))
    put("dangerous.0", NCExpandCommandsFile(file), false);
  if (const char* file = FirstOf(entry, settings, "qvDangerousCmdsFile1"))
    put("dangerous.1", NCExpandCommandsFile(file), false);
  if (loginType) put("login.type", login, false);
  NCTrace("nwldap SetAttributesForMarlix: <---");
}

// Fills two places: browser and commands-file data form a new settings entry, while address and
// element data are added to the entry. It returns 0 only without an entry or when no link can be
// found; with a link it returns 1 even if the searches below it yield nothing.
int TNWLdapMarlix::GetBrowserAttributesForMarlix(TDirEntry*& settings, TDirEntry* entry) {
  NCTrace("nwldap GetBrowserAttributesForMarlix --->");
  if (!entry) return 0;
  std::string d = Find(entry, kLinked) ? Find(entry, kLinked) : "";
  if (d.empty()) {
    std::string filter = Format("(%s=%s)", kLinked, "*");
    // Starts at the second path node, so the entry itself is passed over and its parents are tried
    // from the nearest upwards. Unlike the climb in CreateMarlixAttributes, a failed search moves
    // on to the next level.
    for (const TAttribute* node = entry->path ? entry->path->Next() : 0; node && d.empty(); node = node->Next()) {
      char from[REPO_TEXT];
      TAttribute::ListToText(node, from, sizeof from);
      TLdapResult found;
      if (SearchIn(from, LDAP_SCOPE_BASE, filter.c_str(), found) != LDAP_SUCCESS) continue;
      for (LDAPMessage* e : Entries(found.message)) {
        TLdapValues values(Api(), handle, e, kLinked);
        if (values.values && values.values[0]) {
          // Copied because the values are freed when their holder goes out of scope. A filled d
          // also ends the outer loop.
          d = values.values[0];
          NCTrace("nwldap LinkedMgmtElmnt Search base='%s'", from);
          break;
        }
      }
    }
    if (d.empty()) {
      NCTrace("nwldap GetBrowserAttributesForMarlix <--- Not found");
      return 0;
    }
  }
  // Collected apart from the caller's settings, which are freed and replaced at the end only if
  // something was read.
  TDirEntry* made = 0;
  TLdapResult found;
  if (SearchIn(d.c_str(), LDAP_SCOPE_SUBTREE,
               "(|(objectClass=ossAppBrowserInfo)(objectClass=ossAppQvInfo)(objectClass=tellarcInfo))",
               found) == LDAP_SUCCESS) {
    NCTrace("nwldap GetBrowserAttributesForMarlix: browser info found");
    ReadEntries(found.message, made, false);
  }
  // Each pair is the filter and the name shown in the trace.
  const char* more[][2] = {{"(objectClass=addressingInfo)", "addressingInfo"},
                           {"(objectClass=networkElement)", "networkElement"}};
  for (auto& m : more) {
    if (SearchIn(d.c_str(), LDAP_SCOPE_SUBTREE, m[0], found) != LDAP_SUCCESS) continue;
    NCTrace("nwldap GetBrowserAttributesForMarlix: %s found", m[1]);
    for (LDAPMessage* e : Entries(found.message)) AddAttributes(entry, e);
  }
  if (made) {
    NCFreeEntry(settings);
    settings = made;
  }
  NCTrace("nwldap GetBrowserAttributesForMarlix <--- Ok");
  return 1;
}
