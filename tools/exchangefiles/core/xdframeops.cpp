// The main frame's steps around every object operation, the refresh
// commands and the commands that create and delete files.
#include "xdframe.h"

#include "xdcreatedlg.h"
#include "xddoc.h"
#include "xderrordlg.h"
#include "xdhint.h"
#include "xdnames.h"
#include "xdres.h"
#include "xdselect.h"
#include "xdsubfiledlg.h"
#include "xdtext.h"

namespace {

// The longest path, in characters, that DisplayName lets into a progress text.
const int kDisplayNameLength = 35;

// A KqString can hold a null text, which must not reach the text formatting; it becomes an empty
// string.
const char* Text(const KqString& text) { return text.Text() ? text.Text() : ""; }

// Objects held by their paths below their roots: an operation pumps
// messages, and a refresh's merge or a lost channel may delete an object
// the command found before.
class TTargets {
 public:
  // An empty holder, for callers that get their object later; Count() must be checked before
  // Find().
  TTargets() {}
  explicit TTargets(const std::vector<CFsObject*>& objects) {
    for (CFsObject* object : objects) Add(object);
  }
  // The climb ends at the object without a parent. That root is kept as a pointer and must outlive
  // the holder; whatever lies below it is kept only as a path. A null object still takes a slot,
  // so the indexes match the list passed in.
  void Add(CFsObject* object) {
    CFsObject* root = object;
    while (root && root->GetParent()) root = root->GetParent();
    m_held.push_back({root, object ? object->GetFullPath() : KqString()});
  }
  size_t Count() const { return m_held.size(); }
  // Null once the object has gone.
  CFsObject* Find(size_t index) const {
    const THeld& held = m_held[index];
    // Returns what stands at the path now, which after a merge may be another object than the one
    // added. The index must be below Count().
    return held.root ? held.root->FindByPath(held.path) : nullptr;
  }

 private:
  struct THeld {
    CFsObject* root;
    KqString path;
  };
  std::vector<THeld> m_held;
};

void Changed(CFsObject* object) { SendUpdateHint(CMainFrame::Document(), nullptr, object, HINT_CHANGED); }

// If several bits are passed, one of them is enough. A null object accepts nothing.
bool Accepts(const CFsObject* object, unsigned bit) {
  return object && (KindCapabilities(object->GetType()) & bit) != 0;
}

}  // namespace

// ------------------------------------------------------------ the steps

bool CMainFrame::BeginOperation() {
  // Without a CMMLChannelSession there is nothing to reserve, and only the busy state is asked.
  // Each true must be followed by EndOperation() on every way out, while after a false it must not
  // be called.
  CMMLChannelSession* channel = Channel();
  return channel ? channel->BeginOperation() : !m_session->IsBusy();
}

void CMainFrame::ShowProgress(const char* text) {
  // For other kinds of session the progress calls do nothing, so callers need not ask which kind
  // they have.
  if (CMMLChannelSession* channel = Channel()) channel->ShowProgress(text);
}

void CMainFrame::CloseProgress() {
  if (CMMLChannelSession* channel = Channel()) channel->HideProgress();
}

void CMainFrame::EndOperation() {
  if (CMMLChannelSession* channel = Channel()) channel->EndOperation();
}

CString CMainFrame::DisplayName(const CFsObject* object) {
  if (!object) return "";
  KqString shortened;
  // If the path cannot be shortened to the limit, or nothing is left of it, the plain name is
  // shown instead.
  if (CompactPath(object->GetFullPath(), shortened, kDisplayNameLength) && shortened.Length()) return Text(shortened);
  return Text(object->GetName());
}

INT_PTR CMainFrame::ReportFailure(const char* summary, const COpResult& result, const char* second) {
  // Only results above zero open the dialog; otherwise 0 comes back to say that nothing was shown.
  // The second button's text lets a caller offer a retry.
  if (!(result > 0)) return 0;
  return CErrorDlg(summary, result.CStr(), second, this).DoModal();
}

// ------------------------------------------------------------ refresh

COpResult CMainFrame::ReadAgain(CFsObject* object, const char* failureTitle) {
  if (!object) return kOpNotSupported;
  // An own copy, because the title may be needed again on each pass; a null becomes an empty
  // title.
  const CString title = failureTitle ? failureTitle : "";
  TTargets held({object});
  // Goes round again only for "Retry". Each pass begins and ends its own operation, so the session
  // is not held while the error dialog waits for the user.
  for (;;) {
    if (!BeginOperation()) return COpResult(kOpBusy);
    ShowProgress(FormatVarText("Updating '<VAR_0>' ...", "s", (const char*)DisplayName(object)));
    COpResult result = object->Refresh();
    CloseProgress();
    EndOperation();
    // The old pointer may be dead after Refresh(), so the object is looked up before it is used
    // again.
    object = held.Find(0);
    if (result.Cancelled()) return result;
    if (result.Succeeded()) {
      if (object) Changed(object);
      return result;
    }
    // Even after "Retry" the loop ends if the object has gone, with the last failure as the
    // result.
    if (ReportFailure(title, result, "Retry") != CErrorDlg::kSecondResult || !object) return result;
  }
}

// Reads the object, then its children with depth - 1. A depth of 0 stops; a negative one never
// reaches 0, so the walk goes down to the leaves. The caller must hold the operation and close the
// progress window. Errors do not stop the walk, only a cancel does.
COpResult CMainFrame::RefreshRecursive(CFsObject* object, CString& errors, bool& anyError, int depth) {
  if (depth == 0 || !object) return COpResult();
  ShowProgress(FormatVarText("Updating '<VAR_0>' ...", "s", (const char*)DisplayName(object)));
  TTargets held({object});
  // Kept for the error line, as the object may be gone once Refresh() returns.
  KqString name = object->GetName();
  COpResult result = object->Refresh();
  if (result.Cancelled()) return result;
  if (result > 0) {
    anyError = true;
    errors += CString(Text(name)) + ": \n" + result.CStr() + "\n";
  }
  // The children the refresh has just read; each walk reads only below its
  // child, yet the object is looked up again in case the tree was emptied.
  for (int i = 0; (object = held.Find(0)) && i < object->GetChildCount(); ++i) {
    CFsObject* child = object->GetChildAt(i);
    // Children that cannot be refreshed are passed over and not counted as errors.
    if (!Accepts(child, kCapRefresh)) continue;
    // Each child overwrites the result, so an earlier failure survives only in errors and
    // anyError; callers must look at those and not at the result alone.
    result = RefreshRecursive(child, errors, anyError, depth - 1);
    // The cancelled result is returned through each level, so the loops above stop as well.
    if (result.Cancelled()) break;
  }
  return result;
}

COpResult CMainFrame::RefreshSelected() {
  std::vector<CFsObject*> objects;
  // An empty selection is answered with kOpNotSupported.
  COpResult ready = ReadyFor(GetSelection(objects) > 0);
  if (!ready.Succeeded()) return ready;
  TTargets targets(objects);
  if (!BeginOperation()) return COpResult(kOpBusy);
  COpSummary summary;
  // Count() is no valid index and stands for "none refreshed yet"; the test after the loop keeps
  // it away from Find().
  size_t last = targets.Count();
  for (size_t i = 0; i < targets.Count() && summary.NotCancelled(); ++i) {
    CFsObject* object = targets.Find(i);
    // An object that vanished during an earlier refresh is skipped and does not enter the summary.
    if (!object) continue;
    ShowProgress(FormatVarText("Updating '<VAR_0>' ...", "s", (const char*)DisplayName(object)));
    KqString name = object->GetName();
    summary.Add(object->Refresh(), name);
    last = i;
  }
  CloseProgress();
  EndOperation();
  CFsObject* lastObject = last < targets.Count() ? targets.Find(last) : nullptr;
  switch (summary.Outcome()) {
    case COpSummary::kAllFailed:
      ReportError("Could not update the selected items.", Text(summary.Text()));
      return COpResult(kOpMmlError, summary.Text());
    case COpSummary::kSomeFailed:
      if (lastObject) Changed(lastObject);
      ReportError("Could not update all the selected items.", Text(summary.Text()));
      return COpResult(kOpMmlError, summary.Text());
    case COpSummary::kCancelled:
    case COpSummary::kCancelledBeforeAny:
      if (lastObject) Changed(lastObject);
      return COpResult(kOpCancelled);
    default:
      if (lastObject) Changed(lastObject);
      return COpResult();
  }
}

COpResult CMainFrame::RefreshSelectedTree() {
  CFsObject* object = GetSingleSelection();
  COpResult ready = ReadyFor(Accepts(object, kCapRefresh));
  if (!ready.Succeeded()) return ready;
  TTargets held({object});
  if (!BeginOperation()) return COpResult(kOpBusy);
  CString errors;
  bool anyError = false;
  // A depth of -1 reads the whole tree below the selected object.
  COpResult result = RefreshRecursive(object, errors, anyError, -1);
  CloseProgress();
  EndOperation();
  if ((object = held.Find(0))) Changed(object);
  if (!anyError || result.Cancelled()) return result;
  ReportError("During the refresh, the following errors occurred:", errors);
  // The collected text travels in the result too, so a caller can see what failed after the box is
  // closed.
  return COpResult(kOpMmlError, (const char*)errors);
}

void CMainFrame::OnUpdateRefresh(CCmdUI* ui) { EnableForAll(ui, kCapRefresh); }
void CMainFrame::OnUpdateRecursiveRefresh(CCmdUI* ui) { EnableForOne(ui, kCapRefresh); }

// ------------------------------------------------------------ create

COpResult CMainFrame::CreateFileOn(CFsObject* target, CString& name) {
  COpResult ready = ReadyFor(Accepts(target, kCapNewFile));
  if (!ready.Succeeded()) return ready;
  CCreateFileDlg dialog(target, this);
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  // Set only once the dialog is confirmed. NewFile needs it for the title of a failed update.
  name = dialog.m_file;
  COpResult result = Operate(FormatVarText("Creating file '<VAR_0>' ...", "s", (const char*)name), [&] {
    return target->CreateFile(dialog.FileName(), dialog.m_template.m_recordLength, dialog.m_template.m_expansion,
                              dialog.m_template.m_size, KqString((const char*)dialog.m_typeText),
                              KqString((const char*)dialog.m_classText), dialog.m_template.m_blocking,
                              KqString((const char*)dialog.m_fieldTypeText), dialog.m_fieldStart, dialog.m_fieldLength);
  });
  ReportFailure(FormatVarText("An error has occurred while creating the file '<VAR_0>'.", "s", (const char*)name), result);
  return result;
}

COpResult CMainFrame::NewFile() {
  CFsObject* target = GetSingleSelection();
  if (!target) return kOpNotSupported;
  // Held across the dialog and the creation, both of which can outlast the object; the update
  // afterwards uses only what Find() returns.
  TTargets held({target});
  const KqString targetName = target->GetName();
  CString name;
  COpResult result = CreateFileOn(target, name);
  if (result.Succeeded() && (target = held.Find(0)))
    UpdateObject(target, FormatVarText("Could not update '<VAR_0>' after creating the file '<VAR_1>'.", "ss",
                                       Text(targetName), (const char*)name));
  return result;
}

COpResult CMainFrame::NewSubfile() {
  CFsObject* file = GetSingleSelection();
  COpResult ready = ReadyFor(Accepts(file, kCapNewSubfile));
  if (!ready.Succeeded()) return ready;
  TTargets held({file});
  const KqString fileName = file->GetName();
  CCreateSubfileDlg dialog(this);
  dialog.m_file = Text(fileName);
  if (dialog.DoModal() != IDOK) return COpResult(kOpCancelled);
  // The exchange's names are upper case, whatever was typed.
  CString subfile = dialog.m_subfile, generation = dialog.m_generation, shownFile = dialog.m_file;
  // Done before any text is built, so the messages show the same spelling that is sent.
  subfile.MakeUpper();
  generation.MakeUpper();
  shownFile.MakeUpper();
  CString whole = shownFile + "-" + subfile;
  // For messages only: file "abc", subfile "s1" and generation "2" give ABC-S1-2, and without a
  // generation ABC-S1.
  if (!generation.IsEmpty()) whole += "-" + generation;
  // The file can go while the dialog is open; the command then ends like a cancelled one.
  if (!(file = held.Find(0))) return COpResult(kOpCancelled);
  COpResult result = Operate(FormatVarText("Creating file '<VAR_0>' ...", "s", (const char*)whole), [&] {
    return file->CreateSubfile(KqString((const char*)subfile), KqString((const char*)generation), (int)dialog.m_size);
  });
  ReportFailure(
      FormatVarText("The subfile '<VAR_0>' could not be created for the file '<VAR_1>'", "ss", (const char*)subfile, (const char*)shownFile),
      result);
  if (result.Succeeded() && (file = held.Find(0)))
    UpdateObject(file, FormatVarText("Could not update '<VAR_0>' after creating the subfile '<VAR_1>'-'<VAR_2>'.",
                                     "sss", Text(fileName), (const char*)shownFile, (const char*)subfile));
  return result;
}

void CMainFrame::OnUpdateNewSubfile(CCmdUI* ui) { EnableForOne(ui, kCapNewSubfile); }

// ------------------------------------------------------------ delete

COpResult CMainFrame::DeleteSelected() {
  std::vector<CFsObject*> objects;
  int count = GetSelection(objects);
  // Starts as false for an empty selection. One object that cannot be deleted refuses the whole
  // command before the user is asked.
  bool all = count > 0;
  for (CFsObject* object : objects) all = all && Accepts(object, kCapDelete);
  COpResult ready = ReadyFor(all);
  if (!ready.Succeeded()) return ready;
  // Cancel is the default button, so a stray Enter deletes nothing.
  if (AfxMessageBox(FormatVarText("Please confirm that you want to delete <VAR_0> selected file(s)?", "i", count),
                    MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
    return COpResult(kOpCancelled);
  TTargets targets(objects);
  if (!BeginOperation()) return COpResult(kOpBusy);
  COpSummary summary;
  TTargets parent;
  for (size_t i = 0; i < targets.Count() && summary.NotCancelled(); ++i) {
    CFsObject* object = targets.Find(i);
    // Deleting one object can take others of the selection with it, such as those below it; these
    // are skipped, not counted as failures.
    if (!object) continue;
    KqString name = object->GetName();
    // Taken before Delete(), while the object can still name its parent. After the loop it holds
    // the parent of the last object tried.
    parent = TTargets({object->GetParent()});
    ShowProgress(FormatVarText("Deleting file '<VAR_0>' ...", "s", Text(name)));
    summary.Add(object->Delete(), name);
  }
  CloseProgress();
  EndOperation();
  CFsObject* folder = parent.Count() ? parent.Find(0) : nullptr;
  int outcome = summary.Outcome();
  // Full success gives the default result, a cancel gives kOpCancelled, and any other outcome
  // gives kOpMmlError with the summary's text.
  COpResult result = outcome == COpSummary::kAllSucceeded ? COpResult()
                     : summary.NotCancelled()             ? COpResult(kOpMmlError, summary.Text())
                                                          : COpResult(kOpCancelled);
  if (!folder) return result;
  const KqString folderName = folder->GetName();
  const CString title = FormatVarText("Could not update '<VAR_0>' after deleting files.", "s", Text(folderName));
  // Nothing was removed, so the folder is still right and is not read again.
  if (outcome == COpSummary::kAllFailed) {
    ReportError("The file(s) could not be removed.", Text(summary.Text()));
    return result;
  }
  // Reached after a cancel too, because files deleted before it must disappear from the folder.
  // The list of failures comes after the update.
  UpdateObject(folder, title);
  if (outcome == COpSummary::kSomeFailed) ReportError("Some of the files could not be removed.", Text(summary.Text()));
  return result;
}

void CMainFrame::OnUpdateDelete(CCmdUI* ui) { EnableForAll(ui, kCapDelete); }

// ------------------------------------------------------------ END

COpResult CMainFrame::SendEnd() {
  CMMLChannelSession* channel = Channel();
  if (!channel) return COpResult(kOpNotHandled);
  if (!BeginOperation()) return COpResult(kOpBusy);
  COpResult result = channel->LeaveSubmode();
  EndOperation();
  return result;
}
