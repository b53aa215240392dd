/*
 * Builds and takes apart the addresses of the remote library from the settings and a request's
 * values. A book name is first brought into the form the query needs, then the values are encoded
 * and joined behind the server's base address. The functions hold no state and open no connection;
 * callers test the result with IsWebAddress before using it.
 */
#include "remoteurl.h"

#include <stdio.h>
#include <string.h>

namespace {

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Values from the operator or a channel file must not add query keys or end
// the address: anything but letters, digits and "-_.~" is %-encoded, and a
// blank becomes "+" as the server expects.
std::string EncodeValue(const char* text, const char* keep = "") {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // A null text counts as empty. The bytes are read as unsigned, so that one above 127 gives a
  // valid index into hex: 0xE9 becomes "%E9".
  for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; ++p) {
    unsigned char c = *p;
    if (c == ' ')
      out += '+';
    else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("-_.~", c) ||
             (*keep && strchr(keep, c)))
      out += (char)c;
    else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

const char* SearchType(unsigned category) {
  if (category == 7 || category == 14) return "CatchWord";
  if (category == 13) return "FullText";
  return "Title";
}

const char* KindSuffix(unsigned category) {
  switch (category) {
    case 6: return "&do=opi";
    case 7: return "&do=cod";
    case 8: return "&do=pod";
    case 14: return "&do=19080";
  }
  return "";
}

std::string Base(const TRemoteSettings& settings) {
  // A server text with its own scheme is used alone; the protocol would otherwise stand there
  // twice.
  return Has(settings.server, "://") ? settings.server : settings.protocol + settings.server;
}

void BlanksToPlus(std::string& url) {
  for (char& c : url)
    if (c == ' ') c = '+';
}

}  // namespace

std::string RemoteLibraryArgument(const char* book, const std::string& defaultBook) {
  std::string name = book ? book : "";
  // A default of four characters or fewer, such as a bare ".qbk", counts as no book.
  if (name.empty()) return defaultBook.size() > 4 ? defaultBook : std::string();
  if (Has(name, ".qbk")) return name;
  if (Has(name, "/")) {
    std::string path;
    for (char c : name)
      if (c != ' ') path += c;
    return path;
  }
  // A raw argument with other keys passes unchanged, while "db=MANUAL" goes on to become
  // "db=MANUAL.qbk".
  if (name.size() >= 252 || (Has(name, "=") && !Has(name, "db="))) return name;
  return name + ".qbk";
}

std::string RemoteRequestUrl(const TRemoteSettings& settings, const char* book, const char* word,
                             const char* faultCode, unsigned category) {
  std::string library = RemoteLibraryArgument(book, settings.defaultBook);
  std::string fault;
  if (faultCode && *faultCode) fault = "&ft=" + EncodeValue(std::string(faultCode).substr(0, 252).c_str());
  std::string action = word && *word ? std::string("&ac=searchext&st=") + SearchType(category) + "&pa=" +
                                           EncodeValue(word) + "&SS=Database" + KindSuffix(category)
                                     : std::string("&ac=link");
  std::string url = Base(settings) + "?dt=om";
  if (!library.empty()) {
    // A raw argument keeps its own keys; its other characters are encoded.
    if (Has(library, "="))
      url += "&" + EncodeValue(library.c_str(), "=&/;:,");
    else if (Has(library, "/"))
      url += "&li=" + EncodeValue(library.c_str(), "/:;,");
    else
      url += "&db=" + EncodeValue(library.c_str());
  }
  url += action + fault;
  BlanksToPlus(url);
  return url;
}

// Serves both as the cache key and as the start of the download address, so a change here also
// makes documents already cached unreachable. The book is used as given, without default or
// suffix.
std::string RemoteKeyUrl(const TRemoteSettings& settings, const char* book) {
  std::string url = Base(settings) + "?dt=om&db=" + EncodeValue(book ? book : "", "/:;,");
  BlanksToPlus(url);
  return url;
}

bool IsWebAddress(const std::string& url) {
  return _strnicmp(url.c_str(), "http://", 7) == 0 || _strnicmp(url.c_str(), "https://", 8) == 0;
}

TRemoteTarget RemoteTarget(const std::string& server, const std::string& url) {
  TRemoteTarget target;
  std::string text = server;
  size_t scheme = text.find("://");
  if (scheme != std::string::npos) text = text.substr(scheme + 3);
  size_t end = text.find_first_of(":/");
  target.host = text.substr(0, end);
  if (end != std::string::npos && text[end] == ':') target.port = (unsigned)strtoul(text.c_str() + end + 1, nullptr, 10);
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  size_t slash = url.find('/', start);
  target.object = slash == std::string::npos ? "/" : url.substr(slash);
  return target;
}
