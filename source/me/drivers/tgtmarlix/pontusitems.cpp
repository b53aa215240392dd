// The element's directory data and the gateway's private network.
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "brevolib.h"
#include "pontus.h"
#include "regutil.h"
#include "textutil.h"

namespace {

// Picks values out of the element's comma-separated directory text and tells whether the local
// host belongs to the configured private network. PluginItem cuts the text into items and compares
// their keys. OnPrivateNetwork takes the first two address bytes from the registry and looks for
// them among the host's addresses; without a valid setting it answers false before Winsock is
// started.
std::string TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The 16-bit prefix "a.b" of the setting, false when there is none.
bool PrivatePrefix(unsigned& a, unsigned& b) {
  char text[32];
  if (!RegReadValue(HKEY_CURRENT_USER, NAMESERVICE_KEY, "PrivateNetPrefix", text, sizeof text)) return false;
  char extra;
  // The extra %c catches trailing text: "10.20" converts two fields and passes, "10.20.3" converts
  // three and is refused.
  return sscanf(text, "%u.%u%c", &a, &b, &extra) == 2 && a <= 255 && b <= 255;
}

bool AddressIn(const hostent* host, unsigned a, unsigned b) {
  if (!host || host->h_addrtype != AF_INET || host->h_length != 4) return false;
  for (char** address = host->h_addr_list; *address; ++address) {
    const unsigned char* bytes = (const unsigned char*)*address;
    if (bytes[0] == a && bytes[1] == b) return true;
  }
  return false;
}

}  // namespace

bool PluginItem(const std::string& items, const char* key, std::string& value) {
  bool found = false;
  size_t start = 0;
  // An empty text still gets one pass; the loop ends once start is size() + 1.
  while (start <= items.size()) {
    // One item: up to a comma outside quotes.
    size_t end = start;
    bool quoted = false;
    for (; end < items.size(); ++end) {
      if (items[end] == '"') quoted = !quoted;
      else if (items[end] == ',' && !quoted) break;
    }
    std::string item = items.substr(start, end - start);
    size_t equals = item.find('=');
    if (equals != std::string::npos) {
      std::string name = TrimBlanks(item.substr(0, equals));
      if (!name.empty() && _strnicmp(name.c_str(), key, name.size()) == 0) {
        value = TrimBlanks(item.substr(equals + 1));
        if (!value.empty() && value.front() == '"') value.erase(0, 1);
        // For key="A,B" the quoted comma did not end the item, and A,B is what remains.
        if (!value.empty() && value.back() == '"') value.pop_back();
        found = true;
      }
    }
    start = end + 1;
  }
  return found;
}

bool OnPrivateNetwork() {
  unsigned a, b;
  if (!PrivatePrefix(a, b)) return false;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  const hostent* host = gethostbyname("localhost");
  bool inside = AddressIn(host, a, b);
  // The name that "localhost" reports may have addresses of its own.
  if (!inside && host && host->h_name && *host->h_name) {
    // Copied because the next gethostbyname reuses the storage that h_name points into.
    std::string name = host->h_name;
    inside = AddressIn(gethostbyname(name.c_str()), a, b);
  }
  WSACleanup();
  return inside;
}
