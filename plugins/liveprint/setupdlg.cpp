/*
 * Lets the user edit a channel's private definitions and the common ones on a property page. The
 * list box items carry pointers into the two lists, and the add and modify dialog returns its
 * entry in public fields for the page to take over. Changes are made in the live lists at once but
 * marked in each definition's state, so that apply or cancel can settle them through
 * FinishPageChanges. The chosen view is a module variable, shared by the pages and read by the
 * dialog as well.
 */
#include "setupdlg.h"

#include "plkit.h"

int PrintoutView = AP_VIEW_BOTH;

TSetupDlg::TSetupDlg(PrintoutChannel* record, bool owned, PrintoutChannel* common, TPrintoutHost& host,
                     char* helpFile, const char* hostName)
    : TQvPage("SETUPDLG", AP_PAGE_HELP, helpFile),
      record(record),
      owned(owned),
      common(common),
      host(host),
      hostName(hostName ? hostName : "") {}

TSetupDlg::~TSetupDlg() {
  // An owned record is freed together with its definitions. The common list is only borrowed and
  // stays.
  if (owned) {
    FreeDefinitions(*record);
    delete record;
  }
}

int TSetupDlg::InitDlg(int focusId) {
  TQvPage::InitDlg(focusId);
  for (PrintoutChannel* list : {record, common})
    for (ActivePrintout* p = list->first; p; p = p->next) p->state = 0;
  // Relies on the three button ids and the three view values running in the same order:
  // AP_VIEW_COMMON is 1 and gives 266 + 1 = 267.
  CheckRadioButton(hWnd, IDC_AP_PRIVATE_VIEW, IDC_AP_BOTH_VIEW, IDC_AP_PRIVATE_VIEW + PrintoutView);
  Fill(nullptr);
  return IDC_AP_LIST;
}

void TSetupDlg::Fill(ActivePrintout* select) {
  SendDlgItemMsg(IDC_AP_LIST, LB_RESETCONTENT);
  int selected = LB_ERR;
  // Both lists are walked in every view, because a definition stays in its old list until the
  // session ends, even when its common flag has changed.
  for (PrintoutChannel* list : {record, common})
    for (ActivePrintout* p = list->first; p; p = p->next) {
      if (!ShownInView(*p, PrintoutView)) continue;
      int at = (int)SendDlgItemMsg(IDC_AP_LIST, LB_ADDSTRING, 0, (LPARAM)PatternText(*p).c_str());
      // The item holds the definition itself, so a definition must leave the box before it is
      // freed.
      SendDlgItemMsg(IDC_AP_LIST, LB_SETITEMDATA, at, (LPARAM)p);
      if (p == select) selected = at;
    }
  // LB_ERR is -1, which clears the selection when the wanted definition is not in this view.
  SendDlgItemMsg(IDC_AP_LIST, LB_SETCURSEL, selected);
  SetButtons();
}

ActivePrintout* TSetupDlg::Selected() {
  int at = (int)SendDlgItemMsg(IDC_AP_LIST, LB_GETCURSEL);
  return at == LB_ERR ? nullptr : (ActivePrintout*)SendDlgItemMsg(IDC_AP_LIST, LB_GETITEMDATA, at);
}

void TSetupDlg::SetButtons() {
  ActivePrintout* p = Selected();
  SetDlgItemTextA(IDC_AP_SHOWNLOG, p ? p->logFile : "");
  // The limit of 20 counts the items shown, so the button can change with the view.
  EnableDlgItem(IDC_AP_ADD, SendDlgItemMsg(IDC_AP_LIST, LB_GETCOUNT) < AP_MAX_SHOWN);
  EnableDlgItem(IDC_AP_DELETE, p != nullptr);
  EnableDlgItem(IDC_AP_MODIFY, p != nullptr);
  bool docs = false;
  // A window value of 1 marks a record without a real window, which cannot be asked for channel
  // information.
  if (p && record->window != (void*)1) {
    QvChannelInfo info = {};
    info.size = sizeof info;
    docs = QvGetChannelInfo(record->window, &info) && info.canLookUp;
  }
  EnableDlgItem(IDC_AP_DOCS, docs);
}

int TSetupDlg::Command(int id, unsigned notifyCode) {
  switch (id) {
    case IDC_AP_LIST:
      if (notifyCode == LBN_SELCHANGE) SetButtons();
      if (notifyCode == LBN_DBLCLK) Modify();
      return 1;
    case IDC_AP_PRIVATE_VIEW:
    case IDC_AP_COMMON_VIEW:
    case IDC_AP_BOTH_VIEW:
      if (notifyCode == BN_CLICKED && DlgButtonChecked(id) == BST_CHECKED) {
        PrintoutView = id - IDC_AP_PRIVATE_VIEW;
        // Selected() is evaluated before Fill empties the box, so the selection survives the
        // change if the view still shows it.
        Fill(Selected());
      }
      return 1;
    case IDC_AP_ADD:
      // Asked again here so that the limit holds however the command arrives.
      if (DlgItemEnabled(IDC_AP_ADD)) Add();
      return 1;
    case IDC_AP_MODIFY:
      Modify();
      return 1;
    case IDC_AP_DELETE:
      Delete();
      return 1;
    case IDC_AP_DOCS:
      if (ActivePrintout* p = Selected()) QvShowDoc2(record->channel, p->name, 0, 8);
      return 1;
  }
  return TQvPage::Command(id, notifyCode);
}

void TSetupDlg::Add() {
  TAddDlg dialog(this, *record, *common, nullptr, hostName.c_str());
  if (dialog.Run(AP_ADD_HELP) != 1) return;
  ActivePrintout* p = NewPrintout(dialog.pattern.c_str(), dialog.logFile.c_str(), dialog.common);
  p->state = AP_ADDED;
  // Goes into the record's own list even when marked common; FinishPageChanges moves it later.
  p->next = record->first;
  record->first = p;
  Fill(p);
}

void TSetupDlg::Modify() {
  ActivePrintout* p = Selected();
  if (!p) return;
  // Set before the dialog runs, so that PrintoutConflict skips this definition and does not report
  // it as clashing with itself.
  p->state |= AP_MODIFYING;
  TAddDlg dialog(this, *record, *common, p, hostName.c_str());
  int answer = dialog.Run(AP_MODIFY_HELP);
  // Cleared before the answer is looked at, because a cancelled dialog must leave the definition
  // visible to later conflict checks.
  p->state &= ~AP_MODIFYING;
  if (answer != 1) return;
  ParsePattern(dialog.pattern.c_str(), *p);
  lstrcpynA(p->logFile, dialog.logFile.c_str(), sizeof p->logFile);
  p->common = dialog.common;
  // Added to the flags, so an added definition stays marked as added. The old values are not
  // touched here: after two modifications a cancel still returns to the values from before the
  // first.
  p->state |= AP_MODIFIED;
  Fill(p);
}

void TSetupDlg::Delete() {
  int at = (int)SendDlgItemMsg(IDC_AP_LIST, LB_GETCURSEL);
  ActivePrintout* p = Selected();
  if (!p) return;
  // Only marked, because a cancel must bring it back; an open log goes on receiving lines until
  // the page is applied.
  p->state |= AP_DELETED;
  SendDlgItemMsg(IDC_AP_LIST, LB_DELETESTRING, at);
  int count = (int)SendDlgItemMsg(IDC_AP_LIST, LB_GETCOUNT);
  // The item that moved up is selected, or the last one: deleting index 2 of 3 leaves 2 items and
  // selects index 1.
  if (count) SendDlgItemMsg(IDC_AP_LIST, LB_SETCURSEL, at < count ? at : count - 1);
  SetButtons();
}

void TSetupDlg::ApplyPage() {
  // Must come before storing, since EncodeTable ignores the state flags and would write deleted
  // definitions too.
  FinishPageChanges(*record, *common, true);
  StoreDefinitions(*record, host);
}

void TSetupDlg::CancelPage() { FinishPageChanges(*record, *common, false); }

// ---------------------------------------------------------------- TAddDlg

TAddDlg::TAddDlg(TWin* parent, const PrintoutChannel& own, const PrintoutChannel& common, ActivePrintout* editing,
                 const char* hostName)
    : TModalDlg(QvModuleInstance(), "ADDDLG", parent, nullptr, CentreOnParent, CentreOnParent),
      own(own),
      commonList(common),
      editing(editing),
      title(std::string(hostName ? hostName : "") + (editing ? " - Modify active printout" : " - Add active printout")) {
  SetTitle(title.c_str());
  if (editing) {
    pattern = PatternText(*editing);
    logFile = editing->logFile;
    this->common = editing->common;
  } else {
    char folder[MAX_PATH] = "";
    if (QvGetFileInfo(259, folder, sizeof folder) > 0 && folder[0]) {
      logFile = folder;
      if (logFile.back() != '\\' && logFile.back() != '/') logFile += '\\';
      // A starting name only; typing a pattern replaces it and keeps the folder.
      logFile += "x.log";
    }
    // A new definition starts as common only in the common view, so that it appears in the view it
    // was added from.
    this->common = PrintoutView == AP_VIEW_COMMON;
  }
}

int TAddDlg::InitDlg(int focusId) {
  TModalDlg::InitDlg(focusId);
  SendDlgItemMsg(IDC_AP_PATTERN, EM_LIMITTEXT, AP_MAX_NAME - 1);
  SendDlgItemMsg(IDC_AP_LOGFILE, EM_LIMITTEXT, AP_MAX_PATH - 1);
  // Setting the texts raises EN_CHANGE. Without the flag, Command would take this as the user's
  // own edit of the log path and stop deriving it from the pattern.
  settingLog = true;
  SetDlgItemTextA(IDC_AP_PATTERN, pattern.c_str());
  SetDlgItemTextA(IDC_AP_LOGFILE, logFile.c_str());
  settingLog = false;
  CheckDlgButton(IDC_AP_COMMON, common ? BST_CHECKED : BST_UNCHECKED);
  // In a single view the choice is fixed, as changing it would make the entry disappear from the
  // list.
  EnableDlgItem(IDC_AP_COMMON, PrintoutView == AP_VIEW_BOTH);
  // Needed here because the change notices were held back while the fields were filled.
  Validate();
  return IDC_AP_PATTERN;
}

void TAddDlg::Validate() {
  char typed[AP_MAX_NAME + 1] = "", log[AP_MAX_PATH + 1] = "";
  GetDlgItemTextA(IDC_AP_PATTERN, typed, sizeof typed);
  GetDlgItemTextA(IDC_AP_LOGFILE, log, sizeof log);
  std::string conflict = PrintoutConflict(own, commonList, typed, log);
  SetDlgItemTextA(IDC_AP_WARNING, conflict.empty() ? "-" : conflict.c_str());
  // Any clash is refused: two definitions of one printout or one file
  // would write the same lines twice.
  EnableDlgItem(IDOK, conflict.empty() && typed[0] && log[0]);
}

int TAddDlg::Command(int id, unsigned notifyCode) {
  if ((id == IDC_AP_PATTERN || id == IDC_AP_LOGFILE) && notifyCode == EN_CHANGE) {
    if (settingLog) return 1;
    // From the first edit by hand the path belongs to the user and no longer follows the pattern.
    if (id == IDC_AP_LOGFILE) logEdited = true;
    if (id == IDC_AP_PATTERN && !editing && !logEdited) {
      char typed[AP_MAX_NAME + 1] = "", log[AP_MAX_PATH + 1] = "";
      GetDlgItemTextA(IDC_AP_PATTERN, typed, sizeof typed);
      GetDlgItemTextA(IDC_AP_LOGFILE, log, sizeof log);
      settingLog = true;
      SetDlgItemTextA(IDC_AP_LOGFILE, RenamedLogFile(log, typed).c_str());
      settingLog = false;
    }
    Validate();
    return 1;
  }
  if (id == IDOK) {
    if (!DlgItemEnabled(IDOK)) return 1;
    char typed[AP_MAX_NAME + 1] = "", log[AP_MAX_PATH + 1] = "";
    GetDlgItemTextA(IDC_AP_PATTERN, typed, sizeof typed);
    GetDlgItemTextA(IDC_AP_LOGFILE, log, sizeof log);
    pattern = typed;
    logFile = log;
    // The fields are read while the controls still exist; Add and Modify use them after Run has
    // returned 1.
    common = DlgButtonChecked(IDC_AP_COMMON) == BST_CHECKED;
    EndDlg(1);
    return 1;
  }
  if (id == IDCANCEL) {
    EndDlg(2);
    return 1;
  }
  if (id == 9) {
    Help(editing ? AP_MODIFY_HELP : AP_ADD_HELP, HELP_CONTEXT);
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}
