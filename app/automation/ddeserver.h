// The DDE server on DDEML: service "Tellarc", topic "Main" for the program
// and "Channel #n" for each channel window, with requests, pokes, bracketed
// execute commands, hot links that hold the channel's reception back until
// they are fetched, and client locks.
#pragma once

#include <windows.h>
#include <ddeml.h>

#include <string>
#include <vector>

#include "ddeadvise.h"

class TIOWin;
class TDdeChannel;

// One topic's state: its conversations, item values and pending
// deliveries.
struct TDdeTopic {
  enum { Items = 6, MaxConversations = 5 };
  struct TConversation {
    HCONV conv = nullptr;
    unsigned links = 0;  // 0x1 Output, 0x10 Status, 0x100 Event, 0x1000 Read
    int lock = 0;
    std::string client = "Unknown";
  };
  HSZ name = nullptr;
  TDdeChannel* owner = nullptr;  // none for "Main"
  int maximum = MaxConversations;
  std::vector<TConversation> conversations;
  std::string values[Items];
  int hasValue[Items] = {};
  int pending[Items] = {};
  int age[Items] = {};
};

class TDdeServer : public TDdeAdvise {
 public:
  enum { Information, Output, Status, Event, Login, Read };
  enum { MainCommandLimit = 1000, ChannelCommandLimit = 4000 };
  TDdeServer();
  ~TDdeServer() override;

  // InitDde and DoneDde of the frame.
  void Start(HWND frame) override;
  void Stop() override;
  int Ready() const { return instance != 0; }
  DWORD Instance() const { return instance; }
  TDdeAdvise* NewChannelItems(int number) override;
  static TDdeServer* Current();

  TDdeTopic& MainTopic() { return mainTopic; }
  const std::vector<TDdeChannel*>& Channels() const { return channels; }
  // The status sheet's page follows every change.
  void Changed();

  // The channel topics tell the server they exist.
  void AddChannel(TDdeChannel* channel);
  void RemoveChannel(TDdeChannel* channel);
  HSZ ItemName(int item) const { return items[item]; }

  // The parsers of the channel commands with arguments, shared with the
  // tests: 1 when the argument is sound (and the action succeeded).
  static int ParseSchedule(const std::string& argument, int channel, std::string* file, SYSTEMTIME* start,
                           int* repeat, int* period, int* unit);
  static int ParseFindDoc(const std::string& argument, std::string* book, std::string* keyword,
                          std::string* faultCode, int* category);

  HDDEDATA Callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data);

 private:
  TDdeTopic* TopicOf(HSZ name);
  TDdeTopic* TopicOfConversation(HCONV conv, size_t* index);
  HDDEDATA TextData(const std::string& text, HSZ item);
  std::string StringOf(HSZ name);
  HDDEDATA Request(TDdeTopic& topic, HSZ item);
  HDDEDATA Execute(TDdeTopic& topic, size_t index, HDDEDATA data);
  int MainCommand(const std::string& name, const std::string& argument, int hasArgument, int* stop);
  int ChannelCommand(TDdeChannel& channel, TDdeTopic::TConversation& conv, const std::string& name,
                     const std::string& argument, int hasArgument, int* stop);

  DWORD instance = 0;
  HSZ service = nullptr;
  HSZ items[TDdeTopic::Items] = {};
  HSZ clientName = nullptr, write = nullptr;
  TDdeTopic mainTopic;
  std::vector<TDdeChannel*> channels;
};

// One channel window's topic.
class TDdeChannel : public TDdeAdvise {
 public:
  TDdeChannel(TDdeServer& server, int number) : server(server), number(number) {}
  ~TDdeChannel() override;

  void SetWindow(TIOWin* window) override;
  TIOWin* Window() const { return win; }
  int Number() const { return number; }
  TDdeTopic& Topic() { return topic; }

  void CreateItem() override;
  void DestroyItem() override;
  void DisconnectClients() override;
  void ConnectStateChanged() override;
  void AdvisePoll() override;
  void StatusItem(int portState) override;
  void EventItem(const char* text) override;
  void LoginEvent(int code, const char* text) override;
  void OutputLine(const char* line) override;
  void ReadItem(const char* data, int n) override;
  int HoldsReception() override;

  // Posts a value to the item's links.
  void Post(int item, const std::string& text);
  // Takes or gives back a conversation's client lock.
  void SetLock(TDdeTopic::TConversation& conv, int on);
  // Removes a conversation (all when null), giving back its lock; ends it
  // with DdeDisconnect when asked.
  void Disconnect(HCONV conv, int disconnect);
  int LockingMode() const;
  static const char* PortStateText(int state);

 private:
  // The channel's "Maximum number of DDE clients".
  void ReadMaximum();
  TDdeServer& server;
  int number;
  TIOWin* win = nullptr;
  TDdeTopic topic;
  int created = 0;
};
