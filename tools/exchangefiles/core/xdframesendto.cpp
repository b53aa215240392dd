// The main frame's "Se&nd to" commands: the exchange's files copied to one
// of the preferences' folders or to a folder the user picks, over the
// channel's FTP file copy.
#include "xdframe.h"
#include "xdmsgdlgs.h"
#include "xdpath.h"
#include "xdprefs.h"
#include "xdres.h"
#include "xdselect.h"
#include "xdtext.h"

namespace {

const DWORD kNoFileCopyHelp = 1046;

bool FolderExists(const CString& folder) { return DirectoryExists(KqString((const char*)folder)); }

}  // namespace

void CMainFrame::OnSendTo(UINT id) { SendTo((int)(id - ID_SENDTO_FIRST)); }

// The item's text and state come from the setting and the disk at each update. A folder that has
// gone missing keeps its path in the text, so the user can see which setting needs a change.
void CMainFrame::OnUpdateSendTo(CCmdUI* ui) {
  int index = (int)(ui->m_nID - ID_SENDTO_FIRST);
  // The offset from ID_SENDTO_FIRST is the index into sendTo, so an id outside the range must not
  // reach the array.
  if (index < 0 || index >= XdSettings::kSendToCount) return;
  const CString folder = g_xdSettings.sendTo[index];
  if (folder.IsEmpty()) {
    ui->SetText("Undefined");
    ui->Enable(FALSE);
  } else if (FolderExists(folder)) {
    ui->SetText(folder);
    EnableForAll(ui, kCapSendTo);
  } else {
    ui->SetText(folder + " (Invalid path)");
    ui->Enable(FALSE);
  }
}

void CMainFrame::OnUpdateSendToAnyFolder(CCmdUI* ui) { EnableForAll(ui, kCapSendTo); }

void CMainFrame::OnEditSendTo() { m_preferences.DoModal(CPreferencesDlg::kSendTo); }

COpResult CMainFrame::SendTo(int index) {
  if (index < 0 || index >= XdSettings::kSendToCount) return COpResult(kOpNotSupported);
  const CString folder = g_xdSettings.sendTo[index];
  std::vector<CFsObject*> targets;
  COpResult ready = ReadyForAll(targets, kCapSendTo);
  if (!ready.Succeeded()) return ready;
  // The menu offers only an existing folder; a key or a message may not.
  if (!FolderExists(folder)) return COpResult(kOpNotSupported);
  return CopyToFolder(targets, folder);
}

COpResult CMainFrame::SendToAnyFolder() {
  std::vector<CFsObject*> targets;
  COpResult ready = ReadyForAll(targets, kCapSendTo);
  if (!ready.Succeeded()) return ready;
  char folder[MAX_PATH] = "";
  if (!ChooseFolder(folder, "Select destination folder", this)) return COpResult(kOpCancelled);
  // The selection may have changed while the folder dialog was open, so the objects are asked for
  // again before the copy.
  GetSelection(targets);
  return CopyToFolder(targets, folder);
}

COpResult CMainFrame::CopyToFolder(const std::vector<CFsObject*>& targets, const char* folder) {
  // The cast gives null for a session of another class, which then ends in the same message as a
  // channel whose file copy is not active.
  CMMLChannelSession* channel = dynamic_cast<CMMLChannelSession*>(m_session);
  // Checked before any progress: without the file copy nothing happens.
  if (!channel || !channel->IsFileCopyActive()) {
    CDetailsDlg("Xferdesk",
                "The current driver does not support file copying\nbetween the local client and a remote "
                "exchange.\nPlease refer to the online help for more information.",
                kNoFileCopyHelp, "", this)
        .DoModal();
    return COpResult(kOpNotSupported);
  }
  const CString into = folder ? folder : "";
  // "C:\" keeps its one backslash.
  const CString prefix = !into.IsEmpty() && into[into.GetLength() - 1] == '\\' ? into : into + "\\";
  const CString extension = g_xdSettings.pcExtension;
  CString progress = "Copying the file '<VAR_0>' to '<VAR_1>'";
  // The folder is the same for the whole run and is filled in once; <VAR_0> stays in the text
  // handed to ForEach.
  ReplaceAll(progress, "<VAR_1>", (const char*)into);
  COpSummary summary = ForEach(targets, progress, [&](CFsObject* target) {
    // GetName is virtual and gives a subfile only its subfile part: with the folder "C:\Data" and
    // the extension "txt", the subfile "ABC-X" becomes "C:\Data\X.txt". Two subfiles of different
    // files can therefore ask for the same local name.
    CString local = prefix + target->GetName().CStr();
    if (!extension.IsEmpty()) local += "." + extension;
    // A local file is not overwritten: the object gets kOpNotProcessed as its own result and its
    // download is not started.
    if (FileExists(KqString((const char*)local)))
      return COpResult(kOpNotProcessed,
                       (const char*)FormatVarText("A file with the name '<VAR_0> already exists.", "s",
                                                  (const char*)local));
    return target->DownloadToPC(KqString((const char*)local));
  });
  return Conclude(summary, "No files were successfully copied.", "Not all files were successfully copied.", nullptr);
}
