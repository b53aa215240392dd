// The connection states of a channel: one shared object per state class,
// holding nothing of a connection. Each event operation decides what to do
// through the maintainer and stores the next state there.
#pragma once

#include "vclfw.h"

// Gives a connection its behaviour per state. An event becomes a virtual call on the current state
// object, with the maintainer passed in, and the class of that object decides the reaction. The
// base class supplies a body for what a state does not handle, the two groups override what their
// members share, and the leaf classes add the rest. As the states have no fields, whatever must
// outlast an event, such as the seconds left or the retry count, is kept in the maintainer. A
// state is identified by the address of its object in the set that States() returns.
class TConnectionMaintainer;
typedef TConnectionMaintainer TCM;

class TConnectionState {
 public:
  virtual ~TConnectionState() {}
  // Receives the state being left, so an entry can depend on where the machine came from. The
  // timeout of a state is armed on the way in: after a change to SpontanousAlarms the maintainer
  // has 60 seconds remaining.
  virtual void StateEntry(TCM& m, TConnectionState* previous);
  virtual void StateExit(TCM& m, TConnectionState* next);
  virtual void OnStartEvent(TCM& m);
  virtual void OnStopEvent(TCM& m);
  virtual void OnLoginStartedEvent(TCM& m);
  virtual void OnLoginStoppedEvent(TCM& m);
  virtual void OnConnectedEvent(TCM& m);
  virtual void OnPrintoutEvent(TCM& m);
  virtual void OnReleasedEvent(TCM& m);
  virtual void OnTimeoutEvent(TCM& m);
  virtual void OnLoginFailedEvent(TCM& m);
  virtual void OnPortClosedEvent(TCM& m);
  virtual void OnVerifiedEvent(TCM& m);
  virtual void OnPromptEvent(TCM& m);
  virtual void OnReadyToSendNextCommand(TCM& m);
  virtual void OnUpdateRequested(TCM& m);
  // The empty body lets lines pass without a trace in a state that has no use for them, whereas a
  // timeout in TStateStopped leaves an "*ignored*" debug line.
  virtual void OnReceivedLineEvent(TCM& m) {}
  virtual void OnIncompleteLineEvent(TCM& m) {}
  virtual void OnMmlSetupSupported(TCM& m);
  virtual void OnMmlSetupDialogShow(TCM& m);
  virtual void OnMmlSetupDialogDone(TCM& m);
  virtual void OnAlarmChannelSupported(TCM& m);
  virtual void OnAlarmChannelNotSupported(TCM& m);
  virtual void OnAlarmChannelOpenSucceeded(TCM& m);
  virtual void OnAlarmChannelOpenFailed(TCM& m);
  virtual void OnAlarmChannelXmlDtd(TCM& m);
  virtual void OnAlarmChannelXmlPrintout(TCM& m);
  virtual void OnAlarmChannelLostSource(TCM& m);
  virtual void OnAlarmChannelRegainedSource(TCM& m);
  virtual void OnAlarmChannelOutOfSync(TCM& m);
  virtual void OnAlarmChannelHeartbeat(TCM& m);
  // Left pure by both group classes as well, which keeps them abstract: only the leaves, which use
  // STATE_NAME, can be instantiated. The name shows up in debug texts such as "=TStateStopped)".
  virtual AnsiString GetName() const = 0;

 protected:
  // Takes the name of the event method as text, and the debug message then reads, for example,
  // "OnStopEvent *ignored*".
  void Ignored(TCM& m, const char* operation);
};

// Expands to a complete GetName() that returns the argument as text, so it takes the class's own
// name without quotes and needs no semicolon. A copied class that keeps the old argument would
// still compile and report the wrong state.
#define STATE_NAME(name) \
  AnsiString GetName() const override { return #name; }

class TStateStopped : public TConnectionState {
 public:
  STATE_NAME(TStateStopped)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnStartEvent(TCM& m) override;
};

// A dead end by design of its overrides: OnStartEvent is the one event it handles itself, so stops
// and timeouts fall through to the base class and leave the state as it is.
class TStateFatalError : public TConnectionState {
 public:
  STATE_NAME(TStateFatalError)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnStartEvent(TCM& m) override;
};

// The group that logs on and makes sure of the prompt.
class TStateEstablishing : public TConnectionState {
 public:
  // Each leaf of the group overrides this again, so this body runs only where a leaf's own
  // StateEntry calls it by its qualified name.
  void StateEntry(TCM& m, TConnectionState* previous) override;
  // No leaf overrides this, so one body serves the exit from each Establishing state, including a
  // step to another member of the group; next tells the two apart.
  void StateExit(TCM& m, TConnectionState* next) override;
  void OnLoginFailedEvent(TCM& m) override;
  void OnPortClosedEvent(TCM& m) override;
  void OnStopEvent(TCM& m) override;
};

// The group of a working connection.
class TStateActive : public TConnectionState {
 public:
  void StateEntry(TCM& m, TConnectionState* previous) override;
  // Replaces the base version with nothing, so code added to TConnectionState::StateExit would not
  // run when an Active state is left.
  void StateExit(TCM& m, TConnectionState* next) override {}
  void OnPortClosedEvent(TCM& m) override;
  void OnStopEvent(TCM& m) override;
  // Applies to Release, FunctionBusy and ReceiveAlarmStream. The other four Active states override
  // it, either with an empty body or with a direct call to SpontaneousPrintout.
  void OnPrintoutEvent(TCM& m) override;

 protected:
  // Alarms of a spontaneous printout, or its fault handled.
  void SpontaneousPrintout(TCM& m);
};

class TStateEstablishing_Logon : public TStateEstablishing {
 public:
  STATE_NAME(TStateEstablishing_Logon)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnLoginStoppedEvent(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
};

// The junction of the logon: from here a login prompt leads to FatalError, an offered alarm
// channel to SwitchToAlarmChannel, and a failed opening of that channel to RetryOpen. It is also
// the only state that handles the three MML setup events; elsewhere they reach the base class.
class TStateEstablishing_AssurePrompt : public TStateEstablishing {
 public:
  STATE_NAME(TStateEstablishing_AssurePrompt)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnReadyToSendNextCommand(TCM& m) override;
  void OnPrintoutEvent(TCM& m) override;
  void OnReleasedEvent(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
  void OnMmlSetupSupported(TCM& m) override;
  void OnMmlSetupDialogShow(TCM& m) override;
  void OnMmlSetupDialogDone(TCM& m) override;
  void OnAlarmChannelSupported(TCM& m) override;
  void OnAlarmChannelOpenSucceeded(TCM& m) override;
  void OnAlarmChannelOpenFailed(TCM& m) override;
};

class TStateEstablishing_NoPrompt : public TStateEstablishing {
 public:
  STATE_NAME(TStateEstablishing_NoPrompt)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnReadyToSendNextCommand(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
};

class TStateEstablishing_WakeUp : public TStateEstablishing {
 public:
  STATE_NAME(TStateEstablishing_WakeUp)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnReadyToSendNextCommand(TCM& m) override;
  void OnReleasedEvent(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
};

class TStateEstablishing_GetAlarmClasses : public TStateEstablishing {
 public:
  STATE_NAME(TStateEstablishing_GetAlarmClasses)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnReadyToSendNextCommand(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
};

class TStateEstablishing_GetAlarmCategories : public TStateEstablishing {
 public:
  STATE_NAME(TStateEstablishing_GetAlarmCategories)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnReadyToSendNextCommand(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
};

// A pause that ends by its timeout. Entering it counts a retry, and the count sets the length: 35
// seconds for the first three, 120 from the fourth. An update request is not handled here and
// cannot shorten the wait.
class TStateEstablishing_RetryOpen : public TStateEstablishing {
 public:
  STATE_NAME(TStateEstablishing_RetryOpen)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnTimeoutEvent(TCM& m) override;
};

class TStateEstablishing_FunctionBusy : public TStateEstablishing {
 public:
  STATE_NAME(TStateEstablishing_FunctionBusy)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnTimeoutEvent(TCM& m) override;
  void OnUpdateRequested(TCM& m) override;
};

class TStateEstablishing_CpNotObtainable : public TStateEstablishing {
 public:
  STATE_NAME(TStateEstablishing_CpNotObtainable)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnTimeoutEvent(TCM& m) override;
};

// Waits two seconds, and its timeout then reopens the connection for the alarm channel. If that
// open fails, the machine lands in RetryOpen.
class TStateEstablishing_SwitchToAlarmChannel : public TStateEstablishing {
 public:
  STATE_NAME(TStateEstablishing_SwitchToAlarmChannel)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnTimeoutEvent(TCM& m) override;
};

class TStateEstablishing_UpdateAlarmChannel : public TStateEstablishing {
 public:
  STATE_NAME(TStateEstablishing_UpdateAlarmChannel)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnTimeoutEvent(TCM& m) override;
};

class TStateActive_GetAlarmList : public TStateActive {
 public:
  STATE_NAME(TStateActive_GetAlarmList)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  // Keeps a printout that arrives during the list command from being treated as spontaneous
  // alarms; the end of the answer is seen in OnReadyToSendNextCommand.
  void OnPrintoutEvent(TCM& m) override {}
  void OnReceivedLineEvent(TCM& m) override;
  void OnReadyToSendNextCommand(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
};

class TStateActive_GetProcessLoad : public TStateActive {
 public:
  STATE_NAME(TStateActive_GetProcessLoad)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnPrintoutEvent(TCM& m) override {}
  void OnReadyToSendNextCommand(TCM& m) override;
  // Only notes the request while the load command is under way. Once the answer has ended, the
  // machine goes through Connect to fetch the alarm list.
  void OnUpdateRequested(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
};

class TStateActive_Release : public TStateActive {
 public:
  STATE_NAME(TStateActive_Release)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnReleasedEvent(TCM& m) override;
  void OnUpdateRequested(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
};

// The resting state of a connection without the alarm channel. Received lines can postpone its
// timeout, and when that fires the machine goes to Connect to test the connection.
class TStateActive_SpontanousAlarms : public TStateActive {
 public:
  STATE_NAME(TStateActive_SpontanousAlarms)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnPrintoutEvent(TCM& m) override { SpontaneousPrintout(m); }
  void OnReceivedLineEvent(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
  void OnUpdateRequested(TCM& m) override;
};

// Makes sure of the prompt again before the next command. With an update requested it continues to
// GetAlarmList, otherwise to the load command.
class TStateActive_Connect : public TStateActive {
 public:
  STATE_NAME(TStateActive_Connect)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnReadyToSendNextCommand(TCM& m) override;
  // The exchange may still print alarms by itself while the connection is being made, so they are
  // taken here just as in SpontanousAlarms.
  void OnPrintoutEvent(TCM& m) override { SpontaneousPrintout(m); }
  void OnUpdateRequested(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
};

class TStateActive_FunctionBusy : public TStateActive {
 public:
  STATE_NAME(TStateActive_FunctionBusy)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnTimeoutEvent(TCM& m) override;
  void OnUpdateRequested(TCM& m) override;
};

class TStateActive_ReceiveAlarmStream : public TStateActive {
 public:
  STATE_NAME(TStateActive_ReceiveAlarmStream)
  void StateEntry(TCM& m, TConnectionState* previous) override;
  void OnAlarmChannelHeartbeat(TCM& m) override;
  void OnTimeoutEvent(TCM& m) override;
  void OnUpdateRequested(TCM& m) override;
  void OnAlarmChannelLostSource(TCM& m) override;
  void OnAlarmChannelRegainedSource(TCM& m) override;
  void OnAlarmChannelOutOfSync(TCM& m) override;
  void OnAlarmChannelXmlDtd(TCM& m) override;
  void OnAlarmChannelXmlPrintout(TCM& m) override;
  void OnIncompleteLineEvent(TCM& m) override {}
};

#undef STATE_NAME

// The twenty shared states.
struct TConnectionStates {
  TStateStopped Stopped;
  TStateFatalError FatalError;
  TStateEstablishing_Logon Logon;
  TStateEstablishing_AssurePrompt AssurePrompt;
  TStateEstablishing_SwitchToAlarmChannel SwitchToAlarmChannel;
  TStateEstablishing_UpdateAlarmChannel UpdateAlarmChannel;
  TStateEstablishing_NoPrompt NoPrompt;
  TStateEstablishing_WakeUp WakeUp;
  TStateEstablishing_RetryOpen RetryOpen;
  // Carries its group in the name, like ActiveFunctionBusy below, because both groups have a
  // FunctionBusy state and they resume on different roads.
  TStateEstablishing_FunctionBusy EstablishingFunctionBusy;
  TStateEstablishing_CpNotObtainable CpNotObtainable;
  TStateEstablishing_GetAlarmClasses GetAlarmClasses;
  TStateEstablishing_GetAlarmCategories GetAlarmCategories;
  TStateActive_ReceiveAlarmStream ReceiveAlarmStream;
  TStateActive_GetAlarmList GetAlarmList;
  TStateActive_Release Release;
  TStateActive_SpontanousAlarms SpontanousAlarms;
  TStateActive_Connect Connect;
  TStateActive_GetProcessLoad GetProcessLoad;
  TStateActive_FunctionBusy ActiveFunctionBusy;
};
// Must hand out the same set on each call, since callers compare addresses, as in Current() ==
// &States().Stopped.
TConnectionStates& States();
