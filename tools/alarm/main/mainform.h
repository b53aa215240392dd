// The alarm tool's main window: the channel list on the left, the selected
// channel's pages on the right, the main and context menus over one action
// list. It opens, starts, stops, updates and closes up to ten channels,
// reopens those open at the last exit, keeps its layout in the option file,
// starts the terminal program on a copy of a channel and shows the tool's
// exception report.
#pragma once

#include <memory>
#include <vector>

#include "alarmlist.h"
#include "alarmpanel.h"
#include "channellist.h"
#include "forms.h"
#include "listviewex.h"
#include "logviews.h"
#include "maintainer.h"

class TSettings;
class TForm_Preferences;

const int kMaxChannels = 10;
enum {
  PAGE_ACTIVE, PAGE_FULL, PAGE_ACKNOWLEDGED, PAGE_CEASED, PAGE_PANEL, PAGE_PERFORMANCE, PAGE_CONSOLE, PAGE_LOG,
  PAGE_COUNT
};

class TFormMain : public TForm, public IInternalErrors {
 public:
  // settings: the program's one object when null.
  explicit TFormMain(TSettings* settings = nullptr);
  ~TFormMain() override;

  // The application's exception box, also where the channels' internal
  // errors go.
  void Report(const Exception& error) override;
  static AnsiString ExceptionText(const Exception& error, const AnsiString& productName);

  // Channels.
  int ChannelCount() const { return ListBox_Channels->Count(); }
  TChannel* ChannelAt(int index) const;
  TViewChannelList* EntryAt(int index) const;
  int SelectedIndex() const { return ListBox_Channels->ItemIndex(); }
  TChannel* SelectedChannel() const { return ChannelAt(SelectedIndex()); }
  void SelectEntry(int index);
  // Opens by identifier (the operator chooses when empty); false when the
  // channel could not be opened, which is then freed.
  bool OpenChannel(const AnsiString& identifier = AnsiString());
  void AddChannel(TChannel* channel, bool start);
  // Closes the selected entry after asking.
  void CloseCurrentChannel();
  void ReopenChannels();
  void SaveChannelList();
  void UpdateTitle();
  AnsiString DetailHeader() const { return detailHeader_->Caption; }
  void LaunchTellarc();
  void ShowPreferences();
  void BindViews();

  // Layout.
  void RestoreLayout();
  void StoreLayout();
  void LayoutControls();
  void HeaderResized();

  TSettings& Settings() const { return *settings_; }
  TForm_Preferences* Preferences = nullptr;  // the program's, made after this window
  TPanel* Panel_Channels;
  THeaderControl* HeaderControl_Channels;
  TListBox* ListBox_Channels;
  TPageControl* PageControl;
  TTabSheet* Pages[PAGE_COUNT];
  TListViewEx* AlarmLists[4] = {};  // Active, Ackowledged, Ceased, Full
  TViewAlarmList* AlarmViews[4] = {};
  TViewAlarmList* ShownAlarmView() const;
  TViewAlarmPanel* PanelView() const { return panelView_.get(); }
  TViewPerformance* PerformanceView() const { return performanceView_.get(); }
  AnsiString HelpFile;

  TAction *Action_OpenChannel, *Action_StartCurrentChannel, *Action_StopCurrentChannel, *Action_CloseCurrentChannel,
      *Action_UpdateChannel, *Action_ExportToCsvFile, *Action_LaunchTellarc, *Action_ShowChannelProperties,
      *Action_AcknowledgeAlarm, *Action_UnAcknowledgeAlarm, *Action_SelectedAlarmViewOPI,
      *Action_SelectedAlarmViewPOD, *Action_ClearFullAlarmList, *Action_ClearCeasedAlarmList, *Action_ShowPreferences,
      *Action_ShowHelp, *Action_About, *Action_CloseApplication, *Action_ClearLog, *Action_ClearConsole;
  TMainMenu MainMenu;
  TPopupMenu PopupMenu_ChannelList, PopupMenu_Active, PopupMenu_Acknowledged, PopupMenu_Ceased, PopupMenu_Full,
      PopupMenu_Details, PopupMenu_Log, PopupMenu_Console;
  // The popup for a right-button press in the child window.
  TPopupMenu* ContextPopup(HWND child, POINT screen);

 protected:
  // The bar between the channel list and the right panel drags the list's width.
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  bool OnSplitter(LPARAM point) const;
  bool dragging_ = false;
  void MakeActions();
  void MakeMenus();
  void MakeControls();
  void MakeViews();
  void ChannelListClicked();
  bool CloseQuery();
  void StopAllChannels();
  void FreeChannel(int index);
  void ColumnResized(TListViewEx* sender);
  void ExportCsv();
  void ShowHelp();
  TSettings* settings_;
  TPanel* rightPanel_;
  TLabel* channelHeader_;
  TLabel* detailHeader_;
  TPanel* channelHeaderPanel_;
  TPanel* detailHeaderPanel_;
  TMemo* panes_[4] = {};
  TMemo* console_ = nullptr;
  TMemo* log_ = nullptr;
  TPaintBox* performanceBox_ = nullptr;
  std::unique_ptr<TViewConsole> consoleView_;
  std::unique_ptr<TViewChannelLog> logView_;
  std::unique_ptr<TViewAlarmPanel> panelView_;
  std::unique_ptr<TViewPerformance> performanceView_;
  int selected_ = -1;
  int alarmListHeight_ = 240;
  bool linked_ = false;
};
