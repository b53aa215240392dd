// The settings dialog, the error report window and the column-resize list
// view: the stored item height, OK and Cancel, the sound test buttons, the
// report's lines, the header's notifications and the alarm lists kept in
// step.
#include <gtest/gtest.h>

#include <string.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "mainfixture.h"
#include "soundout.h"

namespace {

// Checks the settings dialog, the error report window and the list view with column-resize events
// by sending them messages and reading their state back. PreferencesTest puts the dialog over the
// fixture's settings and a plain owner window. LoadControls carries settings into the controls and
// StoreControls carries them back, which in a modal run happens on OK alone. Sounds go to a log
// file through UseSoundOutput, so a test compares text instead of listening. For the list view,
// Notice builds the header's notifications, and the tests look at the callbacks they cause or at
// the other alarm lists that must follow.
struct HeightCase {
  // stored is the number put into the settings, shown the choice the dialog must then give.
  int stored, shown;
};

class PreferencesTest : public MainFormTest {
 protected:
  void SetUp() override {
    owner.reset(new TForm("Owner"));
    dialog.reset(new TForm_Preferences(owner->Handle(), settings.get()));
  }
  // The sound output is reset here too, so a test that ends early does not leave its log in use.
  // The dialog goes before its owner, because Windows destroys owned windows together with the
  // owner, and before the settings it points to, which the fixture's destructor frees.
  void TearDown() override {
    UseSoundOutput(nullptr);
    dialog.reset();
    owner.reset();
  }
  std::unique_ptr<TForm> owner;
  std::unique_ptr<TForm_Preferences> dialog;
};

TEST_F(PreferencesTest, TheStoredItemHeightSelectsItsEntryOrTheFirst) {
  // A height that is no entry falls back to the first one, 90, and not to the nearest: 145 does
  // not become 140, nor 210 become 200.
  const HeightCase cases[] = {{140, 140}, {145, 90}, {90, 90}, {200, 200}, {210, 90}};
  for (const HeightCase& c : cases) {
    settings->SetInt(SETTINGS_WINDOWS, "ChannelListItemHeight", c.stored);
    dialog->LoadControls();
    EXPECT_EQ(c.shown, dialog->ItemHeightChoice()) << c.stored;
  }
  // 145 shows 90, and OK stores 90.
  settings->SetInt(SETTINGS_WINDOWS, "ChannelListItemHeight", 145);
  dialog->LoadControls();
  dialog->StoreControls();
  EXPECT_EQ(90, settings->GetInt(SETTINGS_WINDOWS, "ChannelListItemHeight", 0));
}

TEST_F(PreferencesTest, OkStoresTheControlsAndCancelKeepsEverySetting) {
  settings->SetShowSplashScreen(true);
  settings->SetSoundAlarmClassEnabled(2, true);
  settings->SetPanelType(1);
  settings->SetChannelListItemHeight(120);
  TStringList before;
  // Assign copies the lines, so the comparison after Cancel is made with the values as they were
  // before the dialog ran.
  before.Assign(settings->Section(SETTINGS_DISPLAY));
  TStringList windowsBefore;
  windowsBefore.Assign(settings->Section(SETTINGS_WINDOWS));
  auto change = [this] {
    dialog->Check(PREF_SPLASH, false);
    // The ids count from class 1, so + 1 is the box of class 2, which was enabled above.
    dialog->Check(PREF_SOUND_CLASS + 1, false);
    dialog->Check(PREF_RADIO_SINGLE, true);
    // CheckDlgButton changes one button and leaves the rest of its group alone, so the other radio
    // button has to be cleared by hand.
    dialog->Check(PREF_RADIO_MATRIX, false);
    dialog->Check(PREF_DEBUG_FILE, true);
    dialog->ChooseItemHeight(180);
  };
  // The dialog runs modally: a timer presses its button.
  auto run = [&](int button) {
    // A timer callback is a plain function and cannot capture anything, so the work to do is
    // handed over through a static. It sits inside a function because a local struct may not have
    // static data members.
    struct TPress {
      static void CALLBACK Timer(HWND wnd, UINT, UINT_PTR, DWORD) {
        // A window timer repeats until it is killed. Without this, a later tick could make the
        // changes and press the button again.
        KillTimer(wnd, 77);
        TForm_Preferences* form = static_cast<TForm_Preferences*>(TWinControl::FromHandle(wnd));
        Pressing()(form);
      }
      static std::function<void(TForm_Preferences*)>& Pressing() {
        static std::function<void(TForm_Preferences*)> pressing;
        return pressing;
      }
    };
    TPress::Pressing() = [&, button](TForm_Preferences* form) {
      EXPECT_TRUE(IsWindowVisible(form->Handle()));
      EXPECT_FALSE(IsWindowEnabled(owner->Handle())) << "modal to its owner";
      change();
      // Posted rather than sent, so the button's command is handled by the dialog's own message
      // loop after the timer callback has returned.
      PostMessageA(form->Handle(), WM_COMMAND, button, 0);
    };
    // The timer must be set before Execute, which does not return until the dialog ends. The modal
    // loop dispatches the tick.
    SetTimer(dialog->Handle(), 77, 50, TPress::Timer);
    return dialog->Execute();
  };
  // Cancel runs first, while the settings still hold the values copied above; the OK run then
  // makes the same changes and must store them.
  EXPECT_EQ(mrCancel, run(IDCANCEL));
  EXPECT_TRUE(settings->Section(SETTINGS_DISPLAY).Equals(before));
  EXPECT_TRUE(settings->Section(SETTINGS_WINDOWS).Equals(windowsBefore));
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  EXPECT_EQ(mrOk, run(IDOK));
  EXPECT_FALSE(settings->GetShowSplashScreen());
  EXPECT_FALSE(settings->GetSoundAlarmClassEnabled(2));
  EXPECT_TRUE(settings->GetSoundAlarmClassEnabled(1));
  EXPECT_EQ(0, settings->GetPanelType());
  EXPECT_TRUE(settings->GetDebugLogToFile());
  EXPECT_EQ(180, settings->GetChannelListItemHeight());
}

TEST_F(PreferencesTest, ATestButtonPlaysItsFileOnlyWhenTheFileExists) {
  std::string wave = stem + "_class1.wav", log = stem + "_sounds.txt";
  // The content need not be a playable sound, since the log only writes down the path it is asked
  // to play.
  std::ofstream(wave, std::ios::binary) << "RIFFwave";
  settings->SetText(SETTINGS_DISPLAY, "SoundAlarmCLassFileName_1", wave);
  settings->SetText(SETTINGS_DISPLAY, "SoundAlarmCLassFileName_2", stem + "_none.wav");
  settings->SetText(SETTINGS_DISPLAY, "SoundLostConnectionFileName", stem + "_lost_none.wav");
  UseSoundOutput(&SoundLog(log.c_str()));
  // PREF_SOUND_TEST + 1 is the button of class 2, whose file is missing. The missing files are
  // tried first, so that the log must still be empty before class 1 adds its line.
  SendMessageA(dialog->Handle(), WM_COMMAND, PREF_SOUND_TEST + 1, 0);
  SendMessageA(dialog->Handle(), WM_COMMAND, PREF_LOST_TEST, 0);
  EXPECT_EQ("", FileText(log)) << "missing files play nothing";
  SendMessageA(dialog->Handle(), WM_COMMAND, PREF_SOUND_TEST, 0);
  EXPECT_EQ("play " + wave + "\n", FileText(log));
}

TEST_F(PreferencesTest, TheTreeShowsThePageOfItsEntryUnderTheHeading) {
  dialog->LoadControls();
  EXPECT_EQ("General", dialog->ShownPage());
  EXPECT_EQ(" General", dialog->Heading());
  dialog->ShowPageByName("Channel List");
  EXPECT_EQ(" Channel List", dialog->Heading());
  EXPECT_TRUE(IsWindowVisible(dialog->Item(PREF_HEIGHT)) || !IsWindowVisible(dialog->Handle()));
  // IsWindowVisible is also false when a parent is hidden, and the dialog is not run here. The
  // control's own WS_VISIBLE bit tells whether its page is the shown one.
  EXPECT_EQ(0, GetWindowLongA(dialog->Item(PREF_SPLASH), GWL_STYLE) & WS_VISIBLE);
  EXPECT_NE(0, GetWindowLongA(dialog->Item(PREF_HEIGHT), GWL_STYLE) & WS_VISIBLE);
  // A picture checks its radio button.
  dialog->Check(PREF_RADIO_MATRIX, true);
  SendMessageA(dialog->Handle(), WM_COMMAND, MAKEWPARAM(PREF_PICTURE_SINGLE, STN_CLICKED),
               (LPARAM)dialog->Item(PREF_PICTURE_SINGLE));
  EXPECT_TRUE(dialog->Checked(PREF_RADIO_SINGLE));
  EXPECT_FALSE(dialog->Checked(PREF_RADIO_MATRIX));
  // The hidden ones stay hidden on their pages.
  dialog->ShowPageByName("Debug");
  EXPECT_EQ(0, GetWindowLongA(dialog->Item(PREF_DEBUG_SCREEN), GWL_STYLE) & WS_VISIBLE);
  EXPECT_NE(0, GetWindowLongA(dialog->Item(PREF_DEBUG_FILE), GWL_STYLE) & WS_VISIBLE);
}

TEST_F(MainFormTest, TheErrorReportShowsItsThreeLinesAndTheLogFolder) {
  TForm owner("Owner");
  TForm_ErrorReport report(owner.Handle());
  std::string log = stem + "_report_sounds.txt";
  UseSoundOutput(&SoundLog(log.c_str()));
  report.ShowReport("<printout>");
  UseSoundOutput(nullptr);
  EXPECT_EQ("Error Report", report.Caption());
  EXPECT_EQ("A parse error has occurred", report.Line(1));
  EXPECT_EQ("The failing printout(s)has been saved to file in folder:", report.Line(2));
  EXPECT_EQ(LogFolder(), report.Line(3));
  EXPECT_EQ("<printout>", report.ReportText());
  EXPECT_NE(0, GetWindowLongA(report.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  // MB_ICONEXCLAMATION is 0x30, so the log line reads "beep 48".
  EXPECT_EQ("beep " + std::to_string(MB_ICONEXCLAMATION) + "\n", FileText(log));
  SendMessageA(report.Handle(), WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(IsWindowVisible(report.Handle()));
}

// ------------------------------------------------------------ list view

NMHEADERA Notice(HWND header, UINT code, int position, HDITEMA* item) {
  // Starts zeroed, so the fields not set below are 0. The notice keeps the item pointer itself, so
  // the item must live until the message has been handled.
  NMHEADERA notice = {};
  notice.hdr.hwndFrom = header;
  notice.hdr.idFrom = GetDlgCtrlID(header);
  notice.hdr.code = code;
  notice.iItem = position;
  notice.pitem = item;
  return notice;
}

TEST(ListViewEx, TheHeaderReportsTrackingAndItsColumnsByCaption) {
  TPanel parent;
  parent.SetBounds(0, 0, 400, 200);
  TListViewEx list(&parent);
  list.SetBounds(0, 0, 400, 200);
  for (const char* caption : {"Severity", "Category", "Number"}) list.AddColumn(caption, 80, taLeftJustify, 0);
  // A header with HDS_FULLDRAG does not send the HDN_TRACK notifications that OnColumnResize
  // depends on.
  EXPECT_EQ(0, GetWindowLongA(list.Header(), GWL_STYLE) & HDS_FULLDRAG);
  std::vector<std::tuple<int, int, int>> calls;
  list.OnBeginColumnResize = [&](TListViewEx*, int column, int width) { calls.emplace_back(1, column, width); };
  list.OnColumnResize = [&](TListViewEx*, int column, int width) { calls.emplace_back(2, column, width); };
  list.OnEndColumnResize = [&](TListViewEx*, int column, int width) { calls.emplace_back(3, column, width); };
  HDITEMA width = {};
  width.mask = HDI_WIDTH;
  width.cxy = 123;
  // Its mask lacks HDI_WIDTH, so there is no width to report and the callback must get -1, just as
  // it does for a null item.
  HDITEMA none = {};
  none.mask = HDI_TEXT;
  struct Case {
    UINT code;
    int position;
    HDITEMA* item;
    int kind, column, width;
  } cases[] = {{HDN_BEGINTRACKA, 1, &width, 1, 1, 123}, {HDN_TRACKW, 1, &width, 2, 1, 123},
               {HDN_ENDTRACKA, 2, &none, 3, 2, -1}, {HDN_ENDTRACKW, 0, nullptr, 3, 0, -1}};
  // The codes mix the A and W forms, which must lead to the same callbacks. The clear makes the
  // count of 1 hold for each case on its own.
  for (const Case& c : cases) {
    calls.clear();
    NMHEADERA notice = Notice(list.Header(), c.code, c.position, c.item);
    SendMessageA(list.Handle(), WM_NOTIFY, notice.hdr.idFrom, (LPARAM)&notice);
    ASSERT_EQ(1u, calls.size()) << c.code;
    EXPECT_EQ(std::make_tuple(c.kind, c.column, c.width), calls[0]) << c.code;
  }
  // Reordered: the header item at position 0 shows "Number".
  int order[3] = {2, 0, 1};
  SendMessageA(list.Handle(), LVM_SETCOLUMNORDERARRAY, 3, (LPARAM)order);
  HDITEMA item = {};
  char text[64] = "Number";
  item.mask = HDI_TEXT;
  item.pszText = text;
  SendMessageA(list.Header(), HDM_SETITEMA, 0, (LPARAM)&item);
  // The column is found by the header item's text: item 0 now reads Number, the caption of column
  // 2, while item 1 still reads Category, column 1.
  EXPECT_EQ(2, list.ColumnIndexAt(0));
  EXPECT_EQ(1, list.ColumnIndexAt(1));
  // item.pszText still points to this buffer, so the next message sends the new text.
  strcpy(text, "Unknown");
  SendMessageA(list.Header(), HDM_SETITEMA, 0, (LPARAM)&item);
  EXPECT_EQ(-1, list.ColumnIndexAt(0));
  EXPECT_EQ(-1, list.ColumnIndexAt(7));
}

TEST_F(MainFormTest, TheFourAlarmListsKeepTheirColumnWidthsAndHeightsInStep) {
  MakeForm();
  TListViewEx* ceased = form->AlarmLists[ALARMLIST_CEASED];
  ceased->SetColumnWidth(1, 77);
  ceased->SetHeight(150);
  HDITEMA item = {};
  item.mask = HDI_WIDTH;
  item.cxy = 77;
  // Carries the same column 1 and width 77 as the call above, as the header reports them when a
  // drag ends.
  NMHEADERA notice = Notice(ceased->Header(), HDN_ENDTRACKA, 1, &item);
  SendMessageA(ceased->Handle(), WM_NOTIFY, notice.hdr.idFrom, (LPARAM)&notice);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(77, form->AlarmLists[k]->ColumnWidth(1)) << k;
    EXPECT_EQ(150, form->AlarmLists[k]->Height()) << k;
  }
}

}  // namespace
