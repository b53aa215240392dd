// The frame as the automation objects see it: its channels, status bar and
// file openings, bound to the program's automation server while it lives.
#include "frameautomation.h"

#include <string.h>

#include "chanhost.h"
#include "ddeserver.h"
#include "ddestat.h"
#include "iowin.h"
#include "macrorunner.h"
#include "qvobjects.h"
#include "quiskwin.h"
#include "statwin.h"

namespace {

// Adapts one main frame to the interface the automation server calls: requests are passed on to
// the frame, its status bar or its parts, with arguments converted where the two sides differ. It
// keeps only a reference, so the frame must outlive it; BindFrameAutomation creates it and
// UnbindFrameAutomation takes it away.
class TFrameAutomation : public TAutomationFrame {
 public:
  explicit TFrameAutomation(TQuiskWin& frame) : frame(frame) {}
  unsigned ChannelLimit() override { return frame.ChannelLimit(); }
  TIOWin* Channel(unsigned number) override { return frame.GetChannel(number); }
  int ActiveChannel() override { return frame.GetActiveChannelNo(); }
  int ShowStatusText(const char* text, int timeout) override {
    if (!frame.statusBar) return 0;
    // A negative timeout shows a text without a time limit; zero still takes the timed path.
    if (timeout < 0)
      frame.statusBar->Prompt(text, 1);
    else
      frame.statusBar->TimePrompt(text, (unsigned)timeout);
    return 1;
  }
  int OpenChannelFile(const char* file, unsigned number, unsigned flags) override {
    return frame.OpenChannelFile(file, 1, number, OpenFlags(flags));
  }
  int OpenChannelParam(const char* param, unsigned number, unsigned flags) override {
    return frame.OpenChannelFromParamString(param, number, OpenFlags(flags));
  }
  int OpenCmdFile(const char* file, int channel) override { return frame.OpenCmdFile(file, 0, nullptr, 1, channel); }
  int OpenMessageFile(const char* file) override { return frame.OpenMessageWindow(0, file); }
  int RunMacro(const char* file) override { return frame.Parts().macros->RunMacro(file); }
  void ChannelNames(std::vector<std::pair<int, std::string>>& out) override { FrameChannelNames(&frame, out); }
  void RefreshAutomationStatus(int rebuild) override { RefreshComStatusPage(rebuild); }
  void RefreshDdeStatus() override { RefreshDdeStatusPage(); }
  int DdeReady() override {
    // The cast gives null both for an absent DDE part and for one of another type, so either reads
    // as not ready.
    TDdeServer* dde = dynamic_cast<TDdeServer*>(frame.Parts().dde);
    return dde && dde->Ready();
  }
  std::string CompletePath(int type, const char* name) override {
    char path[MAX_PATH] = "";
    // A null name becomes an empty string and a long one is cut to fit; the expansion then works
    // in place in the same buffer.
    lstrcpynA(path, name ? name : "", sizeof path);
    frame.ExpandFilePath(type, path, sizeof path);
    return path;
  }

 private:
  // 0x1 leaves the port closed; 0x100 opens the channel read-only.
  static unsigned OpenFlags(unsigned flags) {
    // Bits other than these two are dropped: 0x103 gives OpenNoConnect with OpenReadOnly, and the
    // 0x2 is lost.
    return ((flags & 0x1) ? (unsigned)TIOWin::OpenNoConnect : 0u) | (flags & (unsigned)TIOWin::OpenReadOnly);
  }
  TQuiskWin& frame;
};

// Owned here; null while no frame is bound.
TFrameAutomation* Bound = nullptr;

}  // namespace

void BindFrameAutomation(TQuiskWin* frame) {
  TQvServer* server = frame ? dynamic_cast<TQvServer*>(frame->Parts().automation) : nullptr;
  // Without a matching server an earlier binding stays as it was.
  if (!server) return;
  delete Bound;
  Bound = new TFrameAutomation(*frame);
  server->SetFrame(Bound);
}

void UnbindFrameAutomation(TQuiskWin* frame) {
  TQvServer* server = frame ? dynamic_cast<TQvServer*>(frame->Parts().automation) : nullptr;
  // The server drops its pointer before the adapter is deleted, so the frame's automation part
  // must still exist here.
  if (server) server->SetFrame(nullptr);
  delete Bound;
  Bound = nullptr;
}

