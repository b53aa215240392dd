// xferdesk.exe started as a program on mmlemu.exe: the Ravix node chosen
// in the tree and Properties sent as its menu item sends it, the exchange
// is asked for the node's state and "<name> Properties" shows until its
// Close is pressed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "xdprogram.h"

namespace {

using namespace xdprogram;

// "&File" "P&roperties".
const UINT kProperties = 32814;

struct TCaptionSearch {
  DWORD process;
  std::string caption;
  HWND found;
  static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
    TCaptionSearch* search = (TCaptionSearch*)arg;
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    if (owner != search->process || !IsWindowVisible(wnd) || StoredWindowText(wnd) != search->caption) return TRUE;
    search->found = wnd;
    return FALSE;
  }
};
// The visible top-level window of the process with the caption; null when
// there is none.
HWND FindCaption(DWORD process, const std::string& caption) {
  TCaptionSearch search = {process, caption, nullptr};
  EnumWindows(TCaptionSearch::Visit, (LPARAM)&search);
  return search.found;
}

TEST(XferdeskProperties, RavixNodePropertiesReadTheExchangeAndClose) {
  TEmulatorProcess emulator("xdprogram-props.chn");
  ASSERT_TRUE(PrepareRecent(emulator, true));
  TXferdeskProgram tool;
  ASSERT_TRUE(tool.Started());
  ASSERT_NE(nullptr, tool.WaitFrame());
  DialogAnswerer boxes({}, IDOK, "Xferdesk", tool.Boxes());
  tool.Command(kRecentFirst);
  ASSERT_TRUE(tool.WaitTitle("Xferdesk - mmlemu")) << tool.Title();
  TRemoteTree tree(tool.frame, tool.Process());
  ASSERT_TRUE(tree.Ready());
  // The reads that follow the opening keep the channel busy a while, and
  // a Properties sent meanwhile is refused at once, as its disabled menu
  // item would be: it is sent again until one is taken, which holds the
  // call in the read and the dialog.
  ASSERT_TRUE(emulator.WaitSent("INFIP:FCLASS=DEV;")) << emulator.Output();
  // The Ravix node is the tree's root, its SPG nodes below it.
  HTREEITEM node = tree.Next(nullptr, TVGN_ROOT);
  ASSERT_NE(nullptr, node);
  const std::string name = tree.Text(node);
  ASSERT_FALSE(name.empty());
  ASSERT_TRUE(SendMessageA(tree.tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)node));
  EXPECT_FALSE(emulator.WasSent("DPWSP;")) << "only the properties read the node's state";
  ASSERT_TRUE(PollUntil(
      [&] {
        DWORD_PTR answer = 0;
        return !SendMessageTimeoutA(tool.frame, WM_COMMAND, kProperties, 0, SMTO_NORMAL, 2000, &answer) &&
               GetLastError() == ERROR_TIMEOUT;
      },
      kDeadline))
      << "Properties never taken";
  HWND dialog = nullptr;
  ASSERT_TRUE(PollUntil([&] { return (dialog = FindCaption(tool.Process(), name + " Properties")) != nullptr; },
                        kDeadline))
      << emulator.Output();
  EXPECT_TRUE(emulator.WasSent("DPWSP;")) << emulator.Output();
  HWND close = GetDlgItem(dialog, IDOK);
  ASSERT_NE(nullptr, close);
  EXPECT_EQ("Close", StoredWindowText(close));
  PostMessageA(close, BM_CLICK, 0, 0);
  EXPECT_TRUE(PollUntil([&] { return !IsWindow(dialog); }, kDeadline)) << "Close ends the dialog";
  EXPECT_EQ("Xferdesk - mmlemu", tool.Title());
  EXPECT_EQ(0u, tool.Close());
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
}

}  // namespace
