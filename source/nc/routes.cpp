// Selection by distinguished name through the directory servers, and the
// default properties that every generated or new channel starts from.
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "direntry.h"
#include "lockguard.h"
#include "ncdirs.h"
#include "nwldap.h"
#include "repository.h"
#include "targetman.h"
#include "textutil.h"

namespace {

// Looks up a distinguished name on directory servers and turns the found entry into a filled
// channel. NCSelectChannelBySearchBase makes the channel, ensures that an addressed server is in
// the repository set and hands both to FillChannelFromDirectory. That function searches and passes
// the entry to FillFromEntry, where the defaults go in before the generated properties. Lookup
// errors are set on the channel, and the outer function copies its code to the module error before
// deleting it. Searches and connection checks run under NCStatusLock, but the waits between checks
// do not hold it.
const char kNotFound[] = "The object %s was not found at the LDAP server.";
// The tenth failed check ends the wait without another sleep, so a server gets about nine seconds
// to connect.
const int kConnectTries = 10;

struct TIdentityText {
  const GUID* guid;
  unsigned index;
  char text[2048];
};

// The element name and organisation part of a distinguished name; false
// when either is empty.
bool SplitAtOrganisation(const std::string& dn, std::string& element, std::string& organisation) {
  // With the organisation first, "o=Plant,cn=Drive7" gives organisation "o=Plant" and element
  // "Drive7", the text after the last equals sign.
  if (!dn.compare(0, 2, "o=") || !dn.compare(0, 2, "O=")) {
    organisation = dn.substr(0, dn.find(','));
    size_t equal = dn.rfind('=');
    element = equal == std::string::npos ? std::string() : dn.substr(equal + 1);
  } else {
    // With the element first, "cn=Drive7,ou=Hall,o=Plant" gives element "Drive7" and organisation
    // "o=Plant". A name without "o=" serves as the organisation in full.
    std::string first = dn.substr(0, dn.find(','));
    size_t equal = first.find('=');
    element = equal == std::string::npos ? std::string() : first.substr(equal + 1);
    size_t o = dn.find("o=");
    organisation = o == std::string::npos ? dn : dn.substr(o);
  }
  return !element.empty() && !organisation.empty();
}

// The entry's channel into the channel: defaults first, then the
// generated properties, the entry freed.
int FillFromEntry(TChannel* channel, TDirEntry*& entry) {
  char directory[MAX_PATH] = "", fileName[MAX_PATH] = "", path[2048] = "";
  NCChannelDirectory(directory, sizeof directory);
  if (entry->GetChannelFileName(fileName, sizeof fileName) && fileName[0])
    snprintf(path, sizeof path, "%s\\%s", directory, fileName);
  // Clearing comes first because ReadDefaultProperties puts back identity texts it finds in the
  // channel, and those of an earlier load would survive. The entry is freed last, since item
  // points into it.
  channel->ClearProperties();
  ReadDefaultProperties(channel, 0);
  const char* item = entry->path ? entry->path->value : 0;
  int made = entry->CreateProperties(channel, item, path, 1);
  NCFreeEntry(entry);
  return made;
}

void NotFound(TChannel* channel, const char* dn) {
  std::string text;
  try {
    // The size counts the terminator and the two characters of %s that the name replaces, so the
    // text fits with two bytes to spare.
    std::vector<char> buffer(sizeof kNotFound + strlen(dn));
    snprintf(buffer.data(), buffer.size(), kNotFound, dn);
    text = buffer.data();
  } catch (const std::bad_alloc&) {
    channel->SetError(NCERR_NOMEMORY);
    return;
  }
  channel->SetError(NCERR_OWN_TEXT, text.c_str());
}

}  // namespace

// Reads default.chn into the channel without losing the channel's identity: five texts are copied
// out, ReadDefaults runs, and the non-empty ones are put back. With propertiesChanged set, or
// without a channel, directory or defaults file, it returns 0 before touching the channel.
int ReadDefaultProperties(TChannel* channel, int propertiesChanged) {
  NCTrace("nc_tman ReadDefaultProperties(), PropsChanged=%i", propertiesChanged);
  char directory[MAX_PATH], defaults[MAX_PATH];
  if (propertiesChanged || !channel || !NCChannelDirectory(directory, sizeof directory)) return 0;
  snprintf(defaults, sizeof defaults, "%s\\default.chn", directory);
  if (GetFileAttributesA(defaults) == INVALID_FILE_ATTRIBUTES) return 0;
  TIdentityText kept[] = {{&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, ""},
                          {&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, ""},
                          {&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, ""},
                          {&GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, ""},
                          {&GUID_NC_NAME, 0, ""}};
  for (TIdentityText& k : kept) channel->GetText(k.guid, k.index, k.text, sizeof k.text);
  // ReadDefaults drops the defaults' own identifier and file name, so a
  // channel without them never writes over default.chn.
  if (!channel->ReadDefaults()) return 0;
  for (TIdentityText& k : kept)
    if (k.text[0]) channel->SetText(k.guid, k.index, k.text);
  return 1;
}

int FillChannelFromDirectory(TChannel* channel, TRepositories* set, const char* host, const char* port,
                             const char* dn, unsigned, const char* user, const char* password) {
  if (!channel || !set || !dn) return 0;
  TAttribute* components = 0;
  if (!ReadPairs(dn, components, TOKEN_COMMA_MODE) || !components) {
    TAttribute::FreeList(components);
    channel->SetError(NCERR_LDAP_PARSE);
    return 0;
  }
  // Both spellings of the name must be built before the component list is freed; the searches
  // below try one and then the other.
  char normalised[4096];
  TAttribute::ListToText(components, normalised, sizeof normalised);
  std::string reversed = TAttribute::PathToText(components);
  TAttribute::FreeList(components);

  TDirEntry* entry = 0;
  int index = 0;
  if (host && host[0] && port && port[0]) {
    TNWLdap* server = set->FindServer(host, port);
    // If the set has no server at this address, entry stays null and the call ends in NotFound
    // below.
    if (server) {
      for (int attempt = 1;; ++attempt) {
        {
          TLockGuard hold(NCStatusLock());
          if (server->IsConnected()) break;
        }
        if (attempt >= kConnectTries) {
          if (!NCConnectThreadRunning()) return 0;
          break;
        }
        Sleep(1000);
      }
      TLockGuard hold(NCStatusLock());
      if (user && user[0]) server->SetLogin(user, password ? password : "");
      std::string element, organisation;
      bool found = server->Search(0, REPO_SCOPE_BASE, index, entry, 0, normalised) != 0;
      // The second attempt looks the element up within its organisation. If that fails too, the
      // third searches with the other spelling, and index, the search cursor, goes back to 0
      // first.
      if (!found && SplitAtOrganisation(normalised, element, organisation))
        found = server->GetAttributesForNetworkElement(organisation.c_str(), element.c_str(), entry) != 0 && entry;
      index = 0;
      if (!found) found = server->Search(0, REPO_SCOPE_BASE, index, entry, 0, reversed.c_str()) != 0;
      if (!found || !entry) {
        NCFreeEntry(entry);
        NotFound(channel, dn);
        return 0;
      }
    }
  } else {
    // Only directory servers are asked: a folder or a resource manager
    // would answer with some channel that has nothing to do with the name.
    for (int pass = 0; pass < 2 && !entry; ++pass) {
      const char* base = pass ? reversed.c_str() : normalised;
      for (int i = 0; i < set->count && !entry; ++i) {
        TNWLdap* server = set->GetLdap(i);
        if (!server) continue;
        TLockGuard hold(NCStatusLock());
        index = 0;
        if (server->IsConnected() && !server->Search(0, REPO_SCOPE_BASE, index, entry, 0, base)) NCFreeEntry(entry);
      }
    }
  }
  if (!entry) {
    NotFound(channel, dn);
    return 0;
  }
  return FillFromEntry(channel, entry);
}

// On success the caller receives the channel. Once the channel exists, a failure deletes it, sets
// the module error and returns null.
TChannel* NCSelectChannelBySearchBase(const char* host, const char* port, const char* dn, unsigned flags,
                                      const char* user, const char* password) {
  TChannel* channel = NCNewChannel(flags);
  if (!channel) return 0;
  // The set lives while a client has started the module; made here it
  // would leave a connect thread that nothing stops.
  TRepositories* set = NCRepositories();
  if (!set) {
    NCSetModuleError(NCERR_NO_LDAP);
    delete channel;
    return 0;
  }
  // A host without a port, or a port without a host, counts as no address: both are passed on as
  // null and the connected directory servers in the set are asked.
  const bool addressed = host && host[0] && port && port[0];
  if (addressed && !set->FindServer(host, port) && !set->AddServer(host, port, dn)) {
    NCSetModuleError(NCERR_NO_LDAP);
    delete channel;
    return 0;
  }
  NCTrace("NCSelectChannelBySearchBase: Using Host=%s,Port=%s,Base: %s", host ? host : "", port ? port : "", dn);
  if (!FillChannelFromDirectory(channel, set, addressed ? host : 0, addressed ? port : 0, dn, flags, user,
                                password)) {
    NCSetModuleError(channel->Error());
    delete channel;
    return 0;
  }
  char identifier[2048] = "";
  // A channel without an identifier is returned unreserved, just as with NCSEL_NORESERVE.
  // Otherwise RegisterID runs only when the identifier is not in use.
  if (!(flags & NCSEL_NORESERVE) &&
      channel->GetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, identifier, sizeof identifier) && identifier[0]) {
    if (NCChannelInUse(identifier, 0) || !channel->RegisterID()) {
      NCSetModuleError(NCERR_IN_USE);
      delete channel;
      return 0;
    }
  }
  channel->selected = 1;
  NCSetModuleError(NCERR_SUCCESS);
  channel->SetError(NCERR_SUCCESS);
  // The selection stands even when its file cannot be written; the failure is just traced.
  if (!channel->WriteFile()) NCTrace("NCSelectChannelBySearchBase: channel file %s not written", channel->FileName());
  return channel;
}
