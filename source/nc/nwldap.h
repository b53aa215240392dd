// LDAP repositories: the connection over the platform's LDAP client
// library, the repository that reads directory entries from it, and the two
// server variants that map their directories' attributes to channel keys.
#pragma once

#include <windows.h>
#include <winldap.h>
#include <winber.h>

#include <string>
#include <vector>

#include "direntry.h"
#include "ldapapi.h"
#include "repository.h"

// Detected kinds of directory.
enum { ST_UNKNOWN = 0, ST_MARLIX_PONTUS = 2, ST_HALVIK = 3, ST_BREMO = 4 };

// The organisational units of the maker's internet domain in the fixed
// search bases, with their trailing comma.
extern const char* const NC_MAKER_UNITS;
// The units in front of them that hold the information-framework elements.
extern const char* const NC_HALVIK_UNITS;
extern const char* const NC_FILTER_EVERYTHING;

// One search's result message, freed with its holder.
class TLdapResult {
 public:
  TLdapResult() : message(0), api(0) {}
  ~TLdapResult() { Free(); }
  void Free();
  LDAPMessage* message;
  const TLdapApi* api;  // the library the message came from

 private:
  TLdapResult(const TLdapResult&) = delete;
  TLdapResult& operator=(const TLdapResult&) = delete;
};

// The values of one attribute of an entry, freed with their holder.
struct TLdapValues {
  TLdapValues(const TLdapApi& api, LDAP* handle, LDAPMessage* entry, const char* name)
      : api(api), values(api.ldap_get_valuesA(handle, entry, const_cast<char*>(name))) {}
  ~TLdapValues() {
    if (values) api.ldap_value_freeA(values);
  }
  const TLdapApi& api;
  char** values;

 private:
  TLdapValues(const TLdapValues&) = delete;
  TLdapValues& operator=(const TLdapValues&) = delete;
};

// The LDAP connection.
class TLdap {
 public:
  explicit TLdap(TLdapLibrary& library);
  virtual ~TLdap();
  virtual int Search(const char* name, int scope, int& index, TDirEntry*& entry, const char* base) = 0;
  virtual int GetAttributes(TDirEntry*& entry, LDAPMessage* ldapEntry, char* dnOut) = 0;
  virtual int CreateLoginAttributes(TDirEntry* entry, const char* name) = 0;
  virtual int GetAttributesForNetworkElement(const char* base, const char* cn, TDirEntry*& entry) = 0;

  // The library's functions: there is no handle, entry or message before
  // a connection was opened through them.
  const TLdapApi& Api() const { return *api; }

  TLdapLibrary& library;
  const TLdapApi* api;  // bound at the first open; null before or without the library
  LDAP* handle;
  LDAPMessage* result;
  BerElement* ber;
  DWORD lastError;  // library code of the last failed call
  DWORD connected;
  DWORD busy;
  DWORD error;
};

class TNWLdap : public TLdap, public TRepository {
 public:
  explicit TNWLdap(LDAPADDR* address, TLdapLibrary& library = NCLdapLibrary());
  ~TNWLdap() override;

  // TRepository
  TNWLdap* AsLdap() override { return this; }
  int Open(const char* host = 0, int port = 0) override;
  int Init() override;
  int SetTimeLimit(DWORD limit) override;
  int IsDisplayed() override { return displayed; }
  int IsBusy() override { return busy; }
  int IsConnected() override { return connected; }
  int HasError() override { return error; }
  void SetConnected(int flag) override { connected = flag; }
  void SetBusy(int flag) override { busy = flag; }
  void SetError(int flag) override { error = flag; }
  struct ldap* GetHandle() override { return handle; }
  int Connect() override;
  int Search(const char* name, int scope, int& index, TDirEntry*& entry, DWORD reserved, const char* base) override;
  void Disconnect() override;

  // TLdap
  int Search(const char* name, int scope, int& index, TDirEntry*& entry, const char* base) override;
  int GetAttributes(TDirEntry*& entry, LDAPMessage* ldapEntry, char* dnOut) override;
  int CreateLoginAttributes(TDirEntry*, const char*) override { return 0; }
  int GetAttributesForNetworkElement(const char*, const char*, TDirEntry*&) override { return 0; }

  // The library's result code; out holds the result message.
  int SearchIn(const char* base, int scope, const char* filter, TLdapResult& out);
  int AddAttributes(TDirEntry* entry, LDAPMessage* ldapEntry);
  int AddNamedAttribute(TDirEntry* entry, LDAPMessage* ldapEntry, const char* name);
  int DetectServerType();
  int GetServerType() const { return serverType; }
  const char* GetSearchBase() const { return address ? address->searchBase : 0; }
  int GetHostPort(char* out, unsigned size) const;
  int GetSettingsEntry(const TAttribute* path, TDirEntry*& entry);

  // The outcome of the bind with message id: -1 library failure, 0 nothing
  // yet, 1 answered (error then holds the bind's result code).
  int PollBind(int messageId, int& error);
  // The entries of a result, sorted by attribute (none: as the server sent
  // them); entries lacking the attribute go last.
  std::vector<LDAPMessage*> Entries(LDAPMessage* message, const char* sortBy = 0);
  // Steps shared by the searches: the entries sorted by cn; false when
  // there is none or the index is past them (then taken modulo their number).
  bool PickEntries(TLdapResult& found, int& index, std::vector<LDAPMessage*>& entries);
  // Reads every entry of a result into entry: the first with GetAttributes
  // when there is no entry yet or replace is set, the others added. The
  // number of entries; firstDn gets the DN of the first.
  int ReadEntries(LDAPMessage* message, TDirEntry*& entry, bool replace, std::string* firstDn = 0);
  // The DN of an entry as a text ("" when it has none).
  std::string DnOf(LDAPMessage* ldapEntry);
  // Text of the last failed call's code, or why the library is missing.
  const char* ErrorText() const;

  LDAPADDR* address;
  char foundBase[REPO_TEXT];
  DWORD serverType;
  DWORD timeLimit;  // as set on the connection, seconds; 0 none

 protected:
  // Appends the acceptable values of an entry's attributes; objectClass
  // values are all skipped when skipClasses is set, else only "top".
  void ReadValues(TAttribute*& list, LDAPMessage* ldapEntry, bool skipClasses, const char* only, bool firstOnly,
                  int* added);
  void NoteError(int code);
  int LibraryError();
  ULONG SearchWithin(std::string& base, int scope, std::string& filter, DWORD ms, TLdapResult& out);
};

// Directories of the information-framework kind.
class TNWLdapWexl : public TNWLdap {
 public:
  explicit TNWLdapWexl(LDAPADDR* address, TLdapLibrary& library = NCLdapLibrary());
  ~TNWLdapWexl() override;
  using TNWLdap::Search;
  int Search(const char* name, int scope, int& index, TDirEntry*& entry, const char* base) override;
  int CreateLoginAttributes(TDirEntry* entry, const char* name) override;
  int GetAttributesForNetworkElement(const char* base, const char* cn, TDirEntry*& entry) override;

  void DetectNetworkElement(const char* base);
  int CreateWexlAttributes(TDirEntry* entry, const char* base);
  void SetWexlAttributes(TDirEntry* element, TDirEntry* entry, TDirEntry* settings, int sarnex40);

  DWORD networkElementFound;
  DWORD detectNetworkElements;
};

// Directories of the operations-support edition with a gateway tree.
class TNWLdapMarlix : public TNWLdapWexl {
 public:
  explicit TNWLdapMarlix(LDAPADDR* address, TLdapLibrary& library = NCLdapLibrary());
  ~TNWLdapMarlix() override;
  using TNWLdap::Search;
  int Search(const char* name, int scope, int& index, TDirEntry*& entry, const char* base) override;
  int GetAttributesForNetworkElement(const char* base, const char* cn, TDirEntry*& entry) override;

  void DetectPontusRoot(const char* base);
  int CreateMarlixAttributes(TDirEntry*& entry, const char* base);
  void SetAttributesForMarlix(TDirEntry* entry, TDirEntry* settings);
  int GetBrowserAttributesForMarlix(TDirEntry*& settings, TDirEntry* entry);

  DWORD pontusRootFound;
  DWORD detectPontusRoot;
};

// A dangerous-commands file value as the directory entry gives it, through
// the shared path rule (ExpandDollarPath).
std::string NCExpandCommandsFile(const char* value);
// A value written into a filter as an assertion value, so that it cannot
// change the filter around it.
std::string NCEscapeFilterValue(const char* value);
// What the trace shows of a value: passwords and login answers are masked.
const char* NCTraceValue(const char* name, const char* value);
// Frees an entry made by a search.
void NCFreeEntry(TDirEntry*& entry);
