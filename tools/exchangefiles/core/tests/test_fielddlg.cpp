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
#include "xdframesetup.h"
#include "xddoc.h"
#include "xderrordlg.h"
#include "xdfielddlg.h"
#include "xdframe.h"
#include "xdfsfile.h"
#include "xdnodes.h"
#include "xdres.h"

using xdtest::Choose;
using xdtest::Click;
using xdtest::Selected;
using xdtest::SetText;
using xdtest::Text;

namespace {

typedef CAddFieldsDlg A;

std::string Caption(HWND wnd) {
  char text[128] = "";
  GetWindowTextA(wnd, text, sizeof text);
  return text;
}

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

void Check(HWND dlg, int id, bool on) {
  CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED);
  Click(dlg, id);
}

class FieldDialogs : public ::testing::Test {
 protected:
  INT_PTR Run(CDialog& dlg, std::vector<xdtest::TSteps::Step> steps) {
    xdtest::TSteps driver([&] { return dlg.m_hWnd; }, std::move(steps));
    INT_PTR result = dlg.DoModal();
    EXPECT_EQ(driver.Count(), driver.Run()) << "every step ran";
    return result;
  }
  template <class T>
  T* Add(T* object) {
    exchange.AddChildAtTail(object);
    return object;
  }
  CWinApp app{"Xferdesk"};  // the title of the standard checks' boxes
  CExchangeObject exchange{"Ravix"};
  CCompositeFile* composite = Add(new CCompositeFile(&exchange, "KEYF"));
  CSimpleFile* simple = Add(new CSimpleFile(&exchange, "PLAIN"));
  CVolume* volume = Add(new CVolume(&exchange, "VOL1"));
};

const std::vector<std::string> kTypes = {"KEY", "KEYUNIQUE", "FACULT", "DATA"};

TEST_F(FieldDialogs, AddFieldsStartsWithRowOneAndHandsBackTheRowsNotInUseCleared) {
  CAddFieldsDlg dlg(composite);
  DialogAnswerer boxes({}, IDOK, "Xferdesk");
  INT_PTR result = Run(dlg, {[&] {
                         HWND d = dlg.m_hWnd;
                         EXPECT_EQ("Xferdesk - Add field(s) to file", Caption(d));
                         EXPECT_EQ("File:", Text(d, A::kFileLabel));
                         EXPECT_EQ("KEYF", Text(d, A::kFile));
                         EXPECT_EQ("FT&ype:", Text(d, A::kTypeLabel));
                         EXPECT_EQ("FSt&art:", Text(d, A::kStartLabel));
                         EXPECT_EQ("F&Length:", Text(d, A::kLengthLabel));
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
                         Check(d, A::kUse3, true);
                         EXPECT_FALSE(Enabled(d, A::kStartIds[1]));
                         EXPECT_TRUE(Enabled(d, A::kStartIds[2]));
                         EXPECT_TRUE(Enabled(d, A::kTypeIds[2]));
                         Check(d, A::kUse3, false);
                         EXPECT_FALSE(Enabled(d, A::kLengthIds[2]));
                         Choose(d, A::kTypeIds[0], 3);
                         SetText(d, A::kStartIds[0], "5");
                         SetText(d, A::kLengthIds[0], "12");
                         // Numbers in the rows not in use, and a text no check would pass.
                         SetText(d, A::kStartIds[1], "7");
                         SetText(d, A::kLengthIds[1], "8");
                         SetText(d, A::kStartIds[2], "x");
                         Click(d, IDOK);
                       }});
  ASSERT_EQ(IDOK, result);
  EXPECT_TRUE(boxes.Texts().empty()) << "the rows not in use are not checked";
  EXPECT_STREQ("DATA", dlg.m_rows[0].type);
  EXPECT_EQ(5, dlg.m_rows[0].start);
  EXPECT_EQ(12, dlg.m_rows[0].length);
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
  INT_PTR result = Run(dlg, {[&] {
                         HWND d = dlg.m_hWnd;
                         EXPECT_EQ("PLAIN", Text(d, A::kFile)) << "a simple file is named too";
                         Check(d, A::kUse2, true);
                         Choose(d, A::kTypeIds[1], 1);
                         SetText(d, A::kStartIds[1], "-3");
                         SetText(d, A::kLengthIds[1], "6");
                         SetText(d, A::kStartIds[2], "x");
                         Click(d, IDOK);
                         focus = GetDlgCtrlID(GetFocus());
                         EXPECT_TRUE(IsWindowVisible(d)) << "refused";
                         SetText(d, A::kStartIds[1], "3");
                         Click(d, IDOK);
                       }});
  ASSERT_EQ(IDOK, result);
  ASSERT_EQ(1u, boxes.Texts().size());
  EXPECT_EQ("Please enter a positive integer.", boxes.Texts()[0]);
  EXPECT_EQ(A::kStartIds[1], focus);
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
// on its edit; each accepted one closes it.
TEST_F(FieldDialogs, FieldNumberAndExpansionFactorRanges) {
  struct Case {
    const char* name;
    bool size;  // the change-size dialog, else the change-field one
    int edit;
    const char* value;
    const char* message;  // null: accepted
  } cases[] = {
      {"field 125", false, CChangeFieldDlg::kNumber, "125", nullptr},
      {"field 126", false, CChangeFieldDlg::kNumber, "126", "Please enter an integer between 1 and 125."},
      {"field 0", false, CChangeFieldDlg::kNumber, "0", "Please enter an integer between 1 and 125."},
      {"field 1", false, CChangeFieldDlg::kNumber, "1", nullptr},
      {"start -1", false, CChangeFieldDlg::kStart, "-1", "Please enter a positive integer."},
      {"length 2.5", false, CChangeFieldDlg::kLength, "2.5", "Please enter a positive integer."},
      {"expansion 65535", true, CChangeSizeDlg::kExpansion, "65535", nullptr},
      {"expansion 65536", true, CChangeSizeDlg::kExpansion, "65536", "Please enter an integer between 0 and 65535."},
      {"expansion 0", true, CChangeSizeDlg::kExpansion, "0", nullptr},
      {"size -5", true, CChangeSizeDlg::kSize, "-5", "Please enter a positive integer."},
      {"size 4000000", true, CChangeSizeDlg::kSize, "4000000", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CChangeFieldDlg field(composite);
    CChangeSizeDlg size(composite);
    CDialog& dlg = c.size ? (CDialog&)size : (CDialog&)field;
    xdtest::ExpectOk(xdtest::PressOk(dlg, [&](HWND d) { SetText(d, c.edit, c.value); }), c.message, c.edit);
  }
}

TEST_F(FieldDialogs, ChangeFieldHandsBackItsValues) {
  CChangeFieldDlg dlg(simple);
  INT_PTR result = Run(dlg, {[&] {
                         HWND d = dlg.m_hWnd;
                         EXPECT_EQ("Xferdesk - Change field", Caption(d));
                         EXPECT_EQ("PLAIN", Text(d, CChangeFieldDlg::kFile));
                         EXPECT_EQ("1", Text(d, CChangeFieldDlg::kNumber));
                         EXPECT_EQ("1", Text(d, CChangeFieldDlg::kStart));
                         EXPECT_EQ("1", Text(d, CChangeFieldDlg::kLength));
                         EXPECT_EQ(kTypes, ListTexts(d, CChangeFieldDlg::kType));
                         EXPECT_EQ(0, Selected(d, CChangeFieldDlg::kType));
                         SetText(d, CChangeFieldDlg::kNumber, "3");
                         Choose(d, CChangeFieldDlg::kType, 2);
                         SetText(d, CChangeFieldDlg::kStart, "9");
                         SetText(d, CChangeFieldDlg::kLength, "4");
                         Click(d, IDOK);
                       }});
  ASSERT_EQ(IDOK, result);
  EXPECT_EQ(3u, dlg.m_number);
  EXPECT_STREQ("FACULT", dlg.m_typeText);
  EXPECT_EQ(9u, dlg.m_start);
  EXPECT_EQ(4u, dlg.m_length);
}

// The name shows for a composite file only; a simple file's dialog works
// as usual.
TEST_F(FieldDialogs, ChangeSizeNamesOnlyACompositeFile) {
  struct {
    CFsObject* file;
    const char* shown;
  } cases[] = {{composite, "KEYF"}, {simple, ""}, {volume, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file->GetName().Text());
    CChangeSizeDlg dlg(c.file);
    std::string shown;
    INT_PTR result = Run(dlg, {[&] {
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
    EXPECT_EQ(300u, dlg.m_size);
    EXPECT_EQ(40u, dlg.m_expansion);
  }
  // The other two name neither a volume.
  CChangeFieldDlg field(volume);
  Run(field, {[&] {
        EXPECT_EQ("", Text(field.m_hWnd, CChangeFieldDlg::kFile));
        Click(field.m_hWnd, IDCANCEL);
      }});
}

TEST_F(FieldDialogs, EachHelpAsksItsContext) {
  CAddFieldsDlg add(composite);
  CChangeFieldDlg field(composite);
  CChangeSizeDlg size(composite);
  struct {
    CDialog* dlg;
    ULONG_PTR context;
  } cases[] = {{&add, 1036}, {&field, 1037}, {&size, 1038}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    TPxHelpRequest before = {}, after = {};
    PxLastHelp(&before);
    Run(*c.dlg, {[&] {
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
  CMainFrame::s_showSplash = FALSE;
  CWinApp app("Xferdesk field commands test");
  TMmlIoFile keyed;
  keyed.name = "KEYF";
  keyed.type = "KEY";
  TMmlIoFile sequential;
  sequential.name = "SEQF";
  TMmlEmulator emulator(xdtest::IoGroupOptions({keyed, sequential}));
  CXferdeskDoc* doc = nullptr;
  CMainFrame* frame = nullptr;
  ASSERT_TRUE(xdtest::OpenExchangeFrame(app, emulator, "xdfields-exchange.chn", doc, frame));
  CExchangeObject* root = doc->GetRoot();
  CCompositeFile* file = new CCompositeFile(root, "KEYF");
  root->AddChildAtTail(file);
  CCompositeFile* other = new CCompositeFile(root, "SEQF");
  root->AddChildAtTail(other);
  CVolume* volume = new CVolume(root, "VOL1");
  root->AddChildAtTail(volume);

  frame->SetSelectedObject(volume);
  EXPECT_EQ(14, frame->AddFields().Code()) << "not a file";
  EXPECT_EQ(14, frame->ChangeSize().Code()) << "not a file";

  const char* caption = "Xferdesk - Add field(s) to file";
  auto fill = [caption] {
    HWND d = xdtest::ProcessWindow(caption);
    ASSERT_NE(nullptr, d);
    Choose(d, A::kTypeIds[0], 0);
    SetText(d, A::kStartIds[0], "1");
    SetText(d, A::kLengthIds[0], "4");
    Check(d, A::kUse2, true);
    Choose(d, A::kTypeIds[1], 3);
    SetText(d, A::kStartIds[1], "5");
    SetText(d, A::kLengthIds[1], "6");
    SetText(d, A::kStartIds[2], "9");
    Click(d, IDOK);
  };
  frame->SetSelectedObject(file);
  EXPECT_EQ(1u, xdtest::RunMenuCommand(frame, ID_CHANGE_ADD_FIELDS, caption, fill));
  EXPECT_TRUE(xdtest::Received(emulator, "INFIC:FILE1=KEYF,FTYPE=KEY,FSTART=1,FLENGTH=4:FTYPE=DATA,FSTART=5,FLENGTH=6;"));
  std::vector<TMmlIoFile> files = emulator.Client(1).ioFiles;
  ASSERT_EQ(2u, files.size());
  ASSERT_EQ(2u, files[0].fields.size());
  EXPECT_EQ("DATA", files[0].fields[1].type);
  EXPECT_EQ(6, files[0].fields[1].length);

  frame->SetSelectedObject(other);
  std::string message, description;
  COpResult refused;
  EXPECT_EQ(2u, xdtest::RunIntoErrorDialog(caption, fill, [&] { refused = frame->AddFields(); }, message, description));
  EXPECT_EQ(1, refused.Code()) << refused.CStr();
  EXPECT_EQ("An error occurred while adding fields to the file 'SEQF'.", message);
  EXPECT_NE(std::string::npos, description.find("Fields are only allowed for keyed files.")) << description;
  EXPECT_TRUE(emulator.Client(1).ioFiles[1].fields.empty());

  xdtest::CloseProgramFrame(frame);
  CMainFrame::s_showSplash = TRUE;
}

}  // namespace
