// The channel model: message intake, alarm merging, sounds and the
// notification tick.
#include "channel.h"

#include "datetext.h"
#include "inifiles.h"
#include "lockguard.h"
#include "settings.h"
#include "soundout.h"
#include "version.h"

namespace {

// A folder of that name does not count as a file.
bool FileExists(const AnsiString& name) {
  DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A posted alarm list does not own its alarms: the ones not taken are
// freed here, with the list.
void FreeAlarms(TAlarmList* list, int from) {
  for (int i = from; i < list->Count(); ++i) delete list->Alarm(i);
}

// The numbers 11 and 12 are left out: HandleMessage declines them, and they carry no payload that
// FreePayload would know.
bool IsChannelMessage(UINT message) {
  return (message >= WM_USER && message <= WM_USER + 10) || (message >= WM_USER + 13 && message <= WM_USER + 17);
}

}  // namespace

// Null settings stand for the program's one object, and null errors for the channel's own
// nullErrors_. The window is made before the source, which gets its handle to post to; the timer
// starts last, when everything a tick uses exists.
TChannel::TChannel(TSettings* settings, IInternalErrors* errors, const TBrowserCalls& browser)
    : settings_(settings ? settings : TSettings::Instance()), errors_(errors ? errors : &nullErrors_) {
  window_.reset(new THiddenWindow([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return HandleMessage(message, wParam, lParam, result);
  }));
  source_.reset(new TAlarmSource(Window(), ProductTexts().ProductName, settings_, errors_, browser));
  for (int n = 1; n <= 5; ++n) {
    AnsiString file = Settings().GetSoundAlarmClassFileName(n);
    AnsiString data;
    // The sounds are read once and played from memory, so a file changed later is heard only in a
    // new channel. A missing or unreadable file leaves its slot empty, and that class silent.
    if (!file.empty() && FileExists(file) && ReadWholeFile(file, data)) {
      classSounds_[n - 1] = data;
      classSoundFiles_[n - 1] = file;
    }
  }
  timer_.SetInterval(kNotificationMs);
  timer_.OnTimer = [this] { NotificationTick(); };
  timer_.SetEnabled(true);
}

TChannel::~TChannel() {
  // Stopped first, so that no tick notifies observers of a half-destroyed channel.
  timer_.SetEnabled(false);
  // The maintainer goes first: nothing is posted afterwards.
  source_.reset();
  // What it posted and the window did not take yet is freed, never used.
  MSG msg;
  // A queued message owns what it points to, and destroying the window would drop the message
  // without freeing that.
  while (PeekMessageA(&msg, Window(), WM_USER, WM_USER + 17, PM_REMOVE))
    if (IsChannelMessage(msg.message)) FreePayload(msg.message, msg.wParam, msg.lParam);
  // An alarm sound may still be playing from this channel's memory.
  if (playedFromMemory_) SoundOutput().StopSound();
  // Only observers that are views are told; the cast passes over the others.
  for (TObserver* observer : Observers())
    if (TView* view = dynamic_cast<TView*>(observer)) view->ChannelFreed();
}

// The counterpart of Take for messages that are never handled. Numbers 1 to 9 carry their object
// in lParam, 13 to 17 in wParam, while 0 and 10 carry none. A new message with a payload needs a
// case here and in Take, with the same type, as the casts are unchecked.
void TChannel::FreePayload(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message - WM_USER) {
    case 1:
      delete (TAlarmClasses*)lParam;
      break;
    case 2:
      delete (TAlarmCategories*)lParam;
      break;
    case 3:
    case 4:
      if (TAlarmList* list = (TAlarmList*)lParam) {
        // A list that owns its alarms frees them itself; doing it here as well would free them
        // twice.
        if (!list->OwnsObjects) FreeAlarms(list, 0);
        delete list;
      }
      break;
    case 5:
    case 6:
    case 7:
    case 8:
      delete (TStringList*)lParam;
      break;
    case 9:
      delete (TProcessorLoadDataList*)lParam;
      break;
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
      delete (TStringList*)wParam;
      break;
  }
}

bool TChannel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (!IsChannelMessage(message)) return false;
  // An exception must not leave through the window procedure, so it is reported here, and the
  // message still counts as handled.
  try {
    Take(message, wParam, lParam);
  } catch (const Exception& error) {
    errors_->Report(error);
  }
  result = 0;
  return true;
}

// Hands each payload to its handler, which owns it from then on and also has to free it when it
// raises.
void TChannel::Take(UINT message, WPARAM wParam, LPARAM lParam) {
  int n = (int)(message - WM_USER);
  switch (n) {
    case 0:
      Notify(CHANNEL_REFRESH);
      break;
    case 1:
      AlarmClassesReceived((TAlarmClasses*)lParam);
      break;
    case 2:
      AlarmCategoriesReceived((TAlarmCategories*)lParam);
      break;
    case 3:
      AlarmListReceived((TAlarmList*)lParam);
      break;
    case 4:
      AlarmsMerged((TAlarmList*)lParam);
      break;
    case 5:
      StateChanged((int)wParam, (TStringList*)lParam);
      break;
    case 6:
      ConsoleLine((TStringList*)lParam);
      break;
    case 7:
      DebugLine((TStringList*)lParam);
      break;
    case 8:
      ErrorLines((TStringList*)lParam);
      break;
    case 9:
      LoadReceived((TProcessorLoadDataList*)lParam);
      break;
    case 10:
      // Both parameters are plain numbers here, so there is nothing to free.
      timeoutTotal_ = (int)wParam;
      timeoutRemaining_ = (int)lParam;
      Notify(CHANNEL_TIMEOUT);
      break;
    default:
      // Gets 13 to 17 only, as IsChannelMessage lets no other number through. The message number
      // is also the event number that observers receive.
      EventReceived(n, (TStringList*)wParam);
      break;
  }
}

void TChannel::AlarmClassesReceived(TAlarmClasses* posted) {
  // Takes the list over before the checks, so both raises free it. They come before Assign, which
  // keeps the classes held so far.
  std::unique_ptr<TAlarmClasses> owned(posted);
  if (!posted) throw Exception("Alarm Class List is undefined");
  if (posted->Count() == 0) throw Exception("Empty status text received");
  classes_.Assign(*posted);
  owned.reset();
  Notify(CHANNEL_CLASSES);
}

void TChannel::AlarmCategoriesReceived(TAlarmCategories* posted) {
  std::unique_ptr<TAlarmCategories> owned(posted);
  if (!posted) throw Exception("Alarm Categories List is undefined");
  if (posted->Count() == 0) throw Exception("Empty status text received");
  categories_.Assign(*posted);
  owned.reset();
  Notify(CHANNEL_CATEGORIES);
}

// Replaces the active and acknowledged alarms with a complete new list. Alarms that RequestUpdate
// put into remembered_ return to the acknowledged list, so an update does not undo the user's
// acknowledging.
void TChannel::AlarmListReceived(TAlarmList* posted) {
  if (!posted) return;
  // The alarms move into this channel's lists below. A list that owned them would free them when
  // it is deleted, so it is refused before the old alarms are cleared.
  if (posted->OwnsObjects) {
    delete posted;  // with its alarms
    throw Exception("This list should not own its objects");
  }
  active_.Clear();
  acknowledged_.Clear();
  for (int i = 0; i < posted->Count(); ++i) {
    TAlarm* alarm = posted->Alarm(i);
    if (remembered_.IndexOf(alarm) >= 0)
      acknowledged_.Add(alarm);
    else
      active_.Add(alarm);
  }
  remembered_.Clear();
  // Frees the list alone: its alarms now belong to active_ or acknowledged_.
  delete posted;
  Pend(CHANNEL_LISTS);
}

void TChannel::AlarmsMerged(TAlarmList* posted) {
  if (!posted) return;
  std::unique_ptr<TAlarmList> owned(posted);
  for (int i = 0; i < posted->Count(); ++i) {
    TAlarm* alarm = posted->Alarm(i);
    bool taken;
    try {
      // True means that one of the channel's lists took the alarm; false means it only carried
      // news for a stored one, or matched nothing, and is freed here.
      taken = Merge(alarm);
    } catch (...) {
      // An unknown kind raises before the alarm is stored. If the third of five raises, i is 2 and
      // the alarms at 2, 3 and 4 are freed; the first two were already taken or deleted.
      FreeAlarms(posted, i);
      throw;
    }
    if (!taken) delete alarm;
  }
  Pend(CHANNEL_MERGED);
}

// Sorts one alarm into the lists by its kind and tells the caller whether the object was kept.
// Alarms that are not listed ones go to full_ alone, whatever their kind.
bool TChannel::Merge(TAlarm* alarm) {
  if (!alarm->IsListedAlarm()) {
    full_.Add(alarm);
    MarkSound(*alarm);
    return true;
  }
  switch (alarm->Kind) {
    case ALARM_NEW:
      MarkSound(*alarm);
      active_.Add(alarm);
      return true;
    case ALARM_INCREASED:
    case ALARM_REPEATED: {
      MarkSound(*alarm);
      if (active_.UpdateAlarm(alarm)) return false;
      // An acknowledged alarm that repeats or gets worse goes back to the active list, so it has
      // to be acknowledged again.
      if (TAlarm* stored = acknowledged_.Find(alarm)) {
        // Updated before the move, while it can still be found in this list.
        acknowledged_.UpdateAlarm(alarm);
        // Between Extract and Add the alarm is in neither list; the lock covers that gap. Extract
        // gives the alarm up without freeing it.
        TLockGuard guard(lock_);
        acknowledged_.Extract(stored);
        active_.Add(stored);
        return false;
      }
      active_.Add(alarm);
      return true;
    }
    case ALARM_DECREASED:
      // A decrease updates the alarm where it is, so an acknowledged one stays acknowledged. It is
      // treated as new, with a sound, only when neither list knows it.
      if (active_.UpdateAlarm(alarm) || acknowledged_.UpdateAlarm(alarm)) return false;
      MarkSound(*alarm);
      active_.Add(alarm);
      return true;
    case ALARM_CEASING:
      // An alarm that neither list holds is not added to the ceased ones.
      if (!active_.Remove(alarm) && !acknowledged_.Remove(alarm)) return false;
      ceased_.Add(alarm);
      // Sent at once and before the trim, so observers can let go of ceased alarms that are about
      // to be freed; at the next tick it would be too late.
      Notify(CHANNEL_CEASED_CHANGING);
      ceased_.TrimToNewest(Settings().GetMaxNumberOfCeasedAlarms());
      Pend(CHANNEL_CEASED);
      // A trim may have freed the alarm itself: it is the ceased list's.
      return true;
    default:
      throw Exception("Unknown alarm status detected");
  }
}

void TChannel::MarkSound(const TAlarm& alarm) {
  // Class indexes count from 0 and sound numbers from 1: index 0 is sound 1 and sets
  // pendingSounds_[0]. Classes outside 1 to 5 have no sound. It is only a flag, so ten alarms of
  // one class between two ticks ask for one sound.
  int number = alarm.ClassIndex + 1;
  if (number >= 1 && number <= 5 && Settings().GetSoundAlarmClassEnabled(number)) pendingSounds_[number - 1] = true;
}

void TChannel::PlayLostConnectionSound() {
  if (!Settings().GetSoundLostConnectionEnabled()) return;
  AnsiString file = Settings().GetSoundLostConnectionFileName();
  // Played from the file by name, not from the channel's memory, so playedFromMemory_ stays as it
  // is.
  if (FileExists(file)) SoundOutput().PlayFile(file.c_str(), false);
}

void TChannel::StateChanged(int state, TStringList* texts) {
  std::unique_ptr<TStringList> owned(texts);
  // Compared before state_ is overwritten. Only a connection that was up can be lost: connected,
  // connecting, error gives one sound, and a plain stop gives none.
  if (state_ == CHANNEL_CONNECTED && (state == CHANNEL_CONNECTING || state == CHANNEL_ERROR))
    PlayLostConnectionSound();
  state_ = state;
  if (texts)
    stateTexts_.Assign(*texts);
  else
    stateTexts_.Clear();
  Notify(CHANNEL_STATE);
}

// Cuts the oldest lines in one block, so that a full list is not copied for every new line. With
// bound 10 and trim 3, eleven lines become the last eight, while ten stay. Callers trim before
// they add, so a list may stand above its bound until the next call.
void TChannel::TrimLines(TStringList& lines, int bound, int trim) {
  if (lines.Count() <= bound) return;
  TStringList kept;
  for (int i = trim; i < lines.Count(); ++i) kept.Add(lines[i]);
  lines.Assign(kept);
}

void TChannel::ConsoleLine(TStringList* posted) {
  std::unique_ptr<TStringList> owned(posted);
  TrimLines(console_, kConsoleLines, kConsoleTrim);
  if (posted)
    for (int i = 0; i < posted->Count(); ++i) console_.Add((*posted)[i]);
  Pend(CHANNEL_CONSOLE);
}

void TChannel::DebugLine(TStringList* posted) {
  std::unique_ptr<TStringList> owned(posted);
  // With the setting off the line is dropped, not kept for later.
  if (!posted || !Settings().GetDebugLogToScreen()) return;
  TrimLines(log_, kLogLines, kLogTrim);
  TDateTime now = Now();
  AnsiString text = posted->Count() ? (*posted)[0] : AnsiString();
  log_.Add(DateToStr(now) + " " + TimeToStr(now) + " - DEBUG: " + text);
  Pend(CHANNEL_DEBUG);
}

void TChannel::ErrorLines(TStringList* posted) {
  std::unique_ptr<TStringList> owned(posted);
  if (posted) {
    TrimLines(log_, kLogLines, kLogTrim);
    TDateTime now = Now();
    // One stamp for the whole post, so lines that belong together show the same time.
    AnsiString stamp = DateToStr(now) + " " + TimeToStr(now);
    for (int i = 0; i < posted->Count(); ++i) {
      log_.Add(stamp + " - ERROR: '" + (*posted)[i] + "'");
      // Ends as the last line posted, without stamp or quotes; a post without lines leaves the
      // earlier one.
      lastErrorLine_ = (*posted)[i];
    }
  }
  Notify(CHANNEL_ERRORS);
}

void TChannel::LoadReceived(TProcessorLoadDataList* posted) {
  if (!posted) return;
  std::unique_ptr<TProcessorLoadDataList> owned(posted);
  // Copied row by row, because the posted list is freed at the end of this method.
  for (int i = 0; i < posted->Count(); ++i) load_.Add(new TProcessorLoadData(*posted->Row(i)));
  // Bounded: a channel open for weeks would otherwise grow without end.
  while (load_.Count() > kLoadHistoryRows) load_.Delete(0);
  Pend(CHANNEL_LOAD);
}

void TChannel::EventReceived(int n, TStringList* posted) {
  std::unique_ptr<TStringList> owned(posted);
  // A missing or empty list gives an empty text, so the cases below need no null check for it.
  AnsiString text = posted && posted->Count() ? (*posted)[0] : AnsiString();
  switch (n) {
    case CHANNEL_STREAM_STARTED:
      // Only the active alarms go; the acknowledged ones stay.
      active_.Clear();
      break;
    case CHANNEL_CP_LOST:
      PlayLostConnectionSound();
      // Each source is listed once however often its loss is reported, so a single regain takes it
      // off.
      if (lostSources_.IndexOf(text) < 0) lostSources_.Add(text);
      break;
    case CHANNEL_CP_REGAINED: {
      int at = lostSources_.IndexOf(text);
      if (at >= 0) lostSources_.Delete(at);
      break;
    }
    case CHANNEL_CP_OUT_OF_SYNC:
      // Uses every name in the list, not only the first, and removes from the active alarms alone.
      if (posted)
        for (int i = 0; i < posted->Count(); ++i) active_.RemoveByCpName((*posted)[i]);
      break;
  }
  Notify(n);
}

void TChannel::NotificationTick() {
  // Off while observers run: should one of them pump messages, no second tick starts inside this
  // one.
  timer_.SetEnabled(false);
  for (int event = 0; event < CHANNEL_EVENTS; ++event) {
    if (!pendingEvents_[event]) continue;
    // Cleared before the call, so that an event marked again by an observer is not lost. It goes
    // out later in this tick if its number is higher than the current one, otherwise at the next.
    pendingEvents_[event] = false;
    Notify(event);
  }
  // At most one sound per tick, for the lowest class number marked: with 2 and 4 marked, 2 is
  // chosen and 4 is dropped with the other flags below.
  for (int n = 1; n <= 5; ++n) {
    if (!pendingSounds_[n - 1]) continue;
    const AnsiString& data = classSounds_[n - 1];
    if (!data.empty()) {
      SoundOutput().PlayData(data.data(), (unsigned long)data.size(), classSoundFiles_[n - 1].c_str(), false);
      // Tells the destructor that the player may still be reading from classSounds_.
      playedFromMemory_ = true;
    }
    break;
  }
  for (bool& pending : pendingSounds_) pending = false;
  timer_.SetEnabled(true);
}

void TChannel::Acknowledge(const std::vector<TAlarm*>& alarms) {
  {
    TLockGuard guard(lock_);
    // TList::IndexOf compares addresses and does not look into the alarm, so a pointer whose alarm
    // has meanwhile left the active list is simply passed over.
    for (TAlarm* alarm : alarms)
      if (active_.TList::IndexOf(alarm) >= 0) {
        // Extract and not a removal, which would free the alarm that the next line stores.
        active_.Extract(alarm);
        acknowledged_.Add(alarm);
      }
  }
  // After the block, so that observers are not called while the lock is held.
  Notify(CHANNEL_LISTS);
}

// The reverse of Acknowledge, under the same rules for the lock, the address comparison and the
// notification.
void TChannel::Unacknowledge(const std::vector<TAlarm*>& alarms) {
  {
    TLockGuard guard(lock_);
    for (TAlarm* alarm : alarms)
      if (acknowledged_.TList::IndexOf(alarm) >= 0) {
        acknowledged_.Extract(alarm);
        active_.Add(alarm);
      }
  }
  Notify(CHANNEL_LISTS);
}

// Empties both lists and asks the source for a fresh one. The acknowledged alarms have to be in
// remembered_ before that, because AlarmListReceived sorts the answer by them.
void TChannel::RequestUpdate() {
  remembered_.Clear();
  {
    TLockGuard guard(lock_);
    for (int i = 0; i < acknowledged_.Count(); ++i) remembered_.Add(acknowledged_.Alarm(i));
    // Ownership is off during Clear, so the alarms survive it: remembered_ now holds the same
    // objects. It must be on again before the list takes new alarms.
    acknowledged_.OwnsObjects = false;
    acknowledged_.Clear();
    acknowledged_.OwnsObjects = true;
  }
  active_.Clear();
  Notify(CHANNEL_LISTS);
  // The source is already null while the channel is being destroyed.
  if (source_) source_->Update();
}

void TChannel::ClearCeased() {
  // Comes before Clear, as in Merge, so that observers drop their pointers while the alarms still
  // exist.
  Notify(CHANNEL_CEASED_CHANGING);
  ceased_.Clear();
  Pend(CHANNEL_CEASED);
}

void TChannel::ClearFull() {
  full_.Clear();
  Pend(CHANNEL_LISTS);
}

// Counts active and acknowledged alarms together; ceased ones and those in full_ are not included.
int TChannel::CountByClass(int classIndex) const {
  int count = 0;
  for (const TAlarmList* list : {&active_, &acknowledged_})
    for (int i = 0; i < list->Count(); ++i)
      if (list->Alarm(i)->ClassIndex == classIndex) ++count;
  return count;
}

int TChannel::CountByClassAndCategory(int classIndex, int categoryIndex) const {
  int count = 0;
  for (const TAlarmList* list : {&active_, &acknowledged_})
    for (int i = 0; i < list->Count(); ++i) {
      const TAlarm* alarm = list->Alarm(i);
      // Both indexes must match, so the result is never above CountByClass for the same class.
      if (alarm->ClassIndex == classIndex && alarm->CategoryIndex == categoryIndex) ++count;
    }
  return count;
}
