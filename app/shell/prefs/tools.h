// The user's tools at the end of the Tools menu: their desktop records, the
// menu, running a tool, and the "Menu" page where the list is edited.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "enterfield.h"
#include "pxsheet.h"
#include "pxxlist.h"

class TPageSheet;

// Dialog and control ids of the page and the advanced options.
enum {
  IDC_TOOL_LIST = 689, IDC_TOOL_NAME = 690, IDC_TOOL_PATH = 691, IDC_TOOL_DIR = 692, IDC_TOOL_HINT = 693,
  IDC_TOOL_ADD = 694, IDC_TOOL_DELETE = 695, IDC_TOOL_SEPARATOR = 696, IDC_TOOL_ADVANCED = 697,
  IDC_TOOL_BROWSE = 698, IDC_TOOL_SWITCH = 699, IDC_TOOL_BYTITLE = 700, IDC_TOOL_BYCLASS = 701,
  IDC_TOOL_WINDOW = 703
};
enum { QV_MAX_TOOLS = 10, QV_TOOL_FIRST_ID = 464 };

// One tool as the program works with it; the record's texts are cut at
// their field size even when the stored bytes hold no NUL.
struct TToolEntry {
  int separator = 0;
  int switchTo = 0;  // activate a running window instead of starting again
  int byClass = 0;   // find that window by class (else by title)
  std::string menuText, command, directory, hint, window;
};

// Record index of the desktop list; false when there is none.
bool ReadToolEntry(unsigned index, TToolEntry& entry);
// The stored tools from index 0 up to the first gap, at most ten.
std::vector<TToolEntry> ReadToolEntries();
// Writes the tools as records 0, 1, ... (at most ten) and deletes the
// records that follow them up to the first gap. 1 when all were written.
int SaveToolEntries(const std::vector<TToolEntry>& tools);

// 1 when the text begins with "http://" or "https://" (exact case).
int IsHttpUrl(const char* text);
// The menu's form of a tool text: a backslash and the character after it
// become one tab.
std::string ToolMenuText(const std::string& text);
// The menu text without its first single '&' ("&&" stays).
std::string ToolDisplayName(const std::string& menuText);
// A macro: begins with '%', or its text from the first '.' is ".qvm".
bool IsToolMacro(const std::string& command);
// The program and its parameters of a command. A quoted start is the
// program; otherwise the longest run up to a blank (or the whole) that names
// an existing file is taken, so that "C:\Program Files\x.exe" is not cut at
// its first blank; else the shell's split at the first blank outside quotes.
void SplitToolCommand(const std::string& command, std::string& program, std::string& parameters);
// The command with its program in quotes when the program holds a blank.
std::string QuoteToolProgram(const std::string& command);

// A line of the tool list: the record's flags and texts.
class TToolItem : public TListItem {
 public:
  explicit TToolItem(const TToolEntry& entry);
  void Draw(TDC& dc, TRect& rect, int selected) override;
  // Menu text and command are both given.
  int IsComplete() const;
  int IsValid() const override { return 1; }
  TToolEntry entry;
};

// The page's list: the tools and one empty line at the end.
class TTListBox : public TXListBox {
 public:
  TTListBox(TDialog* dialog, int id);
  static TControl* New(TWin* parent, int id);
  int DelItem(int index) override;
  void ItemSwapped(int first, int last) override;
  TToolItem* Item(int index) const { return dynamic_cast<TToolItem*>(GetItemData(index)); }
  // The tools before the empty last line.
  int ToolCount() const { return Count() > 0 ? Count() - 1 : 0; }
  int* changed = nullptr;
  int separatorMode = 0;
};

// The file-open dialog of the Browse button; tests answer through the hook.
class TBrowseDlg {
 public:
  TBrowseDlg(HWND owner, const char* program) : owner(owner), path(program ? program : "") {}
  // 1 with the chosen file in Path().
  int Run();
  const std::string& Path() const { return path; }

 private:
  HWND owner;
  std::string path;
};

// The "Menu" page ("TOOLDLG2").
class TToolDlg : public TPageDlg, public TEnterTaker {
 public:
  TToolDlg(TWin* parent, int select, int* changed);
  ~TToolDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Apply() override;
  TTListBox* List() const;
  // Enter in a field: the focus moves to the next field; from the hint the
  // next item of the list is selected.
  void EnterIn(int field) override;
  // The command a chosen file gives: a macro becomes '%' and the file
  // (quoted when it holds a blank), and the old arguments follow.
  static std::string BrowsedCommand(const std::string& chosen, const std::string& arguments);

 private:
  void Load(int index);
  void EnableFields(int enable);
  void AddTool(const TToolEntry& entry);
  void Browse();
  void Advanced();
  class TToolData;
  TToolData* data;
  TControlMap map[6];
  int* changedFlag;
  int loading = 0;
  int localChanged = 0;
};

// The page for a sheet: select is the item selected first.
TToolDlg* CreateToolsPage(TWin* parent, int select, int* changed);
