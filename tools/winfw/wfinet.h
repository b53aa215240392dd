// The class library's internet classes over WinInet: a session, the FTP
// connection it opens and the exception a refused connection raises. Only
// what the tools use: connect, the current directory, binary get and put,
// a listed file's size and the server's last answer.
#pragma once

#include <windows.h>

#include <wininet.h>

#include "wfstring.h"

class CInternetException {
 public:
  explicit CInternetException(DWORD error) : m_dwError(error) {}
  virtual ~CInternetException() {}
  // The system's text for the error; FALSE when it has none.
  BOOL GetErrorMessage(char* text, UINT size) const;
  // Raised exceptions are made on the heap: the catcher deletes them.
  void Delete() { delete this; }

  DWORD m_dwError;
};

class CFtpConnection {
 public:
  // Owns the connection handle.
  explicit CFtpConnection(HINTERNET connection) : m_hConnection(connection) {}
  virtual ~CFtpConnection() { Close(); }
  void Close();
  BOOL SetCurrentDirectory(const char* directory);
  // The server's current directory into text (size bytes, NUL-terminated);
  // FALSE when the server gave none.
  BOOL GetCurrentDirectory(char* text, DWORD size) const;
  BOOL GetFile(const char* remote, const char* local, BOOL failIfExists = TRUE,
               DWORD attributes = FILE_ATTRIBUTE_NORMAL, DWORD flags = FTP_TRANSFER_TYPE_BINARY,
               DWORD_PTR context = 1);
  BOOL PutFile(const char* local, const char* remote, DWORD flags = FTP_TRANSFER_TYPE_BINARY,
               DWORD_PTR context = 1);
  operator HINTERNET() const { return m_hConnection; }

 private:
  HINTERNET m_hConnection;
};

// The listing of a name on an FTP connection, one search at a time: the
// connection takes no other command while it is open.
class CFtpFileFind {
 public:
  explicit CFtpFileFind(CFtpConnection* connection) : m_pConnection(connection) {}
  virtual ~CFtpFileFind() { Close(); }
  // The first entry the server lists for the name; FALSE when it lists none.
  BOOL FindFile(const char* name, DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE);
  ULONGLONG GetLength() const { return ((ULONGLONG)m_found.nFileSizeHigh << 32) | m_found.nFileSizeLow; }
  void Close();

 private:
  CFtpConnection* m_pConnection;
  HINTERNET m_hFind = nullptr;
  WIN32_FIND_DATAA m_found = {};
};

class CInternetSession {
 public:
  CInternetSession(const char* agent = nullptr, DWORD_PTR context = 1,
                   DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG, const char* proxy = nullptr,
                   const char* bypass = nullptr, DWORD flags = 0);
  virtual ~CInternetSession() { Close(); }
  // Status reports, when a derived class enables them (none does here).
  virtual void OnStatusCallback(DWORD_PTR context, DWORD status, void* information, DWORD length) {}
  void Close();
  // The server's last answer on this thread (its lines as WinInet keeps
  // them) into text, NUL-terminated; FALSE when there is none.
  static BOOL GetLastResponse(char* text, DWORD size);
  // A new connection the caller owns; raises a CInternetException* when
  // the server cannot be reached or refuses the login.
  CFtpConnection* GetFtpConnection(const char* server, const char* user = nullptr, const char* password = nullptr,
                                   INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER, BOOL passive = FALSE);
  operator HINTERNET() const { return m_hSession; }

 private:
  HINTERNET m_hSession;
  DWORD_PTR m_context;
};
