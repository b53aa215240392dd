// A channel window's part of dropped files: each file is transmitted,
// scheduled or opened as the operator chooses.
#include <string>

#include "dropfiles.h"
#include "iowin.h"
#include "quiskwin.h"

namespace {

int Transmit(void* context, const char* file, int startLine, int autoLog) {
  return ((TIOWin*)context)->ScriptUi().TransmitFileWithLog(file, startLine, autoLog);
}
int SeamSchedule(void*, const char* file, int channel) {
  QvSeam(("ScheduleFile " + std::string(file) + " " + std::to_string(channel)).c_str());
  return 1;
}
int SeamOpen(void*, const char* file) {
  QvSeam(("FileOpen " + std::string(file)).c_str());
  return 1;
}

}  // namespace

void TIOWin::DropFiles(HDROP drop) {
  if (HWND frame = ::GetParent(::GetParent(hWnd))) SetForegroundWindow(frame);
  if (HWND client = ::GetParent(hWnd)) SendMessageA(client, WM_MDIACTIVATE, (WPARAM)hWnd, 0);
  auto activeLog = [](void* context, const char* file) {
    return ((TIOWin*)context)->host.IsFileUsedByOtherChannel(file);
  };
  TChannelDropActions actions = {Transmit, SeamSchedule, SeamOpen, activeLog, this};
  RunChannelDrop(this, Number(), TransmissionState() != 0, DroppedFileNames(drop), actions);
}

