// The connection states' entry actions and events.
#include "states.h"

#include <cstdio>
#include <memory>

#include "alarm.h"
#include "alarmparse.h"
#include "maintainer.h"
#include "procload.h"
#include "settings.h"

// One set of state objects serves every maintainer, so the states keep nothing about a connection
// in themselves: it all lives in the maintainer passed to each call. The set is never deleted,
// which keeps the state pointers held by maintainers valid until the process ends.
TConnectionStates& States() {
  static TConnectionStates* states = new TConnectionStates;
  return *states;
}

namespace {

// A null state gives false, so a first entry without a predecessor counts as coming from outside
// the group. The same holds for IsActive.
bool IsEstablishing(TConnectionState* state) { return dynamic_cast<TStateEstablishing*>(state) != nullptr; }
bool IsActive(TConnectionState* state) { return dynamic_cast<TStateActive*>(state) != nullptr; }

// "error T": the report without lines, to the file only when logging.
void Error(TCM& m, const AnsiString& text) { m.ErrorReport(text, nullptr, true); }

// Alarms of a list that owns none: the receiver takes them with the list.
TAlarmList* NewPostedList(TCM& m) {
  // The list only borrows the classes and categories, which the maintainer still owns.
  TAlarmList* list = new TAlarmList(m.alarmClasses.get(), m.alarmCategories.get());
  list->OwnsObjects = false;
  return list;
}

// Despite its name it passes everything on: console lines to the console, debug messages to the
// state log. It holds a reference, so it must not outlive the maintainer.
class TNoMessages : public IAlarmMessages {
 public:
  explicit TNoMessages(TCM& m) : m_(m) {}
  void ConsoleLine(const AnsiString& text) override { m_.ConsoleText(text); }
  void DebugMessage(const AnsiString& text) override { m_.LogStateMessage(text); }

 private:
  TCM& m_;
};

}  // namespace

// ------------------------------------------------------------- defaults

void TConnectionState::Ignored(TCM& m, const char* operation) { m.LogStateMessage(AnsiString(operation) + " *ignored*"); }
// The defaults here and below only write a log line and choose no state, so an event that a state
// does not override leaves it where it is.
void TConnectionState::StateEntry(TCM& m, TConnectionState*) { m.LogStateMessage("Empty State Entry"); }
void TConnectionState::StateExit(TCM& m, TConnectionState*) { m.LogStateMessage("Empty State Exit"); }
void TConnectionState::OnStartEvent(TCM& m) { Ignored(m, "OnStartEvent"); }
void TConnectionState::OnStopEvent(TCM& m) { Ignored(m, "OnStopEvent"); }
void TConnectionState::OnLoginStartedEvent(TCM& m) { Ignored(m, "OnLoginStartedEvent"); }
void TConnectionState::OnLoginStoppedEvent(TCM& m) { Ignored(m, "OnLoginStoppedEvent"); }
void TConnectionState::OnConnectedEvent(TCM& m) { Ignored(m, "OnConnectedEvent"); }
void TConnectionState::OnPrintoutEvent(TCM& m) { Ignored(m, "OnPrintoutEvent"); }
void TConnectionState::OnReleasedEvent(TCM& m) { Ignored(m, "OnReleasedEvent"); }
void TConnectionState::OnTimeoutEvent(TCM& m) { Ignored(m, "OnTimeoutEvent"); }
void TConnectionState::OnLoginFailedEvent(TCM& m) { Ignored(m, "OnLoginFailedEvent"); }
void TConnectionState::OnPortClosedEvent(TCM& m) { Ignored(m, "OnPortClosedEvent"); }
void TConnectionState::OnVerifiedEvent(TCM& m) { Ignored(m, "OnVerifiedEvent"); }
void TConnectionState::OnPromptEvent(TCM& m) { Ignored(m, "OnPromptEvent"); }
void TConnectionState::OnReadyToSendNextCommand(TCM& m) { Ignored(m, "OnReadyToSendNextCommand"); }
void TConnectionState::OnUpdateRequested(TCM& m) { Ignored(m, "OnUpdateRequested"); }
void TConnectionState::OnMmlSetupSupported(TCM& m) { Ignored(m, "OnMmlSetupSupported"); }
void TConnectionState::OnMmlSetupDialogShow(TCM& m) { Ignored(m, "OnMmlSetupDialogShow"); }
void TConnectionState::OnMmlSetupDialogDone(TCM& m) { Ignored(m, "OnMmlSetupDialogDone"); }
void TConnectionState::OnAlarmChannelSupported(TCM& m) { Ignored(m, "OnAlarmChannelSupported"); }
void TConnectionState::OnAlarmChannelNotSupported(TCM& m) { Ignored(m, "OnAlarmChannelNotSupported"); }
void TConnectionState::OnAlarmChannelOpenSucceeded(TCM& m) { Ignored(m, "OnAlarmChannelOpenSucceeded"); }
void TConnectionState::OnAlarmChannelOpenFailed(TCM& m) { Ignored(m, "OnAlarmChannelOpenFailed"); }
void TConnectionState::OnAlarmChannelXmlDtd(TCM& m) { Ignored(m, "OnAlarmChannelXmlDtd"); }
void TConnectionState::OnAlarmChannelXmlPrintout(TCM& m) { Ignored(m, "OnAlarmChannelXmlPrintout"); }
void TConnectionState::OnAlarmChannelLostSource(TCM& m) { Ignored(m, "OnAlarmChannelLostSource"); }
void TConnectionState::OnAlarmChannelRegainedSource(TCM& m) { Ignored(m, "OnAlarmChannelRegainedSource"); }
void TConnectionState::OnAlarmChannelOutOfSync(TCM& m) { Ignored(m, "OnAlarmChannelOutOfSync"); }
void TConnectionState::OnAlarmChannelHeartbeat(TCM& m) { Ignored(m, "OnAlarmChannelHeartbeat"); }

// ------------------------------------------------------------- groups

void TStateEstablishing::StateEntry(TCM& m, TConnectionState* previous) {
  // Logged only when the group is entered from outside; a step such as Logon to AssurePrompt stays
  // silent. StateExit mirrors this with the next state, for example from GetAlarmCategories to
  // GetAlarmList.
  if (!IsEstablishing(previous)) m.LogStateMessage("START OF CONNECTION PROCEDURE");
}
void TStateEstablishing::StateExit(TCM& m, TConnectionState* next) {
  if (!IsEstablishing(next)) m.LogStateMessage("END OF CONNECTION PROCEDURE");
}
void TStateEstablishing::OnLoginFailedEvent(TCM& m) { m.Retry("LOGON FAILED"); }
void TStateEstablishing::OnPortClosedEvent(TCM& m) {
  m.LogStateMessage("PORT CLOSED FROM OTHER SIDE");
  // Uses Go rather than Retry, so RetryOpen shows whatever reason was stored earlier, such as the
  // one its own timeout leaves before Logon.
  m.Go(&States().RetryOpen);
}
void TStateEstablishing::OnStopEvent(TCM& m) { m.Go(&States().Stopped); }

void TStateActive::StateEntry(TCM& m, TConnectionState* previous) {
  // Moves within the group return here, so "Active" is announced once and not on every round of
  // connection tests.
  if (IsActive(previous)) return;
  m.StateChanged(2, "Active");
  m.LogStateMessage("The channel is active");
}
void TStateActive::OnPortClosedEvent(TCM& m) {
  m.LogStateMessage("PORT CLOSED FROM OTHER SIDE");
  m.Go(&States().RetryOpen);
}
void TStateActive::OnStopEvent(TCM& m) { m.Go(&States().Stopped); }
void TStateActive::OnPrintoutEvent(TCM& m) {
  // A printout no active state expected is either the sign that the CP is gone, which changes
  // state, or is just reported while the state goes on.
  if (m.CpLost())
    m.Go(&States().CpNotObtainable);
  else
    m.ErrorReport("UNKNOWN PRINTOUT RECEIVED", &m.Printout(), true);
}

// Tries the printout as alarms first, then as a lost CP, and reports what is neither. Printouts of
// fewer than two lines that match nothing are dropped silently.
void TStateActive::SpontaneousPrintout(TCM& m) {
  std::unique_ptr<TAlarmList> list(new TAlarmList(m.alarmClasses.get(), m.alarmCategories.get()));
  // The list owns its alarms while parsing, so a failed parse or an empty result frees them with
  // the list.
  list->OwnsObjects = true;
  if (list->ParseSpontaneousPrintout(m.Printout()) && list->Count() > 0) {
    // Ownership is switched off before the hand-over, because the receiver takes the alarms as
    // well as the list.
    list->OwnsObjects = false;
    m.Transmitter().AdditionalAlarmsReceived(list.release());
    return;
  }
  if (m.CpLost()) {
    m.Go(&States().CpNotObtainable);
  } else if (m.Printout().Count() >= 2) {
    m.ErrorReport("UNHANDLED SPONTANUOS ALARM", &m.Printout(), false);
    // Only stores the reason; the state does not change. It is shown if the port closes later,
    // since that path sets no reason of its own.
    m.retryReason = "UNHANDLED SPONTANUOS ALARM";
  }
}

// ------------------------------------------------------------- states

void TStateStopped::StateEntry(TCM& m, TConnectionState* previous) {
  if (previous != this) {
    m.StateChanged(0, "Stopped");
    m.LogStateMessage("CHANNEL IS STOPPED");
  }
  // Also runs during construction, before anything has been opened, so closing has to work on
  // unopened bindings.
  m.CloseAll();
}
void TStateStopped::OnStartEvent(TCM& m) {
  // GetProcessLoad clears this when the exchange refuses the load command. A start from here tries
  // the command again, whereas a retry goes straight to Logon and keeps the result.
  m.processorLoadSupported = true;
  m.Go(&States().Logon);
}

// Whoever goes here must set fatalReason first, as it is shown and then emptied. The entry arms no
// timeout and picks no successor, so there is no automatic retry; a start event leads back to
// Logon.
void TStateFatalError::StateEntry(TCM& m, TConnectionState*) {
  AnsiString text = m.fatalReason + " - unable to continue";
  m.StateChanged(3, text);
  Error(m, text);
  m.fatalReason.clear();
  m.CloseAll();
}
void TStateFatalError::OnStartEvent(TCM& m) { m.Go(&States().Logon); }

// Opens the channel in the mode useAlarmChannel holds at this moment, so a state that wants the
// other mode must set the flag before going here.
void TStateEstablishing_Logon::StateEntry(TCM& m, TConnectionState* previous) {
  TStateEstablishing::StateEntry(m, previous);
  m.StateChanged(1, "Logging on");
  if (m.OpenChannel()) {
    m.AttachSourceAndSink();
    m.SetTimeoutOf(TO_WAIT_FOR_LOGON);
  } else {
    // Called during entry, so RunTransitions goes on to RetryOpen at once. No timeout is set on
    // this branch because RetryOpen sets its own.
    m.Retry("Failed to establish connection");
  }
}
void TStateEstablishing_Logon::OnLoginStoppedEvent(TCM& m) {
  // A completed login ends the row of failures, so the longer pause needs four new failures
  // without a login between them.
  m.retryCounter = 0;
  m.Go(&States().AssurePrompt);
}
void TStateEstablishing_Logon::OnTimeoutEvent(TCM& m) { m.Retry("TIMEOUT: Connection establishment failed"); }

// The fork after login: an MML prompt leads to the command road, an opened alarm channel to the
// stream, and silence or a release to WakeUp.
void TStateEstablishing_AssurePrompt::StateEntry(TCM& m, TConnectionState* previous) {
  TStateEstablishing::StateEntry(m, previous);
  m.SetTimeoutOf(TO_WAIT_FOR_PROMPT);
}
void TStateEstablishing_AssurePrompt::OnReadyToSendNextCommand(TCM& m) {
  switch (m.ClassifyPrompt()) {
    case PROMPT_MML: m.Go(&States().GetAlarmClasses); break;
    case PROMPT_SHELL:
      // A shell prompt means MML is not running yet. The command is sent once, and NoPrompt then
      // accepts nothing but an MML prompt, so a shell that keeps answering cannot cause an endless
      // loop.
      m.SendCommand("mml -a");
      m.Go(&States().NoPrompt);
      break;
    case PROMPT_LOGIN:
      // Login is already over at this point, so being asked again is treated as fatal instead of
      // being repeated by the retry timer.
      m.fatalReason = "Login prompt received";
      m.Go(&States().FatalError);
      break;
    default: m.Retry("Unknown prompt received");
  }
}
void TStateEstablishing_AssurePrompt::OnPrintoutEvent(TCM& m) {
  // Other printouts are passed over here, since only the prompt that follows matters.
  if (m.CpLost()) m.Go(&States().CpNotObtainable);
}
void TStateEstablishing_AssurePrompt::OnReleasedEvent(TCM& m) {
  m.LogStateMessage("OnReleasedEvent!");
  m.Go(&States().WakeUp);
}
void TStateEstablishing_AssurePrompt::OnTimeoutEvent(TCM& m) {
  m.LogStateMessage("TIMEOUT: No prompt received within " + IntToStr(m.Timeout(TO_WAIT_FOR_PROMPT)) + " seconds");
  m.Go(&States().WakeUp);
}
void TStateEstablishing_AssurePrompt::OnMmlSetupSupported(TCM& m) {
  m.LogStateMessage("SWP_MMLSETUP_SUPPORTED");
  m.mmlSetupSupported = true;
}
void TStateEstablishing_AssurePrompt::OnMmlSetupDialogShow(TCM& m) {
  m.LogStateMessage("SWP_MMLSETUP_DIALOG_SHOW");
  // The user may take any time over the dialog, so the prompt timeout is switched off until the
  // dialog is done, when a full one is started again.
  m.ClearStateTimeout();
  m.StateChanged(1, "Waiting for User Input");
}
void TStateEstablishing_AssurePrompt::OnMmlSetupDialogDone(TCM& m) {
  m.LogStateMessage("SWP_MMLSETUP_DIALOG_DONE");
  m.SetTimeoutOf(TO_WAIT_FOR_PROMPT);
  m.StateChanged(1, "Initiating Alarm Channel");
}
// After the switch useAlarmChannel is already true, so the same offer on the reopened channel does
// not start another switch.
void TStateEstablishing_AssurePrompt::OnAlarmChannelSupported(TCM& m) {
  m.LogStateMessage("SWP_ALARMCHANNEL_SUPPORTED");
  m.alarmChannelSupported = true;
  // The exchange offers its alarm channel: the channel is opened again for
  // it, unless it failed to open since the last start.
  if (!m.useAlarmChannel && !m.alarmChannelRefused) m.Go(&States().SwitchToAlarmChannel);
}
void TStateEstablishing_AssurePrompt::OnAlarmChannelOpenSucceeded(TCM& m) {
  m.LogStateMessage("SWP_ALARMCHANNEL_OPENSUCCEEDED");
  // The stream delivers the alarms itself, so the steps that ask for classes, categories and the
  // alarm list are passed over.
  m.Go(&States().ReceiveAlarmStream);
}
void TStateEstablishing_AssurePrompt::OnAlarmChannelOpenFailed(TCM& m) {
  m.ConsoleText("Failed to initiate Alarm Channel");
  m.LogStateMessage("SWP_ALARMCHANNEL_OPENFAILED");
  // Must be set before the retry: RetryOpen returns to plain mode, and without this mark the next
  // offer would switch to the failing alarm channel again.
  m.alarmChannelRefused = true;
  m.Retry("ALARM CHANNEL OPEN FAILED");
}

void TStateEstablishing_NoPrompt::StateEntry(TCM& m, TConnectionState* previous) {
  TStateEstablishing::StateEntry(m, previous);
  m.SetTimeoutOf(TO_WAIT_FOR_PROMPT);
}
// The lost CP is checked first, because then no MML prompt can be expected and a pause followed by
// WakeUp is the better way on.
void TStateEstablishing_NoPrompt::OnReadyToSendNextCommand(TCM& m) {
  if (m.CpLost())
    m.Go(&States().CpNotObtainable);
  else if (m.ClassifyPrompt() == PROMPT_MML)
    m.Go(&States().GetAlarmClasses);
  else
    m.Retry("Unknown prompt received");
}
void TStateEstablishing_NoPrompt::OnTimeoutEvent(TCM& m) { m.Retry("TIMEOUT: No MML-prompt received"); }

// Releases and connects again on the channel that is still open, to provoke a new prompt without a
// new login. AssurePrompt comes here when it hears nothing, and CpNotObtainable after its pause.
void TStateEstablishing_WakeUp::StateEntry(TCM& m, TConnectionState* previous) {
  TStateEstablishing::StateEntry(m, previous);
  m.SetTimeoutOf(TO_WAIT_FOR_PROMPT);
  m.LogStateMessage("Trying to reconnect by sending a new connect");
  m.SourceRelease();
  m.SourceConnect();
}
void TStateEstablishing_WakeUp::OnReadyToSendNextCommand(TCM& m) {
  m.LogStateMessage("Received valid prompt");
  if (m.ClassifyPrompt() == PROMPT_MML)
    m.Go(&States().GetAlarmClasses);
  else
    m.Retry("Unknown prompt received");
}
// The release made on entry may be confirmed by this event. It is only logged, since reacting
// would disturb the connect already under way.
void TStateEstablishing_WakeUp::OnReleasedEvent(TCM& m) { m.LogStateMessage("OnReleasedEvent"); }
void TStateEstablishing_WakeUp::OnTimeoutEvent(TCM& m) { m.Retry("TIMEOUT: No MML-prompt received"); }

// Sends the command and waits. The answer is first stored by the maintainer as the last printout;
// it is parsed only when the ready event says the exchange can take another command.
void TStateEstablishing_GetAlarmClasses::StateEntry(TCM& m, TConnectionState* previous) {
  TStateEstablishing::StateEntry(m, previous);
  m.StateChanged(1, "Receiving Alarm classes");
  m.SetTimeoutOf(TO_WAIT_FOR_COMMAND_RESULT);
  m.SendCommand("alclp;");
}
void TStateEstablishing_GetAlarmClasses::OnReadyToSendNextCommand(TCM& m) {
  std::unique_ptr<TAlarmClasses> classes(new TAlarmClasses);
  // A successful parse wins, and the error signs are looked for only after it fails. The old
  // classes are replaced on success alone.
  if (classes->Parse(m.Printout())) {
    m.alarmClasses = std::move(classes);
    // Passed as a reference because the maintainer stays the owner; the alarm lists built later
    // use the same object.
    m.Transmitter().AlarmClassesReceived(*m.alarmClasses);
    m.Go(&States().GetAlarmCategories);
  } else if (m.CpLost()) {
    m.Go(&States().CpNotObtainable);
  } else if (m.Busy()) {
    // The busy state remembers this one and comes back, which runs the entry again and so sends
    // the command again.
    m.Go(&States().EstablishingFunctionBusy);
  } else {
    m.fatalReason = "FAILED TO PARSE ALARM CLASSES";
    m.Go(&States().FatalError);
  }
}
void TStateEstablishing_GetAlarmClasses::OnTimeoutEvent(TCM& m) { m.Retry("TIMEOUT: No alarm classes received"); }

void TStateEstablishing_GetAlarmCategories::StateEntry(TCM& m, TConnectionState* previous) {
  TStateEstablishing::StateEntry(m, previous);
  m.StateChanged(1, "Receiving Alarm categories");
  m.SetTimeoutOf(TO_WAIT_FOR_COMMAND_RESULT);
  m.SendCommand("alacp;");
}
// Same order of checks as for the classes. Success ends the connection procedure, as GetAlarmList
// belongs to the active group.
void TStateEstablishing_GetAlarmCategories::OnReadyToSendNextCommand(TCM& m) {
  std::unique_ptr<TAlarmCategories> categories(new TAlarmCategories);
  if (categories->Parse(m.Printout())) {
    for (int i = 0; i < categories->NameCount(); ++i)
      m.ConsoleText("Alarm Category[" + IntToStr(i) + "] = \"" + categories->NameByNumber(i) + "\"");
    // Moved only after the names are printed, because the local pointer is empty from here on.
    m.alarmCategories = std::move(categories);
    m.Transmitter().AlarmCategoriesReceived(*m.alarmCategories);
    m.Go(&States().GetAlarmList);
  } else if (m.CpLost()) {
    m.Go(&States().CpNotObtainable);
  } else if (m.Busy()) {
    m.Go(&States().EstablishingFunctionBusy);
  } else {
    m.fatalReason = "FAILURE TO PARSE ALARM CLASSES";
    m.Go(&States().FatalError);
  }
}
void TStateEstablishing_GetAlarmCategories::OnTimeoutEvent(TCM& m) {
  m.Retry("TIMEOUT: No alarm categories received");
}

void TStateEstablishing_RetryOpen::StateEntry(TCM& m, TConnectionState* previous) {
  TStateEstablishing::StateEntry(m, previous);
  // Each retry logs on in plain mode first. AssurePrompt then decides again whether to switch, if
  // the exchange offers the alarm channel and it has not been refused.
  m.useAlarmChannel = false;
  AnsiString text = m.retryReason + " - pausing";
  m.StateChanged(1, text);
  Error(m, text);
  // Emptied after use, so an old reason is not shown for a later failure.
  m.retryReason.clear();
  m.LogStateMessage("Closing Orvel");
  m.CloseAll();
  ++m.retryCounter;
  m.LogStateMessage("Starting RETRY timer");
  // The counter has already been raised, so failures 1 to 3 in a row get the short pause and the
  // fourth and later ones the long pause.
  m.SetTimeoutOf(m.retryCounter >= 4 ? TO_NEXT_LONG_RETRY_OPEN : TO_NEXT_RETRY_OPEN);
}
void TStateEstablishing_RetryOpen::OnTimeoutEvent(TCM& m) {
  // Prepared for the coming attempt: a port closed during Logon sets no reason, so this one is
  // shown. Failures that go through Retry overwrite it.
  m.retryReason = "TIMEOUT: Failed to re-establish connection";
  m.Go(&States().Logon);
}

void TStateEstablishing_FunctionBusy::StateEntry(TCM& m, TConnectionState* previous) {
  TStateEstablishing::StateEntry(m, previous);
  // The state that met the busy answer is entered again after the pause and repeats its command.
  m.returnState = previous;
  m.StateChanged(1, "Function busy - pausing");
  Error(m, "Function busy - pausing");
  m.SetTimeoutOf(TO_NEXT_RETRY_AFTER_FUNCTION_BUSY);
}
void TStateEstablishing_FunctionBusy::OnTimeoutEvent(TCM& m) { m.Go(m.returnState); }
// An update request cuts the pause short and repeats the command at once.
void TStateEstablishing_FunctionBusy::OnUpdateRequested(TCM& m) { m.Go(m.returnState); }

// Pauses without closing anything, so WakeUp can try again on the same login. Active states come
// here too, and the way back then runs through the classes, the categories and the list.
void TStateEstablishing_CpNotObtainable::StateEntry(TCM& m, TConnectionState* previous) {
  TStateEstablishing::StateEntry(m, previous);
  m.StateChanged(1, "CP NOT OBTAINABLE - pausing");
  Error(m, "CP NOT OBTAINABLE - pausing");
  m.SetTimeoutOf(TO_NEXT_RETRY_OPEN);
}
void TStateEstablishing_CpNotObtainable::OnTimeoutEvent(TCM& m) { m.Go(&States().WakeUp); }

// Closes the plain connection and pauses before reopening, because the alarm channel needs an open
// with other flags.
void TStateEstablishing_SwitchToAlarmChannel::StateEntry(TCM& m, TConnectionState*) {
  m.LogStateMessage("Switching to Alarm Channel");
  m.CloseAll();
  m.StateChanged(1, "Initiating Alarm channel");
  m.SetTimeoutOf(TO_DELAY_BEFORE_CONNECTING_ALARM_CHANNEL);
}
void TStateEstablishing_SwitchToAlarmChannel::OnTimeoutEvent(TCM& m) {
  // Set only when the pause is over. A stop during the pause therefore leaves plain mode in force
  // for the next start.
  m.useAlarmChannel = true;
  m.Go(&States().Logon);
}

// A stream has no command to ask for the list again, so a manual update drops it and logs on in
// plain mode. The exchange's offer can then lead back through SwitchToAlarmChannel.
void TStateEstablishing_UpdateAlarmChannel::StateEntry(TCM& m, TConnectionState*) {
  m.LogStateMessage("Manual Update of Alarm Channel data");
  m.CloseAll();
  m.useAlarmChannel = false;
  m.StateChanged(1, "Manual Update requested");
  m.SetTimeoutOf(TO_DELAY_BEFORE_CONNECTING_ALARM_CHANNEL);
}
void TStateEstablishing_UpdateAlarmChannel::OnTimeoutEvent(TCM& m) { m.Go(&States().Logon); }

void TStateActive_GetAlarmList::StateEntry(TCM& m, TConnectionState* previous) {
  TStateActive::StateEntry(m, previous);
  m.SetTimeoutOf(TO_WAIT_FOR_ALARM_LIST);
  m.SendCommand("ALLIP;");
  // The list just asked for answers any earlier update request; left set, the flag would make
  // GetProcessLoad order a second list.
  m.updateRequested = false;
}
// A long list may take more than the basic timeout, so each line received keeps at least the extra
// time on the clock. Only silence ends the wait.
void TStateActive_GetAlarmList::OnReceivedLineEvent(TCM& m) { m.ExtendStateTimeout(m.Timeout(TO_EXTRA)); }
void TStateActive_GetAlarmList::OnReadyToSendNextCommand(TCM& m) {
  std::unique_ptr<TAlarmList> list(new TAlarmList(m.alarmClasses.get(), m.alarmCategories.get()));
  list->OwnsObjects = true;
  if (list->ParseAlarmListPrintout(m.Printout())) {
    // Until here the list frees its alarms if parsing fails. From here the receiver takes the list
    // and the alarms.
    list->OwnsObjects = false;
    m.Transmitter().AlarmListReceived(list.release());
    m.Go(&States().GetProcessLoad);
  } else if (m.CpLost()) {
    m.Go(&States().CpNotObtainable);
  } else if (m.Busy()) {
    m.Go(&States().ActiveFunctionBusy);
  } else {
    m.ErrorReport("UNHANDLED PRINTOUT IN ALARM LIST", &m.Printout(), false);
    // Unlike unreadable classes, an unreadable list is not fatal: it is reported in full and the
    // connection is built up again.
    m.Retry("UNHANDLED PRINTOUT IN ALARM LIST");
  }
}
void TStateActive_GetAlarmList::OnTimeoutEvent(TCM& m) { m.Retry("TIMEOUT: No alarm list received"); }

void TStateActive_GetProcessLoad::StateEntry(TCM& m, TConnectionState* previous) {
  TStateActive::StateEntry(m, previous);
  m.SetTimeoutOf(TO_WAIT_FOR_COMMAND_RESULT);
  // Once the load command has been refused, a text is sent for the exchange to echo instead. The
  // step then still proves that the CP answers.
  m.SendCommand(m.processorLoadSupported ? "PLLDP;" : "IOTXP:CP_TELLS_ALERTDESK_IT_IS_ALIVE;");
}
void TStateActive_GetProcessLoad::OnReadyToSendNextCommand(TCM& m) {
  // Sets the normal successor first: Connect when an update is waiting, as that leads to a new
  // list, otherwise Release. The CP and busy branches below replace it with a later Go; the other
  // paths keep it. The cast gives both branches of the conditional a common type.
  m.Go(m.updateRequested ? static_cast<TConnectionState*>(&States().Connect) : &States().Release);
  const TStringList& lines = m.Printout();
  // The echoed text means the CP is alive but has no load to report, so null is sent in place of
  // data.
  if (TGeneralPrintoutAnalyzer::HasLine(lines, "CP_TELLS_ALERTDESK_IT_IS_ALIVE")) {
    m.Transmitter().ProcessorLoadReceived(nullptr);
    return;
  }
  std::unique_ptr<TProcessorLoadDataList> load(new TProcessorLoadDataList);
  if (ParseProcessorLoad(*load, lines)) {
    m.Transmitter().ProcessorLoadReceived(load.release());
  } else if (m.CpLost()) {
    m.Go(&States().CpNotObtainable);
  } else if (m.Busy()) {
    m.Go(&States().ActiveFunctionBusy);
  } else {
    // "NOT ACCEPTED" is the expected refusal of an exchange without this command, so it is not
    // reported as unknown.
    if (!TGeneralPrintoutAnalyzer::HasLine(lines, "NOT ACCEPTED")) m.ErrorReport("Unknown printout", &lines, true);
    // Later rounds use the echo text instead, until a start from Stopped sets the flag again.
    m.processorLoadSupported = false;
    m.Transmitter().ProcessorLoadReceived(nullptr);
  }
}
// Only noted, as a command is still running; the ready event reads the flag when it picks the next
// state.
void TStateActive_GetProcessLoad::OnUpdateRequested(TCM& m) { m.updateRequested = true; }
void TStateActive_GetProcessLoad::OnTimeoutEvent(TCM& m) { m.Retry("TIMEOUT: Failed to get process load"); }

// Gives the exchange's connection back between tests. The resting round is SpontanousAlarms,
// Connect, GetProcessLoad, Release and SpontanousAlarms again.
void TStateActive_Release::StateEntry(TCM& m, TConnectionState* previous) {
  TStateActive::StateEntry(m, previous);
  m.SetTimeoutOf(TO_WAIT_FOR_RELEASE);
  m.SourceRelease();
}
void TStateActive_Release::OnReleasedEvent(TCM& m) { m.Go(&States().SpontanousAlarms); }
void TStateActive_Release::OnUpdateRequested(TCM& m) {
  // The flag makes Connect go on to GetAlarmList rather than to the load test.
  m.updateRequested = true;
  m.Go(&States().Connect);
}
void TStateActive_Release::OnTimeoutEvent(TCM& m) { m.Retry("TIMEOUT: Failed to release channel"); }

void TStateActive_SpontanousAlarms::StateEntry(TCM& m, TConnectionState* previous) {
  TStateActive::StateEntry(m, previous);
  m.SetTimeoutOf(TO_NEXT_CONNECTION_TEST);
}
void TStateActive_SpontanousAlarms::OnReceivedLineEvent(TCM& m) {
  // Incoming lines put off the connection test, but only up to a limit, or steady traffic would
  // prevent it for good. If the limit were 600, a line at second 599 would still extend the wait
  // and one at 600 would not.
  if (m.elapsedSeconds < m.Timeout(TO_MAX_WAIT_FOR_CONNECTION_TEST)) m.ExtendStateTimeout(m.Timeout(TO_EXTRA));
}
// Here the timeout is the normal course and no failure: it starts the next connection test.
void TStateActive_SpontanousAlarms::OnTimeoutEvent(TCM& m) { m.Go(&States().Connect); }
void TStateActive_SpontanousAlarms::OnUpdateRequested(TCM& m) {
  m.updateRequested = true;
  m.Go(&States().Connect);
}

void TStateActive_Connect::StateEntry(TCM& m, TConnectionState* previous) {
  TStateActive::StateEntry(m, previous);
  m.SetTimeoutOf(TO_WAIT_FOR_ACTIVE_CONNECT);
  m.SourceConnect();
}
// Needs an MML prompt before any command is sent. A waiting update reads the whole list, which
// then goes on to the load test by itself; otherwise the load test comes directly.
void TStateActive_Connect::OnReadyToSendNextCommand(TCM& m) {
  if (m.ClassifyPrompt() != PROMPT_MML)
    m.Retry("No MML prompt received");
  else if (m.updateRequested)
    m.Go(&States().GetAlarmList);
  else
    m.Go(&States().GetProcessLoad);
}
void TStateActive_Connect::OnUpdateRequested(TCM& m) { m.updateRequested = true; }
void TStateActive_Connect::OnTimeoutEvent(TCM& m) { m.Retry("TIMEOUT: Failed to connect channel, no prompt"); }

void TStateActive_FunctionBusy::StateEntry(TCM& m, TConnectionState* previous) {
  TStateActive::StateEntry(m, previous);
  // Either GetAlarmList or GetProcessLoad; entering it again sends its command once more.
  m.returnState = previous;
  m.StateChanged(2, "Function busy - pausing");
  m.SetTimeoutOf(TO_NEXT_RETRY_AFTER_FUNCTION_BUSY);
}
void TStateActive_FunctionBusy::OnTimeoutEvent(TCM& m) { m.Go(m.returnState); }
void TStateActive_FunctionBusy::OnUpdateRequested(TCM& m) { m.Go(m.returnState); }

void TStateActive_ReceiveAlarmStream::StateEntry(TCM& m, TConnectionState* previous) {
  TStateActive::StateEntry(m, previous);
  m.SetTimeoutOf(TO_WAIT_FOR_ALARM_CHANNEL_HEARTBEAT);
  m.processorLoadSupported = false;
  // An empty list object is sent here, not the null that GetProcessLoad sends when it has no data,
  // and the receiver takes it over.
  m.Transmitter().ProcessorLoadReceived(new TProcessorLoadDataList);
  m.Transmitter().PostEvent(EVENT_ALARM_STREAM_STARTED, AnsiString());
}
// Each heartbeat starts a full new wait. XML alarms do not, so a stream without heartbeats is
// given up even while alarms still arrive.
void TStateActive_ReceiveAlarmStream::OnAlarmChannelHeartbeat(TCM& m) {
  m.ConsoleText("*** AlarmChannel; Heartbeat");
  m.LogStateMessage("SWP_ALARMCHANNEL_HEARTBEAT");
  m.Transmitter().PostEvent(EVENT_HEARTBEAT, AnsiString());
  m.SetTimeoutOf(TO_WAIT_FOR_ALARM_CHANNEL_HEARTBEAT);
}
void TStateActive_ReceiveAlarmStream::OnTimeoutEvent(TCM& m) {
  m.LogStateMessage("*** heartbeat timeout ***");
  m.Retry("TIMEOUT: No heartbeat received");
}
void TStateActive_ReceiveAlarmStream::OnUpdateRequested(TCM& m) {
  m.LogStateMessage("*** Manual update ***");
  m.retryReason = "Manual update requested";
  m.Go(&States().UpdateAlarmChannel);
}
// The source text was fetched from the channel just before this event. Losing, regaining or
// getting out of step with a source is passed on as an event and leaves the stream and its timeout
// untouched.
void TStateActive_ReceiveAlarmStream::OnAlarmChannelLostSource(TCM& m) {
  m.ConsoleText("*** AlarmChannel; Lost CP Source: " + m.alarmSourceText);
  m.LogStateMessage("SWP_ALARMCHANNEL_LOSTSOURCE: " + m.alarmSourceText);
  m.Transmitter().PostEvent(EVENT_LOST_CP_SOURCE, m.alarmSourceText);
}
void TStateActive_ReceiveAlarmStream::OnAlarmChannelRegainedSource(TCM& m) {
  m.ConsoleText("*** AlarmChannel; Regained CP Source: " + m.alarmSourceText);
  m.LogStateMessage("SWP_ALARMCHANNEL_REGAINEDSOURCE: " + m.alarmSourceText);
  m.Transmitter().PostEvent(EVENT_REGAINED_CP_SOURCE, m.alarmSourceText);
}
void TStateActive_ReceiveAlarmStream::OnAlarmChannelOutOfSync(TCM& m) {
  m.ConsoleText("*** AlarmChannel; Out of Sync CP Source: " + m.alarmSourceText);
  m.LogStateMessage("SWP_ALARMCHANNEL_OUTOFSYNC: " + m.alarmSourceText);
  m.Transmitter().PostEvent(EVENT_CP_SOURCE_OUT_OF_SYNC, m.alarmSourceText);
}
// Replaces the copy on disk with the DTD just received. The name has no path, so the file lands in
// the process's current directory.
void TStateActive_ReceiveAlarmStream::OnAlarmChannelXmlDtd(TCM& m) {
  m.ConsoleText(m.dtdText);
  m.LogStateMessage("Alarm DTD received");
  DeleteFileA("AlarmChannel.dtd");
  HANDLE file = CreateFileA("AlarmChannel.dtd", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Without the file the stream simply goes on; the text is still in dtdText and on the console.
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, m.dtdText.data(), (DWORD)m.dtdText.size(), &written, nullptr);
  CloseHandle(file);
}
void TStateActive_ReceiveAlarmStream::OnAlarmChannelXmlPrintout(TCM& m) {
  TNoMessages messages(m);
  // The messages object is needed only during this call and lives on the stack. An element that
  // gives no alarm ends here, before a list is made that nobody would free.
  TAlarm* alarm = ReadXmlAlarm(m.xmlElementText, messages);
  if (!alarm) return;
  // Each element is sent at once as a list of one. The classes and categories are null if the
  // stream opened before any were read on this maintainer.
  TAlarmList* list = NewPostedList(m);
  list->Add(alarm);
  m.Transmitter().AdditionalAlarmsReceived(list);
}
