// The prompt-window base: prompt modes, texts and focus controls.
#include "pxtest_app.h"

#include <string>

namespace {

// Checks which text TPromptWin prompts for a string id and a mode number, what it keeps of that
// text, and how giving it a focus control drives the same path. TRecPrompt sits in between: it
// overrides the two-argument Prompt, records the call and passes it on to the base, so a test can
// tell a prompt that was skipped from one that set an empty text. PromptTest supplies one string
// id that loads and one that does not, found at run time in user32.dll.
class TRecPrompt : public TPromptWin {
public:
  TRecPrompt() : TPromptWin("PxPromptWin", nullptr) {}
  using TPromptWin::Prompt;
  void Prompt(const char* text, int arg) override {
    ++calls;
    lastText = text ? text : "(null)";
    lastArg = arg;
    TPromptWin::Prompt(text, arg);
  }
  int calls = 0;
  std::string lastText;
  int lastArg = 0;
};

// Only blocks with a numeric name can be turned into string ids, so named ones are passed over.
// Returning FALSE stops the enumeration at the first match; if there is none, the caller's block
// stays 0.
BOOL CALLBACK FirstBlock(HMODULE, LPCSTR, LPSTR name, LONG_PTR arg) {
  if (!IS_INTRESOURCE(name))
    return TRUE;
  *(int*)arg = (int)(ULONG_PTR)name;
  return FALSE;
}

// String resources of a system module stand in for a program's prompts.
class PromptTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    strings = GetModuleHandleA("user32.dll");
    int block = 0;
    EnumResourceNamesA(strings, (LPCSTR)RT_STRING, FirstBlock, (LONG_PTR)&block);
    ASSERT_NE(0, block);
    char text[1024];
    // Windows stores strings in blocks of 16, and block n holds ids (n - 1) * 16 to n * 16 - 1:
    // block 3, for example, holds 32 to 47. Id 0 is skipped because the tests use 0 for no id.
    for (int id = (block - 1) * 16; id < block * 16 && !haveId; ++id)
      if (id && LoadStringA(strings, id, text, sizeof text) > 0) {
        haveId = id;
        haveText = text;
      }
    ASSERT_NE(0, haveId) << "no string in block " << block;
    for (int id = 65000; id < 65535 && !missingId; ++id)
      if (LoadStringA(strings, id, text, sizeof text) == 0)
        missingId = id;
    ASSERT_NE(0, missingId);
  }
  HINSTANCE strings = 0;
  int haveId = 0;
  int missingId = 0;
  std::string haveText;
};

}  // namespace

// In modes 3, 5, 6 and 9 a missing string leaves the old text alone, while in 4 and 8 it prompts a
// single space. A zero id in modes 5 and 6 prompts a null text.
TEST_F(PromptTest, ModeTable) {
  enum IdKind { kZero, kHave, kMissing };
  const char* kString = "<string>";
  const char* kUnchanged = nullptr;
  struct Row {
    unsigned mode;
    IdKind id;
    const char* text;  // what is prompted; kUnchanged when nothing is
  } rows[] = {
      {0, kHave, ""},          {0, kZero, ""},        {1, kHave, ""},
      {1, kMissing, ""},       {2, kHave, " "},       {2, kZero, " "},
      {4, kHave, kString},     {4, kMissing, " "},    {8, kHave, kString},
      {8, kMissing, " "},      {5, kHave, kString},   {5, kMissing, kUnchanged},
      {5, kZero, "(null)"},    {3, kHave, kString},   {3, kMissing, kUnchanged},
      {6, kHave, kString},     {6, kMissing, kUnchanged}, {6, kZero, "(null)"},
      {7, kHave, kString},     {9, kMissing, kUnchanged},
  };
  for (const Row& row : rows) {
    TRecPrompt prompt;
    // The known text makes an unchanged prompt visible. This call counts itself, so the counter is
    // reset before the call under test.
    prompt.Prompt("before", 0);
    prompt.calls = 0;
    int id = row.id == kZero ? 0 : row.id == kHave ? haveId : missingId;
    std::string where = "mode " + std::to_string(row.mode) + " id " + std::to_string(id);

    // The id comes back even when its string is missing and nothing is prompted.
    EXPECT_EQ(id, prompt.Prompt(strings, id, row.mode, 33)) << where;
    if (row.text == kUnchanged) {
      EXPECT_EQ(0, prompt.calls) << where;
      EXPECT_STREQ("before", prompt.PromptText()) << where;
      continue;
    }
    ASSERT_EQ(1, prompt.calls) << where;
    EXPECT_EQ(33, prompt.lastArg) << where;
    // kString and kUnchanged are markers compared by address, not by contents.
    std::string expected = row.text == kString ? haveText : row.text;
    EXPECT_EQ(expected, prompt.lastText) << where;
    // A null text is recorded as (null), but the base keeps it as an empty string.
    EXPECT_EQ(expected == "(null)" ? "" : expected, std::string(prompt.PromptText())) << where;
  }
}

TEST_F(PromptTest, TextIsCutAt127Characters) {
  TRecPrompt prompt;
  std::string longText(300, 'p');
  prompt.Prompt(longText.c_str(), 0);
  EXPECT_EQ(std::string(127, 'p'), prompt.PromptText());
  prompt.Prompt(nullptr, 0);
  EXPECT_STREQ("", prompt.PromptText());
  prompt.Prompt("abc", 0);
  prompt.Restore(0);
  EXPECT_STREQ("", prompt.PromptText());
}

TEST_F(PromptTest, ConstructionGivesEmptyPromptWithoutFocus) {
  TRecPrompt prompt;
  EXPECT_STREQ("", prompt.PromptText());
  EXPECT_EQ(0, prompt.GetFocusId());
  EXPECT_EQ(nullptr, prompt.GetFocusWin());
  EXPECT_EQ(0, prompt.GetCreateId());
}

TEST_F(PromptTest, SetFocusCtrl) {
  HWND parent = Own(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 50, 50, 0, 0, 0, 0));
  // For a child window the menu argument is its control id, so this control carries the id of a
  // loadable string.
  HWND withId = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, parent,
                                (HMENU)(ULONG_PTR)haveId, 0, 0);
  HWND noId = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, parent, 0, 0, 0);
  ASSERT_NE(nullptr, withId);
  ASSERT_NE(nullptr, noId);

  TRecPrompt prompt;
  // The control's own id, prompted with mode 6.
  prompt.SetFocusCtrl(strings, withId, 0);
  EXPECT_EQ(withId, prompt.GetFocusWin());
  EXPECT_EQ(haveId, prompt.GetFocusId());
  EXPECT_EQ(1, prompt.calls);
  EXPECT_EQ(haveText, prompt.lastText);

  // An id given by the caller wins; missing strings leave the text.
  prompt.SetFocusCtrl(strings, withId, missingId);
  EXPECT_EQ(missingId, prompt.GetFocusId());
  EXPECT_EQ(1, prompt.calls);
  EXPECT_EQ(haveText, prompt.PromptText());

  // No id at all: nothing is prompted.
  prompt.SetFocusCtrl(strings, noId, 0);
  EXPECT_EQ(noId, prompt.GetFocusWin());
  EXPECT_EQ(0, prompt.GetFocusId());
  EXPECT_EQ(1, prompt.calls);

  // No control: the focus is forgotten and the text cleared.
  prompt.SetFocusCtrl(strings, nullptr, 5);
  // The id 5 passed along with the null control is dropped too.
  EXPECT_EQ(nullptr, prompt.GetFocusWin());
  EXPECT_EQ(0, prompt.GetFocusId());
  EXPECT_EQ(2, prompt.calls);
  EXPECT_EQ("(null)", prompt.lastText);
  EXPECT_STREQ("", prompt.PromptText());
}
