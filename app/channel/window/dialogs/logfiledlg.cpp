// The log file dialog: a save dialog of the log or command-file types that
// creates the file, leaving the question about an existing one to its
// caller.
#include "logfiledlg.h"

#include <stdio.h>
#include <string.h>

#include "filedlg.h"
#include "filetypes.h"

// Sets up a Windows save dialog for one channel's log and hands the chosen name back through the
// caller's path. The constructor prepares caption, filter and template; Create then runs the
// dialog, completes the extension and stores the name, unless it is the open log. The filter
// belongs to this object until the destructor frees it.
TFileLogDlg::TFileLogDlg(TWin* frame, char* path, const char* openLog, int which, int channel, const char* title,
                         int matchType)
    : TFileSaveDlg(frame, path, nullptr), openLog(openLog ? openLog : ""), matchType(matchType) {
  const char* kind = which == InputLog ? "input" : "output";
  char text[400];
  if (title && *title)
    snprintf(text, sizeof text, "Tellarc - Log %s %s", kind, title);
  else
    snprintf(text, sizeof text, "Tellarc - Log %s #%d", kind, channel);
  caption = text;
  ofn.lpstrTitle = caption.c_str();
  filter = GetFileDialogFilter(which == InputLog ? QV_FT_COMMAND : QV_FT_LOG);
  SetFilter(filter);
  SetTemplate(which == InputLog ? "LOGINPDLG95" : "LOGFILEDLG95");
  ofn.Flags &= ~OFN_OVERWRITEPROMPT;
  ofn.Flags |= OFN_NOCHANGEDIR;
}

TFileLogDlg::~TFileLogDlg() { delete[] filter; }

int TFileLogDlg::Create() {
  ofn.nFilterIndex = matchType && *pszBuffer ? GetFilterExtensionIndex(ofn.lpstrFilter, pszBuffer) : 1;
  if (!RunFileDlg(GetSaveFileNameA) || !pszCallerPath) return 0;
  std::string chosen = AddFilterExtension(pszCallerPath, ofn.lpstrFilter, (int)ofn.nFilterIndex);
  // Runs after the extension is completed, so the full names are compared. Case is ignored:
  // RUN.LOG and run.log count as the same log and give a cancel.
  if (!openLog.empty() && lstrcmpiA(chosen.c_str(), openLog.c_str()) == 0) {
    returnCode = IDCANCEL;
    return 0;
  }
  StoreFileName(chosen.c_str());
  return 1;
}

int TFileLogDlg::Notify(int id, NMHDR* hdr, long* result) {
  // An Explorer-style template is a child of the real dialog, so the button is reached through the
  // parent.
  if (hdr && hdr->code == CDN_INITDONE && Explorer())
    SendMessageA(::GetParent(hWnd), CDM_SETCONTROLTEXT, IDOK, (LPARAM) "C&reate");
  return TFileSaveDlg::Notify(id, hdr, result);
}
