// Help and About of the image tool through its real main window: the help
// file beside the program with the menu's and the dialogs' contexts as
// panelux32 received them, and the about box given the program's name and
// version (this test carries diskmate's version resource).
#include "mainwtest.h"

#include "pxtest_program.h"
#include "pxtest_splash.h"

namespace {

struct HelpRequest {  // as panelux32 keeps it
  HWND owner;
  char file[260];
  UINT command;
  ULONG_PTR data;
  DWORD count;
};
static_assert(sizeof(HelpRequest) == 276, "the library's request record");

// The last request panelux32 received; count 0 before the first.
HelpRequest LastHelp() {
  HelpRequest r = {};
  HMODULE library = GetModuleHandleA("panelux32.dll");
  typedef BOOL(WINAPI * Last)(HelpRequest*);
  Last last = library ? (Last)(void*)GetProcAddress(library, "PxLastHelp") : nullptr;
  if (last) last(&r);
  return r;
}

void CloseHelpNotices() {
  while (HWND notice = FindWindowA("PxHelpNotice", nullptr)) DestroyWindow(notice);
}

TEST_F(MainwTest, ContentsAndTheDialogsHelpOpenTheHelpFileBesideTheProgram) {
  Open();
  DWORD before = LastHelp().count;
  SendMessageA(form_->Handle(), WM_COMMAND, form_->ActContents->Id(), 0);
  HelpRequest r = LastHelp();
  EXPECT_EQ(before + 1, r.count) << "panelux32.dll loaded by the call";
  EXPECT_EQ(form_->Handle(), r.owner);
  EXPECT_STREQ((folder_ + "\\diskmate.hlp").c_str(), r.file);
  EXPECT_EQ((UINT)HELP_CONTENTS, r.command);
  EXPECT_EQ(0u, r.data);

  // The new-image dialog's Help button, while it shows.
  TNeww& neww = form_->Neww;
  {
    WhenShown answer(neww.Handle(), [&] {
      SendMessageA(neww.HelpButton->Handle(), BM_CLICK, 0, 0);
      Click(neww.CancelButton->Handle());
    });
    EXPECT_TRUE(form_->ActNew[0]->Execute());
  }
  r = LastHelp();
  EXPECT_EQ(before + 2, r.count);
  EXPECT_EQ(neww.Handle(), r.owner);
  EXPECT_STREQ((folder_ + "\\diskmate.hlp").c_str(), r.file);
  EXPECT_EQ((UINT)HELP_CONTEXT, r.command);
  EXPECT_EQ(310u, r.data);
  CloseHelpNotices();
}

TEST_F(MainwTest, AboutShowsTheProgramsNameAndVersion) {
  ASSERT_TRUE(SetDllDirectoryA(BesideTest("standin").c_str()));
  // Held here: the program frees the library after the box.
  HMODULE library = LoadLibraryA(BesideTest("standin\\qvsplash.dll").c_str());
  ASSERT_NE(nullptr, library);
  Open();
  SendMessageA(form_->Handle(), WM_COMMAND, form_->ActAbout->Id(), 0);
  TSplashStandIn got;
  ASSERT_TRUE(got.Read());
  EXPECT_EQ(1, got.about);
  EXPECT_EQ(form_->Handle(), got.windows[0]);
  EXPECT_EQ("Diskmate", got.TextAt(4));
  EXPECT_EQ("4.0", got.TextAt(8));
  EXPECT_EQ("SP2", got.TextAt(12));
  EXPECT_EQ("4.0", got.TextAt(16));
  EXPECT_EQ("Build 17", got.TextAt(20));
  SetDllDirectoryA(nullptr);
  FreeLibrary(library);
}

}  // namespace
