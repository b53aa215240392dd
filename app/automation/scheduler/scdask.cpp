// The missed-items and clock-adjusted questions.
#include "scdask.h"

#include <windows.h>

#include "pxctrl.h"
#include "pxdlg.h"

namespace {

// Shows the template and hands back the radio group's choice. The controls work on answer and box
// through the map, so both must stay alive until Run returns; the zero entry ends the map. The
// group starts at preset.
int Ask(const char* templ, int group, int count, int noMore, int help, TWin* owner, int preset, int* dontAsk) {
  int answer = preset;
  int box = 0;
  TControlMap map[] = {{group, &answer, count, &TRBGroup::New, nullptr},
                       {noMore, &box, 1, &TButton::New, nullptr},
                       {0, nullptr, 0, nullptr, nullptr}};
  TModalDlg dialog(templ, owner, map, TDialog::CentreOnParent, TDialog::CentreOnParent);
  int result = dialog.Run(help);
  // The box counts only after OK. Closing in another way gives 0 here and -1 below, even if the
  // box was checked.
  if (dontAsk) *dontAsk = result == IDOK ? box != 0 : 0;
  return result == IDOK ? answer : -1;
}

}  // namespace

int RunAskMissedDialog(TWin* owner, int preset, int* dontAsk) {
  return Ask("ASKACTIONDLG", ScdAskMissedGroup, 3, ScdAskMissedNoMore, 3900, owner, preset, dontAsk);
}

int RunAskClockDialog(TWin* owner, int preset, int* dontAsk) {
  return Ask("ASKTIMEDLG", ScdAskTimeGroup, 2, ScdAskTimeNoMore, 3901, owner, preset, dontAsk);
}
