// The document main window: the title, the save question before a changed
// document is dropped, the file commands with their dialogs, the edit
// commands, menu states and menu prompts.
#include "pxtest_dlg.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"

#include <stdio.h>
#include <string>
#include <vector>

#include "pxfilewin.h"
#include "pxutil.h"

namespace {

// A document that records what the window asked of it.
class TDocWin : public TFileWin {
public:
  TDocWin() : TFileWin("PxTestDoc", "doc") {}
  // The comma runs Log first and then yields answer, since Log itself returns nothing. With answer
  // at 0 the file hooks report failure, yet the call is still recorded.
  int FileNew() override { return Log("new", ""), answer; }
  int FileOpen(const char* name) override { return Log("open", name), answer; }
  int FileSave(const char* name) override { return Log("save", name), answer; }
  // Each edit hook returns its own number, 11 to 15, so EditCommandsReachTheirHooks can see that
  // Command reached the right hook and passed its result through.
  int EditCut() override { return Log("cut", ""), 11; }
  int EditCopy() override { return Log("copy", ""), 12; }
  int EditPaste() override { return Log("paste", ""), 13; }
  int EditDelete() override { return Log("delete", ""), 14; }
  int EditUndo() override { return Log("undo", ""), 15; }
  int AnySelected() override { return selected; }
  int CanPaste() override { return paste; }
  int CanUndo() override { return undo; }
  int Destroy() override {
    destroyed = true;
    return TFileWin::Destroy();
  }
  // Writes one entry "what:name" to both lists; FileNew, which has no name, gives "new:". The name
  // must not be null, as it is appended to a std::string.
  void Log(const char* what, const char* name) {
    calls.push_back(std::string(what) + ":" + name);
    Trail().push_back(calls.back());
  }
  // What every document asked, also after its window took it away.
  static std::vector<std::string>& Trail() {
    // One list for the whole process, shared by all TDocWin objects. A test that compares its full
    // contents must start from a cleared list.
    static std::vector<std::string> trail;
    return trail;
  }
  // Asks the real window, not the object. The buffer starts empty, so a failed read gives "" and
  // not stray bytes.
  std::string Title() const {
    char text[512] = "";
    GetWindowTextA(hWnd, text, sizeof text);
    return text;
  }
  std::vector<std::string> calls;
  int answer = 1;
  // selected is a bit mask: 1 allows copy, 2 allows cut and delete, 3 allows all three. The rows
  // of MenuInitGraysWhatCannotBeDone go through these values.
  int selected = 0, paste = 0, undo = 0;
  bool destroyed = false;
};

// Gives each test a temporary folder with an empty old.txt in it and one document window.
class FileWinTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    dir = NewTestFolder("pxfilewin");
    ASSERT_FALSE(dir.empty());
    FILE* file = fopen(In("old.txt").c_str(), "wb");
    ASSERT_TRUE(file);
    fclose(file);
    // Made with the window's own new, the object goes with its window: the
    // client window procedure deletes it when TearDown destroys the window.
    docWin = new TDocWin;
    // IsAutoDelete is tested first, so no window is made for an object that would not go with it.
    // On either failure no window owns the object, and it has to be deleted here.
    if (!docWin->IsAutoDelete() || !docWin->Create()) {
      delete docWin;
      docWin = nullptr;
      FAIL() << "the document window was not made";
    }
    Own(doc().Handle());
    TDocWin::Trail().clear();
  }
  // The base class goes first: it destroys the window, which takes the object along. After that
  // docWin points to nothing and may only be cleared, not deleted.
  void TearDown() override {
    AppTest::TearDown();
    docWin = nullptr;
    TFullDisk::RemoveTree(dir);
  }
  std::string In(const char* name) const { return dir + "\\" + name; }
  TDocWin& doc() { return *docWin; }
  std::string dir;
  TDocWin* docWin = nullptr;  // deleted with its window
  LoopGuard guard{120000};
};

}  // namespace

TEST_F(FileWinTest, TitleShowsCaptionAndFileName) {
  struct Case {
    const char* caption;
    const char* untitled;
    const char* file;
    const char* title;
  } cases[] = {
      {"Editor", "untitled", "", "Editor - [untitled]"},
      {"Editor", nullptr, "", "Editor"},
      {"Editor", "untitled", "C:\\a.txt", "Editor - [C:\\a.txt]"},
      {"Editor", "none yet", nullptr, "Editor - [none yet]"},
  };
  for (const Case& c : cases) {
    doc().Untitled(c.untitled);
    // Marked as changed first, so the 0 checked below has to come from the calls that follow.
    doc().Modified(1);
    doc().FileInit(nullptr, c.caption);
    doc().FileName(c.file);
    EXPECT_EQ(c.title, doc().Title()) << c.title;
    EXPECT_EQ(0, doc().Modified()) << "a new name is an unchanged document";
    EXPECT_EQ(c.file && *c.file ? 1 : 0, doc().ValidFileName()) << c.title;
  }
}

// Closing asks only for a changed document; the answer decides.
TEST_F(FileWinTest, CloseAsksBeforeDroppingAChangedDocument) {
  struct Case {
    bool modified;
    const char* file;  // under the test folder; empty: untitled
    std::vector<DialogAnswerer::Answer> answers;
    size_t boxes;
    const char* question;
    bool closed;
    std::vector<std::string> calls;  // names under the test folder
  } cases[] = {
      {false, "", {}, 0, "", true, {}},
      {true, "old.txt", {{IDNO, ""}}, 1, "old.txt?", true, {}},
      {true, "old.txt", {{IDCANCEL, ""}}, 1, "old.txt?", false, {}},
      {true, "old.txt", {{IDYES, ""}}, 1, "old.txt?", true, {"save:old.txt"}},
      // Untitled: Yes asks for a name; cancelling that keeps the window.
      {true, "", {{IDYES, ""}, {IDCANCEL, ""}}, 2, "Save changes?", false, {}},
      {true, "", {{IDYES, ""}, {IDOK, In("fresh.txt")}}, 2, "Save changes?", true, {"save:fresh.txt"}},
  };
  for (const Case& c : cases) {
    TDocWin* win = new TDocWin;
    ASSERT_TRUE(win->Create());
    win->FileInit(nullptr, "Editor");
    win->FileName(*c.file ? In(c.file).c_str() : "");
    // Has to come after FileName, because setting a name turns the document back into an unchanged
    // one.
    win->Modified(c.modified);
    // The handle is kept because win is deleted along with its window when the close succeeds.
    // After the close only wnd and Trail are used.
    HWND wnd = win->Handle();
    std::vector<DialogAnswerer::Seen> seen;
    {
      DialogAnswerer answerer(c.answers);
      SendMessageA(wnd, WM_CLOSE, 0, 0);
      seen = answerer.SeenBoxes();
    }
    std::string row = std::string(c.file) + (c.modified ? " changed" : "");
    ASSERT_EQ(c.boxes, seen.size()) << row;
    if (c.boxes) {
      EXPECT_NE(std::string::npos, seen[0].text.find(c.question)) << row << ": " << seen[0].text;
      EXPECT_EQ(0u, seen[0].text.find("Save changes")) << seen[0].text;
      EXPECT_EQ("Editor", seen[0].caption);
    }
    EXPECT_EQ(!c.closed, IsWindow(wnd) != 0) << row;
    std::vector<std::string>& trail = TDocWin::Trail();
    ASSERT_EQ(c.calls.size(), trail.size()) << row;
    for (size_t i = 0; i < trail.size(); i++) {
      // "save:" is 5 characters long, so "save:old.txt" is split into "save:" and "old.txt" and
      // the folder goes between them. The comparison ignores case, as Windows file names do.
      std::string want = c.calls[i].substr(0, 5) + In(c.calls[i].substr(5).c_str());
      EXPECT_EQ(0, lstrcmpiA(want.c_str(), trail[i].c_str())) << row << ": " << trail[i];
    }
    trail.clear();
    // A cancelled close leaves the window open. DestroyWindow sends no WM_CLOSE, so the changed
    // document is dropped here without another question.
    if (IsWindow(wnd))
      DestroyWindow(wnd);
  }
}

// A close posted while the window's own dialog runs would destroy the
// window under the handler that runs the dialog: it waits for the dialog.
TEST_F(FileWinTest, ACloseDuringItsDialogWaitsForTheDialog) {
  TDocWin* win = new TDocWin;
  ASSERT_TRUE(win->Create());
  HWND wnd = win->Handle();
  bool shownWhileBoxRan = false;
  {
    // Answered once the close was taken: the box's loop takes the posted
    // close before the answer, which comes from another thread.
    DialogAnswerer answerer({{IDOK, ""}}, IDOK);
    // Posted, not sent: the message stays in the queue until the message box runs its own loop. By
    // then the box has disabled wnd, its owner, which is the state under test.
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    MessageBoxA(wnd, "busy", "Editor", MB_OK);
    shownWhileBoxRan = IsWindow(wnd) != 0;
  }
  EXPECT_TRUE(shownWhileBoxRan) << "the window went while its dialog ran";
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(wnd); }, 30000)) << "the close is carried out after the dialog";
  if (IsWindow(wnd)) DestroyWindow(wnd);
  // A window that is enabled closes at once.
  win = new TDocWin;
  ASSERT_TRUE(win->Create());
  wnd = win->Handle();
  SendMessageA(wnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(wnd));
}

TEST_F(FileWinTest, SaveWithoutANameRunsSaveAs) {
  // The flag is set first, and the name is then emptied by writing into the buffer that FileName()
  // returns. Calling the setter instead would clear the flag again.
  doc().Modified(1);
  {
    DialogAnswerer answerer({{IDOK, In("named.txt")}});
    // The save dialog starts in the folder of its initial name.
    lstrcpyA(doc().FileName(), "");
    SetCurrentDirectoryA(dir.c_str());
    doc().SendCmd(TFileWin::CmSave);
    ASSERT_EQ(1u, answerer.Used());
  }
  ASSERT_EQ(1u, doc().calls.size());
  EXPECT_TRUE(FileEqual(("save:" + In("named.txt")).c_str(), doc().calls[0].c_str())) << doc().calls[0];
  EXPECT_TRUE(FileEqual(In("named.txt").c_str(), doc().FileName())) << doc().FileName();
  EXPECT_EQ(0, doc().Modified());
  // With a name, save asks nothing.
  doc().calls.clear();
  doc().Modified(1);
  {
    DialogAnswerer answerer({});
    doc().SendCmd(TFileWin::CmSave);
    EXPECT_EQ(0u, answerer.Used());
  }
  ASSERT_EQ(1u, doc().calls.size());
  EXPECT_EQ(0, doc().Modified());
}

TEST_F(FileWinTest, SaveAsKeepsTheOldNameWhenTheHookFails) {
  doc().FileName(In("old.txt").c_str());
  doc().answer = 0;
  {
    DialogAnswerer answerer({{IDOK, In("other.txt")}});
    doc().SendCmd(TFileWin::CmSaveAs);
  }
  ASSERT_EQ(1u, doc().calls.size());
  EXPECT_EQ(In("old.txt"), std::string(doc().FileName()));
}

TEST_F(FileWinTest, OpenAndNewAskFirstAndTakeTheName) {
  SetCurrentDirectoryA(dir.c_str());
  doc().FileName(In("old.txt").c_str());
  {
    DialogAnswerer answerer({{IDOK, In("old.txt")}});
    doc().SendCmd(TFileWin::CmOpen);
    EXPECT_EQ(1u, answerer.Used()) << "unchanged: no question, only the open dialog";
  }
  ASSERT_EQ(1u, doc().calls.size());
  EXPECT_TRUE(FileEqual(("open:" + In("old.txt")).c_str(), doc().calls[0].c_str())) << doc().calls[0];
  // A changed document asks first; Cancel leaves everything.
  doc().calls.clear();
  doc().Modified(1);
  {
    DialogAnswerer answerer({{IDCANCEL, ""}});
    doc().SendCmd(TFileWin::CmNew);
    EXPECT_EQ(1u, answerer.Used());
  }
  EXPECT_TRUE(doc().calls.empty());
  EXPECT_EQ(1, doc().Modified());
  // No: a new, untitled document.
  {
    DialogAnswerer answerer({{IDNO, ""}});
    doc().SendCmd(TFileWin::CmNew);
  }
  // Exactly one entry: had No saved the old document first, a "save:" entry would stand before
  // "new:".
  EXPECT_EQ(std::vector<std::string>{"new:"}, doc().calls);
  EXPECT_STREQ("", doc().FileName());
  EXPECT_EQ(0, doc().Modified());
}

TEST_F(FileWinTest, EditCommandsReachTheirHooks) {
  struct Case {
    int id;
    const char* call;
    LRESULT result;
  } cases[] = {{TFileWin::CmUndo, "undo:", 15}, {TFileWin::CmCut, "cut:", 11},
               {TFileWin::CmCopy, "copy:", 12}, {TFileWin::CmPaste, "paste:", 13},
               {TFileWin::CmDelete, "delete:", 14}, {65, nullptr, 0}};
  for (const Case& c : cases) {
    doc().calls.clear();
    EXPECT_EQ(c.result, doc().Command(c.id, 0)) << c.id;
    EXPECT_EQ(c.call ? 1u : 0u, doc().calls.size()) << c.id;
    if (c.call && !doc().calls.empty()) {
      EXPECT_EQ(c.call, doc().calls[0]);
    }
  }
}

TEST_F(FileWinTest, MenuInitGraysWhatCannotBeDone) {
  HMENU bar = CreateMenu();
  HMENU edit = CreatePopupMenu();
  for (int id : {64, 66, 67, 68, 69})
    AppendMenuA(edit, MF_STRING, id, "x");
  AppendMenuA(bar, MF_POPUP, (UINT_PTR)edit, "Edit");
  // From here the window owns the bar with its popup and destroys them with itself, so the test
  // must not.
  SetMenu(doc().Handle(), bar);
  struct Case {
    int selected, paste, undo;
    bool undoOn, cutOn, copyOn, pasteOn, deleteOn;
  } cases[] = {
      {0, 0, 0, false, false, false, false, false},
      {1, 0, 0, false, false, true, false, false},
      {3, 1, 1, true, true, true, true, true},
      {2, 0, 1, true, true, false, false, true},
  };
  // GetMenuState also searches the popups below bar. For an id it does not find it returns all
  // bits set, which reads as grayed here, so a missing item never counts as enabled.
  auto on = [&](int id) { return !(GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED); };
  for (const Case& c : cases) {
    doc().selected = c.selected;
    doc().paste = c.paste;
    doc().undo = c.undo;
    EXPECT_EQ(1, doc().MenuInit(bar));
    EXPECT_EQ(c.undoOn, on(64)) << c.selected;
    EXPECT_EQ(c.cutOn, on(66)) << c.selected;
    EXPECT_EQ(c.copyOn, on(67)) << c.selected;
    EXPECT_EQ(c.pasteOn, on(68)) << c.selected;
    EXPECT_EQ(c.deleteOn, on(69)) << c.selected;
  }
  EXPECT_EQ(0, doc().MenuInit(edit)) << "not the window's own menu bar";
}

TEST_F(FileWinTest, MenuSelectionSetsThePromptId) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 51, "New");
  AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "File");
  HMENU editMenu = CreatePopupMenu();
  AppendMenuA(bar, MF_POPUP, (UINT_PTR)editMenu, "Edit");
  SetMenu(doc().Handle(), bar);
  app->SetHelpId(400);
  doc().MenuInit(bar);  // keeps 400 for when the menu closes
  // System-menu items 0xF060 and 0xF020 become prompts 22 and 18, item 0 becomes 32, and 1234
  // passes through. A separator gives 3. A popup gives 81 plus its position, so "Edit" at position
  // 1 gives 82. The last row is the closing of the menu, which brings back 400.
  struct Case {
    int item;
    unsigned flags;
    HMENU menu;
    int id;
  } cases[] = {
      {0xF060, MF_SYSMENU, 0, 22},   {0xF020, MF_SYSMENU, 0, 18},
      {0, MF_SYSMENU, 0, 32},         {1234, MF_SYSMENU, 0, 1234},
      {0, MF_SEPARATOR, file, 3},     {51, 0, file, 51},
      {0, MF_POPUP, bar, 81},         {1, MF_POPUP, bar, 82},
      {0, 0xFFFFFFFF, 0, 400},
  };
  for (const Case& c : cases) {
    // No row expects -7, so an id left over from the row before cannot pass as a result.
    app->SetHelpId(-7);
    EXPECT_EQ(1, doc().MenuSelected(c.item, c.flags, c.menu)) << c.item;
    EXPECT_EQ(c.id, TWin::HelpID()) << "item " << c.item << " flags " << c.flags;
  }
}

TEST_F(FileWinTest, WindowStateFollowsSizing) {
  ShowWindow(doc().Handle(), SW_SHOWNORMAL);
  // The normal rectangle takes its width of 300 here and must keep it while the window is
  // maximized, which is state 2.
  MoveWindow(doc().Handle(), 10, 20, 300, 200, TRUE);
  EXPECT_EQ(0, doc().WinState());
  EXPECT_EQ(300, doc().NormalRect().Width());
  ShowWindow(doc().Handle(), SW_MAXIMIZE);
  EXPECT_EQ(2, doc().WinState());
  EXPECT_EQ(300, doc().NormalRect().Width()) << "the normal rectangle stays";
  ShowWindow(doc().Handle(), SW_RESTORE);
  EXPECT_EQ(0, doc().WinState());
}
