// The DDE page of the status sheet.
#include "ddestat.h"

#include <string>

#include "ddeserver.h"
#include "iowin.h"

namespace {

// Lists the conversations of the DDE server, shows the hot links of the selected one, and locks,
// unlocks or disconnects it. A row's index in the list box is also its index in lines, so the list
// must not sort its rows. An entry holds a channel number and a handle instead of a pointer; Find
// looks the conversation up again at each use, as it may have ended meanwhile. Shown is the page
// RefreshDdeStatusPage reaches, set by the constructor and cleared by the destructor.
TDdeStatDlg* Shown = nullptr;

// Channel 0 gives the main topic; any other number must belong to a channel that has a window,
// else the result is null.
TDdeTopic* TopicOf(int channel) {
  TDdeServer* server = TDdeServer::Current();
  if (!server) return nullptr;
  if (!channel) return &server->MainTopic();
  for (TDdeChannel* topic : server->Channels())
    if (topic->Number() == channel && topic->Window()) return &topic->Topic();
  return nullptr;
}

// The result points into the topic's own list, so use it at once and don't keep it across a change
// of the conversations.
TDdeTopic::TConversation* Find(int channel, HCONV conv) {
  TDdeTopic* topic = TopicOf(channel);
  for (size_t i = 0; topic && i < topic->conversations.size(); ++i)
    if (topic->conversations[i].conv == conv) return &topic->conversations[i];
  return nullptr;
}

}  // namespace

TDdeStatDlg::TDdeStatDlg(const char* templ, TWin* parent, TControlMap* map) : TModelessDlg(templ, parent, map) {
  Shown = this;
}

TDdeStatDlg::~TDdeStatDlg() {
  // A newer page may have taken over Shown; the end of an older one must not clear it.
  if (Shown == this) Shown = nullptr;
}

TModelessDlg* TDdeStatDlg::Factory(const char* templ, TWin* parent, TControlMap* map) {
  return new TDdeStatDlg(templ, parent, map);
}

TDdeStatDlg* TDdeStatDlg::Current() { return Shown; }

int TDdeStatDlg::InitDlg(int focusId) {
  Refresh();
  return TModelessDlg::InitDlg(focusId);
}

void TDdeStatDlg::Refresh() {
  if (!hWnd) return;
  SendDlgItemMsg(ListId, LB_RESETCONTENT, 0, 0);
  lines.clear();
  TDdeServer* server = TDdeServer::Current();
  if (server) {
    auto add = [&](int channel, const TDdeTopic& topic) {
      for (const TDdeTopic::TConversation& conv : topic.conversations) {
        std::string text = channel ? "Channel #" + std::to_string(channel) + ":  " + conv.client : "Main:  " + conv.client;
        SendDlgItemMsg(ListId, LB_ADDSTRING, 0, (LPARAM)text.c_str());
        lines.push_back({channel, conv.conv});
      }
    };
    add(0, server->MainTopic());
    std::vector<TDdeChannel*> channels = server->Channels();
    // Counting the numbers up sorts the rows by channel, whatever order Channels gives.
    for (int number = 1; number <= 99; ++number)
      for (TDdeChannel* channel : channels)
        if (channel->Number() == number && channel->Window()) add(number, channel->Topic());
  }
  // The reset dropped the selection, so this shows "-" and disables the three buttons.
  ShowSelected();
}

void TDdeStatDlg::ShowSelected() {
  LRESULT at = SendDlgItemMsg(ListId, LB_GETCURSEL, 0, 0);
  TDdeTopic::TConversation* conv =
      at >= 0 && (size_t)at < lines.size() ? Find(lines[(size_t)at].channel, lines[(size_t)at].conv) : nullptr;
  std::string links;
  static const struct {
    unsigned bit;
    const char* name;
  } kLinks[] = {{0x1, "Output"}, {0x10, "Status"}, {0x100, "Event"}, {0x1000, "Read"}};
  // Links of 0x1010, for example, give "Status, Read".
  for (const auto& link : kLinks)
    if (conv && (conv->links & link.bit)) links += (links.empty() ? "" : ", ") + std::string(link.name);
  SetDlgItemTextA(LinksId, links.empty() ? "-" : links.c_str());
  const int channel = conv ? lines[(size_t)at].channel : 0;
  EnableWindow(GetDlgItem(hWnd, LockId), conv && channel && !conv->lock);
  EnableWindow(GetDlgItem(hWnd, UnlockId), conv && channel && conv->lock);
  EnableWindow(GetDlgItem(hWnd, TerminateId), conv != nullptr);
}

int TDdeStatDlg::Command(int id, unsigned notifyCode) {
  if (id == ListId && notifyCode == LBN_SELCHANGE) {
    ShowSelected();
    return 1;
  }
  if (id == LockId || id == UnlockId || id == TerminateId) {
    LRESULT at = SendDlgItemMsg(ListId, LB_GETCURSEL, 0, 0);
    if (at < 0 || (size_t)at >= lines.size()) return 1;
    // A copy, because Refresh clears lines.
    const TLine line = lines[(size_t)at];
    TDdeServer* server = TDdeServer::Current();
    TDdeChannel* owner = nullptr;
    for (TDdeChannel* channel : server ? server->Channels() : std::vector<TDdeChannel*>())
      if (channel->Number() == line.channel && channel->Window()) owner = channel;
    TDdeTopic::TConversation* conv = Find(line.channel, line.conv);
    // "Main" conversations are neither locked nor ended from here.
    if (!owner || !conv) return 1;
    if (id == TerminateId)
      owner->Disconnect(line.conv, 1);
    else
      owner->SetLock(*conv, id == LockId);
    Refresh();
    // A locked or unlocked conversation keeps its row; after an end the rows move up, so none is
    // selected. LB_SETCURSEL sends no LBN_SELCHANGE, hence the direct ShowSelected call.
    if (id != TerminateId) SendDlgItemMsg(ListId, LB_SETCURSEL, (WPARAM)at, 0);
    ShowSelected();
    return 1;
  }
  return TModelessDlg::Command(id, notifyCode);
}

void RefreshDdeStatusPage() {
  if (!Shown || !Shown->Handle()) return;
  LRESULT at = Shown->SendDlgItemMsg(TDdeStatDlg::ListId, LB_GETCURSEL, 0, 0);
  Shown->Refresh();
  if (at >= 0) Shown->SendDlgItemMsg(TDdeStatDlg::ListId, LB_SETCURSEL, (WPARAM)at, 0);
}
