// Libraries bound on first use: the table, its errors, and the common
// dialogs and sounds that this program reaches through their lazy entries.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include <mmsystem.h>

#include <string>

#include "lazyimports.h"
#include "pxtest_answer.h"

namespace {

struct TTimeApi {
  decltype(&::GetTickCount) GetTickCount;
  decltype(&::GetCurrentProcessId) GetCurrentProcessId;
};
const TLazyLibrary::TEntry kTimeEntries[] = {LAZY_ENTRY(TTimeApi, GetTickCount),
                                              LAZY_ENTRY(TTimeApi, GetCurrentProcessId)};

struct TMissingApi {
  decltype(&::GetTickCount) GetTickCount;
  decltype(&::GetTickCount) NoSuchFunction;
};
const TLazyLibrary::TEntry kMissingEntries[] = {LAZY_ENTRY(TMissingApi, GetTickCount),
                                                 {"NoSuchFunction", offsetof(TMissingApi, NoSuchFunction)}};

TEST(LazyLibrary, BindsOnFirstUseOrSaysWhatIsMissing) {
  TTimeApi time;
  TLazyLibrary kernel("kernel32.dll", "time library", time, kTimeEntries);
  EXPECT_FALSE(kernel.Tried());
  EXPECT_EQ(nullptr, time.GetTickCount) << "nothing is bound before the first call";
  ASSERT_TRUE(kernel.Bind());
  EXPECT_TRUE(kernel.Tried());
  EXPECT_EQ(GetCurrentProcessId(), time.GetCurrentProcessId());
  EXPECT_STREQ("", kernel.Error());

  struct Row {
    const char* file;
    const char* error;
  } rows[] = {
      {"util_no_such_library.dll", "The test library util_no_such_library.dll cannot be loaded (error 126)"},
      {"kernel32.dll", "The test library kernel32.dll lacks NoSuchFunction"},
  };
  for (const Row& row : rows) {
    TMissingApi missing;
    TLazyLibrary library(row.file, "test library", missing, kMissingEntries);
    EXPECT_FALSE(library.Bind()) << row.file;
    EXPECT_STREQ(row.error, library.Error());
    EXPECT_EQ(nullptr, missing.GetTickCount) << row.file << ": a table half bound is no table";
    EXPECT_FALSE(library.Bind()) << row.file << ": the outcome is kept";
  }
}

bool Loaded(const char* name) { return GetModuleHandleA(name) != nullptr; }

// This program links the lazy entries like the terminal and its libraries:
// the platform's libraries load with the first call that needs them.
TEST(LazyImports, TheSystemLibrariesLoadWithTheFirstCall) {
  ASSERT_FALSE(Loaded("comdlg32.dll")) << "imported at start";
  ASSERT_FALSE(Loaded("winmm.dll")) << "imported at start";
  EXPECT_EQ(0u, CommDlgExtendedError()) << "no dialog asked for, none failed";
  EXPECT_FALSE(Loaded("comdlg32.dll")) << "an error question loads no library";

  OPENFILENAMEA dialog = {};  // a size of 0: refused before any window
  EXPECT_FALSE(GetOpenFileNameA(&dialog));
  EXPECT_TRUE(Loaded("comdlg32.dll"));
  EXPECT_EQ((DWORD)CDERR_STRUCTSIZE, CommDlgExtendedError()) << "the library's own answer";

  EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0)) << "stopping no sound succeeds";
  EXPECT_TRUE(Loaded("winmm.dll"));
}

// A dialog asked for without its library says why over its owner and is
// not shown; the program goes on.
TEST(LazyImports, AMissingDialogLibrarySaysSoAndTheDialogIsNotShown) {
  TDialogLibrary missing("util_no_such_dialogs.dll");
  EXPECT_EQ(0u, missing.CommDlgExtendedError());
  BOOL shown = TRUE;
  {
    DialogAnswerer answerer({{IDOK, "", {}, {}}}, IDOK, "", {nullptr, 60000});
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    shown = missing.GetOpenFileNameA(&dialog);
    ASSERT_EQ(1u, answerer.Used()) << "no message box";
    EXPECT_NE(std::string::npos,
              answerer.Texts()[0].find("The dialog library util_no_such_dialogs.dll cannot be loaded"))
        << answerer.Texts()[0];
  }
  EXPECT_FALSE(shown);
  EXPECT_EQ((DWORD)CDERR_INITIALIZATION, missing.CommDlgExtendedError());
}

TEST(LazyImports, AMissingSoundLibraryPlaysNothing) {
  TSoundLibrary missing("util_no_such_sounds.dll");
  SetLastError(0);
  EXPECT_FALSE(missing.PlaySoundA(nullptr, nullptr, 0));
  EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
  EXPECT_NE(nullptr, strstr(missing.Error(), "util_no_such_sounds.dll cannot be loaded")) << missing.Error();
}

}  // namespace
