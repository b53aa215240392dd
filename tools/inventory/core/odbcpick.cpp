// A modal list of the driver manager's data sources, built without a
// resource so that every program linking the access layer has it.
#include "odbcpick.h"

#include <sql.h>
#include <sqlext.h>

#include <vector>

const char kPickDataSourceCaption[] = "IVK - Select Data Source";

namespace {

constexpr int kListId = 100;
constexpr char kPreferred[] = "Access HVX";

struct TPick {
  std::vector<std::string> names;
  std::string chosen;
};

// A dialog template in memory: header, then each item, DWORD-aligned.
class TTemplate {
 public:
  void Word(WORD w) { bytes_.push_back(w); }
  void Text(const wchar_t* text) {
    do Word(*text); while (*text++);
  }
  void Align() {
    if (bytes_.size() % 2) Word(0);
  }
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls, const wchar_t* text) {
    Align();
    DWORD parts[2] = {style | WS_CHILD | WS_VISIBLE, 0};
    Dword(parts[0]);
    Dword(parts[1]);
    Word(x);
    Word(y);
    Word(cx);
    Word(cy);
    Word(id);
    Word(0xFFFF);
    Word(cls);
    Text(text);
    Word(0);
  }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  DLGTEMPLATE* Get() { return (DLGTEMPLATE*)bytes_.data(); }

 private:
  std::vector<WORD> bytes_;
};

INT_PTR CALLBACK PickProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  TPick* pick = (TPick*)GetWindowLongPtrA(dlg, DWLP_USER);
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      pick = (TPick*)lp;
      SetWindowTextA(dlg, kPickDataSourceCaption);
      HWND list = GetDlgItem(dlg, kListId);
      int selected = 0;
      for (size_t i = 0; i < pick->names.size(); ++i) {
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)pick->names[i].c_str());
        if (pick->names[i] == kPreferred) selected = (int)i;
      }
      // The list is unsorted, so its indexes are those of names.
      SendMessageA(list, LB_SETCURSEL, selected, 0);
      // Shown now: the modal loop shows a box only once its thread's queue
      // runs empty, which a thread with messages always waiting never sees.
      ShowWindow(dlg, SW_SHOW);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || (LOWORD(wp) == kListId && HIWORD(wp) == LBN_DBLCLK)) {
        LRESULT at = SendDlgItemMessageA(dlg, kListId, LB_GETCURSEL, 0, 0);
        if (at == LB_ERR || (size_t)at >= pick->names.size()) return TRUE;
        pick->chosen = pick->names[at];
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

bool PickDataSource(HWND owner, void* env, std::string* chosen) {
  TPick pick;
  SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
  SQLCHAR description[256];
  SQLSMALLINT nameLength, descriptionLength;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(SQLDataSources((SQLHENV)env, direction, name, sizeof name, &nameLength, description,
                                      sizeof description, &descriptionLength))) {
    pick.names.push_back((const char*)name);
    direction = SQL_FETCH_NEXT;
  }
  if (pick.names.empty()) return false;

  TTemplate t;
  // Shown at once: a modal box without WS_VISIBLE appears only when its
  // thread's queue first runs empty, which a busy thread may never reach.
  t.Dword(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  t.Dword(0);
  t.Word(3);  // items
  t.Word(0);
  t.Word(0);
  t.Word(200);
  t.Word(120);
  t.Word(0);  // no menu
  t.Word(0);  // the dialog class
  // The caption it keeps: one that changed once it shows would let a
  // watcher of the box take it for another.
  t.Text(L"IVK - Select Data Source");
  t.Word(8);
  t.Text(L"MS Shell Dlg");
  t.Item(LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 7, 186, 84, kListId, 0x0083, L"");
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 88, 98, 50, 14, IDOK, 0x0080, L"OK");
  t.Item(BS_PUSHBUTTON | WS_TABSTOP, 143, 98, 50, 14, IDCANCEL, 0x0080, L"Cancel");
  INT_PTR answer = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.Get(), owner, PickProc, (LPARAM)&pick);
  if (answer != IDOK) return false;
  *chosen = pick.chosen;
  return true;
}
