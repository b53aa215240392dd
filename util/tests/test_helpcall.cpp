// Help requests of modules that do not link the class library reach its
// PxHelp by name, with the request unchanged.
#include <gtest/gtest.h>
#include <windows.h>

#include "helpcall.h"

namespace {

struct Request {  // as the class library keeps it
  HWND owner;
  char file[260];
  UINT command;
  ULONG_PTR data;
  DWORD count;
};
static_assert(sizeof(Request) == 276, "the library's request record");

typedef BOOL(WINAPI* LastHelp)(Request*);

LastHelp FindLastHelp() {
  HMODULE library = GetModuleHandleA("panelux32.dll");
  return library ? (LastHelp)(void*)GetProcAddress(library, "PxLastHelp") : (LastHelp)0;
}

}  // namespace

TEST(HelpCall, ReachesTheLibraryByName) {
  struct Case {
    const char* file;
    UINT command;
    ULONG_PTR data;
    BOOL result;
  } cases[] = {
      // A missing file: closing commands do nothing and succeed, others
      // show the notice and fail, and none of them waits.
      {"C:\\nowhere\\commapi.hlp", HELP_QUIT, 0, TRUE},
      {"C:\\nowhere\\commapi.hlp", HELP_CONTEXT, 1234, FALSE},
  };
  DWORD count = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, CallPxHelp(0, c.file, c.command, c.data)) << c.command;
    LastHelp last = FindLastHelp();
    ASSERT_TRUE(last) << "panelux32.dll is loaded by the call (built beside the tests)";
    Request r = {};
    ASSERT_TRUE(last(&r));
    EXPECT_STREQ(c.file, r.file);
    EXPECT_EQ(c.command, r.command);
    EXPECT_EQ(c.data, r.data);
    EXPECT_EQ(++count, r.count);
  }
  while (HWND notice = FindWindowA("PxHelpNotice", 0))
    DestroyWindow(notice);
}
