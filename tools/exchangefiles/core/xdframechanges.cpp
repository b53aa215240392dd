// The frame's commands that change files in place: rename, protection,
// and the file process utility's definitions and their removal.
#include "xddoc.h"
#include "xdframe.h"
#include "xdmsgdlgs.h"
#include "xdnames.h"
#include "xdopdlgs.h"
#include "xdres.h"
#include "xdselect.h"
#include "xdtext.h"

namespace {

// DefineFpu and RemoveFpu read and write this one profile entry, so a destination accepted in
// either dialog is offered first in both.
const char kFpuSection[] = "Preferences";
const char kFpuKey[] = "MFFpu";
const int kMaxRenameLength = 21;
const int kMaxDestinationLength = 15;
const DWORD kRenameHelp = 1035;
const DWORD kFpuRemoveHelp = 1051;

// Compares addresses only: the object looked for may be gone.
bool InSubtree(const CFsObject* node, const CFsObject* object) {
  // The test comes before the children are walked and never reads through object, so a dangling
  // pointer may be passed in. Only node is dereferenced, and it must be a live object of the tree.
  if (node == object) return true;
  for (int i = 0; i < node->GetChildCount(); ++i)
    if (InSubtree(node->GetChildAt(i), object)) return true;
  return false;
}

// KqString may hold no text at all, and the formatters and CString are then given "" instead of
// null. The pointer is meant to be used or copied while the KqString still exists; for a temporary
// that is the end of the full expression.
const char* Str(const KqString& text) { return text.Text() ? text.Text() : ""; }

// The exchange's rule for a new name of the kind: a whole file name for a
// file, a name part for a subfile; the other kinds' names only not empty.
COpResult NewNameRule(int kind, const KqString& name) {
  if (kind == kFsCompositeFile || kind == kFsSimpleFile) return ValidateFileName(name);
  if (kind == kFsSubfile) return ValidateName(name);
  // For these kinds an empty name gives kOpBadParameters and any other name passes.
  return name.Length() ? COpResult(kOpOk) : COpResult(kOpBadParameters);
}

}  // namespace

bool CMainFrame::InModel(const CFsObject* object) const {
  // Null is never in the model. Without a document or a root there is no tree to compare with, and
  // the answer is then true.
  if (!object) return false;
  CXferdeskDoc* document = Document();
  if (!document || !document->GetRoot()) return true;
  return InSubtree(document->GetRoot(), object);
}

// Rename, fields and size need one selected object, while protection and the two FPU commands take
// a whole selection. RenameObject, SetProtection, DefineFpu and RemoveFpu test the same capability
// bits again when they run.
void CMainFrame::OnUpdateRename(CCmdUI* ui) { EnableForOne(ui, kCapRename); }
void CMainFrame::OnUpdateProtection(CCmdUI* ui) { EnableForAll(ui, kCapProtection); }
void CMainFrame::OnUpdateFields(CCmdUI* ui) { EnableForOne(ui, kCapFields); }
void CMainFrame::OnUpdateSize(CCmdUI* ui) { EnableForOne(ui, kCapSize); }
void CMainFrame::OnUpdateFpuDefine(CCmdUI* ui) { EnableForAll(ui, kCapFpuDefine); }
void CMainFrame::OnUpdateFpuRemove(CCmdUI* ui) { EnableForAll(ui, kCapFpuRemove); }

// The whole selection is refused when it is empty or when a single target's kind lacks the bit;
// there is no partial run over those that fit. ReadyFor turns that verdict into the result, and
// targets holds the selection in either case.
COpResult CMainFrame::ReadyForAll(std::vector<CFsObject*>& targets, unsigned bit) const {
  bool fits = GetSelection(targets) > 0;
  for (CFsObject* target : targets)
    if (!(KindCapabilities(target->GetType()) & bit)) fits = false;
  return ReadyFor(fits);
}

// Runs one operation over the targets in order and collects the results by name for Conclude. In
// the progress text <VAR_0> stands for the current target's name. A session that is no
// CMMLChannelSession gives a null channel, and the operations then run with no busy mark and no
// progress.
COpSummary CMainFrame::ForEach(const std::vector<CFsObject*>& targets, const char* progress,
                               const std::function<COpResult(CFsObject*)>& operation) {
  COpSummary summary;
  CMMLChannelSession* channel = dynamic_cast<CMMLChannelSession*>(m_session);
  if (channel && !channel->BeginOperation()) {
    // When the channel can't be taken, no target is touched and the summary holds a single kOpBusy
    // entry with no name. EndOperation is not called, since the operation under way belongs to
    // someone else.
    summary.Add(COpResult(kOpBusy), "");
    return summary;
  }
  for (CFsObject* target : targets) {
    // A cancelled target ends the list: if the second of three is cancelled, the third is not
    // started.
    if (!summary.NotCancelled()) break;
    // An earlier operation may have changed the tree, so each pointer is looked up again before
    // its first use. A target that is gone is passed over and leaves no entry in the summary.
    if (!InModel(target)) continue;
    // Taken before the operation runs, so the summary doesn't have to ask the target for its name
    // afterwards.
    KqString name = target->GetName();
    if (channel) channel->ShowProgress(FormatVarText(progress, "s", Str(name)));
    summary.Add(operation(target), name);
  }
  if (channel) {
    channel->HideProgress();
    channel->EndOperation();
  }
  return summary;
}

// Turns a summary into one message at most and one result. A null succeeded text makes success
// silent, and an outcome that is neither success nor failure returns kOpCancelled without a
// message.
COpResult CMainFrame::Conclude(const COpSummary& summary, const char* allFailed, const char* someFailed,
                               const char* succeeded) {
  switch (summary.Outcome()) {
    case COpSummary::kAllSucceeded:
      if (succeeded) AfxMessageBox(succeeded, MB_OK);
      return COpResult(kOpOk);
    case COpSummary::kAllFailed:
    case COpSummary::kSomeFailed: {
      // Kept in a local because Str hands out a pointer into it for the report, and the same text
      // then goes back to the caller in the result.
      KqString text = summary.Text();
      ReportError(summary.Outcome() == COpSummary::kAllFailed ? allFailed : someFailed, Str(text));
      return COpResult(kOpMmlError, text);
    }
    default:
      return COpResult(kOpCancelled);
  }
}

COpResult CMainFrame::RenameObject() {
  CFsObject* file = GetSingleSelection();
  // With no single selection file is null; the && stops before GetType is called and ReadyFor gets
  // false.
  COpResult ready = ReadyFor(file && (KindCapabilities(file->GetType()) & kCapRename));
  if (!ready.Succeeded()) return ready;
  // A copy of the old name, since it is needed for messages and the comparison after the dialog,
  // when file itself has to be checked again.
  CString name = Str(file->GetName());
  CInputDlg dialog("Rename", FormatVarText("Enter the new name for: <VAR_0>.", "s", (const char*)name),
                   kMaxRenameLength, kRenameHelp, this);
  dialog.m_value = name;
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  // What ran while the dialog was up may have read the file's parent again.
  if (!InModel(file)) return COpResult(kOpNotSupported);
  CString wanted = dialog.m_value;
  wanted.TrimLeft();
  wanted.TrimRight();
  const CString failure = FormatVarText("Unable to rename the file <VAR_0>.", "s", (const char*)name);
  // The exchange's names are in upper case; a name it would refuse is not
  // sent.
  KqString newName((const char*)wanted);
  newName.ToUpper();
  COpResult valid = NewNameRule(file->GetType(), newName);
  if (!valid.Succeeded()) {
    ReportError(failure, valid.CStr());
    return valid;
  }
  // The comparison is made on the trimmed, upper-case form. For a file named ABC, typing " abc "
  // arrives here as ABC, so the rename ends as cancelled and nothing is sent.
  wanted = Str(newName);
  // The same name again changes nothing.
  if (wanted == name) return COpResult(kOpCancelled);
  COpResult result =
      Operate(FormatVarText("Renaming <VAR_0> to <VAR_1>.", "ss", (const char*)name, (const char*)wanted),
              [&] { return file->Rename(newName); });
  // A cancelled rename returns without a message; only a real failure is reported.
  if (result.Cancelled()) return result;
  if (!result.Succeeded()) {
    ReportError(failure, result.CStr());
    return result;
  }
  // The parent must be fetched while file is still valid, because it is the parent that is read
  // again. Without one there is nothing to refresh and the rename still counts as done.
  CFsObject* parent = file->GetParent();
  if (!parent) return result;
  // The title is made first: the re-read removes the file's object.
  CString title = FormatVarText("Could not update '<VAR_0>' after renaming the file '<VAR_1>'.", "ss",
                                Str(parent->GetName()), Str(file->GetName()));
  file = nullptr;
  UpdateObject(parent, title);
  return result;
}

// Both directions share the same loop and differ only in the flag and the texts. Success shows no
// message, as Conclude gets a null text for it.
COpResult CMainFrame::SetProtection(bool on) {
  std::vector<CFsObject*> files;
  COpResult ready = ReadyForAll(files, kCapProtection);
  if (!ready.Succeeded()) return ready;
  COpSummary summary =
      ForEach(files, on ? "Changing to protected mode for file: <VAR_0>" : "Removing protected mode for file: <VAR_0>",
              [on](CFsObject* file) { return file->Protect(on); });
  if (on)
    return Conclude(summary, "Protection was not successfully inserted for the file(s).",
                    "Protection was not successfully inserted for some of the files.", nullptr);
  return Conclude(summary, "Protection was not successfully removed for the file(s).",
                  "Protection was not successfully removed for some of the files.", nullptr);
}

COpResult CMainFrame::RemoveAllDestinations() {
  std::vector<CFsObject*> files;
  COpResult ready = ReadyForAll(files, kCapFpuDefine);
  if (!ready.Succeeded()) return ready;
  // Cancel is the default button, so pressing Enter at once removes nothing.
  if (MessageBox("Please confirm that you want to remove the selected files from all destinations in the FPU.",
                 "Xferdesk", MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
    return COpResult(kOpCancelled);
  // Again: the box's loop may have let the selection change.
  ready = ReadyForAll(files, kCapFpuDefine);
  if (!ready.Succeeded()) return ready;
  // KqString() names no destination; RemoveFpu below makes the same call when its box is left
  // empty.
  COpSummary summary = ForEach(files, "Removing the file '<VAR_0>' from all destinations in the FPU.",
                               [](CFsObject* file) { return file->RemoveFpu(KqString()); });
  return Conclude(summary, "No files could be undefined in the FPU.", "Not all files could be undefined in the FPU.",
                  "The selected files were successfully undefined from the FPU.");
}

COpResult CMainFrame::DefineFpu() {
  std::vector<CFsObject*> files;
  // An empty selection is caught first to give it a message of its own. It also guarantees that
  // files.front() below has an element.
  if (GetSelection(files) == 0) {
    ReportError("Xferdesk could not retreive information\nabout the selected files.", "No files selected");
    return COpResult(kOpNotSupported);
  }
  COpResult ready = ReadyForAll(files, kCapFpuDefine);
  if (!ready.Succeeded()) return ready;
  CWinApp* app = AfxGetApp();
  // The dialog is built for the first file only, but the destination and poll value it returns are
  // applied to every selected file.
  CDefineFpuDlg dialog(files.front(), this);
  if (app) dialog.m_destination = app->GetProfileString(kFpuSection, kFpuKey, "");
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  // Stored as soon as the dialog is accepted, so the destination is remembered even if the
  // definitions then fail.
  if (app) app->WriteProfileString(kFpuSection, kFpuKey, dialog.m_destination);
  const CString destination = dialog.m_destination;
  // Again: the dialog's loop may have let the selection change.
  ready = ReadyForAll(files, kCapFpuDefine);
  if (!ready.Succeeded()) return ready;
  KqString target((const char*)destination);
  int poll = dialog.m_poll;
  COpSummary summary = ForEach(files, "Defining '<VAR_0>' in the FPU.",
                               [&](CFsObject* file) { return file->DefineFpu(target, poll); });
  // A plain pointer for the formatter's variable arguments. It points into destination, which must
  // stay unchanged until Conclude has returned.
  const char* shown = destination;
  return Conclude(
      summary, FormatVarText("The destination '<VAR_0>' was not successfully defined for the file(s).", "s", shown),
      FormatVarText("The destination '<VAR_0>' was not successfully defined for some of the files.", "s", shown),
      FormatVarText("The destination '<VAR_0>' was successfully added for the selected files", "s", shown));
}

COpResult CMainFrame::RemoveFpu() {
  std::vector<CFsObject*> files;
  COpResult ready = ReadyForAll(files, kCapFpuRemove);
  if (!ready.Succeeded()) return ready;
  CWinApp* app = AfxGetApp();
  CInputDlg dialog("Xferdesk - Undefine file from FPU", "Destination:", kMaxDestinationLength, kFpuRemoveHelp, this);
  // Starts from the destination last accepted here or in DefineFpu.
  if (app) dialog.m_value = app->GetProfileString(kFpuSection, kFpuKey, "");
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  const CString destination = dialog.m_value;
  if (app) app->WriteProfileString(kFpuSection, kFpuKey, destination);
  // The selection is read anew, as in DefineFpu, because the dialog ran a message loop in which it
  // could change.
  ready = ReadyForAll(files, kCapFpuRemove);
  if (!ready.Succeeded()) return ready;
  // Empty: the files leave every destination.
  KqString target((const char*)destination);
  COpSummary summary = ForEach(files, "Removing the definition of '<VAR_0>' from the FPU.",
                               [&](CFsObject* file) { return file->RemoveFpu(target); });
  const char* shown = destination;
  return Conclude(
      summary, FormatVarText("The file(s) could not be undefined for the destination '<VAR_0>'.", "s", shown),
      FormatVarText("Some of the files could not be undefined for the destination '<VAR_0>'.", "s", shown),
      FormatVarText("The selected files were successfully undefined for the destination '<VAR_0>'.", "s", shown));
}
