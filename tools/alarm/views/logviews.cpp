// Keeping the log and console panes in step with the channel.
#include "logviews.h"

TViewChannelText::TViewChannelText(TMemo* pane, unsigned mask, TTabSheet* page, TChannel* channel)
    : TView(mask), pane_(pane), page_(page) {
  if (channel) SetChannel(channel);
}

void TViewChannelText::SetChannel(TChannel* channel) {
  TView::SetChannel(channel);
  if (pane_) pane_->Clear();
  Refresh();
}

void TViewChannelText::Update(unsigned, int) { Refresh(); }

void TViewChannelText::Refresh() {
  if (!pane_ || !Channel()) return;
  const TStringList& lines = Lines();
  pane_->BeginUpdate();
  // Fewer lines in the channel than in the pane: the channel trimmed its
  // list, and the pane starts again from it.
  if (pane_->LineCount() < lines.Count())
    pane_->Append(lines, pane_->LineCount());
  else
    pane_->SetLines(lines);
  pane_->EndUpdate();
  if (page_) page_->SetTabVisible(true);
  pane_->ScrollLines(pane_->LineCount());
}

TViewChannelLog::TViewChannelLog(TMemo* pane, TTabSheet* page, TChannel* channel)
    : TViewChannelText(pane, (1u << CHANNEL_DEBUG) | (1u << CHANNEL_ERRORS), page, nullptr) {
  if (channel) SetChannel(channel);
}

TViewConsole::TViewConsole(TMemo* pane, TChannel* channel)
    : TViewChannelText(pane, 1u << CHANNEL_CONSOLE, nullptr, nullptr) {
  if (channel) SetChannel(channel);
}
