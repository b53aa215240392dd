// The inventory's data holders in the data lists (names, numbers and the
// search attributes' one order) and the question box answering with its
// buttons.
#include <gtest/gtest.h>

#include <string>

#include "ivdata.h"
#include "ivres.h"
#include "pxtest_answer.h"

namespace {

// Checks how items are found in a CObjList by name and number, how CSearchData lines up its two
// attribute lists under one index, and which answer the question box gives for each button. The
// holders are tested directly, mostly through small tables of input and expected index. The box
// runs modally while a DialogAnswerer presses its buttons, and a derived class notes what its
// controls showed on opening.
TEST(DataHolders, FoundByNameAndNumber) {
  CObjList list;
  list.AddTail(new CStr1D("Rack"));
  list.AddTail(new CFieldData("Slot", 7, "3"));
  list.AddTail(new CSearchData("Boards", 0x1234));
  // Names match whole and with their case: neither "rack" nor "Board" finds anything.
  struct Case {
    const char* name;
    int index;
  } names[] = {{"Rack", 0}, {"rack", -1}, {"Slot", 1}, {"Boards", 2}, {"Board", -1}};
  for (const Case& c : names) EXPECT_EQ(c.index, list.IndexOfName(c.name)) << c.name;
  // The low 16 bits decide: 0xABCD1234 finds the item numbered 0x1234. Key 0 does not find "Rack",
  // which was given no number, and 3 is the value of "Slot", not its number.
  struct Key {
    uint32_t key;
    int index;
  } keys[] = {{7, 1}, {0x1234, 2}, {0xABCD1234, 2}, {0, -1}, {3, -1}};
  for (const Key& k : keys) EXPECT_EQ(k.index, list.IndexOfId(k.key)) << std::hex << k.key;
  CFieldData* field = static_cast<CFieldData*>(list.GetAt(1));
  field->SetName("Position");
  EXPECT_EQ(1, list.IndexOfName("Position"));
  EXPECT_EQ(-1, list.IndexOfName("Slot"));
  EXPECT_STREQ("3", field->Value().Text());
  EXPECT_TRUE(list.RemoveByName("Rack"));
  // Removing the first item moves the renamed one from index 1 to 0, so an index does not outlive
  // a removal.
  EXPECT_EQ(0, list.IndexOfName("Position"));
}

TEST(DataHolders, SearchAttributesInOneOrder) {
  // The flag picks the list: true for the primary one, false for the others. The shared order is
  // 101, 102 and then 201, 101, 202, so the others start at index PrimaryCount(), here 2.
  CSearchData search("Boards", 12);
  search.AddAttribute(101, true);
  search.AddAttribute(102, true);
  search.AddAttribute(201, false);
  search.AddAttribute(101, false);
  search.AddAttribute(202, false);
  struct At {
    int index;
    uint16_t attribute;
  } ats[] = {{0, 101}, {1, 102}, {2, 201}, {3, 101}, {4, 202}, {5, 0xFFFF}, {-1, 0xFFFF}, {1000, 0xFFFF}};
  // An index outside the order, negative ones included, answers 0xFFFF.
  for (const At& a : ats) EXPECT_EQ(a.attribute, search.AttributeAt(a.index)) << a.index;
  EXPECT_EQ(201, search.AttributeAt(search.PrimaryCount())) << "the first of the others";
  struct Of {
    uint16_t attribute;
    int index;
  } ofs[] = {{101, 0}, {102, 1}, {201, 2}, {202, 4}, {999, -1}};
  // Attribute 101 stands at indexes 0 and 3, and the search gives the first.
  for (const Of& o : ofs) EXPECT_EQ(o.index, search.IndexOf(o.attribute)) << o.attribute;
  CSearchData empty("", 0);
  EXPECT_EQ(0xFFFF, empty.AttributeAt(0));
  EXPECT_EQ(-1, empty.IndexOf(0));
}

TEST(DataHolders, ListsStopAt96) {
  CSearchData search("Full", 1);
  for (int i = 0; i < CSearchData::kMaxAttributes; ++i) ASSERT_TRUE(search.AddAttribute(1000 + i, false)) << i;
  EXPECT_FALSE(search.AddAttribute(5000, false));
  EXPECT_EQ(96, search.OtherCount());
  EXPECT_EQ(-1, search.IndexOf(5000));
  EXPECT_TRUE(search.AddAttribute(5, true)) << "the primary list is its own";
  EXPECT_EQ(0, search.IndexOf(5));
  // The one primary attribute moves the others up by one: index 96 is the last of them, 1000 + 95,
  // and index 97 lies past the end.
  EXPECT_EQ(1095, search.AttributeAt(96));
  EXPECT_EQ(0xFFFF, search.AttributeAt(97));
}

// Keeps what the box showed when it opened.
class TSeenQuestion : public CQuestionDialog {
 public:
  using CQuestionDialog::CQuestionDialog;
  std::string okText, question;
  bool icon = false;

 protected:
  // The controls are read after the base class has set up the dialog, and kept in members because
  // the window is gone once DoModal returns.
  BOOL OnInitDialog() override {
    BOOL result = CQuestionDialog::OnInitDialog();
    char text[200] = "";
    ::GetDlgItemTextA(m_hWnd, IDOK, text, sizeof text);
    okText = text;
    ::GetDlgItemTextA(m_hWnd, IDC_QUESTION_TEXT, text, sizeof text);
    question = text;
    icon = ::SendDlgItemMessageA(m_hWnd, IDC_QUESTION_ICON, STM_GETICON, 0, 0) != 0;
    return result;
  }
};

TEST(QuestionDialog, AnswersWithItsButtons) {
  struct Case {
    int button;
    INT_PTR result;
  } cases[] = {{IDOK, IDOK}, {IDCANCEL, IDCANCEL}};
  for (const Case& c : cases) {
    // The answerer must exist before DoModal, which does not return until the box is closed.
    DialogAnswerer answers({{c.button}}, IDCANCEL, "Obrelta", {nullptr, 20000});
    TSeenQuestion question(nullptr, "Obrelta", "Leave the program?", "&Leave");
    EXPECT_EQ(c.result, question.DoModal()) << c.button;
    EXPECT_EQ("&Leave", question.okText);
    EXPECT_EQ("Leave the program?", question.question);
    EXPECT_TRUE(question.icon) << "the system's question icon";
    ASSERT_EQ(1u, answers.SeenBoxes().size());
    EXPECT_EQ("Obrelta", answers.SeenBoxes()[0].caption);
  }
}

}  // namespace
