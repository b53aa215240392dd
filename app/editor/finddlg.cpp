// The find, replace, go-to-line, undress and capitals dialogs.
#include <stdio.h>
#include <string.h>

#include "apprec.h"
#include "appguids.h"
#include "docwin.h"
#include "editwin.h"
#include "find.h"
#include "propaccess.h"
#include "pxcombo.h"
#include "pxctrl.h"
#include "pxdlg.h"
#include "pxedit.h"
#include "undress.h"
#include "viewwin.h"

namespace {

// The find and replace dialog: Search and Replace act as OK, Repl. All
// ends with its own id.
class TFindDlg : public TModalDlg {
 public:
  enum { CmSearch = 572, CmReplace = 578, CmReplaceAll = 579, IdSelection = 568 };
  TFindDlg(const char* templ, TWin* parent, TControlMap* map, int hasBlock)
      : TModalDlg(templ, parent, map), hasBlock(hasBlock) {}
  // The base set-up runs first and its focus result is passed on unchanged; the button is switched
  // after that, by whether a block was active when the dialog was made.
  int InitDlg(int focusId) override {
    int focus = TModalDlg::InitDlg(focusId);
    EnableDlgItem(IdSelection, hasBlock);
    return focus;
  }
  // Search and Replace reach the base as IDOK, so Run gives the same answer for both;
  // RunFindDialog tells them apart by its own replace argument.
  int Command(int id, unsigned notifyCode) override {
    if (id == CmSearch || id == CmReplace) return TModalDlg::Command(IDOK, notifyCode);
    // This way out bypasses the base's OK handling, so it fetches the controls' values and
    // announces the close itself, both before EndDlg. The id passed to EndDlg is what
    // RunFindDialog later turns into replace mode 2.
    if (id == CmReplaceAll) {
      GetData();
      NotifyClose();
      EndDlg(CmReplaceAll);
      return 1;
    }
    return TModalDlg::Command(id, notifyCode);
  }

 private:
  int hasBlock;
};

// A dialog whose "selection" scope button works only with a block.
class TScopeDlg : public TModalDlg {
 public:
  // selectionId is the single "selection" button, not the radio group that holds it: the undress
  // dialog maps its group at 609 and passes 611 here, the capitals dialog maps 651 and passes 653.
  TScopeDlg(const char* templ, TWin* parent, TControlMap* map, int selectionId, int hasBlock)
      : TModalDlg(templ, parent, map), selectionId(selectionId), hasBlock(hasBlock) {}
  int InitDlg(int focusId) override {
    int focus = TModalDlg::InitDlg(focusId);
    EnableDlgItem(selectionId, hasBlock);
    return focus;
  }

 private:
  int selectionId, hasBlock;
};

// Set for the whole run of RunFindDialog, because Find and Replace share FindText, ReplaceText and
// the options. The early return for a second call comes before any of them is touched.
int findDialogOpen = 0;

// The dialog's data: the options as ints for the controls.
struct TFindData {
  // The control map takes the addresses of these ints. From and To must cover the same fields, or
  // a choice made in the dialog would be lost on the way back.
  int caseSensitive, wholeWords, backward, selection, entireScope, method;
  void From(const FindOptions& o) {
    caseSensitive = o.caseSensitive, wholeWords = o.wholeWords, backward = o.backward;
    selection = o.selection, entireScope = o.entireScope, method = o.method;
  }
  void To(FindOptions& o) const {
    o.caseSensitive = caseSensitive, o.wholeWords = wholeWords, o.backward = backward;
    o.selection = selection, o.entireScope = entireScope, o.method = method;
  }
};

int RunFindDialog(TWin* frame, TMdiWin* active, int replace) {
  if (findDialogOpen) return 0;
  findDialogOpen = 1;
  TViewWin* view = active ? active->GetActiveView() : nullptr;
  // EnterDialog(1) is undone below only when no search follows. When the function returns 1, the
  // window is still in that state for the search.
  if (active) active->EnterDialog(1);
  if (view) view->GrabFindText();
  const int hasBlock = view && view->BlockActive();
  // The replacement starts as a copy of the search text, so the text of an earlier replace is
  // overwritten each time the Replace dialog opens. The "%s" keeps percent signs in the text
  // literal, and both buffers have the same size, so nothing is cut.
  if (replace) snprintf(ReplaceText, sizeof ReplaceText, "%s", FindText);
  FindOptions& options = SearchOptions();
  options.Load();
  TFindData data;
  data.From(options);
  // A stored "selection" scope would pick a button that is disabled without a block. The change is
  // made in the copy, so cancelling leaves the stored choice alone.
  if (!hasBlock) data.selection = 0;
  THistData findHistory(FindText, 20, DesktopList, const_cast<GUID*>(&GUID_QV_FIND_HISTORY));
  THistData replaceHistory(ReplaceText, 20, DesktopList, const_cast<GUID*>(&GUID_QV_REPLACE_HISTORY));
  // For Find, the two replace rows get id 0, the same as the closing row, so those controls are
  // left out. data.method then keeps its loaded value and To writes it back unchanged. The text
  // length leaves one byte of the buffer for the closing null: 2047 of 2048.
  TControlMap map[] = {{560, &findHistory, FindTextSize - 1, &THistCombo::New, nullptr},
                       {561, &data.caseSensitive, 1, &TButton::New, nullptr},
                       {562, &data.wholeWords, 1, &TButton::New, nullptr},
                       {563, &data.backward, 2, &TRBGroup::New, nullptr},
                       {566, &data.selection, 2, &TRBGroup::New, nullptr},
                       {569, &data.entireScope, 2, &TRBGroup::New, nullptr},
                       {replace ? 573 : 0, &replaceHistory, FindTextSize - 1, &THistCombo::New, nullptr},
                       {replace ? 574 : 0, &data.method, 3, &TRBGroup::New, nullptr},
                       {0, nullptr, 0, nullptr, nullptr}};
  TFindDlg dialog(replace ? "REPLACEDLG" : "FINDDLG", frame, map, hasBlock);
  int answer = dialog.Run(replace ? 3859 : 3858);
  int search = 0;
  if (answer == IDOK || answer == TFindDlg::CmReplaceAll) {
    data.To(options);
    options.Save();
    // Find gives 0, Replace ended by IDOK gives 1, and Repl. All gives 2. A cancelled dialog skips
    // this block and leaves the former mode.
    ReplaceMode = !replace ? 0 : answer == TFindDlg::CmReplaceAll ? 2 : 1;
    // With an empty search text the options are still saved, but the result is 0 and the document
    // window leaves its dialog state.
    search = FindText[0] != 0;
  }
  if (!search && active) active->EnterDialog(0);
  findDialogOpen = 0;
  return search;
}

}  // namespace

int CmdFind(TWin* frame, TMdiWin* active) { return RunFindDialog(frame, active, 0); }

int CmdReplace(TWin* frame, TMdiWin* active) { return RunFindDialog(frame, active, 1); }

int RunGoToLineDialog(TWin* parent, TViewWin* view) {
  if (!view) return 0;
  // The spin control counts lines from 1, so a CaretLine of 11 is offered as 12. The control works
  // on this local, and a cancelled dialog does not move the caret.
  long line = view->CaretLine() + 1;
  // A view without lines still gets a valid range, 1 to 1.
  TSpinData range(&line, 1, view->GetLineCount() > 0 ? view->GetLineCount() : 1, 1);
  TControlMap map[] = {{583, &range, 8, &TSpinEdit::New, nullptr}, {0, nullptr, 0, nullptr, nullptr}};
  TModalDlg dialog("GOTODLG", parent, map);
  if (dialog.Run(3856) != IDOK) return 0;
  view->GoToLine((int)line, 0);
  return 1;
}

int RunUndressDialog(TWin* parent, TViewWin* view) {
  if (!view) return 0;
  UndressOptions options;
  options.Load();
  const int hasBlock = view->BlockActive();
  // The scope starts from the present block, whatever was loaded.
  options.selection = hasBlock;
  // The order here is tied to the indexes in the map and in the copy back below; a new option
  // needs the same index in all three places. The three text fields are edited directly in
  // options, which is local, so a cancelled dialog drops them too.
  int values[12] = {options.emptyLines, options.comments, options.spaces, options.unwrap, options.charsAtFirst,
                    options.selection, options.headings, options.useString, options.useChars, options.usePattern,
                    options.stringAtFirst, 0};
  TControlMap map[] = {{602, &values[0], 1, &TButton::New, nullptr},
                       {603, &values[1], 1, &TButton::New, nullptr},
                       {604, &values[2], 1, &TButton::New, nullptr},
                       {608, &values[3], 1, &TButton::New, nullptr},
                       {614, options.lineChars, 15, &TEdit::New, nullptr},
                       {607, &values[4], 1, &TButton::New, nullptr},
                       {609, &values[5], 2, &TRBGroup::New, nullptr},
                       {605, &values[6], 1, &TButton::New, nullptr},
                       {612, &values[7], 1, &TButton::New, nullptr},
                       {613, &values[8], 1, &TButton::New, nullptr},
                       {615, &values[9], 1, &TButton::New, nullptr},
                       {618, &values[10], 1, &TButton::New, nullptr},
                       {617, options.text60, 255, &TEdit::New, nullptr},
                       {616, options.text316, 255, &TEdit::New, nullptr},
                       {0, nullptr, 0, nullptr, nullptr}};
  TScopeDlg dialog("UNDRESSDLG", parent, map, 611, hasBlock);
  if (dialog.Run(3936) != IDOK) return 0;
  options.emptyLines = values[0], options.comments = values[1], options.spaces = values[2];
  // The scope is checked against the block once more, so that "selection" can't reach Undress
  // without one.
  options.unwrap = values[3], options.charsAtFirst = values[4], options.selection = values[5] && hasBlock;
  options.headings = values[6], options.useString = values[7], options.useChars = values[8];
  options.usePattern = values[9], options.stringAtFirst = values[10];
  options.Save();
  return view->Undress(options);
}

int CaseMode = CaseUpper;

int RunCapitalsDialog(TWin* parent, TViewWin* view) {
  if (!view) return 0;
  CaseOptions options;
  options.Load();
  const int hasBlock = view->BlockActive();
  // The fourth value is the block state, not a loaded scope, and the fifth is the program-wide
  // mode. The dialog edits these copies, so cancelling leaves CaseMode as it was.
  int values[5] = {options.commands, options.comments, options.quoted, hasBlock, CaseMode};
  TControlMap map[] = {{644, &values[0], 1, &TButton::New, nullptr},
                       {645, &values[1], 1, &TButton::New, nullptr},
                       {646, &values[2], 1, &TButton::New, nullptr},
                       {651, &values[3], 2, &TRBGroup::New, nullptr},
                       {647, &values[4], 3, &TRBGroup::New, nullptr},
                       {0, nullptr, 0, nullptr, nullptr}};
  TScopeDlg dialog("CAPITALDLG", parent, map, 653, hasBlock);
  if (dialog.Run(3937) != IDOK) return 0;
  options.commands = values[0], options.comments = values[1], options.quoted = values[2];
  options.selection = values[3] && hasBlock;
  CaseMode = values[4];
  options.Save();
  return view->ConvertCase(options, CaseMode);
}
