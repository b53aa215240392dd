// Open and save dialogs over the system's common dialogs, with the
// library's dialog procedure as their hook.
#include "pxfiledlg.h"

#include <stdio.h>
#include <string.h>

#include "pxapp.h"

namespace {

// A filter is a list of label and pattern pairs, each string closed by a null, with an empty
// string at the end. The literal's own terminator supplies that last one.
const char kAnyFile[] = "Any file (*.*)\0*.*\0";
// Shared by every dialog of the process.
char initialDir[PX_PATHSIZE];

const int kNameBox = 1152;       // edt1
const int kNameCombo = 1148;     // cmb13, the name box of newer templates
const int kMaxNameText = 2048;

// Where the extension of the path's file name starts (its end when none).
char* ExtensionOf(char* path) {
  // Only the part after the last backslash is searched, so a dot in a directory name is not taken
  // for an extension. The result points at the dot itself.
  char* name = strrchr(path, '\\');
  name = name ? name + 1 : path;
  char* dot = strrchr(name, '.');
  return dot ? dot : name + strlen(name);
}

void ReplaceExtension(char* path, int size, const char* ext) {
  char* at = ExtensionOf(path);
  // The extension brings its own dot: report.txt with .csv becomes report.csv, and a name without
  // an extension gets it appended. The size passed on is what remains of the buffer from that
  // point.
  lstrcpynA(at, ext, size - (int)(at - path));
}

// The filter's pattern by 1-based index, or null.
const char* FilterPattern(const char* filter, int index) {
  // Each round steps over a label and its pattern; an index past the last pair ends at the empty
  // string and gives null.
  for (int i = 1; filter && *filter; i++) {
    const char* pattern = filter + strlen(filter) + 1;
    if (i == index)
      return pattern;
    filter = pattern + strlen(pattern) + 1;
  }
  return 0;
}

}  // namespace

// Finds the 1-based filter whose pattern, without its leading star, equals the path's extension:
// a.txt matches *.txt. The comparison is exact, including case. Failing that, the any-file entry
// is chosen, and without one the first.
int GetFilterExtensionIndex(const char* filter, const char* path) {
  if (!filter)
    filter = kAnyFile;
  const char* dot = path ? strrchr(path, '.') : 0;
  const char* ext = dot ? dot : "";
  int anyIndex = 0;
  for (int i = 1; *filter; i++) {
    const char* pattern = filter + strlen(filter) + 1;
    const char* tail = *pattern == '*' ? pattern + 1 : pattern;
    if (!strcmp(tail, ext))
      return i;
    if (!strcmp(pattern, "*.*"))
      anyIndex = i;
    filter = pattern + strlen(pattern) + 1;
  }
  return anyIndex ? anyIndex : 1;
}

// --- TFileOpenDlg ---

TFileOpenDlg::TFileOpenDlg(TWin* parent, char* path, const char* title, int bufferSize)
    : TModalDlg((const char*)0, parent), pszCallerPath(path), pszNextFile(0) {
  szSavedDir[0] = 0;
  if (bufferSize < 2)
    bufferSize = 2;
  // Owned by this object and handed to the system as the name buffer. Zeroed, so it starts as an
  // empty name.
  pszBuffer = new char[bufferSize];
  memset(pszBuffer, 0, bufferSize);
  promptIdOffset = 1033;
  returnCode = IDCANCEL;
  // The hook is a child of the system's dialog: the placement is done when
  // that one is ready.
  ptPos = TPoint(CentreOnParent, CentreOnParent);
  SetStartPos(KeepPos, KeepPos);

  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  ofn.hwndOwner = parent ? parent->Handle() : (HWND)0;
  ofn.hInstance = AppInstanceOrLib();
  ofn.lpstrTitle = title;
  ofn.lpstrFile = pszBuffer;
  ofn.nMaxFile = bufferSize;
  ofn.lpstrFilter = kAnyFile;
  ofn.nFilterIndex = 1;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
  TSystem* system = TSystem::GetSystem();
  if (!system || system->NewShell())
    ofn.Flags |= OFN_EXPLORER;
  ofn.lpfnHook = (LPOFNHOOKPROC)(void*)TheDlgProc;

  if (path && *path) {
    size_t length = strlen(path);
    char last = path[length - 1];
    char* name = strrchr(path, '\\');
    char* slash = strrchr(path, '/');
    if (slash && (!name || slash > name))
      name = slash;
    name = name ? name + 1 : path;
    // A path that ends in a separator names only a directory, so the name box starts empty. For
    // C:\data\a.txt the name is a.txt and the initial directory C:\data\.
    if (last != '\\' && last != '/')
      lstrcpynA(pszBuffer, name, bufferSize);
    int dirLength = (int)(name - path);
    if (dirLength > 0 && dirLength < PX_PATHSIZE) {
      memcpy(initialDir, path, dirLength);
      initialDir[dirLength] = 0;
      ofn.lpstrInitialDir = initialDir;
    }
  }
}

TFileOpenDlg::~TFileOpenDlg() { delete[] pszBuffer; }

HINSTANCE TFileOpenDlg::AppInstanceOrLib() {
  TApp* app = TApp::GetApp();
  return app ? app->Handle() : GetModuleHandleA(0);
}

// The pointer itself is kept, so the filter text must stay valid for as long as the dialog uses
// it.
void TFileOpenDlg::SetFilter(const char* filter) { ofn.lpstrFilter = filter ? filter : kAnyFile; }

void TFileOpenDlg::SetTemplate(const char* templ) {
  ofn.lpTemplateName = templ;
  ofn.hInstance = AppInstanceOrLib();
  if (templ)
    ofn.Flags |= OFN_ENABLETEMPLATE;
  else
    ofn.Flags &= ~OFN_ENABLETEMPLATE;
}

// Takes effect later: RunFileDlg applies it for the older style, and the CDN_INITDONE notification
// for the Explorer style.
void TFileOpenDlg::SetDlgPosition(TPoint p) { ptPos = p; }

// Runs the system's dialog to its end and passes on the choice. The result is nonzero when a file
// was chosen; returnCode then becomes IDOK.
int TFileOpenDlg::RunFileDlg(BOOL(WINAPI* run)(OPENFILENAMEA*)) {
  pszNextFile = 0;
  returnCode = IDCANCEL;
  szSavedDir[0] = 0;
  if (ofn.lpstrInitialDir) {
    SetCurrentDirectoryA(ofn.lpstrInitialDir);
  } else if (*pszBuffer) {
    // The current directory is saved only on this branch, so only then is it put back after the
    // dialog.
    GetCurrentDirectoryA(sizeof szSavedDir, szSavedDir);
    char* name = GetFilePart(pszBuffer);
    if (name) {
      int dirLength = (int)(name - pszBuffer);
      if (dirLength < PX_PATHSIZE) {
        memcpy(initialDir, pszBuffer, dirLength);
        initialDir[dirLength] = 0;
        SetCurrentDirectoryA(initialDir);
        ofn.lpstrInitialDir = initialDir;
      }
    }
  }
  // The older style creates the dialog itself from the creation settings.
  if (!Explorer())
    SetStartPos(ptPos.x, ptPos.y);
  TDialog::Create();
  autoDelete = 0;
  int chosen = run(&ofn) != 0;
  // A slot that still names this object would outlive the call, so it is cleared; an entry of
  // another dialog is left alone.
  if (dwNewDlgTls != TLS_OUT_OF_INDEXES && TlsGetValue(dwNewDlgTls) == (void*)this)
    TlsSetValue(dwNewDlgTls, 0);
  if (chosen) {
    if (pszCallerPath) {
      if (ofn.Flags & OFN_ALLOWMULTISELECT) {
        if (Explorer()) {
          pszNextFile = pszBuffer + ofn.nFileOffset;
          // Cuts the directory off from the first name. When a single file is chosen, the buffer
          // holds C:\data\a.txt with offset 8, and the null at 7 gives it the same
          // directory-then-name form as several files have.
          if (ofn.nFileOffset > 0)
            pszNextFile[-1] = 0;
        } else {
          // Points at the blank before the first name. With a single file there may be none, and
          // the path is then copied like an ordinary choice.
          pszNextFile = strchr(pszBuffer, ' ');
        }
      }
      // An emptied caller path means that the names are to be fetched with GetNextFile. Otherwise
      // the caller's buffer must hold PX_PATHSIZE characters.
      if (pszNextFile)
        *pszCallerPath = 0;
      else
        lstrcpynA(pszCallerPath, pszBuffer, PX_PATHSIZE);
    }
    returnCode = IDOK;
  } else {
    CommDlgExtendedError();
  }
  if (szSavedDir[0])
    SetCurrentDirectoryA(szSavedDir);
  // The window is gone by now; with a null handle, Destroy does nothing.
  hWnd = 0;
  return chosen;
}

int TFileOpenDlg::Create() { return RunFileDlg(GetOpenFileNameA); }

int TFileOpenDlg::Destroy() {
  if (!hWnd)
    return 0;
  // In the Explorer style hWnd is a child of the system's dialog, so the parent has to be
  // cancelled. In the older style the message goes to the dialog itself and carries returnCode.
  if (Explorer())
    SendMessageA(::GetParent(hWnd), WM_COMMAND, IDCANCEL, 0);
  else
    SendMessageA(hWnd, WM_COMMAND, IDABORT, returnCode);
  return 1;
}

void TFileOpenDlg::EndDlg(int result) {
  // Stored before closing, because the older style sends it along in Destroy.
  returnCode = result;
  Destroy();
}

int TFileOpenDlg::Other(TMsg& msg) { return TModalDlg::Other(msg); }

int TFileOpenDlg::Command(int id, unsigned) {
  switch (id) {
    case IDOK:
    case IDCANCEL:
    case IDYES:
    case IDNO:
      returnCode = id;
      return 0;
    case 9:
    case 1038:  // the common dialog's help button
      Help(0, HELP_CONTEXT);
      return 1;
  }
  return 0;
}

// Gives the pattern without its star: *.txt yields .txt and *.* yields .*. Patterns with a further
// star, such as *.c;*.h, name no single extension and return 0 with ext untouched.
int TFileOpenDlg::FilterExtension(char* ext, int size) {
  const char* pattern = FilterPattern(ofn.lpstrFilter, (int)ofn.nFilterIndex);
  if (!pattern || !*pattern)
    return 0;
  const char* tail = pattern + 1;
  if (strcmp(tail, ".*") && strchr(tail, '*'))
    return 0;
  lstrcpynA(ext, tail, size);
  return 1;
}

void TFileOpenDlg::GetNameBox(char* text, int size) {
  *text = 0;
  HWND dlg = ::GetParent(hWnd);
  int id = GetDlgItem(dlg, kNameBox) ? kNameBox : kNameCombo;
  ::GetDlgItemTextA(dlg, id, text, size);
}

void TFileOpenDlg::SetNameBox(const char* text) {
  HWND dlg = ::GetParent(hWnd);
  int id = GetDlgItem(dlg, kNameBox) ? kNameBox : kNameCombo;
  // The message belongs to the system's dialog, hence the parent and not the hook's own window.
  SendMessageA(dlg, CDM_SETCONTROLTEXT, id, (LPARAM)text);
}

int TFileOpenDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (hdr && Explorer()) {
    switch (hdr->code) {
      case CDN_TYPECHANGE: {
        char ext[PX_PATHSIZE];
        if (!FilterExtension(ext, sizeof ext))
          break;
        char name[kMaxNameText];
        GetNameBox(name, sizeof name);
        // An empty box stays empty: there is no name to change.
        if (!*name)
          break;
        // Three cases: a box holding just .txt becomes *.txt, the any-file type turns any name
        // into *.*, and otherwise the extension is exchanged, so a.txt becomes a.csv.
        if (!strcmp(name, ext)) {
          snprintf(name, sizeof name, "*%s", ext);
        } else if (!strcmp(ext, ".*")) {
          lstrcpyA(name, "*.*");
        } else {
          ReplaceExtension(name, sizeof name, ext);
        }
        SetNameBox(name);
        break;
      }
      case CDN_FILEOK:
        // Passed to the hook's own window as an IDOK command, the id that Command records in
        // returnCode.
        SendMessageA(hWnd, WM_COMMAND, IDOK, 0);
        break;
      case CDN_HELP:
        Help(0, HELP_CONTEXT);
        break;
      case CDN_INITDONE:
        SetDlgPos(::GetParent(hWnd), ofn.hwndOwner, ptPos.x, ptPos.y);
        break;
    }
  }
  return TModalDlg::Notify(id, hdr, result);
}

// Returns one full path per call and null when there are no more. A single choice is given once,
// after which pszCallerPath is cleared. A buffer too small for the joined path returns null
// without moving on, so the same name can be asked for again.
char* TFileOpenDlg::GetNextFile(char* buffer, int size) {
  if (!buffer || size <= 0)
    return 0;
  if (!pszNextFile) {
    if (!pszCallerPath)
      return 0;
    lstrcpynA(buffer, pszCallerPath, size);
    pszCallerPath = 0;
    return buffer;
  }
  char path[2 * PX_PATHSIZE];
  if (Explorer()) {
    if (!*pszNextFile)
      return 0;
    int length = snprintf(path, sizeof path, "%s\\%s", pszBuffer, pszNextFile);
    // Checked before the position moves; a path cut short by snprintf is refused as well.
    if (length < 0 || length >= size || length >= (int)sizeof path)
      return 0;
    if (!FileExpand(buffer, size, path, 0))
      return 0;
    pszNextFile += strlen(pszNextFile) + 1;
    return buffer;
  }
  // The older style: "directory name name ...".
  const char* blank = strchr(pszBuffer, ' ');
  int dirLength = blank ? (int)(blank - pszBuffer) : (int)strlen(pszBuffer);
  if (dirLength >= PX_PATHSIZE)
    return 0;
  memcpy(path, pszBuffer, dirLength);
  path[dirLength] = 0;
  if (dirLength && path[dirLength - 1] != '\\' && path[dirLength - 1] != ':')
    lstrcatA(path, "\\");
  const char* name = pszNextFile + 1;
  const char* end = strchr(name, ' ');
  int nameLength = end ? (int)(end - name) : (int)strlen(name);
  int have = (int)strlen(path);
  if (have + nameLength >= size || have + nameLength >= (int)sizeof path)
    return 0;
  memcpy(path + have, name, nameLength);
  path[have + nameLength] = 0;
  // Rests on the blank before the next name, or becomes null after the last one.
  pszNextFile = end ? (char*)end : (char*)0;
  if (!end)
    pszCallerPath = 0;  // no caller path to give after the last name
  return FileExpand(buffer, size, path, 0);
}

void TFileOpenDlg::StoreFileName(const char* name) {
  if (pszCallerPath)
    lstrcpynA(pszCallerPath, name ? name : "", PX_PATHSIZE);
}

// --- TFileSaveDlg ---

TFileSaveDlg::TFileSaveDlg(TWin* parent, char* path, const char* title)
    : TFileOpenDlg(parent, path, title, 4096) {
  promptIdOffset = 1035;
  // Replaces the flags of the open dialog, as a file to be saved need not exist yet. Only the
  // Explorer bit chosen by the base constructor is carried over, since the other methods depend on
  // it.
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT |
              (ofn.Flags & OFN_EXPLORER);
}

int TFileSaveDlg::Create() {
  // With a name preset, the type list starts on the filter that fits its extension.
  if (*pszBuffer)
    ofn.nFilterIndex = GetFilterExtensionIndex(ofn.lpstrFilter, pszBuffer);
  return RunFileDlg(GetSaveFileNameA);
}

int TFileSaveDlg::Notify(int id, NMHDR* hdr, long* result) {
  if (hdr && hdr->code == CDN_TYPECHANGE && Explorer() && *pszBuffer) {
    char ext[PX_PATHSIZE];
    char name[kMaxNameText];
    GetNameBox(name, sizeof name);
    if (*name && FilterExtension(ext, sizeof ext) && strcmp(ext, ".*")) {
      ReplaceExtension(name, sizeof name, ext);
      SetNameBox(name);
    }
  }
  return TFileOpenDlg::Notify(id, hdr, result);
}
