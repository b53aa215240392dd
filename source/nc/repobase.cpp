// What every repository shares: the base class with the defaults of the
// kinds that lack a call, its login, and the server record. Kept apart from
// the repository set so that a test of one repository kind links it alone.
#include <string.h>

#include "repository.h"

void RepoCopyText(char* to, const char* from) { lstrcpynA(to, from ? from : "", REPO_TEXT); }

LDAPADDR::LDAPADDR(const char* host, const char* port, const char* searchBase, const char* directory) {
  RepoCopyText(this->host, host);
  RepoCopyText(this->port, port);
  RepoCopyText(this->searchBase, searchBase);
  RepoCopyText(this->directory, directory);
}

// ------------------------------------------------------------- TRepository

TRepository::TRepository() : displayed(0) { userName[0] = password[0] = 0; }

TRepository::~TRepository() { ClearLogin(); }

TNWLdap* TRepository::AsLdap() { return 0; }
TDir* TRepository::AsDir() { return 0; }
RMConnection* TRepository::AsResourceManager() { return 0; }
int TRepository::IsServer(const char*, const char*) { return 0; }
int TRepository::Open(const char*, int) { return 0; }
int TRepository::Init() { return 1; }
int TRepository::SetTimeLimit(DWORD) { return 0; }
int TRepository::Reserved() { return 0; }
int TRepository::IsDisplayed() { return 0; }
int TRepository::IsBusy() { return 0; }
int TRepository::IsConnected() { return 0; }
int TRepository::HasError() { return 0; }
void TRepository::SetConnected(int) {}
void TRepository::SetBusy(int) {}
void TRepository::SetError(int) {}
struct ldap* TRepository::GetHandle() { return 0; }
int TRepository::Connect() { return REPO_IDLE; }
int TRepository::Search(const char*, int, int&, TDirEntry*&, DWORD, const char*) { return 0; }
void TRepository::Disconnect() {}

void TRepository::SetLogin(const char* user, const char* secret) {
  ClearLogin();
  RepoCopyText(userName, user);
  RepoCopyText(password, secret);
}

void TRepository::ClearLogin() {
  SecureZeroMemory(userName, sizeof userName);
  SecureZeroMemory(password, sizeof password);
}
