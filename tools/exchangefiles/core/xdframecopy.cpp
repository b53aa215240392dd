// The main frame's copies: Copy and Paste through the clipboard, the drag
// and drop the views hand it, the PC's files uploaded into the exchange and
// the exchange's objects copied onto one another by the copy rules.
#include "xddoc.h"
#include "xderrordlg.h"
#include "xdframe.h"
#include "xdmmlsession.h"
#include "xdmsgdlgs.h"
#include "xdselect.h"
#include "xdtext.h"

#include <shellapi.h>
#include <string.h>

const char CMainFrame::kObjectsFormatName[] = "Xferdesk-27A49E10-40F4-11D2-B454-00C04FA9975C";

namespace {

// The shell's attributes of a dropped folder or shortcut.
const DWORD kFolderOrLink = 0x20000000 | 0x10000;
// Names on external media are at most this long.
const int kMediaNameLength = 7;

const char* Or(const KqString& text) { return text.Text() ? text.Text() : ""; }

// Returns false when the format is 0 or no block could be made. Once cached, the block belongs to
// the data source and must not be freed here.
bool Offer(COleDataSource& source, CLIPFORMAT format, const char* text) {
  HGLOBAL block = format ? WfGlobalText(text) : nullptr;
  if (!block) return false;
  source.CacheGlobalData(format, block);
  return true;
}

// The shell's view of a dropped path, as a file of normal attributes.
CMainFrame::TDroppedFile ShellFile(const CString& path) {
  // Zeroed first, so a failed shell query leaves attributes of 0 and empty texts instead of random
  // bytes.
  SHFILEINFOA info = {};
  SHGetFileInfoA(path, FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                 SHGFI_ATTRIBUTES | SHGFI_TYPENAME | SHGFI_DISPLAYNAME);
  return CMainFrame::TDroppedFile{info.dwAttributes, info.szTypeName, info.szDisplayName, path};
}

bool IsFolderOrLink(const CMainFrame::TDroppedFile& file) { return (file.attributes & kFolderOrLink) != 0; }

// How a source kind is copied onto a target kind.
enum TCopyRule { kRefuse, kCopy, kAskReplace, kCheckName };

bool IsFileTarget(int kind) { return kind == kFsSimpleFile || kind == kFsSubfile || kind == kFsGenerationFile; }

bool IsMediaTarget(int kind) {
  return kind == kFsFlexibleDrive || kind == kFsOpticalDrive || kind == kFsMagneticTape;
}

// The source's kind picks the case, then the target's kind picks the rule; pairs not listed are
// refused. A subfile dropped on a magnetic tape gives kCheckName, on a simple file kAskReplace,
// and on a volume kRefuse.
TCopyRule CopyRule(int source, int target) {
  switch (source) {
    case kFsCompositeFile:
      return target == kFsCompositeFile ? kCopy : kRefuse;
    case kFsSimpleFile:
    case kFsSubfile:
      if (target == kFsCompositeFile) return kCopy;
      if (IsFileTarget(target)) return kAskReplace;
      return IsMediaTarget(target) ? kCheckName : kRefuse;
    case kFsExternalFile:
      // An external file goes to a medium without the name length check that simple files and
      // subfiles get.
      if (target == kFsVolume || target == kFsCompositeFile || IsMediaTarget(target)) return kCopy;
      return IsFileTarget(target) ? kAskReplace : kRefuse;
    // Unlike a simple file, a generation file has no way onto external media: such a target falls
    // through to kRefuse.
    case kFsGenerationFile:
      if (target == kFsCompositeFile) return kCopy;
      return IsFileTarget(target) ? kAskReplace : kRefuse;
    default:
      return kRefuse;
  }
}

}  // namespace

// Stops at the first format that can't be offered. FALSE can therefore mean that the plain text is
// already in the source, and callers must not use the source then.
BOOL PutTextAndCsv(const char* csv, const char* plain, COleDataSource& source) {
  if (!Offer(source, CF_TEXT, plain)) return FALSE;
  return Offer(source, WfRegisterClipboardFormat("Csv"), csv);
}

// Builds three forms of the same selection: a table as plain text, the table as Csv, and the list
// of full paths that ReadObjectPaths takes apart again. TRUE means that all three were offered.
BOOL CMainFrame::BuildClipboardData(const std::vector<CFsObject*>& targets, COleDataSource& source) const {
  std::vector<int> columns;
  for (int column = 0; column < kAttrCount; ++column) {
    bool taken = false;
    for (CFsObject* target : targets) {
      int kind = 0, age = 0;
      // One target with state kind 0 or 1 is enough to bring the column in for all rows.
      if (target->GetAttributeState(column, kind, age) && (kind == 0 || kind == 1)) taken = true;
    }
    if (taken) columns.push_back(column);
  }
  std::vector<CString> lines;
  CString header;
  for (int column : columns) {
    KqString title;
    CFsObject::GetAttributeName(column, title);
    // Every cell is followed by a tab, the last one too. Titles A and B give "A", tab, "B", tab.
    header += CString(Or(title)) + "\t";
  }
  lines.push_back(header);
  CString objects;
  for (CFsObject* target : targets) {
    CString line;
    for (int column : columns) {
      KqString value;
      // An attribute that can't be read leaves its cell empty, but the tab is still written so
      // that later values stay under their titles.
      if (target->GetAttribute(column, value, 0).Succeeded()) line += Or(value);
      line += "\t";
    }
    lines.push_back(line);
    // The tab after each path is its terminator and not just a separator: ReadObjectPaths ignores
    // text that has no tab behind it.
    objects += CString(Or(target->GetFullPath())) + "\t";
  }
  CString plain, csv;
  for (const CString& line : lines) {
    // Both texts hold the same lines and differ only in their ends, CR LF for plain text and LF
    // alone for Csv.
    plain += line + "\r\n";
    csv += line + "\n";
  }
  return PutTextAndCsv(csv, plain, source) && Offer(source, m_objectsFormat, objects);
}

void CMainFrame::DragObjects(const std::vector<CFsObject*>& objects, COleDataSource& source) const {
  // DoDragDrop returns only when the drag is over, so the source can be emptied right after it.
  // Copy is the only effect offered, so a drop target can't ask for a move.
  if (!objects.empty() && BuildClipboardData(objects, source)) source.DoDragDrop(DROPEFFECT_COPY);
  source.Empty();
}

void CMainFrame::OnCopy() {
  std::vector<CFsObject*> targets;
  if (GetSelection(targets) == 0) {
    MessageBeep(MB_ICONHAND);
    return;
  }
  COleDataSource source;
  // The clipboard is replaced only if every format could be built; otherwise it keeps what it had.
  if (BuildClipboardData(targets, source)) source.SetClipboard();
}

void CMainFrame::OnUpdateCopy(CCmdUI* ui) {
  std::vector<CFsObject*> targets;
  ui->Enable(GetSelection(targets) > 0);
}

// One target, and on the clipboard either dropped files none of which is
// a folder or a shortcut, or the objects format.
bool CMainFrame::CanPaste(CFsObject*& target) const {
  // The target is handed back for OnPaste to use, but it is meaningful only when the answer is
  // true.
  target = GetSingleSelection();
  if (!target) return false;
  COleDataObject clipboard;
  if (!clipboard.AttachClipboard()) return false;
  std::vector<CString> paths;
  // File names take precedence: if the clipboard holds them, they alone decide and the objects
  // format isn't looked at.
  if (clipboard.GetFileNames(paths)) {
    for (const CString& path : paths)
      if (IsFolderOrLink(ShellFile(path))) return false;
    return !paths.empty();
  }
  return clipboard.IsDataAvailable(m_objectsFormat) != FALSE;
}

void CMainFrame::OnUpdatePaste(CCmdUI* ui) {
  CFsObject* target = nullptr;
  ui->Enable(CanPaste(target));
}

void CMainFrame::OnPaste() {
  // A paste by its key runs only when it is enabled.
  CFsObject* target = nullptr;
  if (!CanPaste(target)) return;
  COleDataObject clipboard;
  // CanPaste's data object was local to it, so the clipboard is attached anew and its content is
  // read again here.
  if (!clipboard.AttachClipboard()) return;
  std::vector<CString> files;
  if (clipboard.GetFileNames(files)) {
    std::vector<KqString> paths;
    for (const CString& file : files) paths.push_back(KqString((const char*)file));
    CopyFromPc(paths, target);
  } else if (clipboard.IsDataAvailable(m_objectsFormat)) {
    // Reached only when no file names could be read, so this is the path for objects copied by
    // OnCopy.
    Drop(&clipboard, target);
  }
}

// Fills the list that CanDrop and Drop use for files, so it has to run before them for each new
// drag. With no readable file names the list stays empty and CanDrop refuses.
void CMainFrame::ReadDroppedFiles(COleDataObject* data) {
  m_dropped.clear();
  std::vector<CString> paths;
  if (!data || !data->GetFileNames(paths)) return;
  // Each file goes in at the front, so a, b, c are kept and later copied as c, b, a.
  for (const CString& path : paths) m_dropped.insert(m_dropped.begin(), ShellFile(path));
}

// The reverse of the path list made by BuildClipboardData. "X", tab, "Y", tab gives X and Y, while
// without the last tab only X is found. Text without any tab still returns TRUE, with an empty
// list.
BOOL CMainFrame::ReadObjectPaths(COleDataObject* data, std::vector<KqString>& paths) const {
  paths.clear();
  CString text;
  if (!data || !data->GetText(m_objectsFormat, text)) return FALSE;
  const char* at = text;
  // What follows the last tab is no path.
  for (const char* tab = strchr(at, '\t'); tab; at = tab + 1, tab = strchr(at, '\t'))
    paths.push_back(KqString(at, (int)(tab - at)));
  return TRUE;
}

// Answers for the drop as a whole: one unsuitable file or object refuses all of them. Nothing is
// copied or reported here.
BOOL CMainFrame::CanDrop(COleDataObject* data, CFsObject* target) {
  if (!data || !target) return FALSE;
  if (data->IsDataAvailable(CF_HDROP)) {
    if (!KindAcceptsPcFiles(target->GetType()) || m_dropped.empty()) return FALSE;
    for (const TDroppedFile& file : m_dropped)
      if (IsFolderOrLink(file)) return FALSE;
    return TRUE;
  }
  std::vector<KqString> paths;
  if (!ReadObjectPaths(data, paths)) return FALSE;
  KqString targetPath = target->GetFullPath();
  for (const KqString& path : paths) {
    CFsObject* source = target->FindByPath(path);
    // A path that can't be found from the target doesn't refuse the drop. FindCopySource looks it
    // up again from the root and tells the user if it is missing.
    if (!source) continue;
    // Besides a permitted pair of kinds, both objects must have the same SPG, and an object can't
    // be dropped on itself, which is judged by the full path.
    if (!CopyMatrix(target->GetType(), source->GetType()) || source->GetSpg() != target->GetSpg() ||
        source->GetFullPath() == targetPath)
      return FALSE;
  }
  return TRUE;
}

// TRUE says that the data was of a known form and was handed on, not that the copies succeeded;
// failures are shown by the copying methods. The target may be null here, as both of those methods
// check it.
BOOL CMainFrame::Drop(COleDataObject* data, CFsObject* target) {
  if (!data) return FALSE;
  if (data->IsDataAvailable(CF_HDROP)) {
    std::vector<KqString> paths;
    for (const TDroppedFile& file : m_dropped)
      if (!IsFolderOrLink(file)) paths.push_back(KqString((const char*)file.path));
    // The upload runs in the application's main frame if that is a CMainFrame, and otherwise in
    // this one. The paths come from this frame's own m_dropped.
    CMainFrame* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    (main ? main : this)->CopyFromPc(paths, target);
    ClearDroppedFiles();
    return TRUE;
  }
  std::vector<KqString> paths;
  if (!ReadObjectPaths(data, paths)) return FALSE;
  CopyObjects(paths, target);
  return TRUE;
}

// Uploads PC files one by one into the target, with the channel marked busy for the whole list,
// and then refreshes the target or reports according to the summary.
void CMainFrame::CopyFromPc(const std::vector<KqString>& paths, CFsObject* target) {
  if (CWnd* main = AfxGetMainWnd()) ::SetForegroundWindow(main->m_hWnd);
  CMMLChannelSession* channel = dynamic_cast<CMMLChannelSession*>(m_session);
  // Three things are needed: a session of the channel kind, an open channel, and file copying
  // active on it. Missing any of them, the user gets the explanation and nothing is tried.
  if (!channel || !channel->GetChannel() || !channel->IsFileCopyActive()) {
    CDetailsDlg("Xferdesk",
                "The current driver does not support file copying\nbetween the local client and a remote "
                "exchange.\nPlease refer to the online help for more information.",
                1046, nullptr, this)
        .DoModal();
    return;
  }
  if (!target || !KindAcceptsPcFiles(target->GetType())) return;
  // From here on each path must reach EndOperation, so the checks that return early stand above
  // this line.
  if (!channel->BeginOperation()) return;
  KqString name = target->GetName();
  COpSummary summary;
  for (size_t i = 0; i < paths.size() && summary.NotCancelled(); ++i) {
    channel->ShowProgress(FormatVarText("Copying the file '<VAR_0>' to '<VAR_1>'", "ss", Or(paths[i]), Or(name)));
    COpResult result = target->UploadFromPC(paths[i]);
    // This one failure is reworded to send the user to the preferences page. The original reason
    // stays in the text, and the result becomes kOpNotProcessed.
    if (result == kOpBadFileParameters)
      result = COpResult(kOpNotProcessed,
                         KqString("Unable to create the target file. Reason:\n") + result.Text() +
                             "Please enter correct file parameters in \n'Preferences|General...' on 'File creation' "
                             "page.");
    summary.Add(result, paths[i]);
  }
  channel->EndOperation();
  channel->HideProgress();
  CString updateFailure =
      FormatVarText("Could not update '<VAR_0>' after copying files from local client.", "s", Or(name));
  switch (summary.Outcome()) {
    case COpSummary::kAllSucceeded:
    // A cancelled run is refreshed like a complete one, because files before the cancelled one may
    // already be in the target.
    case COpSummary::kCancelled:
      UpdateObject(target, updateFailure);
      break;
    // No refresh here, as no file reached the target.
    case COpSummary::kAllFailed:
      ReportError("The files were not successfully copied from the local client.", Or(summary.Text()));
      break;
    case COpSummary::kSomeFailed:
      UpdateObject(target, updateFailure);
      ReportError("Some of the files were not successfully copied from the local client .", Or(summary.Text()));
      break;
    default:
      break;
  }
}

// Null means that the user has already been told why, so the caller just moves to the next path.
// The search starts at the document's root, so the source may lie anywhere in the tree.
CFsObject* CMainFrame::FindCopySource(const KqString& path, CFsObject* target) {
  CXferdeskDoc* document = Document();
  if (!m_session->GetChannel() || !document || !document->GetRoot()) {
    AfxMessageBox("There is no open channel.", MB_ICONEXCLAMATION);
    return nullptr;
  }
  CFsObject* source = document->GetRoot()->FindByPath(path);
  if (!source) {
    AfxMessageBox(FormatVarText("Unable to find the object '<VAR_0>'.\nIt might have been removed?", "s", Or(path)),
                  MB_ICONEXCLAMATION);
    return nullptr;
  }
  // CopyMatrix is only the first gate: CopyByRules still applies CopyRule to the pair and may
  // refuse it there.
  if (!target || !CopyMatrix(target->GetType(), source->GetType())) {
    AfxMessageBox("Not supported operation", MB_ICONEXCLAMATION);
    return nullptr;
  }
  return source;
}

// The copy of one source by its kind's rule; begun says whether the
// channel was marked busy for the list.
COpResult CMainFrame::CopyByRules(CFsObject* source, CFsObject* target, bool& begun) {
  CMMLChannelSession* channel = dynamic_cast<CMMLChannelSession*>(m_session);
  KqString sourceName = source->GetName();
  KqString targetName = target->GetName();
  KqString newName;
  // The questions are asked before the channel is taken for the first source. A refusal or a No at
  // that point leaves begun false, and there is nothing to release.
  switch (CopyRule(source->GetType(), target->GetType())) {
    case kRefuse:
      return kOpNotSupported;
    case kCopy:
      break;
    case kAskReplace:
      // No is the default button. Any answer but Yes counts as cancelled, which also ends the rest
      // of the list in CopyObjects.
      if (AfxMessageBox(FormatVarText("Are you sure you want to replace file '<VAR_0>' with '<VAR_1>'?", "ss",
                                      Or(targetName), Or(sourceName)),
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return kOpCancelled;
      break;
    case kCheckName:
      // A name of 7 characters passes without a question; one of 8 brings up the dialog, although
      // some media would take it.
      if ((int)sourceName.Length() <= kMediaNameLength) break;
      {
        CDetailsDlg tooLong("Xferdesk - Filename too long",
                            "Files on external medias cannot contain files with\nnames that is more than 7 or 8 "
                            "charcters.\nThe length is depending on the format of the media.\nPlease refer to the "
                            "online help for more information\nor press New Name to copy to another file name.",
                            1003, "&New Name", this);
        if (tooLong.DoModal() != CDetailsDlg::kExtra) return kOpCancelled;
        CInputDlg ask("Xferdesk", "Enter file name", kMediaNameLength, 0, this);
        // An empty name would copy under the long one.
        if (ask.DoModal() != IDOK || ask.m_value.IsEmpty()) return kOpCancelled;
        newName = KqString((const char*)ask.m_value);
      }
      break;
  }
  if (channel) {
    channel->ShowProgress(FormatVarText("Copying '<VAR_0>' to '<VAR_1>'...", "ss", Or(sourceName),
                                        Or(newName.Length() ? newName : targetName)));
    // The channel is taken once for the whole list: the first copy begins the operation and later
    // ones find begun set. If it is busy, begun stays false, so CopyObjects won't end an operation
    // it doesn't hold.
    if (!begun && !channel->BeginOperation()) return kOpBusy;
  }
  // Set without a channel too; CopyObjects calls EndOperation only when there is one.
  begun = true;
  return Paste(source, target, newName);
}

// Copies each path by its rule, releases the channel once, then refreshes the target or reports.
// If the second of three sources is cancelled, the first stays copied, the third isn't tried, and
// the target is refreshed.
void CMainFrame::CopyObjects(const std::vector<KqString>& paths, CFsObject* target) {
  COpSummary summary;
  bool begun = false;
  int tried = 0;
  for (size_t i = 0; i < paths.size() && summary.NotCancelled(); ++i) {
    CFsObject* source = FindCopySource(paths[i], target);
    if (!source) continue;
    // Counts the sources that were found and permitted, whether or not their copy then succeeded.
    ++tried;
    summary.Add(CopyByRules(source, target, begun), source->GetName());
  }
  if (CMMLChannelSession* channel = dynamic_cast<CMMLChannelSession*>(m_session)) {
    channel->HideProgress();
    // Only an operation begun by CopyByRules is ended, while the progress display is taken down in
    // either case.
    if (begun) channel->EndOperation();
  }
  // Nothing copied, nothing to update (there may be no channel).
  if (!target || tried == 0) return;
  CString updateFailure = FormatVarText("Could not update '<VAR_0>' after copying files.", "s", Or(target->GetName()));
  switch (summary.Outcome()) {
    case COpSummary::kAllSucceeded:
      // After full success, a target whose kind has no refresh capability is left as it is.
      if (KindCapabilities(target->GetType()) & kCapRefresh) UpdateObject(target, updateFailure);
      break;
    case COpSummary::kCancelled:
      UpdateObject(target, updateFailure);
      break;
    case COpSummary::kAllFailed:
      ReportError("The files were not successfully copied.", Or(summary.Text()));
      break;
    case COpSummary::kSomeFailed:
      // Refreshed before the report, so the copies that did succeed are read in before the
      // failures are listed.
      UpdateObject(target, updateFailure);
      ReportError("Some of the files were not successfully copied.", Or(summary.Text()));
      break;
    default:
      break;
  }
}
