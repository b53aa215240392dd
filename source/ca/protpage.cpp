// The channel property sheet's "Protocol" page: every protocol of every
// installed driver, the chosen driver's own pages below it, and the reload
// of a channel in use when the user applies another protocol.
#include <windows.h>
#include <windowsx.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "cfgvault.h"
#include "lhint.h"
#include "lhres.h"
#include "pxhelp.h"

namespace {

// kStartDriver is a command the page posts to itself, so it must differ from the control
// identifiers in lhres.h. kPageNumber is the number this page is registered under and by which
// AddPage finds it as the parent of the driver's pages.
enum { kMaxDriverPages = 16, kStartDriver = 500, kHelpTopic = 200, kPageNumber = 4 };

// The data of each entry of the protocol list.
struct TListEntry {
  char path[MAX_PATH];
  // The index PROTOCOLInfo was called with, not the position in the list.
  DWORD number;
  // Borrowed from the list of installed drivers; the page neither loads nor frees it.
  HMODULE module;
  std::string name;
  DWORD kind, capabilities;
};

// State of one open page: made by Create, reached through the window's DWLP_USER word, deleted by
// Destroy. The driver being shown works on block, which is either the channel's record or own.
struct TPropDlg {
  HWND page = 0;
  HCHANNEL channel = 0;
  int selected = -1;
  HMODULE module = 0;
  char path[MAX_PATH] = "";
  DWORD number = 0;
  // True when block is the channel's own record, whose driver is in use. The page must then
  // neither start that driver nor shut it down.
  bool live = false;
  CommChannelRecord* block = 0;  // the block in use
  CommChannelRecord own;         // the page's own block, for a driver not loaded for the channel
  // Set only after PROTOCOLStartUp succeeded on own, so that PROTOCOLShutdown is called once for
  // each such start.
  bool ownStarted = false;
  DWORD kind = 0, capabilities = 0;  // as the page was filled
  HANDLE pages[kMaxDriverPages] = {};
  int pageCount = 0;
  // Apply replaces it with what it stored and compares the next choice against it.
  NCDRIVERSEL property;  // as read when the page was created
};

const char* FileNameOf(const char* path) {
  const char* slash = strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

// Null before WM_INITDIALOG, after Destroy, and when Create ran out of memory.
TPropDlg* PageObject(HWND page) { return (TPropDlg*)GetWindowLongPtrA(page, DWLP_USER); }

// The record the channel has in this process, without touching the
// module's error.
CommChannelRecord* ChannelRecord(HCHANNEL channel) {
  if (!channel || !NCIsChannelSelected(channel)) return 0;
  return (CommChannelRecord*)(UINT_PTR)NCGetHandleToLocalData(channel, LhSlot());
}

// Changes two fields of the stored record and keeps the rest, hence the read first. If the read
// does not return exactly the expected size, the record is started afresh from zeros.
void WriteUsage(HCHANNEL channel, DWORD kind, DWORD capabilities) {
  ChannelUsageRecord usage;
  memset(&usage, 0, sizeof usage);
  if (NCGetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage) != sizeof usage) {
    memset(&usage, 0, sizeof usage);
    usage.size = sizeof usage;
  }
  usage.protocolKind = kind;
  usage.protocolCapabilities = capabilities;
  NCSetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
}

template <typename TProc>
TProc Entry(HMODULE module, const char* name) {
  // Null when the driver does not export the name, so callers test the result before use.
  return reinterpret_cast<TProc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

HWND List(TPropDlg* d) { return GetDlgItem(d->page, IDC_PROTOCOL_LIST); }

// Adds one list entry per protocol of the driver and selects the one that matches the channel's
// stored choice. A driver without PROTOCOLInfo or without a full path is traced and left out.
void AddDriver2Combo(TPropDlg* d, NCINFO driver) {
  char path[MAX_PATH] = "";
  NCINFO pathNode = NCGetInfoHandleFromQuery("path", driver);
  if (pathNode) NCGetTextValueFromInfoHandle(pathNode, path, sizeof path);
  // The value of a driver's node is its module handle; the path is a node below it.
  HMODULE module = (HMODULE)(INT_PTR)NCGetNumberValueFromInfoHandle(driver);
  PROTOCOLINFO info = module ? Entry<PROTOCOLINFO>(module, "PROTOCOLInfo") : 0;
  if (!info) {
    LhTrace("TPropDlg::AddDriver2Combo() ERROR Failed to add driver %s to combo. lpfnProtocolInfo not defined.", path);
    return;
  }
  if (!strchr(path, '\\')) {
    LhTrace("TPropDlg::AddDriver2Combo() ERROR Failed to add driver %s to combo. szDriverFile not defined.", path);
    return;
  }
  // The driver ends the loop by returning 0 for the first index it does not have.
  for (int i = 0;; ++i) {
    ProtocolInfoRecord record;
    memset(&record, 0, sizeof record);
    record.size = sizeof record;
    if (!info(&record, i)) break;
    // A nameless protocol is skipped but still uses up its index: if index 1 has no name, the list
    // shows 0 and 2 under those numbers.
    if (!record.name) continue;
    TListEntry* entry = new (std::nothrow) TListEntry();
    if (!entry) {
      LhTrace("TPropDlg::AddDriver2Combo() ERROR Failed to create lpUserStruct.");
      return;
    }
    lstrcpynA(entry->path, path, sizeof entry->path);
    entry->number = (DWORD)i;
    entry->module = module;
    entry->name = record.name;
    entry->kind = record.type;
    entry->capabilities = record.flags;
    int index = ComboBox_AddString(List(d), entry->name.c_str());
    if (index < 0) {
      delete entry;
      continue;
    }
    // From here the list holds the only pointer to the entry; Destroy deletes it through EntryAt.
    ComboBox_SetItemData(List(d), index, (LPARAM)entry);
    // The stored choice is a bare file name and an index, so the folder is cut off before
    // comparing. Case is ignored, as in Windows file names.
    if (!_stricmp(FileNameOf(path), d->property.DriverFile) && (LONG)i == d->property.Number) {
      ComboBox_SetCurSel(List(d), index);
      d->module = module;
      lstrcpynA(d->path, path, sizeof d->path);
      d->number = (DWORD)i;
      d->kind = entry->kind;
      d->capabilities = entry->capabilities;
      WriteUsage(d->channel, d->kind, d->capabilities);
    }
  }
}

TListEntry* EntryAt(TPropDlg* d, int index) {
  // CB_ERR is -1 and would otherwise pass for a pointer.
  if (index < 0) return 0;
  LRESULT data = ComboBox_GetItemData(List(d), index);
  return data == CB_ERR ? 0 : (TListEntry*)data;
}

// The callback the driver adds its pages with, below "Protocol".
int WINAPI AddPage(CommChannelRecord* block, ProtocolPageRecord* driverPage) {
  if (!block || !driverPage) return 0;
  // The callback gets no pointer to the page, so it finds it through pageWindow, which StartDriver
  // sets before calling the driver.
  TPropDlg* d = block->pageWindow ? PageObject(block->pageWindow) : 0;
  if (!d) return 0;
  // The handles must fit into pages: the 17th page is refused, as it could not be removed later.
  if (d->pageCount >= kMaxDriverPages) {
    LhSetError(block, COMM_ERRCLASS_OWN, COMMERR_ADD_PAGE);
    return 0;
  }
  PropertyPageRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.reserved1 = driverPage->flags;
  record.instance = driverPage->instance;
  record.pageTemplate = driverPage->dialog;
  record.reserved2 = driverPage->zero;
  record.procedure = driverPage->dialogProc;
  record.parameter = driverPage->context;
  record.title = driverPage->title;
  record.description = driverPage->description;
  // Without the "Protocol" page as parent nothing is added, and the driver gets the same error as
  // for a refused page.
  record.parent = NCGetPropertyPage(block->sheetWindow, kPageNumber);
  record.after = TVI_LAST;
  HANDLE entry = record.parent ? NCAddPropertyPage(block->sheetWindow, &record) : 0;
  if (!entry) {
    LhSetError(block, COMM_ERRCLASS_OWN, COMMERR_ADD_PAGE);
    return 0;
  }
  d->pages[d->pageCount++] = entry;
  return 1;
}

// Picks the block for d->module, starts the driver on it if needed, shows its icon and lets it add
// its pages. Returns 0 if there is no module or the start fails; ownStarted then stays false, so
// no shutdown follows.
int StartDriver(TPropDlg* d) {
  if (!d->module) return 0;
  TWaitCursor wait;
  PROTOCOLINFO info = Entry<PROTOCOLINFO>(d->module, "PROTOCOLInfo");
  PROTOCOLSTARTUP startUp = Entry<PROTOCOLSTARTUP>(d->module, "PROTOCOLStartUp");
  PROTOCOLCANADDPROPERTYPAGES canAdd = Entry<PROTOCOLCANADDPROPERTYPAGES>(d->module, "PROTOCOLCanAddPropertyPages");
  CommChannelRecord* record = ChannelRecord(d->channel);
  // If the channel already runs this module, its record is used as it is; a second start would
  // overwrite the driverObject of the running one.
  d->live = record && record->driverModule == d->module;
  if (d->live) {
    d->block = record;
  } else {
    d->block = &d->own;
    // own is used again for each driver chosen, so what the previous one left must go before
    // PROTOCOLInfo fills it.
    memset(&d->own.protocolInfo, 0, sizeof d->own.protocolInfo);
    d->own.protocolInfo.size = sizeof d->own.protocolInfo;
    d->own.protocolNumber = d->number;
    d->own.driverObject = 0;
    if (!info || !startUp || !info(&d->own.protocolInfo, (int)d->number)) {
      LhSetError(&d->own, COMM_ERRCLASS_OWN, COMMERR_INVALID_DRIVER);
      return 0;
    }
    if (!startUp(&d->own)) {
      LhSetError(&d->own, COMM_ERRCLASS_DRIVER, 0);
      return 0;
    }
    d->ownStarted = true;
  }
  SendDlgItemMessageA(d->page, IDC_PROTOCOL_ICON, STM_SETICON, (WPARAM)d->block->protocolInfo.icon, 0);
  if (canAdd) {
    // Both windows must be in the block before canAdd runs, as AddPage reads them from there
    // during the call.
    d->block->sheetWindow = GetParent(d->page);
    d->block->pageWindow = d->page;
    canAdd(d->block, AddPage);
  }
  return 1;
}

// Takes the driver's pages out of the sheet, last added first, and leaves pageCount at 0, so a
// repeated call removes nothing.
void RemoveDriverPages(TPropDlg* d) {
  HWND sheet = GetParent(d->page);
  while (d->pageCount > 0) {
    HANDLE entry = d->pages[--d->pageCount];
    if (!NCDeletePropertyPage(sheet, entry)) LhSetError(d->block, COMM_ERRCLASS_NAMING, NCGetLastError(0));
  }
  LhClearError(0);
}

// Shuts down only a driver the page itself started on own. A live one belongs to the channel and
// is merely let go. Afterwards no driver is chosen, and block is null until the next StartDriver.
void ShutDriverDown(TPropDlg* d) {
  if (d->module && !d->live && d->ownStarted) {
    PROTOCOLSHUTDOWN shutdown = Entry<PROTOCOLSHUTDOWN>(d->module, "PROTOCOLShutdown");
    if (!shutdown || !shutdown(&d->own)) LhSetError(&d->own, COMM_ERRCLASS_DRIVER, 0);
    d->own.driverObject = 0;
  }
  d->ownStarted = false;
  d->module = 0;
  d->live = false;
  d->block = 0;
}

void Create(HWND page, HCHANNEL channel) {
  TPropDlg* d = new (std::nothrow) TPropDlg();
  if (!d) return;
  d->page = page;
  d->channel = channel;
  SetWindowLongPtrA(page, DWLP_USER, (LONG_PTR)d);
  memset(&d->property, 0, sizeof d->property);
  // Only a result of exactly the record's size counts as a stored choice; anything else is treated
  // as no choice at all.
  if (NCGetProp(channel, &GUID_NC_PROTOCOL, 0, &d->property, sizeof d->property) == sizeof d->property) {
    // The name comes from stored data, so its end is forced before it is used as a string.
    d->property.DriverFile[sizeof d->property.DriverFile - 1] = 0;
    snprintf(d->path, sizeof d->path, "%s%s", LhDirectory(), d->property.DriverFile);
    d->number = (DWORD)d->property.Number;
  } else {
    memset(&d->property, 0, sizeof d->property);
  }
  LhFillStartUpBlock(&d->own, channel);
  d->own.protocolNumber = d->number;
  for (NCINFO driver = NCGetInfoHandleFromQuery("protocols<firstsub>", 0); driver;
       driver = NCGetInfoHandleFromQuery("<next>", driver))
    AddDriver2Combo(d, driver);
  int index = ComboBox_GetCurSel(List(d));
  if (index >= 0) {
    d->selected = index;
    // Posted rather than called, so the driver starts from the message queue and not inside
    // WM_INITDIALOG.
    PostMessageA(page, WM_COMMAND, kStartDriver, 0);
  } else {
    // What was read names no installed protocol: nothing is selected.
    d->module = 0;
    d->path[0] = 0;
  }
}

// The old driver's pages go first, then the driver, since the pages run its dialog procedures on
// its block. Only then is the new one entered and started.
void SelectionChanged(TPropDlg* d) {
  int index = ComboBox_GetCurSel(List(d));
  // Picking the current entry again must not restart its driver.
  if (index < 0 || index == d->selected) return;
  RemoveDriverPages(d);
  ShutDriverDown(d);
  TListEntry* entry = EntryAt(d, index);
  if (!entry) return;
  lstrcpynA(d->path, entry->path, sizeof d->path);
  d->number = entry->number;
  d->module = entry->module;
  d->selected = index;
  if (d->module) {
    StartDriver(d);
    // Written at once, before any apply; Reset puts the earlier values back.
    WriteUsage(d->channel, entry->kind, entry->capabilities);
  }
}

// Stores the choice and, if it differs from the last one stored, reloads the driver of a channel
// in use. With "a.prt" and 0 stored, "A.PRT" and 0 reloads nothing, while "a.prt" and 1 does.
void Apply(TPropDlg* d) {
  if (d->selected >= 0 && d->path[0]) {
    NCDRIVERSEL record;
    memset(&record, 0, sizeof record);
    lstrcpynA(record.DriverFile, FileNameOf(d->path), sizeof record.DriverFile);
    record.Number = (LONG)d->number;
    if (!NCSetProp(d->channel, &GUID_NC_PROTOCOL, 0, &record, sizeof record)) {
      LhSetError(d->block, COMM_ERRCLASS_NAMING, NCGetLastError(d->channel));
    } else if (_stricmp(record.DriverFile, d->property.DriverFile) || record.Number != d->property.Number) {
      // A second apply of the same choice must not reload the driver again.
      d->property = record;
      d->live = false;
      CommChannelRecord* channelRecord = ChannelRecord(d->channel);
      // A channel without a record in this process has nothing to reload; the stored choice is
      // enough.
      if (channelRecord) LhReloadDriver(channelRecord);
    }
  }
  RemoveDriverPages(d);
}

// The protocol choice itself needs no undoing, as only Apply stores it.
void Reset(TPropDlg* d) {
  RemoveDriverPages(d);
  WriteUsage(d->channel, d->kind, d->capabilities);
}

// "2.2" for 0x0220, "0.12" for 0x0012: the low byte holds two decimal
// digits, a trailing zero dropped.
void VersionNumbers(DWORD word, int* major, int* minor) {
  *major = (int)((word >> 8) & 0xFF);
  // Each half of the low byte is one decimal digit: 0x0345 gives tens 4 and units 5, so minor 45,
  // shown as "3.45".
  int tens = (int)((word >> 4) & 0xF), units = (int)(word & 0xF);
  *minor = units ? tens * 10 + units : tens;
}

// Reached by a double click anywhere on the page, so the click is first checked against the icon's
// rectangle. Without a started block there is nothing to show.
void ShowDriverInformation(TPropDlg* d, LPARAM position) {
  if (!d->module || !d->block || !d->block->infoRecord) return;
  POINT point = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  RECT icon;
  HWND control = GetDlgItem(d->page, IDC_PROTOCOL_ICON);
  if (!control || !GetWindowRect(control, &icon)) return;
  // GetWindowRect gives screen coordinates, the click is relative to the page. The rectangle is
  // converted as two points.
  MapWindowPoints(0, d->page, (POINT*)&icon, 2);
  if (!PtInRect(&icon, point)) return;
  const ProtocolInfoRecord* info = d->block->infoRecord;
  char file[MAX_PATH] = "";
  GetModuleFileNameA(d->module, file, sizeof file);
  int major = 0, minor = 0;
  VersionNumbers(info->driverVersion, &major, &minor);
  char text[1024];
  snprintf(text, sizeof text, "Protocol driver = %s\nDriver version = %d.%d\nCopyright = %s\nDriver file = %s",
           info->name ? info->name : "", major, minor, info->vendor ? info->vendor : "", file);
  MessageBoxA(d->page, text, "Protocol driver information", MB_OK | MB_ICONINFORMATION);
}

// Runs on WM_DESTROY, while the child controls still exist, so the entries can still be fetched
// from the list.
void Destroy(HWND page) {
  TPropDlg* d = PageObject(page);
  if (!d) return;
  ShutDriverDown(d);
  int count = ComboBox_GetCount(List(d));
  for (int i = 0; i < count; ++i) delete EntryAt(d, i);
  CommChannelRecord* record = ChannelRecord(d->channel);
  if (record && record->driverModule) LhStoreConfigText(record);
  // Cleared before the delete, so that a later message finds null instead of a freed object.
  SetWindowLongPtrA(page, DWLP_USER, 0);
  delete d;
}

// A dialog procedure returns only whether it handled the message; the result for the sender goes
// through DWLP_MSGRESULT.
INT_PTR Answer(HWND page, LRESULT result) {
  SetWindowLongPtrA(page, DWLP_MSGRESULT, result);
  return TRUE;
}

// Messages can come before WM_INITDIALOG or after a failed Create, so each case that works on d
// tests it first.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  TPropDlg* d = PageObject(page);
  switch (message) {
    case WM_INITDIALOG:
      Create(page, (HCHANNEL)lParam);
      return TRUE;
    case WM_DESTROY:
      Destroy(page);
      return FALSE;
    case WM_NOTIFY: {
      NMHDR* header = (NMHDR*)lParam;
      if (!d || !header) return FALSE;
      switch ((int)header->code) {
        case NCPN_APPLY:
          Apply(d);
          return Answer(page, 0);
        case NCPN_RESET:
          Reset(d);
          return Answer(page, 0);
        case NCPN_HELP:
          PxHelp(LhAppWindow(), LhHelpPath(), HELP_CONTEXT, kHelpTopic);
          return Answer(page, 0);
      }
      return FALSE;
    }
    case WM_HELP:
      PxControlHelp(LhAppWindow(), LhHelpPath(), (const HELPINFO*)lParam, 0);
      return Answer(page, TRUE);
    case WM_COMMAND:
      if (!d) return FALSE;
      if (LOWORD(wParam) == kStartDriver) {
        StartDriver(d);
        return TRUE;
      }
      if (LOWORD(wParam) == IDC_PROTOCOL_LIST && HIWORD(wParam) == CBN_SELCHANGE) {
        SelectionChanged(d);
        return TRUE;
      }
      return FALSE;
    case WM_LBUTTONDBLCLK:
      if (d) ShowDriverInformation(d, lParam);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

// Attach registers this as the provider of the page. The channel travels in parameter and comes
// back to PageProc as the lParam of WM_INITDIALOG.
COMMAPI int WINAPI COMMAPICanAddPropertyPage(HCHANNEL channel, HWND sheet) {
  if (!channel) return 0;
  PropertyPageRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.instance = LhInstance();
  record.pageTemplate = MAKEINTRESOURCEA(IDD_PROTOCOL_PAGE);
  record.procedure = PageProc;
  record.parameter = (LPARAM)channel;
  record.title = "Protocol";
  record.description = "Select the communication protocol";
  record.parent = TVI_ROOT;
  record.after = TVI_LAST;
  // Must stay the number AddPage asks for, or the driver's pages find no parent.
  record.number = kPageNumber;
  return NCAddPropertyPage(sheet, &record) ? 1 : 0;
}
