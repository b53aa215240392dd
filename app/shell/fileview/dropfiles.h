// Files dropped from the shell onto the frame or a channel window: what
// kind each is, whether the frame takes the drop, and the "Dropped file"
// dialog that asks what a channel does with each file.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "pxdlg.h"

enum { DropTransmit = 0, DropSchedule = 1, DropOpen = 2 };
enum { DroppedPlain = 0, DroppedChannel = 1, DroppedMessage = 2, DroppedMacro = 3 };
// Option bits of the dialog.
enum { DropMoreFiles = 1, DropTransmitting = 2 };
// Results of the dialog.
enum { DropOkToAll = 824 };
// Controls of "TRSMDROPDLG".
enum {
  IDC_DROP_START = 817,
  IDC_DROP_SPIN = 818,
  IDC_DROP_FILE = 819,
  IDC_DROP_GROUP = 820,
  IDC_DROP_TRANSMIT = 821,
  IDC_DROP_SCHEDULE = 822,
  IDC_DROP_OPEN = 823,
  IDC_DROP_AUTOLOG = 1043
};

// The kind by extension and signature (".chn" "CHN", ".msg" "MSG", ".qvm"
// "MAC").
int DroppedFileKind(const char* path);
// The names in a drop, in drop order.
std::vector<std::string> DroppedFileNames(HDROP drop);
// Whether the frame may take the files: 0 refused, 1 it opens them itself,
// 2 plain files that the window under the drop point may take.
int CheckFrameDrop(const std::vector<std::string>& files, int freeChannels);

// The action the dialog offers first; kept for the program's run.
extern int RememberedDropAction;
// The frame's automatic-log setting, as the dialog shows it.
extern int DropAutoLog;

class TDropDlg : public TModalDlg {
 public:
  TDropDlg(TWin* parent, int* action, int options, const char* file, int* startLine, int* autoLog);
  ~TDropDlg() override;
  int Command(int id, unsigned notifyCode) override;
  int InitDlg(int focusId) override;
  int Ok() override;

 private:
  void ReadControls();
  void UpdateStates();
  int* action;
  int options;
  int initialised = 0;
  char file[260];
  int* startLine;
  int* autoLog;
};

// What a channel does with the files dropped on it, one by one; the
// callbacks carry the actions out and answer 0 when one fails.
struct TChannelDropActions {
  int (*transmit)(void* context, const char* file, int startLine, int autoLog);
  int (*schedule)(void* context, const char* file, int channel);
  int (*open)(void* context, const char* file);
  // 1 when the file is the active log of a channel.
  int (*isActiveLog)(void* context, const char* file);
  void* context;
};
// Runs the drop on channel number with its dialog under parent; the number
// of files handled.
int RunChannelDrop(TWin* parent, int channel, int transmitting, const std::vector<std::string>& files,
                   const TChannelDropActions& actions);
