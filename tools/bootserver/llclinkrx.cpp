// Received frames and timer expiries of the type 2 links.
#include <string.h>

#include "llclinkmachine.h"
#include "logadm.h"

namespace {

// Control octets with the P/F bit clear, as Control() answers them. The bit travels in code as
// 0x100 and a response as 0x1000, so a polled SABME is 0x16F and a UA with F is 0x1163.
enum { kI = 0x00, kRR = 0x01, kRNR = 0x05, kREJ = 0x09, kDISC = 0x43, kSABME = 0x6F, kDM = 0x0F, kUA = 0x63,
       kFRMR = 0x87, kXID = 0xAF, kTEST = 0xE3 };
// Expire indexes its table of names with these, so the two orders must stay in step.
enum { kTimerAck = 0, kTimerAckDelay = 1, kTimerPoll = 2, kTimerBusy = 3 };

}  // namespace

void LinkMachine::Receive(const LinkFrame& f, const uint8_t* local, const uint8_t* remote, uint8_t local_sap,
                          uint8_t remote_sap) {
  LinkStation* l = Lookup(local, remote, local_sap, remote_sap);
  if (!l) {
    NoLink(f, local, remote, local_sap, remote_sap);
    return;
  }
  NoteState(l);
  OnLink(l, f);
  // OnLink may free the link, as on a DISC or DM, so l is looked up in the live set before it is
  // touched again.
  if (Alive(l)) NoteState(l);
}

void LinkMachine::NoLink(const LinkFrame& f, const uint8_t* local, const uint8_t* remote, uint8_t local_sap,
                         uint8_t remote_sap) {
  int control = f.Control();
  if (f.command && control == kDISC) {
    Reply(f, kDM, f.pf);
  } else if (f.command && f.pf && (control == kI || control == kRR || control == kRNR || control == kREJ)) {
    Reply(f, kDM, true);
  } else if (f.command && control == kSABME) {
    const uint8_t* own = c.host_.OwnMac();
    // Only a SABME sent to the station's own address opens a link, not one sent to a group. While
    // the station is disabled there is no own address to compare.
    if (!own || memcmp(local, own, 6)) return;
    LinkStation* l = Create(local, remote, local_sap, remote_sap);
    l->f_owed = f.pf;
    l->state = kLinkConn;
    Indicate(l, kIndConnect);
    NoteState(l);
  }
}

// True means the FRMR procedure has dealt with the frame and the caller must drop it. With V(A)
// 126 and V(S) 2 the valid values are 126, 127, 0, 1 and 2, so an N(R) of 5 is refused.
bool LinkMachine::RejectNr(LinkStation* l, const LinkFrame& f) {
  if (NrValid(l, f.nr)) return false;
  LogMessage(SystemMsg, "BexlInvNr", f.nr);
  FrmrProcedure(l, f, kFrmrZ);
  return true;
}

void LinkMachine::OnLink(LinkStation* l, const LinkFrame& f) {
  if (!DataState(l->state)) {
    OtherState(l, f);
    return;
  }
  if ((f.control[0] & 3) == 3) {
    UFrame(l, f);
  } else if (f.control[0] & 1) {
    // Two SAPs and two control bytes make 4, so a longer S frame carries information it may not
    // have.
    if (f.length_field > 4) {
      LogMessage(SystemMsg, "BexlSInfo", f.code);
      FrmrProcedure(l, f, kFrmrW | kFrmrX);
      return;
    }
    if (RejectNr(l, f)) return;
    // N(R) is taken before SFrame runs, because a REJ there sets V(S) back to V(A) and must resend
    // only what is still unacknowledged.
    Acknowledge(l, f.nr, true);
    SFrame(l, f);
  } else {
    IFrame(l, f);
  }
}

void LinkMachine::IFrame(LinkStation* l, const LinkFrame& f) {
  if (f.ns != l->vr) {
    if (f.ns == ((l->last_nr_sent - 1) & 127)) {
      LogMessage(SystemMsg, "BadInvNs", f.ns);
      FrmrProcedure(l, f, kFrmrV | kFrmrW);
      return;
    }
    LogMessage(LLCLowMsgR, "BadUnXNs", f.ns);
    if (RejectNr(l, f)) return;
    // The information of a frame out of order is not accepted, but its N(R) is valid and still
    // acknowledges own frames.
    Acknowledge(l, f.nr, true);
    OutOfSequence(l, f);
    return;
  }
  if (f.length_field > 1500) {
    FrmrProcedure(l, f, kFrmrY);
    return;
  }
  if (RejectNr(l, f)) return;
  // The plain case of a bulk transfer. The count of own frames acknowledged goes up together with
  // the data in one indication, and the RR is held back so that it can cover several frames.
  if (l->state == kLinkNormal && f.command && !f.pf && !l->p_outstanding) {
    l->vr = (l->vr + 1) & 127;
    int acknowledged = Acknowledge(l, f.nr, false);
    IndicateData(l, f, acknowledged);
    llcTimer_c::Record* delay = l->timers.ack_delay;
    // An RR goes out at once when 40 or more numbers lie between the last N(R) sent and V(R), or
    // when the delay timer is about to run out. With V(R) 5 and a last N(R) of 93, (5 - 93) & 127
    // is 40, so it is sent; at 39 the timer decides.
    if (((l->vr - l->last_nr_sent) & 127) > 39 || (c.timers_.Running(delay) && c.timers_.Remaining(delay) < 20)) {
      SendS(l, kRR, true, false);
      c.timers_.Stop(delay);
    } else {
      c.timers_.StartIfIdle(kAckDelayTimMs, delay);
    }
    return;
  }
  Acknowledge(l, f.nr, true);
  InSequence(l, f);
}

void LinkMachine::InSequence(LinkStation* l, const LinkFrame& f) {
  bool c1 = f.command && f.pf, r1 = !f.command && f.pf;
  switch (l->state) {
    case kLinkNormal:
    case kLinkReject: {
      int next = l->state == kLinkReject ? kLinkNormal : l->state;
      if (r1) {
        // An F that answers no poll is out of place: the information is dropped and V(R) stays,
        // though IFrame has already used the N(R).
        if (!l->p_outstanding) return;
        Accept(l, f, 0);
        ClearP(l);
        ClearBusy(l);
      } else {
        Accept(l, f, 0);
        if (c1) SendS(l, kRR, true, true);
      }
      l->state = next;
      return;
    }
    case kLinkAwait:
    case kLinkAwaitReject:
      Accept(l, f, 0);
      if (r1) {
        ClearP(l);
        // The F answers the poll that began the wait, so its N(R) shows what the remote really
        // has, and everything from V(A) on is sent again.
        l->vs = l->va;
        Retransmit(l, false);
        ClearBusy(l);
        l->state = kLinkNormal;
        return;
      }
      SendS(l, kRR, true, c1);
      if (l->state == kLinkAwaitReject) l->state = kLinkAwait;
      return;
  }
}

void LinkMachine::OutOfSequence(LinkStation* l, const LinkFrame& f) {
  bool c1 = f.command && f.pf, r1 = !f.command && f.pf;
  switch (l->state) {
    case kLinkNormal:
      if (r1) {
        if (!l->p_outstanding) return;
        SendS(l, kREJ, false, false);
        ClearP(l);
        ClearBusy(l);
      } else if (c1) {
        SendS(l, kREJ, true, true);
      } else {
        SendS(l, kREJ, false, false);
      }
      l->state = kLinkReject;
      return;
    // A gap is reported by one REJ, sent on the way into this state. Further frames out of order
    // draw at most the RR a poll demands; otherwise each frame behind the lost one would ask for
    // the same retransmission.
    case kLinkReject:
      if (c1) SendS(l, kRR, true, true);
      if (r1 && l->p_outstanding) {
        ClearP(l);
        ClearBusy(l);
      }
      return;
    case kLinkAwait:
    case kLinkAwaitReject:
      if (r1) {
        if (l->state == kLinkAwait) SendS(l, kREJ, false, true);
        l->vs = f.nr;
        ClearP(l);
        Retransmit(l, false);
        ClearBusy(l);
        l->state = kLinkReject;
        return;
      }
      if (l->state == kLinkAwaitReject) {
        if (c1) SendS(l, kRR, true, true);
        return;
      }
      if (c1)
        SendS(l, kREJ, true, true);
      else
        SendS(l, kREJ, !f.command, false);  // I c0 gets REJ c0, I r0 REJ r0
      l->state = kLinkAwaitReject;
      return;
  }
}

void LinkMachine::SFrame(LinkStation* l, const LinkFrame& f) {
  int control = f.Control();
  // An S code other than these three matches none of the U codes either, so UFrame ends in the
  // FRMR procedure with W.
  if (control != kRR && control != kRNR && control != kREJ) {
    UFrame(l, f);
    return;
  }
  bool c1 = f.command && f.pf, r1 = !f.command && f.pf;
  int s = l->state;
  bool awaiting = s == kLinkAwait || s == kLinkAwaitReject;
  if (!awaiting) {  // NORMAL and REJECT
    if (control == kRNR) {
      if (r1) {
        if (!l->p_outstanding) return;
        ClearP(l);
        SetBusy(l);
        return;
      }
      if (c1) SendS(l, kRR, true, true);
      SetBusy(l);
      return;
    }
    if (r1) {
      if (!l->p_outstanding) {
        if (control == kRR) ClearBusy(l);
        return;
      }
      ClearP(l);
      if (control == kREJ) {
        l->vs = l->va;
        Retransmit(l, false);
      }
      ClearBusy(l);
      return;
    }
    if (control == kREJ) {
      // With V(A) 10 and V(S) 14, frames 10 to 13 go out again. A P in the REJ is handed to the
      // retransmission as first_f, which is why no RR is sent for it here.
      l->vs = l->va;
      Retransmit(l, c1);
    } else if (c1) {
      SendS(l, kRR, true, true);
    }
    ClearBusy(l);
    return;
  }
  // AWAIT and AWAIT REJECT: a poll answered ends the wait.
  if (r1) {
    ClearP(l);
    if (control == kRNR) {
      if (s == kLinkAwaitReject) l->vs = l->va;
      SetBusy(l);
    } else {
      l->vs = l->va;
      Retransmit(l, false);
      ClearBusy(l);
    }
    // The wait ends in the state it began from, so a gap that is still open stays marked as
    // REJECT.
    l->state = s == kLinkAwait ? kLinkNormal : kLinkReject;
    return;
  }
  if (c1) SendS(l, kRR, true, true);
  if (control == kRNR)
    SetBusy(l);
  else
    ClearBusy(l);
}

void LinkMachine::UFrame(LinkStation* l, const LinkFrame& f) {
  int control = f.Control();
  if (f.command && control == kDISC) {
    SendU(l, kUA, true, f.pf);
    // The timers hold pointers to the link, so they are stopped before Free, which comes last
    // because the UA and the indication still need the link.
    StopAll(l);
    Indicate(l, kIndDisconnect);
    Free(l);
  } else if (!f.command && control == kDM) {
    StopAll(l);
    Indicate(l, kIndDisconnect);
    Free(l);
  } else if (f.command && control == kSABME) {
    // No UA is sent here. The P is kept for the answer that follows the user's response, and the
    // link is out of the data states until then.
    l->f_owed = f.pf;
    StopAll(l);
    l->state = kLinkResetCheck;
    Indicate(l, kIndResetRemote);
  } else if (!f.command && control == kUA) {
    FrmrProcedure(l, f, kFrmrW);
  } else if (!f.command && control == kFRMR) {
    EnterResetWait(l, true);
  } else if (!f.command && f.pf && (control == kXID || control == kTEST || control == kI || control == kRR ||
                                    control == kRNR || control == kREJ)) {
    if (!l->p_outstanding) FrmrProcedure(l, f, kFrmrW);
  } else {
    LogMessage(LLCLowMsg, "FRMRRsp NON IMPLEMENTED", f.code);
    FrmrProcedure(l, f, kFrmrW);
  }
}

void LinkMachine::OtherState(LinkStation* l, const LinkFrame& f) {
  int control = f.Control();
  bool disc = f.command && control == kDISC, sabme = f.command && control == kSABME;
  bool dm = !f.command && control == kDM, ua = !f.command && control == kUA;
  switch (l->state) {
    case kLinkSetup:
    case kLinkReset:
      if (disc || dm) {
        if (disc) SendU(l, kDM, true, f.pf);
        c.timers_.Stop(l->timers.ack);
        Indicate(l, kIndDisconnect);
        Free(l);
      } else if (sabme) {
        ResetVariables(l);
        // Both ends sent a SABME at the same time. The remote gets its UA, but the state stays
        // until the own SABME is answered or the acknowledge timer expires, when Expire takes this
        // flag as enough to enter NORMAL.
        l->remote_reset_seen = true;
        SendU(l, kUA, true, f.pf);
      } else if (ua && f.pf == l->p_outstanding) {
        c.timers_.Stop(l->timers.ack);
        ResetVariables(l);
        ClearP(l);
        l->remote_busy = false;
        // Read before the state is overwritten, since it chooses between the connect and the reset
        // confirmation.
        bool setup = l->state == kLinkSetup;
        l->state = kLinkNormal;
        Indicate(l, setup ? kIndConnectCfm : kIndResetCfm);
      }
      return;
    case kLinkDConn:
      if (disc) {
        SendU(l, kUA, true, f.pf);
      } else if (sabme) {
        c.timers_.Stop(l->timers.ack);
        SendU(l, kDM, true, f.pf);
        // The user gets no indication here or below, because the disconnect was already under way
        // on this side.
        Free(l);
      } else if ((ua && f.pf == l->p_outstanding) || dm) {
        c.timers_.Stop(l->timers.ack);
        Free(l);
      }
      return;
    case kLinkError:
      if (f.command && (control == kI || control == kRR || control == kRNR || control == kREJ)) {
        SendFrmr(l, f.pf);
        StartAck(l);
      } else if (disc) {
        c.timers_.Stop(l->timers.ack);
        SendU(l, kUA, true, f.pf);
        Indicate(l, kIndDisconnect);
        Free(l);
      } else if (sabme) {
        l->f_owed = f.pf;
        c.timers_.Stop(l->timers.ack);
        l->state = kLinkResetCheck;
        Indicate(l, kIndResetRemote);
      } else if (dm) {
        c.timers_.Stop(l->timers.ack);
        Indicate(l, kIndDisconnect);
        Free(l);
      } else if (!f.command && control == kFRMR) {
        c.timers_.Stop(l->timers.ack);
        l->remote_reset_seen = false;
        l->state = kLinkResetWait;
        Indicate(l, kIndResetLocal);
        Indicate(l, kIndFrmrReceived);
      }
      return;
    case kLinkConn:
    case kLinkResetCheck:
    case kLinkResetWait:
      if (disc && l->state != kLinkConn) {
        SendU(l, kDM, true, f.pf);
        Indicate(l, kIndDisconnect);
        Free(l);
      } else if (dm) {
        Indicate(l, kIndDisconnect);
        Free(l);
      } else if (sabme) {
        l->f_owed = f.pf;
        // The user has yet to answer the reset indication; the flag records that the remote has
        // already asked for the reset itself.
        if (l->state == kLinkResetWait) l->remote_reset_seen = true;
      }
      return;
  }
}

void LinkMachine::Expire(LinkStation* l, int which) {
  if (!c.host_.Enabled()) return;
  static const char* const names[] = {"AckTimP", nullptr, "PollTimP", "BusyTimP"};
  if (names[which]) LogMessage(LLCTimerMsg, names[which], l->state);
  int s = l->state;
  // Every poll raises retry, so a link whose count has reached 8 is given up for a reset instead
  // of polled again. The delayed acknowledgement is exempt, as it expects no answer.
  if (which != kTimerAckDelay && DataState(s) && l->retry > 7) {
    EnterResetWait(l, false);
    NoteState(l);
    return;
  }
  switch (which) {
    case kTimerAck:
      if (s == kLinkSetup || s == kLinkReset) {
        if (l->remote_reset_seen) {
          Indicate(l, s == kLinkSetup ? kIndConnectCfm : kIndResetCfm);
          ClearP(l);
          l->remote_busy = false;
          l->state = kLinkNormal;
        } else if (l->retry < 8) {
          SendU(l, kSABME, false, false);
          StartAck(l);
          ClearP(l);
          ++l->retry;
        } else {
          SendU(l, kDM, true, l->f_owed);
          Indicate(l, kIndDisconnect);
          Free(l);
          return;
        }
      } else if ((s == kLinkNormal || s == kLinkReject) && !l->p_outstanding) {
        // Nothing is resent blindly. An RR with P asks the remote for its N(R), and the response
        // with F lets SFrame or InSequence retransmit from the first frame that did not arrive.
        SendS(l, kRR, false, true);
        StartPoll(l);
        ++l->retry;
        if (s == kLinkReject) l->vs = l->va;
        l->state = s == kLinkNormal ? kLinkAwait : kLinkAwaitReject;
      } else if (s == kLinkDConn) {
        if (l->retry > 7) {
          Free(l);
          return;
        }
        SendU(l, kDISC, false, false);
        StartAck(l);
        ClearP(l);
        ++l->retry;
      } else if (s == kLinkError) {
        if (l->retry > 7) {
          Indicate(l, kIndResetLocal);
          l->state = kLinkResetWait;
        } else {
          SendFrmr(l, false);
          StartAck(l);
          ++l->retry;
        }
      }
      break;
    case kTimerPoll:
      if (s == kLinkNormal || s == kLinkReject) {
        // In these states an unanswered poll is only forgotten, which lets the acknowledge and
        // busy timers poll again.
        l->p_outstanding = false;
      } else if (s == kLinkAwait || s == kLinkAwaitReject) {
        // In AWAIT REJECT the poll is a REJ, so that it also asks again for the missing frame.
        SendS(l, s == kLinkAwait ? kRR : kREJ, false, true);
        StartPoll(l);
        ++l->retry;
      }
      break;
    case kTimerBusy:
      if ((s == kLinkNormal || s == kLinkReject) && !l->p_outstanding) {
        SendS(l, kRR, false, true);
        StartPoll(l);
        ++l->retry;
        l->state = s == kLinkNormal ? kLinkAwait : kLinkAwaitReject;
      }
      break;
    case kTimerAckDelay:
      if (s == kLinkNormal || s == kLinkReject) SendS(l, kRR, true, false);
      break;
  }
  NoteState(l);
}
