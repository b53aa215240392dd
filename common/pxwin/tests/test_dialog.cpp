// Dialogs: the control map and data transfer, the standard commands, focus
// and prompts, help, placement, modeless dialogs and GDI use.
#include "pxtest_dlg.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pxcombo.h"
#include "pxctrl.h"
#include "pxedit.h"
#include "pxlist.h"
#include "pxstatic.h"
#include "pxstatus.h"
#include "test_dialog_res.h"

namespace {

HINSTANCE Exe() { return GetModuleHandleA(0); }
// The id travels inside the pointer value itself, so the result is not a readable string; resource
// calls tell it from a name by its zero high bits. Res(4242) and "NOSUCHDIALOG" can therefore go
// through the same constructor parameter.
const char* Res(int id) { return MAKEINTRESOURCEA(id); }

// The low four bits of a button's style hold its type and the bits above are unrelated flags,
// hence the mask. BS_PUSHBUTTON is 0 and BS_DEFPUSHBUTTON is 1, so comparing two results shows
// which button is the default one. The dialog must still have its window when this is called.
int ButtonType(HWND dlg, int id) { return GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & 0xF; }

// What the recording controls saw, by item id (their objects go with their
// windows, the records stay).
struct Rec {
  int made = 0;
  int links = 0;
  // Starts at a value no link passes, like the -1 in linkSize, because null and 0 are real
  // results: an entry of size 0 links exactly those. A record that still holds -1 means
  // SetDataLink was not called.
  void* linkData = (void*)-1;
  int linkSize = -1;
  int gets = 0;
  int sets = 0;
  int closes = 0;
  int draws = 0;
  int deletes = 0;
  int measures = 0;
  std::vector<std::pair<int, unsigned>> commands;
};
// Looking up an id with [] creates a zeroed record, so a test can ask about an item whose control
// was not made and read 0 for it. The map outlives the dialogs; tests that run several of them in
// a loop clear it for each row, or the counts would add up.
std::map<int, Rec> recs;
// An id with no entry answers 0, meaning unchanged. A nonzero answer makes the dialog report
// itself modified even when no variable got a new value.
std::map<int, int> changeAnswer;  // what GetData answers, by id
// An id with no entry answers 0, so the control lets a command pass on to the dialog.
std::map<int, int> consumeAnswer;  // what NotifyCtrl answers, by id

// Stands in for a real control in a dialog's map and writes what the dialog calls on it into recs.
// Two controls with the same id would share one record, and counts are kept by id, not by object.
class TRecCtrl : public TControl {
public:
  TRecCtrl(TWin* parent, int id) : TControl("Edit", parent, id, 0) { ++recs[id].made; }
  // Has the signature the map's creation column expects, so the dialog can build the object itself
  // when it meets the entry.
  static TControl* New(TWin* parent, int id) { return new TRecCtrl(parent, id); }
  // Keeps the link in the record and does not hand it to TControl, so this control moves no data:
  // its variable stays as it was, whatever GetData answers.
  void SetDataLink(void* data, int size) override {
    Rec& r = recs[id];
    ++r.links;
    r.linkData = data;
    r.linkSize = size;
  }
  int GetData() override {
    ++recs[id].gets;
    return changeAnswer[id];
  }
  void SetData() override { ++recs[id].sets; }
  // Records before answering, so a command that the control consumes is still counted.
  int NotifyCtrl(int item, unsigned code) override {
    recs[id].commands.push_back({item, code});
    return consumeAnswer[id];
  }
  // Unlike the other overrides, this one passes the call on, because closing is real work of the
  // base class and not just something to count.
  void NotifyClose() override {
    ++recs[id].closes;
    TControl::NotifyClose();
  }
  int DrawItem(DRAWITEMSTRUCT*) override {
    ++recs[id].draws;
    return 1;
  }
  int DeleteItem(DELETEITEMSTRUCT*) override {
    ++recs[id].deletes;
    return 1;
  }
  int MeasureItem(MEASUREITEMSTRUCT*) override {
    ++recs[id].measures;
    return 1;
  }
};

// A prompt window without a window: records what it is told.
class TRecPrompt : public TPromptWin {
public:
  // Gives no parent and does not call Create, so the base class keeps its prompt state without
  // anything on the screen.
  TRecPrompt() : TPromptWin("PxDlgTestPrompt", nullptr) {}
  using TPromptWin::Prompt;
  // A null text is how a prompt gets cleared, and building a std::string from null is undefined,
  // so it is stored as the word "(null)". That lets a test tell clearing from an empty prompt. The
  // base call keeps the rest of the prompt window working.
  void Prompt(const char* text, int arg) override {
    texts.push_back(text ? text : "(null)");
    TPromptWin::Prompt(text, arg);
  }
  std::vector<std::string> texts;
};

// A top-level window that stands as the dialogs' parent.
class TParentWin : public TWin {
public:
  // The order matters: the TWin constructor refills the shared record wca, so style and place are
  // set after it, and Create, which uses them, comes last. Nothing may construct another window
  // object in between, or these values would be overwritten.
  TParentWin(int x, int y, int w, int h) : TWin("PxDlgTestParent", nullptr, 0) {
    wca.style = WS_OVERLAPPEDWINDOW;
    wca.x = x;
    wca.y = y;
    wca.cx = w;
    wca.cy = h;
    Create("parent");
  }
  // Also called when a dialog ends, with the dialog that is current again or with null. The
  // pointers are kept for comparing addresses; the dialogs behind them may be gone by then, so do
  // not dereference them.
  void DlgStarted(TModalDlg* dlg) override { started.push_back(dlg); }
  std::vector<TModalDlg*> started;
};

// Records its help requests and can refuse to end.
template <class Base>
class TRecDlg : public TScripted<Base> {
public:
  using TScripted<Base>::TScripted;
  // Answers without calling the base class, so a request is recorded and no help viewer opens
  // during the tests.
  int Help(int id, unsigned command) override {
    helps.push_back({id, command});
    return 1;
  }
  // Counts before it decides, so a refused attempt shows in queryEnds too. With allowEnd 0 the
  // answer is 0 and the dialog stays open; otherwise the base class decides.
  int QueryEnd(int arg) override {
    ++queryEnds;
    return allowEnd ? TScripted<Base>::QueryEnd(arg) : 0;
  }
  void FocusChanged(int id) override { focusChanges.push_back(id); }
  // Opens the inherited offset to the tests. The this-> is needed because the base class depends
  // on the template parameter, and the compiler would not look for a plain name there.
  void SetPromptOffset(int offset) { this->promptIdOffset = offset; }
  std::vector<std::pair<int, unsigned>> helps;
  std::vector<int> focusChanges;
  int queryEnds = 0;
  int allowEnd = 1;
};

typedef TRecDlg<TModalDlg> TModal;
typedef TRecDlg<TModelessDlg> TModeless;

class DialogTest : public AppTest {
protected:
  // The records and answers are globals, so they are emptied before each test; without this a
  // count from one test would show up in the next. The spin button class has to be registered
  // before a dialog is made, because a template naming an unknown window class fails to load.
  void SetUp() override {
    AppTest::SetUp();
    recs.clear();
    changeAnswer.clear();
    consumeAnswer.clear();
    // Templates may hold spin buttons.
    RegisterPxWinClass(Exe(), "PxSpinButton", 0, nullptr, (HCURSOR)1, nullptr, nullptr, nullptr,
                       0, 0);
  }
  // The flag is static and swallows one help request. Clearing it here keeps a test that stops
  // halfway from making the next one lose its first request.
  void TearDown() override {
    TWin::bEatHelpMessage = 0;
    AppTest::TearDown();
  }
};

// The map of the data dialog over the given variables.
struct DataVars {
  // The map below points into this same object. It must outlive the dialog that uses it, which is
  // why tests declare it before the dialog, and a copy would still point at the variables of the
  // original.
  char name[32] = "alpha";
  int flag = 1;
  // Counts the group's radio buttons from 0, so 2 checks IDC_RADIO3 and a click on IDC_RADIO1
  // brings back 0.
  int choice = 2;
  int other = 5;
  // Each entry gives an item id, its variable, a size, a creation function and a slot the dialog
  // fills with the object while the item's window lives. The size depends on the control: the name
  // passes 31, leaving room for the terminator in its 32 bytes, while the radio group passes 3 and
  // not the size of an int. The entry with id 0 ends the map. Tests reach entries by index, such
  // as 4 for IDC_LINKED and 5 for IDC_ABSENT, so keep the order.
  TControlMap map[7] = {
      {IDC_NAME, name, (int)sizeof name - 1, TEdit::New, nullptr},
      {IDC_FLAG, &flag, (int)sizeof flag, TButton::New, nullptr},
      {IDC_GROUP, &choice, 3, TRBGroup::New, nullptr},
      {IDC_NOLINK, &other, 0, TRecCtrl::New, nullptr},
      {IDC_LINKED, &other, (int)sizeof other, TRecCtrl::New, nullptr},
      {IDC_ABSENT, &other, (int)sizeof other, TRecCtrl::New, nullptr},
      {0, nullptr, 0, nullptr, nullptr},
  };
};

}  // namespace

// --- the control map ---

TEST_F(DialogTest, MapShowsVariablesAndOkReadsThemBack) {
  DataVars v;
  TModal dlg(Res(IDD_DATA), nullptr, v.map);
  // The step is queued here and runs later, inside Run, once the dialog has its window. Capturing
  // by reference is sound because Run returns before these locals go out of scope.
  dlg.Then([&] {
    HWND wnd = dlg.Handle();
    EXPECT_EQ("alpha", ItemText(wnd, IDC_NAME));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(wnd, IDC_FLAG));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(wnd, IDC_RADIO1));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(wnd, IDC_RADIO2));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(wnd, IDC_RADIO3));
    for (int i = 0; i < 5; ++i)
      EXPECT_NE(nullptr, v.map[i].control) << "entry " << i << " got no control";
    EXPECT_EQ(nullptr, v.map[5].control) << "an item missing from the template";
    EXPECT_EQ(v.map[0].control, dlg.GetControl(IDC_NAME));
    EXPECT_EQ(0, dlg.Modified());
    SetDlgItemTextA(wnd, IDC_NAME, "beta");
    // Posted and not sent, so the command is handled after the step has returned and the dialog
    // does not close under the code still using it. The high word of the parameter is 0, the same
    // as BN_CLICKED, so it counts as a click.
    PostMessageA(wnd, WM_COMMAND, IDOK, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDOK, dlg.Run());
  EXPECT_STREQ("beta", v.name);
  EXPECT_EQ(1, v.flag);
  EXPECT_EQ(2, v.choice);
  // It was 0 while the dialog was open, even after the text had been set; only reading the data
  // back on OK raises it.
  EXPECT_EQ(1, dlg.Modified());
  EXPECT_EQ(nullptr, dlg.Handle());

  // Size 0 links nothing; size 4 links the variable; a missing item gets
  // no object at all.
  EXPECT_EQ(1, recs[IDC_NOLINK].links);
  EXPECT_EQ(nullptr, recs[IDC_NOLINK].linkData);
  EXPECT_EQ(0, recs[IDC_NOLINK].linkSize);
  EXPECT_EQ(&v.other, recs[IDC_LINKED].linkData);
  EXPECT_EQ(4, recs[IDC_LINKED].linkSize);
  EXPECT_EQ(0, recs[IDC_ABSENT].made);
  // The unlinked control takes the same path as the linked one: filled once at the start, asked
  // once on OK and told once about closing. Size 0 removes the variable, not the calls.
  for (int id : {IDC_NOLINK, IDC_LINKED}) {
    EXPECT_EQ(1, recs[id].sets) << "item " << id;
    EXPECT_EQ(1, recs[id].gets) << "item " << id;
    EXPECT_EQ(1, recs[id].closes) << "item " << id;
  }
  // The map does not keep objects that went with their windows.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(nullptr, v.map[i].control) << "entry " << i;
}

// Each row starts a new dialog over new variables and changes at most one item before OK. In the
// last row the variables stay alpha, 1 and 2, yet Modified is 1, so the result follows what the
// controls answer and not a comparison of the variables.
TEST_F(DialogTest, OkReadsBackOnlyWhatChanged) {
  struct Row {
    const char* what;
    int change;  // 0 none, 1 name, 2 flag, 3 radio, 4 the recording control
    const char* name;
    int flag;
    int choice;
    int modified;
  } rows[] = {
      {"nothing changed", 0, "alpha", 1, 2, 0},
      {"the name", 1, "gamma", 1, 2, 1},
      {"the check box", 2, "alpha", 0, 2, 1},
      {"the radio group", 3, "alpha", 1, 0, 1},
      {"a control that reports a change", 4, "alpha", 1, 2, 1},
  };
  for (const Row& row : rows) {
    recs.clear();
    changeAnswer.clear();
    // Must be set before Run, because the answer is looked up while OK is being handled.
    changeAnswer[IDC_LINKED] = row.change == 4;
    DataVars v;
    TModal dlg(Res(IDD_DATA), nullptr, v.map);
    dlg.Then([&] {
      HWND wnd = dlg.Handle();
      if (row.change == 1)
        SetDlgItemTextA(wnd, IDC_NAME, "gamma");
      // Sent and not posted, so the box has already toggled when OK is queued. A click takes the
      // flag from 1 to 0.
      if (row.change == 2)
        SendDlgItemMessageA(wnd, IDC_FLAG, BM_CLICK, 0, 0);
      if (row.change == 3)
        SendDlgItemMessageA(wnd, IDC_RADIO1, BM_CLICK, 0, 0);
      PostMessageA(wnd, WM_COMMAND, IDOK, 0);
    });
    LoopGuard guard(60000);
    EXPECT_EQ(IDOK, dlg.Run()) << row.what;
    EXPECT_STREQ(row.name, v.name) << row.what;
    EXPECT_EQ(row.flag, v.flag) << row.what;
    EXPECT_EQ(row.choice, v.choice) << row.what;
    EXPECT_EQ(row.modified, dlg.Modified()) << row.what;
  }
}

// The variables survive because Cancel does not ask the controls for their data at all, which the
// count of 0 for the linked control shows; there is no saved copy to put back.
TEST_F(DialogTest, CancelLeavesVariablesAsTheyWere) {
  DataVars v;
  TModal dlg(Res(IDD_DATA), nullptr, v.map);
  dlg.Then([&] {
    HWND wnd = dlg.Handle();
    SetDlgItemTextA(wnd, IDC_NAME, "changed");
    SendDlgItemMessageA(wnd, IDC_FLAG, BM_CLICK, 0, 0);
    SendDlgItemMessageA(wnd, IDC_RADIO2, BM_CLICK, 0, 0);
    // Makes sure the click did change the screen. Without it the test would also pass if the
    // clicks had no effect.
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(wnd, IDC_RADIO2));
    PostMessageA(wnd, WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, dlg.Run());
  EXPECT_STREQ("alpha", v.name);
  EXPECT_EQ(1, v.flag);
  EXPECT_EQ(2, v.choice);
  EXPECT_EQ(0, dlg.Modified());
  EXPECT_EQ(0, recs[IDC_LINKED].gets);
  EXPECT_EQ(1, dlg.queryEnds);
}

// The count runs as follows: the refused Cancel makes 1, the refused WM_CLOSE makes 2, and the
// WM_CLOSE after allowEnd is set makes 3 and ends the dialog. A close that asked twice would
// already show at the second check.
TEST_F(DialogTest, CancelVetoedByQueryEndLeavesTheDialogOpen) {
  DataVars v;
  TModal dlg(Res(IDD_DATA), nullptr, v.map);
  dlg.allowEnd = 0;
  dlg.Then([&] { PostMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0); })
      .Then([&] {
        EXPECT_TRUE(IsWindow(dlg.Handle()));
        EXPECT_EQ(1, dlg.queryEnds);
        // Closing asks once, not once more for the Cancel the system adds.
        PostMessageA(dlg.Handle(), WM_CLOSE, 0, 0);
      })
      .Settle()
      .Then([&] {
        EXPECT_TRUE(IsWindow(dlg.Handle()));
        EXPECT_EQ(2, dlg.queryEnds);
        dlg.allowEnd = 1;
        PostMessageA(dlg.Handle(), WM_CLOSE, 0, 0);
      });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, dlg.Run());
  // The chain has three Then calls and one Settle, which counts as a step too. If the dialog ended
  // early, fewer would have run and some of the checks above would have been skipped silently.
  EXPECT_EQ(4u, dlg.StepsRun());
  EXPECT_EQ(3, dlg.queryEnds);
}

// Both IDOK and command 8 read the data and end with IDOK. The other three end with their own id
// and leave the linked control unasked, so choosing Yes does not store anything.
TEST_F(DialogTest, StandardCommands) {
  struct Row {
    int id;
    int code;
    int readsData;
  } rows[] = {
      {IDOK, IDOK, 1}, {8, IDOK, 1}, {IDCANCEL, IDCANCEL, 0}, {IDYES, IDYES, 0}, {IDNO, IDNO, 0},
  };
  for (const Row& row : rows) {
    recs.clear();
    DataVars v;
    TModal dlg(Res(IDD_DATA), nullptr, v.map);
    dlg.Then([&] { PostMessageA(dlg.Handle(), WM_COMMAND, row.id, 0); });
    LoopGuard guard(60000);
    EXPECT_EQ(row.code, dlg.Run()) << "command " << row.id;
    EXPECT_EQ(row.code, dlg.ReturnCode()) << "command " << row.id;
    EXPECT_EQ(row.readsData, recs[IDC_LINKED].gets) << "command " << row.id;
  }
}

TEST_F(DialogTest, EndDlgAndNotificationsOfTheStandardIds) {
  DataVars v;
  TModal dlg(Res(IDD_DATA), nullptr, v.map);
  dlg.Then([&] {
       // A notification other than a click is not a command.
       PostMessageA(dlg.Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_SETFOCUS), 0);
     })
      .Settle()
      .Then([&] {
        EXPECT_TRUE(IsWindow(dlg.Handle()));
        // The value given here becomes the result of Run unchanged, and it need not be one of the
        // standard ids.
        dlg.EndDlg(42);
      });
  LoopGuard guard(60000);
  EXPECT_EQ(42, dlg.Run());
}

// The dialog has its own help id for as long as it runs, passed as the first argument of Run.
// Inside it 4711 is current; afterwards the application's 12 and old.hlp are back, even though the
// step switched to another file in the meantime.
TEST_F(DialogTest, HelpButtonShowsTheCurrentHelpId) {
  app->SetHelpId(12);
  char file[] = "old.hlp";
  app->SetHelpFile(file);
  TModal dlg(Res(IDD_DATA), nullptr, nullptr);
  dlg.Then([&] {
       EXPECT_EQ(4711, TWin::HelpID());
       EXPECT_EQ(4711, dlg.DlgHelpId());
       EXPECT_EQ(7, dlg.RunMode());
       char other[] = "other.hlp";
       app->SetHelpFile(other);
       PostMessageA(dlg.Handle(), WM_COMMAND, 9, 0);
     })
      .Then([&] {
        ASSERT_EQ(1u, dlg.helps.size());
        // The button's request carries id 0 and the plain context command, leaving it to Help to
        // use the current id. A request for a single control uses the popup command and names an
        // id instead.
        EXPECT_EQ(0, dlg.helps[0].first);
        EXPECT_EQ((unsigned)HELP_CONTEXT, dlg.helps[0].second);
        EXPECT_TRUE(IsWindow(dlg.Handle())) << "Help does not end the dialog";
        PostMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0);
      });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, dlg.Run(4711, 7));
  EXPECT_EQ(12, app->GetHelpId());
  EXPECT_EQ(file, app->GetHelpFile());
}

// The template puts the first focus on IDC_FIRST, and that is the id InitDlg receives in both
// rows. Returning IDC_SECOND moves the focus and the default button style together, so the Enter
// key and the focus agree.
TEST_F(DialogTest, InitDlgChoosesTheFocusButton) {
  struct Row {
    const char* what;
    int wanted;  // what InitDlg returns; 0 = the focus id it was given
    int focusId;
    int firstType;
    int secondType;
  } rows[] = {
      {"another push button", IDC_SECOND, IDC_SECOND, BS_PUSHBUTTON, BS_DEFPUSHBUTTON},
      {"the focus window", 0, IDC_FIRST, BS_DEFPUSHBUTTON, BS_PUSHBUTTON},
  };
  for (const Row& row : rows) {
    struct TFocusDlg : TModal {
      using TModal::TModal;
      int InitDlg(int focusId) override {
        given = focusId;
        // The base class still does its own start-up work; its answer is dropped, because the
        // value under test is the one returned below.
        TModal::InitDlg(focusId);
        return wanted ? wanted : focusId;
      }
      int given = -1;
      int wanted = 0;
    } dlg(Res(IDD_FOCUS), nullptr, nullptr);
    // Set between construction and Run, because InitDlg is called from Run and not from the
    // constructor.
    dlg.wanted = row.wanted;
    dlg.Then([&] {
      HWND wnd = dlg.Handle();
      EXPECT_EQ(IDC_FIRST, dlg.given) << row.what;
      EXPECT_EQ(GetDlgItem(wnd, row.focusId), GetFocus()) << row.what;
      EXPECT_EQ(row.firstType, ButtonType(wnd, IDC_FIRST)) << row.what;
      EXPECT_EQ(row.secondType, ButtonType(wnd, IDC_SECOND)) << row.what;
      PostMessageA(wnd, WM_COMMAND, IDCANCEL, 0);
    });
    LoopGuard guard(60000);
    EXPECT_EQ(IDCANCEL, dlg.Run()) << row.what;
  }
}

// The returned id counts here when it names a push button. For an edit the focus does not go
// there, and the default style stays on the first button.
TEST_F(DialogTest, InitDlgReturningAnEditDoesNotMoveTheFocusThere) {
  struct TFocusDlg : TModal {
    using TModal::TModal;
    int InitDlg(int focusId) override {
      TModal::InitDlg(focusId);
      return IDC_TEXT;
    }
  } dlg(Res(IDD_FOCUS), nullptr, nullptr);
  dlg.Then([&] {
    HWND wnd = dlg.Handle();
    EXPECT_NE(GetDlgItem(wnd, IDC_TEXT), GetFocus());
    EXPECT_EQ(BS_DEFPUSHBUTTON, ButtonType(wnd, IDC_FIRST));
    EXPECT_EQ(BS_PUSHBUTTON, ButtonType(wnd, IDC_SECOND));
    PostMessageA(wnd, WM_COMMAND, IDCANCEL, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDCANCEL, dlg.Run());
}

TEST_F(DialogTest, TitleIsAppliedWhenTheDialogStartsAndLater) {
  TModal dlg(Res(IDD_SMALL), nullptr, nullptr);
  // There is no window yet, so the dialog has to keep the text until it starts. The second call
  // finds a window and takes effect at once.
  dlg.SetTitle("First title");
  dlg.Then([&] {
    char text[64] = "";
    GetWindowTextA(dlg.Handle(), text, sizeof text);
    EXPECT_STREQ("First title", text);
    dlg.SetTitle("Second title");
    GetWindowTextA(dlg.Handle(), text, sizeof text);
    EXPECT_STREQ("Second title", text);
    PostMessageA(dlg.Handle(), WM_COMMAND, IDOK, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDOK, dlg.Run());
}

// The three kinds of failure give three boxes, in the order of the Run calls. The message shows a
// numeric template as its number and a named one as its name, so the error code must tell the two
// apart before it prints.
TEST_F(DialogTest, MissingTemplateShowsTheLoadError) {
  BoxWatcher boxes;
  {
    TModal byId(Res(4242), nullptr, nullptr);
    EXPECT_EQ(-1, byId.Run());
    EXPECT_EQ(-1, byId.ReturnCode());
    TModal byName("NOSUCHDIALOG", nullptr, nullptr);
    EXPECT_EQ(-1, byName.Run());
    TModeless modeless("NOSUCHMODELESS", nullptr, nullptr);
    // A modeless dialog also returns 0 when it starts well, so the result says nothing about
    // failure. Check Handle for null instead, as the other tests do after Run.
    EXPECT_EQ(0, modeless.Run());
    EXPECT_EQ(nullptr, modeless.Handle());
  }
  std::vector<BoxWatcher::Box> seen = boxes.Boxes();
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ("Cannot load dialog box from resource: 4242", seen[0].text);
  EXPECT_EQ("Cannot load dialog box from resource: NOSUCHDIALOG", seen[1].text);
  EXPECT_EQ("Cannot load dialog box from resource: NOSUCHMODELESS", seen[2].text);
}

// The parent is told four times: outer starts, inner starts, inner ends, outer ends. The inner
// dialog has the outer one as its parent, yet its start still reaches the top-level window, so the
// notice climbs the chain of parents.
TEST_F(DialogTest, NestedModalDialogsTellTheParentWhichIsCurrent) {
  TParentWin parent(50, 50, 400, 300);
  ASSERT_NE(nullptr, parent.Handle());
  Own(parent.Handle());
  TModal outer(Res(IDD_SMALL), &parent, nullptr);
  int innerResult = 0;
  // Holds an address to compare after the step. The inner dialog is a local of the step and is
  // gone by then, so the pointer must not be followed.
  TModalDlg* innerPtr = nullptr;
  outer.Then([&] {
    EXPECT_EQ(1, outer.IsActive());
    TModal inner(Res(IDD_SMALL), &outer, nullptr);
    innerPtr = &inner;
    inner.Then([&] { PostMessageA(inner.Handle(), WM_COMMAND, IDOK, 0); });
    // Runs a second message loop inside a step of the outer dialog and returns when the inner one
    // ends. The OK for the outer dialog is posted after that, so it cannot reach the outer one
    // while the inner one is open.
    innerResult = inner.Run();
    PostMessageA(outer.Handle(), WM_COMMAND, IDOK, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDOK, outer.Run());
  EXPECT_EQ(IDOK, innerResult);
  ASSERT_EQ(4u, parent.started.size());
  EXPECT_EQ(&outer, parent.started[0]);
  EXPECT_EQ(innerPtr, parent.started[1]);
  // When the inner one ends, the outer one is current again (or none, when
  // the system had not activated it yet).
  EXPECT_TRUE(parent.started[2] == &outer || parent.started[2] == nullptr);
  EXPECT_EQ(nullptr, parent.started[3]);
}

// --- modeless dialogs ---

TEST_F(DialogTest, ModelessDialogLivesInTheLoopAndDeletesItself) {
  // Reports its own deletion through a flag that lives outside the object, since nothing inside it
  // can be read once it is gone.
  struct TDelDlg : TModelessDlg {
    TDelDlg(int* gone) : TModelessDlg(Res(IDD_SMALL), nullptr, nullptr), flag(gone) {}
    ~TDelDlg() override { *flag = 1; }
    int* flag;
  };
  int gone = 0;
  TDelDlg* dlg = new TDelDlg(&gone);
  // The dialog joins the thread's list in its constructor, before it has a window, and has left it
  // again when the object is deleted.
  EXPECT_EQ(dlg, app->GetThread()->FirstDialog());
  EXPECT_EQ(0, dlg->Run(77));
  ASSERT_NE(nullptr, dlg->Handle());
  EXPECT_EQ(77, dlg->DlgHelpId());
  // Saved now because the object disappears with its window; after the OK has been handled, the
  // handle is the one thing left to test.
  HWND wnd = dlg->Handle();
  EXPECT_EQ(dlg, TWin::GetWin(wnd));
  EXPECT_TRUE(GetPropA(wnd, "PXHelpHook") != 0);
  PostMessageA(wnd, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(PumpUntil([&] { return gone != 0; }));
  EXPECT_FALSE(IsWindow(wnd));
  EXPECT_EQ(nullptr, app->GetThread()->FirstDialog());
}

TEST_F(DialogTest, ModelessDialogMessagesReachTheDialogThroughTheLoop) {
  // A modeless dialog's keyboard navigation is the loop's: Escape in its
  // edit cancels it, and the object goes with its window.
  struct TMainWin : TWin {
    TMainWin() : TWin("PxDlgTestMain", nullptr, 0) {
      wca.style = WS_OVERLAPPEDWINDOW;
      Create("main");
    }
  };
  struct TQuitDlg : TModelessDlg {
    TQuitDlg(TWin* parent) : TModelessDlg(Res(IDD_FOCUS), parent, nullptr) {}
    // Ending the loop from the destructor makes the exit code the proof: Run can return 5 here
    // only if the dialog object was really deleted.
    ~TQuitDlg() override { PostQuitMessage(5); }
  };
  TMainWin* mainWin = new TMainWin;
  ASSERT_NE(nullptr, mainWin->Handle());
  Own(mainWin->Handle());
  app->SetMainWin(mainWin);
  TQuitDlg* dlg = new TQuitDlg(mainWin);
  dlg->Run();
  ASSERT_NE(nullptr, dlg->Handle());
  HWND wnd = dlg->Handle();
  // The key goes to the edit and not to the dialog. An edit does nothing with Escape by itself; it
  // becomes a Cancel only when the loop passes the message through dialog navigation. It waits in
  // the queue until Run starts.
  PostMessageA(GetDlgItem(wnd, IDC_TEXT), WM_KEYDOWN, VK_ESCAPE, 0);
  LoopGuard guard(30000);
  EXPECT_EQ(5, app->Run(SW_SHOWNORMAL));
  EXPECT_FALSE(IsWindow(wnd));
  app->SetMainWin(nullptr);
}

TEST_F(DialogTest, DialogIsMadeUnderItsOwnParentWhateverWasConstructedSince) {
  // A sheet builds its pages first and runs them later; a page's own
  // controls, constructed in between, refill the shared creation record.
  TParentWin parent(40, 40, 400, 300);
  TParentWin other(80, 80, 300, 200);
  ASSERT_NE(nullptr, parent.Handle());
  ASSERT_NE(nullptr, other.Handle());
  Own(parent.Handle());
  Own(other.Handle());

  TModeless page(Res(IDD_CHILD), &parent, nullptr);
  TWin later("PxDlgTestLater", &other, 0);
  // Proves the setup: constructing a window object has just put the wrong parent into the shared
  // record. The page must therefore use the parent it kept from its own constructor.
  EXPECT_EQ(other.Handle(), TWin::wca.parent);
  page.Run();
  ASSERT_NE(nullptr, page.Handle());
  Own(page.Handle());
  EXPECT_EQ(parent.Handle(), GetParent(page.Handle()));

  TModal modal(Res(IDD_SMALL), &parent, nullptr);
  TWin later2("PxDlgTestLater", &other, 0);
  HWND owner = nullptr;
  modal.Then([&] {
    // A modal dialog is a window of its own and not a child, so its parent appears as its owner.
    // It has to be read inside the step, while the window still exists.
    owner = GetWindow(modal.Handle(), GW_OWNER);
    PostMessageA(modal.Handle(), WM_COMMAND, IDOK, 0);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(IDOK, modal.Run());
  EXPECT_EQ(parent.Handle(), owner);
  ASSERT_FALSE(parent.started.empty());
  EXPECT_EQ(&modal, parent.started[0]);
  EXPECT_TRUE(other.started.empty());
}

TEST_F(DialogTest, DialogWithoutParentIsMadeUnderTheParentInTheCreationRecord) {
  // What a plug-in does to place its page in a window it has no object for.
  TParentWin host(40, 40, 400, 300);
  ASSERT_NE(nullptr, host.Handle());
  Own(host.Handle());
  TModeless page(Res(IDD_CHILD), nullptr, nullptr);
  // Has to stand between the constructor and Run: earlier, the constructor would overwrite it, and
  // later the window would already exist. With no parent object of its own, the dialog falls back
  // on this handle.
  TWin::wca.parent = host.Handle();
  page.Run();
  ASSERT_NE(nullptr, page.Handle());
  Own(page.Handle());
  EXPECT_EQ(host.Handle(), GetParent(page.Handle()));
}

// A context id other than 0 wins over the control id. The chosen id is then dropped if it is 0,
// negative, 0xFFFF or from 144 to 159, and ids 1 to 8 get the prompt offset. With the offset 100
// set below, 3 becomes 103 and 9 stays 9. Context id 500 is used although control id 144 would be
// ignored, and context id 150 is ignored without falling back to control id 12.
TEST_F(DialogTest, ContextHelp) {
  struct Row {
    const char* what;
    DWORD contextId;
    int ctrlId;
    int item;     // the item the request names (0: the edit)
    int helpId;   // what Help is asked; 0 = not asked
  } rows[] = {
      {"a control id", 0, 143, 0, 143},
      {"first ignored id", 0, 144, 0, 0},
      {"last ignored id", 0, 159, 0, 0},
      {"after the ignored ids", 0, 160, 0, 160},
      {"id 0", 0, 0, 0, 0},
      {"negative id", 0, -5, 0, 0},
      {"16-bit id -1", 0, 0xFFFF, 0, 0},
      {"the context id wins", 500, 144, 0, 500},
      {"an ignored context id", 150, 12, 0, 0},
      {"ids 1 to 8 get the offset", 0, 3, 0, 103},
      {"id 9 gets no offset", 0, 9, 0, 9},
      {"a spin button", 0, IDC_CTXSPIN, IDC_CTXSPIN, 79},
  };
  TModeless dlg(Res(IDD_CTXHELP), nullptr, nullptr);
  dlg.SetPromptOffset(100);
  dlg.Run();
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());
  for (const Row& row : rows) {
    dlg.helps.clear();
    // The first field is the structure's size, which Windows structures of this kind must carry;
    // the remaining fields start at zero.
    HELPINFO info = {sizeof info};
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = row.ctrlId;
    info.hItemHandle = GetDlgItem(dlg.Handle(), row.item ? row.item : IDC_CTXEDIT);
    info.dwContextId = row.contextId;
    SendMessageA(dlg.Handle(), WM_HELP, 0, (LPARAM)&info);
    if (!row.helpId) {
      EXPECT_TRUE(dlg.helps.empty()) << row.what;
      continue;
    }
    ASSERT_EQ(1u, dlg.helps.size()) << row.what;
    EXPECT_EQ(row.helpId, dlg.helps[0].first) << row.what;
    EXPECT_EQ((unsigned)HELP_CONTEXTPOPUP, dlg.helps[0].second) << row.what;
  }

  // A request that a keyboard filter already turned into help is eaten.
  dlg.helps.clear();
  TWin::bEatHelpMessage = 1;
  HELPINFO info = {sizeof info};
  info.iContextType = HELPINFO_WINDOW;
  // An id outside the ignored range, so it would normally lead to a help call. The empty list can
  // then be due only to the flag, which is used up by this one request.
  info.iCtrlId = 200;
  SendMessageA(dlg.Handle(), WM_HELP, 0, (LPARAM)&info);
  EXPECT_TRUE(dlg.helps.empty());
  EXPECT_EQ(0, TWin::bEatHelpMessage);
}

// Without the style, the item in the request is not looked at. The dialog posts itself a Help
// command, so nothing has been recorded when SendMessage returns and the call appears once
// messages are pumped, with id 0 as for the button.
TEST_F(DialogTest, HelpRequestWithoutContextHelpStyleIsTheHelpButton) {
  TModeless dlg(Res(IDD_FOCUS), nullptr, nullptr);
  dlg.Run();
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());
  TWin::bEatHelpMessage = 0;
  HELPINFO info = {sizeof info};
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = IDC_TEXT;
  SendMessageA(dlg.Handle(), WM_HELP, 0, (LPARAM)&info);
  EXPECT_TRUE(dlg.helps.empty()) << "the request is posted as a command";
  EXPECT_TRUE(PumpUntil([&] { return !dlg.helps.empty(); }));
  ASSERT_EQ(1u, dlg.helps.size());
  EXPECT_EQ(0, dlg.helps[0].first);
  EXPECT_EQ((unsigned)HELP_CONTEXT, dlg.helps[0].second);
}

TEST_F(DialogTest, OwnerDrawRequestsGoToTheItemsControl) {
  DataVars v;
  TModeless dlg(Res(IDD_DATA), nullptr, v.map);
  // Changed after the dialog was constructed but before Run. That works because the dialog refers
  // to this array instead of copying it, and reads the ids when it makes the controls.
  v.map[4].id = IDC_OWNER;  // the recording control on the owner-draw button
  dlg.Run();
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());
  DRAWITEMSTRUCT draw = {};
  draw.CtlType = ODT_BUTTON;
  draw.CtlID = IDC_OWNER;
  draw.hwndItem = GetDlgItem(dlg.Handle(), IDC_OWNER);
  SendMessageA(dlg.Handle(), WM_DRAWITEM, IDC_OWNER, (LPARAM)&draw);
  MEASUREITEMSTRUCT measure = {};
  measure.CtlID = IDC_OWNER;
  SendMessageA(dlg.Handle(), WM_MEASUREITEM, IDC_OWNER, (LPARAM)&measure);
  DELETEITEMSTRUCT del = {};
  del.CtlID = IDC_OWNER;
  SendMessageA(dlg.Handle(), WM_DELETEITEM, IDC_OWNER, (LPARAM)&del);
  // At least 1 and not exactly 1, because the button may also ask to be drawn by itself when
  // Windows paints it. Measuring and deleting have no such extra source here.
  EXPECT_GE(recs[IDC_OWNER].draws, 1);
  EXPECT_EQ(1, recs[IDC_OWNER].measures);
  EXPECT_EQ(1, recs[IDC_OWNER].deletes);
  // An item without an object: nothing happens.
  SendMessageA(dlg.Handle(), WM_MEASUREITEM, IDC_ABSENT, (LPARAM)&measure);
  EXPECT_EQ(1, recs[IDC_OWNER].measures);
}

// The rows build on each other. The group starts with the third button checked, the first two rows
// move the check to the second and then the first, and the rest answer 0 and must leave the first
// checked. The refused ids are 0, the group box itself, the id after the last button and a check
// box outside the group.
TEST_F(DialogTest, AutoCheckRadioButtonChecksWithinTheOwningGroup) {
  DataVars v;
  TModeless dlg(Res(IDD_DATA), nullptr, v.map);
  dlg.Run();
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());
  HWND wnd = dlg.Handle();
  struct Row {
    int id;
    int answer;
    int checked;  // the radio button checked afterwards
  } rows[] = {
      {IDC_RADIO2, 1, IDC_RADIO2}, {IDC_RADIO1, 1, IDC_RADIO1}, {0, 0, IDC_RADIO1},
      {IDC_GROUP, 0, IDC_RADIO1},  {IDC_RADIO3 + 1, 0, IDC_RADIO1}, {IDC_FLAG, 0, IDC_RADIO1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.answer, dlg.AutoCheckRadioButton(row.id)) << "id " << row.id;
    // Walks the ids by counting up, so the three radio buttons must keep consecutive ids in the
    // resource header.
    for (int r = IDC_RADIO1; r <= IDC_RADIO3; ++r)
      EXPECT_EQ(r == row.checked ? BST_CHECKED : BST_UNCHECKED, IsDlgButtonChecked(wnd, r))
          << "id " << row.id << ", button " << r;
  }
  // A click on a radio button that does not check itself.
  SendDlgItemMessageA(wnd, IDC_RADIO3, BM_CLICK, 0, 0);
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(wnd, IDC_RADIO3));
  EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(wnd, IDC_RADIO1));
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(wnd, IDC_FLAG)) << "outside the group";

  TModeless noMap(Res(IDD_DATA), nullptr, nullptr);
  noMap.Run();
  Own(noMap.Handle());
  // The group's range comes from its entry in the map. A dialog without a map has no owning group
  // to find, so the call answers 0.
  EXPECT_EQ(0, noMap.AutoCheckRadioButton(IDC_RADIO2));
}

TEST_F(DialogTest, AlwaysNotifyControlIsOfferedEveryCommandFirst) {
  struct TSpy : TControl {
    // Has no parent and no window of its own: to listen to a dialog's commands, an object just
    // needs the NotifyCtrl override.
    TSpy() : TControl("Edit", nullptr, 0, 0) {}
    int NotifyCtrl(int id, unsigned code) override {
      seen.push_back({id, code});
      return consume;
    }
    std::vector<std::pair<int, unsigned>> seen;
    int consume = 0;
  } spy;
  DataVars v;
  TModeless dlg(Res(IDD_DATA), nullptr, v.map);
  // The call returns the listener it replaces, here none. The dialog keeps a plain pointer, so the
  // spy is declared before the dialog and outlives it.
  EXPECT_EQ(nullptr, dlg.AlwaysNotify(&spy));
  dlg.Run();
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());
  ASSERT_FALSE(spy.seen.empty());
  EXPECT_EQ(0, spy.seen[0].first) << "offered (0, 0) when the dialog starts";
  EXPECT_EQ(0u, spy.seen[0].second);

  // Drops the start-up offer, so that the next entry is surely the OK command.
  spy.seen.clear();
  spy.consume = 1;
  // Sent, so the outcome can be checked on the next line. A consumed OK stops at the spy: neither
  // the item controls nor the dialog's own closing code sees it.
  SendMessageA(dlg.Handle(), WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(IsWindow(dlg.Handle())) << "the spy consumed OK";
  ASSERT_EQ(1u, spy.seen.size());
  EXPECT_EQ(IDOK, spy.seen[0].first);
  EXPECT_TRUE(recs[IDC_LINKED].commands.empty()) << "nobody after the spy";

  // Not consumed: the item's control comes next, then the dialog.
  spy.consume = 0;
  SendMessageA(dlg.Handle(), WM_COMMAND, MAKEWPARAM(IDC_LINKED, EN_CHANGE), 0);
  ASSERT_EQ(1u, recs[IDC_LINKED].commands.size());
  EXPECT_EQ(IDC_LINKED, recs[IDC_LINKED].commands[0].first);
  EXPECT_EQ((unsigned)EN_CHANGE, recs[IDC_LINKED].commands[0].second);
  consumeAnswer[IDC_LINKED] = 1;
  SendMessageA(dlg.Handle(), WM_COMMAND, IDC_LINKED, 0);
  // The control now consumes the command, but is still asked once per command, so the count goes
  // from 1 to 2.
  EXPECT_EQ(2u, recs[IDC_LINKED].commands.size());

  // Removes the spy before the Cancel below and hands it back, the way a caller would restore an
  // earlier listener.
  EXPECT_EQ(&spy, dlg.AlwaysNotify(nullptr));
  SendMessageA(dlg.Handle(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindow(dlg.Handle()));
}

// --- placement ---

TEST_F(DialogTest, SetDlgPosPlacesAndClamps) {
  TParentWin parent(100, 80, 400, 300);
  ASSERT_NE(nullptr, parent.Handle());
  Own(parent.Handle());
  TModeless dlg(Res(IDD_SMALL), &parent, nullptr);
  dlg.Run();
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());
  HWND wnd = dlg.Handle();
  RECT d;
  GetWindowRect(wnd, &d);
  int w = d.right - d.left, h = d.bottom - d.top;
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // Centring on the screen uses the full screen size and not the work area, so a taskbar does not
  // shift the expected place.
  int screenX = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  int screenY = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  RECT p;
  GetWindowRect(parent.Handle(), &p);
  const int keep = TDialog::KeepPos, onParent = TDialog::CentreOnParent,
            onScreen = TDialog::CentreOnScreen;

  // Starts from a known place, so a position that happens to match the template's cannot hide a
  // call that did nothing.
  SetWindowPos(wnd, 0, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  struct Row {
    const char* what;
    int x, y;
    int ex, ey;
  } rows[] = {
      {"centred on the parent", onParent, onParent, p.left + ((p.right - p.left - w) >> 1),
       p.top + ((p.bottom - p.top - h) >> 1)},
      {"centred on the screen", onScreen, onScreen, screenX, screenY},
      {"keep x", keep, 150, -1, 150},
      {"beyond the right edge", work.right + 50, 200, work.right - w, 200},
      {"beyond the bottom edge", 200, work.bottom - 5, 200, work.bottom - h},
      {"left of the work area", work.left - 30, work.top - 10, work.left, work.top},
  };
  int lastX = 37;
  for (const Row& row : rows) {
    TDialog::SetDlgPos(wnd, parent.Handle(), row.x, row.y);
    RECT r;
    GetWindowRect(wnd, &r);
    // An expected x of -1 means the x of the row before. The row that keeps x follows the one
    // centred on the screen, so it must still be at screenX; moving the rows around changes what
    // that row tests.
    EXPECT_EQ(row.ex == -1 ? lastX : row.ex, r.left) << row.what;
    EXPECT_EQ(row.ey, r.top) << row.what;
    EXPECT_EQ(w, r.right - r.left) << row.what;
    lastX = r.left;
  }

  // Without a parent, or with a minimized one, centring on the parent
  // centres on the screen.
  TDialog::SetDlgPos(wnd, nullptr, onParent, onParent);
  GetWindowRect(wnd, &d);
  EXPECT_EQ(screenX, d.left);
  EXPECT_EQ(screenY, d.top);
  // Moves the dialog away from the centre first. Otherwise the checks below would pass on the
  // position left by the previous call.
  SetWindowPos(wnd, 0, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(parent.Handle(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(parent.Handle()));
  TDialog::SetDlgPos(wnd, parent.Handle(), onParent, onParent);
  GetWindowRect(wnd, &d);
  EXPECT_EQ(screenX, d.left);
  EXPECT_EQ(screenY, d.top);
}

TEST_F(DialogTest, PositionGivenToTheConstructorIsAppliedAtStart) {
  TParentWin parent(120, 90, 500, 400);
  ASSERT_NE(nullptr, parent.Handle());
  Own(parent.Handle());
  TModeless centred(Res(IDD_SMALL), &parent, nullptr, TDialog::CentreOnParent,
                    TDialog::CentreOnParent);
  centred.Run();
  ASSERT_NE(nullptr, centred.Handle());
  Own(centred.Handle());
  RECT d, p;
  GetWindowRect(centred.Handle(), &d);
  GetWindowRect(parent.Handle(), &p);
  EXPECT_EQ(p.left + ((p.right - p.left - (d.right - d.left)) >> 1), d.left);
  EXPECT_EQ(p.top + ((p.bottom - p.top - (d.bottom - d.top)) >> 1), d.top);

  // Plain numbers are screen coordinates, not offsets into the parent: the parent stands at 120,
  // 90 and the dialog still lands at 140, 130.
  TModeless placed(Res(IDD_SMALL), &parent, nullptr, 140, 130);
  placed.Run();
  ASSERT_NE(nullptr, placed.Handle());
  Own(placed.Handle());
  GetWindowRect(placed.Handle(), &d);
  EXPECT_EQ(140, d.left);
  EXPECT_EQ(130, d.top);
}

TEST_F(DialogTest, EachDialogStartsWhereItWasToldWhateverWasConstructedSince) {
  // Dialogs made up front and run later (a sheet's pages, a dialog kept for
  // reuse): neither another dialog's constructor, a window object made in
  // between nor a position set after construction moves another dialog.
  TParentWin parent(120, 90, 500, 400);
  ASSERT_NE(nullptr, parent.Handle());
  Own(parent.Handle());
  TModeless first(Res(IDD_SMALL), &parent, nullptr, 140, 130);
  TModeless templatePlaced(Res(IDD_SMALL), &parent, nullptr);
  TModeless second(Res(IDD_SMALL), &parent, nullptr, 260, 210);
  TModeless movedLater(Res(IDD_SMALL), &parent, nullptr);
  // Replaces the start position after construction and belongs to this dialog alone; the dialogs
  // built before and after it keep theirs.
  movedLater.SetStartPos(300, 250);
  TWin later("PxDlgTestLater", &parent, 0);
  TModeless last(Res(IDD_SMALL), &parent, nullptr, 90, 70);

  // The template's own position, as a dialog alone shows it.
  POINT alone = {};
  {
    // Measures the template's position on a dialog that runs straight after its constructor, with
    // nothing built in between. A fixed number would not do, as the place depends on the font and
    // the screen.
    TModeless reference(Res(IDD_SMALL), &parent, nullptr);
    reference.Run();
    ASSERT_NE(nullptr, reference.Handle());
    Own(reference.Handle());
    RECT r;
    GetWindowRect(reference.Handle(), &r);
    alone = {r.left, r.top};
    DestroyWindow(reference.Handle());
  }
  struct Row {
    const char* what;
    TModeless* dialog;
    LONG x, y;
  } rows[] = {
      {"constructed first", &first, 140, 130},
      {"template position", &templatePlaced, alone.x, alone.y},
      {"constructed second", &second, 260, 210},
      {"placed after construction", &movedLater, 300, 250},
      {"constructed last", &last, 90, 70},
  };
  for (const Row& row : rows) {
    row.dialog->Run();
    ASSERT_NE(nullptr, row.dialog->Handle()) << row.what;
    Own(row.dialog->Handle());
    RECT r;
    GetWindowRect(row.dialog->Handle(), &r);
    EXPECT_EQ(row.x, r.left) << row.what;
    EXPECT_EQ(row.y, r.top) << row.what;
  }
}

// --- focus, prompts and closing ---

TEST_F(DialogTest, FocusedControlsArePromptedThroughTheParentsPromptWindow) {
  // Declared first so that it outlives the dialog that prompts through it. The application holds
  // just a pointer to it, which is cleared at the end of the test before this object goes.
  TRecPrompt prompt;
  app->SetPromptWin(&prompt);
  TParentWin parent(50, 50, 300, 200);
  Own(parent.Handle());
  TModeless dlg(Res(IDD_PROMPT), &parent, nullptr);
  dlg.SetPromptOffset(700);
  EXPECT_EQ(&prompt, dlg.GetPromptWin());
  dlg.Run();
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());

  // The first item is prompted with its own string id. The third has a small id, so the offset of
  // 700 set above is added to reach its string.
  struct Row {
    int item;
    int id;  // as prompted
    const char* text;
  } rows[] = {
      {IDC_PROMPTED, IDS_PROMPTED, "Type the name here"},
      {IDC_THIRD, IDS_OFFSET_THIRD, "The third item, through the offset"},
  };
  for (const Row& row : rows) {
    dlg.focusChanges.clear();
    HWND item = dlg.FocusDlgItem(row.item);
    EXPECT_EQ(GetDlgItem(dlg.Handle(), row.item), item);
    EXPECT_EQ(item, GetFocus()) << "item " << row.item;
    // Focused gives the id used for the prompt, offset included, and not the item's own id. Code
    // that needs the control must take the handle FocusDlgItem returns.
    EXPECT_EQ(row.id, dlg.Focused()) << "item " << row.item;
    EXPECT_EQ(item, prompt.GetFocusWin()) << "item " << row.item;
    ASSERT_FALSE(prompt.texts.empty());
    EXPECT_EQ(row.text, prompt.texts.back()) << "item " << row.item;
    ASSERT_FALSE(dlg.focusChanges.empty()) << "item " << row.item;
    EXPECT_EQ(row.id, dlg.focusChanges.back()) << "item " << row.item;
  }
  // The same focus is not prompted again on every colour message.
  size_t prompts = prompt.texts.size();
  dlg.focusChanges.clear();
  // The dialog can check its focus again while handling colour messages, which arrive with each
  // repaint. It has to compare with the focus it last reported, or the prompt would be set again
  // with every repaint.
  dlg.UpdateFocus();
  SendMessageA(dlg.Handle(), WM_CTLCOLORSTATIC, 0, 0);
  EXPECT_EQ(prompts, prompt.texts.size());
  EXPECT_TRUE(dlg.focusChanges.empty());

  // A prompt by id: ids 1 to 8 get the offset.
  prompt.texts.clear();
  EXPECT_EQ(IDS_OFFSET_THIRD, dlg.SetDlgItemPrompt(IDC_THIRD));
  ASSERT_EQ(1u, prompt.texts.size());
  EXPECT_EQ("The third item, through the offset", prompt.texts[0]);

  // Closing clears the prompt.
  prompt.texts.clear();
  DestroyWindow(dlg.Handle());
  ASSERT_FALSE(prompt.texts.empty());
  EXPECT_EQ("(null)", prompt.texts.back());
  EXPECT_EQ(nullptr, prompt.GetFocusWin());
  EXPECT_EQ(0, dlg.Focused());
  app->SetPromptWin(nullptr);
}

TEST_F(DialogTest, LocalPromptLineGrowsTheDialogAndShowsThePrompts) {
  // The same template without a prompt line, as the measure for how much the line adds to the
  // height.
  TModeless plain(Res(IDD_PROMPT), nullptr, nullptr);
  plain.Run();
  ASSERT_NE(nullptr, plain.Handle());
  Own(plain.Handle());
  RECT plainRect;
  GetWindowRect(plain.Handle(), &plainRect);

  TModeless* dlg = new TModeless(Res(IDD_PROMPT), nullptr, nullptr);
  // Must come before Run, since the line is made and the dialog enlarged while it starts.
  dlg->SetLocalPrompt();
  dlg->Run();
  ASSERT_NE(nullptr, dlg->Handle());
  HWND wnd = dlg->Handle();
  Own(wnd);
  HWND line = FindWindowExA(wnd, 0, "PxDlgPromptWin", nullptr);
  ASSERT_NE(nullptr, line);
  TPromptWin* own = dlg->GetPromptWin();
  ASSERT_NE(nullptr, own);
  EXPECT_EQ(line, own->Handle());

  int xHeight = 0;
  HDC dc = GetDC(wnd);
  SIZE size;
  // Measures one letter in the font the device context holds, and the line is as high as that
  // letter. If the plain dialog were 200 high and the letter 16, this one would be 216.
  GetTextExtentPoint32A(dc, "X", 1, &size);
  xHeight = size.cy;
  ReleaseDC(wnd, dc);
  RECT r;
  GetWindowRect(wnd, &r);
  EXPECT_EQ((plainRect.bottom - plainRect.top) + xHeight, r.bottom - r.top);
  RECT lineRect;
  GetWindowRect(line, &lineRect);
  EXPECT_EQ(xHeight, lineRect.bottom - lineRect.top);

  dlg->FocusDlgItem(IDC_PROMPTED);
  EXPECT_STREQ("Type the name here", own->PromptText());

  // Activated, the dialog's line becomes the application's prompt window;
  // when the dialog goes, the line is not left behind there.
  app->SetPromptWin(own);
  DestroyWindow(wnd);
  // The line is gone by now, so its pointer is compared and not used. Had the dialog left it in
  // place, the application's next prompt would go to a deleted object.
  EXPECT_NE(own, app->GetPromptWin());
}

// The window is destroyed directly, without OK or Cancel. The controls still hear about it once
// each, so clean-up placed in NotifyClose does not depend on how the dialog ends.
TEST_F(DialogTest, ClosingTellsEveryControlOfTheDialog) {
  DataVars v;
  TModeless* dlg = new TModeless(Res(IDD_DATA), nullptr, v.map);
  dlg->Run();
  ASSERT_NE(nullptr, dlg->Handle());
  DestroyWindow(dlg->Handle());
  EXPECT_EQ(1, recs[IDC_NOLINK].closes);
  EXPECT_EQ(1, recs[IDC_LINKED].closes);
}

TEST_F(DialogTest, PaintGivesObjectsToGroupBoxesEditsListsCombosAndFrames) {
  TModeless dlg(Res(IDD_AUTO), nullptr, nullptr);
  dlg.Run();
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());
  HWND wnd = dlg.Handle();
  // Gives null for a window that has no object attached, so it works for the items that are
  // expected to stay plain.
  auto object = [&](int id) { return TWin::GetWin(GetDlgItem(wnd, id)); };
  const struct {
    int id;
    const char* kind;  // null: the item gets no object
    std::function<bool(TWin*)> is;
  } rows[] = {
      {IDC_AUTOGROUP, "group box", [](TWin* w) { return dynamic_cast<TBGroup*>(w) != nullptr; }},
      {IDC_AUTOEDIT, "edit", [](TWin* w) { return dynamic_cast<TEdit*>(w) != nullptr; }},
      {IDC_AUTOLIST, "list box", [](TWin* w) { return dynamic_cast<TListBox*>(w) != nullptr; }},
      {IDC_AUTOCOMBO, "combo box", [](TWin* w) { return dynamic_cast<TComboBox*>(w) != nullptr; }},
      {IDC_AUTOGRAY, "gray frame", [](TWin* w) { return dynamic_cast<TGrayFrame*>(w) != nullptr; }},
      {IDC_AUTOETCHED, "etched frame",
       [](TWin* w) { return dynamic_cast<TEtchedFrame*>(w) != nullptr; }},
      {IDC_AUTOBUTTON, nullptr, nullptr},
      {IDC_AUTOLABEL, nullptr, nullptr},
  };
  // The objects are made while painting and not at the start, so code that runs before the first
  // paint cannot count on them.
  for (const auto& row : rows)
    EXPECT_EQ(nullptr, object(row.id)) << "item " << row.id << " before the first paint";
  ShowWindow(wnd, SW_SHOW);
  // Painting has to happen before this call returns; merely marking the window for repainting
  // would leave it to a message loop this test does not run.
  RedrawWindow(wnd, 0, 0, RDW_INVALIDATE | RDW_UPDATENOW);
  std::map<int, TWin*> made;
  for (const auto& row : rows) {
    TWin* w = object(row.id);
    made[row.id] = w;
    if (!row.kind) {
      EXPECT_EQ(nullptr, w) << "item " << row.id;
      continue;
    }
    ASSERT_NE(nullptr, w) << row.kind;
    EXPECT_TRUE(row.is(w)) << row.kind;
    EXPECT_TRUE(w->IsControl()) << row.kind;
    // Nobody else holds these objects, so they must delete themselves along with their windows.
    EXPECT_TRUE(w->IsAutoDelete()) << row.kind;
  }
  // A second paint keeps the objects it made.
  RedrawWindow(wnd, 0, 0, RDW_INVALIDATE | RDW_UPDATENOW);
  for (const auto& row : rows)
    EXPECT_EQ(made[row.id], object(row.id)) << "item " << row.id << " after a second paint";
}

TEST_F(DialogTest, SetDlgItemFileShortensToTheControlsWidth) {
  TModeless dlg(Res(IDD_PATH), nullptr, nullptr);
  dlg.Run();
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());
  HWND wnd = dlg.Handle();
  const char* longPath =
      "C:\\a very long folder name\\another very long folder name\\third\\report.txt";
  dlg.SetDlgItemFile(IDC_PATH, longPath);
  std::string shown = ItemText(wnd, IDC_PATH);
  EXPECT_NE(longPath, shown);
  EXPECT_NE(std::string::npos, shown.find("...")) << shown;
  // The folders are what gets cut: the last ten characters are exactly "report.txt". The shorter
  // path below fits and must come through unchanged, without dots.
  EXPECT_EQ("report.txt", shown.substr(shown.size() - 10)) << shown;

  dlg.SetDlgItemFile(IDC_PATH, "C:\\a.txt");
  EXPECT_EQ("C:\\a.txt", ItemText(wnd, IDC_PATH));
  dlg.SetDlgItemFile(IDC_PATH, "");
  EXPECT_EQ("", ItemText(wnd, IDC_PATH));
}

TEST_F(DialogTest, OneSystemCallHelpers) {
  TModeless dlg(Res(IDD_DATA), nullptr, nullptr);
  dlg.Run();
  ASSERT_NE(nullptr, dlg.Handle());
  Own(dlg.Handle());
  EXPECT_EQ(IDOK, dlg.DefaultID());
  dlg.DefaultID(IDCANCEL);
  EXPECT_EQ(IDCANCEL, dlg.DefaultID());
  dlg.EnableDlgItem(IDC_NAME, 0);
  EXPECT_FALSE(dlg.DlgItemEnabled(IDC_NAME));
  dlg.CheckDlgButton(IDC_FLAG, BST_CHECKED);
  EXPECT_EQ((UINT)BST_CHECKED, dlg.DlgButtonChecked(IDC_FLAG));
  dlg.SetDlgItemTextA(IDC_NAME, "text");
  char text[16] = "";
  dlg.GetDlgItemTextA(IDC_NAME, text, sizeof text);
  EXPECT_STREQ("text", text);
  TRect r(0, 0, 4, 8);
  dlg.MapRect(r);
  // The rectangle goes in as dialog units and comes back in pixels. The exact width depends on the
  // dialog's font, so the test asks only for a positive one.
  EXPECT_GT(r.right, 0);
  dlg.SetDlgButtonStyle(IDCANCEL, BS_DEFPUSHBUTTON, 0);
  EXPECT_EQ(BS_DEFPUSHBUTTON, ButtonType(dlg.Handle(), IDCANCEL));
  EXPECT_EQ(1, dlg.IsDialog());
  EXPECT_EQ(1, dlg.Scrolled(SB_LINEDOWN, -1, 0));
}

// --- GDI objects ---

TEST_F(DialogTest, GdiObjectsAreReleased) {
  std::string how;
  // One whole life of a dialog, passing through the places that make fonts, brushes and drawing
  // contexts. It reports failure as a result, because the ASSERT macros return without a value and
  // cannot stand in a function that returns bool.
  auto cycle = [&] {
    TModeless* dlg = new TModeless(Res(IDD_PROMPT), nullptr, nullptr);
    dlg->SetLocalPrompt();
    dlg->Run();
    HWND wnd = dlg->Handle();
    if (!wnd)
      return false;
    dlg->SetDlgItemFile(IDC_PROMPTED, "C:\\some folder\\another folder\\file name.txt");
    dlg->FocusDlgItem(IDC_PROMPTED);
    // Makes the dialog react to new system colours, where old colour objects have to be released
    // before new ones replace them.
    SendMessageA(wnd, WM_SYSCOLORCHANGE, 0, 0);
    ShowWindow(wnd, SW_SHOWNA);
    RedrawWindow(wnd, 0, 0, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DestroyWindow(wnd);
    // Handles what is still queued after the window has gone, so that late clean-up is finished
    // before the objects are counted.
    PumpPending();
    return true;
  };
  ASSERT_TRUE(cycle());  // what is made once and kept
  int before = CountGdiObjects(&how);
  // A negative count means that no counting method worked. Without this check two failed counts
  // would be equal and the test would pass without having measured anything.
  ASSERT_GE(before, 0) << "no way to count the GDI objects";
  // A leak of one object a cycle shows a hundredfold; each cycle costs a
  // dialog's life, slow on an emulated machine.
  const int cycles = 100;
  for (int i = 0; i < cycles; ++i)
    ASSERT_TRUE(cycle()) << "cycle " << i;
  int after = CountGdiObjects();
  EXPECT_EQ(before, after) << "counted with " << how;
  std::printf("GDI objects counted with %s: %d before, %d after %d cycles\n", how.c_str(),
              before, after, cycles);
}
