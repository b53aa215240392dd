// The Setup, Login and Advanced pages, made from the records the driver
// hands to the add-page callback and applied as a property sheet does.
#include <gtest/gtest.h>

#include "pxhelp.h"
#include "telnetset.h"
#include "tntest.h"

#include <commctrl.h>
#include <prsht.h>

using namespace tntest;

namespace {

using TPage = TDriverPage;

// Copies the property only when its size matches the record exactly. An absent property, or one of
// another size, comes back as all zeros, so a check for a nonzero field also shows that a whole
// record was stored.
telnet::TelnetSettings Stored(TChannelUnderTest& channel) {
  telnet::TelnetSettings s;
  memset(&s, 0, sizeof s);
  std::string bytes = PropOf(channel.Handle(), kTelnetSettings, 0);
  if (bytes.size() == sizeof s) memcpy(&s, bytes.data(), sizeof s);
  return s;
}

// Builds a 28-byte usage record that is zero except for the target type at byte 12. A page made
// after this call shows the new type, even on a channel already started.
void PutUsage(const void* channel, DWORD targetType) {
  BYTE usage[28] = {};
  memcpy(usage + 12, &targetType, 4);
  PutProp(channel, kChannelUsage, 0, usage, sizeof usage);
}

}  // namespace

// Both remote access libraries with every function the driver takes.
static bool RemoteAccessPresent() {
  HMODULE dialogs = LoadLibraryA("RASDLG.DLL");
  HMODULE api = LoadLibraryA("RASAPI32.DLL");
  // GetProcAddress is reached only when both libraries have loaded, and the loop below keeps that
  // guard: once present is false, the short-circuit skips the remaining lookups, so a null api
  // handle is not used.
  bool present = dialogs && api && GetProcAddress(dialogs, "RasDialDlgA");
  for (const char* name : {"RasDialA", "RasHangUpA", "RasEnumEntriesA", "RasEnumConnectionsA", "RasGetConnectStatusA",
                           "RasGetEntryPropertiesA", "RasGetErrorStringA"})
    present = present && GetProcAddress(api, name);
  return present;
}

TEST(Pages, PagesInOrderWithDialUpOnlyWhereSupported) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  // The callback collects pages in this shared list. Emptying it first makes the size checked
  // below count the pages of this one call.
  Added().clear();
  Driver().CanAddPropertyPages(&channel.record, AddPage);
  const size_t expected = RemoteAccessPresent() ? 4 : 3;
  ASSERT_EQ(expected, Added().size());
  const char* titles[] = {"Setup", "Login", "Advanced", "Dial-up"};
  const char* descriptions[] = {"Define destination and node options", "Define login options",
                                "Define advanced telnet options", "Define dial-up networking options"};
  // The resource numbers don't ascend, so the arrays are matched by position: index 2 is the
  // Advanced page with dialog 104, and index 3 is compared only when the dial-up page is expected.
  const int dialogs[] = {109, 110, 104, 106};
  for (size_t i = 0; i < expected; ++i) {
    EXPECT_EQ(36u, Added()[i].size);
    EXPECT_STREQ(titles[i], Added()[i].title);
    EXPECT_STREQ(descriptions[i], Added()[i].description);
    // The template is a number packed into a pointer, not text, so the pointers themselves are
    // compared. A string comparison would read from address 109.
    EXPECT_EQ(MAKEINTRESOURCEA(dialogs[i]), Added()[i].dialog);
    EXPECT_EQ((LPARAM)&channel.record, Added()[i].context);
  }
}

// Box 1010 starts ticked and 1013 unticked. One click on each must flip just these two, so
// FilterCR is stored as 0 and FilterXonXoff as 1.
TEST(Pages, AdvancedAppliesTheTrafficBoxes) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  TPage page(channel, 104);
  ASSERT_TRUE(page.page);
  EXPECT_TRUE(page.Checked(1010));
  EXPECT_FALSE(page.Checked(1013));
  page.Click(1010);
  page.Click(1013);
  page.Apply();
  telnet::TelnetSettings s = Stored(channel);
  EXPECT_EQ(0u, s.stream.FilterCR);
  EXPECT_EQ(1u, s.stream.FilterXonXoff);
  // These two boxes were not clicked. Their 1s show that Apply writes the whole record with the
  // defaults kept, not just the boxes that changed.
  EXPECT_EQ(1u, s.stream.AddLF);
  EXPECT_EQ(1u, s.stream.TranslateRelease);
}

TEST(Pages, FixedDestinationLeavesEverythingAlone) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  // The protocol data is in place before Start. Its host is what the page must show and what must
  // remain stored after Apply.
  PutText(channel.Handle(), kProtocolData, 0, "telnet.host=\"h1\",telnet.access=\"none\"");
  ASSERT_TRUE(channel.Start());
  TPage setup(channel, 109);
  EXPECT_EQ("h1", setup.Text(1012));
  EXPECT_FALSE(setup.Enabled(1012));
  // Setting text by code works on a disabled control too, so the field really holds "h2" when
  // Apply runs. The stored "h1" therefore shows that Apply ignores the field and doesn't merely
  // rely on nobody being able to type.
  SetDlgItemTextA(setup.page, 1012, "h2");
  setup.Apply();
  EXPECT_STREQ("h1", Stored(channel).stream.Host);
  TPage advanced(channel, 104);
  EXPECT_FALSE(advanced.Enabled(1010));
}

TEST(Pages, SetupAskForAReopenOnlyForANewDestination) {
  ASSERT_TRUE(Driver().Complete());
  TPeer peer;
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  ASSERT_EQ(1, channel.Open(peer.OpenText()));
  TPage page(channel, 109);
  // A terminal type is stored like any other setting but must not ask for a reopen, even though
  // the channel is open.
  SetDlgItemTextA(page.page, 1003, "vt220");
  page.Apply();
  EXPECT_STREQ("vt220", Stored(channel).stream.TermType);
  // Waiting messages are handled before counting. Otherwise a reopen event still in the queue
  // would be missed and the zero would prove nothing.
  PumpPending();
  EXPECT_EQ(0, CountEvents(PE_RE_OPENPORT));
  SetDlgItemTextA(page.page, 1012, "localhost");
  page.Apply();
  EXPECT_STREQ("localhost", Stored(channel).stream.Host);
  EXPECT_EQ(PE_RE_OPENPORT, WaitForEvent({PE_RE_OPENPORT}, 10000));
}

TEST(Pages, SetupFollowsAChangedTargetType) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  PutUsage(channel.Handle(), 1);
  ASSERT_TRUE(channel.Start());
  // The rows build on each other, because each Apply stores a port that the next page finds. After
  // type 5 has stored 5000, type 7 must show 23 again, so a changed type replaces the stored port.
  // The repeated 9 covers a type that stays the same.
  struct Row {
    DWORD targetType;
    const char* port;  // shown on activation and stored on apply
    bool nodes;
  } rows[] = {{5, "5000", false}, {7, "23", true}, {9, "23", false}, {9, "23", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.targetType);
    PutUsage(channel.Handle(), row.targetType);
    // The page is made after the usage is changed and is destroyed at the end of the round, so
    // every row gets a page built for its own target type.
    TPage page(channel, 109);
    ASSERT_TRUE(page.page);
    EXPECT_EQ(row.port, page.Text(1002));
    EXPECT_EQ(row.nodes, page.Enabled(1024));
    EXPECT_EQ(row.nodes, page.Enabled(1027));
    page.Apply();
    EXPECT_EQ(std::to_string(Stored(channel).stream.Port), row.port);
  }
}

TEST(Pages, LoginBoxAndPrompts) {
  ASSERT_TRUE(Driver().Complete());
  {
    TChannelUnderTest channel;
    ASSERT_TRUE(channel.Start());
    TPage page(channel, 110);
    EXPECT_FALSE(page.Checked(1017));
    EXPECT_FALSE(page.Enabled(1005));
    // Ticking the box fills in the default prompts and unlocks what the target type allows. Before
    // the click the user prompt is disabled.
    page.Click(1017);
    EXPECT_EQ("login", page.Text(1005));
    EXPECT_EQ("password", page.Text(1006));
    EXPECT_FALSE(page.Enabled(1007));  // the domain prompt is for Sarnex 40 only
    // An emptied prompt turns its detection off. After Apply DetectUser is 0 while the untouched
    // "password" leaves DetectPassword at 1, and the disabled domain prompt gives 0.
    SetDlgItemTextA(page.page, 1005, "");
    page.Apply();
    telnet::TelnetSettings s = Stored(channel);
    EXPECT_EQ(1u, s.stream.ShowLoginDialog);
    EXPECT_EQ(0u, s.stream.DetectUser);
    EXPECT_EQ(1u, s.stream.DetectPassword);
    EXPECT_EQ(0u, s.stream.DetectDomain);
  }
  {
    // The login dialog is forbidden for Pontus targets.
    TChannelUnderTest channel;
    PutUsage(channel.Handle(), 9);
    telnet::TelnetSettings s;
    memset(&s, 0, sizeof s);
    s.size = sizeof s;
    s.stream.Port = 23;
    // The record asks for the dialog before the channel starts, so the unticked box and the 0
    // stored at the end show that the target type overrules the stored 1.
    s.stream.ShowLoginDialog = 1;
    PutProp(channel.Handle(), kTelnetSettings, 0, &s, sizeof s);
    ASSERT_TRUE(channel.Start());
    TPage page(channel, 110);
    EXPECT_FALSE(page.Checked(1017));
    EXPECT_FALSE(page.Enabled(1017));
    page.Apply();
    EXPECT_EQ(0u, Stored(channel).stream.ShowLoginDialog);
  }
}

TEST(Pages, HelpOpensThePageTopicOrTheControlsPopUp) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  ASSERT_TRUE(channel.Start());
  // The Login page shares topic 109 with Setup, so the topic can't be derived from the dialog
  // number. The control is the one whose pop-up is requested in the second half of the round.
  struct Row {
    int dialog;
    ULONG_PTR topic;
    int control;
  } rows[] = {{109, 109, 1012}, {110, 109, 1017}, {104, 104, 1010}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dialog);
    TPage page(channel, row.dialog);
    ASSERT_TRUE(page.page);
    // PSN_HELP is a negative constant and the header's code field is unsigned, hence the cast. The
    // message goes straight to the page, as a property sheet would send it.
    NMHDR header = {page.parent, 0, (UINT)PSN_HELP};
    SendMessageA(page.page, WM_NOTIFY, 0, (LPARAM)&header);
    TPxHelpRequest last;
    ASSERT_TRUE(PxLastHelp(&last));
    EXPECT_EQ((UINT)HELP_CONTEXT, last.command);
    EXPECT_EQ(row.topic, last.data);
    std::string file = last.file;
    // "telnet.hlp" has 10 characters. A shorter name would make the subtraction below wrap around
    // and substr throw, so the test stops here first.
    ASSERT_GE(file.size(), 10u);
    EXPECT_STRCASEEQ("telnet.hlp", file.substr(file.size() - 10).c_str());

    HELPINFO info = {sizeof info, HELPINFO_WINDOW, row.control, GetDlgItem(page.page, row.control), 0, {0, 0}};
    SendMessageA(page.page, WM_HELP, 0, (LPARAM)&info);
    ASSERT_TRUE(PxLastHelp(&last));
    EXPECT_EQ((UINT)HELP_CONTEXTPOPUP, last.command);
    EXPECT_EQ((ULONG_PTR)row.control, last.data);
    // The last request stays readable after a call that asks for nothing, so its contents can't
    // show that help was withheld. An unchanged count can.
    DWORD count = last.count;
    info.iCtrlId = -1;
    SendMessageA(page.page, WM_HELP, 0, (LPARAM)&info);
    ASSERT_TRUE(PxLastHelp(&last));
    EXPECT_EQ(count, last.count) << "no help for a control without a number";
  }
}

namespace {

// A settings record and a node record as the driver has always stored them:
// every field set, at its fixed offset.
std::string StoredBefore() {
  std::string b(284, '\0');
  auto word = [&](size_t at, DWORD v) { memcpy(&b[at], &v, 4); };
  // Copies no terminator and relies on the zero fill. "old.example" takes bytes 4 to 14, and byte
  // 15 ends it.
  auto text = [&](size_t at, const char* t) { memcpy(&b[at], t, strlen(t)); };
  word(0, 284);
  text(4, "old.example");
  word(84, 2323);
  text(88, "vt220");
  word(104, 1);  // ShowLoginDialog
  text(108, "operator");
  word(148, 1);  // DetectUser
  word(152, 1);  // DetectPassword
  text(156, "User:");
  text(176, "Pass:");
  word(196, 1);  // ReplaceNul
  b[200] = '#';  // NulChar
  word(204, 0);  // FilterCR
  word(208, 1);  // AddLF
  word(212, 0);  // TranslateRelease
  word(216, 1);  // FilterXonXoff
  word(220, 1);  // DetectDomain
  text(224, "Dom:");
  text(244, "CORP");
  return b;
}

std::string NodesBefore() {
  // Eight bytes of header are followed by two names in fields of 80 bytes, at 8 and 88, which end
  // at 168.
  std::string b(168, '\0');
  DWORD size = 168, choice = 2;
  memcpy(&b[0], &size, 4);
  memcpy(&b[4], &choice, 4);
  memcpy(&b[8], "node-a", 6);
  memcpy(&b[88], "node-b", 6);
  return b;
}

}  // namespace

// Settings stored before reach every page as they were, and pages applied
// without a change store the same bytes again.
TEST(Pages, SettingsStoredBeforeShowAndStoreUnchanged) {
  ASSERT_TRUE(Driver().Complete());
  TChannelUnderTest channel;
  PutUsage(channel.Handle(), 7);  // the domain prompt and the nodes shown
  const std::string before = StoredBefore(), nodes = NodesBefore();
  PutProp(channel.Handle(), kTelnetSettings, 0, before.data(), before.size());
  PutProp(channel.Handle(), kNodeSelection, 0, nodes.data(), nodes.size());
  ASSERT_TRUE(channel.Start());
  {
    TPage setup(channel, 109);
    ASSERT_TRUE(setup.page);
    EXPECT_EQ("old.example", setup.Text(1012));
    EXPECT_EQ("2323", setup.Text(1002));
    EXPECT_EQ("vt220", setup.Text(1003));
    EXPECT_EQ("node-a", setup.Text(1024));
    EXPECT_EQ("node-b", setup.Text(1025));
    setup.Apply();
  }
  {
    TPage login(channel, 110);
    ASSERT_TRUE(login.page);
    EXPECT_TRUE(login.Checked(1017));
    EXPECT_EQ("User:", login.Text(1005));
    EXPECT_EQ("Pass:", login.Text(1006));
    EXPECT_EQ("Dom:", login.Text(1007));
    login.Apply();
  }
  {
    TPage advanced(channel, 104);
    ASSERT_TRUE(advanced.page);
    // FilterCR, TranslateRelease and FilterXonXoff are stored here as the opposite of their
    // defaults, so these boxes show that the page reads the record and not its defaults.
    EXPECT_FALSE(advanced.Checked(1010)) << "FilterCR";
    EXPECT_FALSE(advanced.Checked(1011)) << "TranslateRelease";
    EXPECT_TRUE(advanced.Checked(1013)) << "FilterXonXoff";
    EXPECT_TRUE(advanced.Checked(1020)) << "AddLF";
    advanced.Apply();
  }
  // Comparing whole records also covers fields not checked on a page above, such as "operator",
  // "CORP" and the NulChar '#'. Three Applies must carry them through untouched.
  EXPECT_EQ(before, PropOf(channel.Handle(), kTelnetSettings, 0));
  channel.Stop();
  EXPECT_EQ(before, PropOf(channel.Handle(), kTelnetSettings, 0)) << "saved at shutdown";
  std::string saved = PropOf(channel.Handle(), kNodeSelection, 0);
  ASSERT_EQ(168u, saved.size());
  // The comparison starts after the first 8 bytes, so the size and choice words are not part of
  // it. The line above checks the length.
  EXPECT_EQ(nodes.substr(8), saved.substr(8)) << "the two nodes";
}
