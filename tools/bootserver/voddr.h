// The remote disk service: the node the image is activated for uses the
// image file as its optical disk drive through job signals (read, write,
// control, ask); any other node is refused with result 2.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "ncs.h"
#include "scsifile.h"
#include "sysutils.h"

const uint32_t kVoddrKey = 12492115;
enum OdSignal : uint32_t {
  kOdStatusInd = 57923, kOdWriteReq = 57929, kOdWriteRsp = 57935, kOdReadReq = 57941, kOdReadRsp = 57947,
  kOdControlReq = 57953, kOdControlRsp = 57959, kOdAskReq = 57965, kOdAskRsp = 57971
};
enum OdResult { odDone = 0, odFailed = 2, odProtected = 7 };
// OnNotify codes.
enum OdActivity { odUnmounted, odMounted, odWrite, odRead, odFormat, odAsk };
const int kOdUnitDescription = 72;

// The 72-byte unit description of an ask; false for a sector size without
// a code.
bool BuildUnitDescription(int32_t lastSector, int32_t sectorSize, uint8_t out[kOdUnitDescription]);

class VODDRReceiver : public SPSignReceiver {
 public:
  VODDRReceiver();
  ~VODDRReceiver() override;
  void Signal(uint8_t* block, uint32_t inline_length, const NcsSignalDescription& description) override;
  void Activate(bool active, int node, const AnsiString& path);
  void Stop() { stop_ = true; }
  bool ImageOpen() const { return image_ != nullptr; }

  std::function<void(int code, int32_t value)> OnNotify;

 protected:
  void Execute() override;

 private:
  struct Request {
    uint8_t* block;
    uint32_t inline_length;
    NcsSignalDescription description;
  };
  void Serve(const Request& request);
  void ActivationChanged();
  bool CheckAccess(int node, int32_t& status);
  bool OpenImage(const AnsiString& path);
  void CloseImage();
  void Reply(const NcsSignalDescription& to, uint32_t number, const std::vector<uint8_t>& fixed,
             const std::vector<std::pair<uint8_t*, uint32_t>>& buffers);
  void Write(const Request& r, int node);
  void Read(const Request& r, int node);
  void Control(const Request& r, int node);
  void Ask(const Request& r, int node);

  std::unique_ptr<SCSIFileObj> image_;
  AnsiString path_;
  bool active_ = false;
  int16_t node_ = 0;
  std::deque<Request> requests_;
  uint8_t reference_[8] = {};
  NcsSignalDescription last_ = {};
  bool served_ = false;
  bool offline_ = false;
  volatile bool stop_ = false;
  HANDLE mutex_ = nullptr;
  HANDLE disk_event_ = nullptr;
  HANDLE signal_event_ = nullptr;
};
