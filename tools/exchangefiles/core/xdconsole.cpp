// The MML console window.
#include "xdconsole.h"

#include "xdprefs.h"
#include "xdres.h"
#include "xdtext.h"

// Shows the session's MML text in a read-only edit that fills a frame window. The edit itself
// holds the log, so appending, cutting, copying and saving all work on its text. Appended text
// gets its line ends normalized and goes in at the end, after old lines are cut if the edit has
// grown long. Saving reads the whole text back and writes it through a second file.
const char CMMLConsoleWnd::kTitle[] = "Xferdesk MML Console";
const char CMMLConsoleWnd::kPlacement[] = "MMLWnd";
const char CMMLConsoleWnd::kDefaultFile[] = "mml_log.txt";
const char CMMLConsoleWnd::kWriteFailed[] = "Unable to write to the file";
const char CMMLConsoleWnd::kWriteFailedCaption[] = "Error saving MML window";

void AppendToEdit(HWND edit, const char* text) {
  if (!edit || !text || !*text) return;
  CString lines(text);
  NormalizeLineEnds(lines);
  // A long log keeps its newest lines: the first 20 go once the text
  // passes 10,000 characters.
  if (::GetWindowTextLengthA(edit) > CMMLConsoleWnd::kMostText) {
    // The length is tested before the new text is added, so the edit can pass the limit by one
    // append until the next call cuts it.
    int length = ::GetWindowTextLengthA(edit);
    CString kept;
    ::GetWindowTextA(edit, kept.GetBuffer(length + 1), length + 1);
    kept.ReleaseBuffer();
    for (int i = 0; i < CMMLConsoleWnd::kCutLines; ++i) {
      int feed = kept.Find('\n');
      // Text with fewer than 20 line feeds is dropped whole: with five, the sixth search fails and
      // empties it.
      if (feed < 0) {
        kept.Empty();
        break;
      }
      kept = kept.Mid(feed + 1);
    }
    ::SetWindowTextA(edit, kept);
  }
  // An empty selection at the end makes the replace an insertion, which works on a read-only edit
  // too.
  int end = ::GetWindowTextLengthA(edit);
  ::SendMessageA(edit, EM_SETSEL, end, end);
  ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  ::SendMessageA(edit, EM_REPLACESEL, FALSE, (LPARAM)(const char*)lines);
  int first = (int)::SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  ::SendMessageA(edit, EM_LINESCROLL, 0, first);
}

bool WriteFileReplacing(const char* path, const char* data, DWORD size) {
  CString fresh = CString(path) + ".new";
  // Lying in the same folder, the new file can take the path's place by a rename. A leftover of an
  // earlier save is overwritten.
  HANDLE file = CreateFileA(fresh, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // An empty text skips the write and passes, as put and size are both 0. The flush puts the data
  // on disk before the old file is replaced.
  BOOL written = (!size || WriteFile(file, data, size, &put, nullptr)) && put == size && FlushFileBuffers(file);
  // The file was opened without sharing, so it must be closed before it can be moved or deleted.
  CloseHandle(file);
  if (!written || !MoveFileExA(fresh, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(fresh);
    return false;
  }
  return true;
}

BEGIN_MESSAGE_MAP(CMMLConsoleWnd, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_COMMAND(ID_CONSOLE_SAVEAS, OnSaveAs)
  ON_COMMAND(ID_CONSOLE_COPY, OnCopy)
  ON_COMMAND(ID_CONSOLE_SELECTALL, OnSelectAll)
  ON_COMMAND(ID_CONSOLE_CLEAR, OnClear)
  ON_COMMAND(ID_CONSOLE_HELP, OnHelpConsole)
END_MESSAGE_MAP()

BOOL CMMLConsoleWnd::CreateConsole(CWnd* owner) {
  // No system menu: no close box.
  if (!LoadFrame(IDR_MMLCONSOLE, WS_OVERLAPPEDWINDOW & ~WS_SYSMENU, owner)) return FALSE;
  SetWindowText(kTitle);
  return TRUE;
}

int CMMLConsoleWnd::OnCreate(LPCREATESTRUCT create) {
  if (CFrameWnd::OnCreate(create) == -1) return -1;
  // The placement comes back before the client area is measured, so the edit is created at the
  // restored size.
  CWindowPlacement(kPreferencesSection, kPlacement, this).Restore();
  RECT client;
  GetClientRect(&client);
  if (!m_text.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                         ES_AUTOHSCROLL | ES_READONLY,
                     client, this, IDC_CONSOLE_TEXT))
    return -1;
  // The console keeps a long session, not the control's default 30,000.
  m_text.SetLimitText(0);
  ::SendMessageA(m_text.m_hWnd, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), FALSE);
  return 0;
}

void CMMLConsoleWnd::OnSize(UINT type, int cx, int cy) {
  CFrameWnd::OnSize(type, cx, cy);
  // Size messages can arrive before the edit exists, and a minimized window would shrink it to
  // nothing.
  if (m_text.m_hWnd && type != SIZE_MINIMIZED) m_text.MoveWindow(0, 0, cx, cy);
}

void CMMLConsoleWnd::OnClose() { ShowWindow(SW_HIDE); }

void CMMLConsoleWnd::OnDestroy() { CWindowPlacement(kPreferencesSection, kPlacement, this).Save(); }

void CMMLConsoleWnd::OnClear() { m_text.SetWindowText(""); }

void CMMLConsoleWnd::Clear() { OnClear(); }

void CMMLConsoleWnd::OnCopy() { ::SendMessageA(m_text.m_hWnd, WM_COPY, 0, 0); }

void CMMLConsoleWnd::OnSelectAll() {
  ::SendMessageA(m_text.m_hWnd, EM_SETSEL, 0, -1);
  ::SendMessageA(m_text.m_hWnd, EM_SCROLLCARET, 0, 0);
}

void CMMLConsoleWnd::OnHelpConsole() { WinHelp(kHelpContext, HELP_CONTEXT); }

void CMMLConsoleWnd::AppendText(const char* text) { AppendToEdit(m_text.m_hWnd, text); }

CString CMMLConsoleWnd::GetText() const {
  CString text;
  if (m_text.m_hWnd) m_text.GetWindowText(text);
  return text;
}

void CMMLConsoleWnd::OnSaveAs() {
  CFileDialog dialog(FALSE, "TXT", kDefaultFile, OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                     "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", this);
  if (dialog.DoModal() != IDOK) return;
  SaveTo(dialog.GetPathName());
}

BOOL CMMLConsoleWnd::SaveTo(const char* path) {
  // The edit's text already ends its lines with CR LF, as a text file does.
  CString text = GetText();
  if (WriteFileReplacing(path, text, (DWORD)text.GetLength())) return TRUE;
  ::MessageBoxA(m_hWnd, kWriteFailed, kWriteFailedCaption, MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}
