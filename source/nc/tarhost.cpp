// NCRunLocalBrowser: the channel selection sheet with its "My Channels"
// page only, and a hook that runs once the sheet is up.
#include <string.h>

#include <memory>
#include <new>

#include "nclink.h"
#include "pxapp.h"
#include "targetman.h"
#include "textutil.h"

namespace {

TControlMap pageMap[] = {{IDC_NC_DELETE, 0, 1, TButton::New, 0}, {0}};

class TLocalBrowser final : public TTargetManDlg {
 public:
  TLocalBrowser(TSheetMap* map, TChannel* channel, const TNetworkSettings& none, NCBROWSERHOOK hook, void* context)
      : TTargetManDlg(0, 0, 0, none, 1, map, channel, 0), hook(hook), context(context) {}

  int InitDlg(int focusId) override {
    int result = TTargetManDlg::InitDlg(focusId);
    PostMessageA(hWnd, WM_APP, 0, 0);
    return result;
  }

  int Other(TMsg& msg) override {
    if (msg.message != WM_APP) return TTargetManDlg::Other(msg);
    if (hook) hook(hWnd, LocalPage() ? LocalPage()->Handle() : 0, context);
    // A hook that leaves the sheet open has it cancelled.
    if (hook && IsWindow(hWnd)) PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
    return 1;
  }

 private:
  NCBROWSERHOOK hook;
  void* context;
};

}  // namespace

NCAPI int WINAPI NCRunLocalBrowser(NCBROWSERHOOK hook, void* context, char* chosen) {
  NCSetModuleError(NCERR_SUCCESS);
  if (chosen) chosen[0] = 0;
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  TSheetMap map[] = {
      {"Roredi Dizoder", MAKEINTRESOURCEA(IDD_NC_TARGETMAN), 0, IDD_NC_TARGETMAN, 0},
      {"My Channels", MAKEINTRESOURCEA(IDD_NC_HISTORY), pageMap, IDD_NC_HISTORY, TTarHistoryDlg::Factory},
  };
  // The dialogs of the class library need an application object; a client
  // without one gets one for the run.
  TNCParent owner(0);
  TChannel channel(0, 0);
  std::unique_ptr<TNetworkSettings> none(new (std::nothrow) TNetworkSettings());
  if (!channel.Usable() || !none) {
    NCSetModuleError(NCERR_NOMEMORY);
    return 0;
  }
  TLocalBrowser sheet(map, &channel, *none, hook, context);
  sheet.Create();
  if (sheet.ReturnCode() != IDOK) return 0;
  if (chosen && channel.FileName()) CopyStringN(chosen, channel.FileName(), MAX_PATH);
  return 1;
}
