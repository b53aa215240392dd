// The observer pattern the channel tells its views by: an observer names
// the events it wants in a 32-bit mask, a subject calls every observer
// whose mask holds the event, and a view is an observer bound to one
// channel.
#pragma once

#include <vector>

class TObserver {
 public:
  explicit TObserver(unsigned mask = 0) : mask_(mask) {}
  virtual ~TObserver() {}
  unsigned Mask() const { return mask_; }
  void SetMask(unsigned mask) { mask_ = mask; }
  bool Wants(int event) const { return event >= 0 && event < 32 && (mask_ >> event) & 1u; }
  virtual void Update(unsigned tag, int event) = 0;

 private:
  unsigned mask_;
};

// Does not own its observers.
class TSubject {
 public:
  explicit TSubject(unsigned tag = 0) : tag_(tag) {}
  virtual ~TSubject() { delete observers_; }
  unsigned Tag() const { return tag_; }
  void Attach(TObserver* observer);
  void Detach(TObserver* observer);
  // An event above 31 reaches nobody. An observer that detaches itself
  // (or another) while told is not called afterwards.
  void Notify(int event);
  int ObserverCount() const { return observers_ ? (int)observers_->size() : 0; }
  std::vector<TObserver*> Observers() const { return observers_ ? *observers_ : std::vector<TObserver*>(); }

 private:
  TSubject(const TSubject&) = delete;
  TSubject& operator=(const TSubject&) = delete;
  unsigned tag_;
  // Made with the first observer, freed with the last.
  std::vector<TObserver*>* observers_ = nullptr;
};

class TChannel;

// The base of the views: events 0 to 17 unless a view sets another mask.
class TView : public TObserver {
 public:
  explicit TView(unsigned mask = 0x3FFFF) : TObserver(mask) {}
  ~TView() override;
  TChannel* Channel() const { return channel_; }
  // Detaches from the previous channel and attaches to the new one.
  virtual void SetChannel(TChannel* channel);
  void Update(unsigned, int) override {}
  // The channel is being freed: the view lets go of it without detaching.
  void ChannelFreed() { channel_ = nullptr; }

 private:
  TChannel* channel_ = nullptr;
};
