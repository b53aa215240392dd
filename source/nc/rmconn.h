// The resource-manager repository: a COM server of the installation that
// knows the network elements as a tree of numbered nodes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "repository.h"
#include "rmserver.h"

#include <oleauto.h>

class TChannel;

// An owned BSTR.
struct TBstr {
  BSTR text = 0;
  TBstr() {}
  ~TBstr() { SysFreeString(text); }
  TBstr(const TBstr&) = delete;
  TBstr& operator=(const TBstr&) = delete;
};

// A BSTR of a multibyte text; none when it holds an invalid character
// (invalid set) or memory runs out.
BSTR ToBstr(const char* text, bool& invalid);

// GetChannelByNeName flags: one attempt only.
enum { RM_SINGLE_ATTEMPT = 4 };

class RMConnection : public TRepository {
 public:
  explicit RMConnection(const LDAPADDR& address);
  ~RMConnection() override;

  // TRepository
  RMConnection* AsResourceManager() override { return this; }
  int Init() override { return 1; }
  int IsDisplayed() override { return displayed; }
  int IsBusy() override { return busy; }
  int IsConnected() override { return connected; }
  int HasError() override { return error; }
  void SetConnected(int flag) override { connected = flag; }
  void SetBusy(int flag) override { busy = flag; }
  void SetError(int flag) override { error = flag; }
  // Starts the connection test thread: 0, or -1 when it cannot start.
  int Connect() override;
  // The next node matching name after node index (the cursor).
  int Search(const char* name, int scope, int& index, TDirEntry*& entry, DWORD reserved, const char* base) override;
  void Disconnect() override;

  // The calling thread's interface pointer, made once the test succeeded;
  // none otherwise (and a test is started unless one runs).
  INCResourceManager* GetObject();
  bool GetChildNodes(LONG node, std::vector<LONG>& children);
  bool GetNodeInfo(LONG node, std::wstring& info);
  // The node information as a multibyte text of at most 2047 characters.
  bool GetNodeName(LONG node, std::string& name);
  bool GetProperties(LONG node, std::wstring& pairs);
  // 256 on failure, 257 for the root.
  LONG GetStatus(LONG node);
  int IsNetwork(LONG node) { return (GetStatus(node) & RM_STATUS_NETWORK) != 0; }
  int HasChildren(LONG node) { return (GetStatus(node) & RM_STATUS_CHILDREN) != 0; }
  // 1 with the parent; 0 for the root or on failure (parent then -1).
  int GetParentId(LONG node, LONG* parent);
  int Depth(LONG node);
  int GetEntry(TDirEntry* entry, LONG node);
  int SearchNext(const char* name, int& cursor, TDirEntry*& entry);
  int GetChannelByNeName(TChannel* channel, const char* name, unsigned flags);

  std::string GetErrorText();
  const char* ProgId() const { return progId.c_str(); }
  int IsVerified() const { return verified; }

 private:
  static DWORD WINAPI TestThread(void* self);
  int TestConnection();
  INCResourceManager* CreateInstance(const CLSID& classId);
  void ReleaseObject();
  // Error texts: plain, with the system's text for code, with the COM text.
  void SetErrorText(const char* text, int flag = 1);
  void SetSystemErrorText(const char* text, DWORD code);
  void SetComErrorText(const char* text, HRESULT result);
  bool CallFailed(const char* text, HRESULT result);
  bool MakeBstr(TBstr& out, const char* text, const char* invalidText, const char* memoryText);
  typedef HRESULT(STDMETHODCALLTYPE INCResourceManager::*TTextCall)(LONG node, BSTR* text);
  bool CallForText(TTextCall call, LONG node, const char* failure, std::wstring& text);

  volatile LONG connected;
  volatile LONG busy;
  volatile LONG error;
  DWORD objectSlot;
  volatile LONG verified;
  std::string progId;
  std::string errorText;
  CRITICAL_SECTION textLock;
  HANDLE testThread;
  CLSID classId;

  RMConnection(const RMConnection&) = delete;
  RMConnection& operator=(const RMConnection&) = delete;
};
