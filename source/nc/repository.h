// Repositories in which channels are found: directory servers over LDAP,
// local folders of channel files and the resource manager. Their common
// interface, the server record and the per-process set with its connection
// states and connect polling.
#pragma once

#include <windows.h>

struct TDirEntry;
class TNWLdap;
class TDir;
class RMConnection;
struct ldap;  // the LDAP client library's connection

enum { REPO_MAX = 256, REPO_TEXT = 2048 };

// Connection states kept per repository by TRepositories; a state >= 1
// other than REPO_CONNECTED while a bind is pending is its message id.
enum {
  REPO_IDLE = -79773,   // nothing pending; also Connect of kinds without a connection
  REPO_FAILED = -1,
  REPO_CONNECTING = 0,  // the resource manager's connection test runs
  REPO_CONNECTED = 1,
};

// LDAP search scopes as Search takes them.
enum { REPO_SCOPE_BASE = 0, REPO_SCOPE_ONELEVEL = 1, REPO_SCOPE_SUBTREE = 2 };

// Copies a text (null: empty) into a REPO_TEXT field, cut to fit.
void RepoCopyText(char* to, const char* from);

// One directory server definition. For a resource manager host is the
// ProgID of its COM class and port "COM"; for a local folder only
// directory is set. Texts are cut to 2047 characters.
struct LDAPADDR {
  char host[REPO_TEXT];
  char port[REPO_TEXT];
  char searchBase[REPO_TEXT];
  char directory[REPO_TEXT];

  LDAPADDR(const char* host, const char* port, const char* searchBase, const char* directory = 0);
  // The current user's default server: the unnamed values of the kit's
  // Network\Server, Network\Port and Network\SearchBase keys.
  enum TUserDefault { USER_DEFAULT };
  explicit LDAPADDR(TUserDefault);
};

// Base of every repository; the slot order of the virtual operations is
// fixed. The base answers as a repository without a connection.
class TRepository {
 public:
  TRepository();
  virtual ~TRepository();                                   // 0
  virtual TNWLdap* AsLdap();                                // 1
  virtual TDir* AsDir();                                    // 2
  virtual RMConnection* AsResourceManager();                // 3
  virtual int IsServer(const char* host, const char* port); // 4
  virtual int Open(const char* host, int port);             // 5
  virtual int Init();                                       // 6
  virtual int SetTimeLimit(DWORD limit);                    // 7
  virtual int Reserved();                                   // 8
  virtual int IsDisplayed();                                // 9
  virtual int IsBusy();                                     // 10
  virtual int IsConnected();                                // 11
  virtual int HasError();                                   // 12
  virtual void SetConnected(int flag);                      // 13
  virtual void SetBusy(int flag);                           // 14
  virtual void SetError(int flag);                          // 15
  virtual struct ldap* GetHandle();                         // 16
  virtual int Connect();                                    // 17
  // index: which match is wanted, from 0; what it holds afterwards depends
  // on the kind. entry receives a new TDirEntry (the caller frees it).
  // 1 when an entry was produced.
  virtual int Search(const char* name, int scope, int& index, TDirEntry*& entry, DWORD reserved,
                     const char* base);                     // 18
  virtual void Disconnect();                                // 19

  // Login credentials of channels generated from this repository. The
  // password lives only here: it is wiped when replaced or destroyed and
  // never traced.
  void SetLogin(const char* user, const char* password);
  void ClearLogin();

  char userName[REPO_TEXT];
  char password[REPO_TEXT];
  DWORD displayed;

 private:
  TRepository(const TRepository&) = delete;
  TRepository& operator=(const TRepository&) = delete;
};

// The repositories of the process, built from nc.cnf beside the module or
// else from the registry list of directory servers.
class TRepositories {
 public:
  TRepositories();
  ~TRepositories();

  int InitAll();
  int StartConnect();
  int NeedsPolling();
  int Poll();
  int MarkStopping();
  int DisconnectFromCurrent();
  int DeleteAll();
  TNWLdap* FindServer(const char* host, const char* port);
  int AddServer(const char* host, const char* port, const char* base);
  int SearchAll(const char* name, int scope, int& index, TDirEntry*& entry, const char* base);
  TNWLdap* GetLdap(int i);
  TDir* GetDir(int i);
  RMConnection* GetResourceManager(int i);
  TNWLdap* GetCurrentLdap() { return GetLdap(current); }
  TDir* GetCurrentDir() { return GetDir(current); }
  RMConnection* GetCurrentResourceManager() { return GetResourceManager(current); }
  int HasLdap();
  // The Find* read the states without the status lock: callers hold it.
  int FindFailed(int& state);
  int FindConnected();
  int FindConnecting();
  void ResetState(int i);
  int SetState(TRepository* repository, int state);

  // Appends a repository made elsewhere with state idle; false when full.
  bool Append(TRepository* repository);

  int count;
  TRepository* items[REPO_MAX];
  int states[REPO_MAX];
  int current;
  int hasResourceManager;

 private:
  void Build();
  void CreateFor(LDAPADDR& record, bool& stop);
  TRepositories(const TRepositories&) = delete;
  TRepositories& operator=(const TRepositories&) = delete;
};

// ----------------------------------------------------- module-wide state

// The repository status lock and the connect lock (made at library attach).
CRITICAL_SECTION& NCStatusLock();
CRITICAL_SECTION& NCConnectLock();

// The process's repositories while a client is registered, else none.
TRepositories* NCRepositories();

// LDAP time limit handed to every connection (0: none).
DWORD NCLdapTimeLimit();
void NCSetLdapTimeLimit(DWORD limit);

// 1 after a poll found every LDAP repository settled; 0 after AddServer.
int NCAllSettled();

// The directory client library marker: while it exists LDAP repositories
// are polled.
bool NCDirectoryClientPresent();
// Made by the first client, dropped by the last; false when it could not be
// made.
bool NCMakeDirectoryClientMarker();
void NCDropDirectoryClientMarker();

// First NCStartup: marker, repositories, InitAll and the connect thread;
// false (module error set) when the repositories cannot be made.
bool NCStartRepositories();
// Last NCShutDown: stops the connect thread and deletes the repositories.
void NCStopRepositories();
// Whether the connect thread or the add-server poll thread runs.
bool NCConnectThreadRunning();

// ------------------------------------------ kinds made in their own files
//
// The local folder repository, the resource manager and the reader of
// nc.cnf live in their own files, which register their makers here while
// the library loads (a static object's constructor). Without a maker the
// kind is not created and nc.cnf counts as missing.

// Reads nc.cnf at path into up to maxRecords new LDAPADDR records (owned by
// the caller) and the time limit (0: none). -1 when the file cannot be
// opened for reading; 0 when reading stopped on an allocation failure
// (after its own message box; records read so far are still used); else 1.
typedef int (*TReadDirectoryFile)(const char* path, LDAPADDR** records, int maxRecords, int* count,
                                  DWORD* timeLimit);
// Null when the object cannot be allocated.
typedef TRepository* (*TNewDirRepository)(const char* directory);
typedef TRepository* (*TNewResourceManager)(const LDAPADDR& address);

void NCRegisterDirectoryFileReader(TReadDirectoryFile reader);
void NCRegisterDirRepository(TNewDirRepository maker);
void NCRegisterResourceManager(TNewResourceManager maker);
