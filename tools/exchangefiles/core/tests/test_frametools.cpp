// The search dialog and the frame's tool and help commands: the search
// lists the tree below its look-in path, sorts by a clicked header (upper
// case first, a second click descending), refuses a path that names
// nothing and places its controls as it is resized; F3 starts at the
// selection's location; connect and release reach the exchange; "Tellarc
// Light" follows its command's flag; help asks for topic 1000; the
// channel's commands and Stop follow the channel.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mmlemu.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "xddlgsteps.h"
#include "xddoc.h"
#include "xdframe.h"
#include "xdframepeer.h"
#include "xdhint.h"
#include "xdlistview.h"
#include "xdres.h"
#include "xdsearch.h"
#include "xdtreeview.h"

namespace {

using xdtest::Click;
using xdtest::SetText;
using xdtest::Text;
using xdtest::TSteps;

// RAVIX, its hard drive, a volume with four files differing in case and
// an empty volume.
class TTree {
 public:
  // Eight objects hang below the root: RAVIX, HD, VOL1, its four files and VOL2. The row counts in
  // the tests follow from this shape: 8 for the whole tree, 6 below HD, 0 below VOL2. Adding an
  // object here changes them.
  TTree() : root("Ravix") {
    ravix = Add(&root, "RAVIX", kFsRavixNode);
    hd = Add(ravix, "HD", kFsHardDrive);
    vol1 = Add(hd, "VOL1", kFsVolume);
    // Only "Alpha" is a composite file, so its type text and icon show whether a row moved as a
    // whole when the list was sorted.
    for (const char* name : {"beta", "Alpha", "alpha", "Beta"})
      Add(vol1, name, std::string(name) == "Alpha" ? kFsCompositeFile : kFsSimpleFile);
    vol2 = Add(hd, "VOL2", kFsVolume);
  }
  // The new object is handed to its parent, and the pointer that comes back is what the tests
  // compare with. TTree itself deletes nothing.
  static CFsObject* Add(CFsObject* parent, const char* name, int type) {
    return parent->AddChildAtTail(new CFsObject(KqString(name), type, parent));
  }
  CExchangeObject root;
  CFsObject *ravix, *hd, *vol1, *vol2;
};

// Reads the texts from the top row down, so the result also shows the order the list stands in.
std::vector<std::string> Column(CListCtrl& list, int column) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.GetItemCount(); ++i) texts.push_back((const char*)list.GetItemText(i, column));
  return texts;
}

typedef std::vector<std::string> Texts;

// Sends the list the notification its header would send it on a mouse click. A header control's
// parent is the list view, so the message goes to the list's own window and not to the dialog.
void ClickHeader(CListCtrl& list, int column) {
  NMHEADERA click = {};
  click.hdr.hwndFrom = ListView_GetHeader(list.m_hWnd);
  click.hdr.code = HDN_ITEMCLICKA;
  click.iItem = column;
  SendMessageA(list.m_hWnd, WM_NOTIFY, 0, (LPARAM)&click);
}

// The application's name is repeated as the last argument of the DialogAnswerer in LookInPaths, so
// the two strings have to be changed together.
class SearchDialog : public ::testing::Test {
 protected:
  CWinApp app{"Xferdesk search test"};
  TTree tree;
};

TEST_F(SearchDialog, ListsTheTreeAndSortsByTheClickedHeader) {
  CSearchDlg dialog(&tree.root, KqString("\\RAVIX\\HD"), nullptr);
  CSortListCtrl& list = dialog.GetList();
  // The dialog is modal, so everything is checked in a step that runs while it is open. The step's
  // last act is to close the dialog. It posts that command, so the step can finish before the
  // command is handled.
  xdtest::RunModal(dialog, {[&] {
                              EXPECT_EQ("\\RAVIX\\HD", Text(dialog.m_hWnd, CSearchDlg::kLookIn));
                              EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog.m_hWnd, CSearchDlg::kUpdate)));
                              EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog.m_hWnd, CSearchDlg::kCopy)));
                              EXPECT_EQ(kFsTypeCount, list.IconCount());
                              EXPECT_EQ(3, list.ColumnCount());
                              SetText(dialog.m_hWnd, CSearchDlg::kLookIn, "\\RAVIX\\HD\\VOL1");
                              Click(dialog.m_hWnd, CSearchDlg::kSearch);
                              // The last added stands first until a column is sorted.
                              EXPECT_EQ((Texts{"Beta", "alpha", "Alpha", "beta"}), Column(list, 0));
                              // The second column holds the location, which is the path of the
                              // parent and not the file's own path.
                              EXPECT_EQ("\\RAVIX\\HD\\VOL1", Column(list, 1)[0]);
                              // In the unsorted order Beta, alpha, Alpha, beta the composite file
                              // is row 2. Its image index is the type constant itself.
                              EXPECT_EQ(kFsCompositeFile, list.GetItemImage(2));
                              // Capitals sort first because their character codes are lower: A and
                              // B are 65 and 66, a and b are 97 and 98.
                              ClickHeader(list, 0);
                              EXPECT_EQ((Texts{"Alpha", "Beta", "alpha", "beta"}), Column(list, 0));
                              EXPECT_EQ("Composite file", Column(list, 2)[0]) << "rows move whole";
                              EXPECT_EQ(kFsCompositeFile, list.GetItemImage(0));
                              ClickHeader(list, 0);
                              EXPECT_EQ((Texts{"beta", "alpha", "Beta", "Alpha"}), Column(list, 0));
                              // A click on another column starts ascending again although the
                              // first column was last sorted descending. "Composite file" comes
                              // before "Simple file", so the one composite row leads and row 3 is
                              // a simple file.
                              ClickHeader(list, 2);
                              EXPECT_EQ("Composite file", Column(list, 2)[0]);
                              EXPECT_EQ("Simple file", Column(list, 2)[3]);
                              // The whole tree when nothing is looked in.
                              SetText(dialog.m_hWnd, CSearchDlg::kLookIn, "");
                              // The count takes in RAVIX, HD, VOL1, its four files and VOL2, but
                              // not the root.
                              EXPECT_EQ(8, dialog.Search());
                              EXPECT_EQ(8, list.GetItemCount());
                              PostMessageA(dialog.m_hWnd, WM_COMMAND, CSearchDlg::kClose, 0);
                            }});
}

TEST_F(SearchDialog, LookInPaths) {
  // The object looked in is not listed itself: below HD stand VOL1, four files and VOL2, which
  // makes 6. The leading backslash may be left out, and a lone one means the whole tree. An empty
  // volume gives 0 rows, which is not an error. Names match without regard to case and by a part,
  // so "alp" finds Alpha and alpha. The wildcards ? and * work too: "VOL?" finds both volumes and
  // "b*" finds beta and Beta.
  const struct {
    const char* lookIn;
    const char* named;
    int rows;  // -1: "No good path"
  } cases[] = {
      {"\\RAVIX\\HD", "", 6},
      {"RAVIX\\HD", "", 6},
      {"\\RAVIX\\HD\\VOL2", "", 0},
      {"\\RAVIX\\NONE", "", -1},
      {"NONE", "", -1},
      {"\\", "", 8},
      {"", "alp", 2},
      {"", "VOL?", 2},
      {"", "b*", 2},
      {"\\RAVIX\\HD\\VOL1", "gamma", 0},
  };
  CSearchDlg dialog(&tree.root, KqString(""), nullptr);
  xdtest::RunModal(dialog, {[&] {
                              // One dialog serves all the cases, so each search has to replace the
                              // rows of the one before. The 8 rows for "\" followed by 2 for "alp"
                              // would show leftovers.
                              for (const auto& c : cases) {
                                SetText(dialog.m_hWnd, CSearchDlg::kLookIn, c.lookIn);
                                SetText(dialog.m_hWnd, CSearchDlg::kNamed, c.named);
                                // The answerer has to exist before the search starts, because a
                                // message box holds up Search until it is answered. A fresh one
                                // for each case keeps the boxes of different cases apart.
                                DialogAnswerer answerer({}, IDOK, "Xferdesk search test");
                                EXPECT_EQ(c.rows, dialog.Search()) << c.lookIn << " " << c.named;
                                // A refused path answers -1 but leaves an empty list, so -1 is
                                // compared as 0 rows here.
                                EXPECT_EQ(c.rows < 0 ? 0 : c.rows, dialog.GetList().GetItemCount()) << c.lookIn;
                                Texts boxes = answerer.Texts();
                                if (c.rows < 0) {
                                  ASSERT_EQ(1u, boxes.size()) << c.lookIn << ": " << boxes[0] << " / " << boxes[1];
                                  EXPECT_NE(std::string::npos, boxes[0].find(CSearchDlg::kNoGoodPath)) << boxes[0];
                                } else {
                                  EXPECT_TRUE(boxes.empty()) << c.lookIn;
                                }
                              }
                              // The frame's close command ends it too.
                              PostMessageA(dialog.m_hWnd, WM_COMMAND, CSearchDlg::kCloseCommand, 0);
                            }});
  EXPECT_FALSE(IsWindow(dialog.m_hWnd));
}

TEST_F(SearchDialog, ResizingPlacesTheControls) {
  CSearchDlg dialog(&tree.root, KqString(""), nullptr);
  xdtest::RunModal(dialog, {[&] {
                              HWND d = dialog.m_hWnd;
                              // The two sizes take the two branches of the list's height check
                              // below: the first leaves a client area taller than 200, the second
                              // cannot. The tall one comes first, so the short one has a stretched
                              // list whose bottom must stay.
                              const struct {
                                int width, height;
                              } sizes[] = {{700, 500}, {450, 180}};
                              for (const auto& s : sizes) {
                                // Taken before the resize, as the short case compares the list's
                                // bottom with where it stood under the previous size.
                                const RECT before = DlgItemClientRect(d, CSearchDlg::kList);
                                SetWindowPos(d, nullptr, 0, 0, s.width, s.height, SWP_NOMOVE | SWP_NOZORDER);
                                RECT client;
                                GetClientRect(d, &client);
                                const int cx = client.right, cy = client.bottom;
                                // The buttons keep a width of 80 and a margin of 10 at the right
                                // edge: with a client width of 600 they reach from 510 to 590.
                                for (int id : {(int)CSearchDlg::kSearch, (int)CSearchDlg::kClose}) {
                                  RECT r = DlgItemClientRect(d, id);
                                  EXPECT_EQ(cx - 90, r.left) << id;
                                  EXPECT_EQ(cx - 10, r.right) << id;
                                }
                                // The edit fields stretch with the dialog and end 10 short of the
                                // buttons, whose left edge is at cx - 90.
                                for (int id : {(int)CSearchDlg::kNamed, (int)CSearchDlg::kLookIn})
                                  EXPECT_EQ(cx - 100, DlgItemClientRect(d, id).right) << id;
                                RECT list = DlgItemClientRect(d, CSearchDlg::kList);
                                EXPECT_EQ(cx - 10, list.right);
                                // Above a client height of 200 the list reaches down to a margin
                                // of 10. At or below that height only its width follows the
                                // dialog.
                                if (cy > 200) EXPECT_EQ(cy - 10, list.bottom);
                                else EXPECT_EQ(before.bottom, list.bottom) << "kept where it was";
                              }
                              Click(d, CSearchDlg::kClose);
                            }});
}

// The enabling a command would get.
class TState : public CCmdUI {
 public:
  explicit TState(UINT id) { m_nID = id; }
  // Only records the answer, so asking for a command's state changes no menu item or button.
  void Enable(BOOL on) override { enabled = on != FALSE; }
  bool enabled = false;
};

// Asks the frame through the usual command update. TRUE makes DoUpdate disable a command that has
// no handler, so such a command reads as disabled here.
bool Enabled(CMainFrame* frame, UINT id) {
  TState state(id);
  state.DoUpdate(frame, TRUE);
  return state.enabled;
}

// This is the current directory at the time of the call, with a backslash added so that a file
// name can be appended directly.
std::string ProgramFolder() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return std::string(cwd) + "\\";
}

TMmlIoFile IoFile(const char* name, const char* fileClass) {
  TMmlIoFile file;
  file.name = name;
  file.fileClass = fileClass;
  file.spg = 0;
  file.device.clear();
  return file;
}

// The program's frame with its tree and a list beside it, the channel
// open on the emulator; Ravix, SPG_0, its hard drive and VOL1 read.
class FrameTools : public ::testing::Test {
 protected:
  // These three files are the ones the tests later find in VOL1 as A, B and C. Renaming one here
  // breaks the lookups and row selections made by name.
  FrameTools()
      : on("Xferdesk frame tools test",
           xdtest::IoGroupOptions({IoFile("A", "SPL"), IoFile("B", "SPL"), IoFile("C", "CMP")})) {}
  void SetUp() override {
    on.Open("xdframetools-exchange.chn");
    // A fatal assertion inside Open leaves only Open, so the failure has to be checked here before
    // the frame is used.
    ASSERT_FALSE(HasFatalFailure());
    frame = on.frame;
    session = dynamic_cast<CMMLChannelSession*>(&frame->GetSession());
    ASSERT_NE(nullptr, session);
    session->SetModelFolder(ProgramFolder().c_str());
    tree = dynamic_cast<CXDTreeView*>(frame->GetActiveView());
    ASSERT_NE(nullptr, tree);
    list = new CXDListView;
    RECT area = {0, 0, 400, 300};
    ASSERT_TRUE(list->CreateView(frame, 0xE901, area));
    on.doc->AddView(list);
    frame->SetPanes(tree, list);
    // The levels are read from the top down, because FindChild can only find what its parent's
    // Refresh has brought in: first the group, then HD-1, then VOL1 with its files.
    CFsObject* ravix = on.doc->GetRoot()->GetChildAt(0);
    CFsObject* spg0 = ravix->GetChildAt(0);
    ASSERT_EQ(0, spg0->Refresh().Code());
    hd = spg0->FindChild("HD-1");
    ASSERT_NE(nullptr, hd);
    ASSERT_EQ(0, hd->Refresh().Code());
    vol1 = hd->FindChild("VOL1");
    ASSERT_NE(nullptr, vol1);
    ASSERT_EQ(0, vol1->Refresh().Code());
    // Sent after the last read, so that the tree has nodes for the objects just read. Node looks
    // them up there.
    SendUpdateHint(on.doc, nullptr, ravix, HINT_RESYNC);
  }
  CTreeCtrl& Tree() { return tree->GetTreeCtrl(); }
  // Walks the tree in display order without recursion and answers null when no node stands for the
  // object.
  HTREEITEM Node(CFsObject* object) {
    for (HTREEITEM node = Tree().GetRootItem(); node;) {
      if (tree->NodeObject(node) == object) return node;
      HTREEITEM next = Tree().GetChildItem(node);
      // Without a child the walk goes to the next sibling, or to that of the nearest ancestor that
      // has one. Climbing past the top leaves next null, which ends the outer loop.
      for (HTREEITEM at = node; !next && at; at = Tree().GetParentItem(at)) next = Tree().GetNextSiblingItem(at);
      node = next;
    }
    return nullptr;
  }
  // Sets or clears each row, so nothing stays selected from an earlier call. Names must match the
  // first column exactly, and a name that is not listed selects nothing. The local "on" hides the
  // fixture's member of the same name.
  void SelectRows(const Texts& names) {
    CListCtrl& rows = list->GetListCtrl();
    for (int i = 0; i < rows.GetItemCount(); ++i) {
      bool on = false;
      for (const std::string& name : names) on = on || name == (const char*)rows.GetItemText(i, 0);
      rows.SetItemState(i, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  }

  // Declared first, so it is built before the pointers below and destroyed after them. They are
  // borrowed from the frame and its document, and the fixture deletes none of them.
  xdtest::TFrameOnEmulator on;
  CMainFrame* frame = nullptr;
  CMMLChannelSession* session = nullptr;
  CXDTreeView* tree = nullptr;
  CXDListView* list = nullptr;
  CFsObject *hd = nullptr, *vol1 = nullptr;
};

TEST_F(FrameTools, SearchStartsAtTheSelectionsLocation) {
  // A volume in the tree: its drive.
  frame->SetActiveView(tree);
  ASSERT_TRUE(Tree().SelectItem(Node(vol1)));
  ASSERT_EQ(vol1, frame->GetSingleSelection());
  EXPECT_STREQ(hd->GetFullPath().Text(), frame->SearchStartText().Text());
  // A file in the list: the location of its volume.
  SendUpdateHint(on.doc, nullptr, vol1, HINT_SHOW_CONTENTS);
  // The tree still has VOL1 selected. That A is the answer below shows that the active view
  // decides which selection counts.
  frame->SetActiveView(list);
  SelectRows({"A"});
  ASSERT_EQ(vol1->FindChild("A"), frame->GetSingleSelection());
  EXPECT_STREQ(hd->GetFullPath().Text(), frame->SearchStartText().Text());
  // Two files: nowhere in particular.
  SelectRows({"A", "B"});
  EXPECT_STREQ("", frame->SearchStartText().Text());

  // F3 shows the start text and searches the document's tree from there.
  SelectRows({"A"});
  std::string lookIn;
  std::vector<std::string> names;
  // Set up before the command is sent, because SendMessage does not return until the search dialog
  // has closed. The frame makes this dialog itself, so the step finds it by its caption and works
  // on its window handles.
  TSteps steps([] { return xdtest::FindDialog("Search"); },
               {[&] {
                 HWND d = xdtest::FindDialog("Search");
                 lookIn = Text(d, CSearchDlg::kLookIn);
                 Click(d, CSearchDlg::kSearch);
                 CListCtrl rows;
                 rows.m_hWnd = GetDlgItem(d, CSearchDlg::kList);
                 names = Column(rows, 0);
                 // The list control belongs to the dialog. Clearing the handle keeps the
                 // destructor of this borrowed wrapper from destroying the window.
                 rows.m_hWnd = nullptr;
                 PostMessageA(d, WM_COMMAND, CSearchDlg::kCloseCommand, 0);
               }});
  frame->SendMessage(WM_COMMAND, ID_EDIT_SEARCH);
  EXPECT_EQ(1u, steps.Run());
  EXPECT_EQ(hd->GetFullPath().Text(), lookIn);
  // VOL1 and its three files, at the least.
  EXPECT_GE(names.size(), 4u);
  for (const char* name : {"VOL1", "A", "B", "C"})
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), name)) << name;
}

// With "Update" checked (hidden, so only a program sets it) each object
// whose kind refreshes is read again before its rows; unchecked, nothing
// is sent.
TEST_F(FrameTools, UpdateReadsAgainBeforeListing) {
  // Unlike the SearchDialog tests, this one passes the frame and searches the document's own tree,
  // whose objects are read over the channel.
  CSearchDlg dialog(on.doc->GetRoot(), hd->GetFullPath(), frame);
  size_t unchecked = 0, checked = 0;
  int rows = 0;
  xdtest::RunModal(dialog, {[&] {
                              // Sent only grows, so the difference in its size around a search
                              // counts what that search sent.
                              size_t before = on.Sent().size();
                              rows = dialog.Search();
                              unchecked = on.Sent().size() - before;
                              CheckDlgButton(dialog.m_hWnd, CSearchDlg::kUpdate, BST_CHECKED);
                              before = on.Sent().size();
                              EXPECT_EQ(rows, dialog.Search()) << "the same objects";
                              checked = on.Sent().size() - before;
                              Click(dialog.m_hWnd, CSearchDlg::kClose);
                            }});
  EXPECT_GE(rows, 4);
  EXPECT_EQ(0u, unchecked);
  EXPECT_GT(checked, 0u) << "the drive and its volumes read again";
}

TEST_F(FrameTools, ConnectAndReleaseReachTheExchange) {
  EXPECT_TRUE(Enabled(frame, ID_COMM_CONNECT));
  EXPECT_TRUE(Enabled(frame, ID_COMM_RELEASE));
  EXPECT_TRUE(Enabled(frame, ID_PREFS_CHANNEL));
  EXPECT_TRUE(Enabled(frame, ID_COMM_SEND_END));
  frame->SendMessage(WM_COMMAND, ID_COMM_RELEASE);
  // The key goes out over the channel, so the emulator is given up to 20 seconds to see it.
  EXPECT_TRUE(on.emulator.WaitFor(
      [&] { return on.emulator.Client(1).controlKeys.find('\x04') != std::string::npos; }, 20000))
      << "the release key";
  // Noted before the command is sent, so that only data arriving afterwards can end the wait.
  size_t before = on.emulator.Client(1).data.size();
  frame->SendMessage(WM_COMMAND, ID_COMM_CONNECT);
  EXPECT_TRUE(on.emulator.WaitFor([&] { return on.emulator.Client(1).data.size() > before; }, 20000))
      << "the connect's line";
  // Stop only while an operation runs.
  EXPECT_FALSE(Enabled(frame, ID_STOP_OPERATION));
  // An operation is only marked as running here. It has to be ended again before the channel is
  // closed below.
  ASSERT_TRUE(session->BeginOperation());
  EXPECT_TRUE(Enabled(frame, ID_STOP_OPERATION));
  session->EndOperation();
  // Without a channel none of them, and connect answers 4.
  ASSERT_EQ(0, session->CloseChannel().Code());
  for (UINT id : {ID_COMM_CONNECT, ID_COMM_RELEASE, ID_PREFS_CHANNEL, ID_COMM_SEND_END, ID_STOP_OPERATION})
    EXPECT_FALSE(Enabled(frame, id)) << id;
  // Called directly, since the commands are disabled by now and the answer code itself is wanted.
  EXPECT_EQ(4, frame->Connect().Code());
  EXPECT_EQ(4, frame->Release().Code());
}

TEST_F(FrameTools, TellarcLightFollowsItsCommandsFlag) {
  frame->SendMessage(WM_COMMAND, ID_VIEW_COMMANDWND);
  // Kept to show later that the same window is hidden and shown again instead of being made anew.
  CCommandWnd* light = frame->GetCommandWnd();
  ASSERT_NE(nullptr, light);
  ASSERT_TRUE(IsWindow(light->m_hWnd));
  EXPECT_TRUE(IsWindowVisible(light->m_hWnd));
  EXPECT_TRUE(frame->CommandWndShown());
  char caption[64] = "";
  GetWindowTextA(light->m_hWnd, caption, sizeof caption);
  EXPECT_STREQ("Tellarc Light", caption);
  // Closed by its own means: the flag stays, so the next use hides it
  // once more and the one after shows it.
  light->SendMessage(WM_COMMAND, IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(light->m_hWnd));
  frame->SendMessage(WM_COMMAND, ID_VIEW_COMMANDWND);
  EXPECT_FALSE(IsWindowVisible(light->m_hWnd));
  EXPECT_FALSE(frame->CommandWndShown());
  frame->SendMessage(WM_COMMAND, ID_VIEW_COMMANDWND);
  EXPECT_TRUE(IsWindowVisible(light->m_hWnd));
  EXPECT_EQ(light, frame->GetCommandWnd()) << "made once";
  frame->SendMessage(WM_COMMAND, ID_VIEW_COMMANDWND);
  EXPECT_FALSE(IsWindowVisible(light->m_hWnd));
}

// EnumWindows also visits the windows of other programs, so both the process and the window class
// must match before anything is closed. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CloseNotice(HWND wnd, LPARAM) {
  char kind[64] = "";
  GetClassNameA(wnd, kind, sizeof kind);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid == GetCurrentProcessId() && !strcmp(kind, PX_HELPNOTICE_CLASS)) PostMessageA(wnd, WM_CLOSE, 0, 0);
  return TRUE;
}

TEST_F(FrameTools, HelpAsksForTopic1000) {
  // Zeroed first and read without checking the answer, as no help may have been asked for yet. The
  // test needs only the count to grow by one.
  TPxHelpRequest before = {};
  PxLastHelp(&before);
  frame->SendMessage(WM_COMMAND, ID_HELP_INDEX);
  TPxHelpRequest after = {};
  ASSERT_TRUE(PxLastHelp(&after));
  EXPECT_EQ(before.count + 1, after.count);
  EXPECT_EQ((UINT)HELP_CONTEXT, after.command);
  EXPECT_EQ(1000u, after.data);
  // The request leaves a notice window open. The close is only posted to it, so the loop below has
  // to dispatch the waiting messages before the test ends.
  EnumWindows(CloseNotice, 0);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST_F(FrameTools, GeneralPreferencesRunsThePreferences) {
  // Must stand ready before the command, which returns only once the preferences are closed.
  // Cancelling ends them, and exactly one box must have been seen.
  DialogAnswerer answerer({}, IDCANCEL);
  frame->SendMessage(WM_COMMAND, ID_PREFS_GENERAL);
  std::vector<DialogAnswerer::Seen> seen = answerer.SeenBoxes();
  ASSERT_EQ(1u, seen.size());
}

}  // namespace
