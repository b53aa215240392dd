// The plug-in registration page.
#include "cfgplugins.h"

#include <stdio.h>
#include <string.h>

#include <fstream>

#include "cfgpaths.h"
#include "cfgres.h"
#include "configdlg.h"
#include "faultguard.h"
#include "modpath.h"
#include "plrecords.h"
#include "pxdirdlg.h"
#include "pxutil.h"
#include "regset.h"
#include "sysinfo.h"

namespace {

// Takes off one enclosing pair of quotes, so that a registered path can be used as a file name:
// "C:\qv\a.dll" becomes C:\qv\a.dll. A text of a single quote character stays as it is.
std::string Unquoted(std::string text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

// The result points into the path, behind its last separator: C:\qv\a.dll and C:a.dll both give
// a.dll.
const char* FileName(const char* path) {
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '\\' || *c == '/' || *c == ':') name = c + 1;
  return name;
}

// Carries the arguments and the answer of PLGetInfo through the one context pointer that
// CallWithFaultGuard hands to CallGetInfo.
struct TInfoCall {
  FARPROC entry;
  PLInfo* info;
  int answer;
};

void CallGetInfo(void* context) {
  TInfoCall* call = (TInfoCall*)context;
  typedef int(WINAPI * TGetInfo)(PLInfo*, const char*);
  call->answer = ((TGetInfo)(void*)call->entry)(call->info, "Tellarc");
}

}  // namespace

bool IsPluginModule(const char* path, TPluginModuleInfo* info) {
  if (!path || !*path || !lstrcmpiA(FileName(path), "qvscript.dll")) return false;
  // Read from the file, not loaded: a library that is no plug-in never runs.
  if (!HasPluginTag(path)) return false;
  // With this flag Windows looks for the module's own dependencies in the module's folder, which
  // requires a full path.
  HMODULE module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return false;
  bool plugin = false;
  PLInfo record;
  // Zeroed first, so that a field the module leaves alone reads as null or 0 below.
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  TInfoCall call = {GetProcAddress(module, "PLGetInfo"), &record, 0};
  // A missing export, a nonzero result of the guard, an answer of 0 or another interface version
  // each mean that this is no plug-in.
  if (call.entry && !CallWithFaultGuard(CallGetInfo, &call) && call.answer && record.apiVersion == QV_PLUGIN_API) {
    plugin = true;
    if (info) {
      // The record's strings may lie in the module's memory, so they are copied before
      // FreeLibrary.
      char name[256] = "";
      if (record.name && !IsBadStringPtrA(record.name, sizeof name)) lstrcpynA(name, record.name, sizeof name);
      info->name = name;
      char help[MAX_PATH] = "";
      if (record.help && !IsBadStringPtrA(record.help, sizeof help)) lstrcpynA(help, record.help, sizeof help);
      info->help = help;
    }
  }
  FreeLibrary(module);
  // The name is the key of the candidate list, so a caller that asks for the info gets false for a
  // module without a name.
  return plugin && (!info || !info->name.empty());
}

bool UpdateHelpContents(const char* contentsFile, const char* helpEntry) {
  if (!contentsFile || !helpEntry) return false;
  const char* equals = strchr(helpEntry, '=');
  if (!equals) return false;
  // The equals sign stays in the search text. For "Zmodem=zm.hlp" the search is for "=zm.hlp",
  // which a line ending in "=myzm.hlp" does not match, and the line written is ":Index
  // Zmodem=zm.hlp".
  std::string helpFile = equals;
  std::ifstream in(contentsFile, std::ios::binary);
  if (!in) return false;
  std::string fresh = std::string(contentsFile) + "new";
  std::ofstream out(fresh.c_str(), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::string indexLine = std::string(":Index ") + helpEntry;
  bool written = false;
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary mode, so the carriage return is still there; it is dropped here
    // and written again with each line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first line without a leading colon, even an empty one, ends the header: an index line
    // not placed by then goes in front of it.
    if (line.empty() || line[0] != ':') {
      if (!written) {
        out << indexLine << "\r\n";
        written = true;
      }
      out << line << "\r\n";
    } else if (!written && line.find(helpFile) != std::string::npos) {
      out << indexLine << "\r\n";
      written = true;
    } else {
      out << line << "\r\n";
    }
  }
  // Windows does not replace a file that is still open this way, so the input is closed before the
  // move.
  in.close();
  out.close();
  // Tested after close(), because buffered text may fail to reach the disk only then. The old
  // contents file is untouched up to this point.
  if (out.fail()) {
    DeleteFileA(fresh.c_str());
    return false;
  }
  if (!MoveFileExA(fresh.c_str(), contentsFile, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(fresh.c_str());
    return false;
  }
  return true;
}

// ------------------------------------------------------------------- list

TPlgListBox::TPlgListBox(TWin* parent, int id) : TCheckListBox(parent, id, 0) {}

int TPlgListBox::Mouse(unsigned message, TPoint p, unsigned keys) {
  if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && p.x >= 0 && p.x < CheckColumn) {
    int h = LineHeight();
    int index = h > 0 ? GetTopIndex() + p.y / h : -1;
    if (index >= 0 && index < Count()) {
      SetSel(index);
      SetCheck(index, GetCheck(index) ? 0 : 1);
      Invalidate();
      NotifyParent(CheckChanged);
      return 1;
    }
  }
  return TCheckListBox::Mouse(message, p, keys);
}

// -------------------------------------------------------------------- page

TPluginDlg::TPluginDlg(TConfigDlg* owner) : TCfgPage("PLUGINDLG", owner, HELP_PLUGINS), list(nullptr) {}

std::string TPluginDlg::ContentsFile() { return ThisModuleFolder() + "tellarc.cnt"; }

// Registered plug-ins are listed first and checked, then the install folder is scanned for further
// ones, unchecked. In this order ListModule finds a registered name already listed and ignores the
// scanned file of the same name.
int TPluginDlg::InitDlg(int focusId) {
  int focus = TCfgPage::InitDlg(focusId);
  list = new TPlgListBox(this, IDC_PLG_LIST);
  if (!list) {
    if (owner) owner->AllocationFailed();
    return focus;
  }
  list->SetItemHeight(15);
  for (int index = 0; index < QV_MAX_REG_ENTRIES; ++index) {
    char name[256], path[MAX_PATH];
    if (!EnumPluginEntries(name, sizeof name, path, sizeof path, index)) break;
    std::string file = Unquoted(path);
    TPluginModuleInfo info;
    if (!FileExists(file.c_str()))
      ListMissing(name, file);
    else if (IsPluginModule(file.c_str(), &info))
      ListModule(info.name, file, info.help, 1);
  }
  // What came from the registry is marked as such.
  for (PluginCandidate& candidate : candidates) candidate.flags |= PluginCandidate::FromRegistry;
  char folder[MAX_PATH];
  if (GetInstallDir(folder, sizeof folder)) {
    scanFolder = folder;
    Scan(scanFolder);
  }
  // Set here as well because Scan may not run, or may return before it reaches ShowSelected.
  SetDlgItemTextA(IDC_PLG_FILE, "-");
  return focus;
}

// Takes an index, not a reference, since candidates may move when the vector grows. The list box
// and lines grow together, so line n of the box is always candidates[lines[n]]; the box must
// therefore keep its insertion order.
void TPluginDlg::Append(size_t candidate, int checked) {
  PluginCandidate& entry = candidates[candidate];
  entry.flags |= PluginCandidate::Listed;
  if (checked)
    entry.flags |= PluginCandidate::Checked;
  else
    entry.flags &= ~PluginCandidate::Checked;
  std::string text = entry.missing ? entry.name + " (missing)" : entry.name;
  list->AppendCheck(text.c_str(), checked);
  lines.push_back(candidate);
}

// Names are unique among the candidates. A name already on the list is left alone; one that an
// earlier scan took off is listed again, with the path and help of the new find unless it came
// from the registry.
void TPluginDlg::ListModule(const std::string& name, const std::string& path, const std::string& help, int checked) {
  for (size_t i = 0; i < candidates.size(); ++i) {
    PluginCandidate& entry = candidates[i];
    if (entry.name != name) continue;
    if (entry.flags & PluginCandidate::Listed) return;
    if (!(entry.flags & PluginCandidate::FromRegistry)) {
      entry.path = path;
      entry.help = help;
    }
    Append(i, checked);
    return;
  }
  candidates.push_back({name, path, help, 0, 0});
  Append(candidates.size() - 1, checked);
}

void TPluginDlg::ListMissing(const std::string& name, const std::string& path) {
  for (const PluginCandidate& entry : candidates)
    if (entry.name == name) return;
  candidates.push_back({name, path, "", 0, 1});
  Append(candidates.size() - 1, 1);
}

// Checked lines survive a change of folder; unchecked ones make room for what the new folder
// holds. Their candidates are kept without the Listed flag, so the indexes in lines stay valid.
void TPluginDlg::Scan(const std::string& folder) {
  if (!list) return;
  // The unchecked lines leave the list, from the last one up.
  for (int line = (int)lines.size() - 1; line >= 0; --line) {
    PluginCandidate& entry = candidates[lines[line]];
    if (entry.flags & PluginCandidate::Checked) continue;
    entry.flags &= ~PluginCandidate::Listed;
    // Box and lines lose the same position. Going upwards, a removal shifts only lines that were
    // already looked at.
    list->SendMsg(LB_DELETESTRING, line, 0);
    lines.erase(lines.begin() + line);
  }
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(PathJoined(folder, "*.dll").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> files;
  do
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(found.cFileName);
  while (FindNextFileA(find, &found));
  FindClose(find);
  for (const std::string& file : files) {
    std::string path = PathJoined(folder, file);
    TPluginModuleInfo info;
    if (IsPluginModule(path.c_str(), &info)) ListModule(info.name, path, info.help, 0);
  }
  ShowSelected();
}

// The pointers hold only until the candidates change, as in the next Scan.
std::vector<const PluginCandidate*> TPluginDlg::ListedCandidates() const {
  std::vector<const PluginCandidate*> listed;
  for (size_t candidate : lines) listed.push_back(&candidates[candidate]);
  return listed;
}

void TPluginDlg::ShowSelected() {
  int line = list ? (int)list->SendMsg(LB_GETCURSEL, 0, 0) : -1;
  const char* path = line >= 0 && line < (int)lines.size() ? candidates[lines[line]].path.c_str() : "-";
  SetDlgItemTextA(IDC_PLG_FILE, path);
}

// The notification does not say which line changed, so all checks are copied into the flags, which
// decide what Scan keeps and Apply writes.
void TPluginDlg::CheckChanged() {
  for (size_t line = 0; line < lines.size(); ++line) {
    PluginCandidate& entry = candidates[lines[line]];
    if (list->GetCheck((int)line))
      entry.flags |= PluginCandidate::Checked;
    else
      entry.flags &= ~PluginCandidate::Checked;
  }
  ShowSelected();
}

int TPluginDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_PLG_LIST && list) {
    if (notifyCode == TCheckListBox::CheckChanged) {
      CheckChanged();
      return 1;
    }
    if (notifyCode == LBN_SELCHANGE) {
      ShowSelected();
      return 1;
    }
  }
  if (id == IDC_PLG_SCAN && notifyCode == BN_CLICKED) {
    char folder[PX_PATHSIZE] = "";
    lstrcpynA(folder, scanFolder.c_str(), sizeof folder);
    if (OpenDirDlg(this, folder, nullptr, "Scan plug-in modules from", 0)) {
      scanFolder = folder;
      Scan(scanFolder);
    }
    return 1;
  }
  return TCfgPage::Command(id, notifyCode);
}

// The old entries of the scope are deleted first, so a plug-in that is no longer checked is simply
// not written again; a checked missing one is. A failed write is reported as an error and the rest
// still go on. The page returns 1 even then, and the reported error is what makes
// TConfigDlg::Commit keep the window open.
int TPluginDlg::Apply() {
  int allUsers = AllUsers();
  DeletePluginEntries(allUsers);
  std::string contents = ContentsFile();
  for (size_t candidate : lines) {
    const PluginCandidate& entry = candidates[candidate];
    if (!(entry.flags & PluginCandidate::Checked)) continue;
    if (!WritePluginEntry(entry.name.c_str(), entry.path.c_str(), allUsers)) {
      Report(1, "Cannot write plugin info for %s", entry.name.c_str());
      continue;
    }
    if (!entry.help.empty()) UpdateHelpContents(contents.c_str(), entry.help.c_str());
  }
  return 1;
}
