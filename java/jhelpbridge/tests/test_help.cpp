// jhelpbridge.dll's help call: no help file, a help file that is not
// installed (a notice that does not wait), and the data each command takes.
#include <gtest/gtest.h>

#include <string>

#include "jnihost.h"
#include "pxhelp.h"
#include "pxtest_wait.h"

using jnihost::Native;
using jnihost::Vm;

namespace {

class Help : public ::testing::Test {
 protected:
  void TearDown() override {
    // Notices stay open after a call, so they are removed here to keep them out of the next test.
    // DestroyWindow works only on the thread that made the window, and the loop ends only because
    // the notices belong to this one.
    while (HWND notice = FindWindowA(PX_HELPNOTICE_CLASS, nullptr)) {
      DestroyWindow(notice);
      PumpFor(50);
    }
    EXPECT_EQ(0, host.OpenChars());
  }
  DWORD Count() {
    // Zeroed, so the count is 0 when no request has been recorded yet.
    TPxHelpRequest last = {};
    PxLastHelp(&last);
    return last.count;
  }
  Vm host;
  jobject self = (jobject)host.New("se/norvalis/nyxo/util/WinHelp");
  HMODULE dll = LoadLibraryA("jhelpbridge.dll");
  Native<jboolean, jint, jint, jstring, jstring, jint, jint> call{dll, "Java_se_norvalis_nyxo_util_WinHelp_nativeWinHelpCall"};
};

}  // namespace

TEST_F(Help, NoHelpFileCallsNothing) {
  ASSERT_TRUE(dll);
  // The count may already be above 0 from another test, so only the difference counts.
  DWORD before = Count();
  EXPECT_FALSE(call(host, self, HELP_CONTEXT, 12, host.Str("key"), nullptr, 0, 0));
  EXPECT_EQ(before, Count()) << "the help engine is not asked";
}

TEST_F(Help, AMissingFileGivesANoticeAndEachCommandItsData) {
  struct Case {
    UINT command;
    enum { NUMBER, TEXT, NOTHING } data;
    bool result;  // commands that only set up or close are quietly done without the file
  } cases[] = {
      {HELP_CONTEXT, Case::NUMBER, false},      {HELP_SETINDEX, Case::NUMBER, true},
      {HELP_CONTEXTPOPUP, Case::NUMBER, false}, {HELP_QUIT, Case::NOTHING, true},
      {HELP_CONTENTS, Case::NOTHING, false},    {HELP_HELPONHELP, Case::NOTHING, false},
      {HELP_FORCEFILE, Case::NOTHING, true},    {HELP_FINDER, Case::NOTHING, false},
      {HELP_KEY, Case::TEXT, false},            {HELP_COMMAND, Case::TEXT, false},
      {HELP_PARTIALKEY, Case::TEXT, false},     {HELP_SETWINPOS, Case::NOTHING, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    DWORD start = GetTickCount();
    // Every command is given both a number and a text, and the bridge has to pick. HELP_CONTEXT
    // must pass on 4711, HELP_KEY the text and HELP_QUIT neither.
    EXPECT_EQ(c.result, (bool)call(host, self, (jint)c.command, 4711, host.Str("topic"),
                                  host.Str("nosuchhelp.hlp"), 0, 0));
    EXPECT_LT(GetTickCount() - start, 5000u) << "the notice does not wait for an answer";
    TPxHelpRequest last = {};
    ASSERT_TRUE(PxLastHelp(&last));
    EXPECT_EQ(c.command, last.command);
    EXPECT_STREQ("nosuchhelp.hlp", last.file);
    if (c.data == Case::NUMBER) {
      EXPECT_EQ(4711u, last.data);
    } else if (c.data == Case::TEXT) {
      // The text arrives as the address of a copy made for the call, so the test can only ask that
      // it is not null.
      EXPECT_NE(0u, last.data);
    } else {
      EXPECT_EQ(0u, last.data);
    }
  }
  // Messages are pumped while waiting, since a window of this thread needs them to work.
  EXPECT_TRUE(PumpUntil([] { return FindWindowA(PX_HELPNOTICE_CLASS, nullptr) != nullptr; }, 10000))
      << "the user is told that the help is not installed";
}
