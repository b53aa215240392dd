// The macro dialogs.
#include "macrodlgs.h"

#include <string.h>

#include "macrofile.h"
#include "pxdlg.h"

namespace {

// Runs the dialogs that macros need: picking a macro file and asking for a login. ShowRunMacroDlg
// prepares the starting path and runs TRunMacroDlg, which reloads the selected file at each change
// of selection to show its title. AskMacroLogin runs the small answer dialog. Both hand their
// result to the caller after OK and leave it untouched otherwise.
const char MacroFilter[] = "Macro files (*.qvm)\0*.qvm\0";

class TMacroLoginDlg : public TModalDlg {
 public:
  enum { IdAnswer = 1130 };
  TMacroLoginDlg(TWin* parent, bool password) : TModalDlg(password ? "PASSWORDDLG" : "USERNAMEDLG", parent) {
    answer[0] = 0;
  }
  int InitDlg(int focusId) override {
    // Thirty characters and the terminating zero fit into answer.
    SendDlgItemMsg(IdAnswer, EM_LIMITTEXT, 30);
    TModalDlg::InitDlg(focusId);
    // The answer field has the focus.
    FocusDlgItem(IdAnswer);
    return 0;
  }
  int Ok() override {
    GetDlgItemTextA(IdAnswer, answer, sizeof answer);
    return TModalDlg::Ok();
  }
  char answer[32];
};

}  // namespace

TRunMacroDlg::TRunMacroDlg(TWin* parent, char* path, const char* title, const char* button)
    : TFileOpenDlg(parent, path, title), button(button) {
  folder[0] = 0;
  // The filter list must end with two zeros: the one written in MacroFilter and the literal's own.
  SetFilter(MacroFilter);
  SetTemplate("RUNMACDLG95");
  ofn.lpstrDefExt = "qvm";
}

int TRunMacroDlg::Create() {
  ofn.Flags |= OFN_NOCHANGEDIR;
  return TFileOpenDlg::Create();
}

std::string TRunMacroDlg::TitleField(const char* path) {
  TLoadedMacro macro;
  // Loads the whole macro, so a damaged file or one of a refused version shows "-" as well.
  if (!path || !*path || LoadMacroFile(path, macro) != MacroLoadOk) return "-";
  return macro.title.empty() ? "-" : macro.title;
}

int TRunMacroDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (hdr && hWnd) {
    // hWnd is the template's child window; the system's file dialog, which answers the CDM
    // messages, is its parent.
    HWND system = ::GetParent(hWnd);
    if ((int)hdr->code == (int)CDN_INITDONE && button) {
      SendMessageA(system, CDM_SETCONTROLTEXT, IDOK, (LPARAM)button);
    } else if ((int)hdr->code == (int)CDN_SELCHANGE) {
      char path[MAX_PATH] = "";
      SendMessageA(system, CDM_GETFILEPATH, sizeof path, (LPARAM)path);
      ::SetDlgItemTextA(hWnd, IdTitle, TitleField(path).c_str());
    }
  }
  return TFileOpenDlg::Notify(id, hdr, result);
}

bool ShowRunMacroDlg(TWin* owner, char* path, const char* title, const char* button, int helpContext,
                     const char* folder) {
  char start[MAX_PATH] = "";
  // A quoted path starts the dialog at its file.
  const char* from = path ? path : "";
  size_t length = strlen(from);
  // The count includes the zero: for "C:\a.qvm" in quotes the length is 10, so 9 copies the 8
  // characters between them.
  if (length >= 2 && from[0] == '"' && from[length - 1] == '"')
    lstrcpynA(start, from + 1, (int)(length - 1 < sizeof start ? length - 1 : sizeof start));
  else
    lstrcpynA(start, from, sizeof start);
  if (!start[0] && folder && *folder) {
    // One byte is held back for the backslash that may be added.
    lstrcpynA(start, folder, sizeof start - 1);
    size_t n = strlen(start);
    if (n && start[n - 1] != '\\') lstrcatA(start, "\\");
  }
  char chosen[MAX_PATH];
  lstrcpynA(chosen, start, sizeof chosen);
  TRunMacroDlg dlg(owner, chosen, title, button);
  if (dlg.Run(helpContext) != IDOK) return false;
  lstrcpynA(path, chosen, MAX_PATH);
  return true;
}

bool AskMacroLogin(TWin* owner, bool password, std::string& answer) {
  TMacroLoginDlg dlg(owner, password);
  if (dlg.Run() != IDOK) return false;
  answer = dlg.answer;
  return true;
}
