// The editor layer: the key and command tables of the plain and the edit
// view, typing and line editing, scrolling and blocks, loading and saving
// files, file signatures and backup names, a print job to a file standing
// in for the printer port, command-file windows in a real frame, the views'
// tab columns, a document window's number converter, the converter on the
// text of a command-file window and the undo of what it wrote, the
// completion list of command codes, the status bar's items that the views
// keep, a document window's save refusal and maximised opening, the next
// and previous error lines, line breakpoints that follow edits, and the
// file dialog's initial path and saved extension.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bookmarks.h"
#include "calcdlg.h"
#include "cfwin.h"
#include "edithooks.h"
#include "editlines.h"
#include "editwin.h"
#include "filedlg.h"
#include "prefs.h"
#include "quiskwin.h"
#include "docwin.h"
#include "senselist.h"
#include "statwin.h"
#include "partfakes.h"
#include "linepainter.h"
#include "msgwin.h"
#include "printjob.h"
#include "pxtest_answer.h"
#include "pxtest_app.h"
#include "pxtest_dir.h"
#include "pxtest_dlg.h"
#include "pxtest_wait.h"
#include "standins.h"
#include "tabline.h"
#include "traffic.h"
#include "viewwin.h"

namespace {

bool WriteAll(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

// Holds keys down in this thread's keyboard state for a scope.
class KeysDown {
 public:
  explicit KeysDown(std::vector<int> keys) : keys(std::move(keys)) { Set(0x80); }
  ~KeysDown() { Set(0); }

 private:
  void Set(BYTE state) {
    BYTE all[256];
    GetKeyboardState(all);
    for (int key : keys) all[key] = state;
    SetKeyboardState(all);
  }
  std::vector<int> keys;
};

// The editor options as each test expects them at its start.
struct OptionsScope {
  OptionsScope() : saved(ViewOptions), square(SquareBlockMode), insert(InsertMode), tab(TTabLine::TabSize) {
    ViewOptions = {170, 0, 1, 2, 1, 0, 0, 0, 1, 0};
    SquareBlockMode = 0;
    InsertMode = 1;
    TTabLine::TabSize = 4;
    TEditHooks::Reset();
  }
  ~OptionsScope() {
    ViewOptions = saved;
    SquareBlockMode = square;
    InsertMode = insert;
    TTabLine::TabSize = tab;
    TEditHooks::Reset();
  }
  TViewOptions saved;
  int square, insert, tab;
};

// ------------------------------------------------------------ key tables

TEST(ViewKeys, PlainViewTable) {
  OptionsScope options;
  struct {
    int key, ctrl, command;
  } cases[] = {
      {VK_ESCAPE, 0, 4131}, {VK_ESCAPE, 1, 4131}, {VK_PRIOR, 0, 4110}, {VK_PRIOR, 1, 0},  {VK_NEXT, 0, 4111},
      {VK_NEXT, 1, 0},      {VK_END, 0, 4101},    {VK_END, 1, 4099},   {VK_HOME, 0, 4100}, {VK_HOME, 1, 4098},
      {VK_LEFT, 0, 4102},   {VK_LEFT, 1, 4096},   {VK_RIGHT, 0, 4103}, {VK_RIGHT, 1, 4097}, {VK_UP, 0, 4106},
      {VK_UP, 1, 4108},     {VK_DOWN, 0, 4107},   {VK_DOWN, 1, 4109},  {VK_INSERT, 0, 4128}, {VK_INSERT, 1, 4128},
      {'A', 0, 0},          {VK_F5, 0, 0},        {VK_DELETE, 0, 0},   {VK_BACK, 0, 0},
  };
  for (auto& c : cases)
    EXPECT_EQ(c.command, TViewWin::KeyCommand(c.key, c.ctrl, 0)) << "key " << c.key << " ctrl " << c.ctrl;
}

TEST(ViewKeys, EditViewTable) {
  OptionsScope options;
  struct {
    int key, ctrl, shift, oldKeys, command;
  } cases[] = {
      {VK_BACK, 0, 0, 0, 4145},  {VK_BACK, 1, 0, 0, 4151},  {VK_TAB, 0, 0, 0, 0},       {VK_TAB, 0, 0, 1, 4113},
      {VK_TAB, 0, 1, 1, 4112},   {VK_RETURN, 0, 0, 0, 4146}, {VK_ESCAPE, 0, 0, 0, 4131}, {VK_PRIOR, 0, 0, 0, 4110},
      {VK_PRIOR, 1, 0, 0, 0},    {VK_NEXT, 0, 0, 0, 4111},  {VK_NEXT, 1, 0, 0, 0},      {VK_NEXT, 1, 0, 1, 4149},
      {VK_END, 0, 0, 0, 4097},   {VK_END, 1, 0, 0, 4099},   {VK_HOME, 0, 0, 0, 4096},   {VK_HOME, 1, 0, 0, 4098},
      {VK_LEFT, 0, 0, 0, 4102},  {VK_LEFT, 1, 0, 0, 4104},  {VK_LEFT, 1, 0, 1, 4096},   {VK_RIGHT, 0, 0, 0, 4103},
      {VK_RIGHT, 1, 0, 0, 4105}, {VK_RIGHT, 1, 0, 1, 4097}, {VK_UP, 0, 0, 0, 4106},     {VK_UP, 1, 0, 0, 4108},
      {VK_DOWN, 0, 0, 0, 4107},  {VK_DOWN, 1, 0, 0, 4109},  {VK_DELETE, 0, 0, 0, 4144}, {VK_INSERT, 0, 0, 0, 4128},
      {'A', 0, 0, 0, 0},
  };
  for (auto& c : cases) {
    ViewOptions.oldKeys = c.oldKeys;
    EXPECT_EQ(c.command, TEditWin::KeyCommand(c.key, c.ctrl, c.shift))
        << "key " << c.key << " ctrl " << c.ctrl << " shift " << c.shift << " old keys " << c.oldKeys;
  }
}

TEST(ViewKeys, FunctionKeyCodes) {
  struct {
    int key, shift, ctrl, alt, code;
  } cases[] = {{VK_F1, 0, 0, 0, 1},     {VK_F12, 0, 0, 0, 12},   {VK_F5, 1, 0, 0, 0x15},
               {VK_F5, 0, 1, 0, 0x25},  {VK_F5, 0, 0, 1, 0x35},  {'A', 0, 0, 0, 0}};
  for (auto& c : cases) EXPECT_EQ(c.code, TViewWin::MakeFKeyCode(c.key, c.shift, c.ctrl, c.alt)) << c.key;
}

TEST(ViewKeys, EditorOptionsAreBounded) {
  OptionsScope options;
  struct {
    LONG lineSize, tabSize, blockType, margin;
    int wantLine, wantTab, wantBlock, wantMargin;
  } cases[] = {{170, 4, 2, 0, 170, 4, 2, 0},       {50, 1, 7, -3, 80, 2, 2, 0},
               {5000, 20, 0, 3000, 1999, 10, 0, 0}, {1999, 10, 1, 80, 1999, 10, 1, 80}};
  for (auto& c : cases) {
    PreferenceRecord record = {};
    record.iLineSize = c.lineSize;
    record.iTabSize = c.tabSize;
    record.uBlockType = c.blockType;
    record.iRightMargin = c.margin;
    record.bOldKeys = 1;
    ApplyEditorOptions(record);
    EXPECT_EQ(c.wantLine, ViewOptions.lineSize) << c.lineSize;
    EXPECT_EQ(c.wantTab, TTabLine::TabSize) << c.tabSize;
    EXPECT_EQ(c.wantBlock, ViewOptions.blockType) << c.blockType;
    EXPECT_EQ(c.wantMargin, ViewOptions.rightMargin) << c.margin;
    EXPECT_EQ(1, ViewOptions.oldKeys);
  }
}

// ------------------------------------------------------------ frame

// The program's frame with its MDI client, as the tests need it: no
// deferred construction, a menu of its own.
class FrameTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    folder = NewTestFolder("viewwin");
    frame = CreateMainFrame(TestParts().Parts());
    TWin::wca.nId = (UINT_PTR)LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(100));
    TWin::wca.x = TWin::wca.y = 10;
    TWin::wca.cx = 800;
    TWin::wca.cy = 600;
    TWin::wca.style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(frame->Create());
    Own(frame->Handle());
  }
  void TearDown() override {
    OutputLogInUse[0] = 0;
    AppTest::TearDown();
  }
  TCFWin* NewCmdWin(const char* path = nullptr, int channel = 0) {
    TCFWin* win = CreateCmdFileWindow(frame, path, nullptr, channel);
    EXPECT_NE(nullptr, win);
    return win;
  }
  int CmdWinCount() {
    int n = 0;
    for (TMdiWin* w = NextMdiWin(frame->ClientHandle(), nullptr); w; w = NextMdiWin(frame->ClientHandle(), w))
      n += dynamic_cast<TCFWin*>(w) != nullptr;
    return n;
  }
  TEditWin* Edit(TCFWin* win) { return win->EditView(); }
  std::string folder;
  TQuiskWin* frame = nullptr;
  OptionsScope options;
};

// One edit: the lines and caret before, what is done, the lines and caret
// after.
struct EditCase {
  const char* name;
  Lines before;
  int column, line;
  // A command with its code, or a key (WM_KEYDOWN) when key is set, or a
  // character (WM_CHAR) when character is set.
  int command, code, key, character;
  std::vector<int> held;
  Lines after;
  int newColumn, newLine;
  int insertMode = 1, oldKeys = 0, indent = 0, lineSize = 170, lock = 0;
};

TEST_F(FrameTest, EditCases) {
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  TEditWin* edit = Edit(win);
  ASSERT_NE(nullptr, edit);
  std::string long1999(1999, 'a');
  std::vector<EditCase> cases = {
      {"type past the end pads", {"AB"}, 6, 0, 0, 0, 0, 'X', {}, {"AB    X"}, 7, 0},
      {"type a tab", {""}, 5, 0, 0, 0, 0, '\t', {}, {"     \t"}, 8, 0},
      {"type inside a tab gap", {"\tX"}, 2, 0, 0, 0, 0, 'Y', {}, {"  Y\tX"}, 3, 0},
      {"overwrite a tab", {"\tX"}, 2, 0, 0, 0, 0, 'Y', {}, {"  YX"}, 3, 0, 0},
      {"overwrite a letter", {"abc"}, 1, 0, 0, 0, 0, 'Z', {}, {"aZc"}, 2, 0, 0},
      {"backspace in a tab gap", {"\tX"}, 3, 0, 0, 0, VK_BACK, 0, {}, {"X"}, 0, 0},
      {"backspace past the end only moves", {"ab"}, 5, 0, 0, 0, VK_BACK, 0, {}, {"ab"}, 4, 0},
      {"backspace joins lines", {"ab", "cd"}, 0, 1, 0, 0, VK_BACK, 0, {}, {"abcd"}, 2, 0},
      {"backspace at the very start", {"ab"}, 0, 0, 0, 0, VK_BACK, 0, {}, {"ab"}, 0, 0},
      {"delete in a tab gap", {"\tX"}, 2, 0, 0, 0, VK_DELETE, 0, {}, {"  X"}, 2, 0},
      {"delete a letter", {"abc"}, 1, 0, 0, 0, VK_DELETE, 0, {}, {"ac"}, 1, 0},
      {"delete at the end joins", {"ab", "cd"}, 2, 0, 0, 0, VK_DELETE, 0, {}, {"abcd"}, 2, 0},
      {"delete past the end pads and joins", {"ab", "cd"}, 4, 0, 4144, 0, 0, 0, {}, {"ab  cd"}, 4, 0},
      {"delete at the end of the last line", {"ab"}, 2, 0, 0, 0, VK_DELETE, 0, {}, {"ab"}, 2, 0},
      {"ctrl+backspace deletes a word", {"abc def"}, 0, 0, 0, 0, VK_BACK, 0, {VK_CONTROL}, {"def"}, 0, 0},
      {"ctrl+backspace on a separator", {"a,  b"}, 1, 0, 4151, 0, 0, 0, {}, {"ab"}, 1, 0},
      {"ctrl+backspace at the end joins trimmed", {"ab", "  cd"}, 2, 0, 4151, 0, 0, 0, {}, {"abcd"}, 2, 0},
      {"enter at column 0", {"abc"}, 0, 0, 0, 0, VK_RETURN, 0, {}, {"", "abc"}, 0, 1},
      {"enter splits", {"abcd"}, 2, 0, 0, 0, VK_RETURN, 0, {}, {"ab", "cd"}, 0, 1},
      {"enter keeps the indent", {"  abc"}, 4, 0, 0, 0, VK_RETURN, 0, {}, {"  ab", "  c"}, 2, 1, 1, 0, 1},
      {"enter in a tab gap keeps the tab", {"a\tb"}, 2, 0, 4146, 0, 0, 0, {}, {"a\t", "b"}, 0, 1},
      {"tab without old keys types", {"ab"}, 0, 0, 4148, 0, 0, 0, {}, {"\tab"}, 4, 0},
      {"tab with old keys jumps after =", {"A=1,B=2;"}, 0, 0, 0, 0, VK_TAB, 0, {}, {"A=1,B=2;"}, 2, 0, 1, 1},
      {"shift+tab with old keys jumps back", {"A=1,B=2;"}, 7, 0, 0, 0, VK_TAB, 0, {VK_SHIFT}, {"A=1,B=2;"}, 6, 0, 1, 1},
      {"back over an = right before the caret", {"A=1,B=2;"}, 6, 0, 4112, 0, 0, 0, {}, {"A=1,B=2;"}, 2, 0},
      {"home on a tab line", {"\tab"}, 5, 0, 0, 0, VK_HOME, 0, {}, {"\tab"}, 0, 0},
      {"end on a tab line", {"\tab"}, 0, 0, 0, 0, VK_END, 0, {}, {"\tab"}, 6, 0},
      {"ctrl+end to the last line", {"a", "bcd"}, 0, 0, 0, 0, VK_END, 0, {VK_CONTROL}, {"a", "bcd"}, 3, 1},
      {"ctrl+home to the start", {"a", "bcd"}, 2, 1, 0, 0, VK_HOME, 0, {VK_CONTROL}, {"a", "bcd"}, 0, 0},
      {"word right", {"abc def"}, 0, 0, 0, 0, VK_RIGHT, 0, {VK_CONTROL}, {"abc def"}, 4, 0},
      {"word left", {"abc def"}, 7, 0, 0, 0, VK_LEFT, 0, {VK_CONTROL}, {"abc def"}, 4, 0},
      {"word left at column 0", {"ab", "cd"}, 0, 1, 4104, 0, 0, 0, {}, {"ab", "cd"}, 2, 0},
      {"down keeps the column", {"abcdef", "x"}, 4, 0, 0, 0, VK_DOWN, 0, {}, {"abcdef", "x"}, 4, 1},
      {"ctrl+y removes a line", {"a", "b", "c"}, 1, 1, 4149, 0, 0, 0, {}, {"a", "c"}, 0, 1},
      {"ctrl+y empties the last line", {"a", "b"}, 1, 1, 4149, 0, 0, 0, {}, {"a", ""}, 0, 1},
      {"ctrl+k opens a line below", {"a", "b"}, 1, 0, 4150, 0, 0, 0, {}, {"a", "", "b"}, 1, 0},
      {"ctrl+y on an empty last line", {"a", ""}, 0, 1, 4149, 0, 0, 0, {}, {"a", ""}, 0, 1},
      {"ctrl+y on an empty last line moves the caret", {"a", ""}, 3, 1, 4149, 0, 0, 0, {}, {"a", ""}, 0, 1},
      {"ctrl+y on the only line empties it", {"abc"}, 2, 0, 4149, 0, 0, 0, {}, {""}, 0, 0},
      {"ctrl+page down with old keys deletes the line", {"a", "b", "c"}, 0, 0, 0, 0, VK_NEXT, 0, {VK_CONTROL},
       {"b", "c"}, 0, 0, 1, 1},
      {"ctrl+page down without old keys", {"a", "b"}, 0, 0, 0, 0, VK_NEXT, 0, {VK_CONTROL}, {"a", "b"}, 0, 0},
      {"ctrl+left with old keys to column 0", {"abc def"}, 5, 0, 0, 0, VK_LEFT, 0, {VK_CONTROL}, {"abc def"}, 0, 0,
       1, 1},
      {"ctrl+right with old keys to the line end", {"abc def"}, 1, 0, 0, 0, VK_RIGHT, 0, {VK_CONTROL}, {"abc def"}, 7,
       0, 1, 1},
      {"tab with old keys stops at ';'", {"A,B;C=1"}, 0, 0, 0, 0, VK_TAB, 0, {}, {"A,B;C=1"}, 3, 0, 1, 1},
      {"shift+tab with old keys without '='", {"ABC"}, 2, 0, 0, 0, VK_TAB, 0, {VK_SHIFT}, {"ABC"}, 0, 0, 1, 1},
      {"a tab character with old keys types nothing", {"ab"}, 0, 0, 0, 0, 0, '\t', {}, {"ab"}, 0, 0, 1, 1},
      {"a paused transmission refuses ctrl+y", {"a", "b"}, 0, 0, 4149, 0, 0, 0, {}, {"a", "b"}, 0, 0, 1, 0, 0, 170, 1},
      {"a paused transmission refuses ctrl+k", {"a"}, 0, 0, 4150, 0, 0, 0, {}, {"a"}, 0, 0, 1, 0, 0, 170, 1},
      {"a paused transmission joins no lines by delete", {"ab", "cd"}, 2, 0, 0, 0, VK_DELETE, 0, {}, {"ab", "cd"}, 2,
       0, 1, 0, 0, 170, 1},
      {"a paused transmission joins no lines by backspace", {"ab", "cd"}, 0, 1, 0, 0, VK_BACK, 0, {}, {"ab", "cd"}, 0,
       1, 1, 0, 0, 170, 1},
      {"ctrl+backspace works under a running transmission", {"abc def"}, 0, 0, 4151, 0, 0, 0, {}, {"def"}, 0, 0, 1, 0,
       0, 170, 2},

      {"a full line takes no character", {long1999}, 1999, 0, 0, 0, 0, 'x', {}, {long1999}, 1999, 0, 1, 0, 0, 1999},
      {"the line size limits typing", {std::string(170, 'b')}, 170, 0, 0, 0, 0, 'x', {}, {std::string(170, 'b')}, 170, 0},
      {"a running transmission refuses typing", {"ab"}, 1, 0, 0, 0, 0, 'x', {}, {"ab"}, 1, 0, 1, 0, 0, 170, 2},
      {"a paused transmission allows typing", {"ab"}, 1, 0, 0, 0, 0, 'x', {}, {"axb"}, 2, 0, 1, 0, 0, 170, 1},
      {"a paused transmission refuses enter", {"ab"}, 1, 0, 0, 0, VK_RETURN, 0, {}, {"ab"}, 1, 0, 1, 0, 0, 170, 1},
  };
  for (const EditCase& c : cases) {
    InsertMode = c.insertMode;
    ViewOptions.oldKeys = c.oldKeys;
    ViewOptions.indent = c.indent;
    ViewOptions.lineSize = c.lineSize;
    edit->SetMouseMode(0);
    SetLines(edit, c.before);
    edit->SetCaretPos(c.column, c.line);
    edit->ClearBlock(c.column, c.line);
    edit->SetMouseMode(c.lock);
    {
      KeysDown held(c.held);
      if (c.command)
        edit->SendMsg(WM_COMMAND, MAKEWPARAM(c.command, c.code), 0);
      else if (c.key)
        edit->SendMsg(WM_KEYDOWN, c.key, 0);
      else
        edit->SendMsg(WM_CHAR, c.character, 0);
    }
    EXPECT_EQ(c.after, DocLines(edit)) << c.name;
    EXPECT_EQ(c.newColumn, edit->CaretColumn()) << c.name;
    EXPECT_EQ(c.newLine, edit->CaretLine()) << c.name;
  }
  edit->SetMouseMode(0);
  EXPECT_TRUE(win->Modified());
}

TEST_F(FrameTest, EditCommandsOfTheWindowReachTheView) {
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  TEditWin* edit = Edit(win);
  SetLines(edit, {"one", "two", "three"});
  // Select all, then a copy and a delete through the window.
  win->SendCmd(4164);
  EXPECT_TRUE(edit->BlockActive());
  EXPECT_EQ(1, win->AnySelected() & 1);
  int length = 0;
  char* text = edit->GetBlockText(&length);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("one\r\ntwo\r\nthree", text);
  delete[] text;
  EXPECT_EQ(1, win->EditDelete());
  EXPECT_EQ(Lines({""}), DocLines(edit));
  // Commands 4096 to 4351 go to the view; 4131 to the frame.
  SetLines(edit, {"abc"});
  edit->SetCaretPos(3, 0);
  win->SendCmd(4096);
  EXPECT_EQ(0, edit->CaretColumn());
  win->SendCmd(4147, 'Q');
  EXPECT_EQ(Lines({"Qabc"}), DocLines(edit));
  // A block within the line is written to a file through the view.
  edit->SetBlock(3, 0, 0, 1, 0);
  std::string path = folder + "\\block.cmd";
  EXPECT_EQ(0, edit->WriteBlockToFile(path.c_str()));
  EXPECT_EQ("ab", ReadAll(path));
}

TEST_F(FrameTest, SquareBlocksAndPersistentExtension) {
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  TEditWin* edit = Edit(win);
  SetLines(edit, {"abcdef", "ghijkl", "mnopqr"});
  SquareBlockMode = 1;
  edit->SetBlock(2, 2, 0, 2, 0);
  EXPECT_FALSE(edit->BlockActive()) << "a square block of no width";
  edit->SetBlock(4, 2, 0, 1, 0);
  EXPECT_TRUE(edit->BlockActive());
  int length = 0;
  char* text = edit->GetBlockText(&length);
  EXPECT_STREQ("bcd\r\nhij\r\nnop", text);
  delete[] text;
  EXPECT_EQ(1, edit->MoveBlock(0));
  EXPECT_EQ(Lines({"aef", "gkl", "mqr"}), DocLines(edit));
  SquareBlockMode = 0;

  // Persistent blocks: Shift with a caret key away from the block starts a
  // new block at the old caret; on the anchor, anchor and end swap.
  ViewOptions.blockType = 0;
  SetLines(edit, {"abcdef", "ghijkl"});
  edit->SetCaretPos(1, 0);
  edit->SetBlock(3, 0, 0, 1, 0);
  edit->SetCaretPos(5, 1);
  {
    KeysDown shift({VK_SHIFT});
    edit->SendMsg(WM_KEYDOWN, VK_LEFT, 0);
  }
  EXPECT_EQ(5, edit->AnchorColumn());
  EXPECT_EQ(1, edit->AnchorLine());
  EXPECT_EQ(4, edit->EndColumn());
  edit->SetBlock(4, 0, 0, 1, 0);
  edit->SetCaretPos(1, 0);
  {
    KeysDown shift({VK_SHIFT});
    edit->SendMsg(WM_KEYDOWN, VK_LEFT, 0);
  }
  EXPECT_EQ(4, edit->AnchorColumn()) << "the former end is the anchor";
  EXPECT_EQ(0, edit->EndColumn());
  // Unshifted moves leave a persistent block where it is.
  edit->SendMsg(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_TRUE(edit->BlockActive());
  ViewOptions.blockType = 2;
  edit->SendMsg(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_FALSE(edit->BlockActive()) << "a volatile block goes with an unshifted move";
}

// A plain view of a known size in a host window.
class ViewTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    Own(host);
    view = new TViewWin(nullptr);
    TWin::wca.parent = host;
    ASSERT_TRUE(view->Create());
    // 50 columns (49 visible) and 20 lines.
    MoveWindow(view->Handle(), 0, 0, 50 * view->CharWidth(), 20 * view->LineHeight(), TRUE);
  }
  void Fill(int count, DWORD flags) {
    view->ModifyFlags(0xFFFF, 0);
    view->ModifyFlags(flags, 1);
    Lines lines;
    for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
    SetLines(view, lines);
    view->VScroll(TViewWin::SkStart, 0);
  }
  HWND host = nullptr;
  TViewWin* view = nullptr;
  OptionsScope options;
};

TEST_F(ViewTest, ScrollLimitsAndCommands) {
  Fill(100, TViewWin::VfHalfPagePast);
  EXPECT_EQ(20, view->LinesPerPage());
  EXPECT_EQ(90, view->MaxTopLine()) << "half a page past the end";
  Fill(100, 0);
  EXPECT_EQ(80, view->MaxTopLine());

  struct {
    int command, startTop, top;
  } cases[] = {{4101, 0, 80}, {4100, 50, 0}, {4099, 10, 80}, {4098, 40, 0}, {4107, 5, 6},  {4106, 5, 4},
               {4106, 0, 0},  {4109, 5, 6},  {4108, 5, 4},   {4111, 0, 19}, {4110, 30, 11}, {4111, 75, 80}};
  for (auto& c : cases) {
    view->VScroll(TViewWin::SkThumbPos, c.startTop);
    ASSERT_EQ(c.startTop, view->TopLine());
    view->SendMsg(WM_COMMAND, c.command, 0);
    EXPECT_EQ(c.top, view->TopLine()) << "command " << c.command << " from " << c.startTop;
  }
  // Sideways: the line size 170 and 49 visible columns.
  view->SendMsg(WM_COMMAND, 4097, 0);
  EXPECT_EQ(view->MaxLeftColumn(), view->LeftColumn());
  EXPECT_GT(view->LeftColumn(), 0);
  view->SendMsg(WM_COMMAND, 4102, 0);
  EXPECT_EQ(view->MaxLeftColumn() - 1, view->LeftColumn());
  view->SendMsg(WM_COMMAND, 4096, 0);
  EXPECT_EQ(0, view->LeftColumn());
  // Frozen directions ignore requests.
  view->VScroll(TViewWin::SkThumbPos, 5);
  view->ModifyFlags(TViewWin::VfFrozenV, 1);
  view->SendMsg(WM_COMMAND, 4101, 0);
  EXPECT_EQ(5, view->TopLine());
  view->ModifyFlags(TViewWin::VfFrozenV, 0);
  view->SendMsg(WM_COMMAND, 4101, 0);
  EXPECT_EQ(80, view->TopLine());
}

// Requests from the scroll bars, clamped to the range: a page is the lines
// per page less one vertically, half the window's columns sideways; a
// dragged thumb scrolls only with thumb tracking on.
TEST_F(ViewTest, ScrollBarRequests) {
  struct {
    const char* name;
    DWORD flags;
    int message, code, position, track, start, top;
  } cases[] = {
      {"line up at the top", 0, WM_VSCROLL, SB_LINEUP, 0, 1, 0, 0},
      {"line down at the end", 0, WM_VSCROLL, SB_LINEDOWN, 0, 1, 80, 80},
      {"page down", 0, WM_VSCROLL, SB_PAGEDOWN, 0, 1, 10, 29},
      {"page down near the end", 0, WM_VSCROLL, SB_PAGEDOWN, 0, 1, 70, 80},
      {"page up near the start", 0, WM_VSCROLL, SB_PAGEUP, 0, 1, 10, 0},
      {"bottom", 0, WM_VSCROLL, SB_BOTTOM, 0, 1, 0, 80},
      {"bottom half a page past", TViewWin::VfHalfPagePast, WM_VSCROLL, SB_BOTTOM, 0, 1, 0, 90},
      {"thumb past the end", 0, WM_VSCROLL, SB_THUMBPOSITION, 95, 1, 0, 80},
      {"tracking", 0, WM_VSCROLL, SB_THUMBTRACK, 33, 1, 0, 33},
      {"tracking off", 0, WM_VSCROLL, SB_THUMBTRACK, 33, 0, 5, 5},
      {"frozen", TViewWin::VfFrozenV, WM_VSCROLL, SB_BOTTOM, 0, 1, 5, 5},
      {"page right", 0, WM_HSCROLL, SB_PAGERIGHT, 0, 1, 0, 25},
      {"page left", 0, WM_HSCROLL, SB_PAGELEFT, 0, 1, 30, 5},
      {"page left near the start", 0, WM_HSCROLL, SB_PAGELEFT, 0, 1, 10, 0},
      {"column right", 0, WM_HSCROLL, SB_LINERIGHT, 0, 1, 0, 1},
      {"sideways tracking off", 0, WM_HSCROLL, SB_THUMBTRACK, 40, 0, 0, 40},
      {"sideways frozen", TViewWin::VfFrozenH, WM_HSCROLL, SB_PAGERIGHT, 0, 1, 0, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(100, 0);
    view->ModifyFlags(c.flags & TViewWin::VfHalfPagePast, 1);
    view->RelayoutWindow();
    ViewOptions.track = c.track;
    bool vertical = c.message == WM_VSCROLL;
    if (vertical)
      view->VScroll(TViewWin::SkThumbPos, c.start);
    else
      view->HScroll(TViewWin::SkThumbPos, c.start);
    view->ModifyFlags(c.flags & ~TViewWin::VfHalfPagePast, 1);
    view->SendMsg(c.message, MAKEWPARAM(c.code, c.position), 0);
    EXPECT_EQ(c.top, vertical ? view->TopLine() : view->LeftColumn());
  }
  ViewOptions.track = 1;
}

TEST_F(ViewTest, WheelAndKeys) {
  Fill(100, 0);
  struct {
    int start, delta, top;
  } cases[] = {{10, 29, 10}, {10, -29, 10}, {10, 120, 6}, {10, -120, 14}, {2, 120, 0}, {10, 60, 8}, {78, -240, 80}};
  for (auto& c : cases) {
    view->VScroll(TViewWin::SkThumbPos, c.start);
    view->SendMsg(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)c.delta), 0);
    EXPECT_EQ(c.top, view->TopLine()) << "delta " << c.delta << " from " << c.start;
  }
  view->VScroll(TViewWin::SkThumbPos, 10);
  view->SendMsg(WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(29, view->TopLine());
  {
    KeysDown ctrl({VK_CONTROL});
    view->SendMsg(WM_KEYDOWN, VK_END, 0);
  }
  EXPECT_EQ(80, view->TopLine());
  view->SendMsg(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(79, view->TopLine());
}

TEST_F(ViewTest, ScrollShiftForLongDocuments) {
  EXPECT_EQ(0, view->ComputeScrollShift(0x7FFF));
  EXPECT_EQ(1, view->ComputeScrollShift(0x8000));
  EXPECT_EQ(2, view->ComputeScrollShift(100000));
  Fill(100000, 0);
  EXPECT_EQ(2, view->ScrollShift());
  // The thumb position comes back scaled by four.
  view->SendMsg(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10000), 0);
  EXPECT_EQ(40000, view->TopLine());
}

// A view that keeps the moves it records for undo.
class TUndoView : public TViewWin {
 public:
  TUndoView() : TViewWin(nullptr) {}
  void PushMoveUndo(int oldColumn, int oldLine, int, int, int, int, int) override {
    moves.push_back({oldColumn, oldLine});
  }
  std::vector<POINT> moves;
};

TEST_F(ViewTest, DoubleClickWordsAtLineStartEndAndWithin) {
  const int tabSize = TTabLine::TabSize;
  TTabLine::TabSize = 4;
  TUndoView* words = new TUndoView();
  TWin::wca.parent = host;
  ASSERT_TRUE(words->Create());
  SetLines(words, {"DSP ABC:NAME=X1,H'1F", "", "\tTAB"});
  struct {
    int column, line;
    int start, length;  // 0 length: no word, nothing selected
  } cases[] = {
      {0, 0, 0, 3},     // line start
      {20, 0, 16, 4},   // line end: the word before it, with its H'
      {17, 0, 16, 4},   // on the quote of H'1F
      {6, 0, 4, 3},     // within ABC
      {3, 0, 0, 3},     // the blank after a word takes that word
      {9, 0, 8, 4},     // NAME
      {0, 1, 0, 0},     // an empty line
      {5, 2, 4, 3},     // after a tab, in columns
      {2, 2, 0, 0},     // inside the tab's gap
  };
  for (const auto& c : cases) {
    words->SetCaretPos(0, 0);
    words->ClearBlock(0, 0);
    words->moves.clear();
    POINT at = {c.column, c.line};
    int length = words->GetWordAt(&at);
    EXPECT_EQ(c.length, length) << c.column << "," << c.line;
    EXPECT_EQ(1, words->SelectWord(at.x, at.y, length));
    if (!c.length) {
      EXPECT_FALSE(words->BlockActive()) << c.column << "," << c.line;
      EXPECT_TRUE(words->moves.empty());
      continue;
    }
    EXPECT_EQ(c.start, at.x) << c.column << "," << c.line;
    POINT first, last;
    words->GetBlockRange(&first, &last);
    EXPECT_EQ(c.start, first.x) << c.column << "," << c.line;
    EXPECT_EQ(c.start + c.length, last.x) << c.column << "," << c.line;
    EXPECT_EQ(c.line, first.y);
    EXPECT_EQ(c.start + c.length, words->CaretColumn());
    EXPECT_EQ(c.line, words->CaretLine());
    ASSERT_EQ(1u, words->moves.size()) << "one undoable move";
    EXPECT_EQ(0, words->moves[0].x);
  }
  TTabLine::TabSize = tabSize;
}

TEST_F(ViewTest, CaretIntoViewAndAppend) {
  Fill(100, 0);
  struct {
    int mode, top, caretLine, newTop;
  } cases[] = {{0, 0, 50, 31}, {1, 0, 50, 38}, {0, 60, 50, 50}, {1, 60, 50, 44}, {0, 40, 50, 40},
               {2, 40, 50, 40}, {2, 40, 56, 50}, {2, 40, 42, 36}, {1, 0, 99, 80}};
  for (auto& c : cases) {
    view->VScroll(TViewWin::SkThumbPos, c.top);
    view->SetCaretPos(0, c.caretLine);
    view->ScrollCaretIntoView(c.mode);
    EXPECT_EQ(c.newTop, view->TopLine()) << "mode " << c.mode << " top " << c.top << " caret " << c.caretLine;
  }
  EXPECT_EQ(1, view->AppendLine("appended"));
  EXPECT_EQ(101, view->GetLineCount());
  EXPECT_EQ(81, view->MaxTopLine());
  view->SetCaretPos(0, 100);
  view->SetCurrentLineText("replaced");
  EXPECT_EQ("replaced", DocLines(view).back());
  EXPECT_EQ(8, view->CaretColumn());
  view->SelectLine(0, 5);
  EXPECT_TRUE(view->BlockActive());
  EXPECT_EQ(6, view->AnchorLine());
  EXPECT_EQ(5, view->EndLine());
}

// ------------------------------------------------------------ files

TEST_F(ViewTest, LoadFileCodes) {
  std::string folder = NewTestFolder("viewload");
  struct {
    const char* name;
    std::string bytes;
    int code;
    size_t lines;
  } cases[] = {
      {"plain.cmd", "a\r\nb\r\nc", 0, 3},
      {"empty.cmd", "", 0, 1},
      {"long.cmd", std::string(2500, 'x') + "\r\nnext", 45, 2},
      {"binary.cmd", std::string("ab\0cd\r\n", 7), 53, 0},
  };
  for (auto& c : cases) {
    std::string path = folder + "\\" + c.name;
    ASSERT_TRUE(WriteAll(path, c.bytes));
    EXPECT_EQ(c.code, view->LoadFile(path.c_str())) << c.name;
    if (c.lines) EXPECT_EQ(c.lines, DocLines(view).size()) << c.name;
    EXPECT_EQ(0, view->CaretLine());
  }
  EXPECT_EQ(46, view->LoadFile((folder + "\\missing.cmd").c_str()));
  EXPECT_EQ(1, view->GetLineCount()) << "an empty document after a failed load";
}

TEST_F(ViewTest, SaveFileKeepsTheOldFileOnFailure) {
  std::string folder = NewTestFolder("viewsave");
  std::string path = folder + "\\file.cmd";
  std::string backup = folder + "\\file.bak";
  ASSERT_TRUE(WriteAll(path, "old\r\n"));
  ASSERT_TRUE(WriteAll(backup, "older\r\n"));
  SetLines(view, {"new", "text"});
  // A file that cannot be replaced: the old file and the old backup stay.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(52, view->SaveFile(path.c_str(), 1, 0));
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("old\r\n", ReadAll(path));
  EXPECT_EQ("older\r\n", ReadAll(backup));
  // Written: the old file becomes the backup.
  EXPECT_EQ(0, view->SaveFile(path.c_str(), 1, 0));
  EXPECT_EQ("new\r\ntext", ReadAll(path));
  EXPECT_EQ("old\r\n", ReadAll(backup));
  // Without the backup option the backup stays as it was.
  SetLines(view, {"third"});
  EXPECT_EQ(0, view->SaveFile(path.c_str(), 0, 0));
  EXPECT_EQ("third", ReadAll(path));
  EXPECT_EQ("old\r\n", ReadAll(backup));
  // A name without an extension gets ".bak" for its backup.
  std::string bare = folder + "\\bare";
  ASSERT_TRUE(WriteAll(bare, "bare\r\n"));
  EXPECT_EQ(0, view->SaveFile(bare.c_str(), 1, 0));
  EXPECT_EQ("bare\r\n", ReadAll(bare + ".bak"));
  // A folder that does not exist cannot take the file.
  EXPECT_EQ(52, view->SaveFile((folder + "\\no\\such.cmd").c_str(), 1, 0));
}

TEST_F(ViewTest, SaveOnAFullDiskKeepsTheOldFileAndBackup) {
  TFullDisk disk("view_full");
  ASSERT_FALSE(disk.Folder().empty()) << "the test command mounts the small disk (TELLARC_TEST_FULLDISK)";
  std::string path = disk.Path("full.cmd");
  std::string backup = TViewWin::BackupName(path.c_str());
  ASSERT_TRUE(WriteAll(path, "old\r\n"));
  ASSERT_TRUE(WriteAll(backup, "older\r\n"));
  Lines lines;
  for (int i = 0; i < 20000; ++i) lines.push_back("a line that fills the small disk " + std::to_string(i));
  SetLines(view, lines);
  ASSERT_TRUE(disk.Fill(64 * 1024));
  EXPECT_EQ(51, view->SaveFile(path.c_str(), 1, 0));
  disk.Free();
  EXPECT_EQ("old\r\n", ReadAll(path));
  EXPECT_EQ("older\r\n", ReadAll(backup)) << "no backup before the new file is whole";
  EXPECT_EQ(0, disk.Count("~px*")) << "no half-written file is left";
}

TEST(FileHelpers, SignaturesAndNames) {
  std::string folder = NewTestFolder("viewsig");
  ASSERT_TRUE(WriteAll(folder + "\\a.chn", "CHNrest"));
  ASSERT_TRUE(WriteAll(folder + "\\b.CHN", "CHN"));
  ASSERT_TRUE(WriteAll(folder + "\\c.chn", "CH"));
  ASSERT_TRUE(WriteAll(folder + "\\d.msg", "CHN"));
  ASSERT_TRUE(WriteAll(folder + "\\e.chn.txt", "CHN"));
  const unsigned char chn[3] = {'C', 'H', 'N'};
  struct {
    const char* name;
    bool match;
  } cases[] = {{"a.chn", true}, {"b.CHN", true}, {"c.chn", false}, {"d.msg", false}, {"e.chn.txt", false},
               {"missing.chn", false}};
  for (auto& c : cases)
    EXPECT_EQ(c.match, FileHasSignature((folder + "\\" + c.name).c_str(), "chn", chn)) << c.name;

  struct {
    const char* path;
    const char* backup;
    const char* automatic;
  } names[] = {{"c:\\dir\\file.cmd", "c:\\dir\\file.bak", "c:\\dir\\file.~md"},
               {"c:\\dir.x\\file", "c:\\dir.x\\file.bak", "c:\\dir.x\\file.~"},
               {"c:\\dir\\file.", "c:\\dir\\file.bak", "c:\\dir\\file.~"},
               {"file.a.txt", "file.a.bak", "file.a.~xt"}};
  for (auto& n : names) {
    EXPECT_EQ(n.backup, TViewWin::BackupName(n.path)) << n.path;
    EXPECT_EQ(n.automatic, TCFWin::AutoBackupName(n.path)) << n.path;
  }

  struct {
    const char* line;
    const char* file;
  } includes[] = {{"@INCLUDE x.cmd", "x.cmd"},         {"  @include\t\"my file.cmd\" rest", "my file.cmd"},
                  {"@I y.cmd ! note", "y.cmd"},       {"@i !x.cmd", ""},
                  {"@INCLUDE \"open", ""},            {"@INCLUDEx.cmd", ""},
                  {"@IF x", ""},                      {"INCLUDE x", ""},
                  {"@INCLUDE /x", ""},                {"@INCLUDE", ""}};
  for (auto& i : includes) EXPECT_EQ(i.file, TCFWin::ParseIncludeLine(i.line)) << i.line;

  EXPECT_EQ((UINT)DRIVE_NO_ROOT_DIR, GetDriveTypeByIndex(-1));
  EXPECT_NE((UINT)DRIVE_NO_ROOT_DIR, GetDriveTypeByIndex(2)) << "C: exists in the prefix";
}

// ------------------------------------------------------------ printing

// The file dialog's initial path in parts, and the extension a saved
// name gets from the selected filter.
TEST(FileHelpers, DialogPathsAndFilterExtensions) {
  struct SplitCase {
    const char* path;
    const char* directory;
    const char* name;
    const char* pattern;
  };
  const SplitCase splits[] = {
      {"C:\\cmd\\one.cmd", "C:\\cmd", "one.cmd", ""},
      {"C:\\msg\\*.msg", "C:\\msg", "", "*.msg"},
      {"C:\\cmd\\", "C:\\cmd", "", ""},
      {"C:\\one.cmd", "C:\\", "one.cmd", ""},
      {"D:two.txt", "D:\\", "two.txt", ""},
      {"plain.cmd", "", "plain.cmd", ""},
      {"", "", "", ""},
      {"\\\\server\\share\\*.*", "\\\\server\\share", "", "*.*"},
  };
  for (const SplitCase& c : splits) {
    SCOPED_TRACE(c.path);
    std::string directory, name, pattern;
    SplitDialogPath(c.path, directory, name, pattern);
    EXPECT_EQ(c.directory, directory);
    EXPECT_EQ(c.name, name);
    EXPECT_EQ(c.pattern, pattern);
  }
  static const char filter[] =
      "Command files (*.cmd)\0*.cmd\0Setting files (*.dsk, *.xml)\0*.xml;*.dsk\0Any file (*.*)\0*.*\0";
  struct ExtensionCase {
    const char* path;
    int index;
    const char* result;
  };
  const ExtensionCase extensions[] = {
      {"C:\\a\\new", 1, "C:\\a\\new.cmd"},
      {"C:\\a\\new", 2, "C:\\a\\new.xml"},
      {"C:\\a\\new", 3, "C:\\a\\new"},
      {"C:\\a\\new.txt", 1, "C:\\a\\new.txt"},
      {"C:\\a.b\\new", 1, "C:\\a.b\\new.cmd"},
      {"C:\\a\\new", 9, "C:\\a\\new"},
  };
  for (const ExtensionCase& c : extensions) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.index));
    EXPECT_EQ(c.result, AddFilterExtension(c.path, filter, c.index));
  }
}

TEST(PrintJob, DirectOutputToThePort) {
  std::string folder = NewTestFolder("viewprint");
  std::string port = folder + "\\port.prn";
  ASSERT_TRUE(WriteAll(port, ""));
  PrintOptions settings;
  settings.SetDefaults();
  settings.Direct = 1;
  settings.LeftMargin = 100;
  settings.FormFeed = 1;
  {
    TPrintJob job(("Printer on " + port).c_str(), settings, "", nullptr);
    ASSERT_TRUE(job.PortOpen());
    job.SetTotalLines(4);
    EXPECT_EQ(1, job.WriteLine("first", -1));
    EXPECT_STREQ("25 %", job.ProgressText());
    EXPECT_EQ(1, job.WriteLine("", 0));
    EXPECT_EQ(1, job.WriteLine("\xE4", 1));
    EXPECT_EQ(1, job.WriteLine(std::string(3000, 'z').c_str(), 3000));
    EXPECT_EQ(1, job.End());
  }
  std::string expected = std::string(10, ' ') + "first\r\n" + "\r\n" + std::string(10, ' ') + "\x84\r\n" +
                         std::string(10, ' ') + std::string(2048, 'z') + "\r\n" + "\x0C\x0A";
  EXPECT_EQ(expected, ReadAll(port));

  // Cancelled and unavailable ports.
  TPrintJob cancelled(("Printer on " + port).c_str(), settings, "", nullptr);
  cancelled.Cancel();
  EXPECT_EQ(0, cancelled.WriteLine("x", 1));
  EXPECT_EQ(TPrintJob::ErrCancelled, cancelled.GetErrorId());
  cancelled.End();
  TPrintJob missing(("Printer on " + folder + "\\no\\port").c_str(), settings, "", nullptr);
  EXPECT_EQ(TPrintJob::ErrPortUnavailable, missing.GetErrorId());
  EXPECT_EQ(0, missing.WriteLine("x", 1));
  EXPECT_STREQ("Printer port not available.", PrintErrorText(missing.GetErrorId()));
}

TEST_F(FrameTest, PrintAViewDirectly) {
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  SetLines(Edit(win), {"CMD A;", "CMD B;"});
  SetWindowTextA(win->Handle(), "title");
  std::string port = folder + "\\view.prn";
  ASSERT_TRUE(WriteAll(port, ""));
  PrintOptions settings;
  settings.SetDefaults();
  settings.Direct = 1;
  settings.LeftMargin = 0;
  settings.FormFeed = 0;
  TPrintJob job(("P on " + port).c_str(), settings, "", nullptr);
  EXPECT_EQ(1, win->Print(&job));
  job.End();
  EXPECT_EQ("title\r\n-----\r\n\r\nCMD A;\r\nCMD B;\r\n", ReadAll(port));
}

// ------------------------------------------------------------ command-file windows

TEST_F(FrameTest, OpenFindSaveAndReopenCommandFiles) {
  std::string path = folder + "\\one.cmd";
  ASSERT_TRUE(WriteAll(path, "CMD 1;\r\nCMD 2;\r\n"));
  ASSERT_EQ(1, frame->OpenCmdFile(path.c_str(), 1, nullptr, 0, 0));
  TCFWin* win = frame->FindCmdFileWin(path.c_str());
  ASSERT_NE(nullptr, win);
  EXPECT_EQ(win, CurrentCmdWin);
  EXPECT_EQ(TMdiWin::KindCmdFile, win->Kind());
  EXPECT_EQ(Lines({"CMD 1;", "CMD 2;", ""}), DocLines(Edit(win)));
  EXPECT_FALSE(win->Modified());
  FILETIME stored;
  EXPECT_TRUE(win->GetFileTime(&stored));
  // Asked again while the frame is hidden: the window is only activated.
  ASSERT_EQ(1, frame->OpenCmdFile(path.c_str(), 1, nullptr, 0, 0));
  EXPECT_EQ(1, CmdWinCount());

  // Typing marks the window; saving writes the file and clears the mark.
  TEditWin* edit = Edit(win);
  edit->SetCaretPos(0, 2);
  for (char c : std::string("CMD 3;")) edit->SendMsg(WM_CHAR, c, 0);
  EXPECT_TRUE(win->Modified());
  char title[300];
  GetWindowTextA(win->Handle(), title, sizeof title);
  EXPECT_EQ(path + " *", title);
  EXPECT_EQ(1, win->FileSave(path.c_str()));
  EXPECT_FALSE(win->Modified());
  EXPECT_EQ("CMD 1;\r\nCMD 2;\r\nCMD 3;", ReadAll(path));
  GetWindowTextA(win->Handle(), title, sizeof title);
  EXPECT_EQ(path, title);

  // The output log in use is never overwritten by a save.
  edit->SendMsg(WM_CHAR, 'x', 0);
  strcpy(OutputLogInUse, path.c_str());
  EXPECT_EQ(0, win->FileSave(path.c_str()));
  EXPECT_TRUE(win->Modified());
  EXPECT_EQ("CMD 1;\r\nCMD 2;\r\nCMD 3;", ReadAll(path));
  OutputLogInUse[0] = 0;

  // The placement record carries the view state and the channel.
  edit->SetCaretPos(3, 1);
  MdiPlacement* placement = win->GetPlacement(nullptr);
  ASSERT_NE(nullptr, placement);
  CmdWinRecord* record = (CmdWinRecord*)placement;
  EXPECT_EQ(3, record->view.caretColumn);
  EXPECT_EQ(1, record->view.caretLine);
  EXPECT_EQ(0, record->channel);
  free(placement);

  // A missing file: quiet gives 0 and leaves an empty window under its name.
  std::string missing = folder + "\\missing.cmd";
  EXPECT_EQ(0, frame->OpenCmdFile(missing.c_str(), 0, nullptr, 1, 0));
  TCFWin* empty = frame->FindCmdFileWin(missing.c_str());
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(Lines({""}), DocLines(Edit(empty)));
  EXPECT_EQ(2, CmdWinCount());
  char full[MAX_PATH];
  EXPECT_GT(frame->GetCmdFilePath(full, sizeof full, path.c_str()), 0);
  EXPECT_EQ(0, lstrcmpiA(full, path.c_str()));
}

TEST_F(FrameTest, NewerBackupsAndChangedFilesWithAHiddenFrame) {
  std::string path = folder + "\\two.cmd";
  std::string automatic = TCFWin::AutoBackupName(path.c_str());
  ASSERT_TRUE(WriteAll(path, "file\r\n"));
  ASSERT_TRUE(WriteAll(automatic, "backup\r\n"));
  HANDLE file = CreateFileA(automatic.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME later;
  GetSystemTimeAsFileTime(&later);
  ((ULARGE_INTEGER*)&later)->QuadPart += 36000000000ULL;  // an hour ahead
  SetFileTime(file, nullptr, nullptr, &later);
  CloseHandle(file);
  FILETIME time;
  // No question while the frame is hidden: the file itself is loaded.
  EXPECT_EQ(0, frame->AskLoadNewerBackup(path.c_str(), &time));
  ASSERT_EQ(1, frame->OpenCmdFile(path.c_str(), 0, nullptr, 0, 0));
  TCFWin* win = frame->FindCmdFileWin(path.c_str());
  ASSERT_NE(nullptr, win);
  EXPECT_EQ("file", DocLines(Edit(win))[0]);
  // Loading the backup shows the file's own name and marks the window.
  EXPECT_EQ(0, win->LoadFile(path.c_str(), nullptr, 1));
  EXPECT_EQ("backup", DocLines(Edit(win))[0]);
  EXPECT_TRUE(win->Modified());
  EXPECT_STREQ(path.c_str(), win->FileName());
  char name[MAX_PATH];
  EXPECT_EQ(1, win->GetAutoBackupName(name));
  EXPECT_EQ(automatic, name);
  // The file changed on disk: with nobody to ask the walk ends.
  FILETIME old = {1, 0};
  win->SetFileTime(&old);
  int removable = 0;
  EXPECT_EQ(0, win->CheckReload(&removable));
  FILETIME now;
  win->GetFileTime(&now);
  EXPECT_EQ(0, CompareFileTime(&old, &now)) << "nothing stored without an answer";
  // An unchanged file passes.
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
  win->SetFileTime(&data.ftLastWriteTime);
  EXPECT_EQ(1, win->CheckReload(&removable));
}

TEST_F(FrameTest, ChangedFileIsOfferedOnceWhenTheFrameIsShown) {
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  std::string path = folder + "\\three.cmd";
  ASSERT_TRUE(WriteAll(path, "before\r\n"));
  ASSERT_EQ(1, frame->OpenCmdFile(path.c_str(), 0, nullptr, 0, 0));
  TCFWin* win = frame->FindCmdFileWin(path.c_str());
  ASSERT_NE(nullptr, win);
  ASSERT_TRUE(WriteAll(path, "after\r\n"));
  FILETIME old = {1, 0};
  win->SetFileTime(&old);
  {
    DialogAnswerer answers({{IDYES, "", {}, {}}}, IDCANCEL);
    LoopGuard guard(90000);
    frame->CheckChangedFiles();
    ASSERT_EQ(1u, answers.Used());
    EXPECT_NE(std::string::npos, answers.Texts()[0].find("on disk has been changed. Reload?")) << answers.Texts()[0];
  }
  EXPECT_EQ("after", DocLines(Edit(win))[0]);
  EXPECT_FALSE(win->Modified());
  {
    // The new time is kept: no second question.
    DialogAnswerer answers({}, IDCANCEL);
    frame->CheckChangedFiles();
    EXPECT_EQ(0u, answers.Used());
  }
  ShowWindow(frame->Handle(), SW_HIDE);
}

TEST_F(FrameTest, MessageWindowOperations) {
  ASSERT_EQ(1, frame->OpenMessageWindow(0, nullptr));
  ASSERT_NE(nullptr, MessageWindow);
  TMsgWin* messages = MessageWindow;
  EXPECT_EQ(TMdiWin::KindMessage, messages->Kind());
  EXPECT_FALSE(messages->CanSave()) << "nothing to save";
  TMessageItem record = {"a.cmd", 1u << 8, 1, "Error", "first", nullptr, {0, 0}, 3};
  EXPECT_EQ(1, messages->AddMessage(record));
  record.channel = 5;
  record.text = "other";
  EXPECT_EQ(1, messages->AddMessage(record));
  EXPECT_EQ(2, messages->Count());
  EXPECT_EQ(3, messages->Head()->channel);
  messages->DetachChannel(5, 0);
  EXPECT_EQ(-5, messages->Tail()->channel);
  EXPECT_EQ(3, messages->Head()->channel);
  EXPECT_TRUE(messages->CanSave());
  ASSERT_EQ(1, frame->OpenMessageWindow(0, nullptr));
  EXPECT_EQ(messages, MessageWindow) << "one message window at most";
}

// The preferences tell the program's own windows apart by their kind: a
// new line size reaches the command-file window's view.
TEST_F(FrameTest, PreferencesReachTheDocumentWindowsByTheirKind) {
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  ASSERT_EQ(1, frame->OpenMessageWindow(0, nullptr));
  EXPECT_EQ(QV_CHILD_CMDFILE, DocumentChildKind(win->Handle()));
  EXPECT_EQ(QV_CHILD_MESSAGES, DocumentChildKind(MessageWindow->Handle()));
  EXPECT_EQ(QV_CHILD_OTHER, DocumentChildKind(frame->Handle()));
  EXPECT_EQ(QV_CHILD_OTHER, DocumentChildKind(nullptr));
  const PreferenceRecord saved = ProgramPreferences;
  PreferenceRecord record = saved;
  record.iLineSize = saved.iLineSize == 400 ? 401 : 400;
  frame->ApplyPreferences(record);
  EXPECT_EQ(record.iLineSize, ViewOptions.lineSize);
  SetPreferenceValues(saved);
}

// ------------------------------------------------------ tab columns

TEST(ViewColumns, QuestionsAboutDocumentLines) {
  OptionsScope options;
  TTabLine::TabSize = 8;
  TViewWin view(nullptr);
  TDocument& doc = *view.GetDocument();
  ASSERT_EQ(1, doc.InitEmpty());
  ASSERT_EQ(1, doc.SetLine(0, "a\tb"));
  EXPECT_EQ(9, view.GetLineColumns(0));
  struct {
    int column, inside;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {7, 1}, {8, 0}};
  for (auto& c : cases) EXPECT_EQ(c.inside, view.IsInsideTab(c.column, 0)) << "column " << c.column;
  EXPECT_EQ(8, view.SnapColumnRight(3, 0));
  EXPECT_EQ(1, view.SnapColumnLeft(3, 0));
  EXPECT_EQ(0, view.GetLineColumns(5)) << "a line past the end";
  EXPECT_EQ(0, doc.GetLockCount());
}

// ------------------------------------------------------ number converter

// A document window whose active view counts how it is held.
class THoldView : public TViewWin {
 public:
  THoldView() : TViewWin(nullptr) {}
  void Hold(int hold) override { ++StandInHoldViews[hold ? 1 : 0]; }
};

class THoldWin : public TMdiWin {
 public:
  THoldWin() : TMdiWin(nullptr, "QvCalcTestWin", "calc") {}
  TViewWin* GetActiveView() override { return &holdView; }
  THoldView holdView;
};

class CalcInWindow : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    SetCalcDlgPos(TDialog::CentreOnScreen, TDialog::CentreOnScreen);
  }
};

// The document window's converter holds its view while the dialog is up
// and lets it go when the dialog is not applied.
TEST_F(CalcInWindow, DocumentWindowRunsTheConverter) {
  struct {
    int command;
    int result;
    DWORD value;
    int releases;
  } cases[] = {{IDCANCEL, 0, 300, 1}, {IDOK, 1, 301, 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.command);
    StandInHoldViews[0] = StandInHoldViews[1] = 0;
    std::thread user([&] {
      // The user acts once the dialog shows its value.
      HWND dlg = nullptr;
      for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(10)) {
        dlg = FindWindowA("#32770", "Tellarc - Hex convert");
        char shown[16] = "";
        if (dlg && IsWindowVisible(dlg))
          SendMessageA(GetDlgItem(dlg, IDC_CALC_DECIMAL), WM_GETTEXT, sizeof shown, (LPARAM)shown);
        if (strcmp(shown, "300") == 0) break;
        dlg = nullptr;
      }
      if (!dlg) return;
      SendMessageA(GetDlgItem(dlg, IDC_CALC_DECIMAL), WM_SETTEXT, 0, (LPARAM) "301");
      PostMessageA(dlg, WM_COMMAND, c.command, 0);
    });
    THoldWin window;
    DWORD value = 300;
    LoopGuard guard(90000);
    EXPECT_EQ(c.result, window.RunCalcDlg(value, QV_CALC_DECIMAL, 1));
    user.join();
    EXPECT_EQ(c.value, value);
    EXPECT_EQ(1, StandInHoldViews[1]);
    EXPECT_EQ(c.releases, StandInHoldViews[0]);
  }
}


// ------------------------------------------------------------ converter on the text

// What the user finds in the converter, and what they do there.
struct TConverterSeen {
  bool shown = false;
  int focus = 0;
  std::string decimal, hex, binary, ascii, cancelText;
  bool applyEnabled = false;
  // The top-level window waits for the dialog.
  bool ownerDisabled = false;
  RECT place = {};
};

// Opens the converter through open() and, from another thread, waits for
// it, notes what it shows, types typed into the decimal edit (when set)
// and presses the button.
TConverterSeen RunConverter(const std::function<void()>& open, int button, const char* typed = nullptr) {
  TConverterSeen seen;
  const DWORD uiThread = GetCurrentThreadId();
  std::thread user([&] {
    HWND dlg = nullptr;
    for (DWORD start = GetTickCount(); !dlg && GetTickCount() - start < 60000; Sleep(10)) {
      HWND found = FindWindowA("#32770", "Tellarc - Hex convert");
      if (found && IsWindowVisible(found)) dlg = found;
    }
    if (!dlg) return;
    seen.shown = true;
    GUITHREADINFO info = {sizeof info};
    if (GetGUIThreadInfo(uiThread, &info) && info.hwndFocus) seen.focus = GetDlgCtrlID(info.hwndFocus);
    seen.decimal = ItemText(dlg, IDC_CALC_DECIMAL);
    seen.hex = ItemText(dlg, IDC_CALC_HEX);
    seen.binary = ItemText(dlg, IDC_CALC_BINARY);
    seen.ascii = ItemText(dlg, IDC_CALC_ASCII);
    seen.cancelText = ItemText(dlg, IDCANCEL);
    seen.applyEnabled = IsWindowEnabled(GetDlgItem(dlg, IDOK)) != 0;
    GetWindowRect(dlg, &seen.place);
    HWND owner = GetWindow(dlg, GW_OWNER);
    seen.ownerDisabled = owner && !IsWindowEnabled(owner);
    // The edits follow a typed value; typing goes through the edit as a
    // user's would, so the dialog hears of the change.
    if (typed) SendMessageA(GetDlgItem(dlg, IDC_CALC_DECIMAL), WM_SETTEXT, 0, (LPARAM)typed);
    PostMessageA(dlg, WM_COMMAND, button, 0);
  });
  {
    LoopGuard guard(90000);
    open();
  }
  user.join();
  return seen;
}

class ConverterOnText : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetCalcDlgPos(TDialog::CentreOnScreen, TDialog::CentreOnScreen);
    savedLevels = ProgramPreferences.iUndoLevels;
    ProgramPreferences.iUndoLevels = 100;
  }
  void TearDown() override {
    ProgramPreferences.iUndoLevels = savedLevels;
    FrameTest::TearDown();
  }
  // The menu's Undo or Redo text as the frame sets it when the menu opens.
  std::string MenuText(int id) {
    HMENU bar = GetMenu(frame->Handle());
    SendMessageA(frame->Handle(), WM_INITMENU, (WPARAM)bar, 0);
    char text[128] = "";
    GetMenuStringA(bar, (UINT)id, text, sizeof text, MF_BYCOMMAND);
    return text;
  }
  LONG savedLevels = 100;
};

// The frame's Hex convert command on a command-file window: the word at
// the caret decides what the converter opens on and which edit has the
// focus; an applied number is written back in the other base.
TEST_F(ConverterOnText, OpensOnTheWordAtTheCaretAndWritesTheNumberBack) {
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  TEditWin* edit = Edit(win);
  struct {
    const char* name;
    const char* line;
    int column;
    int blockFrom, blockTo;  // a selection on the line, -1 none
    int lock;
    int button;
    const char* typed;
    int focus;
    const char* decimal;
    const char* ascii;
    bool apply;
    const char* after;
  } cases[] = {
      {"hexadecimal to decimal", "X=H'00FF;", 5, -1, -1, 0, IDOK, nullptr, IDC_CALC_HEX, "255", "\xff", true,
       "X=255;"},
      {"decimal to hexadecimal", "A 300 B", 3, -1, -1, 0, IDOK, nullptr, IDC_CALC_DECIMAL, "300", "\x01,", true,
       "A H'012C B"},
      {"above 0xFFFF eight digits", "70000", 0, -1, -1, 0, IDOK, nullptr, IDC_CALC_DECIMAL, "70000", "\x01\x11p",
       true, "H'00011170"},
      {"the value as the user changed it", "300", 1, -1, -1, 0, IDOK, "301", IDC_CALC_DECIMAL, "300", "\x01-", true,
       "H'012D"},
      {"cancel writes nothing", "300", 1, -1, -1, 0, IDCANCEL, nullptr, IDC_CALC_DECIMAL, "300", "\x01,", true,
       "300"},
      {"a letter shows its code, only Close", "X Y", 2, -1, -1, 0, IDCANCEL, nullptr, IDC_CALC_ASCII, "89", "Y",
       false, "X Y"},
      {"fourteen characters are no number", "12345678901234", 3, -1, -1, 0, IDCANCEL, nullptr, IDC_CALC_ASCII, "52",
       "4", false, "12345678901234"},
      {"the first four selected characters", "ABCDEF GH", 0, 1, 6, 0, IDCANCEL, nullptr, IDC_CALC_ASCII,
       "1111704645", "BCDE", false, "ABCDEF GH"},
      {"past the line's end it opens empty", "AB", 5, -1, -1, 0, IDCANCEL, nullptr, IDC_CALC_DECIMAL, "", "", false,
       "AB"},
      {"a blank is a character", "A  B", 2, -1, -1, 0, IDCANCEL, nullptr, IDC_CALC_ASCII, "32", " ", false, "A  B"},
      {"a running transmission only shows", "300", 1, -1, -1, 2, IDCANCEL, nullptr, IDC_CALC_DECIMAL, "300", "\x01,",
       false, "300"},
      {"a paused transmission writes", "300", 1, -1, -1, 1, IDOK, nullptr, IDC_CALC_DECIMAL, "300", "\x01,", true,
       "H'012C"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit->SetMouseMode(0);
    SetLines(edit, {"first", c.line});
    edit->SetCaretPos(c.column, 1);
    if (c.blockFrom >= 0)
      edit->SetBlock(c.blockTo, 1, 0, c.blockFrom, 1);
    else
      edit->ClearBlock(c.column, 1);
    edit->SetMouseMode(c.lock);
    win->ActivateChild();
    TConverterSeen seen = RunConverter([&] { frame->SendCmd(346); }, c.button, c.typed);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(c.focus, seen.focus);
    EXPECT_EQ(c.decimal, seen.decimal);
    // The characters come through the OEM set; only printable ASCII is
    // compared.
    bool printable = true;
    for (const char* p = c.ascii; *p; ++p) printable = printable && *p >= ' ' && *p < 0x7f;
    if (printable) EXPECT_EQ(c.ascii, seen.ascii);
    EXPECT_EQ(c.apply, seen.applyEnabled);
    EXPECT_EQ(c.apply ? "Cancel" : "Close", seen.cancelText);
    EXPECT_EQ(Lines({"first", c.after}), DocLines(edit));
  }
  edit->SetMouseMode(0);
}

// What was written back: the caret behind it, the window modified, the
// binary edit of the value, and one undo step "Convert" that the menu
// names, which Undo and Redo take back and forth.
TEST_F(ConverterOnText, TheWrittenNumberIsOneUndoStep) {
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  TEditWin* edit = Edit(win);
  SetLines(edit, {"SET 5;"});
  edit->SetCaretPos(4, 0);
  edit->ClearBlock(4, 0);
  win->Modified(0);
  win->ActivateChild();
  EXPECT_EQ("&Undo \t Ctrl+Z", MenuText(64));
  TConverterSeen seen = RunConverter([&] { frame->SendCmd(346); }, IDOK);
  EXPECT_TRUE(seen.ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(frame->Handle()));
  EXPECT_EQ("0101", seen.binary);
  EXPECT_EQ("h'0005", seen.hex);
  EXPECT_EQ(Lines({"SET H'0005;"}), DocLines(edit));
  EXPECT_EQ(10, edit->CaretColumn());
  EXPECT_FALSE(edit->BlockActive());
  EXPECT_TRUE(win->Modified());
  // The selection of the number is a move of its own.
  EXPECT_EQ(2, edit->UndoCount());
  EXPECT_EQ("&Undo Convert \t Ctrl+Z", MenuText(64));

  // Undo through the frame's command: the number and its selection return,
  // and with them the unmodified window.
  frame->SendCmd(64);
  EXPECT_EQ(Lines({"SET 5;"}), DocLines(edit));
  EXPECT_TRUE(edit->BlockActive());
  EXPECT_EQ(5, edit->CaretColumn());
  EXPECT_FALSE(win->Modified());
  EXPECT_EQ("&Redo Convert \t Shift+Ctrl+Z", MenuText(65));
  EXPECT_EQ("&Undo Move \t Ctrl+Z", MenuText(64));
  frame->SendCmd(65);
  EXPECT_EQ(Lines({"SET H'0005;"}), DocLines(edit));
  EXPECT_EQ(10, edit->CaretColumn());
  EXPECT_TRUE(win->Modified());
  EXPECT_EQ(0, edit->RedoCount());
  EXPECT_EQ(2, edit->UndoCount());
}

// Until the user moves it the converter stands in the middle of the window
// it works for.
TEST_F(ConverterOnText, OpensCentredOnItsWindow) {
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  SetLines(Edit(win), {"300"});
  win->ActivateChild();
  SetCalcDlgPos(TDialog::CentreOnParent, TDialog::CentreOnParent);
  TConverterSeen seen = RunConverter([&] { frame->SendCmd(346); }, IDCANCEL);
  ASSERT_TRUE(seen.shown);
  RECT window;
  GetWindowRect(win->Handle(), &window);
  EXPECT_NEAR((window.left + window.right) / 2, (seen.place.left + seen.place.right) / 2, 2);
  EXPECT_NEAR((window.top + window.bottom) / 2, (seen.place.top + seen.place.bottom) / 2, 2);
}

// Typing after the conversion is undone first, then the conversion; the
// text comes back step by step.
TEST_F(ConverterOnText, TypingAfterTheConversionIsUndoneFirst) {
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  TEditWin* edit = Edit(win);
  SetLines(edit, {"300"});
  edit->SetCaretPos(1, 0);
  win->ActivateChild();
  RunConverter([&] { frame->SendCmd(346); }, IDOK);
  ASSERT_EQ(Lines({"H'012C"}), DocLines(edit));
  edit->SetCaretPos(6, 0);
  edit->SendMsg(WM_CHAR, 'X', 0);
  ASSERT_EQ(Lines({"H'012CX"}), DocLines(edit));
  EXPECT_STREQ("Insert", edit->UndoName());
  EXPECT_EQ(1, win->EditUndo());
  EXPECT_EQ(Lines({"H'012C"}), DocLines(edit));
  EXPECT_STREQ("Convert", edit->UndoName());
  EXPECT_EQ(1, win->EditUndo());
  EXPECT_EQ(Lines({"300"}), DocLines(edit));
}

// The undo levels bound the list; with none nothing is kept, and a running
// transmission greys the undo of a text change.
TEST_F(ConverterOnText, UndoLevelsAndTheEditLock) {
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  TEditWin* edit = Edit(win);
  struct {
    LONG levels;
    int conversions;
    int kept;
  } cases[] = {{0, 1, 0}, {2, 3, 2}, {100, 3, 3}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.levels);
    ProgramPreferences.iUndoLevels = c.levels;
    edit->ClearDocument(0);
    for (int i = 0; i < c.conversions; ++i) {
      SetLines(edit, {"1 2 3"});
      edit->SetCaretPos(2 * i, 0);
      edit->ClearBlock(2 * i, 0);
      edit->ReplaceNumber(10 + i, QV_CALC_DECIMAL);
    }
    EXPECT_EQ(c.kept, edit->UndoCount());
    EXPECT_EQ(c.kept > 0, win->CanUndo() != 0);
  }
  // The last conversion waits while a transmission runs, not while it is
  // paused.
  edit->SetMouseMode(2);
  EXPECT_FALSE(win->CanUndo());
  EXPECT_EQ(0, win->EditUndo());
  edit->SetMouseMode(1);
  EXPECT_TRUE(win->CanUndo());
  edit->SetMouseMode(0);
}


// ------------------------------------------------------------ completion list

// The channels as the completion list meets them: one channel whose
// command catalogue holds the given codes.
class TCatalogueChannels : public TEditChannels {
 public:
  enum { Channel = 3 };
  int SendCommand(int, const char*, int) override { return 0; }
  int TransmitView(int, TViewWin*, int) override { return 0; }
  TIOWin* ChannelWindow(int) override { return nullptr; }
  TMdiWin* ChannelMdiWindow(int) override { return nullptr; }
  int ClassifyLine(int, const char*) override { return 1; }
  int HasCommandList(int channel) override { return channel == Channel && loaded; }
  int FillCommandList(int channel, HWND box) override {
    if (channel != Channel || !loaded) return 0;
    ++fills;
    for (const std::string& code : codes) SendMessageA(box, LB_ADDSTRING, 0, (LPARAM)code.c_str());
    return !codes.empty();
  }
  bool loaded = true;
  Lines codes;
  int fills = 0;
};

// The lines the view handed to the syntax check: (line, 1 for a request of
// the list).
std::vector<std::pair<int, int>> EditedLines;
int RecordEditedLine(TViewWin*, int line, int request) {
  EditedLines.push_back({line, request});
  return 1;
}

// A command-file window of the channel with the catalogue, shown, its view
// with the focus; the test answers for the syntax check.
class CompletionTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ViewOptions.autoList = 1;
    levels = ProgramPreferences.iUndoLevels;
    ProgramPreferences.iUndoLevels = 20;
    TEditHooks::SetChannels(&channels);
    EditedLines.clear();
    TEditHooks::hooks[TEditHooks::LineEdited] = RecordEditedLine;
    win = NewCmdWin(nullptr, TCatalogueChannels::Channel);
    ASSERT_NE(nullptr, win);
    edit = Edit(win);
    ShowWindow(frame->Handle(), SW_SHOW);
    SetForegroundWindow(frame->Handle());
    win->ActivateChild();
    PumpPending();
    edit->SetFocus();
    PumpPending();
    ASSERT_EQ(edit->Handle(), GetFocus());
  }
  void TearDown() override {
    ProgramPreferences.iUndoLevels = levels;
    if (frame && frame->Handle()) ShowWindow(frame->Handle(), SW_HIDE);
    FrameTest::TearDown();
  }
  // An empty line, the caret at its start, the list closed.
  void Fresh(const Lines& lines = {""}, int column = 0) {
    edit->CloseSenseList();
    PumpPending();
    SetLines(edit, lines);
    edit->SetCaretPos(column, 0);
    edit->ClearBlock(column, 0);
    EditedLines.clear();
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) edit->SendMsg(WM_CHAR, (unsigned char)*p, 0);
  }
  // The syntax check's answer for a line, posted as the worker does.
  void Checked(int line) {
    edit->PostMsg(TEditWin::MsgLineChecked, line, 0);
    PumpPending();
  }
  bool ListOpens() {
    return PumpUntil([&] { return edit->SenseList() != nullptr; }, 10000);
  }
  std::string Line() { return DocLines(edit)[0]; }

  TCatalogueChannels channels;
  TCFWin* win = nullptr;
  TEditWin* edit = nullptr;
  LONG levels = 0;
};

TEST(CommandCode, CutFromTheLine) {
  struct {
    const char* text;
    const char* code;
  } cases[] = {{"", ""},
               {"saadp", "SAADP"},
               {"SAADP:BLOCK=X;", "SAADP"},
               {"SAADP;", "SAADP"},
               {"SAADP\tX", "SAADP"},
               {"ALL IP", "ALL IP"},
               {"ALL IP X", "ALL IP"},
               {"SAA ", "SAA"},
               {"SAA  X", "SAA"},
               {"ALL_IP", "ALL_IP"},
               {"ALL_IP_X", "ALL_IP_"},
               {"ALL_", "ALL_"},
               {"SA-A", "SA-A"}};
  for (auto& c : cases) EXPECT_EQ(c.code, GetMmlCommandCode(c.text)) << c.text;
}

// Typed letters reach the syntax check; its answer for the line starts the
// timer, and the list opens when the timer has come, with the first code
// that starts with what was typed, else with less of it, selected.
TEST_F(CompletionTest, OpensAfterTheCheckAndTheTimerWithTheBestCodeSelected) {
  struct {
    const char* name;
    Lines codes;
    const char* typed;
    const char* selected;
  } cases[] = {
      {"the first code with the typed start", {"SABCP", "SAAEP", "EXRPP", "SAADP"}, "SAA", "SAADP"},
      {"else with one letter less", {"SACLP", "SABCP", "EXRPP"}, "SAA", "SABCP"},
      {"else with the first letter", {"SYBUP", "STBSP", "EXRPP"}, "SAA", "STBSP"},
      {"nothing alike selects nothing", {"EXRPP", "ALLIP"}, "SAA", ""},
      {"typing in lower case", {"SAADP", "EXRPP"}, "saa", "SAADP"},
      {"a blank joint matches '_'", {"ALLIP", "ALL_IPX"}, "all ip", "ALL_IPX"},
      {"one blank past the code", {"SAADP", "EXRPP"}, "SAADP ", "SAADP"},
      {"indented", {"SAADP", "EXRPP"}, "   SAAD", "SAADP"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    channels.codes = c.codes;
    Fresh();
    Type(c.typed);
    ASSERT_FALSE(EditedLines.empty());
    EXPECT_EQ(std::make_pair(0, 0), EditedLines.back());
    EXPECT_EQ(0, edit->CheckedLine());
    Checked(0);
    EXPECT_EQ(-1, edit->CheckedLine());
    EXPECT_EQ(0, edit->WaitingLine());
    EXPECT_EQ(nullptr, edit->SenseList()) << "not before the timer";
    ASSERT_TRUE(ListOpens());
    TSenseList* list = edit->SenseList();
    EXPECT_EQ(c.selected, list->Selected());
    EXPECT_EQ((LRESULT)c.codes.size(), SendMessageA(list->ListBox(), LB_GETCOUNT, 0, 0));
    char name[64] = "";
    GetClassNameA(list->Handle(), name, sizeof name);
    EXPECT_STREQ("QvSenseList", name);
    RECT r;
    GetWindowRect(list->Handle(), &r);
    EXPECT_EQ(TSenseList::Width, r.right - r.left);
    EXPECT_LE(r.bottom - r.top, TSenseList::Height);
    EXPECT_TRUE(IsWindowVisible(list->Handle()));
    EXPECT_GT(list->Rows(), 0);
    EXPECT_EQ(edit->Handle(), GetFocus()) << "the list takes no focus";
    EXPECT_EQ(Lines({c.typed}), DocLines(edit)) << "nothing completed yet";
  }
}

// Lines and answers that open no list.
TEST_F(CompletionTest, NoListForOtherLinesAndTexts) {
  struct {
    const char* name;
    Lines lines;
    int column;
    const char* typed;
    int answered;  // the line the check answers for
    bool loaded, autoList;
    int handed;    // the line handed to the check, -1 none
  } cases[] = {
      {"an answer for another line", {"", "x"}, 0, "SAA", 1, true, true, 0},
      {"the automatic list switched off", {""}, 0, "SAA", 0, true, false, 0},
      {"a channel without a catalogue", {""}, 0, "SAA", 0, false, true, 0},
      {"the caret inside the code", {"SAADP"}, 2, "X", 0, true, true, 0},
      {"the caret past the parameters", {""}, 0, "SAA:X", 0, true, true, 0},
      {"a character no code has", {""}, 0, "SA-A", 0, true, true, 0},
      {"two blanks past the code", {""}, 0, "SAA  ", 0, true, true, 0},
      {"a blank line is not handed on", {""}, 0, "   ", 0, true, true, -1},
  };
  channels.codes = {"SAADP", "SAAEP"};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    channels.loaded = c.loaded;
    ViewOptions.autoList = c.autoList;
    Fresh(c.lines, c.column);
    Type(c.typed);
    if (c.handed < 0) {
      EXPECT_TRUE(EditedLines.empty());
      EXPECT_EQ(-1, edit->CheckedLine());
    } else {
      EXPECT_EQ(c.handed, edit->CheckedLine());
    }
    Checked(c.answered);
    EXPECT_EQ(-1, edit->WaitingLine());
    EXPECT_EQ(nullptr, edit->SenseList());
  }
  // Nothing opens later either.
  PumpFor(1000);
  EXPECT_EQ(nullptr, edit->SenseList());
  channels.loaded = true;
  ViewOptions.autoList = 1;
  // A catalogue without codes closes the list it would open.
  channels.codes.clear();
  Fresh();
  Type("SAA");
  Checked(0);
  PumpFor(1000);
  EXPECT_EQ(nullptr, edit->SenseList());
  EXPECT_EQ(1, channels.fills);
}

// Complete word: the caret line goes to the check as a request, and its
// answer opens the list at once. Enter takes the selected code in place of
// the typed one, as one undo step.
TEST_F(CompletionTest, AcceptingReplacesTheTypedCode) {
  channels.codes = {"SAAEP", "SAADP", "EXRPP"};
  Fresh({"  SAA:BLOCK=X; ! c"}, 5);
  win->SendCmd(TEditWin::CmCompleteWord);
  ASSERT_FALSE(EditedLines.empty());
  EXPECT_EQ(std::make_pair(0, 1), EditedLines.back());
  edit->SendMsg(TEditWin::MsgLineChecked, 0, 0);
  ASSERT_NE(nullptr, edit->SenseList()) << "a requested list opens with the answer";
  EXPECT_EQ("SAADP", edit->SenseList()->Selected());
  edit->SendMsg(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ("SAAEP", edit->SenseList()->Selected()) << "the arrows move in the list";
  EXPECT_EQ(5, edit->CaretColumn()) << "not the caret";
  win->Modified(0);
  edit->SendMsg(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(nullptr, edit->SenseList());
  EXPECT_EQ("  SAAEP:BLOCK=X; ! c", Line());
  EXPECT_EQ(7, edit->CaretColumn());
  EXPECT_TRUE(win->Modified());
  ASSERT_NE(nullptr, edit->UndoName());
  EXPECT_STREQ("Replace", edit->UndoName());
  EXPECT_EQ(1, win->EditUndo());
  EXPECT_EQ("  SAA:BLOCK=X; ! c", Line());

  // Without a selection Enter selects the first code and the list stays;
  // the next Enter takes it.
  channels.codes = {"EXRPP", "ALLIP"};
  Fresh({"SAA"}, 3);
  win->SendCmd(TEditWin::CmCompleteWord);
  edit->SendMsg(TEditWin::MsgLineChecked, 0, 0);
  ASSERT_NE(nullptr, edit->SenseList());
  EXPECT_EQ("", edit->SenseList()->Selected());
  edit->SendMsg(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_NE(nullptr, edit->SenseList());
  EXPECT_EQ("ALLIP", edit->SenseList()->Selected());
  EXPECT_EQ("SAA", Line());
  edit->SendMsg(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(nullptr, edit->SenseList());
  EXPECT_EQ("ALLIP", Line());
  EXPECT_EQ(5, edit->CaretColumn());

  // A double click in the list takes the code under it.
  Fresh({"EX"}, 2);
  win->SendCmd(TEditWin::CmCompleteWord);
  edit->SendMsg(TEditWin::MsgLineChecked, 0, 0);
  ASSERT_NE(nullptr, edit->SenseList());
  TSenseList* list = edit->SenseList();
  SendMessageA(list->Handle(), WM_COMMAND, MAKEWPARAM(TSenseList::ListId, LBN_DBLCLK), (LPARAM)list->ListBox());
  EXPECT_EQ(nullptr, edit->SenseList());
  EXPECT_EQ("EXRPP", Line());
}

// Esc, a caret key, Delete, a click and the focus leaving for another
// window each close the list; typing does not.
TEST_F(CompletionTest, ClosingRules) {
  channels.codes = {"SAADP", "SAAEP"};
  HWND other = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, frame->Handle(), nullptr, nullptr,
                             nullptr);
  ASSERT_NE(nullptr, other);
  Own(other);
  const std::function<void()> closers[] = {
      [&] { edit->SendMsg(WM_KEYDOWN, VK_ESCAPE, 0); },
      [&] { edit->SendMsg(WM_KEYDOWN, VK_LEFT, 0); },
      [&] { edit->SendMsg(WM_KEYDOWN, VK_DELETE, 0); },
      [&] { edit->SendMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 5)); edit->SendMsg(WM_LBUTTONUP, 0, MAKELPARAM(10, 5)); },
      [&] { edit->SendMsg(WM_RBUTTONDOWN, 0, MAKELPARAM(10, 5)); },
      [&] { SetFocus(other); },
      [&] { win->SendCmd(4100); },
      [&] { SetWindowPos(win->Handle(), nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); },
  };
  int i = 0;
  for (auto& close : closers) {
    SCOPED_TRACE(i++);
    Fresh({"SAA"}, 3);
    edit->SetFocus();
    win->SendCmd(TEditWin::CmCompleteWord);
    edit->SendMsg(TEditWin::MsgLineChecked, 0, 0);
    ASSERT_NE(nullptr, edit->SenseList());
    HWND shown = edit->SenseList()->Handle();
    close();
    PumpPending();
    EXPECT_EQ(nullptr, edit->SenseList());
    EXPECT_FALSE(IsWindow(shown));
  }
  // The focus may go into the list; away from it, the list goes.
  Fresh({"SAA"}, 3);
  edit->SetFocus();
  win->SendCmd(TEditWin::CmCompleteWord);
  edit->SendMsg(TEditWin::MsgLineChecked, 0, 0);
  ASSERT_NE(nullptr, edit->SenseList());
  HWND box = edit->SenseList()->ListBox();
  SetFocus(box);
  PumpPending();
  ASSERT_EQ(box, GetFocus());
  ASSERT_NE(nullptr, edit->SenseList()) << "into the list";
  SetFocus(other);
  PumpPending();
  EXPECT_EQ(nullptr, edit->SenseList()) << "away from the list";

  // Typing keeps it; the answer for the typed line selects again at once,
  // in the list as it was filled.
  Fresh({"SA"}, 2);
  edit->SetFocus();
  win->SendCmd(TEditWin::CmCompleteWord);
  edit->SendMsg(TEditWin::MsgLineChecked, 0, 0);
  ASSERT_NE(nullptr, edit->SenseList());
  int fills = channels.fills;
  Type("AE");
  ASSERT_NE(nullptr, edit->SenseList());
  edit->SendMsg(TEditWin::MsgLineChecked, 0, 0);
  ASSERT_NE(nullptr, edit->SenseList());
  EXPECT_EQ("SAAEP", edit->SenseList()->Selected());
  EXPECT_EQ(fills, channels.fills);
}

// Below the caret line where the work area has room, above it where 170
// pixels are missing, and never past the work area's right edge.
TEST_F(CompletionTest, PlacedBelowOrAboveTheCaretLine) {
  channels.codes = {"SAADP", "SAAEP"};
  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  // Where the caret line lies on the screen now.
  auto lineTop = [&] {
    POINT at = {edit->ColumnToX(edit->CaretColumn()), edit->LineToY(edit->CaretLine())};
    ClientToScreen(edit->Handle(), &at);
    return at;
  };
  struct {
    const char* name;
    int caretTopFromBottom;  // pixels between the caret line's top and the work area's bottom; 0 keeps the frame
    int caretXFromRight;     // pixels between the caret and the work area's right edge; 0 keeps the frame
    bool above;
  } cases[] = {
      {"room below", 0, 0, false},
      {"less than 170 pixels below", 120, 0, true},
      {"just room below", 172 + 40, 0, false},
      {"at the right edge", 0, 30, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh({"SAA"}, 3);
    RECT frameRect;
    GetWindowRect(frame->Handle(), &frameRect);
    POINT at = lineTop();
    int dx = c.caretXFromRight ? (work.right - c.caretXFromRight) - at.x : 0;
    int dy = c.caretTopFromBottom ? (work.bottom - c.caretTopFromBottom) - at.y : 0;
    if (!c.caretTopFromBottom && !c.caretXFromRight) {
      dx = work.left + 10 - frameRect.left;
      dy = work.top + 10 - frameRect.top;
    }
    SetWindowPos(frame->Handle(), nullptr, frameRect.left + dx, frameRect.top + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpPending();
    at = lineTop();
    win->SendCmd(TEditWin::CmCompleteWord);
    edit->SendMsg(TEditWin::MsgLineChecked, 0, 0);
    ASSERT_NE(nullptr, edit->SenseList());
    RECT r;
    GetWindowRect(edit->SenseList()->Handle(), &r);
    int lineBottom = at.y + edit->LineHeight();
    if (c.above) {
      EXPECT_EQ(at.y - TSenseList::Height, r.top);
      EXPECT_LE(r.bottom, at.y) << "the caret line stays in sight";
    } else {
      EXPECT_EQ(lineBottom + 2, r.top);
    }
    int left = c.caretXFromRight ? work.right - TSenseList::Width : at.x - 20;
    EXPECT_EQ(left, r.left);
    // An open list only moves with the next answer.
    HWND shown = edit->SenseList()->Handle();
    edit->SendMsg(TEditWin::MsgLineChecked, 0, 0);
    win->SendCmd(TEditWin::CmCompleteWord);
    edit->SendMsg(TEditWin::MsgLineChecked, 0, 0);
    ASSERT_NE(nullptr, edit->SenseList());
    EXPECT_EQ(shown, edit->SenseList()->Handle());
  }
}

// The completion with a full command text: up to its first ';' (quoted
// text kept), then what followed the old line's first ';', or its comment
// when it had no ';'.
TEST_F(CompletionTest, CompleteLineKeepsTheTail) {
  struct {
    const char* name;
    const char* before;
    const char* completion;
    int caretAtStart;
    const char* after;
    int column;
  } cases[] = {
      {"the tail after the first ';'", "SAA:X=1; ! note", "SAADP:BLOCK=Y;", 0, "SAADP:BLOCK=Y; ! note", 21},
      {"a comment without ';'", "SAA  ! note", "SAADP:BLOCK=Y;", 0, "SAADP:BLOCK=Y;  ! note", 22},
      {"quoted ';' belongs to the text", "SAA;", "SAADP:T=\"a;b\";rest", 0, "SAADP:T=\"a;b\";", 14},
      {"no ';' in the completion: nothing appended", "SAA; ! note", "SAADP", 0, "SAADP", 5},
      {"the caret at the start", "SAA;", "SAADP;", 1, "SAADP;", 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh({c.before}, 3);
    edit->CompleteLine(c.completion, c.caretAtStart);
    EXPECT_EQ(c.after, Line());
    EXPECT_EQ(c.column, edit->CaretColumn());
  }
  // The same text again changes nothing and records nothing.
  Fresh({"SAADP;"}, 0);
  int count = edit->UndoCount();
  win->Modified(0);
  edit->CompleteLine("SAADP;", 0);
  EXPECT_EQ(count, edit->UndoCount());
  EXPECT_FALSE(win->Modified());
}

// ------------------------------------------------------------ status bar items

// What the views told the status bar, in order.
std::vector<std::string> StatusItems;
int RecordCaretItem(TViewWin*, int column, int line) {
  StatusItems.push_back("caret " + std::to_string(column) + " " + std::to_string(line));
  return 1;
}
int RecordEditModeItem(TViewWin*, int mode, int) {
  StatusItems.push_back("mode " + std::to_string(mode));
  return 1;
}
int RecordLineItem(TViewWin*, int value, int) {
  StatusItems.push_back("line " + std::to_string(value));
  return 1;
}
int RecordModifiedItem(TViewWin*, int modified, int) {
  StatusItems.push_back("modified " + std::to_string(modified));
  return 1;
}

bool Has(const std::vector<std::string>& items, const std::string& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// The focused view keeps the status bar's caret, edit-mode, line and
// modified items; a view without the focus leaves them alone.
TEST_F(CompletionTest, TheFocusedViewKeepsTheStatusBarItems) {
  TEditHooks::hooks[TEditHooks::CaretItem] = RecordCaretItem;
  TEditHooks::hooks[TEditHooks::EditModeItem] = RecordEditModeItem;
  TEditHooks::hooks[TEditHooks::LineItem] = RecordLineItem;
  TEditHooks::hooks[TEditHooks::ModifiedItem] = RecordModifiedItem;
  SetLines(edit, {"abc", "def"});
  edit->SetCaretPos(2, 1);
  edit->SetMouseMode(1);
  TCFWin* second = NewCmdWin();
  ASSERT_NE(nullptr, second);
  PumpPending();
  StatusItems.clear();
  win->ActivateChild();
  PumpPending();
  edit->SetFocus();
  PumpPending();
  ASSERT_EQ(edit->Handle(), GetFocus());
  EXPECT_TRUE(Has(StatusItems, "line -1")) << ::testing::PrintToString(StatusItems);
  EXPECT_TRUE(Has(StatusItems, "mode 1"));
  EXPECT_TRUE(Has(StatusItems, "caret 3 2"));
  EXPECT_TRUE(Has(StatusItems, "modified 0"));

  StatusItems.clear();
  edit->SendMsg(WM_KEYDOWN, VK_LEFT, 0);
  ASSERT_FALSE(StatusItems.empty());
  EXPECT_EQ("caret 2 2", StatusItems.back());
  edit->SetMouseMode(2);
  EXPECT_EQ("mode 2", StatusItems.back());
  StatusItems.clear();
  edit->SetCaretVisible(0);
  EXPECT_TRUE(Has(StatusItems, "caret 0 0")) << ::testing::PrintToString(StatusItems);
  edit->SetCaretVisible(1);
  edit->SetMouseMode(0);

  // The other window's view, without the focus, tells nothing.
  StatusItems.clear();
  TEditWin* away = Edit(second);
  away->SetCaretPos(0, 0);
  away->SetMouseMode(2);
  away->SetMouseMode(0);
  EXPECT_TRUE(StatusItems.empty()) << ::testing::PrintToString(StatusItems);
  // Nor does the inactive window's modified mark.
  second->Modified(1);
  EXPECT_TRUE(StatusItems.empty()) << ::testing::PrintToString(StatusItems);
  win->Modified(1);
  EXPECT_EQ((std::vector<std::string>{"modified 1"}), StatusItems);
}

// ------------------------------------------------------------ the window

// A new window opens maximised while the active one is.
TEST_F(FrameTest, ANewWindowFollowsAMaximisedActiveOne) {
  ShowWindow(frame->Handle(), SW_SHOW);
  TCFWin* first = NewCmdWin();
  ASSERT_NE(nullptr, first);
  EXPECT_FALSE(first->IsZoomed());
  TCFWin* normal = NewCmdWin();
  ASSERT_NE(nullptr, normal);
  EXPECT_FALSE(normal->IsZoomed()) << "the active one is not maximised";
  SendMessageA(frame->ClientHandle(), WM_MDIMAXIMIZE, (WPARAM)normal->Handle(), 0);
  ASSERT_TRUE(normal->IsZoomed());
  TCFWin* next = NewCmdWin();
  ASSERT_NE(nullptr, next);
  EXPECT_TRUE(next->IsZoomed());
  EXPECT_EQ(2, next->WinState() & 2);
  ShowWindow(frame->Handle(), SW_HIDE);
}

// With the window visible the refused save says why in an error box; the
// file and the window's mark stay.
TEST_F(FrameTest, ASaveOverTheOutputLogIsRefusedWithABox) {
  ShowWindow(frame->Handle(), SW_SHOW);
  std::string path = folder + "\\log.cmd";
  ASSERT_TRUE(WriteAll(path, "LOGGED\r\n"));
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  ShowWindow(win->Handle(), SW_SHOW);
  TEditWin* edit = Edit(win);
  SetLines(edit, {"NEW"});
  win->Modified(1);
  // Another spelling of the same file.
  std::string other = folder + "\\.\\LOG.CMD";
  strcpy(OutputLogInUse, other.c_str());
  {
    DialogAnswerer answers({{IDOK, "", {}, {}}}, IDOK);
    LoopGuard guard(90000);
    EXPECT_EQ(0, win->FileSave(path.c_str()));
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ("Tellarc - Save file", answers.SeenBoxes()[0].caption);
    EXPECT_NE(std::string::npos, answers.Texts()[0].find("Error: cannot save '" + path + "', it is in use as a log file"))
        << answers.Texts()[0];
  }
  EXPECT_EQ("LOGGED\r\n", ReadAll(path));
  EXPECT_TRUE(win->Modified());
  char title[MAX_PATH + 8];
  GetWindowTextA(win->Handle(), title, sizeof title);
  EXPECT_EQ(' ', title[strlen(title) - 2]);
  EXPECT_EQ('*', title[strlen(title) - 1]) << title;
  OutputLogInUse[0] = 0;
  ShowWindow(frame->Handle(), SW_HIDE);
}


// The bookmark commands reach the bookmarks, the go-to commands even in a
// window without a view; the window keeps its minimum size, takes the line
// size and moves to the client's lower right corner.
TEST_F(FrameTest, TheWindowsCommandsAndMessages) {
  std::vector<std::string> prompts;
  static std::vector<std::string>* seen;
  seen = &prompts;
  TEditHooks::prompt = [](const char* text, int) { seen->push_back(text ? text : ""); };
  ClearAllBookmarks();
  TMdiWin bare(frame, "QvBareTestWin", "bare");
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  SetLines(Edit(win), {"a", "b", "c"});
  Edit(win)->SetCaretPos(1, 2);
  struct {
    bool withView;
    int id;
    const char* prompt;  // nullptr: none
    int caretLine;
  } cases[] = {
      {false, 447, "Bookmark 0 does not exist", 2}, {false, 456, "Bookmark 9 does not exist", 2},
      {false, 439, nullptr, 2},                     {true, 437, "Bookmark 0 dropped", 2},
      {true, 446, "Bookmark 9 dropped", 2},         {true, 449, "Bookmark 2 does not exist", 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.id);
    prompts.clear();
    if (c.withView)
      win->SendCmd(c.id);
    else
      bare.Command(c.id, 0);
    EXPECT_EQ(c.prompt ? std::vector<std::string>{c.prompt} : std::vector<std::string>{}, prompts);
    EXPECT_EQ(c.caretLine, Edit(win)->CaretLine());
  }
  EXPECT_EQ(Edit(win), Bookmarks[0].view);
  EXPECT_EQ(Edit(win), Bookmarks[9].view);
  EXPECT_EQ(2, Bookmarks[9].line);
  // Going to a set one works from the bare window too.
  Edit(win)->SetCaretPos(0, 0);
  bare.Command(456, 0);
  EXPECT_EQ(2, Edit(win)->CaretLine());
  EXPECT_EQ(1, Edit(win)->CaretColumn());
  TEditHooks::prompt = nullptr;

  MINMAXINFO info = {};
  win->SendMsg(WM_GETMINMAXINFO, 0, (LPARAM)&info);
  EXPECT_EQ(200, info.ptMinTrackSize.x);
  EXPECT_EQ(150, info.ptMinTrackSize.y);

  TEditWin* edit = Edit(win);
  int before = edit->MaxLeftColumn();
  win->SendMsg(TMdiWin::MsgLineSize, 400, 0);
  EXPECT_EQ(400, ViewOptions.lineSize);
  EXPECT_EQ(before + 230, edit->MaxLeftColumn());

  SetWindowPos(win->Handle(), nullptr, 3, 4, 300, 200, SWP_NOZORDER);
  win->SendMsg(WM_SYSCOMMAND, TMdiWin::SysMoveToCorner, 0);
  RECT area, own;
  GetClientRect(frame->ClientHandle(), &area);
  GetWindowRect(win->Handle(), &own);
  MapWindowPoints(nullptr, frame->ClientHandle(), (POINT*)&own, 2);
  EXPECT_EQ(area.right, own.right);
  EXPECT_EQ(area.bottom, own.bottom);
  EXPECT_EQ(300, own.right - own.left);
  EXPECT_EQ(200, own.bottom - own.top);
}


// The frame's status bar itself: the command-file view with the focus
// shows its caret, edit mode and modified state there.
// The plug-ins' mark as the frame's host would give it: the columns of
// "BAD" carry the wavy mark.
int MarkBadWords(const char* text, DWORD* words, void*, unsigned) {
  const char* bad = strstr(text, "BAD");
  if (!bad) return 0;
  for (int c = 0; c < 3; ++c) words[bad - text + c] |= TLinePainter::AttrWavy;
  return 1;
}

// Next and previous error through the window's commands: lines the
// plug-ins mark and printouts of the program's result words (no channel),
// the start line never examined, and the timed prompt of the frame's
// status bar when none is left, the caret staying where it was.
TEST_F(FrameTest, NextAndPreviousErrorLines) {
  frame->CreateStatusBar();
  frame->InstallBreakpointHooks();
  TEditHooks::lineMarks = MarkBadWords;
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  TEditWin* edit = Edit(win);
  SetLines(edit, {"CMD 1;", "  NOT ACCEPTED", "CMD BAD;", "NOT ACCEPTED LATER", "\tINHIBITED", "CMD 5;"});
  struct Case {
    const char* name;
    int startColumn, startLine, command;
    int line, first, length;  // line -1: none found
    const char* prompt;
  };
  const Case cases[] = {
      {"a result word after blanks", 0, 0, 316, 1, 2, 12, nullptr},
      {"the start line is not examined", 5, 1, 316, 2, 4, 3, nullptr},
      {"a word with more after it is no result", 0, 2, 316, 4, 4, 9, nullptr},
      {"none after the last", 0, 4, 316, -1, 0, 0, "No errors found (next error)"},
      {"backwards to a marked run", 0, 4, 318, 2, 4, 3, nullptr},
      {"none before the first line", 3, 0, 318, -1, 0, 0, "No errors found (previous error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->ClearBlock(c.startColumn, c.startLine);
    edit->SetCaretPos(c.startColumn, c.startLine);
    frame->statusBar->szTimeText[0] = 0;
    win->SendCmd(c.command);
    if (c.line < 0) {
      EXPECT_STREQ(c.prompt, frame->statusBar->szTimeText);
      EXPECT_EQ(c.startColumn, edit->CaretColumn());
      EXPECT_EQ(c.startLine, edit->CaretLine());
      EXPECT_FALSE(edit->BlockActive());
      continue;
    }
    EXPECT_STREQ("", frame->statusBar->szTimeText);
    EXPECT_EQ(c.line, edit->CaretLine());
    EXPECT_EQ(c.first + c.length, edit->CaretColumn()) << "the caret after the match";
    ASSERT_TRUE(edit->BlockActive());
    POINT first, last;
    edit->GetBlockRange(&first, &last);
    EXPECT_EQ(c.first, first.x);
    EXPECT_EQ(c.line, first.y);
    EXPECT_EQ(c.first + c.length, last.x);
    EXPECT_EQ(c.line, last.y);
  }
  // One search goes on from where the last one stopped.
  edit->ClearBlock(0, 0);
  edit->SetCaretPos(0, 0);
  win->SendCmd(316);
  win->SendCmd(316);
  win->SendCmd(316);
  EXPECT_EQ(4, edit->CaretLine());
  win->SendCmd(318);
  win->SendCmd(318);
  EXPECT_EQ(1, edit->CaretLine());
}

// A channel whose error words are its own: "REFUSED" on channel 2.
class TErrorWordChannels : public TEditChannels {
 public:
  int SendCommand(int, const char*, int) override { return 0; }
  int TransmitView(int, TViewWin*, int) override { return 0; }
  TIOWin* ChannelWindow(int) override { return nullptr; }
  TMdiWin* ChannelMdiWindow(int) override { return nullptr; }
  int ClassifyLine(int, const char*) override { return 1; }
  int MatchErrorWord(int channel, const char* line) override {
    asked.push_back(channel);
    return channel == 2 && strstr(line, "REFUSED") ? 7 : 0;
  }
  std::vector<int> asked;
};

// An associated window asks its channel's error words, not the program's.
TEST_F(FrameTest, AnAssociatedWindowSearchesWithItsChannelsWords) {
  frame->CreateStatusBar();
  frame->InstallBreakpointHooks();
  TErrorWordChannels channels;
  TEditHooks::SetChannels(&channels);
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  win->Channel(2);
  TEditWin* edit = Edit(win);
  SetLines(edit, {"CMD 1;", "NOT ACCEPTED", " REFUSED 12"});
  edit->SetCaretPos(0, 0);
  win->SendCmd(316);
  EXPECT_EQ(2, edit->CaretLine());
  EXPECT_EQ(8, edit->CaretColumn());
  EXPECT_EQ(std::vector<int>({2, 2}), channels.asked);
  TEditHooks::SetChannels(nullptr);
}

// The line breakpoints of the file in the common setup, in order.
std::vector<int> BreakpointLines(const std::string& file) {
  std::vector<int> lines;
  for (const TTrafficBreakpoint& b : CommonTrafficSetup()->breakpoints)
    if (b.type == TTrafficBreakpoint::Line && b.file == file) lines.push_back(b.value);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Inserted lines move the file's breakpoints at and after them down,
// removed lines take theirs away and move later ones up; a line joined
// with the next keeps its own; another file's breakpoints stay.
TEST_F(FrameTest, LineBreakpointsFollowTheEdits) {
  frame->InstallBreakpointHooks();
  std::string path = folder + "\\breaks.cmd", other = folder + "\\other.cmd";
  ASSERT_TRUE(WriteAll(path, "L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\n"));
  ASSERT_EQ(1, frame->OpenCmdFile(path.c_str(), 0, nullptr, 0, 0));
  TCFWin* win = frame->FindCmdFileWin(path.c_str());
  ASSERT_NE(nullptr, win);
  TEditWin* edit = Edit(win);
  std::string file = win->FileName();
  TTrafficSetup* setup = CommonTrafficSetup();
  for (int line : {1, 3, 5}) ASSERT_TRUE(setup->ToggleLineBreakpoint(file.c_str(), line));
  ASSERT_TRUE(setup->ToggleLineBreakpoint(other.c_str(), 3));
  struct Step {
    const char* name;
    int column, line, blockColumn, blockLine;  // blockLine -1: no block
    int command;
    std::vector<int> after;
  };
  const Step steps[] = {
      {"a line inserted before the first", 0, 0, 0, -1, TEditWin::CmNewLine, {2, 4, 6}},
      {"a deleted line takes its breakpoint", 0, 4, 0, -1, TEditWin::CmDeleteLine, {2, 5}},
      {"the line joined with the next keeps it", 2, 2, 0, -1, TEditWin::CmDelete, {2, 4}},
      {"a block over lines removes those inside", 0, 1, 0, 3, TEditWin::CmDelete, {2}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    edit->ClearBlock(s.column, s.line);
    edit->SetCaretPos(s.column, s.line);
    if (s.blockLine >= 0) edit->SetBlock(s.blockColumn, s.blockLine, 0, s.column, s.line);
    win->SendCmd(s.command);
    EXPECT_EQ(s.after, BreakpointLines(file));
  }
  EXPECT_EQ(std::vector<int>({3}), BreakpointLines(other));
  for (int line : BreakpointLines(file)) setup->ToggleLineBreakpoint(file.c_str(), line);
  setup->ToggleLineBreakpoint(other.c_str(), 3);
}

TEST_F(FrameTest, TheFramesStatusBarFollowsTheFocusedView) {
  // As the frame's start does.
  frame->CreateStatusBar();
  TQuiskWin::InstallChildHooks();
  TStatWin* bar = frame->statusBar;
  ASSERT_NE(nullptr, bar);
  ShowWindow(frame->Handle(), SW_SHOW);
  SetForegroundWindow(frame->Handle());
  TCFWin* win = NewCmdWin();
  ASSERT_NE(nullptr, win);
  TEditWin* edit = Edit(win);
  SetLines(edit, {"abc", "defgh"});
  edit->SetCaretPos(4, 1);
  win->ActivateChild();
  PumpPending();
  edit->SetFocus();
  PumpPending();
  ASSERT_EQ(edit->Handle(), GetFocus());
  EXPECT_EQ(5, bar->caretColumn);
  EXPECT_EQ(2, bar->caretLine);
  edit->SendMsg(WM_CHAR, 'x', 0);
  EXPECT_EQ(6, bar->caretColumn);
  EXPECT_EQ(1, bar->modified);
  edit->SetMouseMode(2);
  EXPECT_EQ(2, bar->editMode);
  edit->SetMouseMode(0);
  EXPECT_EQ(0, bar->editMode);
  win->Modified(0);
  EXPECT_EQ(0, bar->modified);
  ShowWindow(frame->Handle(), SW_HIDE);
}

}  // namespace
