// The query and document addresses of the remote document library, built
// from the driver's settings.
#pragma once

#include <string>

struct TRemoteSettings {
  std::string protocol = "http://";
  std::string server;  // host[:port][/path], or a whole address with "://"
  std::string defaultBook;
};

// The library argument for a book: the default book (when longer than four
// characters) for none, a ".qbk" name or a long or raw "x=y" argument as it
// is, a library path without its blanks, else the name with ".qbk".
std::string RemoteLibraryArgument(const char* book, const std::string& defaultBook);

// The address a request opens: the start page without a word.
std::string RemoteRequestUrl(const TRemoteSettings& settings, const char* book, const char* word,
                             const char* faultCode, unsigned category);

// The document address a fetch is cached under.
std::string RemoteKeyUrl(const TRemoteSettings& settings, const char* book);

// What may be handed to the shell: http and https addresses only.
bool IsWebAddress(const std::string& url);

// Host and port to connect to, and the object path of an address.
struct TRemoteTarget {
  std::string host;
  unsigned port = 0;  // 0: the protocol's default
  std::string object;
};
TRemoteTarget RemoteTarget(const std::string& server, const std::string& url);
