// Small pieces the string, list and parse commands share.
#pragma once

#include <string>
#include <vector>

#include "store.h"

// Nothing but blanks or a comment is left.
bool LineEnds(const char* text);
// The word up to a blank, a tab or "!".
std::string WordAt(const char* text, const char** end);
// A name as the messages show it: NAME or NAME[i].
std::string Shown(const std::string& name, int index);
// The texts of a list: element i for i from 0 to Count - 1.
std::vector<std::string> ListItems(const TVar* list);
// Rebuilds the list from texts, each element typed again.
void SetList(TVar* list, const std::vector<std::string>& texts);
// Text and integer of a count or position written as a number.
void SetNumberAt(TVar* list, int index, long value);
// Position of the last " WORD " in text, case ignored; npos when none.
size_t FindLastWord(const std::string& text, const char* word);
