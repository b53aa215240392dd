// The directory server dialog, compiled in and driven by messages from
// inside its own modal loop: what it shows when it opens, when OK may be
// pressed, what OK and Cancel leave in its texts, and the read-only form.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ncdirdlg.cpp"
#include "pxtest_app.h"
#include "pxtest_dlg.h"

// GetModuleHandleA(0) gives the running executable, so whatever is looked up through this handle
// is taken from the test program itself.
HMODULE g_ncModule = GetModuleHandleA(0);

namespace {

// Steps handed to Then are queued first and run once Execute has the dialog open, so they must be
// given before Execute is called.
typedef TScripted<TAddServerDlg> TServerDlg;

const int kEditIds[] = {IDC_NC_SERVERNAME, IDC_NC_SERVERPORT, IDC_NC_SEARCHBASE};

// DM_GETDEFID answers with DC_HASDEFID in the high word and the button's id in the low word.
// Without a default button the result is 0, which matches none of the ids compared here.
int DefaultButton(HWND dlg) {
  LRESULT id = SendMessageA(dlg, DM_GETDEFID, 0, 0);
  return HIWORD(id) == DC_HASDEFID ? LOWORD(id) : 0;
}

bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != 0; }
// Reads the control's own style bit. IsWindowVisible would also be false whenever a parent window
// is hidden, and so would mix the dialog's state into the answer.
bool Visible(HWND dlg, int id) { return (GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0; }

// As the user's typing does: the edit's text changes and it tells the
// dialog.
void Type(HWND dlg, int id, const char* text) { SetDlgItemTextA(dlg, id, text); }

// Sends the button's notification straight to the dialog, so it arrives even while the button is
// disabled. The tests of a refused OK depend on this.
void Click(HWND dlg, int id) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id)); }

class DirDlg : public AppTest {};

}  // namespace

TEST_F(DirDlg, OpensEditableWithThePortOnlyAndOkFollowsTheThreeTexts) {
  TServerDlg dlg(nullptr);
  // Set just before the closing click; it proves that the script got to its end, since
  // expectations in a step that never ran would not fail.
  bool ran = false;
  dlg.Then([&] {
    HWND w = dlg.Handle();
    EXPECT_EQ("Directory server definition", WindowText(w));
    EXPECT_EQ("", ItemText(w, IDC_NC_SERVERNAME));
    EXPECT_EQ("389", ItemText(w, IDC_NC_SERVERPORT));
    EXPECT_EQ("", ItemText(w, IDC_NC_SEARCHBASE));
    for (int id : kEditIds) {
      EXPECT_TRUE(Enabled(w, id)) << id;
      EXPECT_EQ(2047, (int)SendDlgItemMessageA(w, id, EM_GETLIMITTEXT, 0, 0)) << id;
    }
    EXPECT_TRUE(Visible(w, IDCANCEL));
    EXPECT_TRUE(Visible(w, IDC_NC_SERVERHELP));
    EXPECT_FALSE(Enabled(w, IDC_NC_SERVEROK));
    // While OK is disabled the default moves to Cancel, so the Enter key has an enabled button to
    // act on.
    EXPECT_EQ(IDCANCEL, DefaultButton(w));
    EXPECT_EQ(GetDlgItem(w, IDC_NC_SERVERNAME), GetFocus());
  });
  dlg.Then([&] {
    HWND w = dlg.Handle();
    Type(w, IDC_NC_SERVERNAME, "ldap1.example");
    // The port already holds 389, so the search base is the one text still missing.
    EXPECT_FALSE(Enabled(w, IDC_NC_SERVEROK));
    Type(w, IDC_NC_SEARCHBASE, "o=exchanges");
    EXPECT_TRUE(Enabled(w, IDC_NC_SERVEROK));
    EXPECT_EQ(IDC_NC_SERVEROK, DefaultButton(w));
    Type(w, IDC_NC_SERVERPORT, "");
    EXPECT_FALSE(Enabled(w, IDC_NC_SERVEROK));
    EXPECT_EQ(IDCANCEL, DefaultButton(w));
    // A key typed into the empty port counts as well.
    SetFocus(GetDlgItem(w, IDC_NC_SERVERPORT));
    // WM_CHAR goes through the edit's own key handling, unlike Type, which replaces the whole
    // text.
    SendDlgItemMessageA(w, IDC_NC_SERVERPORT, WM_CHAR, '6', 1);
    EXPECT_EQ("6", ItemText(w, IDC_NC_SERVERPORT));
    EXPECT_TRUE(Enabled(w, IDC_NC_SERVEROK));
    Type(w, IDC_NC_SERVERPORT, "636");
    ran = true;
    // Has to be the last action of the step, as a successful OK closes the window that the other
    // calls address.
    Click(w, IDC_NC_SERVEROK);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(1, dlg.Execute());
  EXPECT_TRUE(ran);
  // The texts are members of the dialog object and can still be read after its window is gone.
  EXPECT_STREQ("ldap1.example", dlg.server);
  EXPECT_STREQ("636", dlg.port);
  EXPECT_STREQ("o=exchanges", dlg.searchBase);
}

TEST_F(DirDlg, RefusesAnIncompleteDefinition) {
  // Each row leaves one text empty and presses OK by its button and by the
  // dialog's standard OK command: the dialog stays open and keeps no text.
  struct {
    const char* server;
    const char* port;
    const char* base;
  } rows[] = {{"", "389", "o=x"}, {"srv", "", "o=x"}, {"srv", "389", ""}, {"", "", ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.server) + "|" + row.port + "|" + row.base);
    TServerDlg dlg(nullptr);
    bool stayed = false;
    dlg.Then([&] {
      HWND w = dlg.Handle();
      Type(w, IDC_NC_SERVERNAME, row.server);
      Type(w, IDC_NC_SERVERPORT, row.port);
      Type(w, IDC_NC_SEARCHBASE, row.base);
      EXPECT_FALSE(Enabled(w, IDC_NC_SERVEROK));
      // Both commands reach the dialog although the button is disabled, so the dialog's own check
      // of the three texts has to refuse them.
      Click(w, IDC_NC_SERVEROK);
      Click(w, IDOK);
    });
    dlg.Settle();
    dlg.Then([&] {
      // Looked at in a second step, after the refused clicks have been handled; Cancel then ends
      // the loop, which would otherwise go on waiting.
      stayed = IsWindow(dlg.Handle()) != 0;
      Click(dlg.Handle(), IDCANCEL);
    });
    LoopGuard guard(60000);
    EXPECT_EQ(0, dlg.Execute());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(IDCANCEL, dlg.ReturnCode());
    EXPECT_STREQ("", dlg.server);
    // Empty even in the rows that typed a port: the members are filled by an accepted OK, not
    // while the user types.
    EXPECT_STREQ("", dlg.port);
    EXPECT_STREQ("", dlg.searchBase);
  }
}

TEST_F(DirDlg, CancelKeepsNothingOfWhatWasTyped) {
  TServerDlg dlg(nullptr);
  dlg.Then([&] {
    HWND w = dlg.Handle();
    Type(w, IDC_NC_SERVERNAME, "srv");
    Type(w, IDC_NC_SEARCHBASE, "o=x");
    // Shows that the definition was complete, so the empty texts below are due to Cancel and not
    // to a missing entry.
    EXPECT_TRUE(Enabled(w, IDC_NC_SERVEROK));
    Click(w, IDCANCEL);
  });
  LoopGuard guard(60000);
  EXPECT_EQ(0, dlg.Execute());
  EXPECT_STREQ("", dlg.server);
  // Not even the 389 shown at the start is handed over.
  EXPECT_STREQ("", dlg.port);
  EXPECT_STREQ("", dlg.searchBase);
}

TEST_F(DirDlg, ReadOnlyShowsTheDefinitionAndClosesWithOkOnly) {
  struct {
    const char* hostAndPort;
    const char* base;
    const char* server;
    const char* port;
  } rows[] = {
      {"srv1:636", "o=exchanges", "srv1", "636"},
      {"srv1", "o=x", "srv1", ""},
      {"10.1.2.3:389:extra", "", "10.1.2.3", "389:extra"},
      {"", "o=x", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.hostAndPort);
    TServerDlg dlg(nullptr, row.hostAndPort, row.base);
    EXPECT_EQ(1, dlg.ReadOnly());
    // Checked before Execute, since the constructor has already done the split.
    EXPECT_STREQ(row.server, dlg.server);
    EXPECT_STREQ(row.port, dlg.port);
    bool ran = false;
    dlg.Then([&] {
      HWND w = dlg.Handle();
      EXPECT_EQ(row.server, ItemText(w, IDC_NC_SERVERNAME));
      EXPECT_EQ(row.port, ItemText(w, IDC_NC_SERVERPORT));
      EXPECT_EQ(row.base, ItemText(w, IDC_NC_SEARCHBASE));
      for (int id : kEditIds) EXPECT_FALSE(Enabled(w, id)) << id;
      EXPECT_FALSE(Visible(w, IDCANCEL));
      EXPECT_FALSE(Visible(w, IDC_NC_SERVERHELP));
      EXPECT_TRUE(Visible(w, IDC_NC_SERVEROK));
      // Even with a text missing, the one button shown closes the box.
      EXPECT_TRUE(Enabled(w, IDC_NC_SERVEROK));
      EXPECT_EQ(IDC_NC_SERVEROK, DefaultButton(w));
      ran = true;
      Click(w, IDC_NC_SERVEROK);
    });
    LoopGuard guard(60000);
    EXPECT_EQ(1, dlg.Execute());
    EXPECT_TRUE(ran);
    // OK must leave the given texts as they were, including the empty ones that the editable form
    // would refuse.
    EXPECT_STREQ(row.server, dlg.server);
    EXPECT_STREQ(row.port, dlg.port);
    EXPECT_STREQ(row.base, dlg.searchBase);
  }
}
