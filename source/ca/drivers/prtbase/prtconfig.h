// The driver configuration text: the channel property PROTOCOL_DATA holds
// items key="value" separated by commas, left once by a channel creator.
#pragma once

#include <string>
#include <vector>

class TBaseChannel;

// Reads the text (size query, then the text, a terminator added). 0 when
// the property is absent.
int ReadChannelConfigText(TBaseChannel& channel, std::string& text);
// Deletes the property, so the text acts only once.
void DeleteChannelConfigText(TBaseChannel& channel);

// Splits at every comma; runs of commas count as one, so no value can
// contain one.
std::vector<std::string> SplitChannelConfigText(const char* text);

// An item key="value" whose key (given with its "=") matches exactly.
// Text: the characters between the quotes into a field of fieldSize bytes;
// refused when they do not fit with the terminator.
bool ConfigTextItem(const std::string& item, const char* key, char* field, int fieldSize);
// Number: one to five decimal digits between the quotes (more where a key's
// range needs them), within the range.
bool ConfigNumberItem(const std::string& item, const char* key, long minimum, long maximum, long* value,
                      size_t maxDigits = 5);
