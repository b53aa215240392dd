/*
 * Brings up NCS, then the boot and the remote disk service, and routes the events of all three to
 * the window, which their callbacks keep as a plain pointer.
 */
#include "ncpservices.h"

namespace {

void StatusToForm(void* owner, NCMH*, uint8_t node1, uint8_t node2) {
  ((TNCPForm*)owner)->ReceiveConnMsg(node1, node2);
}

}  // namespace

void TNetServices::Start(TNCPForm* form) {
  NCSStatus_c* status = NCS_Start(fatal_, close_);
  // Null means the LLC could not start; the two services are still made, without a status
  // callback.
  if (status) {
    status->owner = form;
    status->callback = StatusToForm;
  }
  Sleep(500);
  boot_.reset(new xcboot_load);
  boot_->OnBootEvent = [form](int code, int32_t value) { form->ReceiveBootMsg(code, value); };
  disk_.reset(new VODDRReceiver);
  disk_->OnNotify = [form](int code, int32_t value) { form->ReceiveVoddrMsg(code, value); };
  Sleep(250);
}

void TNetServices::Stop() {
  if (disk_) disk_->Stop();
  if (boot_) boot_->Stop();
  Sleep(1000);
}

void TNetServices::SetActivation(bool active, int node, const AnsiString& path) {
  if (boot_) boot_->SetActivation(active, node, path);
  if (disk_) disk_->Activate(active, node, path);
}

bool TNetServices::Statistics(LLCStatisticsRecord& record) {
  LLCStatisticsRecord* copy = NCS_GetStatistics();
  if (!copy) return false;
  record = *copy;
  // The copy is the caller's to free, once its fields are in record.
  delete copy;
  return true;
}
