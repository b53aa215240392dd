// A channel window's part of dropped files: each file is transmitted,
// scheduled or opened as the operator chooses.
#include <string>

#include "dropfiles.h"
#include "iowin.h"
#include "quiskwin.h"

namespace {

int SeamTransmit(void*, const char* file, int startLine, int autoLog) {
  QvSeam(("TransmitFileWithLog " + std::string(file) + " " + std::to_string(startLine) + " " +
          std::to_string(autoLog))
             .c_str());
  return 1;
}
int SeamSchedule(void*, const char* file, int channel) {
  QvSeam(("ScheduleFile " + std::string(file) + " " + std::to_string(channel)).c_str());
  return 1;
}
int SeamOpen(void*, const char* file) {
  QvSeam(("FileOpen " + std::string(file)).c_str());
  return 1;
}
int NoActiveLog(void*, const char*) { return 0; }

}  // namespace

void TIOWin::DropFiles(HDROP drop) {
  // The window's parent is the MDI client and the client's parent is the frame, hence the two
  // steps up.
  if (HWND frame = ::GetParent(::GetParent(hWnd))) SetForegroundWindow(frame);
  if (HWND client = ::GetParent(hWnd)) SendMessageA(client, WM_MDIACTIVATE, (WPARAM)hWnd, 0);
  // The initialisers are positional, so their order must follow the members of
  // TChannelDropActions.
  TChannelDropActions actions = {SeamTransmit, SeamSchedule, SeamOpen, NoActiveLog, this};
  RunChannelDrop(this, Number(), TransmissionState() != 0, DroppedFileNames(drop), actions);
}

