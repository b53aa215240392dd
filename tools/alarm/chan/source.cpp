// Selecting, watching and releasing one channel.
#include "source.h"

#include <vector>

// Holds one selected channel together with the objects that serve it. Open selects the channel and
// builds the transmitter, maintainer and browser for it; Start, Stop and Update then go to the
// maintainer and documentation requests to the browser, until Close takes it all down. With no
// channel held, these calls do nothing or return false. The browser calls are kept by reference
// and must outlive this object.
TAlarmSource::TAlarmSource(HWND owner, const AnsiString& productName, TSettings* settings, IInternalErrors* errors,
                           const TBrowserCalls& browser)
    : TAbstractAlarmSource(owner),
      productName_(productName),
      settings_(settings),
      errors_(errors),
      browserCalls_(browser) {}

TAlarmSource::~TAlarmSource() { Close(); }

AnsiString TAlarmSource::ChannelIdentifier() const { return channel_ ? ::ChannelIdentifier(channel_) : AnsiString(); }

AnsiString TAlarmSource::DisplayName() const { return channel_ ? ChannelDisplayName(channel_) : AnsiString(); }

AnsiString TAlarmSource::DisplayNameForLogs() const { return channel_ ? DisplayName() : AnsiString("<empty>"); }

bool TAlarmSource::Open(const AnsiString& identifier) {
  // The old channel is released before the new one is chosen, so a failed selection leaves none
  // held.
  if (channel_) Close();
  HCHANNEL handle = nullptr;
  if (!identifier.empty()) {
    // The module may write into the text it is given.
    std::vector<char> text(identifier.begin(), identifier.end());
    text.push_back('\0');
    handle = NCSelectChannelDirectly(text.data(), 0);
  } else {
    handle = NCSelectChannel(nullptr, 0, productName_.c_str());
  }
  if (!handle) return false;
  channel_ = handle;
  // The transmitter is made first because the maintainer is given a raw pointer to it.
  transmitter_.reset(new TAlarmEventTransmitter(Owner(), DisplayNameForLogs(), settings_));
  maintainer_.reset(new TConnectionMaintainer(channel_, transmitter_.get(), settings_, errors_));
  browser_.reset(new TOrvelBrowser(browserCalls_));
  browser_->Start(channel_);
  return true;
}

void TAlarmSource::Close() {
  // The maintainer goes before the transmitter it posts through.
  maintainer_.reset();
  transmitter_.reset();
  browser_.reset();
  // The handle goes last, as the maintainer and browser were given it; nulling it makes a repeated
  // Close skip this call.
  if (channel_) NCDeselectChannel(channel_);
  channel_ = nullptr;
}

void TAlarmSource::Start() {
  if (maintainer_) maintainer_->Start();
}

void TAlarmSource::Stop() {
  if (maintainer_) maintainer_->Stop();
}

void TAlarmSource::Update() {
  if (maintainer_) maintainer_->Update();
}

bool TAlarmSource::RequestDocumentation(const AnsiString& text, int which) {
  if (!browser_) return false;
  // Anything but DOCUMENTATION_DESCRIPTION asks for the instruction.
  return browser_->Request(text, which == DOCUMENTATION_DESCRIPTION ? ORVEL_REQUEST_DESCRIPTION
                                                                    : ORVEL_REQUEST_INSTRUCTION);
}

bool TAlarmSource::BrowserReady() { return browser_ && browser_->IsReady(); }

bool TAlarmSource::ShowProperties(HWND owner, const AnsiString& title) {
  return channel_ && NCShowProperties(channel_, owner, 0, title.c_str()) != 0;
}
