// The prompts file: Orvel.Prompts.Target[name].<list>.item texts.
#include "prompts.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "pathutil.h"
#include "textutil.h"
#include "xml4.h"

namespace {

// The chosen target element, or null.
XML4::Element* FindTarget(XML4::Element* root, const char* targetName) {
  XML4::Element* first = root->FindElement("Orvel.Prompts.Target");
  for (XML4::Element* element = first; element; element = element->GetNextSibling()) {
    // A target without lists is passed over even when its name matches.
    if (!XML4::EqualNoCase(element->GetName(), "Target") || !element->GetFirstChild()) continue;
    if (XML4::EqualNoCase(element->ReadAttribute("", "name", element), targetName)) return element;
  }
  return nullptr;
}

// The item texts of a list one after another, each ended by a NUL; empty
// when none.
std::string CollectItems(XML4::Element* target, const char* listName) {
  std::string items;
  XML4::Element* list = target->FindElement(listName, target->GetFirstChild());
  if (!list || !list->GetFirstChild()) return items;
  std::vector<char> decoded;
  for (XML4::Element* item = list->GetFirstChild(); item; item = item->GetNextSibling()) {
    if (!XML4::EqualNoCase(item->GetName(), "item")) continue;
    std::string text = item->GetContentCount() ? item->GetContent(0)->GetText() : std::string();
    // "(n)" groups only shrink the text.
    decoded.assign(text.size() + 1, 0);
    DecodeCharCodes(decoded.data(), text.c_str());
    items.append(decoded.data(), strlen(decoded.data()));
    items += '\0';
  }
  return items;
}

char* MultiString(const std::string& items) {
  if (items.empty()) return nullptr;
  char* result = new (std::nothrow) char[items.size() + 1];
  if (!result) return nullptr;
  memcpy(result, items.data(), items.size());
  result[items.size()] = 0;
  return result;
}

}  // namespace

int ReadPromptLists(const char* targetName, const char* const* listNames, int count, const char* fileName,
                    char** lists) {
  if (!lists || count <= 0) return 0;
  for (int i = 0; i < count; ++i) lists[i] = nullptr;
  if (!targetName || !listNames || !fileName || !*fileName) return 0;
  int found = 0;
  try {
    // The file is looked for and parsed once for all the lists.
    char path[MAX_PATH];
    if (!FindSuiteFile(fileName, path, SF_ALL)) return 0;
    std::ifstream file(path);  // text mode: CR LF arrives as one line feed
    if (!file) return 0;
    XML4::Parser parser;
    if (!parser.Parse(file) || !parser.GetRoot()) return 0;
    XML4::Element* target = FindTarget(parser.GetRoot(), targetName);
    if (!target) return 0;
    for (int i = 0; i < count; ++i)
      if (listNames[i] && (lists[i] = MultiString(CollectItems(target, listNames[i])))) ++found;
  } catch (const std::bad_alloc&) {
  }
  return found;
}

char* ReadPromptList(const char* targetName, const char* listName, const char* fileName) {
  char* list = nullptr;
  ReadPromptLists(targetName, &listName, 1, fileName, &list);
  return list;
}

void FreePromptList(char* list) { delete[] list; }
