// File types of the program's file dialogs: their filter lists (fixed or
// edited by the user), their directories and remembered extensions, and the
// directory settings behind them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum {
  QV_FT_COMMAND = 1,
  QV_FT_SETTINGS_XML = 3,
  QV_FT_TRANSMIT = 5,
  QV_FT_LOG = 6,
  QV_FT_CHANNEL = 7,
  QV_FT_MACRO = 8,
  QV_FT_MESSAGE = 9,
  QV_FT_ANY = 10,
  QV_FT_SCHEDULER = 11,
  QV_FT_SETTING_FILES = 20,
  QV_FT_SYSTEM = 21,
  QV_FT_DESKTOP = 22
};

// Kinds of the user-edited filter lists.
enum { QV_FILTER_COMMAND = 1, QV_FILTER_LOG = 2, QV_FILTER_TRANSMIT = 3, QV_FILTER_XML = 4 };

// Default lists of the user-editable kinds (NUL-separated pairs ended by an
// extra NUL).
extern const char QvFilterListA[];  // command and transmit files
extern const char QvFilterListB[];  // settings XML
extern const char QvFilterListC[];  // log files
// The default list of a user kind (1 to 4), null for another kind.
const char* DefaultFilterListOfKind(int kind);
// Length of a filter list with its final NUL.
int FilterListLength(const char* list);

// The fixed filter list of types 1, 7 to 11 and 20 to 22, else null.
const char* GetFileTypeFilter(int type);
// A new[] copy of the filter list a dialog of the type offers; null for a
// type without one.
char* GetFileDialogFilter(int type);
// A new[] copy of the user list of the kind, else of the default list.
char* GetFilterList(int kind, int* length, const char* defaultList);
int SetFilterList(int kind, const char* list, int size);

// A text that starts with "%NAME%" gets NAME's value in its place, when set
// and when the whole stays below 256 characters.
std::string ExpandLeadingEnvVar(const char* text);

// The directory setting of a kind (1, 2, 3, 5, 6, 7, 9) and the registry
// application path it maps to (0 for a kind without one).
int AppPathKindOfDirKind(int kind);
int SetDirectoryOfKind(const char* directory, int kind, int writeRegistry);
int EnsureDefaultDirectory(const char* directory, int kind);

// How ValidateDirectory asks before it creates a missing directory (IDYES
// creates it) and tells why a text cannot be used.
class TDirQuestions {
 public:
  virtual int AskCreate(HWND window, const char* text) = 0;
  virtual void Tell(HWND window, int helpContext, const char* text) = 0;

 protected:
  ~TDirQuestions() = default;
};
// The user's answers.
TDirQuestions& UserDirQuestions();
// 1 when the text may be used as a directory; asks to create a missing one.
int ValidateDirectory(const char* label, HWND window, const char* text,
                      TDirQuestions& questions = UserDirQuestions());

// The filter dialog's items: "pattern<TAB>description", one per pair.
std::vector<std::string> FilterItemsOfList(const char* list);
// An item from the two fields (pattern up to 12, description up to 31).
std::string FilterItemText(const std::string& pattern, const std::string& description);
// 1 when the item does not begin with the tab and something follows it.
int IsValidFilterItem(const std::string& item);
// The list of the valid items; "Any file (*.*)" when none is left.
std::string FilterListOfItems(const std::vector<std::string>& items);
// What the dialog's OK stores for the kind.
int StoreFilterItems(int kind, const std::vector<std::string>& items);
