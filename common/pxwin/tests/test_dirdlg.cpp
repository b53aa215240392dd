// The directory dialog and its tree: drives and folders of a test folder,
// lazy reading, selecting a path, and the chosen directory coming back.
#include "pxtest_dlg.h"
#include "pxtest_dir.h"

#include <functional>
#include <string>
#include <vector>

#include "pxdirdlg.h"
#include "pxutil.h"

namespace {

// Runs checks once the tree has its drives, then ends as the check says:
// IDOK after selecting, IDCANCEL, or leaves the dialog to the check.
// The wait polls on a timer: timer messages, like paint messages, come only
// when no posted message waits, so the tree gets the first paint that adds
// its drives (a message posted again and again would keep paint out).
class TDirProbe : public TDirOpenDlg {
public:
  TDirProbe(char* path, int* subdirs, std::function<void(TDirProbe&)> run)
      : TDirOpenDlg(nullptr, path, subdirs, "Pick one"), check(run) {}
  int InitDlg(int focusId) override {
    int wanted = TDirOpenDlg::InitDlg(focusId);
    start = GetTickCount();
    ::SetTimer(hWnd, kPoll, 20, nullptr);
    return wanted;
  }
  int Timer(int id) override {
    if (id != kPoll)
      return TDirOpenDlg::Timer(id);
    // The drives come with the tree's first paint.
    if (ran || (!Tree()->GetRoot() && GetTickCount() - start < 30000))
      return 1;
    ::KillTimer(hWnd, kPoll);
    ran = true;
    check(*this);
    return 1;
  }
  std::string Text(HTREEITEM item) {
    char text[MAX_PATH] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    Tree()->GetItem(&tv);
    return text;
  }
  std::vector<std::string> Children(HTREEITEM item) {
    std::vector<std::string> names;
    for (HTREEITEM child = Tree()->GetChild(item); child; child = Tree()->GetNextSibling(child))
      names.push_back(Text(child));
    return names;
  }
  HTREEITEM Child(HTREEITEM item, const std::string& name) {
    for (HTREEITEM child = Tree()->GetChild(item); child; child = Tree()->GetNextSibling(child))
      if (!lstrcmpiA(Text(child).c_str(), name.c_str()))
        return child;
    return 0;
  }
  std::string Path(HTREEITEM item) {
    char path[MAX_PATH] = "";
    return Tree()->GetPath(item, path) ? path : "(none)";
  }
  bool ran = false;

private:
  enum { kPoll = 0x7d1 };
  std::function<void(TDirProbe&)> check;
  DWORD start = 0;
};

class DirDlgTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // Straight under C:, where no hidden folder lies on the way.
    base = NewTestFolderIn("C:\\", "pxdirtree");
    ASSERT_FALSE(base.empty());
    for (const char* sub : {"\\alpha", "\\alpha\\beta", "\\alpha\\beta\\gamma", "\\empty"})
      ASSERT_TRUE(CreateDirectoryA((base + sub).c_str(), nullptr)) << sub;
    CreateDirectoryA((base + "\\.hidden").c_str(), nullptr);
  }
  void TearDown() override {
    TFullDisk::RemoveTree(base);
    AppTest::TearDown();
  }
  std::string base;
  LoopGuard guard{120000};
};

bool SamePath(const std::string& a, const std::string& b) { return !lstrcmpiA(a.c_str(), b.c_str()); }

}  // namespace

TEST_F(DirDlgTest, TreeListsDrivesAndTheFoldersOfThePath) {
  char path[MAX_PATH];
  lstrcpyA(path, (base + "\\alpha\\beta").c_str());
  std::string rootText, current, drivePath, rootPath, deepest, missing;
  std::vector<std::string> drives, inBase;
  bool alphaHasButton = false, emptyHasButton = true, baseRead = false;
  TDirProbe dlg(path, nullptr, [&](TDirProbe& d) {
    TDirTree* tree = d.Tree();
    HTREEITEM root = tree->GetRoot();
    rootText = d.Text(root);
    rootPath = d.Path(root);
    drives = d.Children(root);
    current = d.Path(tree->CurItem());
    HTREEITEM drive = 0;
    for (HTREEITEM item = tree->GetChild(root); item; item = tree->GetNextSibling(item))
      if (d.Text(item).find("(C:)") != std::string::npos)
        drive = item;
    drivePath = d.Path(drive);
    HTREEITEM deep = tree->Select((base + "\\alpha\\beta\\gamma").c_str());
    deepest = deep ? d.Path(deep) : "(none)";
    HTREEITEM none = tree->Select((base + "\\nothere").c_str());
    missing = none ? d.Path(none) : "(none)";
    // The folders of the test folder, read one level ahead on a fixed disk.
    HTREEITEM inner = tree->Select(base.c_str());
    inBase = d.Children(inner);
    alphaHasButton = tree->GetChild(d.Child(inner, "alpha")) != 0;
    emptyHasButton = tree->GetChild(d.Child(inner, "empty")) != 0;
    baseRead = (tree->ItemData(inner) & TDirTree::Read) != 0;
    d.EndDlg(IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, dlg.Run(0, 2));
  ASSERT_TRUE(dlg.ran);
  EXPECT_EQ("My Computer", rootText);
  EXPECT_EQ("(none)", rootPath) << "My Computer has no path";
  bool hasC = false;
  for (const std::string& d : drives)
    hasC = hasC || d.find("(C:)") != std::string::npos;
  EXPECT_TRUE(hasC) << "drives: " << drives.size();
  EXPECT_EQ("C:\\", drivePath);
  EXPECT_TRUE(SamePath(base + "\\alpha\\beta", current)) << current;
  EXPECT_TRUE(SamePath(base + "\\alpha\\beta\\gamma", deepest)) << deepest;
  EXPECT_EQ("(none)", missing);
  ASSERT_EQ(2u, inBase.size()) << "dot folders stay out";
  EXPECT_TRUE(SamePath("alpha", inBase[0]) && SamePath("empty", inBase[1]))
      << inBase[0] << " " << inBase[1];
  EXPECT_TRUE(alphaHasButton) << "alpha has a subfolder";
  EXPECT_FALSE(emptyHasButton) << "no expand button without subfolders on a fixed disk";
  EXPECT_TRUE(baseRead) << "folders of a fixed disk are read once";
}

TEST_F(DirDlgTest, OpenDirDlgReturnsTheChosenFolderAndSubdirFlag) {
  struct Case {
    const char* select;  // under base; null selects My Computer
    bool withFlag;
    bool tick;
    int result;
    const char* want;  // under base; null: the buffer stays
  } cases[] = {
      {"\\alpha\\beta", true, true, 1, "\\alpha\\beta"},
      {"\\empty", true, false, 1, "\\empty"},
      {"\\alpha", false, false, 1, "\\alpha"},
      {nullptr, true, true, 0, nullptr},
  };
  for (const Case& c : cases) {
    char path[MAX_PATH];
    lstrcpyA(path, base.c_str());
    int flag = 0;
    bool boxVisible = false;
    TDirProbe dlg(path, c.withFlag ? &flag : nullptr, [&](TDirProbe& d) {
      boxVisible = IsWindowVisible(GetDlgItem(d.Handle(), TDirOpenDlg::IdSubdirs)) != 0;
      if (c.select)
        d.Tree()->Select((base + c.select).c_str());
      else
        d.Tree()->SelectItem(d.Tree()->GetRoot());
      if (c.tick)
        d.CheckDlgButton(TDirOpenDlg::IdSubdirs, BST_CHECKED);
      PostMessageA(d.Handle(), WM_COMMAND, IDOK, 0);
    });
    dlg.Run(0, 2);
    ASSERT_TRUE(dlg.ran);
    bool ok = dlg.ReturnCode() == IDOK;
    EXPECT_EQ(c.result, ok ? 1 : 0) << (c.select ? c.select : "My Computer");
    EXPECT_EQ(c.withFlag, boxVisible) << "the check box shows only with a flag";
    std::string want = c.want ? base + c.want : base;
    EXPECT_TRUE(SamePath(want, path)) << path;
    if (c.withFlag && c.result) {
      EXPECT_EQ(c.tick ? 1 : 0, flag);
    }
  }
}

TEST_F(DirDlgTest, CancelLeavesTheBuffer) {
  char path[MAX_PATH];
  lstrcpyA(path, (base + "\\alpha").c_str());
  TDirProbe dlg(path, nullptr, [&](TDirProbe& d) {
    d.Tree()->Select((base + "\\empty").c_str());
    PostMessageA(d.Handle(), WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(IDCANCEL, dlg.Run(0, 2));
  EXPECT_EQ(base + "\\alpha", std::string(path));
}
