// The target tree and the network page over real sources: local folders
// on disk, the test directory servers and the tests' resource manager. The
// page runs inside a small host window of the test and is driven by
// messages; the tree, the page and the repositories are compiled in.
#include "nc_ldaptest.h"

#include <commctrl.h>

#include <memory>

#include "confile.cpp"
#include "dirrepo.cpp"
#include "dirsearch.cpp"
#include "ncrmpeer.h"
#include "netpage.cpp"
#include "nctest_files.h"
#include "pxtest_app.h"
#include "rmconn.cpp"
#include "../../../testing/shots/shotsave.h"
#include "targetnames.cpp"
#include "targettree.cpp"

// ---------------------------------------------------- module stand-ins

std::string testChannelDirectory;
// NCTreeStateFile reports this path, and while it is empty it returns false. A test that wants a
// stored state sets it before the page is built and clears it again afterwards.
std::string testStateFile;
std::vector<std::string> favouriteFiles;

// Only the code is kept, and a later report replaces an earlier one.
void NCErrorReport(DWORD code, DWORD, const char*) { testModuleError = code; }
const char* NCHelpFilePath() { return "nameconf.hlp"; }
// lstrcpynA copies at most size - 1 characters and ends the text with a zero. With no directory
// set, the buffer becomes an empty string and the result is false.
bool NCChannelDirectory(char* buffer, unsigned size) {
  lstrcpynA(buffer, testChannelDirectory.c_str(), size);
  return !testChannelDirectory.empty();
}
// No channel ever counts as in use, and the DWORD behind the second parameter is left untouched,
// so a caller must not read it after false.
bool NCChannelInUse(const char*, DWORD*) { return false; }
bool NCTreeStateFile(char* path, unsigned size) {
  lstrcpynA(path, testStateFile.c_str(), size);
  return !testStateFile.empty();
}
// Only the path is recorded and nothing is written to disk. A file that a test then finds in the
// channel directory was therefore put there by other code.
bool NCWriteFavouriteFile(const TDirEntry*, const char*, const char* directory, const char* fileName) {
  favouriteFiles.push_back(std::string(directory) + "\\" + fileName);
  return true;
}

namespace {

// The peer is registered under this name, and the resource manager test passes the same name as
// the host of its address, so it also appears in the root's text.
const char kProgId[] = "NcTest.TreeManager";
const char kClass[] = "{5B0F3A51-7C1E-4D2A-9E64-2F1D0C8A7B41}";

// The local browser's side of Add to favorites: the paths it lists.
struct TTestList : TFavouriteList {
  // Paths compare without case, as Windows file names do. The search stops at the first hit, so a
  // path listed twice still raises marked by one.
  bool MarkFavourite(const char* path) override {
    for (const std::string& p : listed)
      if (!_stricmp(p.c_str(), path)) {
        ++marked;
        return true;
      }
    return false;
  }
  // The three vectors grow together, so one index describes one favourite. Duplicates are not
  // refused here: a caller that wants a path listed once has to try MarkFavourite first. The file
  // time is dropped.
  bool AddFavourite(const char* path, const char* name, FILETIME, int freeFlag) override {
    listed.push_back(path);
    names.push_back(name);
    frees.push_back(freeFlag);
    return true;
  }
  std::vector<std::string> listed, names;
  std::vector<int> frees;
  // Counts successful MarkFavourite calls over the whole list, not per path.
  int marked = 0;
};

// The sheet's side of the page.
struct TTestHost : TNetPageHost {
  void RegisterNetworkPage(TTarTreeDlg* p) override { page = p; }
  void SetSelectedNode(TTargetTreeNode* node) override { selected = node; }
  void EnableOpen(bool enable) override { open = enable; }
  void EnableProperties(bool enable) override { properties = enable; }
  void ShowProperties() override { ++propertiesShown; }
  void OpenSelected() override { ++opened; }
  // The list is a member of the host, so the pointer is good only as long as the host lives.
  TFavouriteList* Favourites() override { return &list; }
  TTestList list;
  TTarTreeDlg* page = 0;
  TTargetTreeNode* selected = 0;
  // These hold the last value the page sent, while the two counters below add up calls. A test can
  // thus tell a button's state from an action that ran.
  bool open = false, properties = false;
  int propertiesShown = 0, opened = 0;
};

// A host window and the page on it, over the given repositories.
struct TPage {
  // The module handle is set before any dialog runs, and the host window runs before the page that
  // takes it as parent. The page is made in the body, not in the initialiser list, because host is
  // declared after page and must be constructed before its address is used for real.
  explicit TPage(TRepositories* set) : parent(MAKEINTRESOURCEA(100), nullptr, nullptr) {
    g_ncModule = GetModuleHandleA(0);
    parent.Run();
    page = new TTarTreeDlg(&parent, &host, set);
    page->Run();
  }
  // Destroying the host window takes its child windows with it, so the page is not deleted here.
  // This runs in the destructor body, while host and parent still exist, so calls the page makes
  // as it closes still reach a live host.
  ~TPage() {
    if (parent.Handle()) DestroyWindow(parent.Handle());
    PumpPending();
    // The roots go with the page's tree, which can end after the window
    // under load: the next test must not find this one's roots first.
    EXPECT_TRUE(PumpUntil([] { return TTFirstRoot() == nullptr; }, 60000)) << "the page's roots stayed";
  }
  TTargetTree* Tree() { return page->Tree(); }
  HWND H() { return page->Handle(); }
  TTestApp app;
  TModelessDlg parent;
  TTarTreeDlg* page;
  TTestHost host;
};

// Walks i siblings on from the first root and gives null when there are fewer. The list of roots
// is shared by the whole program, not kept per page: with one root, Root(0) is that root and
// Root(1) is null.
TTargetTreeNode* Root(int i = 0) {
  TTargetTreeNode* n = TTFirstRoot();
  while (n && i-- > 0) n = n->nextSibling;
  return n;
}

// Sorting makes the result independent of the order in which a source delivers. It goes by
// character code, so capitals come before small letters and "sub" follows "Epsilon". A placeholder
// is listed too, as "dummy", so an empty result also proves that the placeholder is gone. A null
// node gives an empty list.
std::vector<std::string> ChildNames(TTargetTreeNode* node) {
  std::vector<std::string> names;
  for (TTargetTreeNode* c = node ? node->firstChild : 0; c; c = c->nextSibling) names.push_back(c->name);
  std::sort(names.begin(), names.end());
  return names;
}

// The match is exact, case included, and the first of equal names wins. A null node gives null, so
// a failed lookup can be passed on to the next one.
TTargetTreeNode* Child(TTargetTreeNode* node, const std::string& name) {
  for (TTargetTreeNode* c = node ? node->firstChild : 0; c; c = c->nextSibling)
    if (name == c->name) return c;
  return 0;
}

// The text and image the tree control shows for a node.
std::string ItemText(TTargetTree* tree, TTargetTreeNode* node, int* image = 0) {
  char text[TT_TEXT] = "";
  TVITEMA item = {};
  item.mask = TVIF_TEXT | TVIF_IMAGE;
  item.hItem = node->item;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  tree->GetItem(&item);
  if (image) *image = item.iImage;
  return text;
}

// Expands or collapses through the control as the user does, from the
// keyboard: the control then tells its parent every time, where TVM_EXPAND
// tells only the first time an item opens.
void Expand(TTargetTree* tree, TTargetTreeNode* node, bool open = true) {
  // The key acts on the control's selected item, so the node has to be selected first. As a side
  // effect each call moves the selection, and a test that needs a certain selection must set it
  // afterwards.
  tree->SelectItem(node->item);
  SendMessageA(tree->Handle(), WM_KEYDOWN, open ? VK_ADD : VK_SUBTRACT, 0);
  // SendMessage has already run the expansion handlers when it returns; this lets messages posted
  // by them be handled before the caller looks at the nodes.
  PumpPending();
}

// root: a.chn "Alpha", b.txt "Beta" (a channel file under another
// extension), junk.txt; sub: c.chn "Gamma", d.chn "Alpine".
std::string MakeFolder() {
  std::string root = NewFolder("nctargettree");
  // The folder has to exist before the two files inside it can be written.
  CreateDirectoryA((root + "\\sub").c_str(), 0);
  bool ok = WriteChannelFile(root + "\\a.chn", "Alpha") && WriteChannelFile(root + "\\b.txt", "Beta") &&
            WriteBytes(root + "\\junk.txt", "no channel") && WriteChannelFile(root + "\\sub\\c.chn", "Gamma") &&
            WriteChannelFile(root + "\\sub\\d.chn", "Alpine");
  return ok ? root : std::string();
}

// Each test keeps the set in a variable declared before its TPage, so the page is destroyed first
// and never outlives the repositories it shows.
std::unique_ptr<TRepositories> FolderSet(const std::string& folder) {
  std::unique_ptr<TRepositories> set(MakeRepositories({}));
  set->Append(new TDir(folder.c_str()));
  return set;
}

// Replaces the whole text in one go. The page is expected to react as to typing, with a search
// pending right after the call.
void TypeSearch(TPage& p, const char* text) { SetDlgItemTextA(p.H(), IDC_NC_SEARCHTEXT, text); }

// No selection gives an empty string, which equals none of the names the tests wait for, so it can
// be polled from PumpUntil.
std::string SelectedName(TPage& p) {
  TTargetTreeNode* node = p.Tree()->NodeFromItem(p.Tree()->GetSelection());
  return node ? node->name : "";
}

}  // namespace

// The folder is followed from the unread root to a second reading. junk.txt never shows up because
// its content is no channel, while b.txt is listed in spite of its extension.
TEST(TargetTree, LocalFolderFillsOnExpansionAndIsReadAgain) {
  std::string folder = MakeFolder();
  ASSERT_FALSE(folder.empty());
  auto set = FolderSet(folder);
  TPage p(set.get());
  ASSERT_TRUE(p.page->Initialised());
  TTargetTreeNode* root = Root();
  ASSERT_TRUE(root && root->local);
  EXPECT_EQ(folder, ItemText(p.Tree(), root));
  // The single placeholder child is what makes an unread node expandable; the first expansion
  // replaces it with the real children.
  ASSERT_TRUE(root->firstChild && root->firstChild->placeholder) << "a placeholder until expanded";
  EXPECT_STREQ("dummy", root->firstChild->name);

  Expand(p.Tree(), root);
  EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "sub"}), ChildNames(root));
  TTargetTreeNode* sub = Child(root, "sub");
  ASSERT_TRUE(sub && sub->folder && sub->firstChild && sub->firstChild->placeholder);
  // Sorted by text in the control as well.
  HTREEITEM first = p.Tree()->GetChild(root->item);
  // ChildNames sorts its own result and so cannot show the control's order. This asks the control
  // for its first item instead.
  EXPECT_EQ("Alpha", ItemText(p.Tree(), p.Tree()->NodeFromItem(first)));
  Expand(p.Tree(), sub);
  // The nodes carry the names stored in the files: c.chn shows as "Gamma" and d.chn as "Alpine".
  EXPECT_EQ((std::vector<std::string>{"Alpine", "Gamma"}), ChildNames(sub));

  // A local folder is read on every expansion.
  ASSERT_TRUE(WriteChannelFile(folder + "\\e.chn", "Epsilon"));
  // An item that is already open would not be expanded again, so it is closed first. The children
  // are read anew after that, so only names are compared from here on, not node pointers taken
  // earlier.
  Expand(p.Tree(), root, false);
  Expand(p.Tree(), root);
  EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "Epsilon", "sub"}), ChildNames(root));
}

TEST(TargetTree, ImagesAndOpenableByNodeKind) {
  std::string folder = MakeFolder();
  ASSERT_FALSE(folder.empty());
  auto set = FolderSet(folder);
  TPage p(set.get());
  TTargetTreeNode* root = Root();
  ASSERT_TRUE(root);
  Expand(p.Tree(), root);
  // The table below looks up each of the three by name; a wrong number of children would make its
  // results hard to read.
  ASSERT_EQ(3u, ChildNames(root).size());
  struct Case {
    const char* name;
    int image;
    int openable;
    int channel;
  } cases[] = {
      {"Alpha", TT_IMAGE_CHANNEL, 1, 1},
      {"Beta", TT_IMAGE_CHANNEL, 1, 1},
      {"sub", TT_IMAGE_FOLDER, 0, 0},
  };
  for (const Case& c : cases) {
    TTargetTreeNode* node = Child(root, c.name);
    ASSERT_TRUE(node) << c.name;
    int image = -1;
    ItemText(p.Tree(), node, &image);
    // The table holds TT_IMAGE_ numbers, while the control stores positions in its image list.
    // imageIndex translates one into the other, so the two must not be compared directly.
    EXPECT_EQ(p.Tree()->imageIndex[c.image], image) << c.name;
    EXPECT_EQ(c.openable, IsOpenable(node)) << c.name;
    EXPECT_EQ(c.channel, IsChannel(node)) << c.name;
  }
  int image = -1;
  ItemText(p.Tree(), root, &image);
  EXPECT_EQ(p.Tree()->imageIndex[TT_IMAGE_FOLDER], image) << "local root";
  // Icons are expected to be added in the order of their numbers, so each position equals its own
  // index. One that failed to load would break the match.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(i, p.Tree()->imageIndex[i]) << "icon " << i << " loaded";

  // Directory attributes decide without a source being asked.
  struct AttrCase {
    // Image and openable are decided separately. A terminal with protocol=telnet is a channel that
    // opens; adding status=busy changes both answers; without a protocol it keeps the channel
    // image but does not open. A networkElement stays a folder even with a protocol.
    const char* attributes;
    int image;
    int openable;
  } attrCases[] = {
      {"objectclass=terminal,protocol=telnet", TT_IMAGE_CHANNEL, 1},
      {"objectclass=terminal,protocol=telnet,status=busy", TT_IMAGE_BUSY, 0},
      {"objectclass=ioInfo,ioType=x,status=unavailable", TT_IMAGE_UNAVAILABLE, 0},
      {"objectclass=telnetInfo,ioType=sarnex40", TT_IMAGE_SARNEX40, 1},
      {"pontusHost=h,pontusPort=1,status=free", TT_IMAGE_CHANNEL, 1},
      {"objectclass=terminal", TT_IMAGE_CHANNEL, 0},  // nothing to connect with
      {"objectclass=networkElement,protocol=telnet", TT_IMAGE_FOLDER, 0},
  };
  // This repository is never connected. It only makes the nodes below count as directory nodes.
  TNWLdapMarlix ldap(new LDAPADDR("127.0.0.1", "1", "o=tellarc"));
  for (const AttrCase& c : attrCases) {
    // All these nodes get the same name under the same root, so they are judged through the
    // pointer and ImageOf, not looked up by name or read from the control.
    TTargetTreeNode* node = new TTargetTreeNode(p.Tree(), &ldap, root, "x", "cn=x", 0);
    TDirEntry read = TDirEntry::FromText(c.attributes);
    node->SetAttributes(read.attributes);
    EXPECT_EQ(c.image, p.Tree()->ImageOf(node)) << c.attributes;
    EXPECT_EQ(c.openable, IsOpenable(node)) << c.attributes;
  }
}

// Unlike a local folder, a directory node asks its source only once. The three bases cover one
// child, several children and none.
TEST(TargetTree, DirectoryFillsOnceFromServer) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  struct Case {
    const char* base;
    std::vector<std::string> children;
  } cases[] = {
      {"ou=bremo,o=tellarc", {"term1"}},
      {"ou=wexl,o=tellarc", {"NE1", "NE2", "NE3"}},
      {"ou=empty,o=tellarc", {}},
  };
  for (const Case& c : cases) {
    TBoundLdap<> bound(c.base);
    // The connection has to stand before the page is built: the root's text and its placeholder,
    // checked below, depend on it.
    ASSERT_EQ(REPO_CONNECTED, bound.state) << c.base;
    TPage p(bound.set.get());
    TTargetTreeNode* root = Root();
    ASSERT_TRUE(root && root->directory) << c.base;
    EXPECT_EQ("127.0.0.1:" + ServerPort() + " - connected", ItemText(p.Tree(), root)) << c.base;
    int image = -1;
    ItemText(p.Tree(), root, &image);
    EXPECT_EQ(p.Tree()->imageIndex[TT_IMAGE_DIRSERVER], image) << c.base;
    ASSERT_TRUE(root->firstChild && root->firstChild->placeholder) << c.base;

    Expand(p.Tree(), root);
    // For ou=empty the expected list is empty, which also shows that the placeholder went although
    // nothing replaced it.
    EXPECT_EQ(c.children, ChildNames(root)) << c.base;
    for (TTargetTreeNode* child = root->firstChild; child; child = child->nextSibling) {
      EXPECT_FALSE(child->placeholder) << c.base;
      // Whether a fetched element has children is not known until it is asked, so even the lone
      // term1 gets a placeholder.
      ASSERT_TRUE(child->firstChild && child->firstChild->placeholder) << c.base << " " << child->name;
    }
    // A second expansion keeps the nodes fetched the first time.
    TTargetTreeNode* first = root->firstChild;
    Expand(p.Tree(), root, false);
    Expand(p.Tree(), root);
    // Equal pointers, not just equal names, prove that nothing was fetched again. For the empty
    // base both are null.
    EXPECT_EQ(first, root->firstChild) << c.base;
    EXPECT_EQ(c.children, ChildNames(root)) << c.base;
  }
}

TEST(TargetTree, TerminalIsAnOpenableChannel) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<> bound("ou=bremo,o=tellarc");
  ASSERT_EQ(REPO_CONNECTED, bound.state);
  TPage p(bound.set.get());
  TTargetTreeNode* root = Root();
  Expand(p.Tree(), root);
  TTargetTreeNode* term = Child(root, "term1");
  ASSERT_TRUE(term);
  // IsChannel and IsOpenable answer different questions: this terminal counts as a channel
  // although it has nothing to connect with.
  EXPECT_EQ(1, IsChannel(term));
  int image = -1;
  ItemText(p.Tree(), term, &image);
  EXPECT_EQ(p.Tree()->imageIndex[TT_IMAGE_CHANNEL], image);
  EXPECT_EQ("cn=term1,ou=bremo,o=tellarc", std::string(term->path));
  // Selecting it tells the host; its terminal has nothing to connect with.
  p.Tree()->SelectItem(term->item);
  PumpPending();
  // The page keeps its own selection and also passes it to the host. Both must name the same node.
  EXPECT_EQ(term, p.host.selected);
  EXPECT_EQ(term, p.page->Selected());
}

TEST(TargetTree, UnreachableServerReportsWithoutHanging) {
  std::string dead = DeadPort();
  TBoundLdap<> bound("o=tellarc", dead.c_str());
  EXPECT_EQ(REPO_FAILED, bound.state);
  DWORD started = GetTickCount();
  // Has to exist before the first message box appears, since a modal box without an answer would
  // block the test. No answers are listed, so each box gets the default, IDOK.
  DialogAnswerer answers({}, IDOK);
  {
    TPage p(bound.set.get());
    TTargetTreeNode* root = Root();
    ASSERT_TRUE(root);
    std::string text = ItemText(p.Tree(), root);
    EXPECT_EQ(0u, text.find("127.0.0.1:" + dead + " - ")) << text;
    // Which of the two texts appears depends on how the failure was reported, so either is
    // accepted.
    EXPECT_TRUE(text.find("no connection") != std::string::npos || text.find("unknown state") != std::string::npos)
        << text;
    EXPECT_TRUE(root->firstChild == 0) << "a root without a connection cannot be expanded";

    // A double click asks for the children and says why there are none.
    p.Tree()->SelectItem(root->item);
    // The test sends the notification that the tree control would send to its parent. NM_DBLCLK is
    // a negative number, hence the cast to the unsigned code field.
    NMHDR click = {p.Tree()->Handle(), IDC_NC_NETTREE, (UINT)NM_DBLCLK};
    SendMessageA(p.H(), WM_NOTIFY, IDC_NC_NETTREE, (LPARAM)&click);
    // The box may come up after SendMessage has returned, so the test pumps messages until the
    // answerer has dealt with it.
    ASSERT_TRUE(PumpUntil([&] { return answers.Used() >= 1; }, 30000));
    EXPECT_EQ("Retrieval of children failed", answers.SeenBoxes()[0].caption);

    // A node of that server that still has its placeholder loses it.
    TTargetTreeNode* node = new TTargetTreeNode(p.Tree(), bound.ldap, root, "cn=x", "cn=x,o=tellarc", 0);
    // The last argument marks the node as a placeholder. The failed root received none, so the
    // expandable state is built by hand here.
    new TTargetTreeNode(p.Tree(), bound.ldap, node, "dummy", "", 1);
    // Expand works on node->item, so nodes made by hand must be shown in the control first.
    ShowChildren(root);
    Expand(p.Tree(), node);
    // Used counts from the start of the test, so the second box is reached at two, not one.
    ASSERT_TRUE(PumpUntil([&] { return answers.Used() >= 2; }, 30000));
    EXPECT_EQ("Directory Server Error", answers.SeenBoxes()[1].caption);
    EXPECT_EQ(0u, answers.SeenBoxes()[1].text.find("The search for network elements failed.")) << answers.SeenBoxes()[1].text;
    // A failed fetch still removes the placeholder, so the node no longer looks expandable.
    EXPECT_TRUE(node->firstChild == 0);
  }
  // The inner block has ended by now, so closing the page counts towards the limit too. The
  // unsigned difference stays right even if the tick counter wraps in between.
  EXPECT_LT(GetTickCount() - started, 120000u);
}

TEST(TargetTree, ResourceManagerFillsFromConnection) {
  TRegisteredPeer peer(kProgId, kClass);
  ASSERT_TRUE(peer.ok);
  std::unique_ptr<TRepositories> set(MakeRepositories({}));
  // For a resource manager the address holds the program name as host and "COM" in place of a
  // port; the base stays empty.
  RMConnection* rm = new RMConnection(LDAPADDR(kProgId, "COM", "", 0));
  set->Append(rm);
  rm->Connect();
  // Connecting goes on while messages are pumped. Waiting for an error as well ends the wait
  // early, and the next line then prints the reason.
  ASSERT_TRUE(PumpUntil([&] { return rm->IsConnected() == 1 || rm->HasError(); }, 60000));
  ASSERT_EQ(1, rm->IsConnected()) << rm->GetErrorText();
  TPage p(set.get());
  TTargetTreeNode* root = Root();
  ASSERT_TRUE(root && root->manager);
  EXPECT_EQ(std::string(kProgId) + " - connected", ItemText(p.Tree(), root));
  EXPECT_TRUE(p.page->ConnectionTimerRunning()) << "a resource manager is watched";
  Expand(p.Tree(), root);
  EXPECT_EQ((std::vector<std::string>{"North", "South"}), ChildNames(root));
  TTargetTreeNode* north = Child(root, "North");
  ASSERT_TRUE(north && north->firstChild) << "has children: a placeholder";
  Expand(p.Tree(), north);
  EXPECT_EQ((std::vector<std::string>{"ne-alpha", "ne-beta"}), ChildNames(north));
  // The parent is part of each case because Child looks only at direct children. ne-beta is listed
  // like ne-alpha, but it is busy and therefore cannot be opened.
  struct Case {
    TTargetTreeNode* parent;
    const char* name;
    int image;
    int openable;
  } cases[] = {
      {root, "North", TT_IMAGE_FOLDER, 0},
      {north, "ne-alpha", TT_IMAGE_CHANNEL, 1},
      {north, "ne-beta", TT_IMAGE_BUSY, 0},
  };
  for (const Case& c : cases) {
    TTargetTreeNode* node = Child(c.parent, c.name);
    ASSERT_TRUE(node) << c.name;
    int image = -1;
    ItemText(p.Tree(), node, &image);
    EXPECT_EQ(p.Tree()->imageIndex[c.image], image) << c.name;
    EXPECT_EQ(c.openable, IsOpenable(node)) << c.name;
  }
  // Here the source says in advance whether a node has children: North got a placeholder, ne-alpha
  // none. A directory node gets one in any case.
  EXPECT_TRUE(Child(north, "ne-alpha")->firstChild == 0) << "no children bit: no placeholder";
  int image = -1;
  ItemText(p.Tree(), root, &image);
  EXPECT_EQ(p.Tree()->imageIndex[TT_IMAGE_RESOURCEMANAGER], image);
}

TEST(NetworkPage, SearchAsYouTypeSelectsTheMatch) {
  std::string folder = MakeFolder();
  ASSERT_FALSE(folder.empty());
  auto set = FolderSet(folder);
  TPage p(set.get());
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.H(), IDC_NC_NEXT)));
  // Case is ignored, and Gamma lies in sub, which nothing has expanded yet, so the search has to
  // read folders on its way.
  TypeSearch(p, "gam");
  EXPECT_TRUE(p.page->SearchPending()) << "searched after a pause, not on the keystroke";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p.H(), IDC_NC_NEXT)));
  ASSERT_TRUE(PumpUntil([&] { return SelectedName(p) == "Gamma"; }, 30000)) << SelectedName(p);
  EXPECT_FALSE(p.page->SearchPending());
  EXPECT_EQ("Gamma", std::string(p.host.selected ? p.host.selected->name : ""));
  EXPECT_TRUE(p.host.open) << "a channel file can be opened";

  // Next walks the matches and starts again after the last.
  TypeSearch(p, "Al");
  ASSERT_TRUE(PumpUntil([&] { return !p.page->SearchPending() && SelectedName(p) == "Alpha"; }, 30000))
      << SelectedName(p);
  // "Al" matches Alpha below the root and Alpine in sub. From Alpha, Next goes to Alpine, wraps
  // round to Alpha and reaches Alpine again, where the selection then stays for the checks below.
  const char* expected[] = {"Alpine", "Alpha", "Alpine"};
  for (const char* name : expected) {
    SendMessageA(p.H(), WM_COMMAND, IDC_NC_NEXT, 0);
    EXPECT_EQ(name, SelectedName(p));
  }
  // A text that matches nothing leaves the selection; Next gives up.
  TypeSearch(p, "zzz");
  // Without a match the selection does not change, so the end of the pending search is the only
  // thing to wait for.
  ASSERT_TRUE(PumpUntil([&] { return !p.page->SearchPending(); }, 30000));
  EXPECT_EQ("Alpine", SelectedName(p));
  SendMessageA(p.H(), WM_COMMAND, IDC_NC_NEXT, 0);
  // -1 stands for no current match. The selection is kept, so the user does not lose the place.
  EXPECT_EQ(-1, p.page->MatchIndex());
  EXPECT_EQ("Alpine", SelectedName(p));
  TypeSearch(p, "");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.H(), IDC_NC_NEXT)));
}

TEST(NetworkPage, SearchFindsADirectoryElement) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<TNWLdap> bound("ou=wexl,o=tellarc");
  ASSERT_EQ(REPO_CONNECTED, bound.state);
  TPage p(bound.set.get());
  TypeSearch(p, "ne2");
  // The test expands nothing itself. The page fetches the root's children for the search, and
  // "ne2" finds NE2 regardless of case.
  ASSERT_TRUE(PumpUntil([&] { return !p.page->SearchPending() && SelectedName(p) == "NE2"; }, 60000))
      << SelectedName(p);
  EXPECT_EQ(Root(), p.host.selected ? p.host.selected->parent : 0) << "elements are listed below the root";
  EXPECT_FALSE(Root()->firstChild->placeholder) << "fetched on the way";
}

TEST(NetworkPage, EmptySetShowsNothingAndIgnoresCommands) {
  std::unique_ptr<TRepositories> set(MakeRepositories({}));
  // No box is expected. The answerer is there to count one if it comes, and to keep it from
  // blocking the test.
  DialogAnswerer answers({}, IDOK);
  TPage p(set.get());
  EXPECT_FALSE(p.page->Initialised());
  EXPECT_FALSE(p.page->ConnectionTimerRunning());
  EXPECT_EQ(0u, p.Tree()->GetCount());
  SendMessageA(p.H(), WM_COMMAND, IDC_NC_FAVOURITE, 0);
  SendMessageA(p.H(), WM_COMMAND, NC_CMD_PROPERTIES, 0);
  // Leaves time for a box that opens late; a count taken at once could miss it.
  PumpFor(200);
  EXPECT_EQ(0u, answers.Used());
  EXPECT_EQ(0, p.host.propertiesShown);
}

TEST(NetworkPage, StoredNodesAreExpandedAndSelected) {
  std::string folder = MakeFolder();
  ASSERT_FALSE(folder.empty());
  auto set = FolderSet(folder);
  // The path must be set before TPage is built, because the page restores the stored nodes while
  // it starts.
  testStateFile = folder + "\\TreeD0.cnf";
  TDeskTop desk("CNF", "---", 256);
  TStoredNode records[3] = {};
  // The records list the path from the root down, with level as the depth: 0 for the root, 1 for
  // sub, 2 for the file. A local root is found by its full folder path, since that is its name.
  records[0].level = 0;
  lstrcpyA(records[0].name, folder.c_str());
  records[0].expanded = 1;
  records[1].level = 1;
  lstrcpyA(records[1].name, "SUB");  // names compare without case
  records[1].expanded = 1;
  records[2].level = 2;
  lstrcpyA(records[2].name, "Gamma");
  records[2].selected = 1;
  // Record numbers start at 1, so record i is stored under i + 1. Put reports success with 1, but
  // Write below does so with 0.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(1, desk.Put(i + 1, &records[i], sizeof records[i]));
  ASSERT_EQ(0, desk.Write(testStateFile.c_str()));
  TPage p(set.get());
  // From here on NCTreeStateFile returns false, so neither the closing of this page nor a later
  // test's page is given this file.
  testStateFile.clear();
  EXPECT_EQ("Gamma", SelectedName(p));
  EXPECT_EQ("Gamma", std::string(p.host.selected ? p.host.selected->name : ""));
  EXPECT_TRUE(p.host.open);
  TTargetTreeNode* sub = Child(Root(), "sub");
  ASSERT_TRUE(sub);
  // The message can return other state bits as well, so the expanded bit is masked out before the
  // check.
  EXPECT_TRUE(SendMessageA(p.Tree()->Handle(), TVM_GETITEMSTATE, (WPARAM)sub->item, TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST(NetworkPage, AddToFavoritesAsksAndWrites) {
  std::string folder = MakeFolder();
  ASSERT_FALSE(folder.empty());
  testChannelDirectory = NewFolder("nctargettree_chn");
  auto set = FolderSet(folder);
  // The listed answers are used up in order: OK for the note, Yes for the first confirmation, Yes
  // for the one on adding again. The fourth box, for the folder, gets the default IDOK.
  DialogAnswerer answers({{IDOK, ""}, {IDYES, ""}, {IDYES, ""}}, IDOK);
  TPage p(set.get());
  SendMessageA(p.H(), WM_COMMAND, IDC_NC_FAVOURITE, 0);  // nothing selected
  TTargetTreeNode* root = Root();
  Expand(p.Tree(), root);
  p.Tree()->SelectItem(Child(root, "Alpha")->item);
  SendMessageA(p.H(), WM_COMMAND, IDC_NC_FAVOURITE, 0);
  std::vector<DialogAnswerer::Seen> seen = answers.SeenBoxes();
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ("Note", seen[0].caption);
  EXPECT_EQ("Please, select an item!", seen[0].text);
  EXPECT_EQ("Confirm Add To Favorites", seen[1].caption);
  // The copy keeps the file name a.chn, while the list shows the channel's name, Alpha.
  EXPECT_TRUE(FileExists(testChannelDirectory + "\\a.chn")) << "the local copy";
  ASSERT_EQ(1u, p.host.list.listed.size());
  EXPECT_EQ(testChannelDirectory + "\\a.chn", p.host.list.listed[0]);
  EXPECT_EQ("Alpha", p.host.list.names[0]);
  EXPECT_EQ(1, p.host.list.frees[0]);
  // Once listed, adding it again only marks it; a folder cannot be added.
  SendMessageA(p.H(), WM_COMMAND, IDC_NC_FAVOURITE, 0);
  EXPECT_EQ(1, p.host.list.marked);
  EXPECT_EQ(1u, p.host.list.listed.size());
  p.Tree()->SelectItem(Child(root, "sub")->item);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.H(), IDC_NC_FAVOURITE)));
  // A disabled button sends nothing, but a command sent straight to the page still arrives, so the
  // handler has to refuse the folder itself.
  SendMessageA(p.H(), WM_COMMAND, IDC_NC_FAVOURITE, 0);
  // seen is a copy taken earlier, so it must be fetched again to include the boxes shown since.
  seen = answers.SeenBoxes();
  ASSERT_EQ(4u, seen.size());
  EXPECT_EQ("This item can not be added to favorites.", seen[3].text);
  // The directory is shared by all tests; left set, it would make NCChannelDirectory succeed in
  // later ones.
  testChannelDirectory.clear();
}

// A gateway structure met below a repository of another layout: the root
// lists what is below the gateway root, and an element with a gateway port
// brings the browser and addressing attributes of the element it links to.
TEST(TargetTree, GatewayStructureFetchesTheLinkedElementsAttributes) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<> bound("ou=marlix,o=tellarc");
  ASSERT_EQ(REPO_CONNECTED, bound.state);
  // A wrong layout is set on purpose. The expansion must recognise the gateway structure from what
  // it finds and not trust the stored type.
  bound.ldap->serverType = ST_HALVIK;  // told by another layout before
  TPage p(bound.set.get());
  TTargetTreeNode* root = Root();
  ASSERT_TRUE(root && root->directory);
  Expand(p.Tree(), root);
  EXPECT_TRUE(Traced("tree RetrieveChildrenForMarlix <--"));
  // me9 lies below cn=pontus_root, as its path shows, but that level is left out and me9 hangs
  // directly under the root.
  EXPECT_EQ(std::vector<std::string>{"me9"}, ChildNames(root));
  TTargetTreeNode* me9 = Child(root, "me9");
  ASSERT_TRUE(me9 && me9->entry);
  EXPECT_EQ("cn=me9,cn=pontus_root,ou=marlix,o=tellarc", std::string(me9->path));
  struct Key {
    const char* name;
    const char* value;
  } keys[] = {
      {"IsMarlix", "TRUE"},
      {"name", "me9"},
      {"protocol.telnet.host", "gw9.test"},
      {"protocol.telnet.port", "5029"},
      // From the linked element's addressing and its own entry.
      {"protocol.telnet.cluster", "10.0.0.7"},
      {"protocol.telnet.node.a", "10.0.0.71"},
      {"node.security", "secure"},
      // From the browser information below it.
      {"browser", "quillonremote"},
      {"browser.quillonremote.book", "book7"},
      {"browser.quillonremote.url", "http://books.test/seven"},
      {"dangerous.0", "$UNDEFINED_TELLARC_TEST/x"},
  };
  for (const Key& k : keys) EXPECT_EQ(k.value, Value(me9->entry, k.name)) << k.name;
  EXPECT_EQ(1, IsChannel(me9));
}

// A three-address element lists one channel per address of its telnet
// information, each with its own host.
TEST(TargetTree, ThreeAddressElementListsAChannelPerAddress) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<> bound("ou=sarnex,o=tellarc");
  ASSERT_EQ(REPO_CONNECTED, bound.state);
  TPage p(bound.set.get());
  TTargetTreeNode* root = Root();
  ASSERT_TRUE(root);
  Expand(p.Tree(), root);
  TTargetTreeNode* element = Child(root, "NE4");
  ASSERT_TRUE(element) << "children: " << ChildNames(root).size();
  Expand(p.Tree(), element);
  // The directory holds one telnet entry for the element; the three children are made from its
  // addresses.
  EXPECT_EQ((std::vector<std::string>{"Cluster", "NodeA", "NodeB"}), ChildNames(element));
  struct Address {
    const char* child;
    const char* host;
  } addresses[] = {{"Cluster", "10.0.0.4"}, {"NodeA", "10.0.0.41"}, {"NodeB", "10.0.0.42"}};
  for (const Address& a : addresses) {
    TTargetTreeNode* child = Child(element, a.child);
    ASSERT_TRUE(child && child->entry) << a.child;
    EXPECT_EQ(a.host, Value(child->entry, "protocol.telnet.host")) << a.child;
    EXPECT_EQ("cn=tel,cn=NE4,ou=sarnex,o=tellarc", std::string(child->path)) << a.child;
  }
}

// Completing a gateway node: its name from the managed element down, the
// managed element's link, and the linked element's attributes; any other
// layout's node is left as it is.
TEST(TargetTree, RetrieveLdapPropertiesCompletesAGatewayNode) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  {
    TBoundLdap<> bound("ou=marlix,o=tellarc");
    ASSERT_EQ(REPO_CONNECTED, bound.state);
    TPage p(bound.set.get());
    TTargetTreeNode* root = Root();
    ASSERT_TRUE(root);
    Expand(p.Tree(), root);
    // Expanding the root has set the layout. RetrieveLdapProperties completes a node only for this
    // one, so the expansion must come first.
    ASSERT_EQ((DWORD)ST_MARLIX_PONTUS, bound.ldap->serverType);
    TTargetTreeNode* me9 = Child(root, "me9");
    ASSERT_TRUE(me9);
    Expand(p.Tree(), me9);
    TTargetTreeNode* port = Child(me9, "port1");
    ASSERT_TRUE(port && port->entry);
    // Expansion alone does not bring the link. Checking that it is missing proves that the call
    // below fetched it.
    EXPECT_EQ("<none>", Value(port->entry, "pontusLinkedManagedElement"));
    EXPECT_EQ(1, RetrieveLdapProperties(port));
    EXPECT_EQ("me9.port1", Value(port->entry, "name"));
    EXPECT_EQ("cn=NE7,ou=elements,ou=marlix,o=tellarc", Value(port->entry, "pontusLinkedManagedElement"));
    EXPECT_EQ("TRUE", Value(port->entry, "IsMarlix"));
    EXPECT_EQ("book7", Value(port->entry, "browser.quillonremote.book"));
    EXPECT_EQ("secure", Value(port->entry, "node.security"));
  }
  {
    // The first page is closed with its block before this one opens; otherwise Root could still
    // return the old page's root.
    TBoundLdap<> bound("ou=bremo,o=tellarc");
    ASSERT_EQ(REPO_CONNECTED, bound.state);
    TPage p(bound.set.get());
    Expand(p.Tree(), Root());
    TTargetTreeNode* term = Child(Root(), "term1");
    ASSERT_TRUE(term && term->entry);
    const int before = TAttribute::Count(term->entry->attributes);
    // The result is 1 although there is nothing to do, so 1 does not mean that attributes were
    // added. The unchanged count shows that.
    EXPECT_EQ(1, RetrieveLdapProperties(term));
    EXPECT_EQ(before, TAttribute::Count(term->entry->attributes));
    EXPECT_EQ("<none>", Value(term->entry, "name"));
  }
}

TEST(TargetTree, NamesAndLevelsOfDirectoryNodes) {
  std::string folder = MakeFolder();
  auto set = FolderSet(folder);
  TPage p(set.get());
  TNWLdapMarlix ldap(new LDAPADDR("127.0.0.1", "1", "ou=vesk,ou=nms,o=tellarc"));
  // With no parent the node becomes a root of its own, after the folder's root. Root() therefore
  // still returns the local one.
  TTargetTreeNode* root = new TTargetTreeNode(p.Tree(), &ldap, 0, "server", "ou=vesk,ou=nms,o=tellarc", 0);
  TTargetTreeNode* me = new TTargetTreeNode(p.Tree(), &ldap, root, "me7", "cn=me7,ou=vesk,ou=nms,o=tellarc", 0);
  TTargetTreeNode* shelf = new TTargetTreeNode(p.Tree(), &ldap, me, "shelf", "ou=shelf,cn=me7,ou=vesk,ou=nms,o=tellarc", 0);
  TTargetTreeNode* port = new TTargetTreeNode(p.Tree(), &ldap, shelf, "port1", "cn=port1,ou=shelf,cn=me7", 0);
  me->SetAttributes(TDirEntry::FromText("objectclass=pontusManagedElement").attributes);
  shelf->SetAttributes(TDirEntry::FromText("objectclass=organizationalUnit").attributes);
  port->SetAttributes(TDirEntry::FromText("objectclass=pontusTerminal").attributes);
  struct Case {
    // The name is built upwards to the first node of the given class: port1, shelf, me7 gives
    // "me7.shelf.port1". With organizationalUnit skipped, shelf drops out. A start node that has
    // the class itself ends the walk at once, and a root without such an ancestor gives its own
    // name.
    TTargetTreeNode* node;
    const char* skip;
    const char* name;
  } cases[] = {
      {port, 0, "me7.shelf.port1"},
      {port, "organizationalUnit", "me7.port1"},
      {me, 0, "me7"},
      {root, 0, "server"},
  };
  for (const Case& c : cases) {
    // The question mark shows up in the comparison if the call leaves the buffer alone.
    char name[TT_TEXT] = "?";
    EXPECT_EQ(1, AssembleNameUntil(name, sizeof name, c.node, "pontusManagedElement", c.skip)) << c.name;
    EXPECT_STREQ(c.name, name);
  }
  EXPECT_EQ(me, FindAncestorWithClass(port, "pontusManagedElement"));
  EXPECT_EQ(me, FindAncestorWithClass(me, "pontusManagedElement"));
  EXPECT_TRUE(FindAncestorWithClass(port, "networkElement") == 0);
  // The level comes from the base, not from the depth in the tree: ou=vesk, ou=nms and o=tellarc
  // make three.
  EXPECT_EQ(3, NodeLevel(port)) << "components of the configured base";
  EXPECT_EQ(0, NodeLevel(Root())) << "local";
  // NextNode goes depth first: first to a child, and after the last node below a root on to the
  // next root. The search uses the same kind of walk over all roots.
  EXPECT_EQ(me, NextNode(root));
  EXPECT_EQ(shelf, NextNode(me));
  EXPECT_EQ(port, NextNode(shelf));
  EXPECT_TRUE(NextNode(port) == 0) << "last root's last node";
  EXPECT_EQ(1, IsChannel(port));
  EXPECT_EQ(root, FindRootForRepository(&ldap));
  EXPECT_TRUE(FindRootForRepository(0) == 0);
}

// Not a check: the picture of the page for scripts/sheet-shots.sh, which
// runs it under Xvfb with NC_SHOT_FOLDER set (a Windows path).
TEST(NetworkPage, DISABLED_Picture) {
  std::string out = EnvText("NC_SHOT_FOLDER");
  ASSERT_FALSE(out.empty());
  std::string folder = MakeFolder();
  ASSERT_FALSE(folder.empty());
  std::unique_ptr<TRepositories> set;
  TNWLdap* ldap = 0;
  if (!ServerPort().empty()) {
    set.reset(MakeRepositories({}));
    ldap = new TNWLdapMarlix(new LDAPADDR("127.0.0.1", ServerPort().c_str(), "ou=wexl,o=tellarc"));
    set->Append(ldap);
    set->InitAll();
    set->StartConnect();
    // The server has to settle before the page is built, so that its root shows the final state.
    // The folder is appended afterwards and so comes second in the tree.
    WaitSettled(*set, 0);
    set->Append(new TDir(folder.c_str()));
  } else {
    set = FolderSet(folder);
  }
  TPage p(set.get());
  RECT r;
  GetWindowRect(p.parent.Handle(), &r);
  MoveWindow(p.parent.Handle(), 40, 40, 520, 440, TRUE);
  RECT client;
  GetClientRect(p.parent.Handle(), &client);
  // The page does not follow the host window's new size by itself here, so it is fitted to the
  // client area by hand.
  MoveWindow(p.H(), 0, 0, client.right, client.bottom, TRUE);
  ShowWindow(p.H(), SW_SHOW);
  ShowWindow(p.parent.Handle(), SW_SHOW);
  for (TTargetTreeNode* root = Root(); root; root = root->nextSibling) Expand(p.Tree(), root);
  TypeSearch(p, "Gam");
  PumpUntil([&] { return SelectedName(p) == "Gamma"; }, 30000);
  SetForegroundWindow(p.parent.Handle());
  // RDW_UPDATENOW paints the window and its children before the call returns, and the pause after
  // it lets remaining messages run before the picture is taken.
  RedrawWindow(p.parent.Handle(), 0, 0, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpFor(1500);
  EXPECT_TRUE(SaveWindow(p.parent.Handle(), out + "\\net-0.bmp"));
}
