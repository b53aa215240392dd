// The internet classes over WinInet.
#include "wfinet.h"

BOOL CInternetException::GetErrorMessage(char* text, UINT size) const {
  if (!text || !size) return FALSE;
  text[0] = 0;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                GetModuleHandleA("wininet.dll"), m_dwError, 0, text, size, nullptr);
  if (!length)
    length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, m_dwError, 0, text,
                            size, nullptr);
  // A refused login: the server's own answer says more than the code.
  if (m_dwError == ERROR_INTERNET_EXTENDED_ERROR || !length) {
    DWORD code = 0, left = size;
    if (InternetGetLastResponseInfoA(&code, text, &left) && left) length = left;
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

BOOL CFtpConnection::GetFile(const char* remote, const char* local, BOOL failIfExists, DWORD attributes, DWORD flags,
                             DWORD_PTR context) {
  return m_hConnection && FtpGetFileA(m_hConnection, remote, local, failIfExists, attributes, flags, context);
}

BOOL CFtpConnection::PutFile(const char* local, const char* remote, DWORD flags, DWORD_PTR context) {
  return m_hConnection && FtpPutFileA(m_hConnection, local, remote, flags, context);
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

CFtpConnection* CInternetSession::GetFtpConnection(const char* server, const char* user, const char* password,
                                                   INTERNET_PORT port, BOOL passive) {
  if (!m_hSession) throw new CInternetException(ERROR_INVALID_HANDLE);
  HINTERNET connection = InternetConnectA(m_hSession, server, port, user, password, INTERNET_SERVICE_FTP,
                                          passive ? INTERNET_FLAG_PASSIVE : 0, m_context);
  if (!connection) throw new CInternetException(GetLastError());
  return new CFtpConnection(connection);
}
