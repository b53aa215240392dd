// The main window's actions, menus and context menus.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>

#include "cfgvault.h"
#include "helpcall.h"
#include "mainform.h"
#include "prefs.h"
#include "settings.h"
#include "version.h"

// Builds the main window's commands and offers them through its menus. OnExecute does a command's
// work; where a command depends on the selected channel or an alarm list, OnUpdate sets Visible or
// Enabled from the state at that moment. Several handlers use the selected channel or view without
// a null check, so their OnUpdate conditions must go on ruling that case out. MakeMenus puts the
// action pointers themselves into the main and context menus and so has to run after MakeActions,
// and ContextPopup picks the menu for the child window it is given.
void TFormMain::MakeActions() {
  TActionList& a = ActionList();
  Action_OpenChannel = a.Add("Open...", VK_F9);
  Action_StartCurrentChannel = a.Add("Start");
  Action_StopCurrentChannel = a.Add("Stop");
  Action_CloseCurrentChannel = a.Add("Close...", scCtrl | VK_F4);
  Action_UpdateChannel = a.Add("Update");
  Action_ExportToCsvFile = a.Add("Export to file...");
  Action_LaunchTellarc = a.Add("Clone and Open in Tellarc", scAlt | VK_F9);
  Action_ShowChannelProperties = a.Add("Channel Properties");
  Action_AcknowledgeAlarm = a.Add("Acknowledge");
  Action_UnAcknowledgeAlarm = a.Add("Undo Acknowledge");
  Action_SelectedAlarmViewOPI = a.Add("View OPI");
  Action_SelectedAlarmViewPOD = a.Add("View POD");
  Action_ClearFullAlarmList = a.Add("Clear List...");
  Action_ClearCeasedAlarmList = a.Add("Clear List...");
  Action_ShowPreferences = a.Add("Preferences...");
  Action_ShowHelp = a.Add("Contents", VK_F1);
  Action_About = a.Add("About");
  Action_CloseApplication = a.Add("Exit");
  Action_ClearLog = a.Add("Clear");
  Action_ClearConsole = a.Add("Clear");

  // Copied into each handler that uses it, so it outlives this function, and it looks the channel
  // up anew at every update.
  auto selected = [this] { return SelectedChannel() != nullptr; };
  Action_OpenChannel->OnExecute = [this] {
    // The limit is tested on execution and not in an OnUpdate, so at kMaxChannels the command
    // stays available and answers with the reason.
    if (ChannelCount() >= kMaxChannels) {
      char text[256];
      snprintf(text, sizeof text, "Can not open another channel.\n\nMaximum number of open \nchannels is limited to %d.",
               kMaxChannels);
      ShowMessageBox(Handle(), text, ProductTexts().ProductName, MB_OK | MB_ICONINFORMATION);
      return;
    }
    OpenChannel();
  };
  Action_StartCurrentChannel->OnUpdate = [this](TAction& action) {
    TChannel* channel = SelectedChannel();
    // Start and Stop test for different states, so at most one of them is visible; without a
    // channel both are hidden.
    action.Visible = channel && (channel->State() == CHANNEL_STOPPED || channel->State() == CHANNEL_ERROR);
  };
  Action_StartCurrentChannel->OnExecute = [this] { SelectedChannel()->Start(); };
  Action_StopCurrentChannel->OnUpdate = [this](TAction& action) {
    TChannel* channel = SelectedChannel();
    action.Visible = channel && (channel->State() == CHANNEL_CONNECTING || channel->State() == CHANNEL_CONNECTED);
  };
  Action_StopCurrentChannel->OnExecute = [this] { SelectedChannel()->Stop(); };
  Action_CloseCurrentChannel->OnUpdate = [this](TAction& action) { action.Enabled = SelectedIndex() >= 0; };
  Action_CloseCurrentChannel->OnExecute = [this] { CloseCurrentChannel(); };
  Action_UpdateChannel->OnUpdate = [this](TAction& action) {
    action.Enabled = SelectedChannel() && SelectedChannel()->State() == CHANNEL_CONNECTED;
  };
  Action_UpdateChannel->OnExecute = [this] {
    // The rows go before the channel is asked, so that old rows are not left standing while the
    // update is under way. An entry of AlarmViews may be null.
    for (TViewAlarmList* view : AlarmViews)
      if (view) view->DropRows();
    SelectedChannel()->RequestUpdate();
  };
  // Inside the handler the parameter a hides the action list of the same name.
  for (TAction* action : {Action_ExportToCsvFile, Action_LaunchTellarc, Action_ShowChannelProperties})
    action->OnUpdate = [selected](TAction& a) { a.Enabled = selected(); };
  Action_ExportToCsvFile->OnExecute = [this] { ExportCsv(); };
  Action_LaunchTellarc->OnExecute = [this] { LaunchTellarc(); };
  Action_ShowChannelProperties->OnExecute = [this] {
    TChannel* channel = SelectedChannel();
    if (channel->ShowProperties(Handle(), channel->ChannelName())) ListBox_Channels->Invalidate();
  };
  // Acknowledging belongs to its page; without a channel it stays offered.
  auto pageAction = [this](int kind) {
    // The handler keeps only the kind and looks the view up at each update, so a view that is made
    // or replaced later is still found.
    return [this, kind](TAction& action) {
      TViewAlarmList* view = AlarmViews[kind];
      // With a channel selected, Acknowledge shows only on the active list's page and Undo
      // Acknowledge only on the acknowledged list's. Without one both are visible, but enabled
      // only if their view has a channel and a selection.
      action.Visible = !SelectedChannel() || (view && PageControl->ActivePage() == view->Page());
      action.Enabled = view && view->Channel() && view->HasSelection();
    };
  };
  Action_AcknowledgeAlarm->OnUpdate = pageAction(ALARMLIST_ACTIVE);
  Action_AcknowledgeAlarm->OnExecute = [this] { AlarmViews[ALARMLIST_ACTIVE]->Acknowledge(); };
  Action_UnAcknowledgeAlarm->OnUpdate = pageAction(ALARMLIST_ACKNOWLEDGED);
  Action_UnAcknowledgeAlarm->OnExecute = [this] { AlarmViews[ALARMLIST_ACKNOWLEDGED]->Unacknowledge(); };
  // Works on whichever alarm list is shown, so one pair of actions serves all the lists. It also
  // needs the channel's browser to be ready, since both commands look their text up there.
  auto lookup = [this](TAction& action) {
    TViewAlarmList* view = ShownAlarmView();
    action.Enabled = view && view->Channel() && view->HasSelection() && view->Channel()->BrowserReady();
  };
  Action_SelectedAlarmViewOPI->OnUpdate = lookup;
  Action_SelectedAlarmViewPOD->OnUpdate = lookup;
  Action_SelectedAlarmViewOPI->OnExecute = [this] { ShownAlarmView()->ViewOPI(); };
  Action_SelectedAlarmViewPOD->OnExecute = [this] { ShownAlarmView()->ViewPOD(); };
  // The handler keeps the question's pointer, not its text, so the text must last as long as the
  // action. String literals, as passed below, do.
  auto clearList = [this](const char* question, int kind) {
    return [this, question, kind] {
      if (ShowMessageBox(Handle(), question, "Confirmation", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
      if (AlarmViews[kind]) AlarmViews[kind]->DropRows();
      // The channel's own list is cleared even when there is no view. Any kind other than
      // ALARMLIST_FULL clears the ceased list, so a further kind needs a branch of its own.
      if (TChannel* channel = SelectedChannel()) kind == ALARMLIST_FULL ? channel->ClearFull() : channel->ClearCeased();
    };
  };
  Action_ClearFullAlarmList->OnExecute = clearList("Do you want to clear the full alarm list?", ALARMLIST_FULL);
  Action_ClearCeasedAlarmList->OnExecute = clearList("Do you want to clear the ceased alarm list?", ALARMLIST_CEASED);
  Action_ShowPreferences->OnExecute = [this] { ShowPreferences(); };
  Action_ShowHelp->OnExecute = [this] { ShowHelp(); };
  Action_About->OnExecute = [this] {
    TProductRecord record = MakeProductRecord(ProductTexts());
    ShowAboutBox(Handle(), record);
  };
  Action_CloseApplication->OnExecute = [this] { Close(); };
  Action_ClearLog->OnExecute = [this] {
    if (TChannel* channel = SelectedChannel()) channel->ClearLog();
    // Comes after the clearing, so the views are bound to the emptied log; it runs without a
    // channel too.
    BindViews();
  };
  Action_ClearConsole->OnExecute = [this] {
    if (TChannel* channel = SelectedChannel()) channel->ClearConsole();
    BindViews();
  };
}

void TFormMain::MakeMenus() {
  TMenu* channel = MainMenu.AddSub("&Channel");
  // A null entry stands for a separator. The cast is needed because the elements of a braced list
  // in a range-for must all have one type, and a bare nullptr has its own.
  for (TAction* action : {Action_OpenChannel, Action_StartCurrentChannel, Action_StopCurrentChannel,
                          Action_CloseCurrentChannel, (TAction*)nullptr, Action_UpdateChannel, Action_ExportToCsvFile,
                          (TAction*)nullptr, Action_LaunchTellarc, Action_ShowChannelProperties, (TAction*)nullptr,
                          Action_CloseApplication})
    action ? channel->Add(action) : channel->AddSeparator();
  MainMenu.AddSub("&Options")->Add(Action_ShowPreferences);
  TMenu* help = MainMenu.AddSub("&Help");
  help->Add(Action_ShowHelp);
  help->AddSeparator();
  help->Add(Action_About);

  // These are the same action objects as in the main menu, so one OnUpdate governs both places.
  for (TAction* action : {Action_StartCurrentChannel, Action_StopCurrentChannel, Action_CloseCurrentChannel,
                          Action_UpdateChannel, Action_ExportToCsvFile, Action_LaunchTellarc,
                          Action_ShowChannelProperties, Action_ShowPreferences})
    PopupMenu_ChannelList.Add(action);
  // The two lookup commands come first in all five menus. The four list menus then get one command
  // of their own below, while the details menu keeps just these two.
  for (TPopupMenu* menu : {&PopupMenu_Active, &PopupMenu_Acknowledged, &PopupMenu_Ceased, &PopupMenu_Full,
                           &PopupMenu_Details}) {
    menu->Add(Action_SelectedAlarmViewOPI);
    menu->Add(Action_SelectedAlarmViewPOD);
  }
  PopupMenu_Active.Add(Action_AcknowledgeAlarm);
  PopupMenu_Acknowledged.Add(Action_UnAcknowledgeAlarm);
  PopupMenu_Ceased.Add(Action_ClearCeasedAlarmList);
  PopupMenu_Full.Add(Action_ClearFullAlarmList);
  PopupMenu_Log.Add(Action_ClearLog);
  PopupMenu_Console.Add(Action_ClearConsole);
}

// Takes the point in screen coordinates and answers null for a child that has no menu.
TPopupMenu* TFormMain::ContextPopup(HWND child, POINT screen) {
  if (child == ListBox_Channels->Handle()) {
    POINT client = screen;
    ScreenToClient(child, &client);
    int at = ListBox_Channels->ItemAtPos(client);
    // The channel menu's commands act on the selected channel, so the entry under the pointer is
    // selected before the menu opens. Below the last entry the selection stays as it is.
    if (at >= 0 && at != SelectedIndex()) SelectEntry(at);
    return &PopupMenu_ChannelList;
  }
  // The order must match AlarmLists and panes_, as one index k is used for all three.
  TPopupMenu* lists[4] = {&PopupMenu_Active, &PopupMenu_Acknowledged, &PopupMenu_Ceased, &PopupMenu_Full};
  for (int k = 0; k < 4; ++k) {
    if (child == AlarmLists[k]->Handle()) return lists[k];
    if (child == panes_[k]->Handle()) return &PopupMenu_Details;
  }
  if (child == log_->Handle()) return &PopupMenu_Log;
  if (child == console_->Handle()) return &PopupMenu_Console;
  return nullptr;
}

void TFormMain::LaunchTellarc() {
  TChannel* channel = SelectedChannel();
  if (!channel) return;
  char copy[1001] = "";
  // Goes in as the size of the buffer, which has room for 1,000 characters and the terminating
  // zero.
  int size = sizeof copy;
  if (!NCCloneChannelFile(channel->ChannelIdentifier().c_str(), copy, &size)) {
    ShowMessageBox(Handle(), "Failed to clone channel", ProductTexts().ProductName, MB_OK | MB_ICONERROR);
    return;
  }
  // The quotes keep a path with spaces together as one argument.
  AnsiString parameter = AnsiString("\"") + copy + "\"";
  INT_PTR result = (INT_PTR)ShellExecuteA(Handle(), "open", "tellarc.exe", parameter.c_str(), nullptr, SW_SHOWNORMAL);
  // ShellExecuteA reports success with a value above 32; a lower one is the error, such as 2 when
  // the program is not found.
  if (result <= 32) {
    char text[128];
    snprintf(text, sizeof text, "Failed to launch Tellarc, Error=%d", (int)result);
    ShowMessageBox(Handle(), text, ProductTexts().ProductName, MB_OK | MB_ICONERROR);
  }
}

void TFormMain::ShowPreferences() {
  if (!Preferences) return;
  // The focus has to be read before the dialog opens, since the dialog takes it. Coming from the
  // channel list, the user lands on that list's page.
  if (GetFocus() == ListBox_Channels->Handle()) Preferences->ShowPageByName("Channel List");
  if (Preferences->Execute() != mrOk) return;
  // The row height is one of the settings the dialog may have changed, so it is read again after
  // OK; any other result leaves the list alone.
  ListBox_Channels->SetItemHeight(Settings().GetChannelListItemHeight());
  ListBox_Channels->Invalidate();
}

void TFormMain::ExportCsv() {
  TChannel* channel = SelectedChannel();
  if (!channel) return;
  TSaveDialog dialog;
  dialog.DefaultExt = "csv";
  dialog.Filter = "CSV (Comma Delimited) (*.csv)|*.csv";
  // Cancelling the dialog ends here, before the channel is asked to write anything.
  if (!dialog.Execute(Handle())) return;
  channel->ExportCsv(dialog.FileName);
}

void TFormMain::ShowHelp() { CallPxHelp(Handle(), HelpFile.c_str(), HELP_CONTENTS, 0); }
