// The Target, Password and Failure pages that the module adds to a
// channel's property sheet: the target type with its keys, prompts and
// translation file, the password prompts and the login-failure texts. The
// pages work on a driver of their own for the chosen type and pass the
// changes on to the channel when it is open in the module.
#include <windows.h>

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "mmlint.h"
#include "target.h"
#include "trglib.h"
#include "pxhelp.h"

namespace {

// Channel property that holds the name of the translation file as a terminated string.
// FillTranslations reads it, and ApplyTranslation writes it only on a real change.
NC_GUID(kTranslationGuid, 0xC5AFB2C0, 0x9870, 0x11D1, 0xB9, 0xCB, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);

// The text limit holds for the edit fields and for TrgPrintable. The translation name size of 260
// counts the terminator, so a name has at most 259 characters.
enum { PROMPT_TEXT_MAX = 2047, MAX_PROMPTS = 64, TRANSLATION_NAME = 260 };
// Decides what Apply does with the lists: nothing, store the edited ones, or set all four absent.
// FetchLists also asks the driver for its default lists while the state is CHANGE_DEFAULTS. The
// latest change wins, so an edit after a reset counts as an edit.
enum { CHANGE_NONE = 0, CHANGE_EDITED = 1, CHANGE_DEFAULTS = 2 };
// Indexes of `pages`. The help context is also built from them by adding the index to
// IDD_TARGET_PAGE, so this order must match the template numbers: 768 + 2 gives 770 for Failure.
enum { PAGE_TARGET = 0, PAGE_PASSWORD = 1, PAGE_FAILURE = 2, PAGE_COUNT = 3 };
// Item data in the prompt box. Two lists of the target share that one box, and the mark tells
// ListOf which of them an entry goes back to.
enum { MARK_PROMPT = 0, MARK_SUBCOMMAND = 1 };

// Entry of the translation box that stands for no file. ApplyTranslation turns it back into an
// empty name.
const char kNone[] = "None";
// The sheet's window holds the state its three pages share.
const char kStateProp[] = "MmlPageState";

// The controls of the Password and Failure pages.
struct TListPage {
  int page;
  int list;
  int box, text, add, remove, defaults;
};
// The page procedures pick their row by position, 0 for Password and 1 for Failure, so the order
// is fixed.
const TListPage kListPages[] = {
    {PAGE_PASSWORD, TRG_LIST_PASSWORD, IDC_PASSWORD_LIST, IDC_PASSWORD_TEXT, IDC_PASSWORD_ADD, IDC_PASSWORD_DELETE,
     IDC_PASSWORD_DEFAULTS},
    {PAGE_FAILURE, TRG_LIST_LOGIN_FAILURE, IDC_FAILURE_LIST, IDC_FAILURE_TEXT, IDC_FAILURE_ADD, IDC_FAILURE_DELETE,
     IDC_FAILURE_DEFAULTS},
};

// One selectable type. A driver with several types gives several of these with the same path, and
// `index` is the type's number inside that driver. The position in `types` serves as the item data
// of the type box.
struct TPageType {
  std::string path;
  std::string name;
  int index;
};

// Returns a pointer into `path` itself, so it lives no longer than the argument. A path without a
// separator comes back whole, and one that ends in a separator gives an empty text.
const char* FilePart(const char* path) {
  const char* part = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
  return part;
}

// The buffer has one byte more than the reported length for the terminator. Returning through
// c_str() drops that byte, so it never becomes part of the text. An invalid item gives an empty
// text.
std::string ItemText(HWND dialog, int box, int item) {
  LRESULT length = SendDlgItemMessageA(dialog, box, LB_GETTEXTLEN, (WPARAM)item, 0);
  if (length == LB_ERR) return std::string();
  std::string text((size_t)length + 1, '\0');
  SendDlgItemMessageA(dialog, box, LB_GETTEXT, (WPARAM)item, (LPARAM)&text[0]);
  return text.c_str();
}

// The reported length may be larger than the text really is, so the result is cut at the first NUL
// and not at that length.
std::string WindowText(HWND window) {
  int length = GetWindowTextLengthA(window);
  std::string text((size_t)length + 1, '\0');
  GetWindowTextA(window, &text[0], length + 1);
  return text.c_str();
}

int ItemCount(HWND dialog, int box) { return (int)SendDlgItemMessageA(dialog, box, LB_GETCOUNT, 0, 0); }
// Negative when nothing is selected; the callers test for that.
int Selection(HWND dialog, int box) { return (int)SendDlgItemMessageA(dialog, box, LB_GETCURSEL, 0, 0); }

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// Adds each text of a MultiString in printable form, with its mark.
void AddTexts(HWND dialog, int box, const char* list, LPARAM mark) {
  // Steps from text to text over each terminator; an empty text ends the list. A null list, as for
  // a type without a working driver, adds nothing.
  for (const char* text = list; text && *text; text += strlen(text) + 1) {
    std::string shown = TrgPrintable(text);
    LRESULT item = SendDlgItemMessageA(dialog, box, LB_ADDSTRING, 0, (LPARAM)shown.c_str());
    if (item >= 0) SendDlgItemMessageA(dialog, box, LB_SETITEMDATA, (WPARAM)item, mark);
  }
}

// The entries of a list box (those with the mark, or all for -1) as a
// MultiString, converted back from the printable form. An entry that comes
// back empty is left out: it would end the list early.
std::string ListOf(HWND dialog, int box, LPARAM mark) {
  // Entries "a" and "b" become a, NUL, b, NUL, NUL. With no matching entry the result is a single
  // NUL, which is an empty list and not an absent one.
  std::string list;
  for (int item = 0, count = ItemCount(dialog, box); item < count; ++item) {
    if (mark >= 0 && SendDlgItemMessageA(dialog, box, LB_GETITEMDATA, (WPARAM)item, 0) != mark) continue;
    std::string text = TrgFromPrintable(ItemText(dialog, box, item));
    if (!text.empty()) list += text + '\0';
  }
  return list + '\0';
}

// Removes the selected entry and selects the next one (or the new last).
bool DeleteSelected(HWND dialog, int box) {
  int item = Selection(dialog, box);
  if (item < 0) return false;
  SendDlgItemMessageA(dialog, box, LB_DELETESTRING, (WPARAM)item, 0);
  int count = ItemCount(dialog, box);
  // With three entries and the last one (2) deleted, two remain and entry 1 is selected; with
  // entry 0 deleted, the new entry 0 is. Setting the selection from code sends no LBN_SELCHANGE,
  // so the callers must refresh the buttons themselves.
  if (count > 0) SendDlgItemMessageA(dialog, box, LB_SETCURSEL, (WPARAM)(item < count ? item : count - 1), 0);
  return true;
}

// A key field: a decimal value from 0 to 255, else nothing.
bool KeyValue(HWND dialog, int id, DWORD* value) {
  char text[16] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  size_t length = strlen(text);
  // At most three digits keep the number at 999 or less, so the sum below can't overflow. "007"
  // gives 7, while "256" and "-1" are refused. `*value` is written only on success.
  if (length == 0 || length > 3) return false;
  DWORD number = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (DWORD)(text[i] - '0');
  }
  if (number > 255) return false;
  *value = number;
  return true;
}

// Lists to set in a target: present with a MultiString, or absent.
struct TListChanges {
  // Indexed by list number, which starts at 1, so slot 0 stays unused. A list that isn't set is
  // left alone in the target, which differs from one that is set but absent.
  bool set[TRG_LIST_COUNT + 1] = {};
  bool present[TRG_LIST_COUNT + 1] = {};
  std::string text[TRG_LIST_COUNT + 1];
  // The target gets a null pointer for this list.
  void Absent(int n) {
    set[n] = true;
    present[n] = false;
  }
  void Store(int n, const std::string& list) {
    set[n] = true;
    present[n] = true;
    text[n] = list;
  }
  // Needs a driver with a target. The target is given pointers into the strings held here, so this
  // object must outlive the call.
  void ApplyTo(TTrgLib* lib) const {
    for (int n = 1; n <= TRG_LIST_COUNT; ++n)
      if (set[n]) lib->setStrings(lib->target, n, present[n] ? text[n].data() : 0);
  }
};

// What the three pages of one sheet share. Made by the provider with one
// reference per page, and one more for each page window while it exists;
// the last release deletes it.
class TPageState {
 public:
  // The count starts at 0 and Attach adds one for each page window. The window property is how the
  // later pages of the sheet find this object.
  TPageState(NCHANNEL channel, HWND sheet) : refs(0), channel(channel), sheet(sheet) {
    SetPropA(sheet, kStateProp, this);
  }
  // The property is removed only while it still points here. If the driver is still loaded,
  // releasing it saves only when an apply went through.
  ~TPageState() {
    if (GetPropA(sheet, kStateProp) == this) RemovePropA(sheet, kStateProp);
    ReleaseDriver();
    if (icon) DestroyIcon(icon);
  }
  // May delete the object, so the caller must not touch it afterwards.
  void Release() {
    if (InterlockedDecrement(&refs) == 0) delete this;
  }

  void Prepare(HWND page);
  // True only when the driver gave a target. A driver can be loaded and still not be ready, for
  // example when its type check fails.
  bool Ready() const { return lib && lib->target; }
  void LoadType(bool opening);
  void ReleaseDriver();
  void FetchLists();
  void WriteUsage(DWORD type, DWORD capabilities);
  void Changed(HWND page, int state);

  // Target page.
  void FillTypeList(HWND page);
  void ShowType(HWND page);
  void FillTranslations(HWND page);
  void PromptSelected(HWND page);
  void UpdatePromptButtons(HWND page);
  void TargetCommand(HWND page, int id, int code);
  void ShowDriverInfo(HWND page, POINT point);

  // Password and Failure pages.
  void FillListPage(const TListPage& list);
  void ListCommand(HWND page, const TListPage& list, int id, int code);

  void Apply();
  void Cancel();

  volatile LONG refs;
  NCHANNEL channel;
  HWND sheet;
  // Window passed to the help call, the root above the page that opened first.
  HWND topWindow = 0;
  // Null for a page that was never opened or whose window has gone; Apply uses this to tell
  // whether a page has anything to store.
  HWND pages[PAGE_COUNT] = {};
  bool prepared = false;
  std::vector<TPageType> types;
  // Index into `types`, or -1 when the channel's type isn't among the installed ones.
  int selected = -1;
  // Set only if the channel was selected when the first page opened. It stays -1 otherwise, and
  // then Apply doesn't touch the open channel.
  int initialType = -1;
  TTrgLib* lib = 0;
  HICON icon = 0;
  // Pointers obtained from the driver, by list number. They are cleared whenever the driver is
  // released.
  const char* lists[TRG_LIST_COUNT + 1] = {};
  // What Cancel puts back in the usage property.
  DWORD initialTypeId = 0, initialCapabilities = 0;
  bool usageWritten = false;
  // Above 0 while the code itself fills controls. Setting an edit field sends EN_CHANGE at once,
  // which would otherwise be taken for typing by the user.
  int guard = 0;
  int change = CHANGE_NONE;
  // Passed to the driver's Done as the save flag, so leaving the sheet without an apply ends the
  // driver without saving.
  bool applied = false;

 private:
  TPageState(const TPageState&) = delete;
  TPageState& operator=(const TPageState&) = delete;
  void WriteTargetProperty();
  void ApplyTranslation(HWND page);
  void ApplyKeys(HWND page);
  void ApplyToChannel(const TListChanges& changes);
};

// The page's state from the first opening on; the data the pages show are
// read once, by whichever page opens first.
void TPageState::Prepare(HWND page) {
  if (prepared) return;
  prepared = true;
  topWindow = GetAncestor(page, GA_ROOT);
  ChannelUsageRecord usage;
  memset(&usage, 0, sizeof usage);
  // A shorter record is accepted as long as it reaches browserKind. Otherwise both initial values
  // stay 0.
  if (NCGetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage) >=
      offsetof(ChannelUsageRecord, browserKind)) {
    initialTypeId = usage.targetType;
    initialCapabilities = usage.targetCapabilities;
  }
  NCDRIVERSEL target;
  memset(&target, 0, sizeof target);
  unsigned got = NCGetProp(channel, &GUID_NC_TARGET_TYPE, 0, &target, sizeof target);
  // The name and number count only if the property was long enough to include the number; a zeroed
  // record must not be taken for type 0.
  bool named = got >= offsetof(NCDRIVERSEL, Number) + sizeof target.Number;
  target.DriverFile[sizeof target.DriverFile - 1] = 0;
  for (const TInstalledDriver& driver : MmlInstalledDrivers()) {
    for (const TInstalledType& type : driver.types) {
      // Only the file names are compared, ignoring case, so the folder in the stored path doesn't
      // matter. The first match wins, and the number must agree because one driver can hold
      // several types.
      if (named && selected < 0 && type.index == target.Number &&
          lstrcmpiA(FilePart(driver.path.c_str()), FilePart(target.DriverFile)) == 0)
        selected = (int)types.size();
      types.push_back(TPageType{driver.path, type.name, type.index});
    }
  }
  // Without a match no driver is loaded. The page still offers the installed types, with none
  // selected.
  if (selected < 0) return;
  if (NCIsChannelSelected(channel)) initialType = selected;
  LoadType(true);
}

// The list pointers go first because they came from the driver. Done has to run before the delete,
// which frees the library. Calling this without a driver is harmless.
void TPageState::ReleaseDriver() {
  for (int n = 0; n <= TRG_LIST_COUNT; ++n) lists[n] = 0;
  if (!lib) return;
  lib->Done(applied ? 1 : 0);
  delete lib;
  lib = 0;
}

// The page's own driver for the selected type. It has no channel thread:
// no host window and no host flags.
void TPageState::LoadType(bool opening) {
  ReleaseDriver();
  if (icon) DestroyIcon(icon);
  icon = 0;
  if (selected < 0 || selected >= (int)types.size()) return;
  const TPageType& type = types[selected];
  lib = new (std::nothrow) TTrgLib(type.path.c_str(), type.index, 0);
  // A library that loaded but failed the type check is kept, since its icon can still be shown. It
  // gets no target, so Ready stays false.
  if (lib && !lib->Loaded()) {
    delete lib;
    lib = 0;
  }
  if (!lib) return;
  // A copy: the driver's own icon goes with the driver.
  if (lib->info.icon) icon = CopyIcon(lib->info.icon);
  if (lib->Valid()) lib->Init(channel, 0, 0);
  FetchLists();
  if (!Ready()) return;
  // On opening, the values the driver reports replace those read from the property, so Cancel goes
  // back to the driver's own values.
  if (opening) {
    initialTypeId = lib->info.type;
    initialCapabilities = lib->info.flags;
  }
  // Written as soon as a type is chosen, before any apply. This is why Cancel has something to
  // undo.
  WriteUsage(lib->info.type, lib->info.flags);
}

void TPageState::FetchLists() {
  for (int n = 0; n <= TRG_LIST_COUNT; ++n) lists[n] = 0;
  if (!Ready()) return;
  // After a reset to defaults the driver is asked for its default lists and not for the channel's
  // current ones.
  int useDefault = change == CHANGE_DEFAULTS ? 1 : 0;
  for (int n : {TRG_LIST_PROMPTS, TRG_LIST_SUBPROMPTS, TRG_LIST_PASSWORD, TRG_LIST_LOGIN_FAILURE})
    lists[n] = lib->getStrings(lib->target, n, useDefault);
}

void TPageState::WriteUsage(DWORD type, DWORD capabilities) {
  ChannelUsageRecord usage;
  memset(&usage, 0, sizeof usage);
  // An existing record is read first so that its other fields survive. Only a missing one is
  // started from zero with its size filled in.
  if (!NCGetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage)) usage.size = sizeof usage;
  usage.targetType = type;
  usage.targetCapabilities = capabilities;
  NCSetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
  usageWritten = true;
}

void TPageState::Changed(HWND page, int state) {
  change = state;
  (void)page;
}

// ----------------------------------------------------------- Target page

void TPageState::FillTypeList(HWND page) {
  for (size_t i = 0; i < types.size(); ++i) {
    // The box may order its entries differently from `types`, so the index travels as item data
    // and the selection is found by searching for it.
    LRESULT item = SendDlgItemMessageA(page, IDC_TARGET_TYPE, CB_ADDSTRING, 0, (LPARAM)types[i].name.c_str());
    if (item >= 0) SendDlgItemMessageA(page, IDC_TARGET_TYPE, CB_SETITEMDATA, (WPARAM)item, (LPARAM)i);
  }
  if (selected < 0) return;
  int count = (int)SendDlgItemMessageA(page, IDC_TARGET_TYPE, CB_GETCOUNT, 0, 0);
  for (int item = 0; item < count; ++item)
    if (SendDlgItemMessageA(page, IDC_TARGET_TYPE, CB_GETITEMDATA, (WPARAM)item, 0) == selected)
      SendDlgItemMessageA(page, IDC_TARGET_TYPE, CB_SETCURSEL, (WPARAM)item, 0);
}

void TPageState::ShowType(HWND page) {
  // Covers all of the filling below, so that clearing the prompt field isn't recorded as an edit.
  ++guard;
  SendDlgItemMessageA(page, IDC_TARGET_ICON, STM_SETICON, (WPARAM)icon, 0);
  SendDlgItemMessageA(page, IDC_PROMPTS, LB_RESETCONTENT, 0, 0);
  SetDlgItemTextA(page, IDC_PROMPT_TEXT, "");
  CheckDlgButton(page, IDC_SUBCOMMAND, BST_UNCHECKED);
  if (Ready()) {
    const TargetKeyCodes& keys = lib->record.keys;
    const struct {
      int id;
      DWORD key;
    } fields[] = {{IDC_SEND_KEY, keys.send}, {IDC_CONNECT_KEY, keys.connect}, {IDC_RELEASE_KEY, keys.release}};
    for (const auto& field : fields) {
      // Only the character part of the key is shown. A key the target doesn't define still shows
      // its value, but its field is disabled.
      SetDlgItemInt(page, field.id, field.key & TRG_KEY_CHAR, FALSE);
      Enable(page, field.id, (field.key & TRG_KEY_DEFINED) != 0);
    }
    const DWORD both = TRG_KEY_DEFINED | TRG_KEY_SENDCHAR;
    SetDlgItemInt(page, IDC_BREAK_KEY, keys.breakKey & TRG_KEY_CHAR, FALSE);
    CheckDlgButton(page, IDC_BREAK_CHECK, (keys.breakKey & TRG_KEY_SENDCHAR) ? BST_CHECKED : BST_UNCHECKED);
    Enable(page, IDC_BREAK_CHECK, (keys.breakKey & TRG_KEY_DEFINED) != 0);
    // The break value can be edited only when the key is defined and also sends a character. The
    // check box alone depends on the defined flag.
    Enable(page, IDC_BREAK_KEY, (keys.breakKey & both) == both);
    // Both lists go into the same box, prompts before subcommand prompts, each with its own mark.
    AddTexts(page, IDC_PROMPTS, lists[TRG_LIST_PROMPTS], MARK_PROMPT);
    AddTexts(page, IDC_PROMPTS, lists[TRG_LIST_SUBPROMPTS], MARK_SUBCOMMAND);
  } else {
    for (int id : {IDC_SEND_KEY, IDC_CONNECT_KEY, IDC_RELEASE_KEY, IDC_BREAK_KEY}) SetDlgItemTextA(page, id, "");
    CheckDlgButton(page, IDC_BREAK_CHECK, BST_UNCHECKED);
  }
  UpdatePromptButtons(page);
  --guard;
}

void TPageState::FillTranslations(HWND page) {
  SendDlgItemMessageA(page, IDC_TRANSLATION, CB_ADDSTRING, 0, (LPARAM)kNone);
  WIN32_FIND_DATAA found;
  std::string folder = MmlModuleDirectory();
  // The pattern is appended directly, so the folder text has to end with a separator. An empty
  // folder skips the search.
  HANDLE search = folder.empty() ? INVALID_HANDLE_VALUE : FindFirstFileA((folder + "*.xlt").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        SendDlgItemMessageA(page, IDC_TRANSLATION, CB_ADDSTRING, 0, (LPARAM)found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Called without a buffer, this returns the size of the stored name; 0 means that no file is
  // set.
  unsigned size = NCGetProp(channel, &kTranslationGuid, 0, 0, 0);
  char name[TRANSLATION_NAME] = "";
  if (size > sizeof name) {
    MmlRecordHandleError(channel, MMLERR_LSTRCPY);
    return;
  }
  if (size) NCGetProp(channel, &kTranslationGuid, 0, name, sizeof name);
  name[sizeof name - 1] = 0;
  if (!name[0]) {
    SendDlgItemMessageA(page, IDC_TRANSLATION, CB_SETCURSEL, 0, 0);
    return;
  }
  // Starting at -1 searches the whole box. The comparison ignores case.
  LRESULT item = SendDlgItemMessageA(page, IDC_TRANSLATION, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
  // A file that is not beside the module stays the channel's choice: an
  // apply of other changes must not drop it.
  if (item == CB_ERR) item = SendDlgItemMessageA(page, IDC_TRANSLATION, CB_ADDSTRING, 0, (LPARAM)name);
  SendDlgItemMessageA(page, IDC_TRANSLATION, CB_SETCURSEL, (WPARAM)item, 0);
}

void TPageState::PromptSelected(HWND page) {
  int item = Selection(page, IDC_PROMPTS);
  // Loads the entry and its mark into the fields below the box. Without a selection the fields
  // keep their contents and only the buttons change.
  if (item >= 0) {
    ++guard;
    SetDlgItemTextA(page, IDC_PROMPT_TEXT, ItemText(page, IDC_PROMPTS, item).c_str());
    LRESULT mark = SendDlgItemMessageA(page, IDC_PROMPTS, LB_GETITEMDATA, (WPARAM)item, 0);
    CheckDlgButton(page, IDC_SUBCOMMAND, mark == MARK_SUBCOMMAND ? BST_CHECKED : BST_UNCHECKED);
    --guard;
  }
  UpdatePromptButtons(page);
}

void TPageState::UpdatePromptButtons(HWND page) {
  bool chosen = Selection(page, IDC_PROMPTS) >= 0;
  // Adding stops at 64 prompts, both kinds counted together.
  Enable(page, IDC_PROMPT_ADD, ItemCount(page, IDC_PROMPTS) < MAX_PROMPTS);
  Enable(page, IDC_PROMPT_DELETE, chosen);
  Enable(page, IDC_PROMPT_TEXT, chosen);
  Enable(page, IDC_SUBCOMMAND, chosen);
}

void TPageState::TargetCommand(HWND page, int id, int code) {
  switch (id) {
    case IDC_TARGET_TYPE: {
      if (code != CBN_SELCHANGE) return;
      LRESULT item = SendDlgItemMessageA(page, IDC_TARGET_TYPE, CB_GETCURSEL, 0, 0);
      if (item == CB_ERR) return;
      // The driver of the old type is released by LoadType without saving, unless an earlier apply
      // set `applied`. The lists must be fetched anew before any page is filled, so loading comes
      // first.
      selected = (int)SendDlgItemMessageA(page, IDC_TARGET_TYPE, CB_GETITEMDATA, (WPARAM)item, 0);
      LoadType(false);
      ShowType(page);
      // The other pages show the lists of the type now chosen.
      for (const TListPage& list : kListPages)
        if (pages[list.page]) FillListPage(list);
      return;
    }
    case IDC_PROMPTS:
      if (code == LBN_SELCHANGE) PromptSelected(page);
      if (code == LBN_DBLCLK) SetFocus(GetDlgItem(page, IDC_PROMPT_TEXT));
      return;
    case IDC_PROMPT_TEXT: {
      int item = Selection(page, IDC_PROMPTS);
      // Typing is written through to the selected entry at once. Text set by the code itself is
      // kept out by the guard.
      if (code != EN_CHANGE || guard || item < 0) return;
      std::string text = WindowText(GetDlgItem(page, IDC_PROMPT_TEXT));
      // A list box can't change an entry in place, so the entry is deleted and inserted again at
      // the same index. Deleting loses the mark and the selection, so the mark is read first and
      // both are restored afterwards.
      LRESULT mark = SendDlgItemMessageA(page, IDC_PROMPTS, LB_GETITEMDATA, (WPARAM)item, 0);
      SendDlgItemMessageA(page, IDC_PROMPTS, LB_DELETESTRING, (WPARAM)item, 0);
      SendDlgItemMessageA(page, IDC_PROMPTS, LB_INSERTSTRING, (WPARAM)item, (LPARAM)text.c_str());
      SendDlgItemMessageA(page, IDC_PROMPTS, LB_SETITEMDATA, (WPARAM)item, mark);
      SendDlgItemMessageA(page, IDC_PROMPTS, LB_SETCURSEL, (WPARAM)item, 0);
      Changed(page, CHANGE_EDITED);
      return;
    }
    case IDC_SUBCOMMAND: {
      int item = Selection(page, IDC_PROMPTS);
      if (code != BN_CLICKED || guard || item < 0) return;
      LPARAM mark = IsDlgButtonChecked(page, IDC_SUBCOMMAND) == BST_CHECKED ? MARK_SUBCOMMAND : MARK_PROMPT;
      SendDlgItemMessageA(page, IDC_PROMPTS, LB_SETITEMDATA, (WPARAM)item, mark);
      Changed(page, CHANGE_EDITED);
      return;
    }
    case IDC_PROMPT_ADD: {
      if (code != BN_CLICKED || ItemCount(page, IDC_PROMPTS) >= MAX_PROMPTS) return;
      // The new entry starts as "*" and is selected, with the focus in the text field, so that the
      // user can type over it.
      LRESULT item = SendDlgItemMessageA(page, IDC_PROMPTS, LB_ADDSTRING, 0, (LPARAM)"*");
      if (item < 0) return;
      SendDlgItemMessageA(page, IDC_PROMPTS, LB_SETITEMDATA, (WPARAM)item, MARK_PROMPT);
      SendDlgItemMessageA(page, IDC_PROMPTS, LB_SETCURSEL, (WPARAM)item, 0);
      PromptSelected(page);
      SetFocus(GetDlgItem(page, IDC_PROMPT_TEXT));
      Changed(page, CHANGE_EDITED);
      return;
    }
    case IDC_PROMPT_DELETE:
      if (code != BN_CLICKED || !DeleteSelected(page, IDC_PROMPTS)) return;
      // The last entry is gone, so the fields are cleared here; PromptSelected leaves them alone
      // when nothing is selected.
      if (Selection(page, IDC_PROMPTS) < 0) {
        ++guard;
        SetDlgItemTextA(page, IDC_PROMPT_TEXT, "");
        CheckDlgButton(page, IDC_SUBCOMMAND, BST_UNCHECKED);
        --guard;
      }
      PromptSelected(page);
      Changed(page, CHANGE_EDITED);
      return;
    case IDC_BREAK_CHECK:
      // No change is recorded for the keys: Apply reads the key fields every time, whatever the
      // change state is.
      if (code == BN_CLICKED) Enable(page, IDC_BREAK_KEY, IsDlgButtonChecked(page, IDC_BREAK_CHECK) == BST_CHECKED);
      return;
    case IDC_TARGET_DEFAULTS:
      if (code != BN_CLICKED || !Ready()) return;
      lib->setDefault(lib->target, &lib->record);
      // Must come before FetchLists, which looks at the change state to ask for the defaults.
      // ShowType then shows the new keys and lists.
      Changed(page, CHANGE_DEFAULTS);
      FetchLists();
      ShowType(page);
      return;
  }
}

void TPageState::ShowDriverInfo(HWND page, POINT point) {
  HWND control = GetDlgItem(page, IDC_TARGET_ICON);
  RECT area;
  if (!control || !lib || !lib->Valid() || !GetWindowRect(control, &area)) return;
  // The click is in page coordinates and the icon's rectangle in screen coordinates, so the
  // rectangle is converted before the test.
  MapWindowPoints(0, page, (POINT*)&area, 2);
  if (!PtInRect(&area, point)) return;
  int major, minor;
  TrgVersionParts(lib->info.driverValue, &major, &minor);
  char text[1024];
  // A long text is cut to the buffer. The index is valid here because a driver exists only for a
  // selected type.
  snprintf(text, sizeof text, "Target driver = %s\nDriver version = %d.%d\nCopyright = %s\nDriver file = %s",
           lib->info.name ? lib->info.name : "", major, minor, lib->info.vendor ? lib->info.vendor : "",
           types[selected].path.c_str());
  MessageBoxA(page, text, "Target driver information", MB_OK | MB_ICONINFORMATION);
}

// ------------------------------------------------ Password and Failure

void TPageState::FillListPage(const TListPage& list) {
  HWND page = pages[list.page];
  SendDlgItemMessageA(page, list.box, LB_RESETCONTENT, 0, 0);
  // These pages hold a single list per box, so the mark is always 0 and ListOf is called with -1.
  AddTexts(page, list.box, lists[list.list], 0);
  Enable(page, list.add, false);
  Enable(page, list.remove, false);
}

void TPageState::ListCommand(HWND page, const TListPage& list, int id, int code) {
  if (id == list.box && code == LBN_SELCHANGE) {
    Enable(page, list.remove, Selection(page, list.box) >= 0);
  } else if (id == list.text && code == EN_CHANGE) {
    Enable(page, list.add, GetWindowTextLengthA(GetDlgItem(page, list.text)) > 0);
  } else if (id == list.add && code == BN_CLICKED) {
    std::string text = WindowText(GetDlgItem(page, list.text));
    if (text.empty()) return;
    // Added just as typed, so a control byte can be entered as "(13)". ListOf turns it into the
    // byte at apply.
    SendDlgItemMessageA(page, list.box, LB_ADDSTRING, 0, (LPARAM)text.c_str());
    SetDlgItemTextA(page, list.text, "");
    Changed(page, CHANGE_EDITED);
  } else if (id == list.remove && code == BN_CLICKED) {
    if (!DeleteSelected(page, list.box)) return;
    Enable(page, list.remove, Selection(page, list.box) >= 0);
    Changed(page, CHANGE_EDITED);
  } else if (id == list.defaults && code == BN_CLICKED) {
    if (!Ready()) return;
    SendDlgItemMessageA(page, list.box, LB_RESETCONTENT, 0, 0);
    // Only this list is reset. The change counts as an edit, because CHANGE_DEFAULTS would make
    // Apply set all four lists absent.
    AddTexts(page, list.box, lib->getStrings(lib->target, list.list, 1), 0);
    Enable(page, list.remove, false);
    Changed(page, CHANGE_EDITED);
  }
}

// ------------------------------------------------------- apply and cancel

void TPageState::WriteTargetProperty() {
  if (selected < 0 || selected >= (int)types.size()) return;
  NCDRIVERSEL target;
  memset(&target, 0, sizeof target);
  // Stored without its folder; Prepare compares file names only. The copy is cut to the field and
  // always terminated.
  lstrcpynA(target.DriverFile, FilePart(types[selected].path.c_str()), sizeof target.DriverFile);
  target.Number = types[selected].index;
  NCSetProp(channel, &GUID_NC_TARGET_TYPE, 0, &target, sizeof target);
}

void TPageState::ApplyTranslation(HWND page) {
  char choice[TRANSLATION_NAME] = "";
  LRESULT item = SendDlgItemMessageA(page, IDC_TRANSLATION, CB_GETCURSEL, 0, 0);
  // The reported length leaves out the terminator, so it must be less than 260 to fit. Without a
  // selection the choice stays empty, which means no file.
  if (item != CB_ERR &&
      SendDlgItemMessageA(page, IDC_TRANSLATION, CB_GETLBTEXTLEN, (WPARAM)item, 0) < (LRESULT)sizeof choice)
    SendDlgItemMessageA(page, IDC_TRANSLATION, CB_GETLBTEXT, (WPARAM)item, (LPARAM)choice);
  if (lstrcmpiA(choice, kNone) == 0) choice[0] = 0;
  std::string current;
  unsigned size = NCGetProp(channel, &kTranslationGuid, 0, 0, 0);
  if (size) {
    current.assign(size, '\0');
    NCGetProp(channel, &kTranslationGuid, 0, &current[0], size);
    current = current.c_str();
  }
  // Nothing is written when the name is the same apart from case.
  if (lstrcmpiA(choice, current.c_str()) == 0) return;
  if (choice[0])
    NCSetProp(channel, &kTranslationGuid, 0, choice, (unsigned)strlen(choice) + 1);
  else
    NCSetProp(channel, &kTranslationGuid, 0, 0, 0);
}

// Works on the driver's own init record, which the target shares, so the driver sees the new keys
// when it saves.
void TPageState::ApplyKeys(HWND page) {
  TargetKeyCodes& keys = lib->record.keys;
  DWORD value;
  const struct {
    int id;
    DWORD* key;
  } fields[] = {{IDC_SEND_KEY, &keys.send}, {IDC_CONNECT_KEY, &keys.connect}, {IDC_RELEASE_KEY, &keys.release}};
  // A field with "13" gives the old defined flag, the send flag and the value 13. An empty or
  // invalid field leaves its key as it was.
  for (const auto& field : fields)
    if (KeyValue(page, field.id, &value)) *field.key = (*field.key & TRG_KEY_DEFINED) | TRG_KEY_SENDCHAR | value;
  if (KeyValue(page, IDC_BREAK_KEY, &value)) {
    // For the break key the check box decides the send flag, and an unchecked box still keeps the
    // value.
    bool sends = IsDlgButtonChecked(page, IDC_BREAK_CHECK) == BST_CHECKED;
    keys.breakKey = (keys.breakKey & TRG_KEY_DEFINED) | (sends ? TRG_KEY_SENDCHAR : 0) | value;
  }
}

// The channel open in this module takes the changes over, when its target
// is the type the page edited. Its target belongs to the channel's thread:
// the channel lock keeps that thread out meanwhile.
void TPageState::ApplyToChannel(const TListChanges& changes) {
  TChannel* open = 0;
  MmlLockList();
  for (TChannel* each = MmlFirstChannel(); each; each = each->next) {
    if (each->Handle() != channel || each->deletePending) continue;
    open = each;
    // The scope is entered while the list is still locked, so there is no gap between finding the
    // channel and holding it. LeaveScope at the end is its counterpart.
    open->EnterScope();
    break;
  }
  MmlUnlockList();
  if (!open) return;
  {
    // The inner block ends the channel lock before the scope is left.
    TChannelLock lock(open);
    const TargetInfoRecord* info = open->TargetInfo();
    // The type is checked again under the lock, since the open channel may have another target, or
    // none that is ready. In that case nothing is passed on.
    if (lock.Held() && open->TargetReady() && info && info->type == lib->info.type) {
      changes.ApplyTo(open->trg);
      open->TakeOverKeyCodes(lib->record.keys);
    }
  }
  open->LeaveScope();
}

void TPageState::Apply() {
  // The chosen type is stored even when its driver can't be used; everything after this needs a
  // target.
  WriteTargetProperty();
  if (!Ready()) return;
  HWND target = pages[PAGE_TARGET];
  if (target) {
    ApplyTranslation(target);
    ApplyKeys(target);
  }
  // From here on, releasing the driver saves. It must be set before ReleaseDriver below.
  applied = true;

  TListChanges own, channels;
  const int all[] = {TRG_LIST_PROMPTS, TRG_LIST_SUBPROMPTS, TRG_LIST_PASSWORD, TRG_LIST_LOGIN_FAILURE};
  // Emptying the prompt box counts as a reset: with no prompts left after an edit, all four lists
  // are set absent, the password and failure lists included.
  bool defaults = change == CHANGE_DEFAULTS ||
                  (change == CHANGE_EDITED && target && ItemCount(target, IDC_PROMPTS) == 0);
  if (defaults) {
    for (int n : all) {
      own.Absent(n);
      channels.Absent(n);
    }
  } else if (change == CHANGE_EDITED) {
    if (target) {
      own.Store(TRG_LIST_PROMPTS, ListOf(target, IDC_PROMPTS, MARK_PROMPT));
      own.Store(TRG_LIST_SUBPROMPTS, ListOf(target, IDC_PROMPTS, MARK_SUBCOMMAND));
    }
    // A page never opened has nothing to say about its list.
    for (const TListPage& list : kListPages) {
      HWND page = pages[list.page];
      if (!page) continue;
      // An emptied box makes only its own list absent, unlike an emptied prompt box.
      if (ItemCount(page, list.box) > 0)
        own.Store(list.list, ListOf(page, list.box, -1));
      else
        own.Absent(list.list);
    }
    channels = own;
  }
  own.ApplyTo(lib);
  // Passed on only when the type is still the one the channel had at opening. With no list change
  // `channels` is empty, but the keys are still handed over. This and the summary use the driver,
  // so both come before its release.
  if (initialType >= 0 && selected == initialType) ApplyToChannel(channels);
  TrgWriteSummary(channel, lib->info, lib->record.keys);
  // Saving makes the driver write its keys and lists to the channel.
  ReleaseDriver();
}

void TPageState::Cancel() {
  // Restores the usage record only if this sheet wrote it. The type property needs nothing, as it
  // is written only by Apply.
  if (usageWritten) WriteUsage(initialTypeId, initialCapabilities);
}

// ----------------------------------------------------- dialog procedures

TPageState* StateOf(HWND page) { return (TPageState*)GetWindowLongPtrA(page, DWLP_USER); }

// What every page answers alike; true when the message was taken.
bool CommonMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, int pageIndex, INT_PTR* result) {
  TPageState* state = StateOf(page);
  if (!state) return false;
  switch (message) {
    case WM_NOTIFY: {
      NMHDR* header = (NMHDR*)lParam;
      if (header->idFrom != NCSHEET_PLACEHOLDER) return false;
      // Any page that gets the notification applies for the whole sheet. The first call releases
      // the driver, so a further one just rewrites the type property.
      if ((int)header->code == NCPN_APPLY) {
        state->Apply();
        // A dialog procedure returns its answer to a notification through this slot and then
        // returns TRUE.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
      } else if ((int)header->code == NCPN_RESET) {
        state->Cancel();
      } else if ((int)header->code == NCPN_HELP) {
        PxHelp(state->topWindow, MmlHelpPath(), HELP_CONTEXT, (ULONG_PTR)(IDD_TARGET_PAGE + pageIndex));
      } else {
        return false;
      }
      *result = TRUE;
      return true;
    }
    case WM_HELP: {
      HELPINFO* help = (HELPINFO*)lParam;
      // With F1 alone no popup is opened here, though the message still counts as handled. A popup
      // also needs a control with a real identifier.
      bool plainF1 = GetKeyState(VK_F1) < 0 && GetKeyState(VK_SHIFT) >= 0;
      if (help->iContextType == HELPINFO_WINDOW && help->iCtrlId != -1 && !plainF1)
        PxHelp((HWND)help->hItemHandle, MmlHelpPath(), HELP_CONTEXTPOPUP, (ULONG_PTR)(DWORD)help->iCtrlId);
      *result = TRUE;
      return true;
    }
    case WM_NCDESTROY:
      // Both pointers are cleared before the release, which may delete the state. Returning false
      // lets the default handling go on.
      state->pages[pageIndex] = 0;
      SetWindowLongPtrA(page, DWLP_USER, 0);
      state->Release();
      return false;
  }
  (void)wParam;
  return false;
}

// The state of the sheet's pages, made by the first of them; each page
// window holds it until the window goes.
TPageState* Attach(HWND page, LPARAM lParam, int pageIndex) {
  HWND sheet = GetParent(page);
  // The pages are children of the sheet, so its property is common to them. `lParam` is the
  // channel that MmlAddPropertyPages put into the page record, and only the first page's value is
  // used.
  TPageState* state = (TPageState*)GetPropA(sheet, kStateProp);
  if (!state) state = new (std::nothrow) TPageState((NCHANNEL)lParam, sheet);
  if (!state) return 0;
  // The reference is taken before anything else can use the state. When no state could be made,
  // the page stays open but empty.
  InterlockedIncrement(&state->refs);
  SetWindowLongPtrA(page, DWLP_USER, (LONG_PTR)state);
  state->pages[pageIndex] = page;
  state->Prepare(page);
  return state;
}

INT_PTR CALLBACK TargetPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    TPageState* state = Attach(page, lParam, PAGE_TARGET);
    if (!state) return TRUE;
    SendDlgItemMessageA(page, IDC_PROMPT_TEXT, EM_LIMITTEXT, PROMPT_TEXT_MAX, 0);
    // The type list needs the types and the selection that Prepare has set during Attach.
    state->FillTypeList(page);
    state->ShowType(page);
    state->FillTranslations(page);
    return TRUE;
  }
  INT_PTR result = FALSE;
  if (CommonMessage(page, message, wParam, lParam, PAGE_TARGET, &result)) return result;
  // Read again and not carried over, because CommonMessage may just have released the state on
  // WM_NCDESTROY.
  TPageState* state = StateOf(page);
  if (!state) return FALSE;
  if (message == WM_COMMAND) {
    state->TargetCommand(page, LOWORD(wParam), HIWORD(wParam));
    return TRUE;
  }
  if (message == WM_RBUTTONDBLCLK) {
    // The casts to short keep the sign of coordinates left of or above the page.
    POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    state->ShowDriverInfo(page, point);
    return TRUE;
  }
  return FALSE;
}

INT_PTR ListPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam, const TListPage& list) {
  if (message == WM_INITDIALOG) {
    TPageState* state = Attach(page, lParam, list.page);
    if (!state) return TRUE;
    SendDlgItemMessageA(page, list.text, EM_LIMITTEXT, PROMPT_TEXT_MAX, 0);
    // Attach has already entered this window in `pages`, which is where FillListPage looks it up.
    state->FillListPage(list);
    return TRUE;
  }
  INT_PTR result = FALSE;
  if (CommonMessage(page, message, wParam, lParam, list.page, &result)) return result;
  TPageState* state = StateOf(page);
  if (!state || message != WM_COMMAND) return FALSE;
  state->ListCommand(page, list, LOWORD(wParam), HIWORD(wParam));
  return TRUE;
}

INT_PTR CALLBACK PasswordPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return ListPageProc(page, message, wParam, lParam, kListPages[0]);
}

INT_PTR CALLBACK FailurePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return ListPageProc(page, message, wParam, lParam, kListPages[1]);
}

}  // namespace

// ------------------------------------------------------------- exported

std::string TrgPrintable(const char* text) {
  // "a b" becomes "a(32)b", since a space is below 33. A null text gives an empty result.
  std::string shown;
  for (const unsigned char* p = (const unsigned char*)text; p && *p; ++p) {
    if (*p >= 33 && *p <= 126) {
      shown += (char)*p;
    } else {
      char code[8];
      // The longest code is "(255)", five characters and a terminator.
      snprintf(code, sizeof code, "(%u)", (unsigned)*p);
      shown += code;
    }
    // A code can carry the text a few characters past the limit, so the loop stops at or above it
    // and the excess is cut afterwards.
    if (shown.size() >= PROMPT_TEXT_MAX) break;
  }
  if (shown.size() > PROMPT_TEXT_MAX) shown.resize(PROMPT_TEXT_MAX);
  return shown;
}

std::string TrgFromPrintable(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') {
      size_t end = i + 1;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      // "(13)" becomes byte 13, while "()", "(300)" and "(13" stay as typed. Seven digits at most
      // keep the value within an unsigned long.
      size_t digits = end - i - 1;
      if (digits >= 1 && digits <= 7 && end < text.size() && text[end] == ')') {
        unsigned long value = strtoul(text.substr(i + 1, digits).c_str(), 0, 10);
        // A NUL would end the text inside its list.
        if (value >= 1 && value <= 255) {
          bytes += (char)(unsigned char)value;
          // Moves to the closing bracket; the loop's own step then goes past it.
          i = end;
          continue;
        }
      }
    }
    bytes += text[i];
  }
  return bytes;
}

void TrgVersionParts(DWORD word, int* major, int* minor) {
  *major = (int)((word >> 8) & 0xFF);
  // 0x0250 gives 2 and 5, and 0x0212 gives 2 and 12.
  int tens = (int)((word >> 4) & 0xF), units = (int)(word & 0xF);
  *minor = units ? tens * 10 + units : tens;
}

int WINAPI MmlAddPropertyPages(NCHANNEL channel, HWND sheet) {
  if (!sheet) return 0;
  struct {
    int templateId;
    DLGPROC procedure;
    const char* title;
    const char* description;
  } const kinds[PAGE_COUNT] = {{IDD_TARGET_PAGE, TargetPageProc, "Target", "Select the target exchange type"},
                               {IDD_PASSWORD_PAGE, PasswordPageProc, "Password", "Define password prompts"},
                               {IDD_FAILURE_PAGE, FailurePageProc, "Failure", "Define login failure prompts"}};
  // Password and Failure stand under Target.
  HANDLE target = TVI_ROOT;
  bool all = true;
  for (const auto& kind : kinds) {
    PropertyPageRecord page;
    memset(&page, 0, sizeof page);
    page.size = sizeof page;
    page.instance = MmlInstance();
    page.pageTemplate = MAKEINTRESOURCEA(kind.templateId);
    page.procedure = kind.procedure;
    // Reaches the page procedure as `lParam` of WM_INITDIALOG. No shared state exists until a page
    // is opened.
    page.parameter = (LPARAM)channel;
    page.title = kind.title;
    page.description = kind.description;
    page.parent = target;
    page.after = TVI_LAST;
    page.number = NCPAGE_TARGET;
    HANDLE entry = NCAddPropertyPage(sheet, &page);
    // A failed Password or Failure page makes the result 0, but the remaining one is still added.
    // Without the Target page the others would have no parent, so the function stops there.
    if (!entry) all = false;
    if (kind.templateId == IDD_TARGET_PAGE) {
      if (!entry) return 0;
      target = entry;
    }
  }
  return all ? 1 : 0;
}
