// Files fetched and stored by URL through the system's internet client
// library: an FTP connection made from a URL, and a download of any URL
// the library supports.
#pragma once

#include <windows.h>

#include <wininet.h>

#include <string>

class FtpUrl {
 public:
  FtpUrl() = default;
  FtpUrl(const FtpUrl&) = delete;
  FtpUrl& operator=(const FtpUrl&) = delete;
  ~FtpUrl() { Close(); }

  // Splits the URL, escapes decoded. A password may hold "@": what the
  // split left of it in the host name goes back to the password.
  bool Crack(const std::string& url);
  bool Connect();
  bool Get(const std::string& localFile);
  bool Put(const std::string& localFile);
  void Close();

  char hostName[260] = "";
  char userName[260] = "";
  char password[260] = "";
  char urlPath[1024] = "";
  char extraInfo[1024] = "";
  INTERNET_PORT port = 0;
  bool cracked = false;
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
};

// Copies what the URL gives into the file, created with the disposition;
// bytes counts what was written. The system error of a failure survives
// the closing of the handles.
bool DownloadUrl(const std::string& url, const std::string& file, DWORD* bytes, DWORD disposition);

// The text with the password of every URL in it shown as "***", for
// messages.
std::string MaskUrlPasswords(const std::string& text);

// Whether the text names a URL the download understands.
bool IsUrl(const std::string& text);
