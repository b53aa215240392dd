// The monitor's DDE client conversation.
#include "qvdde.h"

#include <string.h>

namespace {

// DDEML demands a callback even here, where every transaction is synchronous and its result comes
// straight from DdeClientTransaction.
HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_CONNECT) return (HDDEDATA)1;
  if (type == XTYP_POKE) return (HDDEDATA)DDE_FACK;
  return nullptr;
}

}  // namespace

DDETransaction::~DDETransaction() { Release(); }

int DDETransaction::Initialize(const char* server, const char* topic) {
  if (DdeInitializeA(&instance, Callback, APPCLASS_STANDARD | APPCMD_CLIENTONLY | CBF_FAIL_ALLSVRXACTIONS |
                                                CBF_SKIP_ALLNOTIFICATIONS, 0) != DMLERR_NO_ERROR) {
    // A zero instance is what the other methods test to know that DDEML is not available.
    instance = 0;
    return 0;
  }
  service = MakeString(server);
  topicName = MakeString(topic);
  return service && topicName;
}

// A failed attempt leaves the conversation null, so it can be repeated, for instance after
// StartServer.
int DDETransaction::Connect() {
  if (!instance) return 0;
  conversation = DdeConnect(instance, service, topicName, nullptr);
  return conversation != nullptr;
}

int DDETransaction::Disconnect() {
  if (!conversation) return 0;
  int done = DdeDisconnect(conversation) != 0;
  conversation = nullptr;
  return done;
}

// The conversation and strings belong to the instance, so they go before it is uninitialised.
// Everything is zeroed, so the destructor can run this again after an explicit call. The
// server-started mark survives.
void DDETransaction::Release() {
  if (conversation) Disconnect();
  FreeString(service);
  FreeString(topicName);
  service = topicName = nullptr;
  if (instance) DdeUninitialize(instance);
  instance = 0;
}

// Reading the code also resets it in DDEML, so a second call in a row reports no error.
int DDETransaction::LastError() { return instance ? (int)DdeGetLastError(instance) : DMLERR_DLL_NOT_INITIALIZED; }

HSZ DDETransaction::MakeString(const char* text) {
  return instance ? DdeCreateStringHandleA(instance, text ? text : "", CP_WINANSI) : nullptr;
}

void DDETransaction::FreeString(HSZ handle) {
  if (instance && handle) DdeFreeStringHandle(instance, handle);
}

int DDETransaction::PokeHandle(HSZ item, const char* data, int length) {
  if (!conversation) return 0;
  // The block is always 64 bytes: a longer text is cut to 63 characters
  // and its zero, so the server never reads past what was sent.
  BYTE block[64] = {};
  if (length > 63) length = 63;
  // With a length of zero or less, data is not read and the block goes out as all zeros.
  if (length > 0) memcpy(block, data, length);
  HDDEDATA handle = DdeCreateDataHandle(instance, block, sizeof block, 0, item, CF_TEXT, HDATA_APPOWNED);
  if (!handle) return 0;
  DWORD result = 0;
  // A length of -1 tells DDEML that the first argument is a data handle, not a buffer.
  // HDATA_APPOWNED keeps that handle ours after the transaction, so it is freed here whether or
  // not the poke succeeded.
  HDDEDATA done = DdeClientTransaction((LPBYTE)handle, (DWORD)-1, conversation, item, CF_TEXT, XTYP_POKE, 1000, &result);
  DdeFreeDataHandle(handle);
  if (!done) return 0;
  DdeAbandonTransaction(instance, conversation, result);
  return 1;
}

int DDETransaction::Poke(const char* item, const char* data, int length) {
  HSZ name = MakeString(item);
  if (!name) return 0;
  int done = PokeHandle(name, data, length);
  FreeString(name);
  return done;
}

int DDETransaction::StartServer(const char* commandLine) {
  if (serverStarted || !commandLine) return 0;
  // Marked before the attempt, so a failed start is not retried either.
  serverStarted = 1;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWMINNOACTIVE;
  PROCESS_INFORMATION process = {};
  char line[1024];
  lstrcpynA(line, commandLine, sizeof line);
  if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 0;
  // Closing the handles does not end the program. Nothing waits for it, so 1 means only that the
  // process was created, and a Connect straight afterwards may still fail.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}

// DDEML runs a message loop while it waits, so the application's windows can receive messages
// during this call.
int DDETransaction::Execute(const char* text) {
  if (!conversation || !text) return 0;
  DWORD result = 0;
  return DdeClientTransaction((LPBYTE)text, (DWORD)strlen(text) + 1, conversation, nullptr, 0, XTYP_EXECUTE, 10000,
                              &result) != nullptr;
}
