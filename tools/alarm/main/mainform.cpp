// The main window: its controls and views, the channel list and the
// layout. The operator's actions are in mainactions.cpp.
#include "mainform.h"

#include <stdio.h>

#include "panelink.h"
#include "settings.h"
#include "version.h"

namespace {

// Builds the window's controls in the constructor, but makes the views and reopens the saved
// channels when the window is shown. The list box is the store of channels: a row's object is a
// TViewChannelList, which leads to its TChannel, and counts and lookups go through it. A changed
// selection runs through ChannelListClicked to BindViews, which hands the chosen channel to the
// views, while selected_ keeps the row they were last bound to. Views must leave a channel before
// it is deleted, so closing and teardown follow a fixed order. The layout and the list of open
// channels pass through the settings object.
const int kHeaderHeight = 22;

AnsiString Numbered(const char* stem, int n) { return stem + IntToStr(n); }

}  // namespace

// RestoreLayout sizes controls that MakeControls creates, so it runs after it. The callbacks are
// set once those controls exist, because the layout and show handlers use them directly.
TFormMain::TFormMain(TSettings* settings)
    : TForm(ProductTexts().ProductName), settings_(settings ? settings : TSettings::Instance()) {
  HelpFile = ExeFolder() + ProductTexts().ProductName + ".hlp";
  MakeActions();
  MakeControls();
  MakeMenus();
  SetMenu(&MainMenu);
  OnCloseQuery = [this] { return CloseQuery(); };
  // The views come first because AddChannel binds them to the channel it adds. AddChannel also
  // leaves the newest row selected, so the saved selection is applied last. A saved index outside
  // the list falls back to the first row: with three channels, a saved 3 selects row 0.
  OnShow = [this] {
    MakeViews();
    ReopenChannels();
    if (ChannelCount() > 0) {
      int index = Settings().GetSelectedChannel();
      SelectEntry(index < 0 || index >= ChannelCount() ? 0 : index);
    }
    UpdateTitle();
  };
  OnContextPopup = [this](HWND child, POINT screen) { return ContextPopup(child, screen); };
  OnResize = [this] { LayoutControls(); };
  RestoreLayout();
  // The naming module's dialogs attach to this program's window.
  LinkPanelux(GetModuleHandleA(nullptr), Handle());
  linked_ = true;
}

TFormMain::~TFormMain() {
  // Sizes are read from the live controls, so this precedes any teardown. The views go next, while
  // the channel that BindViews gave them still exists.
  StoreLayout();
  for (TViewAlarmList*& view : AlarmViews) {
    delete view;
    // Cleared because BindViews, ColumnResized and ShownAlarmView skip null views.
    view = nullptr;
  }
  consoleView_.reset();
  logView_.reset();
  panelView_.reset();
  performanceView_.reset();
  // The channels are all stopped before the first is deleted. Freeing then goes from the last row
  // down, so the remaining indices stay valid. FreeChannel calls Stop again, so Stop has to accept
  // a channel that is already stopped.
  StopAllChannels();
  while (ChannelCount() > 0) FreeChannel(ChannelCount() - 1);
  if (linked_) UnlinkPanelux();
}

// ------------------------------------------------------------ errors

AnsiString TFormMain::ExceptionText(const Exception& error, const AnsiString& productName) {
  char restart[256];
  // A long product name is cut to fit the buffer, still with its terminating null. The exception's
  // own message is joined outside the buffer and keeps its full length.
  snprintf(restart, sizeof restart, "Please, restart %s ", productName.c_str());
  return error.Message + "\n" + restart;
}

void TFormMain::Report(const Exception& error) {
  ShowMessageBox(Handle(), ExceptionText(error, ProductTexts().ProductName), ProductTexts().ProductName,
                 MB_OK | MB_ICONERROR);
}

// ------------------------------------------------------------ controls

void TFormMain::MakeControls() {
  Panel_Channels = new TPanel(this);
  Panel_Channels->Name = "Panel_Channels";
  channelHeaderPanel_ = new TPanel(Panel_Channels);
  channelHeader_ = channelHeaderPanel_->Add(new TLabel);
  channelHeader_->Caption = "Channel List";
  channelHeader_->FontStyle = fsBold;
  HeaderControl_Channels = new THeaderControl(Panel_Channels);
  HeaderControl_Channels->AddSection("Alarm Panel", 120);
  HeaderControl_Channels->AddSection("Performance", 5000);
  ListBox_Channels = new TListBox(Panel_Channels, Settings().GetChannelListItemHeight());
  ListBox_Channels->Name = "ListBox_Channels";
  // A negative height asks for the character height, without internal leading. The list goes on
  // using the handle after WM_SETFONT, so the font has to live as long as the list.
  HFONT arial = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  SendMessageA(ListBox_Channels->Handle(), WM_SETFONT, (WPARAM)arial, FALSE);
  ListBox_Channels->OnDrawItem = [this](int index, const RECT& rect, bool selected, HDC dc) {
    if (TViewChannelList* entry = EntryAt(index)) entry->DrawChannelEntry(dc, rect, selected);
  };
  ListBox_Channels->OnClick = [this] { ChannelListClicked(); };

  rightPanel_ = new TPanel(this);
  detailHeaderPanel_ = new TPanel(rightPanel_);
  detailHeader_ = detailHeaderPanel_->Add(new TLabel);
  detailHeader_->Caption = "Channel Details";
  detailHeader_->FontStyle = fsBold;
  PageControl = new TPageControl(rightPanel_);
  const char* names[PAGE_COUNT] = {"Active", "Full", "Ackowledged", "Ceased", "Panel", "Performance", "Console", "Log"};
  for (int i = 0; i < PAGE_COUNT; ++i) Pages[i] = PageControl->AddPage(names[i]);
  // The alarm lists and the tabs are in different orders, and this table maps one to the other.
  // List 3, for example, is the full list, which sits on tab 1 and gets the name ListView_Full.
  const int listPages[4] = {PAGE_ACTIVE, PAGE_ACKNOWLEDGED, PAGE_CEASED, PAGE_FULL};
  for (int k = 0; k < 4; ++k) {
    TTabSheet* page = Pages[listPages[k]];
    AlarmLists[k] = new TListViewEx(page);
    AlarmLists[k]->Name = AnsiString("ListView_") + names[listPages[k]];
    // Active and Ackowledged allow several selected rows.
    if (k > ALARMLIST_ACKNOWLEDGED) {
      HWND list = AlarmLists[k]->Handle();
      SetWindowLongPtrA(list, GWL_STYLE, GetWindowLongPtrA(list, GWL_STYLE) | LVS_SINGLESEL);
    }
    // The first LVS_EX_GRIDLINES is the mask, so the list's other extended styles keep their
    // values.
    SendMessageA(AlarmLists[k]->Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, LVS_EX_GRIDLINES);
    AlarmLists[k]->OnEndColumnResize = [this](TListViewEx* sender, int, int) { ColumnResized(sender); };
    panes_[k] = new TMemo(page);
    page->OnResize = [this] { LayoutControls(); };
  }
  performanceBox_ = Pages[PAGE_PERFORMANCE]->Add(new TPaintBox);
  Pages[PAGE_PERFORMANCE]->OnResize = [this] { LayoutControls(); };
  Pages[PAGE_PANEL]->OnResize = [this] {
    if (panelView_) panelView_->LayoutAlarmPanel();
  };
  console_ = new TMemo(Pages[PAGE_CONSOLE]);
  log_ = new TMemo(Pages[PAGE_LOG]);
  HFONT courier = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier New");
  SendMessageA(console_->Handle(), WM_SETFONT, (WPARAM)courier, FALSE);
  SendMessageA(log_->Handle(), WM_SETFONT, (WPARAM)courier, FALSE);
  PageControl->SetActivePage(Pages[PAGE_ACTIVE]);
}

void TFormMain::MakeViews() {
  // consoleView_ stands for the whole set: once it exists, showing the window again builds no
  // second set of views.
  if (consoleView_) return;
  consoleView_.reset(new TViewConsole(console_));
  logView_.reset(new TViewChannelLog(log_, Pages[PAGE_LOG]));
  AlarmViews[ALARMLIST_ACTIVE] = new TViewActiveAlarmList(Pages[PAGE_ACTIVE], settings_);
  AlarmViews[ALARMLIST_ACKNOWLEDGED] = new TViewAcknowledgedAlarmList(Pages[PAGE_ACKNOWLEDGED], settings_);
  AlarmViews[ALARMLIST_CEASED] = new TViewCeasedAlarmList(Pages[PAGE_CEASED], settings_);
  AlarmViews[ALARMLIST_FULL] = new TViewFullAlarmList(Pages[PAGE_FULL], settings_);
  panelView_.reset(new TViewAlarmPanel(Pages[PAGE_PANEL]));
  performanceView_.reset(new TViewPerformance(Pages[PAGE_PERFORMANCE]));
  LayoutControls();
}

// Returns null while a page without an alarm list is in front, and before MakeViews has run, so
// callers must test the result.
TViewAlarmList* TFormMain::ShownAlarmView() const {
  TTabSheet* shown = PageControl->ActivePage();
  for (TViewAlarmList* view : AlarmViews)
    if (view && view->Page() == shown) return view;
  return nullptr;
}

namespace {
const int kSplitterWidth = 4;
}

bool TFormMain::OnSplitter(LPARAM point) const {
  // The halves are sign-extended because client coordinates can be negative: -5 would otherwise
  // read as 65531. The bar is the gap LayoutControls leaves between the panels, so a 200 pixel
  // list gives x from 200 to 203.
  int x = (short)LOWORD(point), y = (short)HIWORD(point);
  int panel = Panel_Channels->Width();
  RECT client = ClientRect();
  return x >= panel && x < panel + kSplitterWidth && y >= 0 && y < client.bottom;
}

bool TFormMain::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SETCURSOR:
      if ((HWND)wParam == Handle() && LOWORD(lParam) == HTCLIENT) {
        // WM_SETCURSOR carries no pointer position, so it is fetched in screen coordinates and
        // converted to the client coordinates OnSplitter expects.
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(Handle(), &at);
        if (dragging_ || OnSplitter(MAKELPARAM(at.x, at.y))) {
          SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
          result = TRUE;
          return true;
        }
      }
      break;
    case WM_LBUTTONDOWN:
      if (OnSplitter(lParam)) {
        dragging_ = true;
        // Capture keeps the mouse messages coming here when the pointer moves over a child window
        // or leaves this one. Without it the drag would stall off the narrow bar.
        SetCapture(Handle());
        result = 0;
        return true;
      }
      break;
    case WM_MOUSEMOVE:
      if (dragging_) {
        // LayoutControls keeps the width inside the window.
        Panel_Channels->SetWidth((short)LOWORD(lParam));
        LayoutControls();
        result = 0;
        return true;
      }
      break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (dragging_) {
        // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED; that nested message
        // then finds no drag and goes to the base class. When capture is lost for another reason,
        // the drag ends here with nothing left to release.
        dragging_ = false;
        if (message == WM_LBUTTONUP) ReleaseCapture();
        result = 0;
        return true;
      }
      break;
  }
  return TForm::Message(message, wParam, lParam, result);
}

void TFormMain::LayoutControls() {
  if (!PageControl) return;
  RECT client = ClientRect();
  int width = client.right, height = client.bottom;
  int panel = Panel_Channels->Width() > 0 ? Panel_Channels->Width() : Settings().GetChannelListWidth();
  // Leaves 100 pixels for the right side, or half the window when it is 200 wide or less. At width
  // 800 a 900 pixel list becomes 700; at width 150 it becomes 75. The minimum of 60 is applied
  // last and so wins in a very narrow window.
  if (panel > width - 100) panel = width > 200 ? width - 100 : width / 2;
  if (panel < 60) panel = 60;
  Panel_Channels->SetBounds(0, 0, panel, height);
  channelHeaderPanel_->SetBounds(0, 0, panel, kHeaderHeight);
  channelHeader_->SetBounds(6, 4, panel - 12, kHeaderHeight - 6);
  HeaderControl_Channels->SetBounds(0, kHeaderHeight, panel, 20);
  ListBox_Channels->SetBounds(0, kHeaderHeight + 20, panel, height - kHeaderHeight - 20);
  HeaderResized();
  rightPanel_->SetBounds(panel + kSplitterWidth, 0, width - panel - kSplitterWidth, height);
  int right = width - panel - kSplitterWidth;
  detailHeaderPanel_->SetBounds(0, 0, right, kHeaderHeight);
  detailHeader_->SetBounds(6, 4, right - 12, kHeaderHeight - 6);
  PageControl->SetBounds(0, kHeaderHeight, right, height - kHeaderHeight);
  for (int k = 0; k < 4; ++k) {
    TWinControl* page = AlarmLists[k]->Parent();
    RECT r = page->ClientRect();
    // The wanted height is kept in alarmListHeight_ and clamped in a local, so a small window does
    // not overwrite it. With 240 wanted, a page 300 high gives the list 240 and the pane 57; a
    // page 200 high gives 160 and 37.
    int list = alarmListHeight_;
    if (list > r.bottom - 40) list = r.bottom - 40;
    if (list < 40) list = 40;
    AlarmLists[k]->SetBounds(0, 0, r.right, list);
    panes_[k]->SetBounds(0, list + 3, r.right, r.bottom - list - 3);
  }
  for (TMemo* memo : {console_, log_}) {
    RECT r = memo->Parent()->ClientRect();
    memo->SetBounds(0, 0, r.right, r.bottom);
  }
  RECT r = Pages[PAGE_PERFORMANCE]->ClientRect();
  performanceBox_->SetBounds(0, 0, r.right, r.bottom);
}

void TFormMain::HeaderResized() {
  // The second section takes what the first leaves, so the header fills the panel: 300 wide with a
  // first section of 120 gives 180. The rows are repainted because the entries draw with this
  // header.
  int first = HeaderControl_Channels->SectionRight(0) - HeaderControl_Channels->SectionLeft(0);
  HeaderControl_Channels->SetSectionWidth(1, Panel_Channels->Width() - first);
  ListBox_Channels->Invalidate();
}

void TFormMain::ColumnResized(TListViewEx* sender) {
  // The list that was resized is traced back to its view, and the other views copy its columns and
  // height. Before MakeViews there is no match and nothing happens.
  TViewAlarmList* source = nullptr;
  for (TViewAlarmList* view : AlarmViews)
    if (view && view->ListView() == sender) source = view;
  if (!source) return;
  for (TViewAlarmList* view : AlarmViews)
    if (view && view != source) {
      view->TakeColumnWidths(*source);
      view->TakeHeight(sender);
    }
}

// ------------------------------------------------------------ layout

void TFormMain::RestoreLayout() {
  TSettings& s = Settings();
  WINDOWPLACEMENT place = {sizeof place};
  place.flags = s.GetFlags();
  // The placement is applied with the window hidden, so restoring sizes does not show it early.
  // The rectangle is then read back from Windows, which may have adjusted the saved one.
  place.showCmd = SW_HIDE;
  place.ptMinPosition = s.GetMinPosition();
  place.ptMaxPosition = s.GetMaxPosition();
  place.rcNormalPosition = s.GetNormalRect();
  SetWindowPlacement(Handle(), &place);
  RECT r;
  GetWindowRect(Handle(), &r);
  left_ = r.left, top_ = r.top, width_ = r.right - r.left, height_ = r.bottom - r.top;
  Panel_Channels->SetWidth(s.GetChannelListWidth());
  HeaderControl_Channels->SetSectionWidth(0, s.GetChannelListColWidth(0) > 0 ? s.GetChannelListColWidth(0) : 120);
  int page = s.GetSelectedPage();
  // An invalid or hidden saved page leaves the Active page in front, as MakeControls set it.
  if (page >= 0 && page < PAGE_COUNT && Pages[page]->TabVisible()) PageControl->SetActivePage(Pages[page]);
  alarmListHeight_ = s.GetAlarmListHeight();
  ListBox_Channels->SetItemHeight(s.GetChannelListItemHeight());
  LayoutControls();
}

void TFormMain::StoreLayout() {
  TSettings& s = Settings();
  WINDOWPLACEMENT place = {sizeof place};
  if (GetWindowPlacement(Handle(), &place)) {
    s.SetFlags((int)place.flags);
    // A window never shown is stored as shown normally.
    s.SetShowCmd(place.showCmd == SW_HIDE ? SW_SHOWNORMAL : (int)place.showCmd);
    s.SetMinPosition(place.ptMinPosition);
    s.SetMaxPosition(place.ptMaxPosition);
    s.SetNormalRect(place.rcNormalPosition);
  }
  s.SetChannelListWidth(Panel_Channels->Width());
  // Widths of the sections are stored by index, but RestoreLayout reads back just the first, as
  // HeaderResized derives the second.
  for (int i = 0; i < HeaderControl_Channels->SectionCount(); ++i)
    s.SetChannelListColWidth(i, HeaderControl_Channels->SectionRight(i) - HeaderControl_Channels->SectionLeft(i));
  for (int i = 0; i < PAGE_COUNT; ++i)
    if (PageControl->ActivePage() == Pages[i]) s.SetSelectedPage(i);
  s.SetAlarmListHeight(AlarmLists[ALARMLIST_ACTIVE]->Height());
  s.SetChannelListItemHeight(ListBox_Channels->ItemHeight());
}

// ------------------------------------------------------------ channel list

TViewChannelList* TFormMain::EntryAt(int index) const {
  // Covers the negative index of an empty selection too, so ChannelAt and SelectedChannel give
  // null instead of reading a missing row.
  if (index < 0 || index >= ChannelCount()) return nullptr;
  return static_cast<TViewChannelList*>(ListBox_Channels->Object(index));
}

TChannel* TFormMain::ChannelAt(int index) const {
  TViewChannelList* entry = EntryAt(index);
  return entry ? entry->Channel() : nullptr;
}

void TFormMain::SelectEntry(int index) {
  // A Windows list box sends no selection notice when code moves the selection, so the click
  // handler is called directly.
  ListBox_Channels->SetItemIndex(index);
  ChannelListClicked();
}

void TFormMain::ChannelListClicked() {
  int index = SelectedIndex();
  // Clicking the row already bound does nothing. The test compares positions, not channels, so
  // code that puts another channel at the same index must call BindViews itself.
  if (index == selected_) return;
  UpdateTitle();
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  BindViews();
  SetCursor(old);
  selected_ = index;
}

void TFormMain::BindViews() {
  TChannel* channel = SelectedChannel();
  if (consoleView_) consoleView_->SetChannel(channel);
  if (logView_) logView_->SetChannel(channel);
  for (TViewAlarmList* view : AlarmViews)
    if (view) view->SetChannel(channel);
  if (panelView_) panelView_->SetChannel(channel);
  if (performanceView_) performanceView_->SetChannel(channel);
}

void TFormMain::UpdateTitle() {
  const AnsiString& product = ProductTexts().ProductName;
  TChannel* channel = SelectedChannel();
  if (!channel) {
    SetCaption(product);
    detailHeader_->Caption = "Channel Details";
  } else {
    SetCaption(product + " - " + channel->ChannelName());
    detailHeader_->Caption = channel->ChannelName();
  }
  detailHeaderPanel_->Invalidate();
}

bool TFormMain::OpenChannel(const AnsiString& identifier) {
  // The pointer owns the channel until it has opened, so a failed or cancelled open frees it on
  // return. After release() the list entry leads to it, and FreeChannel or CloseCurrentChannel
  // deletes it.
  std::unique_ptr<TChannel> channel(new TChannel(settings_, this));
  if (!channel->OpenChannel(identifier)) {
    UpdateTitle();
    return false;
  }
  AddChannel(channel.release(), true);
  SaveChannelList();
  UpdateTitle();
  return true;
}

void TFormMain::AddChannel(TChannel* channel, bool start) {
  TViewChannelList* entry = new TViewChannelList(channel, ListBox_Channels, HeaderControl_Channels, settings_);
  int index = ListBox_Channels->AddItem("Channel " + IntToStr(ChannelCount() + 1), entry);
  ListBox_Channels->SetItemIndex(index);
  ListBox_Channels->Invalidate();
  if (start) channel->Start();
  BindViews();
  // Records the binding just made, so a later click on this row is not treated as a change.
  selected_ = index;
  UpdateTitle();
}

void TFormMain::FreeChannel(int index) {
  TViewChannelList* entry = EntryAt(index);
  // The row goes before its entry is deleted, so the list cannot draw through a dead pointer. The
  // entry was fetched first because the index means another row afterwards.
  ListBox_Channels->Delete(index);
  if (!entry) return;
  TChannel* channel = entry->Channel();
  delete entry;
  if (channel) {
    channel->Stop();
    delete channel;
  }
}

void TFormMain::CloseCurrentChannel() {
  int index = SelectedIndex();
  TChannel* channel = ChannelAt(index);
  if (!channel) return;
  char text[512];
  snprintf(text, sizeof text, "Do you want to close channel '%s' ?", channel->ChannelName().c_str());
  // The third button, Cancel, is the default, so a stray Enter keeps the channel.
  if (ShowMessageBox(Handle(), text, ProductTexts().ProductName, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3) !=
      IDYES)
    return;
  TViewChannelList* entry = EntryAt(index);
  ListBox_Channels->Delete(index);
  // The row above takes over, or the new first row when the top one was closed: closing row 2
  // selects row 1, closing row 0 selects row 0 again. BindViews is called directly because that
  // last case leaves the index unchanged. It must run before the deletes below, so the views have
  // moved to the neighbour, or to null, by then.
  if (ChannelCount() > 0) ListBox_Channels->SetItemIndex(index > 0 ? index - 1 : 0);
  BindViews();
  selected_ = SelectedIndex();
  delete entry;
  channel->Stop();
  delete channel;
  UpdateTitle();
}

void TFormMain::ReopenChannels() {
  try {
    for (int n = 0;; ++n) {
      AnsiString name = Settings().GetOpenChannelName(n);
      // The first empty name ends the list, so saved names must run from 0 without a gap.
      if (name.empty()) break;
      TChannel* channel = new TChannel(settings_, this);
      bool opened = channel->OpenChannel(name);
      // A channel that cannot be opened stays in the list, stopped.
      AddChannel(channel, opened && Settings().GetOpenChannelStarted(n));
      if (!opened) ShowMessageBox(Handle(), "Failed to open channel " + name, ProductTexts().ProductName, MB_OK | MB_ICONERROR);
    }
  } catch (const Exception&) {
    ShowMessageBox(Handle(), "Failed to open channels", ProductTexts().ProductName, MB_OK | MB_ICONERROR);
  }
}

void TFormMain::SaveChannelList() {
  TSettings& s = Settings();
  // The 501 numbered slots are reset before the present channels are written, so a list that has
  // shrunk leaves no old entries behind its end.
  for (int n = 0; n <= 500; ++n) {
    s.SetText(SETTINGS_CHANNELS, Numbered("OpenChannelName_", n), "");
    s.SetText(SETTINGS_CHANNELS, Numbered("OpenChannelStarted_", n), "");
  }
  for (int i = ChannelCount() - 1; i >= 0; --i) {
    TChannel* channel = ChannelAt(i);
    s.SetOpenChannelName(i, channel->ChannelIdentifier());
    s.SetOpenChannelStarted(i, channel->State() != CHANNEL_STOPPED);
  }
  s.SetSelectedChannel(ChannelCount() > 0 ? SelectedIndex() : -1);
  if (!s.WriteSettings()) Report(Exception(s.LastError()));
}

void TFormMain::StopAllChannels() {
  for (int i = 0; i < ChannelCount(); ++i)
    if (TChannel* channel = ChannelAt(i)) channel->Stop();
}

bool TFormMain::CloseQuery() {
  const AnsiString& product = ProductTexts().ProductName;
  if (ShowMessageBox(Handle(), "Do you want to exit " + product + "?", "Exit " + product,
                     MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) != IDYES)
    return false;
  // Saved before the channels stop, because SaveChannelList records which are running. In the
  // other order they would all be stored as stopped and none would start at the next launch.
  SaveChannelList();
  StopAllChannels();
  return true;
}
