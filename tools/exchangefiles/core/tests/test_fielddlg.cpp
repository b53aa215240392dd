// The file field dialogs, driven by messages: the file's name by its type,
// the type lists, the enabling of the add-fields rows and the rows not in
// use handed back cleared; the field number's and the expansion factor's
// ranges, a refused value keeping the dialog open on its edit; each Help
// button's context; and the frame's "Add f&ields..." changing a keyed
// file on the emulator, a file that takes no fields shown in the error
// dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "pxtest_program.h"
#include "xddlgsteps.h"
#include "xddoc.h"
#include "xderrordlg.h"
#include "xdfielddlg.h"
#include "xdframe.h"
#include "xdframepeer.h"
#include "xdfsfile.h"
#include "xdnodes.h"
#include "xdrefusals.h"
#include "xdres.h"

using xdtest::Choose;
using xdtest::Click;
using xdtest::FindDialog;
using xdtest::RunDialog;
using xdtest::Selected;
using xdtest::SetText;
using xdtest::Text;

namespace {

typedef CAddFieldsDlg A;

// The buffer starts empty, so a window without a caption gives "". A caption of more than 127
// characters would be cut.
std::string Caption(HWND wnd) {
  char text[128] = "";
  GetWindowTextA(wnd, text, sizeof text);
  return text;
}

// Reads the entries in index order, the same index that Choose and Selected use. CB_GETLBTEXT is
// given no buffer size, so an entry must fit in 63 characters and the closing null.
std::vector<std::string> ListTexts(HWND dlg, int id) {
  std::vector<std::string> texts;
  int count = (int)SendDlgItemMessageA(dlg, id, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    char text[64] = "";
    SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, i, (LPARAM)text);
    texts.push_back(text);
  }
  return texts;
}

bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }

// CheckDlgButton changes the box without telling the dialog. The click that follows is what lets
// the dialog react, so the state has to be set before it.
void Check(HWND dlg, int id, bool on) {
  CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED);
  Click(dlg, id);
}

class FieldDialogs : public ::testing::Test {
 protected:
  // Hangs the object at the tail of the exchange's children and hands back its own type, so that a
  // member can be made and added in its initializer.
  template <class T>
  T* Add(T* object) {
    exchange.AddChildAtTail(object);
    return object;
  }
  CWinApp app{"Xferdesk"};  // the title of the standard checks' boxes
  // Must be declared before the files and the volume: members are initialised in the order of
  // declaration, and theirs use this object as parent.
  CExchangeObject exchange{"Ravix"};
  CCompositeFile* composite = Add(new CCompositeFile(&exchange, "KEYF"));
  CSimpleFile* simple = Add(new CSimpleFile(&exchange, "PLAIN"));
  CVolume* volume = Add(new CVolume(&exchange, "VOL1"));
};

// The order counts as well as the texts, since the tests choose by index: 1 is KEYUNIQUE, 2 is
// FACULT and 3 is DATA.
const std::vector<std::string> kTypes = {"KEY", "KEYUNIQUE", "FACULT", "DATA"};

TEST_F(FieldDialogs, AddFieldsStartsWithRowOneAndHandsBackTheRowsNotInUseCleared) {
  CAddFieldsDlg dlg(composite);
  // Stands by to answer a message box with OK and keeps the text of each, so that an unexpected
  // refusal shows up below and does not block the test.
  DialogAnswerer boxes({}, IDOK, "Xferdesk");
  // The steps run while the modal dialog is open. The window handle exists only then, which is why
  // it is fetched inside the step.
  INT_PTR result = RunDialog(dlg, {[&] {
                         HWND d = dlg.m_hWnd;
                         EXPECT_EQ("Xferdesk - Add field(s) to file", Caption(d));
                         EXPECT_EQ("File:", Text(d, A::kFileLabel));
                         EXPECT_EQ("KEYF", Text(d, A::kFile));
                         EXPECT_EQ("FT&ype:", Text(d, A::kTypeLabel));
                         EXPECT_EQ("FSt&art:", Text(d, A::kStartLabel));
                         EXPECT_EQ("F&Length:", Text(d, A::kLengthLabel));
                         // All three rows start with the same list and the same values; only the
                         // first can be edited.
                         for (int row = 0; row < A::kRows; ++row) {
                           EXPECT_EQ(kTypes, ListTexts(d, A::kTypeIds[row])) << row;
                           EXPECT_EQ(0, Selected(d, A::kTypeIds[row])) << row;
                           EXPECT_EQ("1", Text(d, A::kStartIds[row])) << row;
                           EXPECT_EQ("1", Text(d, A::kLengthIds[row])) << row;
                           for (int id : {A::kTypeIds[row], A::kStartIds[row], A::kLengthIds[row]})
                             EXPECT_EQ(row == 0, Enabled(d, id)) << row << " " << id;
                         }
                         EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, A::kUse2));
                         EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, A::kUse3));
                         // The third row is switched on without the second, which shows that each
                         // box governs its own row and does not need the one before it.
                         Check(d, A::kUse3, true);
                         EXPECT_FALSE(Enabled(d, A::kStartIds[1]));
                         EXPECT_TRUE(Enabled(d, A::kStartIds[2]));
                         EXPECT_TRUE(Enabled(d, A::kTypeIds[2]));
                         // Taking the check away disables the row again and leaves it out of use
                         // for the OK below.
                         Check(d, A::kUse3, false);
                         EXPECT_FALSE(Enabled(d, A::kLengthIds[2]));
                         Choose(d, A::kTypeIds[0], 3);
                         SetText(d, A::kStartIds[0], "5");
                         SetText(d, A::kLengthIds[0], "12");
                         // Numbers in the rows not in use, and a text no check would pass.
                         SetText(d, A::kStartIds[1], "7");
                         SetText(d, A::kLengthIds[1], "8");
                         // This would be refused in a row that is in use. With the box cleared, OK
                         // must pass over it.
                         SetText(d, A::kStartIds[2], "x");
                         Click(d, IDOK);
                       }});
  ASSERT_EQ(IDOK, result);
  EXPECT_TRUE(boxes.Texts().empty()) << "the rows not in use are not checked";
  EXPECT_STREQ("DATA", dlg.m_rows[0].type);
  EXPECT_EQ(5, dlg.m_rows[0].start);
  EXPECT_EQ(12, dlg.m_rows[0].length);
  // The second row's edits held 7 and 8 when OK was clicked, yet it comes back as "" and -1: what
  // counts is the check box and not the text in the edits.
  for (int row = 1; row < A::kRows; ++row) {
    EXPECT_STREQ("", dlg.m_rows[row].type) << row;
    EXPECT_EQ(-1, dlg.m_rows[row].start) << row;
    EXPECT_EQ(-1, dlg.m_rows[row].length) << row;
  }
}

TEST_F(FieldDialogs, AddFieldsTakesTheCheckedRowsAndChecksTheirNumbers) {
  CAddFieldsDlg dlg(simple);
  DialogAnswerer boxes({}, IDOK, "Xferdesk");
  int focus = 0;
  INT_PTR result = RunDialog(dlg, {[&] {
                         HWND d = dlg.m_hWnd;
                         EXPECT_EQ("PLAIN", Text(d, A::kFile)) << "a simple file is named too";
                         Check(d, A::kUse2, true);
                         Choose(d, A::kTypeIds[1], 1);
                         // The second row is in use, so its -3 is refused, while the x in the
                         // unchecked third row must not be.
                         SetText(d, A::kStartIds[1], "-3");
                         SetText(d, A::kLengthIds[1], "6");
                         SetText(d, A::kStartIds[2], "x");
                         Click(d, IDOK);
                         // Read inside the step, while the refused dialog is still open; once it
                         // has closed, the focus is no longer there.
                         focus = GetDlgCtrlID(GetFocus());
                         EXPECT_TRUE(IsWindowVisible(d)) << "refused";
                         // Only the refused edit is corrected. The type and the length chosen
                         // before the refusal must still be there for the second OK.
                         SetText(d, A::kStartIds[1], "3");
                         Click(d, IDOK);
                       }});
  ASSERT_EQ(IDOK, result);
  // Exactly one box, the one for -3. The second OK and the x in the third row add none.
  ASSERT_EQ(1u, boxes.Texts().size());
  EXPECT_EQ("Please enter a positive integer.", boxes.Texts()[0]);
  EXPECT_EQ(A::kStartIds[1], focus);
  // The first row was never touched and is handed back with its starting values, since it has no
  // box to leave it out.
  EXPECT_STREQ("KEY", dlg.m_rows[0].type);
  EXPECT_EQ(1, dlg.m_rows[0].start);
  EXPECT_STREQ("KEYUNIQUE", dlg.m_rows[1].type);
  EXPECT_EQ(3, dlg.m_rows[1].start);
  EXPECT_EQ(6, dlg.m_rows[1].length);
  EXPECT_STREQ("", dlg.m_rows[2].type);
  EXPECT_EQ(-1, dlg.m_rows[2].start);
}

// The change-field and change-size dialogs' values at their edges: each
// refused one keeps the dialog open with the standard message, the focus
// on its edit and its text selected; each accepted one closes it.
TEST_F(FieldDialogs, FieldNumberAndExpansionFactorRanges) {
  typedef CChangeFieldDlg F;
  typedef CChangeSizeDlg Z;
  // Each row gives a name, the edits to fill, the message expected and the edit that must have the
  // focus. A null message with 0 means that the value is accepted. Both ends are tried from both
  // sides: 1 and 125 pass, 0 and 126 do not.
  xdtest::CheckRefusals(
      {
          {"field 125", {{F::kNumber, "125"}}, {}, {}, nullptr, 0},
          {"field 126", {{F::kNumber, "126"}}, {}, {}, "Please enter an integer between 1 and 125.", F::kNumber},
          {"field 0", {{F::kNumber, "0"}}, {}, {}, "Please enter an integer between 1 and 125.", F::kNumber},
          {"field 1", {{F::kNumber, "1"}}, {}, {}, nullptr, 0},
          {"start -1", {{F::kStart, "-1"}}, {}, {}, "Please enter a positive integer.", F::kStart},
          {"length 2.5", {{F::kLength, "2.5"}}, {}, {}, "Please enter a positive integer.", F::kLength},
      },
      [&] { return new CChangeFieldDlg(composite); });
  // Zero is accepted here, unlike for the field number, and 65536 is the first value too large.
  // The size of 4000000 shows that the upper limit of the expansion factor does not hold for the
  // size.
  xdtest::CheckRefusals(
      {
          {"expansion 65535", {{Z::kExpansion, "65535"}}, {}, {}, nullptr, 0},
          {"expansion 65536", {{Z::kExpansion, "65536"}}, {}, {}, "Please enter an integer between 0 and 65535.",
           Z::kExpansion},
          {"expansion 0", {{Z::kExpansion, "0"}}, {}, {}, nullptr, 0},
          {"size -5", {{Z::kSize, "-5"}}, {}, {}, "Please enter a positive integer.", Z::kSize},
          {"size 4000000", {{Z::kSize, "4000000"}}, {}, {}, nullptr, 0},
      },
      [&] { return new CChangeSizeDlg(composite); });
}

TEST_F(FieldDialogs, ChangeFieldHandsBackItsValues) {
  CChangeFieldDlg dlg(simple);
  INT_PTR result = RunDialog(dlg, {[&] {
                         HWND d = dlg.m_hWnd;
                         EXPECT_EQ("Xferdesk - Change field", Caption(d));
                         EXPECT_EQ("PLAIN", Text(d, CChangeFieldDlg::kFile));
                         EXPECT_EQ("1", Text(d, CChangeFieldDlg::kNumber));
                         EXPECT_EQ("1", Text(d, CChangeFieldDlg::kStart));
                         EXPECT_EQ("1", Text(d, CChangeFieldDlg::kLength));
                         EXPECT_EQ(kTypes, ListTexts(d, CChangeFieldDlg::kType));
                         EXPECT_EQ(0, Selected(d, CChangeFieldDlg::kType));
                         SetText(d, CChangeFieldDlg::kNumber, "3");
                         // Index 2 of the type list, which comes back as FACULT.
                         Choose(d, CChangeFieldDlg::kType, 2);
                         SetText(d, CChangeFieldDlg::kStart, "9");
                         SetText(d, CChangeFieldDlg::kLength, "4");
                         Click(d, IDOK);
                       }});
  ASSERT_EQ(IDOK, result);
  // These members are compared as unsigned, unlike the rows of the add-fields dialog, which need
  // -1 for a row not in use.
  EXPECT_EQ(3u, dlg.m_number);
  EXPECT_STREQ("FACULT", dlg.m_typeText);
  EXPECT_EQ(9u, dlg.m_start);
  EXPECT_EQ(4u, dlg.m_length);
}

// The name shows for a composite file only; a simple file's dialog works
// as usual.
TEST_F(FieldDialogs, ChangeSizeNamesOnlyACompositeFile) {
  // The volume is no file at all and is treated like the simple file: the dialog opens, works and
  // shows an empty name.
  struct {
    CFsObject* file;
    const char* shown;
  } cases[] = {{composite, "KEYF"}, {simple, ""}, {volume, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file->GetName().Text());
    CChangeSizeDlg dlg(c.file);
    // Filled inside the step and compared after the dialog has closed, when the control can no
    // longer be read.
    std::string shown;
    INT_PTR result = RunDialog(dlg, {[&] {
                           HWND d = dlg.m_hWnd;
                           EXPECT_EQ("Xferdesk - Change size and expansion factor", Caption(d));
                           EXPECT_EQ("File:", Text(d, CChangeSizeDlg::kFileLabel));
                           shown = Text(d, CChangeSizeDlg::kFile);
                           EXPECT_EQ("0", Text(d, CChangeSizeDlg::kSize));
                           EXPECT_EQ("0", Text(d, CChangeSizeDlg::kExpansion));
                           SetText(d, CChangeSizeDlg::kSize, "300");
                           SetText(d, CChangeSizeDlg::kExpansion, "40");
                           Click(d, IDOK);
                         }});
    EXPECT_EQ(c.shown, shown);
    ASSERT_EQ(IDOK, result);
    // Checked for all three objects, so a missing name does not keep the values from being handed
    // back.
    EXPECT_EQ(300u, dlg.m_size);
    EXPECT_EQ(40u, dlg.m_expansion);
  }
  // The other two name neither a volume.
  CChangeFieldDlg field(volume);
  RunDialog(field, {[&] {
        EXPECT_EQ("", Text(field.m_hWnd, CChangeFieldDlg::kFile));
        Click(field.m_hWnd, IDCANCEL);
      }});
}

TEST_F(FieldDialogs, EachHelpAsksItsContext) {
  CAddFieldsDlg add(composite);
  CChangeFieldDlg field(composite);
  CChangeSizeDlg size(composite);
  // The number is the help context that the Help button of that dialog must ask for.
  struct {
    CDialog* dlg;
    ULONG_PTR context;
  } cases[] = {{&add, 1036}, {&field, 1037}, {&size, 1038}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    TPxHelpRequest before = {}, after = {};
    // Help requests are counted across the whole program, so the count before the click is needed
    // to see this one. The result is not checked, because no help may have been asked for yet; the
    // zeroed record then counts as 0.
    PxLastHelp(&before);
    RunDialog(*c.dlg, {[&] {
          // One button id from the common base class serves all three dialogs.
          Click(c.dlg->m_hWnd, CFileFieldDlg::kHelp);
          Click(c.dlg->m_hWnd, IDCANCEL);
        }});
    ASSERT_TRUE(PxLastHelp(&after));
    EXPECT_EQ(before.count + 1, after.count);
    EXPECT_EQ(c.context, after.data);
    EXPECT_EQ((UINT)HELP_CONTEXT, after.command);
  }
}

// "Add f&ields..." on a keyed file as the menu gives it: the rows in use
// reach the emulator, which keeps the fields. On a sequential file the
// tool's own check refuses, and the error dialog shows why; a volume is
// refused with 14 before any dialog.
TEST(FieldCommands, AddFieldsChangesTheFileOnTheExchange) {
  TMmlIoFile keyed;
  keyed.name = "KEYF";
  keyed.type = "KEY";
  // The type is left at its default. The refusal at the end of the test shows that this is not a
  // keyed one.
  TMmlIoFile sequential;
  sequential.name = "SEQF";
  // The order of the files matters: KEYF is read back below as index 0 and SEQF as index 1.
  xdtest::TFrameOnEmulator peer("Xferdesk field commands test", xdtest::IoGroupOptions({keyed, sequential}));
  peer.Open("xdfields-exchange.chn");
  // A fatal assertion inside Open leaves only Open. Without this check the test would go on with a
  // frame and a document that may not be there.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  TMmlEmulator& emulator = peer.emulator;
  CMainFrame* frame = peer.frame;
  CExchangeObject* root = peer.doc->GetRoot();
  // The object's name is what goes into the command, so it must be the name of the emulator's
  // file.
  CCompositeFile* file = new CCompositeFile(root, "KEYF");
  root->AddChildAtTail(file);
  CCompositeFile* other = new CCompositeFile(root, "SEQF");
  root->AddChildAtTail(other);
  CVolume* volume = new CVolume(root, "VOL1");
  root->AddChildAtTail(volume);

  frame->SetSelectedObject(volume);
  // Called directly and with no dialog step prepared, since the refusal has to come before a
  // dialog opens.
  EXPECT_EQ(14, frame->AddFields().Code()) << "not a file";
  EXPECT_EQ(14, frame->ChangeSize().Code()) << "not a file";

  const char* caption = "Xferdesk - Add field(s) to file";
  // Serves both files below. It looks the dialog up by its caption, as the command makes the
  // dialog itself and the test has no pointer to it.
  auto fill = [caption] {
    HWND d = FindDialog(caption);
    ASSERT_NE(nullptr, d);
    Choose(d, A::kTypeIds[0], 0);
    SetText(d, A::kStartIds[0], "1");
    SetText(d, A::kLengthIds[0], "4");
    Check(d, A::kUse2, true);
    Choose(d, A::kTypeIds[1], 3);
    SetText(d, A::kStartIds[1], "5");
    SetText(d, A::kLengthIds[1], "6");
    // The third row's box stays clear, so this 9 must not appear in the command.
    SetText(d, A::kStartIds[2], "9");
    Click(d, IDOK);
  };
  frame->SetSelectedObject(file);
  {
    // Must exist before the command is sent: SendMessage returns only after the modal dialog has
    // closed, so nothing after it could fill the dialog.
    xdtest::TSteps driver([caption] { return FindDialog(caption); }, {fill});
    // The command as the menu gives it.
    frame->SendMessage(WM_COMMAND, ID_CHANGE_ADD_FIELDS);
    EXPECT_EQ(1u, driver.Run());
  }
  // The first row gives KEY, 1 and 4, the second DATA, 5 and 6. The file is named once, and a
  // colon parts the second field from the first.
  EXPECT_TRUE(peer.WasSent("INFIC:FILE1=KEYF,FTYPE=KEY,FSTART=1,FLENGTH=4:FTYPE=DATA,FSTART=5,FLENGTH=6;"));
  // A copy of the emulator's files, taken after the command has ended.
  std::vector<TMmlIoFile> files = emulator.Client(1).ioFiles;
  ASSERT_EQ(2u, files.size());
  ASSERT_EQ(2u, files[0].fields.size());
  EXPECT_EQ("DATA", files[0].fields[1].type);
  EXPECT_EQ(6, files[0].fields[1].length);

  frame->SetSelectedObject(other);
  std::string message, description;
  // The same input is given for the sequential file. The second step reads the error dialog's two
  // texts into the strings, so they are compared only after the command has returned.
  COpResult refused =
      xdtest::RunCommand([&] { return frame->AddFields(); }, caption, {fill, xdtest::ReadError(message, description)});
  EXPECT_EQ(1, refused.Code()) << refused.CStr();
  EXPECT_EQ("An error occurred while adding fields to the file 'SEQF'.", message);
  EXPECT_NE(std::string::npos, description.find("Fields are only allowed for keyed files.")) << description;
  // The refusal left the file on the exchange without fields.
  EXPECT_TRUE(emulator.Client(1).ioFiles[1].fields.empty());

  HWND window = frame->m_hWnd;
  // SendMessageA returns after the close has been handled, so the window can be checked at once.
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
