// The "Browser" page of the channel property sheet: the channel's browser
// driver and book, the collection or server of drivers that have one, the
// owner's three options, and the chosen driver's own pages.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "blinternal.h"
#include "cfgvault.h"
#include "helpcall.h"

namespace {

enum {
  PageTemplate = 768,
  IdType = 784,
  IdIcon = 785,
  IdBook = 786,
  IdCurrentBook = 787,
  IdCollection = 788,
  IdFaultLookup = 789,
  IdStartNow = 790,
  IdHyperlinks = 791,
  IdSensingLabel = 792,
  IdSensing = 793,
  // Not a control: PageProc posts this command to itself to have the list filled.
  CmFill = 512,
  LibraryIcon = 1024,
  // Counts the terminating zero and matches the size of the context's currentBook, so a book has
  // at most 99 characters.
  BookLength = 100,
  PageNumber = 8
};

const char HelpFile[] = "brslib.hlp";

// State of one open page, kept in the dialog's DWLP_USER from WM_INITDIALOG to WM_DESTROY. The
// driver here is either borrowed from the context or opened by the page for a look at another
// choice; IsContextDriver tells which, and only the second kind may be closed by the page.
struct TPage {
  HWND dialog = nullptr;
  void* channel = nullptr;
  BrowserContext* context = nullptr;
  bool ownContext = false;  // made for the page, deleted with it
  HWND combo = nullptr;
  // Row of the driver the channel is using, or -1 when the channel is not selected, so that no row
  // counts as in use. The row picked in the list is kept apart in selected, and the two differ
  // until the choice is applied.
  int currentIndex = -1;
  int selected = -1;
  TBrsLib* driver = nullptr;
  bool pagesAdded = false;
  HICON libraryIcon = nullptr;
  DWORD* settings[4] = {};
  // Feature flags of the driver shown first. Trying other drivers overwrites the channel's usage
  // record, and NCPN_RESET writes these back.
  DWORD firstFlags = 0;
  bool firstDone = false;
};

// A dialog procedure's return value only says whether the message was handled; the answer to a
// notification has to go through DWLP_MSGRESULT.
void SetResult(HWND dialog, LRESULT result) { SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result); }

// The limit leaves out the terminating zero: 99 gives a buffer of 100 bytes. Longer text is cut.
std::string ItemText(HWND dialog, int id, int limit) {
  std::vector<char> text(limit + 1, '\0');
  GetDlgItemTextA(dialog, id, text.data(), limit + 1);
  return text.data();
}

bool IsContextDriver(const TPage* page) { return page->driver && page->context && page->driver == page->context->driver; }

HWND Sheet(const TPage* page) { return GetParent(page->dialog); }

// Must run while page->driver is still the driver that added the pages, so before it is closed or
// replaced. The flag is cleared first, which makes repeated calls, as on apply and again on
// destroy, do nothing.
void RemoveDriverPages(TPage* page) {
  if (!page->pagesAdded || !page->driver || !page->driver->handle) return;
  page->pagesAdded = false;
  HWND sheet = Sheet(page);
  page->driver->delPages(page->driver->handle, sheet, (void*)NCDeletePropertyPage, NCGetPropertyPage(sheet, PageNumber));
}

// Lets go of the shown driver: one the page opened is closed, the context's own is left running.
void ForgetDriver(TPage* page) {
  RemoveDriverPages(page);
  if (page->driver && !IsContextDriver(page)) CloseDriver(page->driver);
  page->driver = nullptr;
}

// Reads the record before writing it, so that the fields not set here keep their values.
void WriteUsageFlags(TPage* page, DWORD flags) {
  ChannelUsageRecord usage = {};
  NCGetProp((NCHANNEL)page->channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
  usage.browserKind = 0;
  usage.browserFeatures = flags;
  NCSetProp((NCHANNEL)page->channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
}

std::string DriverBook(TBrsLib* driver) {
  char book[256] = "";
  if (!driver || !driver->handle) return std::string();
  if (driver->config(driver->handle, BRWSCFG_GET_BOOK, book, sizeof book) != BRWS_OK) return std::string();
  book[sizeof book - 1] = '\0';
  return book;
}

// The context's driver is asked through BLGetCurrentBook, which puts the channel's own book first.
// A driver opened only for the page has no claim to that book, so it is asked directly.
void ShowCurrentBook(TPage* page) {
  std::string book;
  if (IsContextDriver(page)) {
    char text[256] = "";
    if (BLGetCurrentBook(page->channel, text, sizeof text)) book = text;
  } else {
    book = DriverBook(page->driver);
  }
  SetDlgItemTextA(page->dialog, IdCurrentBook, book.empty() ? "-" : book.c_str());
}

// Shows the driver of the selected row: lets the previous one go, borrows or opens the new one,
// then sets every control that depends on its flags. Fill passes first as true; a change in the
// list passes false.
void Select(TPage* page, bool first) {
  SetDlgItemTextA(page->dialog, IdCollection, "");
  // Has to come before page->driver is set again, or the old driver's pages and module would be
  // left behind.
  ForgetDriver(page);
  TLibEntry* entry =
      page->selected >= 0 ? (TLibEntry*)SendMessageA(page->combo, CB_GETITEMDATA, page->selected, 0) : nullptr;
  // The None row carries 0 as its data, so both it and a failed lookup end as a null entry,
  // meaning no driver.
  if ((LRESULT)entry == CB_ERR) entry = nullptr;
  // The row in use shows the running driver instead of starting a second instance of it.
  if (page->selected == page->currentIndex && page->context && page->context->driver)
    page->driver = page->context->driver;
  else if (entry && page->context) {
    page->driver = OpenDriver(page->context, entry->path);
    if (page->driver) {
      // A scratch buffer: the offer must not change the context's current book before the user
      // applies the choice.
      char book[BookLength] = "";
      OfferSettingsBook(page->driver, book, sizeof book);
    }
  }
  HICON icon = page->driver && page->driver->info.icon ? page->driver->info.icon : page->libraryIcon;
  SendDlgItemMessageA(page->dialog, IdIcon, STM_SETICON, (WPARAM)icon, 0);
  ShowCurrentBook(page);
  DWORD* sensing = page->settings[3];
  // Sensing belongs to the running driver, so any other row reads Inactive whatever the owner's
  // value is. Without a pointer from the owner the text is a dash.
  const char* state = !sensing ? "-" : (page->selected == page->currentIndex && *sensing ? "Active" : "Inactive");
  SetDlgItemTextA(page->dialog, IdSensing, state);
  DWORD flags = page->driver ? page->driver->info.flags : 0;
  if (page->driver) {
    if (first && !page->firstDone) {
      page->firstFlags = flags;
      page->firstDone = true;
    }
    // Written as soon as a driver is shown, not on apply; this is why a cancelled sheet has to
    // restore firstFlags.
    WriteUsageFlags(page, flags);
  }
  // Touched only when the owner gave a pointer for this option; otherwise the box stays disabled
  // as WM_INITDIALOG left it.
  if (page->settings[0]) EnableWindow(GetDlgItem(page->dialog, IdFaultLookup), (flags & BRWSF_FAULT_LOOKUP) != 0);
  bool handle = page->driver && page->driver->handle;
  HWND collection = GetDlgItem(page->dialog, IdCollection);
  EnableWindow(collection, handle && (flags & BRWSF_COLLECTION));
  // A read-only collection stays enabled, so its text can still be selected, but not edited.
  SendMessageA(collection, EM_SETREADONLY, handle && (flags & BRWSF_COLLECTION_READONLY), 0);
  if (handle && (flags & BRWSF_COLLECTION)) {
    char text[256] = "";
    if (page->driver->config(page->driver->handle, BRWSCFG_GET_COLLECTION, text, sizeof text) == BRWS_OK) {
      text[sizeof text - 1] = '\0';
      SetWindowTextA(collection, text);
    }
  }
  EnableWindow(GetDlgItem(page->dialog, IdBook), handle && (flags & BRWSF_BOOK));
  if (handle) {
    HWND sheet = Sheet(page);
    // Remembers whether the driver really added pages, so that RemoveDriverPages calls delPages
    // only then.
    page->pagesAdded =
        page->driver->addPages(page->driver->handle, sheet, (void*)NCAddPropertyPage, NCGetPropertyPage(sheet, PageNumber)) != 0;
  }
}

// Puts the drivers and a None row into the list, selects the one stored for the channel and shows
// it. The first call may build the driver list, which loads each driver, hence the wait cursor.
void Fill(TPage* page) {
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  NCDRIVERSEL selection = {};
  NCGetProp((NCHANNEL)page->channel, &GUID_NC_BROWSER_TYPE, 0, &selection, sizeof selection);
  selection.DriverFile[sizeof selection.DriverFile - 1] = '\0';
  std::string chosen;
  int listed = 0;
  TLibList* drivers = DriverList();
  for (TLibEntry* e = drivers ? drivers->First() : nullptr; e; e = drivers->Next()) {
    int index = (int)SendMessageA(page->combo, CB_ADDSTRING, 0, (LPARAM)e->name.c_str());
    if (index < 0) continue;
    // The row points into the driver list, which keeps ownership; Select and Apply read the entry
    // back from here.
    SendMessageA(page->combo, CB_SETITEMDATA, index, (LPARAM)e);
    ++listed;
    const char* file = strrchr(e->path, '\\');
    file = file ? file + 1 : e->path;
    // Remembers the name rather than the row, because rows still move: inserting None at 0 turns
    // rows 0 and 1 into 1 and 2. File names are compared without regard to case.
    if (selection.DriverFile[0] && !lstrcmpiA(file, selection.DriverFile)) chosen = e->name;
  }
  SendMessageA(page->combo, CB_INSERTSTRING, 0, (LPARAM) "None");
  SendMessageA(page->combo, CB_SETITEMDATA, 0, 0);
  // Nothing chosen, or a name not found, falls back to row 0, None.
  int index = chosen.empty() ? 0 : (int)SendMessageA(page->combo, CB_FINDSTRINGEXACT, 0, (LPARAM)chosen.c_str());
  if (index < 0) index = 0;
  SendMessageA(page->combo, CB_SETCURSEL, index, 0);
  // With no drivers listed, selected stays -1, and Apply then writes the three options and nothing
  // else.
  if (listed) {
    // Only a selected channel has a row in use. For any other one the page opens the stored driver
    // itself.
    if (NCIsChannelSelected((NCHANNEL)page->channel)) page->currentIndex = index;
    page->selected = index;
    Select(page, true);
  }
  SetCursor(old);
}

// The value of key in a settings text: the pairs split at commas, each
// trimmed, the value without its quotes.
bool SettingsValue(const std::string& text, const std::string& key, std::string& value) {
  size_t start = 0;
  // The test includes equality, so an empty text or one ending in a comma gets a last pass with an
  // empty token, which matches nothing.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string token = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t a = token.find_first_not_of(" \t"), b = token.find_last_not_of(" \t");
    token = a == std::string::npos ? std::string() : token.substr(a, b - a + 1);
    size_t at = token.find(key + "=");
    if (at != std::string::npos) {
      // What follows the equals sign is taken, then quotes are stripped at both ends: with key k,
      // the token k="x" gives x.
      value = token.substr(at + key.size() + 1);
      while (!value.empty() && value[0] == '"') value.erase(0, 1);
      while (!value.empty() && value.back() == '"') value.pop_back();
      return true;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

// The remote library's pairs written anew; the other keys stay as they were.
void RewriteSettingsText(TPage* page, const std::string& collection, const std::string& bookField) {
  NCHANNEL channel = (NCHANNEL)page->channel;
  // A null buffer asks for the size only. Size 0 means the channel has no settings text, and none
  // is created for it.
  unsigned size = NCGetProp(channel, &GUID_NC_BROWSER_DATA, 0, nullptr, 0);
  if (!size) return;
  std::string old(size + 1, '\0');
  NCGetProp(channel, &GUID_NC_BROWSER_DATA, 0, &old[0], size);
  // The stored size may count the terminating zero; cutting at the first one keeps it out of the
  // parsing below.
  old.resize(strlen(old.c_str()));
  std::string port, url, server, book = bookField;
  bool hasPort = SettingsValue(old, "quillonremote.port", port);
  SettingsValue(old, "quillonremote.url", url);
  // A collection typed on the page becomes the url and leaves the server empty. With none typed,
  // both old values are kept.
  if (!collection.empty())
    url = collection;
  else
    SettingsValue(old, "quillonremote.server", server);
  // An empty book field likewise keeps the book already in the text.
  if (bookField.empty()) SettingsValue(old, "quillonremote.book", book);
  std::string text;
  size_t start = 0;
  while (start < old.size()) {
    size_t comma = old.find(',', start);
    std::string token = old.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t a = token.find_first_not_of(" \t");
    // Copies every token that does not begin with the 14 characters of the prefix; blank tokens
    // are dropped. The comma added here also separates the last one from the pairs appended below.
    if (a != std::string::npos && token.compare(a, 14, "quillonremote.") != 0) text += token + ",";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // For example a=1,quillonremote.book="old" with the book new and no collection becomes
  // a=1,quillonremote.book="new",quillonremote.server="",quillonremote.url="". The port follows
  // only if the old text had one.
  text += "quillonremote.book=\"" + book + "\",quillonremote.server=\"" + server + "\",quillonremote.url=\"" + url + "\"";
  if (hasPort) text += ",quillonremote.port=\"" + port + "\"";
  NCSetProp(channel, &GUID_NC_BROWSER_DATA, 0, text.c_str(), (unsigned)text.size() + 1);
}

// Stores the page's state: the options through the owner's pointers, then the driver choice, the
// book, and what the shown driver takes. It changes no running driver; SwitchContextDriver does
// that afterwards.
void Apply(TPage* page) {
  static const int boxes[3] = {IdFaultLookup, IdStartNow, IdHyperlinks};
  for (int i = 0; i < 3; ++i)
    if (page->settings[i]) *page->settings[i] = IsDlgButtonChecked(page->dialog, boxes[i]) == BST_CHECKED;
  if (page->selected < 0) return;
  NCHANNEL channel = (NCHANNEL)page->channel;
  TLibEntry* entry = (TLibEntry*)SendMessageA(page->combo, CB_GETITEMDATA, page->selected, 0);
  if ((LRESULT)entry == CB_ERR) entry = nullptr;
  int written;
  if (entry) {
    NCDRIVERSEL selection = {};
    const char* file = strrchr(entry->path, '\\');
    lstrcpynA(selection.DriverFile, file ? file + 1 : entry->path, sizeof selection.DriverFile);
    written = NCSetProp(channel, &GUID_NC_BROWSER_TYPE, 0, &selection, sizeof selection);
  } else {
    // None is stored by setting the property to null with size 0, not as an empty file name.
    written = NCSetProp(channel, &GUID_NC_BROWSER_TYPE, 0, nullptr, 0);
  }
  // If the choice cannot be stored, the book, the driver and the settings text are left as they
  // were.
  if (!written) return;
  std::string book = ItemText(page->dialog, IdBook, BookLength - 1);
  if (page->context) {
    lstrcpynA(page->context->currentBook, book.c_str(), sizeof page->context->currentBook);
    // An empty book is stored as null with size 0; any other goes in with its terminating zero
    // counted.
    if (book.empty())
      NCSetProp(channel, &CurrentBookGuid, 0, nullptr, 0);
    else
      NCSetProp(channel, &CurrentBookGuid, 0, book.c_str(), (unsigned)book.size() + 1);
  }
  std::string collection = ItemText(page->dialog, IdCollection, 255);
  if (page->driver && page->driver->handle) {
    DWORD flags = page->driver->info.flags;
    if ((flags & BRWSF_COLLECTION) && !(flags & BRWSF_COLLECTION_READONLY) && !collection.empty())
      page->driver->config(page->driver->handle, BRWSCFG_SET_COLLECTION, &collection[0], 0);
    // Sent even when empty, unlike the collection above, so clearing the field reaches the driver
    // too.
    page->driver->config(page->driver->handle, BRWSCFG_SET_BOOK, &book[0], 0);
    if (page->context) {
      DWORD option = ChannelTargetType(page->channel);
      page->driver->config(page->driver->handle, BRWSCFG_SET_OPTIONS, &option, sizeof option);
    }
  }
  // With None selected the settings text is left untouched.
  if (page->driver) RewriteSettingsText(page, collection, book);
}

// Makes the driver shown on the page the channel's running one. It does nothing when the row is
// already in use, when the context was made only for the page, or when the channel is not
// selected.
void SwitchContextDriver(TPage* page) {
  if (page->selected == page->currentIndex || !page->context || page->ownContext ||
      !NCIsChannelSelected((NCHANNEL)page->channel))
    return;
  BrowserContext* context = page->context;
  TBrsLib* old = context->driver;
  // Taken out before the old driver is closed, so that calls coming in meanwhile see no driver.
  context->driver = nullptr;
  if (old && old != page->driver) CloseDriver(old);
  // Needs page->driver, so it comes before that is cleared below.
  RemoveDriverPages(page);
  context->driver = page->driver;
  if (context->driver && context->driver->handle) {
    context->lastError = context->driver->activate(context->driver->handle, BRWSACT_CHECK);
  } else {
    context->lastError = context->defaultError = BRWS_NO_DRIVER;
  }
  // Sent last of the context's changes, so an owner that asks for the driver or the last error in
  // its callback gets the new state.
  NotifyOwner(context, 1, 0, 0);
  // The context owns the driver now. Were the pointer kept, the page would treat it as its own to
  // close once the context took another.
  page->driver = nullptr;
  page->currentIndex = page->selected;
}

void ShowDriverInfo(TPage* page) {
  if (!page->driver) return;
  const BrowserInfoRecord& info = page->driver->info;
  unsigned minor = info.version & 0xFF;
  char minorText[8];
  // The low byte reads as two decimal digits: 0x20 is 2, 0x15 is 15.
  snprintf(minorText, sizeof minorText, "%02x", minor);
  // Drops one trailing zero: version 0x0220 shows as 2.2, 0x0200 as 2.0, while 0x0205 stays 2.05.
  if (minorText[1] == '0') minorText[1] = '\0';
  char path[MAX_PATH] = "";
  GetModuleFileNameA(page->driver->Module(), path, sizeof path);
  char text[1024];
  snprintf(text, sizeof text, "Browser driver = %s\nDriver version = %u.%s\nCopyright = %s\nDriver file = %s",
           info.name ? info.name : "", (unsigned)(info.version >> 8) & 0xFF, minorText, info.vendor ? info.vendor : "",
           path);
  MessageBoxA(page->dialog, text, "Browser driver information", MB_OK | MB_ICONINFORMATION);
}

// The page is null before WM_INITDIALOG and after WM_DESTROY, so the cases that use it check it
// first.
INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TPage* page = (TPage*)GetWindowLongPtrA(dialog, DWLP_USER);
  switch (message) {
    case WM_INITDIALOG: {
      page = new TPage();
      SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)page);
      page->dialog = dialog;
      page->channel = (void*)lParam;
      page->combo = GetDlgItem(dialog, IdType);
      page->libraryIcon = LoadIconA(Instance, MAKEINTRESOURCEA(LibraryIcon));
      // A channel without a context of its own (not selected, or its owner
      // never started the library) gets one for the page alone.
      page->context = FindContext(page->channel);
      if (!page->context) {
        page->context = NewContext(page->channel);
        // Marks a context that WM_DESTROY must delete. The context's settings pointers are all
        // null, so the option boxes below end up disabled.
        page->ownContext = page->context != nullptr;
      }
      if (page->context) {
        SetDlgItemTextA(dialog, IdBook, page->context->currentBook);
        for (int i = 0; i < 4; ++i) page->settings[i] = page->context->settings[i];
      }
      SendDlgItemMessageA(dialog, IdBook, EM_LIMITTEXT, BookLength, 0);
      SendDlgItemMessageA(dialog, IdCollection, EM_LIMITTEXT, 255, 0);
      static const int boxes[3] = {IdFaultLookup, IdStartNow, IdHyperlinks};
      for (int i = 0; i < 3; ++i) {
        if (!page->settings[i])
          EnableWindow(GetDlgItem(dialog, boxes[i]), FALSE);
        else
          CheckDlgButton(dialog, boxes[i], *page->settings[i] ? BST_CHECKED : BST_UNCHECKED);
      }
      if (page->settings[3]) {
        SetDlgItemTextA(dialog, IdSensing, *page->settings[3] ? "Active" : "Inactive");
      } else {
        EnableWindow(GetDlgItem(dialog, IdSensingLabel), FALSE);
        EnableWindow(GetDlgItem(dialog, IdSensing), FALSE);
      }
      // Posted rather than called, so the list is filled after initialisation has returned and not
      // while the dialog is being created.
      PostMessageA(dialog, WM_COMMAND, CmFill, 0);
      return TRUE;
    }
    case WM_DESTROY:
      if (page) {
        // Comes before the context is deleted: ForgetDriver compares with the context's driver,
        // and a driver opened by the page holds a pointer to that context.
        ForgetDriver(page);
        if (page->ownContext) DeleteContext(page->channel, page->context);
        delete page;
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
      }
      return 0;
    case WM_COMMAND:
      if (!page) return 0;
      // Messages from controls carry a window handle in lParam; the posted command has 0 there.
      if (LOWORD(wParam) == CmFill && !lParam) {
        Fill(page);
        return TRUE;
      }
      if (LOWORD(wParam) == IdType && HIWORD(wParam) == CBN_SELCHANGE) {
        int index = (int)SendMessageA(page->combo, CB_GETCURSEL, 0, 0);
        // Picking the same row again also sends the notification; without this test the driver
        // would be closed and opened for nothing.
        if (index != page->selected) {
          page->selected = index;
          Select(page, false);
        }
        return TRUE;
      }
      return 0;
    case WM_NOTIFY: {
      if (!page) return 0;
      const NMHDR* header = (const NMHDR*)lParam;
      switch ((int)header->code) {
        case NCPN_SETACTIVE: {
          std::string book = DriverBook(page->driver);
          SetDlgItemTextA(dialog, IdCurrentBook, book.empty() ? "-" : book.c_str());
          SetResult(dialog, 0);
          return TRUE;
        }
        case NCPN_KILLACTIVE:
          // A writable collection goes to the driver on leaving the page, before any apply and
          // even when empty; Apply sends only a filled one.
          if (page->driver && page->driver->handle && (page->driver->info.flags & BRWSF_COLLECTION) &&
              !(page->driver->info.flags & BRWSF_COLLECTION_READONLY)) {
            std::string collection = ItemText(dialog, IdCollection, 255);
            page->driver->config(page->driver->handle, BRWSCFG_SET_BOOKS_DIR, &collection[0], 0);
          }
          SetResult(dialog, 0);
          return TRUE;
        case NCPN_APPLY:
          // Apply configures the driver through page->driver, which SwitchContextDriver clears, so
          // it has to go first. The last call removes the added pages when no switch took place;
          // after a switch it finds no driver and does nothing.
          Apply(page);
          SwitchContextDriver(page);
          RemoveDriverPages(page);
          SetResult(dialog, 0);
          return TRUE;
        case NCPN_RESET:
          // Takes back the flags that Select wrote while the user was trying drivers.
          if (page->firstDone) WriteUsageFlags(page, page->firstFlags);
          RemoveDriverPages(page);
          SetResult(dialog, 0);
          return TRUE;
        case NCPN_HELP:
          CallPxHelp(HelpWindow, HelpFile, HELP_CONTEXT, PageTemplate);
          HelpOpened = true;
          SetResult(dialog, 1);
          return TRUE;
      }
      return 0;
    }
    case WM_HELP:
      if (BrwsControlHelp((const HELPINFO*)lParam, HelpFile)) HelpOpened = true;
      return TRUE;
    case WM_LBUTTONDBLCLK: {
      if (!page) return 0;
      // Client coordinates are signed 16-bit values. The icon's rectangle comes in screen
      // coordinates and is mapped to the dialog's before the two are compared.
      POINT p = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
      RECT icon;
      GetWindowRect(GetDlgItem(dialog, IdIcon), &icon);
      MapWindowPoints(nullptr, dialog, (POINT*)&icon, 2);
      if (PtInRect(&icon, p)) ShowDriverInfo(page);
      return TRUE;
    }
  }
  return 0;
}

int WINAPI ProvidePage(NCHANNEL channel, HWND sheet) {
  PropertyPageRecord record = {};
  record.size = sizeof record;
  record.instance = Instance;
  record.pageTemplate = MAKEINTRESOURCEA(PageTemplate);
  record.procedure = PageProc;
  // PageProc receives the channel as lParam of WM_INITDIALOG.
  record.parameter = (LPARAM)channel;
  record.title = "Browser";
  record.description = "Select the documentation browser";
  record.parent = (HANDLE)0xFFFF0000;
  record.after = (HANDLE)0xFFFF0002;
  // The same number with which Select and RemoveDriverPages look this page up to place a driver's
  // pages, so it must be PageNumber in all three.
  record.number = PageNumber;
  NCAddPropertyPage(sheet, &record);
  return 1;
}

}  // namespace

// Called from DllMain at attach. It only registers the callback; a page is made each time
// ProvidePage runs for a sheet.
void RegisterBrowserPage() { NCRegisterCallBack(NC_ORDER_BROWSER_PAGES, ProvidePage); }
