// The rows of the status sheet's automation page: one per connected main
// or channel object, with the texts of its columns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qvobjects.h"

class TQvChannel;
class TQvMain;
class TQvServer;

class TObjRef {
 public:
  enum Slot { SlotInterface, SlotClient, SlotEvent, SlotBuffer, SlotFilter, SlotHidden, SlotLocked };
  explicit TObjRef(int number) : number(number) {}
  virtual ~TObjRef() {}
  // The channel number, 0 for a main object.
  int Number() const { return number; }
  virtual std::string Text(int slot) const { return "n/a"; }
  // The list's column texts: "#", interface, client, locked, hidden,
  // event, buffer, filter.
  std::string Column(int column) const;

 private:
  int number;
};

class TObjRefMain : public TObjRef {
 public:
  explicit TObjRefMain(const TQvMain& object) : TObjRef(0), object(object) {}
  std::string Text(int slot) const override;

 private:
  const TQvMain& object;
};

class TObjRefChannel : public TObjRef {
 public:
  explicit TObjRefChannel(const TQvChannel& object) : TObjRef(object.Number()), object(object) {}
  std::string Text(int slot) const override;

 private:
  const TQvChannel& object;
};

// Every row: the main objects of the frame's table, then the channel
// objects of each open channel window by number.
std::vector<std::unique_ptr<TObjRef>> AutomationRows(TQvServer& server);
