// The program's services under the status window: NCS on the first
// adapter, the boot service and the remote disk service.
#pragma once

#include <memory>

#include "bootsvc.h"
#include "ncpform.h"
#include "ncs.h"
#include "voddr.h"

class TNetServices : public NcpServices {
 public:
  TNetServices(PacketFatal& fatal, CloseNetworkView& close) : fatal_(fatal), close_(close) {}
  void Start(TNCPForm* form) override;
  void Stop() override;
  void SetActivation(bool active, int node, const AnsiString& path) override;
  AnsiString ModuleName() override { return boot_ ? boot_->ModuleName() : AnsiString(); }
  bool Statistics(LLCStatisticsRecord& record) override;

 private:
  PacketFatal& fatal_;
  CloseNetworkView& close_;
  std::unique_ptr<xcboot_load> boot_;
  std::unique_ptr<VODDRReceiver> disk_;
};
