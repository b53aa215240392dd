// Channel references and small operations on a channel's properties: the
// identity, names, nodes, the diverging folder, the driver choice by name,
// and the channel window's locks and plug-in calls.
#include <stdlib.h>
#include <string.h>

#include "iowin.h"
#include "plrecords.h"
#include "pxtrace.h"

namespace {

// The property set under which SetDivergingPath stores the folder on the channel.
const GUID kDivergingFolder = {0xED4774BC, 0x710C, 0x4FF5, {0x9E, 0xD9, 0x88, 0x8D, 0x54, 0xE7, 0x63, 0xBA}};

// Maps a keyword to the file and number stored in the channel's NCDRIVERSEL record. A table ends
// with a null keyword, which is what stops the search in SetPropertyByName.
struct TDriverName {
  const char* keyword;
  const char* file;
  int number;
};

// "lumora" reaches the delivered packet-network driver.
const TDriverName kProtocols[] = {{"telnet", "telnet.prt", 0},
                                  {"serilinemodem", "telnet.prt", 0},
                                  {"serilineserial", "seriline.prt", 0},
                                  {"modem", "modemline.prt", 0},
                                  {nullptr, nullptr, 0}};
// The three ravix keywords share one driver file and differ only in the number, so file and number
// must be compared together to notice a change between them.
const TDriverName kTargets[] = {{"ravix3", "tgtravix.trg", 1},    {"ravix11", "tgtravix.trg", 0},
                                {"ravix20", "tgtravix.trg", 2},   {"kestrax", "tgtkestrax.trg", 0},
                                {"lumora", "tgtlumora.trg", 0},   {nullptr, nullptr, 0}};
const TDriverName kBrowsers[] = {{"leafview", "leafview.brs", 0},       {"quillonremote", "quillonrmt.brs", 0},
                                 {"quillonlocal", "quillonlcl.brs", 0}, {"hyperbook", "hyperbook.brs", 0},
                                 {"nodeshelf", "nodeshelf.brs", 0},     {nullptr, nullptr, 0}};

// One kind of driver that SetPropertyByName can change. The guid is later compared by address, not
// by content, so an entry must point to the same GUID object that the comparisons name.
struct TDriverKind {
  const char* name;
  const TDriverName* names;
  const GUID* guid;
};
const TDriverKind kKinds[] = {{"protocol", kProtocols, &GUID_NC_PROTOCOL},
                              {"target", kTargets, &GUID_NC_TARGET_TYPE},
                              {"browser", kBrowsers, &GUID_NC_BROWSER_TYPE}};

const char* const kNodeLabels[4] = {"", "(Active node)", "(Node A)", "(Node B)"};

// The library's entry points are pointers that may be null; a missing one reads as a property of
// size 0, which the callers already treat as absent.
unsigned ChanGetProp(HCHANNEL channel, const GUID& guid, unsigned index, void* buffer, unsigned size) {
  return Nc.GetChannelProp ? Nc.GetChannelProp(channel, &guid, index, buffer, size) : 0;
}

int ChanSetProp(HCHANNEL channel, const GUID& guid, unsigned index, const void* data, unsigned size) {
  return Nc.SetChannelProp ? Nc.SetChannelProp(channel, &guid, index, data, size) : 0;
}

HCHANNEL SelectByName(const char* reference, unsigned flags) {
  if (!reference || !Nc.SelectChannelDirectly) return nullptr;
  // The entry point takes a writable string, so it gets a private copy and the caller's text stays
  // untouched.
  std::string copy(reference);
  return Nc.SelectChannelDirectly(&copy[0], flags);
}

void Deselect(HCHANNEL channel) {
  if (channel && Nc.DeselectChannel) Nc.DeselectChannel(channel);
}

// Asks for the size first, then fills a malloc block of that size, which the caller must release
// with free. On failure the result is null and *size is 0. With terminate, one more byte is
// allocated for a closing zero that *size does not count.
char* CopyIdentity(HCHANNEL channel, unsigned* size, int terminate) {
  if (size) *size = 0;
  unsigned length = ChanGetProp(channel, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, nullptr, 0);
  if (!length) return nullptr;
  char* copy = (char*)malloc(length + (terminate ? 1 : 0));
  if (!copy) return nullptr;
  unsigned got = ChanGetProp(channel, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, copy, length);
  // The zero goes after the bytes really delivered: with 20 announced and 18 got, it lands at
  // index 18. The clip to length keeps it inside the block when more is reported than was asked
  // for.
  if (terminate) copy[got < length ? got : length] = 0;
  if (size) *size = got;
  return copy;
}

}  // namespace

// ------------------------------------------------------------- references

int IsChannelReference(const char* text) {
  if (!text || !*text) return 0;
  // Only the part after the last dot counts, and its case matters: "a.b.chn" passes at once, while
  // "a.CHN" is left to the library's name check.
  const char* dot = strrchr(text, '.');
  if (dot && !strcmp(dot + 1, "chn")) return 1;
  return Nc.IsDistinguishedName ? Nc.IsDistinguishedName(text) : 0;
}

HCHANNEL SelectChannelDirectly(const char* reference, unsigned openFlags) {
  return SelectByName(reference, (openFlags & TIOWin::OpenReadOnly) ? NCSEL_READONLY : 0);
}

HCHANNEL SelectChannelParam(const char* parameters) {
  return Nc.SelectChannelParam ? Nc.SelectChannelParam(parameters, NCSEL_READONLY) : nullptr;
}

char* GetChannelConfigByName(const char* reference) {
  HCHANNEL channel = SelectByName(reference, NCSEL_NORESERVE);
  if (!channel) return nullptr;
  // The copy is made while the channel is still selected, because the handle is given up on the
  // next line. The bytes have no closing zero, unlike those of GetChannelIdText.
  char* copy = CopyIdentity(channel, nullptr, 0);
  Deselect(channel);
  return copy;
}

char* SelectChannelConfig(HWND owner) {
  if (!Nc.SelectChannel) return nullptr;
  // The dialog's property sheet shows the browser library's page.
  Nc.LoadBrowser();
  // Picked only: the channel is not reserved for this process.
  HCHANNEL channel = Nc.SelectChannel(owner, 3, "Tellarc");
  if (!channel) return nullptr;
  char* copy = CopyIdentity(channel, nullptr, 0);
  Deselect(channel);
  return copy;
}

char* GetChannelIdText(const char* reference) {
  HCHANNEL channel = SelectByName(reference, NCSEL_NORESERVE);
  if (!channel) return nullptr;
  char* copy = CopyIdentity(channel, nullptr, 1);
  Deselect(channel);
  return copy;
}

// The sign of the result tells whether the name was copied: the size when it was, the negative
// size when the buffer is missing or too small or the name came out empty, and 0 when there is no
// channel or no name. A caller can thus ask with a null buffer and negate the answer to learn the
// size.
int GetChannelNameOf(const char* reference, char* buffer, int length) {
  HCHANNEL channel = SelectByName(reference, NCSEL_NORESERVE);
  if (!channel) return 0;
  int size = (int)ChanGetProp(channel, GUID_NC_NAME, 0, nullptr, 0);
  int copied = 0;
  // The size must be smaller than the buffer, not equal: a size of 12 needs a length of at least
  // 13, and a length of 12 gives -12.
  if (size && buffer && size < length) {
    unsigned got = ChanGetProp(channel, GUID_NC_NAME, 0, buffer, (unsigned)length - 1);
    buffer[got < (unsigned)length ? got : (unsigned)length - 1] = 0;
    copied = buffer[0] != 0;
  }
  Deselect(channel);
  return copied ? size : -size;
}

int GetTargetIndexOf(HCHANNEL channel) {
  NCDRIVERSEL record;
  // The record is not initialised, so Number may be read only when the library filled the record
  // up to and including its four bytes. The 0 given otherwise is also a valid number, as for
  // "ravix11", so it does not prove that no target is set.
  if (ChanGetProp(channel, GUID_NC_TARGET_TYPE, 0, &record, sizeof record) < offsetof(NCDRIVERSEL, Number) + 4) return 0;
  return record.Number;
}

int GetTargetIndexByName(const char* reference) {
  HCHANNEL channel = SelectByName(reference, NCSEL_NORESERVE);
  if (!channel) return 0;
  int index = GetTargetIndexOf(channel);
  Deselect(channel);
  return index;
}

// ------------------------------------------------------------------ nodes

const char* GetNodeLabel(int index) { return index >= 0 && index < 4 ? kNodeLabels[index] : ""; }

// The two-node type is recognised by the type id of the channel's usage
// record, which is there for a channel that is not open as well.
int SetNodeByName(const char* reference, int value) {
  // A value of 0 is refused before the channel is touched. The selection is made without
  // NCSEL_NORESERVE, unlike in the functions here that only read by name.
  if (!value) return 0;
  HCHANNEL channel = SelectByName(reference, 0);
  if (!channel) return 0;
  int ok = GetTargetTypeOf(channel) == 7 ? SetNodeSelection(channel, value) : 0;
  Deselect(channel);
  return ok;
}

int TIOWin::GetNode() const { return GetTargetTypeOf(channel) == 7 ? GetNodeSelection(channel) : 0; }

// Does not check the target type itself, whereas GetNode and SetNodeByName work only on type 7.
int TIOWin::SetNode(int value) { return SetNodeSelection(channel, value); }

char* TIOWin::GetChannelIdentity(unsigned* size) const { return CopyIdentity(channel, size, 0); }

int TIOWin::SetDivergingPath(const char* path) {
  // The stored size counts the closing zero, so a path of 4 characters is written as 5 bytes; a
  // null path passes no data and size 0.
  return ChanSetProp(channel, kDivergingFolder, 0, path, path ? (unsigned)strlen(path) + 1 : 0);
}

// ---------------------------------------------------- driver by name

int BuildDriverConfig(const char* keyword, const char* parameters, std::string& config) {
  // Turns "port=23,host=a" for the keyword telnet into telnet.port="23",telnet.host="a". No
  // parameters is a success with an empty result. On a refusal the pairs before the bad one may
  // already be in config, so use it only when 1 comes back.
  config.clear();
  std::string text(parameters ? parameters : "");
  if (text.empty()) return 1;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string pair = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t equals = pair.find('=');
    // Each pair needs a key, so a trailing comma refuses the whole text because it leaves an empty
    // last pair. Only the first '=' divides: "a=b=c" gives key a and value b=c, and "a=" gives an
    // empty value.
    if (equals == std::string::npos || equals == 0) return 0;
    std::string key = pair.substr(0, equals), value = pair.substr(equals + 1);
    // A quote would end the value early and let the rest pose as pairs.
    if (key.find('"') != std::string::npos || value.find('"') != std::string::npos) return 0;
    if (!config.empty()) config += ",";
    config += std::string(keyword) + "." + key + "=\"" + value + "\"";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return 1;
}

// Takes "kind=keyword" and makes that driver the channel's own. Kind, keyword and parameters are
// all checked before the channel is touched, so a refusal with 0 leaves the old driver working.
// Each kind then has its own steps for taking down what runs on the old driver.
int TIOWin::SetPropertyByName(const char* keyAndValue, const char* parameters) {
  if (!keyAndValue) return 0;
  const char* equals = strchr(keyAndValue, '=');
  if (!equals) return 0;
  std::string key(keyAndValue, equals - keyAndValue);
  std::string value(equals + 1);
  if (key.empty()) return 0;
  // The key may be shortened to any prefix of a kind's name: "t", "targ" and "target" all mean the
  // target. The three names start with different letters, so a prefix cannot fit two of them.
  const TDriverKind* kind = nullptr;
  for (const TDriverKind& k : kKinds)
    if (!strncmp(k.name, key.c_str(), key.size()) && key.size() <= strlen(k.name)) {
      kind = &k;
      break;
    }
  if (!kind) return 0;
  const TDriverName* name = nullptr;
  std::string config;
  if (!value.empty()) {
    for (const TDriverName* n = kind->names; n->keyword; ++n)
      if (value == n->keyword) name = n;
    if (!name) return 0;
    if (!BuildDriverConfig(name->keyword, parameters, config)) {
      TPxTrace::instance().Log(QV_TRACE_ERROR, "#%d: parameters refused for %s", number, name->keyword);
      return 0;
    }
  } else if (kind->guid != &GUID_NC_BROWSER_TYPE) {
    // An empty value is accepted for the browser alone, where it removes the stored driver; a
    // protocol or target must be named.
    return 0;
  }

  NCDRIVERSEL record;
  memset(&record, 0, sizeof record);
  if (name) {
    lstrcpynA(record.DriverFile, name->file, sizeof record.DriverFile);
    record.Number = name->number;
  }
  NCDRIVERSEL stored;
  memset(&stored, 0, sizeof stored);
  unsigned got = ChanGetProp(channel, *kind->guid, 0, &stored, sizeof stored);

  if (kind->guid == &GUID_NC_PROTOCOL) {
    // Nothing is done when the stored driver is already the wanted one, so an open connection is
    // not dropped needlessly. "serilinemodem" and "telnet" name the same file and number and count
    // as equal here. Given parameters still force the full change, since they have to be written.
    if (got >= 260 && !lstrcmpiA(stored.DriverFile, record.DriverFile) && stored.Number == record.Number &&
        config.empty())
      return 1;
    // The connection on the old driver is taken down before the new record is written. CAClose is
    // tried with 0 first and called again with 1 only when the first call returns 0.
    if (comm.CommState() >= 2 && Nc.CAClose && !Nc.CAClose(channel, 0)) Nc.CAClose(channel, 1);
    channelLink.Unload();
    comm.DropCommInterface();
    // The port's state bits belong to the connection just dropped; left set, the channel would
    // still count as open, opening or closing.
    stateFlags &= ~(unsigned)(CHS_PORT_OPEN | CHS_OPENING | CHS_CLOSING);
    ChanSetProp(channel, GUID_NC_PROTOCOL, 0, &record, sizeof record);
    if (!config.empty()) ChanSetProp(channel, GUID_NC_PROTOCOL_DATA, 0, config.c_str(), (unsigned)config.size() + 1);
    engine.receive.ResetAssembly();
    host.RefreshCommandStates();
    return 1;
  }
  if (kind->guid == &GUID_NC_TARGET_TYPE) {
    if (got >= 260 && !strcmp(stored.DriverFile, record.DriverFile) && stored.Number == record.Number) return 1;
    ChanSetProp(channel, GUID_NC_TARGET_TYPE, 0, &record, sizeof record);
    ports.ReloadTargetDriver();
    if (hWnd) SendMsg(1541, 1, 0);
    return 1;
  }
  // The document link is shut down before the browser record changes and started again after it,
  // so it does not run across the change.
  host.DocLink().ShutDown();
  if (name)
    ChanSetProp(channel, GUID_NC_BROWSER_TYPE, 0, &record, sizeof record);
  else
    ChanSetProp(channel, GUID_NC_BROWSER_TYPE, 0, nullptr, 0);
  host.DocLink().Start();
  return 1;
}

// ------------------------------------------------------ locks and plug-ins

// Set while a transmission takes its lock (UI thread only).
static int TakingTransmissionLock = 0;

// Two counters, the user's (and the scheduler's) and the clients'; the
// channel is locked while either is above 0. A give-back at 0 does nothing,
// so a stray unlock can never leave a counter below 0.
int TIOWin::ChangeLockCount(LONG& count, int on) {
  if (input) input->Invalidate();
  // The state before the change is kept because only a real transition is announced. With one user
  // lock and one client lock, giving back the user's leaves the channel locked and
  // LockStateChanged is not called.
  const int wasLocked = IsLocked();
  if (on)
    ++count;
  else if (count > 0)
    --count;
  if (IsLocked() != wasLocked) LockStateChanged(IsLocked());
  if (input) input->Invalidate();
  return 1;
}

int TIOWin::SetLocked(int on) { return ChangeLockCount(locks.users, on); }

int TIOWin::LockClient(int on) { return ChangeLockCount(locks.clients, on); }

void TIOWin::LockStateChanged(int locked) {
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: channel %s", number, locked ? "locked" : "unlocked");
  host.Dde().EventItem(locked ? "Locked" : "Unlocked");
  host.Automation().LockChanged(locked);
  if (locked) {
    // Nothing queued goes out of a locked channel, and the operator's
    // typing no longer goes straight to the exchange. A transmission's own
    // lock keeps the queue: what was accepted before it goes after it.
    if (!TakingTransmissionLock) engine.send.ClearQueue(1);
    // Leaving tty mode on a lock is skipped for target type 12. Unlocking does not bring the old
    // send mode back.
    if (sendMode == ModeTty && TargetType() != 12) engine.send.SetSendMode(ModeBuffered);
  }
  host.RefreshCommandStates();
  host.NotifyPlugins(7, locked ? 1 : 0);
}

int TIOWin::LockByScheduler(int on) {
  if (!transmissionStarted) return 0;
  if (on) {
    // The scheduler adds its lock only when no user lock is held. A user's lock already in place
    // is neither counted twice nor renamed, which the release below relies on.
    if (locks.users <= 0) {
      // LockStateChanged runs inside SetLocked, so the flag has to be up just for this call; if it
      // stayed up, a later user lock would not clear the queue.
      TakingTransmissionLock = 1;
      SetLocked(1);
      TakingTransmissionLock = 0;
      lstrcpyA(locks.user, "Scheduler");
      lstrcpyA(locks.message, scheduledTransmission ? "Locked by Scheduler" : "Locked by transmission");
    }
  } else if (!lstrcmpA(locks.user, "Scheduler")) {
    // Reached only when the lock carries the scheduler's name, so the end of a transmission does
    // not take away a lock the user set.
    SetLocked(0);
    lstrcpyA(locks.user, "noname");
    locks.message[0] = 0;
  }
  if (input) input->Invalidate();
  return 1;
}

int TIOWin::NotifyPluginsReceived(const char* data, int) {
  host.PluginsReceived(data);
  return 1;
}

void TIOWin::GetPluginChannelInfo(QvChannelInfo* info) const {
  memset(info, 0, sizeof *info);
  info->size = sizeof *info;
  // The pointer is converted to TMdiWin before it becomes void*, so whoever reads it must cast it
  // back to TMdiWin and not to TIOWin.
  info->window = (void*)static_cast<const TMdiWin*>(this);
  info->number = number;
  info->portState = PortNow();
  info->targetType = TargetType();
  info->transmission = transmissionState;
  info->locked = IsLocked() ? 1 : 0;
  // Without a running transmission the file and level keep the zeros set by memset.
  if (TTransmitState* running = engine.transmit.Transmission()) {
    info->transmitFile = running->FileName();
    info->transmitLevel = running->Depth();
  }
  info->canLookUp = const_cast<TIOWin*>(this)->IsDocumentLookUpReady() ? 1 : 0;
}
