// The emulator's side of an X-modem transfer: a receiver that NAKs until
// packets come and keeps what it accepts, or a sender of the plan's data;
// each can be told to spoil given blocks.
#include "emucore.h"

namespace {

// Runs one X-modem transfer as a state machine without input or output of its own. The caller
// starts it with Begin, feeds received bytes to Take, calls Idle when the time from WaitMs has run
// out, and sends whatever these append to out. A receiver collects a whole packet before
// CheckPacket judges it; a sender moves from waiting for the start, to waiting for each block's
// answer, to waiting for the answer to EOT. Both share the deadline, the retry count and the log,
// and once the log is finished nothing more is taken.
const unsigned char SOH = 1, STX = 2, EOT = 4, ACK = 6, NAK = 21, CAN = 24, PAD = 26;

// The sum modulo 256. The range must lie within data.
unsigned char Checksum(const std::string& data, size_t from, size_t length) {
  unsigned sum = 0;
  for (size_t i = from; i < from + length; ++i) sum += (unsigned char)data[i];
  return (unsigned char)sum;
}

}  // namespace

// The block count rounds up: 200 bytes make 2 blocks of 128 or 1 of 1024, and empty data makes
// none. nakSent starts false only when the plan opens with 'C', so that the first timeout can fall
// back to a NAK.
TMmlXModemPeer::TMmlXModemPeer(const TMmlXModemPlan& plan, int number)
    : plan(plan),
      deadline(0),
      retries(0),
      badLeft(plan.badTimes),
      cansInRow(0),
      nakSent(!plan.askCrc),
      packetSize(0),
      expected(1),
      phase(kWaitStart),
      current(0),
      blockCount((int)((plan.data.size() + (plan.bigBlocks ? 1023 : 127)) / (plan.bigBlocks ? 1024 : 128))),
      complementSpoiled(false),
      sequenceSpoiled(false),
      truncated(false),
      repeated(false) {
  log.number = number;
}

void TMmlXModemPeer::Begin(DWORD now, std::string& out) {
  log.started = true;
  deadline = now + plan.timeoutMs;
  if (!plan.announce.empty()) out += "\r\n" + plan.announce + "\r\n";
  out += plan.leadIn;
  // A sender says no more until the client asks; a refusal applies to a receiver only.
  if (plan.send) return;
  if (!plan.refusal.empty()) {
    out += plan.refusal;
    Finish("refused");
    return;
  }
  out += (char)(plan.askCrc ? 'C' : NAK);
}

DWORD TMmlXModemPeer::WaitMs(DWORD now) const {
  if (log.finished) return INFINITE;
  // The signed difference stays right when the tick count wraps: deadline 0x10 and now 0xFFFFFFF0
  // give 32 ms.
  return (LONG)(deadline - now) > 0 ? deadline - now : 0;
}

void TMmlXModemPeer::Finish(const char* failure) {
  log.finished = true;
  log.failure = failure;
}

void TMmlXModemPeer::Cancel(const char* failure, std::string& out) {
  out += (char)CAN;
  out += (char)CAN;
  Finish(failure);
}

// A NAK after the first; too many of them give up.
void TMmlXModemPeer::Nak(std::string& out) {
  ++log.naks;
  // With maxRetries 2 the third call cancels. An accepted block sets the count back to 0.
  if (++retries > plan.maxRetries) {
    Cancel("too many retries", out);
    return;
  }
  out += (char)NAK;
}

size_t TMmlXModemPeer::Take(const unsigned char* data, size_t size, DWORD now, std::string& out) {
  size_t used = 0;
  // Stops at the byte that ends the transfer; the returned count tells the caller where the
  // remaining bytes begin.
  while (used < size && !log.finished) {
    unsigned char b = data[used++];
    // Inside a packet every byte is data, so this must come before the CAN test: a block may well
    // contain 24.
    if (!plan.send && packetSize) {
      packet += (char)b;
      if (packet.size() == packetSize) CheckPacket(out);
      continue;
    }
    if (b == CAN) {
      ++log.cans;
      if (++cansInRow >= 2) Finish("cancelled by the client");
      continue;
    }
    // Only CANs next to each other cancel.
    cansInRow = 0;
    if (!plan.send) {
      if (b == SOH || b == STX) {
        packet.assign(1, (char)b);
        // Three header bytes, 1024 or 128 of data, and the checksum.
        packetSize = b == STX ? 1028 : 132;
      } else if (b == EOT) {
        out += (char)ACK;
        log.completed = true;
        Finish("");
      } else {
        ++log.stray;
      }
      continue;
    }
    if (phase == kWaitStart && b == NAK) {
      current = 1;
      SendBlock(out);
    } else if (phase == kWaitAnswer && b == ACK) {
      ++log.blocks;
      retries = 0;
      if (++current > blockCount) {
        out += (char)EOT;
        phase = kWaitEotAnswer;
      } else {
        SendBlock(out);
      }
    } else if (phase == kWaitAnswer && b == NAK) {
      ++log.naks;
      if (++retries > plan.maxRetries) Cancel("too many retries", out);
      else SendBlock(out);
    } else if (phase == kWaitEotAnswer && b == ACK) {
      log.completed = true;
      Finish("");
    } else if (phase == kWaitEotAnswer && b == NAK) {
      // A repeated EOT does not count as a retry.
      out += (char)EOT;
    } else if (!(phase == kWaitStart && b == 'C')) {
      // 'C' before the start is passed over without being counted, as this sender only offers
      // checksums.
      ++log.stray;
    }
  }
  // Any input restarts the timeout, even stray bytes or part of a packet.
  deadline = now + plan.timeoutMs;
  return used;
}

void TMmlXModemPeer::Idle(DWORD now, std::string& out) {
  if (log.finished || (LONG)(deadline - now) > 0) return;
  deadline = now + plan.timeoutMs;
  if (!plan.send) {
    // A packet cut short is dropped and asked for again.
    packetSize = 0;
    packet.clear();
    if (nakSent) {
      Nak(out);
    } else {
      // The change from 'C' to NAK uses up no retry.
      nakSent = true;
      out += (char)NAK;
    }
    return;
  }
  if (++retries > plan.maxRetries) {
    Cancel(phase == kWaitStart ? "the client did not start" : "no answer", out);
    return;
  }
  // Before the start there is nothing to repeat, so the timeout is only counted.
  if (phase == kWaitAnswer) SendBlock(out);
  else if (phase == kWaitEotAnswer) out += (char)EOT;
}

void TMmlXModemPeer::CheckPacket(std::string& out) {
  const size_t blockSize = packetSize - 4;
  // Cleared first, so that the bytes after this packet are read as control bytes again.
  packetSize = 0;
  unsigned char number = (unsigned char)packet[1];
  bool intact = number == (unsigned char)~(unsigned char)packet[2] &&
                Checksum(packet, 3, blockSize) == (unsigned char)packet[3 + blockSize];
  if (!intact) {
    Nak(out);
    return;
  }
  // Numbers are compared as single bytes: block 256 carries 0.
  if (number == (unsigned char)expected) {
    if (expected == plan.cancelBlock) {
      Cancel("cancelled", out);
      return;
    }
    if (expected == plan.badBlock && badLeft != 0) {
      // A negative badLeft never counts down, so the block is refused each time.
      if (badLeft > 0) --badLeft;
      Nak(out);
      return;
    }
    log.data.append(packet, 3, blockSize);
    ++log.blocks;
    ++expected;
    retries = 0;
    // Without expected > 1, a first packet numbered 0 would pass as a repeat.
    out += (char)ACK;
  } else if (expected > 1 && number == (unsigned char)(expected - 1)) {
    // The same block again: its ACK went astray.
    out += (char)ACK;
  } else {
    Cancel("block out of sequence", out);
  }
}

void TMmlXModemPeer::SendBlock(std::string& out) {
  phase = kWaitAnswer;
  // Reached with empty data: block 1 is already past the end, so EOT goes out at once.
  if (current > blockCount) {
    out += (char)EOT;
    phase = kWaitEotAnswer;
    return;
  }
  if (current == plan.cancelBlock) {
    Cancel("cancelled", out);
    return;
  }
  const size_t size = (size_t)BlockSize();
  unsigned char number = (unsigned char)current;
  if (current == plan.outOfSequenceBlock && !sequenceSpoiled) {
    // Each of these flags spoils the first sending only; the resend goes out right.
    sequenceSpoiled = true;
    number = (unsigned char)(current + 1);
  }
  // Taken from the altered number, so an out-of-sequence packet is otherwise valid.
  unsigned char complement = (unsigned char)~number;
  if (current == plan.badComplementBlock && !complementSpoiled) {
    complementSpoiled = true;
    complement ^= 0x10;
  }
  // Block 2 of 128 starts at byte 128; a short last block is padded before the sum is taken.
  std::string block = plan.data.substr((size_t)(current - 1) * size, size);
  block.resize(size, (char)PAD);
  unsigned char sum = Checksum(block, 0, size);
  if (current == plan.badBlock && badLeft != 0) {
    if (badLeft > 0) --badLeft;
    sum = (unsigned char)(sum + 1);
  }
  std::string packet;
  packet += (char)(plan.bigBlocks ? STX : SOH);
  packet += (char)number;
  packet += (char)complement;
  packet += block;
  packet += (char)sum;
  if (current == plan.truncatedBlock && !truncated) {
    truncated = true;
    out += packet.substr(0, packet.size() / 2);
    // Returns before the repeat, which then happens on the resend if the plan names the same block
    // for both.
    return;
  }
  out += packet;
  if (current == plan.repeatedBlock && !repeated) {
    repeated = true;
    out += packet;
  }
}
