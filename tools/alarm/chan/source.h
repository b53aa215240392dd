// The alarm source of a channel: one channel selected in the naming module
// and what watches it, the event transmitter (posting to the channel's
// window), the connection maintainer and the browser binding.
#pragma once

#include <windows.h>

#include <memory>

#include "maintainer.h"
#include "orvel.h"
#include "transmitter.h"

class TSettings;

class TAbstractAlarmSource {
 public:
  explicit TAbstractAlarmSource(HWND owner) : owner_(owner) {}
  virtual ~TAbstractAlarmSource() {}
  HWND Owner() const { return owner_; }
  virtual AnsiString ChannelIdentifier() const = 0;
  virtual AnsiString DisplayName() const = 0;
  virtual AnsiString DisplayNameForLogs() const = 0;
  virtual bool Open(const AnsiString& identifier) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Update() = 0;
  virtual bool RequestDocumentation(const AnsiString& text, int which) = 0;
  virtual bool BrowserReady() = 0;

 private:
  HWND owner_;
};

// Which documentation RequestDocumentation asks for.
enum { DOCUMENTATION_INSTRUCTION = 0, DOCUMENTATION_DESCRIPTION = 1 };

class TAlarmSource : public TAbstractAlarmSource {
 public:
  // settings: the program's one object when null; errors: where the
  // maintainer's internal errors go; browser: the browser library's calls.
  TAlarmSource(HWND owner, const AnsiString& productName, TSettings* settings = nullptr,
               IInternalErrors* errors = nullptr, const TBrowserCalls& browser = ShelfcoreCalls());
  ~TAlarmSource() override;  // closes
  AnsiString ChannelIdentifier() const override;
  AnsiString DisplayName() const override;
  AnsiString DisplayNameForLogs() const override;
  // Closes a held channel first; an empty identifier lets the operator
  // choose. False (nothing made) when no channel was obtained.
  bool Open(const AnsiString& identifier) override;
  void Close();
  void Start() override;
  void Stop() override;
  void Update() override;
  bool RequestDocumentation(const AnsiString& text, int which) override;
  bool BrowserReady() override;
  bool ShowProperties(HWND owner, const AnsiString& title);
  HCHANNEL Channel() const { return channel_; }
  TConnectionMaintainer* Maintainer() const { return maintainer_.get(); }
  TAlarmEventTransmitter* Transmitter() const { return transmitter_.get(); }

 private:
  TAlarmSource(const TAlarmSource&) = delete;
  TAlarmSource& operator=(const TAlarmSource&) = delete;
  AnsiString productName_;
  TSettings* settings_;
  IInternalErrors* errors_;
  const TBrowserCalls& browserCalls_;
  std::unique_ptr<TConnectionMaintainer> maintainer_;
  std::unique_ptr<TAlarmEventTransmitter> transmitter_;
  HCHANNEL channel_ = nullptr;
  std::unique_ptr<TOrvelBrowser> browser_;
};
