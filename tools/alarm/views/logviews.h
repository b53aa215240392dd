// The Log and Console pages: read-only panes that mirror the channel's log
// and console lines.
#pragma once

#include "channel.h"
#include "comctrls.h"

class TViewChannelText : public TView {
 public:
  void SetChannel(TChannel* channel) override;
  void Update(unsigned tag, int event) override;
  TMemo* Pane() const { return pane_; }

 protected:
  TViewChannelText(TMemo* pane, unsigned mask, TTabSheet* page, TChannel* channel);
  virtual const TStringList& Lines() const = 0;

 private:
  void Refresh();
  TMemo* pane_;
  TTabSheet* page_;
};

// Events 7 and 8; the Log page is shown whenever the pane is refreshed.
class TViewChannelLog : public TViewChannelText {
 public:
  TViewChannelLog(TMemo* pane, TTabSheet* page, TChannel* channel = nullptr);

 protected:
  const TStringList& Lines() const override { return Channel()->LogLines(); }
};

// Event 6.
class TViewConsole : public TViewChannelText {
 public:
  explicit TViewConsole(TMemo* pane, TChannel* channel = nullptr);

 protected:
  const TStringList& Lines() const override { return Channel()->ConsoleLines(); }
};
