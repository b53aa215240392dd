// Observers, subjects and views.
#include "subject.h"

#include <algorithm>

#include "channel.h"

// Keeps a subject's observer list and calls the observers whose mask wants an event. The list
// exists only while it has entries, and attaching an observer twice leaves one entry. A view
// changes channels by detaching from the old one before attaching to the new.
void TSubject::Attach(TObserver* observer) {
  if (!observer) return;
  if (!observers_) observers_ = new std::vector<TObserver*>;
  if (std::find(observers_->begin(), observers_->end(), observer) == observers_->end())
    observers_->push_back(observer);
}

void TSubject::Detach(TObserver* observer) {
  if (!observers_) return;
  observers_->erase(std::remove(observers_->begin(), observers_->end(), observer), observers_->end());
  if (observers_->empty()) {
    delete observers_;
    observers_ = nullptr;
  }
}

void TSubject::Notify(int event) {
  if (event < 0 || event > 31 || !observers_) return;
  // A copy: an observer's Update may attach or detach views.
  std::vector<TObserver*> told = *observers_;
  for (TObserver* observer : told) {
    // If A's Update detaches B, B is still in the copy; this look at the live list skips it.
    if (!observers_ || std::find(observers_->begin(), observers_->end(), observer) == observers_->end()) continue;
    if (observer->Wants(event)) observer->Update(tag_, event);
  }
}

TView::~TView() {
  if (channel_) channel_->Detach(this);
}

void TView::SetChannel(TChannel* channel) {
  if (channel_) channel_->Detach(this);
  channel_ = channel;
  if (channel_) channel_->Attach(this);
}
