// The create-subfile and load-tape dialogs, driven by messages: the texts
// set at the start, the focus, the checks of OK in their order with the
// dialog kept open on the subfile field, the values handed back, and the
// tape formats with "STANDARD" chosen at the start.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "pxhelp.h"
#include "pxtest_answer.h"
#include "xddlgsteps.h"
#include "xdsubfiledlg.h"

using xdtest::Choose;
using xdtest::Click;
using xdtest::Selected;
using xdtest::SetText;
using xdtest::Text;

namespace {

typedef CCreateSubfileDlg S;

// The answer is 0 unless the focus sits on a direct child of the dialog. Focus lost to another
// window, or to a window nested inside a control, therefore fails the comparison with a control's
// number instead of reading a stray id.
int FocusedId(HWND dlg) {
  HWND focus = GetFocus();
  return focus && GetParent(focus) == dlg ? GetDlgCtrlID(focus) : 0;
}

TEST(CreateSubfileDialog, TextsFocusAndTheValuesHandedBack) {
  CWinApp app("Xferdesk");
  S dlg;
  dlg.m_file = "COMPFILE";
  // The step runs while the modal dialog is open, so the window handle is read inside it, and the
  // step has to end the dialog itself, here by clicking OK. The members are compared after the
  // dialog has returned.
  INT_PTR result = xdtest::RunModal(dlg, {[&] {
                               HWND d = dlg.m_hWnd;
                               char caption[64] = "";
                               GetWindowTextA(d, caption, sizeof caption);
                               EXPECT_STREQ("Xferdesk - Create subfile", caption);
                               EXPECT_EQ("File:", Text(d, S::kFileLabel));
                               EXPECT_EQ("Sub&file:", Text(d, S::kSubfileLabel));
                               EXPECT_EQ("&Generation:", Text(d, S::kGenerationLabel));
                               EXPECT_EQ("&Size:", Text(d, S::kSizeLabel));
                               EXPECT_EQ("OK", Text(d, IDOK));
                               EXPECT_EQ("Cancel", Text(d, IDCANCEL));
                               EXPECT_EQ("&Help", Text(d, S::kHelp));
                               EXPECT_EQ("COMPFILE", Text(d, S::kFile));
                               EXPECT_TRUE(GetWindowLongA(GetDlgItem(d, S::kFile), GWL_STYLE) & ES_READONLY);
                               EXPECT_EQ(S::kSubfile, FocusedId(d));
                               // The limits are asked by message because Win32 applies them to
                               // typing and pasting; setting a control's text as a whole goes past
                               // them, so a long text put in by the test would prove nothing.
                               EXPECT_EQ(12, (int)SendDlgItemMessageA(d, S::kSubfile, EM_GETLIMITTEXT, 0, 0));
                               EXPECT_EQ(8, (int)SendDlgItemMessageA(d, S::kGeneration, EM_GETLIMITTEXT, 0, 0));
                               SetText(d, S::kSubfile, "SUB1");
                               SetText(d, S::kGeneration, "G0001");
                               SetText(d, S::kSize, "250");
                               Click(d, IDOK);
                             }});
  EXPECT_EQ(IDOK, result);
  EXPECT_STREQ("SUB1", dlg.m_subfile);
  EXPECT_STREQ("G0001", dlg.m_generation);
  EXPECT_EQ(250u, dlg.m_size);
}

TEST(CreateSubfileDialog, RefusalsKeepTheDialogOpenOnTheSubfile) {
  CWinApp app("Xferdesk");
  struct Case {
    const char* what;
    const char* subfile;
    const char* size;
    const char* message;  // "*": the file-name rule's text
    // The control expected to hold the focus after the refusal. The rows for a bad name expect the
    // subfile field, the two rows for a bad size expect the size field. In the last row both are
    // wrong, an empty name and "-4", and the size's message comes, so the size is tested before
    // the name.
    int focus;
  } cases[] = {
      {"empty name", "", "1", "Please enter a file name.", S::kSubfile},
      {"first a digit", "1SUB", "1", "*", S::kSubfile},
      {"not a letter", "SUB-1", "1", "*", S::kSubfile},
      {"size not a number", "SUB1", "x1", "Please enter a positive integer.", S::kSize},
      {"size before the name", "", "-4", "Please enter a positive integer.", S::kSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S dlg;
    // Made before the dialog runs: the click on OK raises a message box inside the step, and Click
    // would not return until that box has been answered.
    DialogAnswerer boxes({}, IDOK, "Xferdesk");
    bool stayed = false;
    int focus = 0;
    INT_PTR result = xdtest::RunModal(dlg, {[&] {
                                       HWND d = dlg.m_hWnd;
                                       SetText(d, S::kSubfile, c.subfile);
                                       SetText(d, S::kSize, c.size);
                                       Click(d, IDOK);
                                       // Looked at inside the step, straight after the refused OK.
                                       // Once the second step has cancelled, the window is gone
                                       // and neither value could be read any more.
                                       stayed = IsWindow(d) && IsWindowVisible(d);
                                       focus = FocusedId(d);
                                     },
                                     [&] { Click(dlg.m_hWnd, IDCANCEL); }});
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(c.focus, focus);
    std::vector<std::string> texts = boxes.Texts();
    // One box for each click shows that the checks stop at the first failure. The assertion also
    // guards the access to texts[0] below.
    ASSERT_EQ(1u, texts.size());
    // For the file-name rule a fragment is compared, which leaves the rest of the message free.
    // The other rows compare the whole text.
    if (std::string(c.message) == "*")
      EXPECT_NE(std::string::npos, texts[0].find("is not a vaild name for an Ravix file.")) << texts[0];
    else
      EXPECT_EQ(c.message, texts[0]);
  }
}

TEST(CreateSubfileDialog, HelpAsksItsTopic) {
  CWinApp app("Xferdesk");
  S dlg;
  // Cleared first, so that a click which asked for no help cannot pass by chance with leftover
  // values.
  TPxHelpRequest last = {};
  xdtest::RunModal(dlg, {[&] {
              Click(dlg.m_hWnd, S::kHelp);
              PxLastHelp(&last);
              Click(dlg.m_hWnd, IDCANCEL);
            }});
  EXPECT_EQ((ULONG_PTR)1022, last.data);
  EXPECT_EQ((UINT)HELP_CONTEXT, last.command);
}

TEST(LoadTapeDialog, FormatsStandardFirstAndTheChoiceInUpperCase) {
  CWinApp app("Xferdesk");
  typedef CLoadTapeDlg T;
  T dlg;
  INT_PTR result = xdtest::RunModal(dlg, {[&] {
                               HWND d = dlg.m_hWnd;
                               char caption[64] = "";
                               GetWindowTextA(d, caption, sizeof caption);
                               EXPECT_STREQ("Xferdesk - Load volume on MT", caption);
                               HWND list = GetDlgItem(d, T::kFormat);
                               std::vector<std::string> formats;
                               for (int i = 0; i < (int)SendMessageA(list, CB_GETCOUNT, 0, 0); ++i) {
                                 // CB_GETLBTEXT is given no buffer length, so an entry must fit in
                                 // 31 characters and the closing zero. The longest expected here,
                                 // "STANDARD", takes eight.
                                 char text[32] = "";
                                 SendMessageA(list, CB_GETLBTEXT, i, (LPARAM)text);
                                 formats.push_back(text);
                               }
                               EXPECT_EQ((std::vector<std::string>{"AXIBM", "AXISO", "BT", "FR", "STANDARD", "USA"}),
                                         formats);
                               // The index counts from zero in the sorted list: "STANDARD" is the
                               // fifth entry, hence 4. A format added before it in the alphabet
                               // moves this number.
                               EXPECT_EQ(4, Selected(d, T::kFormat)) << "STANDARD";
                               EXPECT_EQ(T::kFormat, FocusedId(d));
                               EXPECT_EQ("Load", Text(d, IDOK));
                               EXPECT_EQ("L&cat:", Text(d, T::kLcat));
                               // Entry 1 is "AXISO", which differs from the preselected entry, so
                               // m_format below can hold it only if OK reads the choice.
                               Choose(d, T::kFormat, 1);
                               // CheckDlgButton sets the mark without sending the dialog a click,
                               // so m_lcat becoming 1 shows that the box itself is read.
                               CheckDlgButton(d, T::kLcat, BST_CHECKED);
                               Click(d, IDOK);
                             }});
  EXPECT_EQ(IDOK, result);
  EXPECT_STREQ("AXISO", dlg.m_format);
  EXPECT_EQ(1, dlg.m_lcat);
}

}  // namespace
