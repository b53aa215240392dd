// xferdesk.exe started as a program on mmlemu.exe with a media drive: the
// drive chosen in the tree and Dismount sent as its menu item sends it,
// the exchange is asked to unload the drive's volume, and the drive stays.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "xdprogram.h"

namespace {

using namespace xdprogram;

// "&External media" "&Dismount".
const UINT kDismount = 32857;

// The tree of the other process, its nodes' texts read through a buffer
// in that process.
class TRemoteTree {
 public:
  TRemoteTree(HWND frame, DWORD process) : tree(FrameTree(frame)) {
    other = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
    if (other) buffer = (char*)VirtualAllocEx(other, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
  }
  ~TRemoteTree() {
    if (buffer) VirtualFreeEx(other, buffer, 0, MEM_RELEASE);
    if (other) CloseHandle(other);
  }
  bool Ready() const { return tree && buffer; }
  std::string Text(HTREEITEM item) const {
    TVITEMA read = {};
    read.mask = TVIF_TEXT;
    read.hItem = item;
    read.pszText = buffer + sizeof read;
    read.cchTextMax = 256;
    SIZE_T done = 0;
    if (!WriteProcessMemory(other, buffer, &read, sizeof read, &done)) return "";
    if (!SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)buffer)) return "";
    char text[256] = "";
    ReadProcessMemory(other, buffer + sizeof read, text, sizeof text - 1, &done);
    return text;
  }
  HTREEITEM Next(HTREEITEM item, UINT how) const {
    return (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, how, (LPARAM)item);
  }
  // The first node, in the tree's order, whose text begins with the
  // prefix; null when there is none.
  HTREEITEM Find(const std::string& prefix) const {
    for (HTREEITEM at = Next(nullptr, TVGN_ROOT); at;) {
      if (Text(at).rfind(prefix, 0) == 0) return at;
      HTREEITEM next = Next(at, TVGN_CHILD);
      for (HTREEITEM up = at; !next && up; up = Next(up, TVGN_PARENT)) next = Next(up, TVGN_NEXT);
      at = next;
    }
    return nullptr;
  }

  HWND tree = nullptr;

 private:
  HANDLE other = nullptr;
  char* buffer = nullptr;
};

TEST(XferdeskMedia, DismountFromTheMenuUnloadsTheChosenDrive) {
  TEmulatorProcess emulator("xdprogram-media.chn", "--media");
  ASSERT_TRUE(PrepareRecent(emulator, true));
  TXferdeskProgram tool;
  ASSERT_TRUE(tool.Started());
  ASSERT_NE(nullptr, tool.WaitFrame());
  DialogAnswerer boxes({}, IDOK, "Xferdesk", tool.Boxes());
  tool.Command(kRecentFirst);
  ASSERT_TRUE(tool.WaitTitle("Xferdesk - mmlemu")) << tool.Title();
  TRemoteTree tree(tool.frame, tool.Process());
  ASSERT_TRUE(tree.Ready());
  HTREEITEM drive = nullptr;
  ASSERT_TRUE(PollUntil([&] { return (drive = tree.Find("FD-1")) != nullptr; }, kDeadline)) << emulator.Output();
  ASSERT_TRUE(SendMessageA(tree.tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)drive));
  tool.Command(kDismount);
  EXPECT_TRUE(emulator.WaitSent("INVOE:NODE=A,IO=FD-1;")) << emulator.Output();
  EXPECT_NE(nullptr, tree.Find("FD-1")) << "the drive stays";
  EXPECT_EQ(0u, tool.Close());
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
}

}  // namespace
