// Reading and taking apart the driver configuration text.
#include "prtconfig.h"

#include <string.h>

#include "cfgvault.h"  // GUID_NC_PROTOCOL_DATA
#include "prtbase.h"
#include "textutil.h"

// Turns the channel's configuration property into checked values. The text is fetched in two
// calls, one for the size and one for the bytes, then split into items, each of which is tested
// against a key. The item functions store a result only after their checks pass, so a refused item
// leaves the caller's field unchanged. Reading does not delete the property.
int ReadChannelConfigText(TBaseChannel& channel, std::string& text) {
  text.clear();
  unsigned size = channel.GetData(GUID_NC_PROTOCOL_DATA, 0, 0, 0);
  if (!size) return 0;
  std::vector<char> data(size + 1, 0);
  unsigned got = channel.GetData(GUID_NC_PROTOCOL_DATA, 0, data.data(), size);
  if (!got) return 0;
  // Keeps the terminator inside the size + 1 bytes if the second call reports more than the first.
  if (got > size) got = size;
  data[got] = 0;
  text = data.data();
  return 1;
}

void DeleteChannelConfigText(TBaseChannel& channel) { channel.SetData(GUID_NC_PROTOCOL_DATA, 0, 0, 0); }

std::vector<std::string> SplitChannelConfigText(const char* text) {
  std::vector<std::string> items;
  if (!text || !*text) return items;
  std::vector<char> item(strlen(text) + 1);
  for (int n = 0; GetToken(item.data(), text, ",", n, 0); ++n) items.push_back(item.data());
  return items;
}

namespace {

// The value between the quotes after the key; false when the key differs or
// the quotes are missing. Blanks after the closing quote are allowed.
bool QuotedValue(const std::string& item, const char* key, std::string& value) {
  size_t keyLength = strlen(key);
  if (item.compare(0, keyLength, key) != 0) return false;
  size_t open = keyLength;
  if (open >= item.size() || item[open] != '"') return false;
  size_t close = item.find('"', open + 1);
  if (close == std::string::npos) return false;
  for (size_t i = close + 1; i < item.size(); ++i)
    if (item[i] != ' ' && item[i] != '\t') return false;
  // With the key size= and the item size="80", open is 5 and close is 8, so two characters are
  // taken from index 6.
  value = item.substr(open + 1, close - open - 1);
  return true;
}

}  // namespace

bool ConfigTextItem(const std::string& item, const char* key, char* field, int fieldSize) {
  std::string value;
  // The terminator needs a byte too: a field of 8 takes at most 7 characters.
  if (!QuotedValue(item, key, value) || fieldSize <= 0 || (int)value.size() >= fieldSize) return false;
  memcpy(field, value.c_str(), value.size() + 1);
  return true;
}

bool ConfigNumberItem(const std::string& item, const char* key, long minimum, long maximum, long* value,
                      size_t maxDigits) {
  std::string digits;
  // Limiting the digits first keeps the sum below small: five digits reach at most 99999.
  if (!QuotedValue(item, key, digits) || digits.empty() || digits.size() > maxDigits) return false;
  long number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < minimum || number > maximum) return false;
  *value = number;
  return true;
}
