// One channel's engine: it owns the engines of sending, receiving, the
// transmission and the X-modem transfer, and wires them to one another and
// to the parts it is given (state, link, view, host, logs, settings). The
// channel window owns one; tests build one without a frame.
#pragma once

#include "channelhost.h"
#include "channelstate.h"
#include "channelview.h"
#include "cmdroad.h"
#include "driverhooks.h"
#include "engineparts.h"
#include "linesink.h"
#include "receiveengine.h"
#include "scriptcommands.h"
#include "sendengine.h"
#include "transmitdriver.h"
#include "wordlists.h"
#include "xmodemtransfer.h"

class TChannelEngine {
 public:
  // The parts are copied; the engines it owns then take their places.
  explicit TChannelEngine(const TEngineParts& given);
  TChannelEngine(const TChannelEngine&) = delete;
  TChannelEngine& operator=(const TChannelEngine&) = delete;

  TEngineParts& Parts() { return parts; }
  // Another link in the place of the current one (null: none).
  void SetLink(TTargetLink* link);

 private:
  TEngineParts parts;

 public:
  // ---- receive (A)
  TReceiveEngine receive{parts};

  // ---- send (B)
  TSendEngine send{parts};
  TWordLists words{parts};

  // ---- transmission (C)
  TTransmitDriver transmit{parts};
  // How the other engines reach it.
  TDriverHooks transmitHooks{transmit};

  // ---- X-modem (D)
  TXModemTransfer xmodem{parts};

  // ---- script commands of plug-ins
  TScriptCommands script{parts, send, transmit, words, xmodem};
};
