// The tree and list panes and the frame's targets and command enabling,
// over the objects of the exchange emulator's I/O group read through a
// real channel: the kinds' tables; the tree's re-sync that keeps what did
// not change, the rebuild of one level, composite files paired by rank and
// the selection of an object the tree does not show; the list's columns
// as the objects know their values, its targets and its saved sort.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_program.h"
#include "xddoc.h"
#include "xdframe.h"
#include "xdhint.h"
#include "xdlistview.h"
#include "xdnodes.h"
#include "xdres.h"
#include "xdselect.h"
#include "xdtreeview.h"

namespace {

// The kinds' command masks, spelled out from the command table.
TEST(Kinds, CapabilitiesPcFilesAndCopies) {
  const struct {
    int kind;
    unsigned mask;
  } kinds[] = {
      {kFsVolume, 0x2000402},         {kFsCompositeFile, 0x1E004D3}, {kFsSimpleFile, 0xE00603},
      {kFsSwitch, 0x2},               {kFsDeviceFile, 0x401},       {kFsExternalFile, 0x200403},
      {kFsSpgNode, 0x402},            {kFsSubfile, 0x2006C3},       {kFsHardDrive, 0x402},
      {kFsFlexibleDrive, 0x23C02},    {kFsOpticalDrive, 0x23C02},   {kFsMagneticTape, 0x21C02},
      {kFsRavixNode, 0x402},          {kFsGenerationFile, 0x200403}, {kFsExternalGenerationFile, 0x200403},
      {-1, 0},                        {kFsTypeCount, 0},
  };
  for (const auto& k : kinds) EXPECT_EQ(k.mask, KindCapabilities(k.kind)) << "kind " << k.kind;
  for (int kind = -1; kind <= kFsTypeCount; ++kind)
    EXPECT_EQ(kind == kFsVolume || kind == kFsCompositeFile, KindAcceptsPcFiles(kind)) << kind;

  const int S = kFsSimpleFile, E = kFsExternalFile, U = kFsSubfile, G = kFsGenerationFile, C = kFsCompositeFile;
  const struct {
    int target;
    std::vector<int> sources;
  } copies[] = {
      {kFsVolume, {E}},          {C, {C, S, E, U, G}},      {S, {S, E, U, G}},   {U, {S, E, U, G}},
      {kFsFlexibleDrive, {S, E, U}}, {kFsOpticalDrive, {S, E, U}}, {kFsMagneticTape, {S, E, U}}, {G, {S, E, U, G}},
      {kFsSwitch, {}},           {kFsHardDrive, {}},        {kFsExternalGenerationFile, {}}, {E, {}},
  };
  for (const auto& c : copies)
    for (int source = -1; source <= kFsTypeCount; ++source) {
      bool allowed = false;
      for (int s : c.sources) allowed = allowed || s == source;
      EXPECT_EQ(allowed, CopyMatrix(c.target, source)) << c.target << " <- " << source;
    }
  EXPECT_FALSE(CopyMatrix(-1, S));
  EXPECT_FALSE(CopyMatrix(kFsTypeCount, S));
}

// Ticks between scroll steps near the edges of a tree from 100 to 300:
// faster further out, at most one a tick.
TEST(TreeAutoScroll, PeriodsByDistance) {
  const struct {
    int y, period;
  } cases[] = {{200, 0}, {110, 0}, {109, -6}, {91, -6}, {90, -5}, {30, -2}, {0, -1}, {-200, -1},
               {290, 0}, {291, 6},  {310, 5},  {350, 3}, {500, 1}};
  for (const auto& c : cases) EXPECT_EQ(c.period, CXDTreeView::AutoScrollPeriod(c.y, 100, 300)) << c.y;
}

TMmlIoFile File(const char* name, const char* fileClass) {
  TMmlIoFile file;
  file.name = name;
  file.fileClass = fileClass;
  file.spg = 0;
  file.device.clear();
  return file;
}

TMmlIoDrive Drive(const char* node, const char* io, const char* deviceFile) {
  TMmlIoDrive drive;
  drive.spg = 0;
  drive.node = node;
  drive.io = io;
  drive.deviceFile = deviceFile;
  drive.loaded = true;
  return drive;
}

// The volumes print files and composite files mixed; SPG 0 has a
// flexible drive beside its hard drive.
TMmlEmulatorOptions IoGroup() {
  TMmlEmulatorOptions options;
  options.prompt = "\x03<";
  options.ioGroup.on = true;
  options.ioGroup.volumes = {"VOL1", "VOL3"};
  options.ioGroup.files = {File("A", "SPL"), File("C", "CMP"), File("B", "SPL"), File("D", "CMP")};
  options.ioGroup.drives = {Drive("A", "FD-1", "FDF")};
  return options;
}

std::string ProgramFolder() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return std::string(cwd) + "\\";
}

// The enabling a command would get.
class TState : public CCmdUI {
 public:
  void Enable(BOOL on) override { enabled = on != FALSE; }
  bool enabled = false;
};

class TUpdates : public CObjectUpdater {
 public:
  COpResult UpdateObject(CFsObject* object, const char* title) override {
    asked.push_back(std::string(object->GetWholeName().Text()) + ": " + title);
    return COpResult(0);
  }
  std::vector<std::string> asked;
};

// The program's frame, document and tree view from the template, a list
// view beside the tree, the channel open to the emulator; Ravix, SPG_0,
// its hard drive and flexible drive, and the volumes read.
class Views : public ::testing::Test {
 protected:
  Views() : emulator(IoGroup()) {}
  void SetUp() override {
    CMainFrame::s_showSplash = FALSE;
    ASSERT_NE(0, port = emulator.Start());
    const std::string channelFile = BesideTest("xdviews-exchange.chn");
    ASSERT_TRUE(WriteMmlChannelFile(channelFile, "EXCH1", port, 0, 1));
    ASSERT_TRUE(AfxOleInit());
    app.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, WfNew<CXferdeskDoc, CDocument>,
                                              WfNew<CMainFrame, CFrameWnd>, WfNew<CXDTreeView, CView>));
    CSingleDocTemplate* docs = static_cast<CSingleDocTemplate*>(app.GetDocTemplate(0));
    ASSERT_NE(nullptr, docs->OpenDocumentFile(nullptr));
    doc = static_cast<CXferdeskDoc*>(docs->GetOnlyDocument());
    frame = dynamic_cast<CMainFrame*>(docs->GetFrame());
    ASSERT_NE(nullptr, frame);
    tree = dynamic_cast<CXDTreeView*>(frame->GetActiveView());
    ASSERT_NE(nullptr, tree);
    session = dynamic_cast<CMMLChannelSession*>(&frame->GetSession());
    ASSERT_NE(nullptr, session);
    session->SetModelFolder(ProgramFolder().c_str());
    ASSERT_TRUE(frame->OpenChannelFile(channelFile.c_str()));
    list = new CXDListView;
    RECT area = {0, 0, 400, 300};
    ASSERT_TRUE(list->CreateView(frame, 0xE901, area));
    doc->AddView(list);
    frame->SetPanes(tree, list);
    frame->SetObjectUpdater(&updates);

    ravix = doc->GetRoot()->GetChildAt(0);
    spg0 = ravix->GetChildAt(0);
    Read(spg0);
    hd = spg0->FindChild("HD-1");
    Read(hd);
    vol1 = hd->FindChild("VOL1");
    Read(vol1);
    Hint(ravix, HINT_RESYNC);
  }
  void TearDown() override {
    if (frame) {
      frame->SetObjectUpdater(nullptr);
      HWND window = frame->m_hWnd;
      SendMessageA(window, WM_CLOSE, 0, 0);
    }
    AfxOleTerm();
    emulator.Stop();
    CMainFrame::s_showSplash = TRUE;
  }
  void Read(CFsObject* object) {
    ASSERT_NE(nullptr, object);
    COpResult result = object->Refresh();
    ASSERT_EQ(0, result.Code()) << object->GetWholeName().Text() << ": " << result.CStr();
  }
  void Hint(CFsObject* object, int type, CView* sender = nullptr) {
    SendUpdateHint(doc, sender, object, type);
  }
  CTreeCtrl& Tree() { return tree->GetTreeCtrl(); }
  HTREEITEM Node(CFsObject* object) {
    for (HTREEITEM node = Tree().GetRootItem(); node;) {
      if (tree->NodeObject(node) == object) return node;
      HTREEITEM next = Tree().GetChildItem(node);
      for (HTREEITEM at = node; !next && at; at = Tree().GetParentItem(at)) next = Tree().GetNextSiblingItem(at);
      node = next;
    }
    return nullptr;
  }
  std::vector<std::string> NodeNames(HTREEITEM parent) {
    std::vector<std::string> names;
    for (HTREEITEM node = parent ? Tree().GetChildItem(parent) : Tree().GetRootItem(); node;
         node = Tree().GetNextSiblingItem(node))
      names.push_back((const char*)Tree().GetItemText(node));
    return names;
  }
  // A mark that only a node left in place keeps.
  void Mark(HTREEITEM node) { Tree().SetItemState(node, TVIS_BOLD, TVIS_BOLD); }
  bool Marked(HTREEITEM node) { return node && (Tree().GetItemState(node, TVIS_BOLD) & TVIS_BOLD); }
  std::vector<std::string> Header() {
    std::vector<std::string> titles;
    CListCtrl& rows = list->GetListCtrl();
    for (int i = 0; i < rows.GetColumnCount(); ++i) {
      char text[64] = "";
      LVCOLUMNA column = {};
      column.mask = LVCF_TEXT;
      column.pszText = text;
      column.cchTextMax = sizeof text;
      rows.SendMessage(LVM_GETCOLUMNA, i, (LPARAM)&column);
      titles.push_back(text);
    }
    return titles;
  }
  std::vector<std::string> Rows(int column = 0) {
    std::vector<std::string> texts;
    CListCtrl& rows = list->GetListCtrl();
    for (int i = 0; i < rows.GetItemCount(); ++i) texts.push_back((const char*)rows.GetItemText(i, column));
    return texts;
  }
  void SelectRows(const std::vector<std::string>& names) {
    CListCtrl& rows = list->GetListCtrl();
    for (int i = 0; i < rows.GetItemCount(); ++i) {
      bool on = false;
      for (const std::string& name : names) on = on || name == (const char*)rows.GetItemText(i, 0);
      rows.SetItemState(i, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  }

  CWinApp app{"Xferdesk views test"};
  TMmlEmulator emulator;
  int port = 0;
  CXferdeskDoc* doc = nullptr;
  CMainFrame* frame = nullptr;
  CMMLChannelSession* session = nullptr;
  CXDTreeView* tree = nullptr;
  CXDListView* list = nullptr;
  TUpdates updates;
  CFsObject *ravix = nullptr, *spg0 = nullptr, *hd = nullptr, *vol1 = nullptr;
};

TEST_F(Views, TreeShowsContainersOnly) {
  EXPECT_EQ(std::vector<std::string>({"RAVIX"}), NodeNames(nullptr));
  EXPECT_EQ(std::vector<std::string>({"SPG_0"}), NodeNames(Node(ravix)));
  EXPECT_EQ(std::vector<std::string>({"HD-1", "FD-1 (A)"}), NodeNames(Node(spg0)));
  // Printed VOL1, VOL3; files A, C, B, D: the composite files alone show.
  ASSERT_EQ(2u, NodeNames(Node(hd)).size());
  EXPECT_EQ(std::vector<std::string>({"D", "C"}), NodeNames(Node(vol1)));
  int image = -1, selected = -1;
  ASSERT_TRUE(Tree().GetItemImage(Node(hd), image, selected));
  EXPECT_EQ(2 * kFsHardDrive, image);
  EXPECT_EQ(2 * kFsHardDrive + 1, selected);
  // Two icons of every kind, each from the program's resources.
  EXPECT_EQ(30, ImageList_GetImageCount(TreeView_GetImageList(Tree().m_hWnd, TVSIL_NORMAL)));
  for (UINT icon : {132, 133, 134, 138, 139, 150, 153, 155, 157, 160, 161, 165, 167, 180, 185, 198, 206}) {
    HANDLE loaded = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(icon), IMAGE_ICON, 16, 16, 0);
    EXPECT_NE(nullptr, loaded) << icon;
    if (loaded) DestroyIcon((HICON)loaded);
  }
  // Nothing but containers: a volume of simple files only has no nodes.
  EXPECT_FALSE(KindHasNode(kFsSimpleFile));
  EXPECT_TRUE(KindHasNode(kFsCompositeFile));
}

// Read again, nothing changed: the nodes stay, expanded and selected as
// they were; the composite files are paired by their rank among the shown
// children, not by their place among all files.
TEST_F(Views, ResyncKeepsWhatDidNotChange) {
  HTREEITEM hdNode = Node(hd), d = Node(vol1->FindChild("D")), c = Node(vol1->FindChild("C"));
  ASSERT_TRUE(d && c);
  Tree().Expand(Node(spg0), TVE_EXPAND);
  Tree().Expand(hdNode, TVE_EXPAND);
  Tree().SelectItem(Node(vol1));
  Mark(d);
  Mark(c);
  Mark(Node(spg0->FindChild("FD-1 (A)")));
  Read(hd);
  Read(vol1);
  Read(spg0);
  Hint(ravix, HINT_RESYNC);
  EXPECT_EQ(hdNode, Node(hd));
  EXPECT_TRUE(Marked(Node(vol1->FindChild("D"))));
  EXPECT_TRUE(Marked(Node(vol1->FindChild("C"))));
  EXPECT_TRUE(Marked(Node(spg0->FindChild("FD-1 (A)"))));
  EXPECT_TRUE(Tree().GetItemState(hdNode, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(vol1, tree->GetCurrentObject());
  std::vector<CFsObject*> targets;
  EXPECT_EQ(1, tree->GetTargets(targets));
  EXPECT_EQ(vol1, targets[0]);
}

// A new volume among the hard drive's: its children are made again, the
// rest stays.
TEST_F(Views, NewVolumeRebuildsOnlyItsParentsChildren) {
  HTREEITEM hdNode = Node(hd);
  Mark(Node(vol1));
  Mark(Node(vol1->FindChild("C")));
  Mark(Node(spg0->FindChild("FD-1 (A)")));
  Mark(hdNode);
  ASSERT_NE(nullptr, hd->AddChildAtHead(new CVolume(hd, "VOL2")));
  ASSERT_EQ(3, hd->GetChildCount());
  Hint(hd, HINT_RESYNC_TREE);
  EXPECT_EQ(hdNode, Node(hd));
  EXPECT_TRUE(Marked(hdNode));
  EXPECT_TRUE(Marked(Node(spg0->FindChild("FD-1 (A)"))));
  EXPECT_EQ(3u, NodeNames(hdNode).size());
  EXPECT_FALSE(Marked(Node(vol1)));
  EXPECT_FALSE(Marked(Node(vol1->FindChild("C"))));
  EXPECT_EQ(std::vector<std::string>({"D", "C"}), NodeNames(Node(vol1)));
}

// HINT_SELECT selects the object's node; for an object without one it
// clears the selection after one pass; the list shows the contents.
TEST_F(Views, SelectHint) {
  Hint(vol1, HINT_SELECT);
  EXPECT_EQ(Node(vol1), Tree().GetSelectedItem());
  EXPECT_EQ(vol1, tree->FindNode(vol1) ? tree->NodeObject(tree->FindNode(vol1)) : nullptr);
  // From the selection on, wrapping to the first node.
  EXPECT_EQ(Node(ravix), tree->FindNode(ravix));
  CFsObject* simple = vol1->FindChild("A");
  EXPECT_EQ(nullptr, tree->FindNode(simple));
  Hint(simple, HINT_SELECT);
  EXPECT_EQ(nullptr, Tree().GetSelectedItem());
  EXPECT_EQ(nullptr, tree->GetCurrentObject());
  std::vector<CFsObject*> targets;
  EXPECT_EQ(0, tree->GetTargets(targets));
  // Up one level.
  Tree().SelectItem(Node(vol1));
  EXPECT_TRUE(tree->SelectedHasParent());
  EXPECT_TRUE(tree->SelectParent());
  EXPECT_EQ(Node(hd), Tree().GetSelectedItem());
  Tree().SelectItem(Node(ravix));
  EXPECT_FALSE(tree->SelectedHasParent());
  EXPECT_FALSE(tree->SelectParent());
  // The context menu opens on a node's label, not on empty space below
  // the nodes; from the keyboard at the selected label's centre.
  RECT label;
  ASSERT_TRUE(Tree().GetItemRect(Node(ravix), &label, TRUE));
  POINT onLabel = {label.left + 2, (label.top + label.bottom) / 2}, below = {label.left + 2, 280};
  EXPECT_EQ(Node(ravix), tree->ContextMenuNode(onLabel));
  EXPECT_EQ(nullptr, tree->ContextMenuNode(below));
  POINT key;
  ASSERT_TRUE(tree->KeyboardMenuPoint(key));
  EXPECT_EQ((label.left + label.right) / 2, key.x);
  EXPECT_EQ((label.top + label.bottom) / 2, key.y);
  // No object: every node goes.
  tree->OnUpdate(nullptr, 0, nullptr);
  EXPECT_EQ(0u, Tree().GetCount());
}

// The list: only "Name" and "Type" until a file's attributes are read,
// then the attribute columns for every row, empty for those not read.
TEST_F(Views, ListColumnsFollowWhatIsKnown) {
  Hint(vol1, HINT_SHOW_CONTENTS);
  EXPECT_EQ(std::vector<std::string>({"Name", "Type"}), Header());
  EXPECT_EQ(std::vector<std::string>({"A", "B", "C", "D"}), Rows());
  Read(vol1->FindChild("A"));
  Hint(vol1, HINT_SHOW_CONTENTS);
  EXPECT_EQ(std::vector<std::string>({"Name", "Type", "Size", "RLength", "Blk", "Exp", "File type", "NFields",
                                      "NUsers", "NKeys"}),
            Header());
  std::vector<std::string> sizes = Rows(2);
  ASSERT_EQ(4u, sizes.size());
  EXPECT_NE("", sizes[0]) << "A was read";
  EXPECT_EQ(std::vector<std::string>({"", "", ""}), std::vector<std::string>(sizes.begin() + 1, sizes.end()));

  // "IO" and "Node" with an external drive among the rows only.
  Hint(spg0, HINT_SHOW_CONTENTS);
  EXPECT_EQ(std::vector<std::string>({"Name", "Type", "IO", "Node"}), Header());
  EXPECT_EQ(std::vector<std::string>({"FD-1 (A)", "HD-1"}), Rows());
  Hint(hd, HINT_SHOW_CONTENTS);
  EXPECT_EQ(std::vector<std::string>({"Name", "Type"}), Header());
  // An empty container: the default columns, no rows, no targets.
  Hint(vol1->FindChild("C"), HINT_SHOW_CONTENTS);
  EXPECT_EQ(std::vector<std::string>({"Name", "Type"}), Header());
  EXPECT_EQ(0u, Rows().size());
  std::vector<CFsObject*> targets;
  EXPECT_EQ(0, list->GetTargets(targets));
}

// The targets of the list and the tree, and the enabling they give, for
// kinds and mixed selections; nothing while busy or without a channel.
TEST_F(Views, TargetsAndEnabling) {
  Hint(vol1, HINT_SHOW_CONTENTS);
  frame->SetActiveView(list);
  std::vector<CFsObject*> targets;
  // No row selected: the container on display.
  EXPECT_EQ(1, frame->GetSelection(targets));
  EXPECT_EQ(vol1, targets[0]);
  SelectRows({"D", "A"});
  ASSERT_EQ(2, frame->GetSelection(targets));
  EXPECT_EQ(vol1->FindChild("A"), targets[0]) << "in row order";
  EXPECT_EQ(nullptr, frame->GetSingleSelection());

  struct Case {
    std::vector<std::string> rows;
    unsigned bit;
    bool forAll;
    bool enabled;
  } cases[] = {
      {{"D", "C"}, kCapDelete, true, true},          {{"D", "A"}, kCapDelete, true, true},
      {{"D", "A"}, kCapFpuDefine, true, false},      {{"D", "C"}, kCapFpuDefine, true, true},
      {{"A", "B"}, kCapSendTo, true, true},          {{"A", "D"}, kCapSendTo, true, false},
      {{"D"}, kCapNewSubfile, false, true},          {{"D", "C"}, kCapNewSubfile, false, false},
      {{"A"}, kCapNewSubfile, false, false},         {{"A"}, kCapProperties, false, true},
      {{}, kCapNewFile, false, true},                {{}, kCapDelete, true, false},
  };
  for (const Case& c : cases) {
    SelectRows(c.rows);
    TState state;
    if (c.forAll) {
      int count = frame->EnableForAll(&state, c.bit);
      EXPECT_EQ(c.enabled ? (int)std::max<size_t>(1, c.rows.size()) : 0, count);
    } else {
      CFsObject* one = frame->EnableForOne(&state, c.bit);
      EXPECT_EQ(c.enabled, one != nullptr);
    }
    EXPECT_EQ(c.enabled, state.enabled) << (c.rows.empty() ? "-" : c.rows[0]) << " bit " << std::hex << c.bit;
  }
  // The menu's New File follows the same rule.
  SelectRows({});
  TState newFile;
  newFile.m_nID = ID_NEW_FILE;
  newFile.DoUpdate(frame, TRUE);
  EXPECT_TRUE(newFile.enabled);

  // An empty list gives way to the tree.
  Hint(vol1->FindChild("C"), HINT_SHOW_CONTENTS);
  Tree().SelectItem(Node(hd));
  EXPECT_EQ(hd, frame->GetSingleSelection());
  frame->SetActiveView(tree);
  EXPECT_EQ(hd, frame->GetSingleSelection());

  // Busy, then no channel: all off.
  ASSERT_TRUE(session->BeginOperation());
  TState busy;
  EXPECT_EQ(nullptr, frame->EnableForOne(&busy, kCapProperties));
  EXPECT_FALSE(busy.enabled);
  busy.enabled = true;
  EXPECT_EQ(0, frame->EnableForAll(&busy, kCapRefresh));
  EXPECT_FALSE(busy.enabled);
  session->EndOperation();
  TState open;
  EXPECT_EQ(hd, frame->EnableForOne(&open, kCapProperties));
  EXPECT_TRUE(open.enabled);
  ASSERT_EQ(0, session->CloseChannel().Code());
  TState closed;
  closed.enabled = true;
  EXPECT_EQ(nullptr, frame->EnableForOne(&closed, kCapProperties));
  EXPECT_FALSE(closed.enabled);
  closed.enabled = true;
  EXPECT_EQ(0, frame->EnableForAll(&closed, kCapRefresh));
  EXPECT_FALSE(closed.enabled);
}

// Header clicks sort and are saved; Open reads an unread container and
// selects it in the tree, which fills the list; a file does not open.
TEST_F(Views, SortingAndOpening) {
  list->OnInitialUpdate();
  Hint(vol1, HINT_SHOW_CONTENTS);
  EXPECT_EQ(std::vector<std::string>({"A", "B", "C", "D"}), Rows());
  list->SortByHeader(0);
  EXPECT_FALSE(list->GetSortAscending());
  EXPECT_EQ(std::vector<std::string>({"D", "C", "B", "A"}), Rows());
  EXPECT_EQ(0u, app.GetProfileInt("Preferences", "LVSortA", 7));
  list->SortByHeader(1);
  EXPECT_TRUE(list->GetSortAscending());
  EXPECT_EQ(1u, app.GetProfileInt("Preferences", "LVSrtCl", 7));
  EXPECT_EQ(1u, app.GetProfileInt("Preferences", "LVSortA", 7));
  // Composite files before simple files by their type texts.
  std::vector<std::string> types = Rows(1);
  EXPECT_EQ(std::vector<std::string>({"Composite file", "Composite file", "Simple file", "Simple file"}), types);

  // A saved column beyond the columns: unsorted, in reverse child order.
  app.WriteProfileInt("Preferences", "LVSrtCl", 9);
  list->OnInitialUpdate();
  Hint(vol1, HINT_SHOW_CONTENTS);
  std::vector<std::string> reverse;
  for (int i = vol1->GetChildCount() - 1; i >= 0; --i) reverse.push_back(vol1->GetChildAt(i)->GetWholeName().Text());
  EXPECT_EQ(reverse, Rows());

  list->SetViewMode(CXDListView::kSmallIcons);
  EXPECT_EQ(LVS_SMALLICON, list->GetListCtrl().GetStyle() & LVS_TYPEMASK);
  list->SetViewMode(CXDListView::kDetails);
  EXPECT_EQ(LVS_REPORT, list->GetListCtrl().GetStyle() & LVS_TYPEMASK);

  // Opening: a simple file nothing; the composite file C, never read, is
  // read first and then selected in the tree, whose selection fills the
  // list with its (no) children.
  int rowA = list->FindRow(vol1->FindChild("A")), rowC = list->FindRow(vol1->FindChild("C"));
  Tree().SelectItem(Node(vol1));
  list->Open(rowA);
  EXPECT_TRUE(updates.asked.empty());
  EXPECT_EQ(Node(vol1), Tree().GetSelectedItem());
  list->Open(rowC);
  EXPECT_EQ(std::vector<std::string>({"C: Could not update 'C'"}), updates.asked);
  EXPECT_EQ(Node(vol1->FindChild("C")), Tree().GetSelectedItem());
  EXPECT_EQ(0u, Rows().size());
}

// A change of a row's object fills the list again from its parent and
// keeps the selection of the rows that are still there.
TEST_F(Views, ChangedHintKeepsSelection) {
  list->OnInitialUpdate();
  Hint(vol1, HINT_SHOW_CONTENTS);
  SelectRows({"B", "D"});
  Read(vol1->FindChild("B"));
  Hint(vol1->FindChild("B"), HINT_CHANGED);
  std::vector<CFsObject*> targets;
  ASSERT_EQ(2, list->GetTargets(targets));
  EXPECT_EQ(vol1->FindChild("B"), targets[0]);
  EXPECT_EQ(vol1->FindChild("D"), targets[1]);
  EXPECT_EQ(10u, Header().size()) << "B's attributes are known now";
}

}  // namespace
