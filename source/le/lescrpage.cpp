// The four script pages of the login engine ("Login" and "Logout" of the
// host and of the node): a prompt/response list edited in place or kept in
// a login script file (.les), stored as the channel's login properties.
#include <windows.h>
#include <windowsx.h>

#include <commctrl.h>
#include <commdlg.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "cfgvault.h"
#include "connect.h"
#include "lepages.h"
#include "leres.h"
#include "pxhelp.h"

namespace {

// Runs a script page from creation to destruction. Create takes over the ScriptSource, LoadSource
// reads the channel's properties and FillList puts the rows into the list view, which is then the
// working copy. Editing, dropping and file commands change it, and Apply writes a file name or a
// script text back and hands the source to the login object. In the source, "modified" means not
// saved to a file and "changed" means not yet applied to the channel. A hidden row owns its plain
// response through the item's lParam, so release rows with FreeRow or EmptyList before deletion.
const char kAsterisks[] = "*****************";  // what a hidden response shows
const char kWrongFormat[] = "The file has wrong format";
const char kEngineCaption[] = "Login Engine";
const char kAskSave[] = "The script has changed.\nDo you want to save changes?";
enum { kLoginHelp = 103, kLogoutHelp = 101, kEditorHelp = 106 };

// The last choice of "Hide response", for the next row added.
bool hideNext = false;

// One per page window, reached through DWLP_USER from Create until Destroy. It owns source and
// dragImage; list is a child of the page and goes with it.
struct TScriptPage {
  ScriptSource* source = 0;
  HWND page = 0, list = 0;
  WNDPROC listProc = 0;
  bool dragging = false;
  int dragged = -1;
  HIMAGELIST dragImage = 0;
};

// Null before Create has stored it and again after Destroy, so callers that can run then must test
// it.
TScriptPage* PageOf(HWND page) { return (TScriptPage*)GetWindowLongPtrA(page, DWLP_USER); }

// A script is stored under one of two properties, file name or text. Apply fills one and clears
// the other, and LoadSource looks at the file name first.
const GUID& FileGuid(const ScriptSource* s) { return s->kind ? GUID_LE_LOGIN_SCRIPT_FILE : GUID_LE_LOGOUT_SCRIPT_FILE; }
const GUID& TextGuid(const ScriptSource* s) { return s->kind ? GUID_LE_LOGIN_SCRIPT : GUID_LE_LOGOUT_SCRIPT; }

void Enable(HWND page, int id, bool on) { EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE); }

std::string ItemText(HWND list, int row, int column) {
  char text[1024] = "";
  ListView_GetItemText(list, row, column, text, sizeof text);
  return text;
}

// The plain text attached to a hidden row, or null for a visible one.
std::string* Attached(HWND list, int row) {
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = LVIF_PARAM;
  item.iItem = row;
  // A failed query also gives null, so a row index out of range reads as a visible row. The string
  // still belongs to the row.
  if (!ListView_GetItem(list, &item)) return 0;
  return (std::string*)item.lParam;
}

void FreeRow(HWND list, int row) {
  std::string* plain = Attached(list, row);
  if (!plain) return;
  // Responses are passwords: the copy is wiped before it is freed.
  for (char& c : *plain) c = 0;
  delete plain;
  // The row may outlive this call, so its pointer is set to null; freeing the same row twice then
  // does nothing.
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = LVIF_PARAM;
  item.iItem = row;
  ListView_SetItem(list, &item);
}

void EmptyList(HWND list) {
  int count = ListView_GetItemCount(list);
  // The list view does not free what lParam points to, so this has to come before the items are
  // deleted.
  for (int row = 0; row < count; ++row) FreeRow(list, row);
  ListView_DeleteAllItems(list);
}

// Puts a row at position row (at the end when row is past it).
void InsertRow(HWND list, int row, const std::string& prompt, const std::string& response, bool hidden) {
  LVITEMA item;
  memset(&item, 0, sizeof item);
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = (LPSTR)prompt.c_str();
  // The row gets a heap copy of its own, whether the response is empty or not: the pointer, not
  // the text, is what marks a row as hidden.
  item.lParam = hidden ? (LPARAM) new std::string(response) : 0;
  int at = ListView_InsertItem(list, &item);
  if (at < 0) {
    delete (std::string*)item.lParam;
    return;
  }
  // The second column can be set only once the item exists. A fixed run of asterisks also keeps
  // the length of the response off the screen.
  ListView_SetItemText(list, at, 1, (LPSTR)(hidden ? kAsterisks : response.c_str()));
}

TLoginScript ListScript(HWND list) {
  TLoginScript script;
  int count = ListView_GetItemCount(list);
  for (int row = 0; row < count; ++row) {
    std::string* plain = Attached(list, row);
    script.prompts.push_back(ItemText(list, row, 0));
    // For a hidden row the second column holds asterisks, so the response has to come from the
    // attached text.
    script.responses.push_back(plain ? *plain : ItemText(list, row, 1));
    script.hidden.push_back(plain != 0);
  }
  return script;
}

std::string FileText(HWND page) {
  char name[MAX_PATH] = "";
  GetDlgItemTextA(page, IDC_SCRIPT_FILE, name, sizeof name);
  return name;
}

void Edited(TScriptPage* p) {
  p->source->modified = 1;
  p->source->changed = 1;
  Enable(p->page, IDC_SCRIPT_SAVE, true);
  Enable(p->page, IDC_SCRIPT_NEW, true);
}

void Saved(TScriptPage* p) {
  p->source->modified = 0;
  Enable(p->page, IDC_SCRIPT_SAVE, false);
}

// The standard file dialog in the channel-file folder; false when the user
// cancelled. A name without an extension gets ".les".
bool ChooseFile(TScriptPage* p, bool save, const char* title) {
  char name[MAX_PATH] = "untitled.les";
  char folder[MAX_PATH] = "";
  unsigned size = sizeof folder;
  if (!NCGetChannelDirectory(folder, &size)) folder[0] = 0;
  OPENFILENAMEA dialog;
  memset(&dialog, 0, sizeof dialog);
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = GetParent(p->page);
  // Pairs of name and pattern, each closed by a NUL; the literal's own final NUL supplies the
  // empty string that ends the list.
  dialog.lpstrFilter = "Login script files\0*.les\0All files\0*.*\0";
  dialog.lpstrFile = name;
  dialog.nMaxFile = sizeof name;
  dialog.lpstrInitialDir = folder[0] ? folder : 0;
  dialog.lpstrTitle = title;
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  if (!(save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog))) return false;
  std::string chosen = name;
  size_t slash = chosen.find_last_of("\\/");
  // The dot is looked for after the last slash, so "C:\a.b\login" gains ".les" and
  // "C:\a.b\login.txt" stays as it is.
  if (chosen.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) chosen += ".les";
  SetDlgItemTextA(p->page, IDC_SCRIPT_FILE, chosen.c_str());
  return true;
}

// Writes the list to the file named on the page (asking for one when there
// is none). A new file replaces the old one only once it is whole.
bool Save(TScriptPage* p, const char* askTitle) {
  std::string name = FileText(p->page);
  if (name.empty()) {
    if (!ChooseFile(p, true, askTitle)) return false;
    name = FileText(p->page);
  }
  std::string text = BuildLoginScript(ListScript(p->list));
  // The temporary file sits in the same folder as the target, so the move is a rename and a
  // failure before it leaves the old file as it was.
  std::string temporary = name + ".new";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  bool written = file != INVALID_HANDLE_VALUE;
  if (written) {
    DWORD put = 0;
    written = text.empty() || (WriteFile(file, text.data(), (DWORD)text.size(), &put, 0) && put == text.size());
    // The flush runs even after a failed write, but its success cannot hide that failure. The
    // handle was opened without sharing, so it must be closed before the move.
    written = FlushFileBuffers(file) && written;
    CloseHandle(file);
    written = written && MoveFileExA(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!written) DeleteFileA(temporary.c_str());
  }
  // Visible responses stand here in plain text and hidden ones merely complemented, so the buffer
  // is wiped whether or not the save worked.
  for (char& c : text) c = 0;
  if (!written) {
    MessageBoxA(p->page, "Cannot save file. Permission denied.", kEngineCaption, MB_OK | MB_ICONSTOP);
    return false;
  }
  Saved(p);
  return true;
}

// Asks whether a changed list is to be saved first; false when the user
// cancelled or the save failed.
bool SaveChangesFirst(TScriptPage* p) {
  if (!p->source->modified) return true;
  int answer = MessageBoxA(p->page, kAskSave, kEngineCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES && !Save(p, "Save login script as...")) return false;
  Saved(p);
  return true;
}

bool ReadFileText(const std::string& name, std::string& text, bool* opened) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
  *opened = file != INVALID_HANDLE_VALUE;
  if (!*opened) return false;
  DWORD size = GetFileSize(file, 0);
  // Sizes of 16777216 bytes and more are refused before memory is taken for them.
  bool read = size != INVALID_FILE_SIZE && size < 16 * 1024 * 1024;
  if (read) {
    text.resize(size);
    DWORD got = 0;
    read = size == 0 || (ReadFile(file, &text[0], size, &got, 0) && got == size);
  }
  CloseHandle(file);
  return read;
}

// Fills the list from the file named on the page, or else from the text
// the source read. previousName is put back when the file cannot be read.
bool FillList(TScriptPage* p, const std::string& previousName) {
  std::string name = FileText(p->page), text;
  if (!name.empty()) {
    bool opened = false;
    if (!ReadFileText(name, text, &opened)) {
      if (!opened) {
        char prefix[256] = "";
        LoadStringA(LeInstance(), IDS_CANNOT_OPEN_FILE, prefix, sizeof prefix);
        MessageBoxA(p->page, (std::string(prefix) + "\n" + name).c_str(), "Login script error", MB_OK | MB_ICONERROR);
      } else {
        MessageBoxA(p->page, kWrongFormat, kEngineCaption, MB_OK | MB_ICONSTOP);
      }
      // The list still shows the earlier script, so the name box must go back to match it.
      SetDlgItemTextA(p->page, IDC_SCRIPT_FILE, previousName.c_str());
      return false;
    }
  } else {
    text = p->source->text;
    // Nothing stored is an empty list, not a damaged script.
    if (text.empty()) return true;
  }
  TLoginScript script;
  // Parsing goes into a separate object, and the list is emptied only after it succeeds, so a bad
  // file leaves the rows in place.
  bool parsed = ParseLoginScript(text.data(), text.size(), script);
  for (char& c : text) c = 0;
  if (!parsed) {
    MessageBoxA(p->page, kWrongFormat, kEngineCaption, MB_OK | MB_ICONSTOP);
    if (!name.empty()) SetDlgItemTextA(p->page, IDC_SCRIPT_FILE, previousName.c_str());
    return false;
  }
  EmptyList(p->list);
  for (size_t n = 0; n < script.prompts.size(); ++n)
    InsertRow(p->list, (int)n, script.prompts[n], script.responses[n], script.hidden[n]);
  for (std::string& response : script.responses)
    for (char& c : response) c = 0;
  return true;
}

// What the channel's properties hold for the page: a file name, or the text.
void LoadSource(TScriptPage* p) {
  ScriptSource* s = p->source;
  char name[MAX_PATH] = "";
  unsigned got = NCGetProp(s->channel, &FileGuid(s), (unsigned)s->index, name, sizeof name - 1);
  if (got) {
    name[got < sizeof name ? got : sizeof name - 1] = 0;
    s->fileNameSize = got;
    lstrcpynA(s->fileName, name, sizeof s->fileName);
    SetDlgItemTextA(p->page, IDC_SCRIPT_FILE, name);
    CheckDlgButton(p->page, IDC_SCRIPT_USEFILE, BST_CHECKED);
    return;
  }
  s->fileNameSize = 0;
  s->fileName[0] = 0;
  unsigned size = NCGetProp(s->channel, &TextGuid(s), (unsigned)s->index, 0, 0);
  if (!size && s->kind) {
    // A channel made from a directory entry may carry only the generated sequence.
    unsigned entry = s->index == LE_INDEX_NODE ? 2 : 0;
    if (NCGetProp(s->channel, &GUID_NC_LOGIN_SEQ, entry, 0, 0)) {
      ConvertGeneratedSequences(s->channel, s->index);
      size = NCGetProp(s->channel, &TextGuid(s), (unsigned)s->index, 0, 0);
    }
  }
  s->text.clear();
  if (size) {
    s->text.resize(size);
    // A read of another length is dropped as a whole. What remains is cut at the first NUL, so
    // "ab", NUL, "c" becomes "ab".
    if (NCGetProp(s->channel, &TextGuid(s), (unsigned)s->index, &s->text[0], size) != size) s->text.clear();
    s->text.resize(strnlen(s->text.c_str(), s->text.size()));
  }
}

// ------------------------------------------------------------ row editor

struct TRowEdit {
  // The structure carries values into the row editor and back out; the dialog writes to it on OK
  // alone, so Cancel leaves the caller's values as they were.
  std::string title, okText;
  std::string prompt, response;
  bool hide = false;
  // Keeps the hide box checked and disabled, so a hidden row cannot be made visible through the
  // editor.
  bool hideLocked = false;
};

INT_PTR CALLBACK RowEditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TRowEdit* edit = (TRowEdit*)GetWindowLongPtrA(dialog, DWLP_USER);
  switch (message) {
    case WM_INITDIALOG:
      edit = (TRowEdit*)lParam;
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetWindowTextA(dialog, edit->title.c_str());
      SetDlgItemTextA(dialog, IDOK, edit->okText.c_str());
      SendDlgItemMessageA(dialog, IDC_ROW_PROMPT, EM_LIMITTEXT, LE_LINE_MAX, 0);
      SendDlgItemMessageA(dialog, IDC_ROW_RESPONSE, EM_LIMITTEXT, LE_LINE_MAX, 0);
      SetDlgItemTextA(dialog, IDC_ROW_PROMPT, edit->prompt.c_str());
      SetDlgItemTextA(dialog, IDC_ROW_RESPONSE, edit->response.c_str());
      CheckDlgButton(dialog, IDC_ROW_HIDE, edit->hide ? BST_CHECKED : BST_UNCHECKED);
      if (edit->hideLocked) EnableWindow(GetDlgItem(dialog, IDC_ROW_HIDE), FALSE);
      return TRUE;
    case WM_HELP:
      PxControlHelp(GetParent(dialog), LeHelpPath(), (const HELPINFO*)lParam, kEditorHelp);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && edit) {
        char text[LE_LINE_MAX + 1] = "";
        GetDlgItemTextA(dialog, IDC_ROW_PROMPT, text, sizeof text);
        edit->prompt = text;
        GetDlgItemTextA(dialog, IDC_ROW_RESPONSE, text, sizeof text);
        edit->response = text;
        for (char& c : text) c = 0;
        edit->hide = IsDlgButtonChecked(dialog, IDC_ROW_HIDE) == BST_CHECKED;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK DeleteProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetDlgItemTextA(dialog, IDC_DELETE_TEXT, (const char*)lParam);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

std::string Formatted(UINT id, int number) {
  char format[256] = "", text[300] = "";
  LoadStringA(LeInstance(), id, format, sizeof format);
  snprintf(text, sizeof text, format, number);
  return text;
}

std::string String(UINT id) {
  char text[256] = "";
  LoadStringA(LeInstance(), id, text, sizeof text);
  return text;
}

// The first selected row, else the focused one; -1 when there is none.
int CurrentRow(HWND list) {
  int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  return row >= 0 ? row : ListView_GetNextItem(list, -1, LVNI_FOCUSED);
}

void Select(HWND list, int row) {
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void AddOrInsert(TScriptPage* p, bool insert) {
  int count = ListView_GetItemCount(p->list);
  // Insert goes in front of the current row; without one, or for Add, the place is past the last
  // row. The title counts from 1, so index 2 is shown as 3.
  int at = insert ? CurrentRow(p->list) : -1;
  if (at < 0) at = count;
  TRowEdit edit;
  edit.title = insert ? Formatted(IDS_EDIT_INSERT, at + 1) : String(IDS_EDIT_ADD);
  edit.okText = String(insert ? IDS_BUTTON_INSERT : IDS_BUTTON_ADD);
  edit.hide = hideNext;
  if (DialogBoxParamA(LeInstance(), MAKEINTRESOURCEA(IDD_ROW_EDITOR), GetParent(p->page), RowEditorProc,
                      (LPARAM)&edit) != IDOK)
    return;
  InsertRow(p->list, at, edit.prompt, edit.response, edit.hide);
  for (char& c : edit.response) c = 0;
  hideNext = edit.hide;
  Edited(p);
}

void Modify(TScriptPage* p) {
  int row = CurrentRow(p->list);
  if (row < 0) return;
  std::string* plain = Attached(p->list, row);
  TRowEdit edit;
  edit.title = Formatted(IDS_EDIT_MODIFY, row + 1);
  edit.okText = String(IDS_BUTTON_MODIFY);
  edit.prompt = ItemText(p->list, row, 0);
  // For a hidden row this is the run of asterisks; the real response is not passed to the editor.
  edit.response = ItemText(p->list, row, 1);
  edit.hide = plain != 0;
  edit.hideLocked = plain && !edit.response.empty();
  if (DialogBoxParamA(LeInstance(), MAKEINTRESOURCEA(IDD_ROW_EDITOR), GetParent(p->page), RowEditorProc,
                      (LPARAM)&edit) != IDOK)
    return;
  // Untouched asterisks mean that no new response was typed, and going on would store the
  // asterisks themselves as the response. Yes therefore leaves the row alone.
  if (plain && edit.response == kAsterisks &&
      MessageBoxA(p->page, String(IDS_HIDDEN_LOST).c_str(), edit.title.c_str(), MB_YESNO | MB_ICONWARNING) == IDYES)
    return;
  // plain is dead after this call; the attached text has to go before the item, whose deletion
  // would lose the pointer.
  FreeRow(p->list, row);
  ListView_DeleteItem(p->list, row);
  InsertRow(p->list, row, edit.prompt, edit.response, edit.hide);
  for (char& c : edit.response) c = 0;
  Select(p->list, row);
  Edited(p);
}

void Delete(TScriptPage* p) {
  int row = CurrentRow(p->list);
  if (row < 0) return;
  std::string question = Formatted(IDS_DELETE_LINE, row + 1);
  if (DialogBoxParamA(LeInstance(), MAKEINTRESOURCEA(IDD_ROW_DELETE), GetParent(p->page), DeleteProc,
                      (LPARAM)question.c_str()) != IDOK)
    return;
  FreeRow(p->list, row);
  ListView_DeleteItem(p->list, row);
  Edited(p);
}

void NewScript(TScriptPage* p) {
  if (!SaveChangesFirst(p)) return;
  EmptyList(p->list);
  SetDlgItemTextA(p->page, IDC_SCRIPT_FILE, "");
  // An empty list is a change to the channel too: unless rows or a file name follow, Apply clears
  // both stored properties.
  p->source->changed = 1;
  Saved(p);
  Enable(p->page, IDC_SCRIPT_NEW, false);
}

void OpenScript(TScriptPage* p) {
  if (!SaveChangesFirst(p)) return;
  // Taken before ChooseFile overwrites the box, so that FillList can put it back when the file is
  // unusable.
  std::string previous = FileText(p->page);
  if (!ChooseFile(p, false, "Open login script")) return;
  if (!FillList(p, previous)) return;
  Enable(p->page, IDC_SCRIPT_NEW, true);
  p->source->changed = 1;
}

// -------------------------------------------------------- drag and drop

void EndDrag(TScriptPage* p) {
  // Drop, Destroy and the loss of activation can each get here, so a call without a drag does
  // nothing.
  if (!p->dragging) return;
  p->dragging = false;
  ImageList_DragLeave(p->list);
  ImageList_EndDrag();
  if (p->dragImage) ImageList_Destroy(p->dragImage);
  p->dragImage = 0;
  ReleaseCapture();
}

void BeginDrag(TScriptPage* p, const NMLISTVIEW* info) {
  POINT origin = {0, 0};
  p->dragImage = ListView_CreateDragImage(p->list, info->iItem, &origin);
  if (!p->dragImage || !ImageList_BeginDrag(p->dragImage, 0, 0, 0)) {
    Beep(1250, 100);
    if (p->dragImage) ImageList_Destroy(p->dragImage);
    p->dragImage = 0;
    return;
  }
  POINT at = info->ptAction;
  if (!ImageList_DragEnter(p->list, at.x, at.y)) Beep(1500, 100);
  p->dragging = true;
  p->dragged = info->iItem;
  // The page takes the capture, not the list, so moves and the release arrive at LeScriptPageProc
  // in page coordinates even outside the list.
  SetCapture(p->page);
}

void Drop(TScriptPage* p, POINT inPage) {
  int from = p->dragged;
  EndDrag(p);
  POINT at = inPage;
  MapWindowPoints(p->page, p->list, &at, 1);
  LVHITTESTINFO hit;
  memset(&hit, 0, sizeof hit);
  hit.pt = at;
  int count = ListView_GetItemCount(p->list);
  int target = ListView_HitTest(p->list, &hit);
  if (target >= 0) {
    // Taking out a row above the target shifts the target up by one: moving row 1 onto row 4
    // inserts at 3, just before the row that was pointed at.
    if (from < target) --target;
  } else {
    RECT last;
    // A miss counts as the end of the list only below the last row; elsewhere, or with no rows,
    // the drop has no effect.
    if (count == 0 || !ListView_GetItemRect(p->list, count - 1, &last, LVIR_BOUNDS) || at.y < last.bottom) return;
    target = count - 1;
  }
  if (from < 0 || from >= count) return;
  if (target == from) {
    Select(p->list, from);
    return;
  }
  std::string prompt = ItemText(p->list, from, 0), response = ItemText(p->list, from, 1);
  std::string* plain = Attached(p->list, from);
  bool hidden = plain != 0;
  if (hidden) response = *plain;
  FreeRow(p->list, from);
  ListView_DeleteItem(p->list, from);
  InsertRow(p->list, target, prompt, response, hidden);
  for (char& c : response) c = 0;
  Select(p->list, target);
  Edited(p);
}

// A press on the list selects and focuses the row under the pointer,
// found from the height of the first row.
LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  TScriptPage* p = PageOf(GetParent(list));
  WNDPROC base = p ? p->listProc : DefWindowProcA;
  if (message == WM_LBUTTONDOWN && p) {
    int count = ListView_GetItemCount(list);
    RECT first;
    if (count > 0 && ListView_GetItemRect(list, ListView_GetTopIndex(list), &first, LVIR_BOUNDS)) {
      int height = first.bottom - first.top, y = GET_Y_LPARAM(lParam);
      if (height > 0 && y >= first.top) {
        // With the first visible row at 20, a height of 16 and y at 55, (55 - 20) / 16 gives 2,
        // the third visible row. A press above the first row, such as on the header, or below the
        // last one selects nothing here.
        int row = ListView_GetTopIndex(list) + (y - first.top) / height;
        if (row < count) Select(list, row);
      }
    }
  }
  return CallWindowProcA(base, list, message, wParam, lParam);
}

// ---------------------------------------------------------------- apply

void Apply(TScriptPage* p) {
  ScriptSource* s = p->source;
  bool useFile = IsDlgButtonChecked(p->page, IDC_SCRIPT_USEFILE) == BST_CHECKED;
  // Saving matters just when the channel will refer to the file; otherwise the rows are stored in
  // the channel itself below.
  if (s->modified && useFile &&
      MessageBoxA(p->page, kAskSave, "Login script", MB_YESNO | MB_ICONQUESTION) == IDYES)
    Save(p, "Save login script as...");
  if (!s->changed) return;
  // Read after the save, which may have asked for a name.
  std::string name = FileText(p->page);
  if (useFile && !name.empty()) {
    char stored[MAX_PATH];
    memset(stored, 0, sizeof stored);
    lstrcpynA(stored, name.c_str(), sizeof stored);
    NCSetProp(s->channel, &FileGuid(s), (unsigned)s->index, stored, sizeof stored);
    NCSetProp(s->channel, &TextGuid(s), (unsigned)s->index, 0, 0);
    s->fileNameSize = sizeof stored;
    lstrcpynA(s->fileName, stored, sizeof s->fileName);
  } else {
    NCSetProp(s->channel, &FileGuid(s), (unsigned)s->index, 0, 0);
    // An empty list gives an empty text, not two bare headings, and the property is then set with
    // a null pointer and size 0.
    std::string text = ListView_GetItemCount(p->list) ? BuildLoginScript(ListScript(p->list)) : std::string();
    NCSetProp(s->channel, &TextGuid(s), (unsigned)s->index, text.empty() ? 0 : text.data(), (unsigned)text.size());
    // The source keeps its own copy for TakeSource, so it must be assigned before the wipe.
    s->text = text;
    for (char& c : text) c = 0;
    s->fileNameSize = 0;
    s->fileName[0] = 0;
  }
  s->changed = 0;
  CConnect* connect = LeLoginObject(s->channel);
  if (connect) connect->TakeSource(*s);
}

void UpdateRowButtons(TScriptPage* p) {
  bool selected = ListView_GetSelectedCount(p->list) > 0;
  // The Add button tells whether the page is read-only: Create disables it then, and the row
  // buttons must not come back to life on a selection.
  bool writable = IsWindowEnabled(GetDlgItem(p->page, IDC_SCRIPT_ADD)) != FALSE;
  for (int id : {IDC_SCRIPT_DELETE, IDC_SCRIPT_MODIFY, IDC_SCRIPT_INSERT}) Enable(p->page, id, selected && writable);
}

BOOL CALLBACK DisableChild(HWND child, LPARAM) {
  EnableWindow(child, FALSE);
  return TRUE;
}

void Create(HWND page, ScriptSource* source) {
  TScriptPage* p = new (std::nothrow) TScriptPage();
  if (!p || !source) {
    // Ownership passes even on failure. DWLP_USER then stays null, and the page ignores commands
    // and notifications.
    delete p;
    delete source;
    return;
  }
  p->source = source;
  p->page = page;
  p->list = GetDlgItem(page, IDC_SCRIPT_LIST);
  // Set before the list is filled and subclassed, because ListProc and the notifications find the
  // page through it.
  SetWindowLongPtrA(page, DWLP_USER, (LONG_PTR)p);
  source->modified = source->changed = 0;
  Enable(page, IDC_SCRIPT_SAVE, false);
  if (source->fileNameSize) {
    SetDlgItemTextA(page, IDC_SCRIPT_FILE, source->fileName);
    CheckDlgButton(page, IDC_SCRIPT_USEFILE, BST_CHECKED);
  }
  RECT area;
  GetClientRect(p->list, &area);
  std::string prompt = String(IDS_COLUMN_PROMPT), response = String(IDS_COLUMN_RESPONSE);
  LVCOLUMNA column;
  memset(&column, 0, sizeof column);
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = (area.right - area.left) / 2;
  column.pszText = (LPSTR)prompt.c_str();
  ListView_InsertColumn(p->list, 0, &column);
  column.pszText = (LPSTR)response.c_str();
  ListView_InsertColumn(p->list, 1, &column);
  ListView_SetExtendedListViewStyle(p->list, LVS_EX_FULLROWSELECT);

  LoginSettings settings;
  int access = LE_ACCESS_ALL;
  if (NCGetProp(source->channel, &GUID_LE_LOGIN_SETTINGS, (unsigned)source->index, &settings, sizeof settings) ==
      sizeof settings)
    access = settings.access;
  if (access == LE_ACCESS_READ) EnumChildWindows(page, DisableChild, 0);
  // With write-only access the stored script is not shown. changed stays 0, so Apply leaves it
  // alone until the user edits something.
  if (access != LE_ACCESS_WRITE) {
    LoadSource(p);
    FillList(p, FileText(page));
  }
  p->listProc = (WNDPROC)SetWindowLongPtrA(p->list, GWLP_WNDPROC, (LONG_PTR)ListProc);
  if (ListView_GetItemCount(p->list) == 0) Enable(page, IDC_SCRIPT_NEW, false);
  UpdateRowButtons(p);
}

void Destroy(HWND page) {
  TScriptPage* p = PageOf(page);
  if (!p) return;
  EndDrag(p);
  // The list lives on after WM_DESTROY reaches the page, so its own procedure is put back before p
  // is deleted.
  if (p->listProc) SetWindowLongPtrA(p->list, GWLP_WNDPROC, (LONG_PTR)p->listProc);
  EmptyList(p->list);
  for (char& c : p->source->text) c = 0;
  delete p->source;
  SetWindowLongPtrA(page, DWLP_USER, 0);
  delete p;
}

bool Command(TScriptPage* p, int id, int code) {
  switch (id) {
    case IDC_SCRIPT_NEW: NewScript(p); return true;
    case IDC_SCRIPT_OPEN: OpenScript(p); return true;
    case IDC_SCRIPT_SAVE: Save(p, "Save login script as..."); return true;
    case IDC_SCRIPT_SAVEAS:
      // ChooseFile has put the name in the box, so Save does not ask again. The channel may now
      // have to refer to another file, hence the mark.
      if (ChooseFile(p, true, "Save Login Script As...") && Save(p, "Save Login Script As...")) p->source->changed = 1;
      return true;
    case IDC_SCRIPT_ADD: AddOrInsert(p, false); return true;
    case IDC_SCRIPT_INSERT: AddOrInsert(p, true); return true;
    case IDC_SCRIPT_MODIFY: Modify(p); return true;
    case IDC_SCRIPT_DELETE: Delete(p); return true;
    case IDC_SCRIPT_USEFILE:
      if (code == BN_CLICKED) p->source->changed = 1;
      return true;
  }
  return false;
}

}  // namespace

INT_PTR CALLBACK LeScriptPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  TScriptPage* p = PageOf(page);
  switch (message) {
    case WM_INITDIALOG:
      Create(page, (ScriptSource*)lParam);
      return TRUE;
    case WM_DESTROY:
      Destroy(page);
      return FALSE;
    case WM_COMMAND:
      return p && Command(p, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_NOTIFY: {
      NMHDR* header = (NMHDR*)lParam;
      if (!p || !header) return FALSE;
      // Notifications of the list come here beside those of the sheet, so the sender is checked
      // before the code; other list events just refresh the row buttons.
      if (header->idFrom == IDC_SCRIPT_LIST) {
        if (header->code == LVN_BEGINDRAG)
          BeginDrag(p, (const NMLISTVIEW*)lParam);
        else if (header->code == NM_DBLCLK)
          Modify(p);
        else
          UpdateRowButtons(p);
        return FALSE;
      }
      switch ((int)header->code) {
        case NCPN_APPLY:
          Apply(p);
          break;
        case NCPN_HELP:
          PxHelp(LeAppWindow(), LeHelpPath(), HELP_CONTEXT, p->source->kind ? kLoginHelp : kLogoutHelp);
          break;
        default:
          return FALSE;
      }
      SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    case WM_HELP:
      PxControlHelp(LeAppWindow(), LeHelpPath(), (const HELPINFO*)lParam, 0);
      SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_MOUSEMOVE:
      if (p && p->dragging) {
        // Signed values are needed, since the captured pointer can be left of or above the page.
        // The drag image is moved in the list's coordinates.
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        MapWindowPoints(page, p->list, &at, 1);
        ImageList_DragMove(at.x, at.y);
        return TRUE;
      }
      return FALSE;
    case WM_LBUTTONUP:
      if (p && p->dragging) {
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        Drop(p, at);
        return TRUE;
      }
      return FALSE;
    case WM_ACTIVATEAPP:
      if (p && !wParam) EndDrag(p);
      return FALSE;
  }
  return FALSE;
}
