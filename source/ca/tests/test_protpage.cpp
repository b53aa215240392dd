// The "Protocol" page of the channel property sheet: the protocols of the
// installed drivers, the chosen driver's own pages, apply and cancel, the
// reload of a channel in use, and the driver information box.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "lhtest.h"
#include "ncsheet_run.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"

namespace {

// Keeps every protocol event the window gets, whoever dispatches it: the
// sheet's own message loop runs while the page applies.
class TEventLog {
 public:
  TEventLog() {
    WNDCLASSA cls;
    memset(&cls, 0, sizeof cls);
    cls.lpfnWndProc = Proc;
    cls.lpszClassName = "LhPageEventLog";
    // The class stays registered for the whole process, so a second log in the same run fails to
    // register it and simply uses the one already there.
    RegisterClassA(&cls);
    window = CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, 0);
    // Set only after the window exists. Messages sent during its creation find no object yet,
    // hence the null test in Proc.
    SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)this);
  }
  // The body of a destructor runs before the members are destroyed, so messages sent while the
  // window goes still find a live list.
  ~TEventLog() { DestroyWindow(window); }
  operator HWND() const { return window; }
  std::vector<WPARAM> events;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TEventLog* self = (TEventLog*)GetWindowLongPtrA(window, GWLP_USERDATA);
    if (message == WM_PROTOCOL_EVENT && self) self->events.push_back(wParam);
    return DefWindowProcA(window, message, wParam, lParam);
  }
  HWND window;
};

std::vector<std::string> ComboTexts(HWND combo) {
  std::vector<std::string> texts;
  int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    // CB_GETLBTEXT takes no buffer size, so an entry has to fit into these 256 bytes with its
    // null.
    char text[256] = "";
    SendMessageA(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
    texts.push_back(text);
  }
  return texts;
}

std::string ComboSelection(HWND combo) {
  LRESULT item = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // A marker of its own keeps "nothing selected" apart from an entry with an empty text.
  if (item == CB_ERR) return "<none>";
  char text[256] = "";
  SendMessageA(combo, CB_GETLBTEXT, (WPARAM)item, (LPARAM)text);
  return text;
}

NCDRIVERSEL StoredProtocol(HCHANNEL channel) {
  NCDRIVERSEL record;
  // The result of NCGetProp is not checked, so the record starts as zeros and a property that was
  // not read shows as an empty file name and number 0.
  memset(&record, 0, sizeof record);
  NCGetProp(channel, &GUID_NC_PROTOCOL, 0, &record, sizeof record);
  return record;
}

ChannelUsageRecord Usage(HCHANNEL channel) {
  ChannelUsageRecord usage;
  memset(&usage, 0, sizeof usage);
  NCGetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
  return usage;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  // Moves on by one character after each hit, so overlapping matches count too: "aa" is found
  // twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The sheet of a channel, with the script run on its "Protocol" page once
// the page has started its driver; the sheet is cancelled when the script
// leaves it open.
class ProtocolPage : public ::testing::Test {
 protected:
  void Run(HCHANNEL channel, std::function<void(HWND sheet, HWND page, HWND combo)> script) {
    bool ran = false;
    // Returns only after the sheet has closed, so whatever follows Run sees the result of OK or
    // Cancel. An assertion that fails inside the script leaves only the script, not the test.
    ncsheet::Run(NCShowProperties, channel, NCPAGE_PROTOCOL, 0, [&](HWND sheet) {
      ASSERT_TRUE(ncsheet::Choose(sheet, "Protocol"));
      HWND page = ncsheet::CurrentPage(sheet);
      ASSERT_TRUE(page != 0);
      HWND combo = GetDlgItem(page, 201);
      ASSERT_TRUE(combo != 0);
      // Lets messages still waiting for the page be handled before the script looks at it.
      PumpPending();
      script(sheet, page, combo);
    }, 0, &ran);
    EXPECT_TRUE(ran) << "the sheet did not come up";
  }
  static void Pick(HWND page, HWND combo, const char* name) {
    LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
    ASSERT_NE(CB_ERR, index) << name;
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)index, 0);
    // CB_SETCURSEL changes the selection without notifying the parent, so the page gets the
    // notification by hand. Without it the page would never learn of the choice.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(201, CBN_SELCHANGE), (LPARAM)combo);
  }
  static std::vector<std::string> PagesBelowProtocol(HWND sheet) {
    std::vector<std::string> below;
    // Child entries are indented by two spaces. The name is tested as well, so that only pages of
    // the lhpages driver count.
    for (const std::string& entry : ncsheet::Entries(sheet))
      if (entry.compare(0, 2, "  ") == 0 && entry.find("Paged page") != std::string::npos) below.push_back(entry);
    return below;
  }
};

}  // namespace

TEST_F(ProtocolPage, ListsEveryNamedProtocolAndSelectsTheChannelsOwn) {
  TTestChannel channel(Protocol("lhpages.prt", 3), 0, "listing");
  ASSERT_TRUE(channel.Handle() != 0);
  Run(channel, [&](HWND sheet, HWND, HWND combo) {
    std::vector<std::string> texts = ComboTexts(combo);
    int paged = 0, fake = 0;
    for (const std::string& text : texts) {
      // 15 is the length of "Paged protocol " with its final space, so the letter after it is left
      // out of the comparison.
      if (text.compare(0, 15, "Paged protocol ") == 0) ++paged;
      if (text == "Fake protocol A") ++fake;
    }
    // Number 2 has no name and is skipped; number 3 still comes.
    EXPECT_EQ(3, paged);
    // At least one, not exactly one: another installed file offering the same name would add to
    // the count.
    EXPECT_GE(fake, 1);
    EXPECT_EQ("Paged protocol D", ComboSelection(combo));
    // The driver was started for the page and added its pages below it.
    EXPECT_TRUE(PumpUntil([&] { return PagesBelowProtocol(sheet).size() == 2; }));
    EXPECT_EQ((HANDLE)ncsheet::Find(sheet, "Protocol"), NCGetPropertyPage(sheet, 4));
  });
  ChannelUsageRecord usage = Usage(channel);
  // Read after the sheet was cancelled. The values still belong to protocol 3, because that is
  // also the stored choice.
  EXPECT_EQ((DWORD)LHPAGES_KIND + 3, usage.protocolKind);
  EXPECT_EQ((DWORD)LHPAGES_CAPABILITIES + 3, usage.protocolCapabilities);
  // Cancelled: nothing stored, and the page's own driver object is gone.
  EXPECT_STREQ("lhpages.prt", StoredProtocol(channel).DriverFile);
  // Every start-up the driver logged has its shutdown, including the one made for the page.
  EXPECT_EQ(Count(channel.Journal(), "startup("), Count(channel.Journal(), "shutdown"));
}

TEST_F(ProtocolPage, AnotherProtocolOnAnOpenChannelReloadsItsDriverAndPostsOpenPort) {
  TTestChannel channel(Protocol("lhfake.prt"), 0, "reloaded");
  ASSERT_TRUE(channel.Handle() != 0);
  TEventLog events;
  ASSERT_TRUE(COMMStartUp(channel, 7, events));
  // The channel must be open on the old driver before the sheet comes up, because the reload of a
  // channel in use is what is tested.
  ASSERT_TRUE(COMMOpen(channel, "before"));
  Run(channel, [&](HWND sheet, HWND page, HWND combo) {
    EXPECT_EQ("Fake protocol A", ComboSelection(combo));
    Pick(page, combo, "Paged protocol B");
    EXPECT_EQ((std::vector<std::string>{"  Paged page 1", "  Paged page 2"}), PagesBelowProtocol(sheet));
    ncsheet::Press(sheet, ncsheet::OK);
  });
  NCDRIVERSEL stored = StoredProtocol(channel);
  EXPECT_STREQ("lhpages.prt", stored.DriverFile);
  EXPECT_EQ(1, stored.Number);
  // The driver's pages applied before the page took them away.
  std::string journal = channel.Journal();
  // Both applies must be logged next to each other and in page order.
  EXPECT_TRUE(Contains(journal, "apply(Paged settings 1);apply(Paged settings 2);")) << journal;
  EXPECT_TRUE(Contains(journal, "close(")) << journal;
  // The event may arrive after the sheet has closed, so messages are pumped until it does. The
  // next line then wants exactly one.
  EXPECT_TRUE(PumpUntil([&] { return !events.events.empty(); }, 20000));
  EXPECT_EQ((std::vector<WPARAM>{PE_OPENPORT}), events.events);
  CommInfoRecord info;
  memset(&info, 0, sizeof info);
  info.size = sizeof info;
  ASSERT_TRUE(COMMInfo(channel, &info));
  // The test made no second COMMStartUp: applying the page has put the new driver under the same
  // channel.
  EXPECT_STREQ("Paged protocol B", info.protocolInfo.name);
  EXPECT_EQ(0, COMMState(channel)) << "a reloaded channel stays closed until its owner opens it";
  ChannelUsageRecord usage = Usage(channel);
  EXPECT_EQ((DWORD)LHPAGES_KIND + 1, usage.protocolKind);
  EXPECT_EQ((DWORD)LHPAGES_CAPABILITIES + 1, usage.protocolCapabilities);
  COMMShutdown(channel);
}

TEST_F(ProtocolPage, TheSameProtocolAppliedAgainDoesNotReload) {
  TTestChannel channel(Protocol("lhpages.prt"), 0, "unchanged");
  ASSERT_TRUE(channel.Handle() != 0);
  TEventLog events;
  ASSERT_TRUE(COMMStartUp(channel, 7, events));
  ASSERT_TRUE(COMMOpen(channel, "kept"));
  // Drops what the start-up and the open logged, so everything found later comes from the sheet or
  // after it.
  channel.ClearJournal();
  Run(channel, [&](HWND sheet, HWND page, HWND combo) {
    // Away and back again: the choice is the stored one.
    Pick(page, combo, "Paged protocol B");
    Pick(page, combo, "Paged protocol A");
    ncsheet::Press(sheet, ncsheet::OK);
  });
  // That no event comes cannot be waited for as a condition, so a late one gets 200 ms to show up.
  PumpFor(200);
  EXPECT_TRUE(events.events.empty());
  std::string journal = channel.Journal();
  EXPECT_FALSE(Contains(journal, "close(")) << journal;
  EXPECT_TRUE(COMMWrite(channel, "x", 1)) << "the channel is still open on its driver";
  COMMShutdown(channel);
}

TEST_F(ProtocolPage, CancelLeavesTheProtocolAndUndoesTheUsageRecord) {
  TTestChannel channel(Protocol("lhfake.prt", 1), 0, "cancelled");
  ASSERT_TRUE(channel.Handle() != 0);
  Run(channel, [&](HWND sheet, HWND page, HWND combo) {
    Pick(page, combo, "Paged protocol D");
    // The record changes as soon as a protocol is picked, before anything is applied. That is why
    // cancelling has to put the old values back.
    EXPECT_EQ((DWORD)LHPAGES_KIND + 3, Usage(channel).protocolKind);
    EXPECT_EQ(2u, PagesBelowProtocol(sheet).size());
    ncsheet::Press(sheet, ncsheet::CANCEL);
  });
  NCDRIVERSEL stored = StoredProtocol(channel);
  EXPECT_STREQ("lhfake.prt", stored.DriverFile);
  EXPECT_EQ(1, stored.Number);
  // 77 is the type the fake driver gives for its protocol number 1, so the record describes the
  // stored choice again, not the one picked.
  EXPECT_EQ(77u, Usage(channel).protocolKind);
  EXPECT_EQ((DWORD)PROTOCOL_CAP_ADDRESS, Usage(channel).protocolCapabilities);
  EXPECT_FALSE(Contains(channel.Journal(), "apply(")) << channel.Journal();
}

TEST_F(ProtocolPage, AProtocolThatIsNotInstalledIsNotSelectedAndNothingIsStored) {
  TTestChannel channel(Protocol("gone.prt"), 0, "uninstalled");
  ASSERT_TRUE(channel.Handle() != 0);
  Run(channel, [&](HWND sheet, HWND, HWND combo) {
    EXPECT_EQ("<none>", ComboSelection(combo));
    // OK with nothing selected must leave the stored name alone, even though no installed driver
    // answers to it.
    ncsheet::Press(sheet, ncsheet::OK);
  });
  EXPECT_STREQ("gone.prt", StoredProtocol(channel).DriverFile);
}

TEST_F(ProtocolPage, SixteenDriverPagesAtMost) {
  // The count is joined to the macro at compile time and asks the driver for one page more than
  // the sheet takes.
  TTestChannel channel(Protocol("lhpages.prt"), LHPAGES_COUNT "17", "crowded");
  ASSERT_TRUE(channel.Handle() != 0);
  Run(channel, [&](HWND sheet, HWND, HWND) {
    // Waits for all 17 attempts, not for 16 pages; otherwise the refusal of the last one could be
    // missed.
    EXPECT_TRUE(PumpUntil([&] { return Count(channel.Journal(), "addpage(") == 17; }));
    EXPECT_EQ(16u, PagesBelowProtocol(sheet).size());
  });
  std::string journal = channel.Journal();
  EXPECT_EQ(16, Count(journal, "addpage(1)"));
  // The number logged is what adding the page returned: 1 for the sixteen accepted, then 0 for the
  // seventeenth.
  EXPECT_TRUE(Contains(journal, "addpage(1);addpage(0);")) << journal;
}

TEST_F(ProtocolPage, DoubleClickOnTheIconShowsTheDriverVersion) {
  // Number 2 is left out because it has no name and so never appears in the list.
  const struct {
    long number;
    const char* name;
    const char* version;
  } rows[] = {{0, "Paged protocol A", "Driver version = 2.2\n"},
              {1, "Paged protocol B", "Driver version = 0.12\n"},
              {3, "Paged protocol D", "Driver version = 1.0\n"}};
  for (const auto& row : rows) {
    TTestChannel channel(Protocol("lhpages.prt", row.number), 0, "versioned");
    ASSERT_TRUE(channel.Handle() != 0);
    // Has to exist before the double click, because the box opens while that message is still
    // being handled and something must answer it for the script to go on.
    DialogAnswerer answers({}, IDOK, "Protocol driver information");
    Run(channel, [&](HWND, HWND page, HWND) {
      RECT icon;
      GetWindowRect(GetDlgItem(page, 202), &icon);
      POINT middle = {(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
      // GetWindowRect gives screen coordinates, while a mouse message carries coordinates relative
      // to the page.
      ScreenToClient(page, &middle);
      SendMessageA(page, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(middle.x, middle.y));
      // Away from the icon: nothing.
      SendMessageA(page, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 1));
    });
    std::vector<std::string> texts = answers.Texts();
    // Exactly one box: the click on the icon opened it and the one at (1, 1) opened none.
    ASSERT_EQ(1u, texts.size()) << row.name;
    EXPECT_TRUE(Contains(texts[0], std::string("Protocol driver = ") + row.name + "\n")) << texts[0];
    EXPECT_TRUE(Contains(texts[0], row.version)) << texts[0];
    EXPECT_TRUE(Contains(texts[0], "Copyright = Norvalis AB\nDriver file = ")) << texts[0];
    EXPECT_TRUE(Contains(texts[0], "lhpages.prt")) << texts[0];
  }
}
