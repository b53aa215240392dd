/*
 * Moves files over FTP and downloads URLs through WinINet. An FtpUrl is used in order: Crack fills
 * its fixed buffers from the URL, Connect opens a session and a connection from those buffers, and
 * Get and Put then transfer between a local file and urlPath until Close releases both handles.
 * DownloadUrl shares none of that state and opens and closes its own session. The remaining
 * functions work on text alone.
 */
#include "ftpurl.h"

#include <string.h>

bool FtpUrl::Crack(const std::string& url) {
  URL_COMPONENTSA parts;
  memset(&parts, 0, sizeof parts);
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = hostName;
  // Each length tells the library how large the buffer beside it is. A part that does not fit
  // makes the call fail, and cracked stays false.
  parts.dwHostNameLength = sizeof hostName;
  parts.lpszUserName = userName;
  parts.dwUserNameLength = sizeof userName;
  parts.lpszPassword = password;
  parts.dwPasswordLength = sizeof password;
  parts.lpszUrlPath = urlPath;
  parts.dwUrlPathLength = sizeof urlPath;
  parts.lpszExtraInfo = extraInfo;
  parts.dwExtraInfoLength = sizeof extraInfo;
  cracked = InternetCrackUrlA(url.c_str(), (DWORD)url.size(), ICU_DECODE, &parts) != 0;
  if (!cracked) return false;
  port = parts.nPort;
  // With the password "a@b" the split can leave "a" as password and "b@host" as host. Cutting at
  // the "@" gives "b", which is joined to the password as "a@b", and "host" remains.
  if (char* at = strchr(hostName, '@')) {
    *at = 0;
    std::string whole = std::string(password) + "@" + hostName;
    // Copied out first because at points into hostName, which is overwritten below.
    std::string host = at + 1;
    lstrcpynA(password, whole.c_str(), sizeof password);
    lstrcpynA(hostName, host.c_str(), sizeof hostName);
  }
  return true;
}

bool FtpUrl::Connect() {
  // Releases the handles of an earlier connection, so Connect can be called again. On failure both
  // handles are null.
  Close();
  session = InternetOpenA("Ftp Class", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!session) return false;
  connection = InternetConnectA(session, hostName, port, userName, password, INTERNET_SERVICE_FTP,
                                INTERNET_FLAG_KEEP_CONNECTION, 0);
  if (connection) return true;
  Close();
  return false;
}

bool FtpUrl::Get(const std::string& localFile) {
  // FALSE lets an existing local file be overwritten, and the reload flag fetches from the server
  // instead of the cache. Without a connection the result is false.
  return connection && FtpGetFileA(connection, urlPath, localFile.c_str(), FALSE, FILE_ATTRIBUTE_NORMAL,
                                   FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_RELOAD, 0);
}

bool FtpUrl::Put(const std::string& localFile) {
  return connection &&
         FtpPutFileA(connection, localFile.c_str(), urlPath, FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_RELOAD, 0);
}

void FtpUrl::Close() {
  // The connection was opened from the session, so it is closed first. Nulling both makes a second
  // call, such as the destructor's, do nothing.
  if (connection) InternetCloseHandle(connection);
  if (session) InternetCloseHandle(session);
  connection = session = nullptr;
}

bool DownloadUrl(const std::string& url, const std::string& file, DWORD* bytes, DWORD disposition) {
  *bytes = 0;
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  // The agent name is the program's file name without directory and extension: "C:\Tools\term.exe"
  // becomes "term".
  std::string agent = program;
  size_t slash = agent.find_last_of("\\/");
  if (slash != std::string::npos) agent.erase(0, slash + 1);
  size_t dot = agent.rfind('.');
  if (dot != std::string::npos) agent.erase(dot);
  HINTERNET session = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!session) return false;
  bool ended = false;
  DWORD error = 0;
  HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
  // An HTTP answer other than success is no data: its error page must not
  // become the file.
  if (request) {
    DWORD status = 0, size = sizeof status;
    // A request without an HTTP status, such as an FTP one, fails this query and is read as it is.
    if (HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
        (status < 200 || status >= 300)) {
      InternetCloseHandle(request);
      request = nullptr;
      error = ERROR_FILE_NOT_FOUND;
    }
  } else {
    error = GetLastError();
  }
  if (request) {
    // The file is opened only once the request has been accepted, so a refused URL leaves an
    // existing file untouched.
    HANDLE out = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
      error = GetLastError();
    } else {
      char block[1024];
      for (;;) {
        DWORD read = 0, written = 0;
        if (!InternetReadFile(request, block, sizeof block, &read)) {
          error = GetLastError();
          break;
        }
        // A successful read of no bytes marks the end of the data. Nothing else sets ended, so a
        // transfer that breaks off returns false although bytes may be above zero.
        if (read == 0) {
          ended = true;
          break;
        }
        if (!WriteFile(out, block, read, &written, nullptr) || written != read) {
          error = GetLastError();
          break;
        }
        *bytes += written;
      }
      CloseHandle(out);
    }
    InternetCloseHandle(request);
  }
  InternetCloseHandle(session);
  SetLastError(error);
  return ended;
}

std::string MaskUrlPasswords(const std::string& text) {
  std::string out = text;
  size_t from = 0;
  for (;;) {
    size_t scheme = out.find("://", from);
    if (scheme == std::string::npos) break;
    size_t start = scheme + 3;
    // The authority ends at the path, or at a blank or quote of the text.
    size_t end = out.find_first_of("/ \t\"'", start);
    if (end == std::string::npos) end = out.size();
    size_t at = out.rfind('@', end == 0 ? 0 : end - 1);
    size_t colon = out.find(':', start);
    if (at != std::string::npos && at >= start && colon != std::string::npos && colon < at) {
      out.replace(colon + 1, at - colon - 1, "***");
      // The replacement can change the length, so the search goes on just behind the "@" of the
      // new text.
      end = colon + 1 + 3 + 1;
    }
    from = end;
  }
  return out;
}

bool IsUrl(const std::string& text) {
  for (const char* scheme : {"http:", "ftp:", "gopher:", "https:"})
    if (text.find(scheme) != std::string::npos) return true;
  return false;
}
