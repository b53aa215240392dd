// The internet classes over WinInet.
#include "wfinet.h"

#include <string.h>

// Wraps WinInet handles for a session, an FTP connection and a file search; Close nulls the handle
// it releases, so it can be called again, as the destructors do. GetFtpConnection raises a
// heap-made CInternetException with the error code when it cannot connect, while the transfer and
// directory calls return FALSE. GetErrorMessage turns the code into text from WinInet's messages,
// then the system's, and prefers the server's last answer where the code alone says little.
BOOL CInternetException::GetErrorMessage(char* text, UINT size) const {
  if (!text || !size) return FALSE;
  text[0] = 0;
  // WinInet's error texts are in its own module's message table, so that is searched before the
  // system's.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                GetModuleHandleA("wininet.dll"), m_dwError, 0, text, size, nullptr);
  if (!length)
    length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, m_dwError, 0, text,
                            size, nullptr);
  // A refused login: the server's own answer says more than the code.
  char answer[256];
  if ((m_dwError == ERROR_INTERNET_EXTENDED_ERROR || !length) &&
      CInternetSession::GetLastResponse(answer, sizeof answer)) {
    // Replaces the text formatted above, cut to size - 1 characters.
    lstrcpynA(text, answer, (int)size);
    length = (DWORD)strlen(text);
  }
  // Trailing line ends of the system's texts are not part of the message.
  while (length && (text[length - 1] == '\r' || text[length - 1] == '\n')) text[--length] = 0;
  return length != 0;
}

void CFtpConnection::Close() {
  if (m_hConnection) InternetCloseHandle(m_hConnection);
  m_hConnection = nullptr;
}

BOOL CFtpConnection::SetCurrentDirectory(const char* directory) {
  return m_hConnection && FtpSetCurrentDirectoryA(m_hConnection, directory);
}

BOOL CFtpConnection::GetCurrentDirectory(char* text, DWORD size) const {
  if (!text || !size) return FALSE;
  text[0] = 0;
  DWORD length = size;
  if (!m_hConnection || !FtpGetCurrentDirectoryA(m_hConnection, text, &length)) {
    text[0] = 0;
    return FALSE;
  }
  text[size - 1] = 0;
  return TRUE;
}

BOOL CFtpConnection::GetFile(const char* remote, const char* local, BOOL failIfExists, DWORD attributes, DWORD flags,
                             DWORD_PTR context) {
  return m_hConnection && FtpGetFileA(m_hConnection, remote, local, failIfExists, attributes, flags, context);
}

BOOL CFtpConnection::PutFile(const char* local, const char* remote, DWORD flags, DWORD_PTR context) {
  return m_hConnection && FtpPutFileA(m_hConnection, local, remote, flags, context);
}

BOOL CFtpFileFind::FindFile(const char* name, DWORD flags) {
  Close();
  // Cleared so that GetLength gives 0 after a failed search and not the size of the last file
  // found.
  memset(&m_found, 0, sizeof m_found);
  // The connection is borrowed and must outlive its use here.
  if (!m_pConnection || !(HINTERNET)*m_pConnection) return FALSE;
  m_hFind = FtpFindFirstFileA(*m_pConnection, name, &m_found, flags, 1);
  return m_hFind != nullptr;
}

void CFtpFileFind::Close() {
  if (m_hFind) InternetCloseHandle(m_hFind);
  m_hFind = nullptr;
}

CInternetSession::CInternetSession(const char* agent, DWORD_PTR context, DWORD accessType, const char* proxy,
                                   const char* bypass, DWORD flags)
    : m_context(context) {
  m_hSession = InternetOpenA(agent, accessType, proxy, bypass, flags);
}

void CInternetSession::Close() {
  if (m_hSession) InternetCloseHandle(m_hSession);
  m_hSession = nullptr;
}

BOOL CInternetSession::GetLastResponse(char* text, DWORD size) {
  if (!text || !size) return FALSE;
  text[0] = 0;
  DWORD code = 0, length = size;
  if (!InternetGetLastResponseInfoA(&code, text, &length)) {
    // Too small a buffer: WinInet wrote nothing and asks for more.
    text[0] = 0;
    return FALSE;
  }
  // Keeps the terminator inside the buffer: with a size of 256, a length of 256 puts it at index
  // 255.
  text[length < size ? length : size - 1] = 0;
  return text[0] != 0;
}

CFtpConnection* CInternetSession::GetFtpConnection(const char* server, const char* user, const char* password,
                                                   INTERNET_PORT port, BOOL passive) {
  // The constructor does not report a failed InternetOpen; it shows up here as a null session.
  if (!m_hSession) throw new CInternetException(ERROR_INVALID_HANDLE);
  HINTERNET connection = InternetConnectA(m_hSession, server, port, user, password, INTERNET_SERVICE_FTP,
                                          passive ? INTERNET_FLAG_PASSIVE : 0, m_context);
  // The error is read at once, before another call can replace it.
  if (!connection) throw new CInternetException(GetLastError());
  return new CFtpConnection(connection);
}
