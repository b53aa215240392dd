// The least of the channel selection sheet that its "My Channels" page
// needs: the page's tab, Open, Properties and Cancel, new channels, and the
// state file on the way out. NCRunLocalBrowser runs it.
#include "tarhistory.h"

#include <stdio.h>
#include <string.h>

#include "histstate.h"
#include "nclink.h"
#include "pxapp.h"
#include "textutil.h"

namespace {

TControlMap pageMap[] = {{IDC_NC_DELETE, 0, 1, TButton::New, 0}, {0}};

class TTarHistoryHost : public TSheetDlg, public TTarPageHost {
 public:
  TTarHistoryHost(TSheetMap* map, NCBROWSERHOOK hook, void* context, char* chosen)
      : TSheetDlg(g_ncModule, 0, 1, IDC_NC_SHEETAREA, map),
        channel(0, 0),
        local(0),
        propertiesChanged(0),
        hook(hook),
        context(context),
        chosen(chosen) {}

  int InitDlg(int focusId) override {
    int result = TSheetDlg::InitDlg(focusId);
    PlacePages();
    PostMessageA(hWnd, WM_APP, 0, 0);
    return result;
  }

  int Other(TMsg& msg) override {
    if (msg.message != WM_APP) return TSheetDlg::Other(msg);
    if (hook) hook(hWnd, local ? local->Handle() : 0, context);
    // A hook that leaves the sheet open has it cancelled.
    if (hook && IsWindow(hWnd)) PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
    return 1;
  }

  int Sized(TRect& rect, unsigned type) override {
    PlacePages();
    return TSheetDlg::Sized(rect, type);
  }

  int Command(int id, unsigned notifyCode) override {
    if (id == IDC_NC_SHEETAREA && notifyCode == TSheet::Selected) {
      int result = TSheetDlg::Command(id, notifyCode);
      EnableOpenButtons(local && local->Current() && local->Current()->free);
      return result;
    }
    if (notifyCode) return TSheetDlg::Command(id, notifyCode);
    switch (id) {
      case IDOK:
        if (!Open()) return 1;
        break;
      case IDCANCEL:
        if (local) local->SaveState(1, false);
        break;
      case IDC_NC_PROPERTIES:
        Properties();
        return 1;
    }
    return TSheetDlg::Command(id, notifyCode);
  }

  // ------------------------------------------------ what the page asks
  TChannel* PageChannel() override { return channel.Usable() ? &channel : 0; }
  void RegisterLocalPage(TTarHistoryDlg* page) override { local = page; }
  void EnableOpenButtons(bool enable) override {
    EnableDlgItem(IDOK, enable);
    EnableDlgItem(IDC_NC_PROPERTIES, enable);
    SendMessageA(hWnd, DM_SETDEFID, enable ? IDOK : IDCANCEL, 0);
  }
  void ShowPage(int index) override {
    if (index >= 0 && index < pages) SetPage(index);
  }
  int PageCount() override { return pages; }
  void SheetCommand(int id) override { SendCmd(id); }

  HTREEITEM CreateLocalChannel(const char* folder) override {
    EnableOpenButtons(true);
    if (!propertiesChanged) {
      channel.ClearProperties();
      channel.ReadDefaults();
    }
    char name[128] = "New Channel";
    char path[MAX_PATH];
    for (int number = 1;; ++number) {
      if (snprintf(path, sizeof path, "%s\\%s.chn", folder, name) >= (int)sizeof path) return 0;
      if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) break;
      snprintf(name, sizeof name, "New Channel %d", number);
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    channel.SetText(&GUID_NC_NAME, 0, name);
    channel.SetFileName(path);
    channel.SetProp(&GUID_NC_MODIFIED_TIME, 0, &now, sizeof now);
    channel.SetProp(&GUID_NC_CREATED_TIME, 0, &now, sizeof now);
    channel.SetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, path);
    channel.SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
    channel.SetProp(&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, 0, 0);
    channel.SetProp(&GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, 0, 0);
    channel.SetOwner();
    if (local) local->SaveState(1, true);
    HTREEITEM item = 0;
    if (NCShowChannelSheet(&channel, hWnd, 0, "Channel Properties") == 1 && local) {
      char file[MAX_PATH], shown[2048];
      if (!channel.GetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, file, sizeof file)) CopyStringN(file, path, sizeof file);
      channel.GetText(&GUID_NC_NAME, 0, shown, sizeof shown);
      item = local->AddEntry(file, shown);
    }
    propertiesChanged = 1;
    return item;
  }

 private:
  void PlacePages() {
    TSheet* area = GetSheetCtrl();
    if (!area || !area->Handle()) return;
    RECT r;
    GetWindowRect(area->Handle(), &r);
    MapWindowPoints(0, hWnd, (POINT*)&r, 2);
    r.top += area->TabHeight();
    for (int i = 0; i < pages; ++i)
      if (TModelessDlg* page = GetChildDlg(i))
        MoveWindow(page->Handle(), r.left + 2, r.top + 2, r.right - r.left - 4, r.bottom - r.top - 4, TRUE);
  }

  bool Open() {
    if (!local) return false;
    ChannelListEntry* entry = local->List() ? local->List()->Selected() : 0;
    if (!entry || !entry->free) return false;
    char path[MAX_PATH];
    CopyStringN(path, entry->path, sizeof path);
    channel.ClearProperties();
    if (!channel.ReadFile(path)) return false;
    SYSTEMTIME now;
    GetLocalTime(&now);
    channel.SetProp(&GUID_NC_MODIFIED_TIME, 0, &now, sizeof now);
    if (!channel.WriteFileAs(path)) return false;
    local->AddEntry(path, 0);
    if (chosen) CopyStringN(chosen, path, MAX_PATH);
    local->SaveState(1, true);
    return true;
  }

  void Properties() {
    propertiesChanged = 0;
    ChannelListEntry* entry = local && local->List() ? local->List()->Selected() : 0;
    if (!entry || !entry->free) return;
    channel.ClearProperties();
    if (!channel.ReadFile(entry->path)) return;
    if (NCShowChannelSheet(&channel, hWnd, 0, "Channel Properties") != 1) return;
    char text[2048];
    if (channel.GetText(&GUID_NC_NAME, 0, text, sizeof text)) entry->SetName(text);
    if (channel.GetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, text, sizeof text) && text[0]) entry->SetPath(text);
    local->RedrawViews();
  }

  TChannel channel;
  TTarHistoryDlg* local;
  int propertiesChanged;
  NCBROWSERHOOK hook;
  void* context;
  char* chosen;
};

}  // namespace

NCAPI int WINAPI NCRunLocalBrowser(NCBROWSERHOOK hook, void* context, char* chosen) {
  NCSetModuleError(NCERR_SUCCESS);
  if (chosen) chosen[0] = 0;
  // The page's template names the list and tree view classes.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  TSheetMap map[] = {
      {"Roredi Dizoder", MAKEINTRESOURCEA(IDD_NC_TARGETMAN), 0, IDD_NC_TARGETMAN, 0},
      {"My Channels", MAKEINTRESOURCEA(IDD_NC_HISTORY), pageMap, IDD_NC_HISTORY, TTarHistoryDlg::Factory},
  };
  // The dialogs of the class library need an application object; a client
  // without one gets one for the run.
  TNCParent owner(0);
  TTarHistoryHost sheet(map, hook, context, chosen);
  if (!sheet.PageChannel()) {
    NCSetModuleError(NCERR_NOMEMORY);
    return 0;
  }
  sheet.Create();
  return sheet.ReturnCode() == IDOK ? 1 : 0;
}
