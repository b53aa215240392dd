// The DDE server: names, the DDEML callback, requests, pokes, execute
// commands and hot links of the "Main" and channel topics.
#include "ddeserver.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "chanrec.h"
#include "filetypes.h"
#include "install.h"
#include "iowin.h"
#include "plugins.h"
#include "pxtrace.h"
#include "qvobjects.h"
#include "sendkinds.h"
#include "target.h"

// Serves DDE clients through DDEML: one "Main" topic for the program and one "Channel #n" topic
// for each channel with a window. DDEML calls DdeCallBack, which hands over to the current
// TDdeServer; Callback finds the topic by name or conversation and answers there or through
// Request and Execute. Commands go on to the frame, the channel window, the scheduler, the
// document look-up or the plug-ins. In the other direction a channel's events reach Post, which
// stores the text in the topic and has DDEML ask for it once per link. Start must precede any
// traffic, and Stop frees the string handles before the DDEML instance ends.
HRESULT CheckSchedule(int year, int month, int day, int hour, int min, int repeat, int* period, const char* every,
                      int* unit, SYSTEMTIME* start);

namespace {

// DDEML's callback gets no object of ours, so the server is reached through this pointer. The
// first server constructed takes it, Start claims it again, and the destructor clears it only when
// it is its own.
TDdeServer* Server = nullptr;

// Indexed by the item numbers of TDdeTopic, as are kLinkBits, the items handles and each topic's
// values, so all of them must keep the same order.
const char* const kItemNames[TDdeTopic::Items] = {"Information", "Output", "Status", "Event", "Login", "Read"};
// The hot-link bits of the linkable items.
const unsigned kLinkBits[TDdeTopic::Items] = {0, 0x1, 0x10, 0x100, 0, 0x1000};

HDDEDATA CALLBACK DdeCallBack(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR,
                              ULONG_PTR) {
  return Server ? Server->Callback(type, format, conv, hsz1, hsz2, data) : nullptr;
}

// The program's build date as four-digit year, month and day.
std::string BuildDate() {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;  // "Mmm dd yyyy"
  // The offset of the month's name divided by 3, plus 1: "Mar" stands at 6 and gives 3. With "Mar
  // 5 2024" the text becomes "20240305"; atoi skips the blank before a one-digit day.
  int month = (int)((strstr(kMonths, std::string(date, 3).c_str()) - kMonths) / 3) + 1;
  char text[16];
  snprintf(text, sizeof text, "%04d%02d%02d", atoi(date + 7), month, atoi(date + 4));
  return text;
}

// An empty text and one with a sign or blank fail, so atoi after this check sees plain digits.
int AllDigits(const std::string& text) {
  if (text.empty()) return 0;
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  return 1;
}

// Splits at each comma and keeps empty fields: "a,,b" gives three, and an empty text gives one
// empty field. Callers can therefore count the fields to tell the forms of an argument apart.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

TAutomationFrame& Frame() { return TQvServer::Current().Frame(); }

}  // namespace

TDdeServer::TDdeServer() {
  if (!Server) Server = this;
}

TDdeServer::~TDdeServer() {
  Stop();
  if (Server == this) Server = nullptr;
}

TDdeServer* TDdeServer::Current() { return Server; }

void TDdeServer::Start(HWND) {
  if (instance) return;
  Server = this;
  // DdeInitialize takes instance as input too and needs 0 for a new instance; the return above and
  // the reset on failure keep to that.
  if (DdeInitializeA(&instance, (PFNCALLBACK)DdeCallBack, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) {
    instance = 0;
    TPxTrace::instance().Log(QV_TRACE_ERROR, "Could not initialize DDEML");
    return;
  }
  service = DdeCreateStringHandleA(instance, "Tellarc", CP_WINANSI);
  mainTopic.name = DdeCreateStringHandleA(instance, "Main", CP_WINANSI);
  mainTopic.maximum = TDdeTopic::MaxConversations;
  for (int i = 0; i < TDdeTopic::Items; ++i) items[i] = DdeCreateStringHandleA(instance, kItemNames[i], CP_WINANSI);
  clientName = DdeCreateStringHandleA(instance, "ClientName", CP_WINANSI);
  write = DdeCreateStringHandleA(instance, "Write", CP_WINANSI);
  // Channels may have been added before the server started, or have outlived a Stop; CreateItem
  // gives them their topic names now. This comes before the service is registered, so the first
  // client already finds each topic.
  for (TDdeChannel* channel : channels) channel->CreateItem();
  DdeNameService(instance, service, nullptr, DNS_REGISTER);
}

// The order matters: conversations end first, then the service name is withdrawn, then the string
// handles are freed, which needs the live instance, and last the instance goes. The channels stay
// in the list without a name, so a later Start can serve them again.
void TDdeServer::Stop() {
  if (!instance) return;
  for (TDdeTopic::TConversation& conv : mainTopic.conversations) DdeDisconnect(conv.conv);
  mainTopic.conversations.clear();
  for (TDdeChannel* channel : channels) channel->Disconnect(nullptr, 1);
  DdeNameService(instance, service, nullptr, DNS_UNREGISTER);
  for (TDdeChannel* channel : channels) {
    if (channel->Topic().name) DdeFreeStringHandle(instance, channel->Topic().name);
    channel->Topic().name = nullptr;
  }
  for (HSZ* name : {&service, &mainTopic.name, &clientName, &write}) {
    if (*name) DdeFreeStringHandle(instance, *name);
    *name = nullptr;
  }
  for (HSZ& item : items) {
    if (item) DdeFreeStringHandle(instance, item);
    item = nullptr;
  }
  DdeUninitialize(instance);
  instance = 0;
}

// The new object is not in the channel list yet; it enters through its own CreateItem. The server
// keeps only pointers to channels and does not delete them.
TDdeAdvise* TDdeServer::NewChannelItems(int number) { return new TDdeChannel(*this, number); }

void TDdeServer::AddChannel(TDdeChannel* channel) {
  // CreateItem may run more than once for a channel, for example again from Start, so a known one
  // is not added twice. RemoveChannel relies on there being a single entry.
  for (TDdeChannel* known : channels)
    if (known == channel) return;
  channels.push_back(channel);
}

void TDdeServer::RemoveChannel(TDdeChannel* channel) {
  for (size_t i = 0; i < channels.size(); ++i)
    if (channels[i] == channel) channels.erase(channels.begin() + (long)i);
}

void TDdeServer::Changed() { Frame().RefreshDdeStatus(); }

// Finds a topic by name for new connections and requests. A channel without a window is passed
// over, so nobody can connect to it.
TDdeTopic* TDdeServer::TopicOf(HSZ name) {
  if (mainTopic.name && !DdeCmpStringHandles(name, mainTopic.name)) return &mainTopic;
  for (TDdeChannel* channel : channels)
    if (channel->Topic().name && channel->Window() && !DdeCmpStringHandles(name, channel->Topic().name))
      return &channel->Topic();
  return nullptr;
}

// Finds the topic that holds a conversation and its position there. Unlike TopicOf it does not ask
// for a window, so a disconnect is still matched after the channel's window has gone. The index
// holds only until the conversation list changes.
TDdeTopic* TDdeServer::TopicOfConversation(HCONV conv, size_t* index) {
  auto find = [&](TDdeTopic& topic) -> TDdeTopic* {
    for (size_t i = 0; i < topic.conversations.size(); ++i)
      if (topic.conversations[i].conv == conv) {
        *index = i;
        return &topic;
      }
    return nullptr;
  };
  if (TDdeTopic* topic = find(mainTopic)) return topic;
  for (TDdeChannel* channel : channels)
    if (TDdeTopic* topic = find(channel->Topic())) return topic;
  return nullptr;
}

std::string TDdeServer::StringOf(HSZ name) {
  char text[2048] = "";
  DdeQueryStringA(instance, name, text, sizeof text, CP_WINANSI);
  return text;
}

HDDEDATA TDdeServer::TextData(const std::string& text, HSZ item) {
  // The size counts the terminating zero, which CF_TEXT needs.
  return DdeCreateDataHandle(instance, (LPBYTE)text.c_str(), (DWORD)text.size() + 1, 0, item, CF_TEXT, 0);
}

HDDEDATA TDdeServer::Callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data) {
  if (!instance) return nullptr;
  size_t index = 0;
  switch (type) {
    case XTYP_CONNECT: {
      TDdeTopic* topic = TopicOf(hsz1);
      // DDEML takes the conversation only on TRUE. A topic with maximum 2 and two conversations
      // refuses the third, and one with maximum 0 refuses every client.
      return (HDDEDATA)(UINT_PTR)(topic && (int)topic->conversations.size() < topic->maximum ? TRUE : FALSE);
    }
    case XTYP_WILDCONNECT: {
      std::vector<HSZPAIR> pairs;
      auto offer = [&](TDdeTopic& topic) {
        if ((int)topic.conversations.size() >= topic.maximum) return;
        // A null topic name in the request means any topic; otherwise only the topic of that name
        // is offered. Full topics are left out, as a connection to them would be refused.
        if (hsz1 && DdeCmpStringHandles(hsz1, topic.name)) return;
        pairs.push_back({service, topic.name});
      };
      offer(mainTopic);
      for (TDdeChannel* channel : channels)
        if (channel->Window() && channel->Topic().name) offer(channel->Topic());
      // DDEML finds the end of the list by a pair of null handles, so this is sent even when no
      // topic fits.
      pairs.push_back({nullptr, nullptr});
      return DdeCreateDataHandle(instance, (LPBYTE)pairs.data(), (DWORD)(pairs.size() * sizeof(HSZPAIR)), 0,
                                 nullptr, CF_TEXT, 0);
    }
    case XTYP_CONNECT_CONFIRM: {
      TDdeTopic* topic = TopicOf(hsz1);
      if (!topic) return nullptr;
      TDdeTopic::TConversation entry;
      entry.conv = conv;
      // The entry must be in the list before the lock is set, because SetLock changes the stored
      // entry and not this local copy.
      topic->conversations.push_back(entry);
      if (TDdeChannel* channel = topic->owner) {
        if (channel->LockingMode() == ChannelDdeSettings::LockAlways)
          channel->SetLock(topic->conversations.back(), 1);
        // For a topic's first client the values start afresh: Status holds the present port state
        // and Output is empty. A request right after connecting is thus answered, and not with
        // output from an earlier conversation.
        if (topic->conversations.size() == 1) {
          topic->values[Status] = TDdeChannel::PortStateText(channel->Window() ? channel->Window()->GetPortState() : 0);
          topic->hasValue[Status] = 1;
          topic->values[Output].clear();
          topic->hasValue[Output] = 1;
        }
      }
      Changed();
      return nullptr;
    }
    case XTYP_DISCONNECT: {
      TDdeTopic* topic = TopicOfConversation(conv, &index);
      if (!topic) return nullptr;
      if (topic->owner)
        topic->owner->Disconnect(conv, 0);
      else
        topic->conversations.erase(topic->conversations.begin() + (long)index);
      Changed();
      return nullptr;
    }
    case XTYP_REQUEST: {
      TDdeTopic* topic = TopicOf(hsz1);
      if (!topic || format != CF_TEXT) return nullptr;
      return Request(*topic, hsz2);
    }
    case XTYP_POKE: {
      TDdeTopic* topic = TopicOfConversation(conv, &index);
      // A poke is acknowledged on every path, also for an unknown item, another format or a
      // channel without a link.
      if (!topic || format != CF_TEXT) return (HDDEDATA)DDE_FACK;
      std::string item = StringOf(hsz2);
      DWORD size = DdeGetData(data, nullptr, 0, 0);
      std::string text(size, '\0');
      if (size) DdeGetData(data, (LPBYTE)&text[0], size, 0);
      if (item == "ClientName") {
        // The name ends at the first line break or zero: "Editor\r\n" is kept as "Editor".
        std::string name = text.substr(0, text.find_first_of("\r\n"));
        name = name.substr(0, name.find('\0'));
        topic->conversations[index].client = name;
        Changed();
      } else if (item == "Write" && topic->owner && topic->owner->Window()) {
        // The poked data as it was given, up to its terminating zero.
        size_t length = text.find('\0');
        if (length == std::string::npos) length = text.size();
        TTargetLink* link = topic->owner->Window()->Engine().Parts().link;
        if (link && length) link->Write(text.data(), (int)length);
      }
      return (HDDEDATA)DDE_FACK;
    }
    case XTYP_EXECUTE: {
      TDdeTopic* topic = TopicOfConversation(conv, &index);
      if (!topic) return (HDDEDATA)DDE_FNOTPROCESSED;
      return Execute(*topic, index, data);
    }
    case XTYP_ADVSTART:
    case XTYP_ADVSTOP: {
      TDdeTopic* topic = TopicOfConversation(conv, &index);
      if (!topic || !topic->owner || format != CF_TEXT) return (HDDEDATA)FALSE;
      for (int i = 0; i < TDdeTopic::Items; ++i) {
        // Items with link bit 0, Information and Login, cannot be linked and end in the refusal
        // below.
        if (!kLinkBits[i] || DdeCmpStringHandles(hsz2, items[i])) continue;
        unsigned& links = topic->conversations[index].links;
        // A conversation has one link per item; a second start is refused, so that Post counts one
        // expected fetch per conversation and item.
        if (type == XTYP_ADVSTART && (links & kLinkBits[i])) return (HDDEDATA)FALSE;
        if (type == XTYP_ADVSTART)
          links |= kLinkBits[i];
        else
          links &= ~kLinkBits[i];
        Changed();
        return (HDDEDATA)TRUE;
      }
      return (HDDEDATA)FALSE;
    }
    case XTYP_ADVREQ: {
      TDdeTopic* topic = TopicOf(hsz1);
      if (!topic) return nullptr;
      for (int i = 0; i < TDdeTopic::Items; ++i) {
        if (DdeCmpStringHandles(hsz2, items[i])) continue;
        // One linked client has fetched the value, so one fewer is awaited; at 0 the item no
        // longer holds back reception.
        if (topic->pending[i] > 0) --topic->pending[i];
        return TextData(topic->values[i], hsz2);
      }
      return nullptr;
    }
    case XTYP_ADVDATA:
      return (HDDEDATA)DDE_FACK;
  }
  return nullptr;
}

HDDEDATA TDdeServer::Request(TDdeTopic& topic, HSZ item) {
  std::string name = StringOf(item);
  TAutomationFrame& frame = Frame();
  if (!topic.owner) {
    std::string argument;
    size_t open = name.find('(');
    int hasArgument = 0;
    // "Plugin(3)" is split into the name "Plugin" and the argument "3". Without the closing
    // bracket the name stays whole.
    if (open != std::string::npos && name.back() == ')') {
      argument = name.substr(open + 1, name.size() - open - 2);
      name = name.substr(0, open);
      hasArgument = 1;
    }
    if (name == "Information")
      return TextData("Version=Tellarc 7.2.0\r\nDate=" + BuildDate() + "\r\nClass=QvMainWindow\r\nTarget=Win32", item);
    if (name == "Channels") {
      std::vector<std::pair<int, std::string>> names;
      frame.ChannelNames(names);
      std::string text = "NumChannels=" + std::to_string(names.size());
      for (const auto& channel : names) text += "\r\nChannel #" + std::to_string(channel.first) + "=" + channel.second;
      // Cut to 4095 characters, so that the data with its zero stays within 4096 bytes.
      return TextData(text.substr(0, 4095), item);
    }
    if (name == "Plugin") {
      if (!hasArgument || !AllDigits(argument)) return nullptr;
      char text[4096] = "";
      if (!GetPluginInfoText(atoi(argument.c_str()), text, sizeof text)) return nullptr;
      return TextData(text, item);
    }
    if (name == "ActiveChannel") {
      int active = frame.ActiveChannel();
      return TextData(active ? "Channel #" + std::to_string(active) : std::string("-"), item);
    }
    // Items not known here go to the plug-ins under channel 0, with the full text, since name may
    // have lost its argument above.
    return (HDDEDATA)(UINT_PTR)PluginDdeRequest(0, (DWORD)(UINT_PTR)item, StringOf(item).c_str());
  }
  TDdeChannel& channel = *topic.owner;
  TIOWin* win = channel.Window();
  if (!win) return nullptr;
  if (name == "Information") {
    char title[512] = "";
    win->GetChannelName(title);
    std::string file = win->ChannelFile();
    std::string text = "Channel=" + std::to_string(channel.Number()) + "\r\nName=" + title + "\r\nFile=" +
                       (file.empty() ? std::string("File name unknown") : file) +
                       "\r\nLocked=" + (win->IsLocked() ? "1" : "0") + "\r\nExistEvent=QvExistChannel" +
                       std::to_string(channel.Number());
    return TextData(text, item);
  }
  // Covers Output, Status, Event and Login, which follow one another in the item numbering. An
  // item that never had a value gets no data, unlike one whose value is empty.
  for (int i = Output; i <= Login; ++i)
    if (name == kItemNames[i]) {
      if (!topic.hasValue[i]) return nullptr;
      // A plain request also counts as a fetch of the pending value, as a linked client's does.
      if (topic.pending[i] > 0) --topic.pending[i];
      return TextData(topic.values[i], item);
    }
  // Received data is passed on through hot links only; a request for it gets no data.
  if (name == "Read") return nullptr;
  return (HDDEDATA)(UINT_PTR)PluginDdeRequest(channel.Number(), (DWORD)(UINT_PTR)item, name.c_str());
}

// Runs a string of bracketed commands from left to right, such as "[Connect][Send(a(b))]". The
// first failure ends the run with its answer, but commands before it have already taken effect. A
// command ends at the first "]", also when that stands inside its argument.
HDDEDATA TDdeServer::Execute(TDdeTopic& topic, size_t index, HDDEDATA data) {
  DWORD size = DdeGetData(data, nullptr, 0, 0);
  std::string text(size, '\0');
  if (size) DdeGetData(data, (LPBYTE)&text[0], size, 0);
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return (HDDEDATA)DDE_FNOTPROCESSED;
  const size_t limit = topic.owner ? ChannelCommandLimit : MainCommandLimit;
  size_t at = 0;
  while (at < text.size() && text[at] == '[') {
    size_t end = text.find(']', at);
    if (end == std::string::npos) return (HDDEDATA)DDE_FNOTPROCESSED;
    std::string command = text.substr(at + 1, end - at - 1);
    at = end + 1;
    // Over the limit: refused whole, never cut.
    if (command.size() > limit) return (HDDEDATA)DDE_FNOTPROCESSED;
    std::string name = command, argument;
    int hasArgument = 0;
    // The argument runs from the first "(" to the last character, which must be ")": "Send(a(b))"
    // gives "Send" and "a(b)". Empty brackets as in "Send()" are refused.
    size_t open = command.find('(');
    if (open != std::string::npos) {
      name = command.substr(0, open);
      argument = command.substr(open + 1);
      if (argument.size() < 2 || argument.back() != ')') return (HDDEDATA)DDE_FNOTPROCESSED;
      argument.pop_back();
      hasArgument = 1;
    }
    int stop = 0;
    const int answer = topic.owner ? ChannelCommand(*topic.owner, topic.conversations[index], name, argument,
                                                    hasArgument, &stop)
                                   : MainCommand(name, argument, hasArgument, &stop);
    if (answer != DDE_FACK) return (HDDEDATA)(UINT_PTR)answer;
    // Quit and Close set stop: what follows them in the string is neither parsed nor run, and the
    // whole is acknowledged.
    if (stop) return (HDDEDATA)DDE_FACK;
  }
  // Text outside the brackets, at the start or after the last command, makes the answer negative
  // although the commands before it ran.
  return (HDDEDATA)(UINT_PTR)(at == text.size() ? DDE_FACK : DDE_FNOTPROCESSED);
}

int TDdeServer::MainCommand(const std::string& name, const std::string& argument, int hasArgument, int* stop) {
  static const char* const kPlain[] = {"Minimize", "Maximize", "Restore", "Activate", "Quit"};
  HWND main = AutomationMainWindow();
  int plain = -1;
  for (int i = 0; i < 5; ++i)
    if (name == kPlain[i]) plain = i;
  const int withFile = name == "OpenChannel" || name == "OpenChannelParam";
  if (plain >= 0 && hasArgument) return DDE_FNOTPROCESSED;
  if (withFile && !hasArgument) return DDE_FNOTPROCESSED;
  // A main window is disabled while a modal dialog is open, and the client is told to try again.
  // Form errors are answered before this, since waiting would not cure them.
  if (main && !IsWindowEnabled(main)) return DDE_FBUSY;
  TAutomationFrame& frame = Frame();
  switch (plain) {
    case 0:
      if (main) ShowWindow(main, SW_MINIMIZE);
      return DDE_FACK;
    case 1:
      if (main) ShowWindow(main, SW_SHOWMAXIMIZED);
      return DDE_FACK;
    case 2:
      if (main) ShowWindow(main, SW_RESTORE);
      return DDE_FACK;
    case 3:
      if (main) SetForegroundWindow(main);
      return DDE_FACK;
    case 4:
      // Posted and not sent, so the DDE transaction is answered before the window closes.
      if (main) PostMessageA(main, WM_CLOSE, 0, 0);
      *stop = 1;
      return DDE_FACK;
  }
  if (name == "OpenChannel") return frame.OpenChannelFile(argument.c_str(), 0, 0) ? DDE_FACK : DDE_FNOTPROCESSED;
  if (name == "OpenChannelParam")
    return frame.OpenChannelParam(argument.c_str(), 0, 0) ? DDE_FACK : DDE_FNOTPROCESSED;
  return PluginDdeExecute(0, name.c_str(), argument.c_str()) == DDE_FACK ? DDE_FACK : DDE_FNOTPROCESSED;
}

int TDdeServer::ChannelCommand(TDdeChannel& channel, TDdeTopic::TConversation& conv, const std::string& name,
                               const std::string& argument, int hasArgument, int* stop) {
  // The position in each table is the case number in the switches below, and the loops carry the
  // table sizes 9 and 12. A new name needs its case and the new size together.
  static const char* const kPlain[] = {"Minimize", "Maximize", "Restore", "Activate", "Close",
                                       "Connect",  "Release",  "Break",   "LogClose"};
  static const char* const kWithArgument[] = {"Send",   "Transmit", "Template",    "LogCreate",     "LogAppend",
                                              "RunMacro", "Load",   "Lock",        "XModemSend",    "XModemReceive",
                                              "FindDoc", "Schedule"};
  TIOWin* win = channel.Window();
  if (!win) return DDE_FNOTPROCESSED;
  int plain = -1, with = -1;
  for (int i = 0; i < 9; ++i)
    if (name == kPlain[i]) plain = i;
  for (int i = 0; i < 12; ++i)
    if (name == kWithArgument[i]) with = i;
  if (plain >= 0 && hasArgument) return DDE_FNOTPROCESSED;
  if (with >= 0 && !hasArgument) return DDE_FNOTPROCESSED;
  TAutomationFrame& frame = Frame();
  HWND window = win->Handle();
  switch (plain) {
    case 0: ShowWindow(window, SW_MINIMIZE); return DDE_FACK;
    case 1: ShowWindow(window, SW_SHOWMAXIMIZED); return DDE_FACK;
    case 2: ShowWindow(window, SW_RESTORE); return DDE_FACK;
    case 3:
      // Restored only when minimized, so that a maximized window keeps its size on activation.
      if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
      win->ActivateSelf();
      return DDE_FACK;
    case 4:
      win->PostCloseQuietly();
      *stop = 1;
      return DDE_FACK;
    case 5: win->Engine().send.ConnectTerminal(1, 0); return DDE_FACK;
    case 6: win->Engine().send.ReleaseTerminal(1); return DDE_FACK;
    case 7: win->Engine().send.BreakTerminal(); return DDE_FACK;
    case 8: win->SetOutputLog(0); return DDE_FACK;
  }
  switch (with) {
    case 0:  // Send
      return win->Engine().send.SendCommand(argument.c_str(), SendKindDde, 1, 1) ? DDE_FACK : DDE_FNOTPROCESSED;
    case 1: {  // Transmit
      std::string path = frame.CompletePath(QV_FT_TRANSMIT, argument.c_str());
      return win->Engine().transmit.TransmitFile(path.c_str(), 1) ? DDE_FACK : DDE_FNOTPROCESSED;
    }
    case 3:
    case 4: {  // LogCreate, LogAppend
      std::string path = frame.CompletePath(QV_FT_LOG, argument.c_str());
      return win->SetOutputLog(with == 3 ? 1 : 2, path.c_str()) ? DDE_FACK : DDE_FNOTPROCESSED;
    }
    case 5: {  // RunMacro
      // A quoted argument goes to the frame as it is. Otherwise the name is completed with the
      // macro directory and put in quotes, as RunMacro is given a quoted file here in both cases.
      std::string file = argument[0] == '"' ? argument : frame.CompletePath(QV_FT_MACRO, argument.c_str());
      if (file[0] != '"') file = "\"" + file + "\"";
      return frame.RunMacro(file.c_str()) ? DDE_FACK : DDE_FNOTPROCESSED;
    }
    case 7:  // Lock
      // A client may set its lock only in the on-request mode; in the other modes the channel's
      // settings decide.
      if (channel.LockingMode() != ChannelDdeSettings::LockOnRequest) return DDE_FNOTPROCESSED;
      if (argument != "0" && argument != "1") return DDE_FNOTPROCESSED;
      channel.SetLock(conv, argument == "1");
      return DDE_FACK;
    case 10: {  // FindDoc
      std::string book, keyword, fault;
      int category = 0;
      if (!ParseFindDoc(argument, &book, &keyword, &fault, &category)) return DDE_FNOTPROCESSED;
      return TQvServer::Current().Documents().FindDocument(channel.Number(), book.empty() ? nullptr : book.c_str(),
                                                           keyword.c_str(), fault.empty() ? nullptr : fault.c_str(),
                                                           category)
                 ? DDE_FACK
                 : DDE_FNOTPROCESSED;
    }
    case 11: {  // Schedule
      std::string file;
      SYSTEMTIME start;
      int repeat, period, unit;
      if (!ParseSchedule(argument, channel.Number(), &file, &start, &repeat, &period, &unit)) return DDE_FNOTPROCESSED;
      file = frame.CompletePath(QV_FT_TRANSMIT, file.c_str());
      return TQvServer::Current().Scheduler().AddScheduledTransmission(file.c_str(), channel.Number(), start, repeat,
                                                                       period, unit)
                 ? DDE_FACK
                 : DDE_FNOTPROCESSED;
    }
    case 2:  // Template
      return LoadClientTemplate(win, argument.c_str()) ? DDE_FACK : DDE_FNOTPROCESSED;
    case 6: {  // Load
      std::string path = frame.CompletePath(QV_FT_COMMAND, argument.c_str());
      return frame.OpenCmdFile(path.c_str(), channel.Number()) ? DDE_FACK : DDE_FNOTPROCESSED;
    }
    case 8:
    case 9:  // X-modem
      // Only the answer 1 counts as started; any other result, non-zero ones included, is a
      // refusal.
      return StartClientXModem(win, argument.c_str(), with == 8) == 1 ? DDE_FACK : DDE_FNOTPROCESSED;
  }
  // Names in neither table are offered to the plug-ins with this channel's number.
  return PluginDdeExecute(channel.Number(), name.c_str(), argument.c_str()) == DDE_FACK ? DDE_FACK
                                                                                         : DDE_FNOTPROCESSED;
}

int TDdeServer::ParseSchedule(const std::string& argument, int, std::string* file, SYSTEMTIME* start, int* repeat,
                              int* period, int* unit) {
  std::vector<std::string> fields = Fields(argument);
  // Six fields are file, year, month, day, hour and minute; nine add repeat, period and the unit's
  // word. "list.txt,2030,5,1,8,30" fills numbers with 2030, 5, 1, 8, 30 and leaves repeat and
  // period at 1.
  if (fields.size() != 6 && fields.size() != 9) return 0;
  std::string name = fields[0];
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  if (name.empty() || name.size() >= 260) return 0;
  int numbers[8] = {};
  for (size_t i = 1; i < fields.size() && i < 9; ++i) {
    if (i == 8) break;  // the unit is a word
    // Five digits at most, so atoi cannot overflow; the real ranges are checked afterwards.
    if (!AllDigits(fields[i]) || fields[i].size() > 5) return 0;
    numbers[i - 1] = atoi(fields[i].c_str());
  }
  const int year = numbers[0];
  if (year < 1900 || year > 9999) return 0;
  *repeat = 1;
  *period = 1;
  const char* every = nullptr;
  if (fields.size() == 9) {
    *repeat = numbers[5];
    *period = numbers[6];
    if (*repeat < 1 || *repeat > 999 || *period < 1 || *period > 999) return 0;
    every = fields[8].c_str();
    if (!*every) return 0;
  }
  // CheckSchedule gets period by pointer and may change it. In the nine-field form the client's
  // own number is put back afterwards; in the six-field form the value CheckSchedule leaves is
  // used.
  int keptPeriod = *period;
  if (FAILED(CheckSchedule(year, numbers[1], numbers[2], numbers[3], numbers[4], *repeat, period, every, unit,
                           start)))
    return 0;
  if (fields.size() == 9) *period = keptPeriod;
  *file = name;
  return 1;
}

int TDdeServer::ParseFindDoc(const std::string& argument, std::string* book, std::string* keyword,
                             std::string* faultCode, int* category) {
  std::vector<std::string> fields = Fields(argument);
  // The keyword is required, while book and fault code may be empty; fields after the fourth are
  // ignored.
  if (fields.size() < 4 || fields[1].empty()) return 0;
  *book = fields[0];
  *keyword = fields[1];
  *faultCode = fields[2];
  std::string wanted = fields[3];
  // DocumentCategory compares with case, so "amod" is raised to "AMOD" first and found as 1. An
  // empty category gives 0, and an unknown one gives -1 and fails the command.
  for (char& c : wanted) c = (char)toupper((unsigned char)c);
  *category = DocumentCategory(wanted);
  return *category >= 0;
}

// ------------------------------------------------------- a channel's topic

TDdeChannel::~TDdeChannel() { DestroyItem(); }

int TDdeChannel::LockingMode() const { return win ? (int)win->Records().dde.locking : 0; }

const char* TDdeChannel::PortStateText(int state) {
  switch (state) {
    case PORT_CLOSED: return "Port closed";
    case PORT_XMODEM: return "X-modem";
    case PORT_SETUP: return "Port opened";
    case PORT_RELEASED: return "Released";
    case PORT_CONNECTED: return "Connected";
    case PORT_CONNECTING: return "Trying ...";
  }
  return "";
}

void TDdeChannel::SetWindow(TIOWin* window) {
  win = window;
  ReadMaximum();
}

void TDdeChannel::ReadMaximum() {
  topic.maximum = win ? (int)win->Records().dde.maxDdeClients : TDdeTopic::MaxConversations;
  // A setting below 0 or above MaxConversations counts as MaxConversations. 0 is kept and closes
  // the topic to new clients.
  if (topic.maximum < 0 || topic.maximum > TDdeTopic::MaxConversations) topic.maximum = TDdeTopic::MaxConversations;
}

void TDdeChannel::CreateItem() {
  created = 1;
  topic.owner = this;
  ReadMaximum();
  server.AddChannel(this);
  // Before the server runs only the list entry is made; Start calls CreateItem again and the name
  // is created then. An existing name is kept, so its handle is not lost by a second call.
  if (server.Ready() && !topic.name) {
    char name[32];
    wsprintfA(name, "Channel #%d", number);
    topic.name = DdeCreateStringHandleA(server.Instance(), name, CP_WINANSI);
  }
}

// The created flag makes a second call harmless, so the destructor can follow an explicit
// DestroyItem. Conversations end while the topic name still exists, then the name is freed and the
// server forgets the channel.
void TDdeChannel::DestroyItem() {
  if (!created) return;
  created = 0;
  Disconnect(nullptr, 1);
  if (topic.name && server.Ready()) DdeFreeStringHandle(server.Instance(), topic.name);
  topic.name = nullptr;
  server.RemoveChannel(this);
}

void TDdeChannel::DisconnectClients() { Disconnect(nullptr, 1); }

// A null conv means every conversation of the channel. disconnect is 0 when the client has already
// ended the conversation.
void TDdeChannel::Disconnect(HCONV conv, int disconnect) {
  // Counted from the end, so erasing an entry does not move those still to be visited.
  for (size_t i = topic.conversations.size(); i-- > 0;) {
    TDdeTopic::TConversation& entry = topic.conversations[i];
    if (conv && entry.conv != conv) continue;
    // Unlocked while the entry still exists, so the window gets back the lock this client held.
    // The entry is erased before DdeDisconnect, so the list no longer shows a conversation that is
    // ending.
    SetLock(entry, 0);
    HCONV going = entry.conv;
    topic.conversations.erase(topic.conversations.begin() + (long)i);
    if (disconnect && server.Ready()) DdeDisconnect(going);
  }
  server.Changed();
}

void TDdeChannel::SetLock(TDdeTopic::TConversation& conv, int on) {
  on = on ? 1 : 0;
  // The window hears of changes only: a client that sends Lock(1) twice causes one LockClient(1),
  // and its disconnect one LockClient(0).
  if (conv.lock == on) return;
  conv.lock = on;
  if (win) win->LockClient(on);
  server.Changed();
}

// Brings the existing clients in line with the locking mode. In the on-request mode each keeps the
// lock it chose. A lowered maximum affects new connections only; present ones stay.
void TDdeChannel::ConnectStateChanged() {
  const int mode = LockingMode();
  for (TDdeTopic::TConversation& conv : topic.conversations) {
    if (mode == ChannelDdeSettings::LockNever) SetLock(conv, 0);
    if (mode == ChannelDdeSettings::LockAlways) SetLock(conv, 1);
  }
  ReadMaximum();
}

void TDdeChannel::Post(int item, const std::string& text) {
  // With no client connected the text is dropped and not kept for a later one.
  if (topic.conversations.empty()) return;
  topic.values[item] = text;
  topic.hasValue[item] = 1;
  int linked = 0;
  for (const TDdeTopic::TConversation& conv : topic.conversations) linked += (conv.links & kLinkBits[item]) ? 1 : 0;
  // Set before DdePostAdvise, because that call leads to XTYP_ADVREQ callbacks which count this
  // number down. A new value replaces an unfetched one and restarts its age.
  topic.pending[item] = linked;
  topic.age[item] = 0;
  if (server.Ready() && topic.name) DdePostAdvise(server.Instance(), topic.name, server.ItemName(item));
}

void TDdeChannel::AdvisePoll() {
  for (int i = 0; i < TDdeTopic::Items; ++i) {
    if (topic.pending[i] <= 0) continue;
    // Gives up on clients that do not fetch: the age goes 1, 2, 3 over three polls after a Post,
    // and the third clears the count. Otherwise one stuck client would hold back reception for
    // good.
    if (++topic.age[i] > 2) topic.pending[i] = 0;
  }
}

void TDdeChannel::StatusItem(int portState) { Post(TDdeServer::Status, PortStateText(portState)); }

void TDdeChannel::EventItem(const char* text) { Post(TDdeServer::Event, text ? text : ""); }

void TDdeChannel::LoginEvent(int, const char* text) {
  // Login has no link bit, so its text is stored for requests, even with no client connected, and
  // is sent to linked clients as an Event.
  topic.values[TDdeServer::Login] = text ? text : "";
  topic.hasValue[TDdeServer::Login] = 1;
  Post(TDdeServer::Event, text ? text : "");
}

void TDdeChannel::OutputLine(const char* line) { Post(TDdeServer::Output, line ? line : ""); }

void TDdeChannel::ReadItem(const char* data, int n) { Post(TDdeServer::Read, std::string(data, (size_t)n)); }

int TDdeChannel::HoldsReception() {
  // Holds while linked clients have yet to fetch the last Output or Read value, which the next
  // Post would overwrite. Pending Status and Event values do not count.
  return topic.pending[TDdeServer::Output] > 0 || topic.pending[TDdeServer::Read] > 0;
}
