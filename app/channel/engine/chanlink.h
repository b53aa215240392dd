// The channel's link to its target: the host of the channel's target driver
// (.trg) and every operation that goes through it (read, write, connect,
// release, break, X-modem switch, string lists, line classes, keys, fault
// codes, port state). The channel window carries its traffic through it;
// tests may put a scripted link in its place.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "cmdroad.h"
#include "ncbind.h"
#include "target.h"

class TTargetLib;

// What the link tells its channel.
class TChannelLinkHost {
 public:
  virtual ~TChannelLinkHost() = default;
  // The driver changed the port state.
  virtual void LinkPortStateChanged() = 0;
  // A login through the driver starts (flag as given to its connect).
  virtual void LinkLoginStarts(int flag) = 0;
  // A release of a connected port: true when the channel keeps it until its
  // prompt comes.
  virtual bool LinkReleaseWaits() = 0;
};

class TChannelLink : public TTargetLink {
 public:
  // number: the channel's number in traces.
  TChannelLink(HCHANNEL channel, int number, TChannelLinkHost& host);
  ~TChannelLink() override;
  TChannelLink(const TChannelLink&) = delete;
  TChannelLink& operator=(const TChannelLink&) = delete;

  // ---- the driver
  // Loads the driver's entry, creates its target and publishes its identity
  // and keys as channel properties; on failure no driver stays.
  int Load(const char* path, int typeIndex, int hostFlag, HWND mainWindow);
  void Unload();
  // Creates the target again on the same library, keeping the port state.
  int Reinit(HWND mainWindow);
  // The driver named by the channel's target-type property, beside the
  // naming module; 0 without a property or for a name that would leave
  // that folder (path then gets the name).
  int DriverPath(char* path, int* typeIndex) const;
  // A driver with a valid entry and a target object.
  int IsLoaded() const;
  // The bound library, also when its target could not be created; null
  // without a driver.
  TTargetLib* Lib() const { return lib; }
  // The driver's type and capability flags, 0 without a driver.
  int DriverType() const;
  unsigned DriverCaps() const;
  // String list n (1 to 16; 14 is not fetched) as the driver gives it:
  // NUL-separated texts ending with an empty one; null when none.
  const char* WordList(int n) const { return n >= 1 && n <= TRG_LIST_COUNT ? wordLists[n - 1] : nullptr; }
  int SendKey() const;
  int IsReleaseKey(int ch) const;
  // The logged-off mark for the driver; the user it had, or null.
  const char* MarkLoggedOff();

  // ---- port state
  // As the driver keeps it; 0 without a driver.
  int PortState() const;
  // As the traffic sees it: the driver's, else the channel's own.
  int PortNow() const;
  // A closed port (0) is also told to the target by a read of nothing.
  void SetPortState(int state);
  void SetPortReleased();

  // ---- through the driver
  int Connect(const char* user, const char* password, int flag);
  // Deferred while connected until the channel's prompt comes.
  int Release(int value);
  // Without waiting for the prompt.
  int ReleaseNow(int value);
  // The line type the channel uses (LineType of linekinds.h).
  int ClassifyLine(const char* line);
  int IsPrintoutHeader(const char* line);
  // The kinds the command and message windows use.
  int ClassifyPrintoutLine(const char* line);

  // ---- the channel's link
  int Read(char* buffer, int size) override;
  int Write(const char* data, int length) override;
  void Strings(int list, std::vector<std::string>& texts) override;
  int Classify(const char* line) override;
  int Connect() override { return Connect(nullptr, nullptr, 1); }
  int Release() override { return Release(0); }
  int Break() override;
  int SendCharacter() override { return SendKey(); }
  int ReleaseCharacter() override;
  unsigned Capabilities() override { return DriverCaps(); }
  // The driver's type, else the channel's target type.
  int TargetType() override;
  int XModem(int value) override;
  int FaultCode(const char* line, int* code) override;
  void HideWrites(int on) override;

 private:
  void FetchWordLists();

  HCHANNEL channel;
  int number;
  TChannelLinkHost& host;
  TTargetLib* lib = nullptr;
  const char* wordLists[TRG_LIST_COUNT] = {};
  // The port state while no driver keeps it.
  int portState = PORT_CLOSED;
};
