// The frame's side of the plug-in host: it holds the plug-ins, answers
// their host callbacks, keeps their menu items and buttons and passes their
// notifications on to the automation clients.
#include "automationevents.h"
#include "barwin.h"
#include "edithooks.h"
#include "iowin.h"
#include "messagesink.h"
#include "msgwin.h"
#include "pluginbar.h"
#include "plugincallbacks.h"
#include "pluginhost.h"
#include "plugins.h"
#include "quiskwin.h"

// Passes each request of the plug-in host on to the frame, so the plug-in code needs no knowledge
// of TQuiskWin. The frame pointer is borrowed and must stay valid until UnloadPluginsAtEnd deletes
// this object.
class TFramePluginHost : public TPluginHost, public TPluginMenuHost {
 public:
  explicit TFramePluginHost(TQuiskWin* owner) : frame(owner) {}
  HWND MainWindow() override { return frame->Handle(); }
  unsigned ChannelLimit() override { return frame->ChannelLimit(); }
  TIOWin* Channel(unsigned number) override { return frame->GetChannel(number); }
  int AddMessage(const TMessageItem& item) override { return frame->AddMessage(item); }
  HWND MdiClient() override { return frame->ClientHandle(); }
  int DefaultDirectory(int type, char* out) override { return frame->GetDefaultDirectory(type, out); }
  TMacroRunner& Macros() override { return *frame->Parts().macros; }
  TPluginLink& Link() override { return *frame->Parts().plugins; }

  HMENU MainMenu() override { return frame->FrameMenu(); }
  int MenuOffset() override { return frame->MenuOffset(); }
  // FALSE asks Windows for the window's own modifiable copy of the system menu; TRUE would reset
  // it and lose added items. Before the frame window exists the answer is null.
  HMENU SystemMenu() override { return frame->Handle() ? GetSystemMenu(frame->Handle(), FALSE) : nullptr; }
  int* MenuCounter(int target, int index) override { return frame->PluginMenuCounter(target, index); }
  int AddButton(DWORD id, LONG position, const char* text, const char* prompt, HBITMAP strip) override {
    // The bars are built from the table once, after the plug-ins have
    // started.
    if (ButtonBars) {
      // The strip is disposed of here when the button comes too late, so a caller must not use the
      // bitmap after a refusal.
      if (strip) DeleteObject(strip);
      return 0;
    }
    return AddPluginButton(id, position, text, prompt, strip);
  }

 private:
  TQuiskWin* frame;
};

// The host object is made once and reused by later calls. It is registered as menu host before the
// plug-ins load, so it is in place for one that adds items while starting.
void TQuiskWin::LoadPlugins() {
  if (!pluginHost) pluginHost = new TFramePluginHost(this);
  SetPluginMenuHost(pluginHost);
  LoadAllPlugins(pluginHost);
  TEditHooks::lineMarks = PluginLineAttr;
}

// Undoes LoadPlugins in the reverse order. The line-mark hook goes first, so the editor no longer
// calls it during unloading, and the host is deleted only after nothing is registered to it. The
// null pointer lets a later LoadPlugins build a new host.
void TQuiskWin::UnloadPluginsAtEnd() {
  TEditHooks::lineMarks = nullptr;
  UnloadAllPlugins();
  SetPluginMenuHost(nullptr);
  delete pluginHost;
  pluginHost = nullptr;
}

// The plug-ins hear of an event before the automation clients do. For QVN_CHNLCLOSE the window
// must have been passed as a TMdiWin pointer: the void pointer is cast back to that type first,
// and only then down to TIOWin.
void TQuiskWin::NotifyPlugins(int code, void* window, int channel, WPARAM wParam) {
  NotifyPluginList(code, window, channel, wParam);
  // A closed channel's script binding ends with its window.
  if (code == QVN_CHNLCLOSE) ForgetChannelScript(static_cast<TIOWin*>((TMdiWin*)window));
  parts.automation->Notify(code, channel, wParam);
}

int TQuiskWin::AddMessage(const TMessageItem& item) {
  // An item with MsgOpenWindow opens the window before it is added. Without that flag and with no
  // message window, the item goes nowhere and the result is 0.
  if (item.flags & MsgOpenWindow) OpenMessageWindow(0, nullptr);
  return MessageWindow ? MessageWindow->AddMessage(item) : 0;
}

int TQuiskWin::GetPluginInfoText(int index, char* buffer, int size) { return ::GetPluginInfoText(index, buffer, size); }

// ------------------------------------------------ plug-in menu items

int* TQuiskWin::PluginMenuCounter(int target, int index) {
  // The three targets share one array: target 1 uses slots 0 to 2, target 7 slots 3 to 5 and
  // target 9 slots 6 and 7. Target 7 with index 2 therefore gives menuCounters[5]; an unknown
  // target or an index out of range gives null.
  switch (target) {
    case 1: return index >= 0 && index < 3 ? &menuCounters[index] : nullptr;
    case 7: return index >= 0 && index < 3 ? &menuCounters[3 + index] : nullptr;
    case 9: return index >= 0 && index < 2 ? &menuCounters[6 + index] : nullptr;
  }
  return nullptr;
}

// Builds a word of state bits: one for the active window type, then those of the current channel.
// Window type 0 on a connected channel with port state 3, log output, no transmission and no lock
// gives 0x1 + 0x200 + 0x1000 + 0x4000 = 0x5201.
DWORD TQuiskWin::GetPluginMenuState() const {
  DWORD state = 0;
  switch (activeWindowType) {
    case 0:
    case 5: state |= 0x1; break;
    case 2: state |= 0x2; break;
    case 1: state |= 0x4; break;
    case 3:
    case 4: state |= 0x8; break;
    case 6: state |= 0x10; break;
    case 7: state |= 0x10000; break;
    case 8: state |= 0x20; break;
  }
  TIOWin* ch = GetChannel(0);
  // Without a channel to ask, the word ends with 0x40, so neither the connected nor the
  // disconnected bit is set.
  if (activeWindowType == 6 || !ch) return state | 0x40;
  if (ch->TransmissionState()) state |= 0x80;
  // Connected: the port open, a target to talk to, and its port not closed.
  const int connected = (ch->stateFlags & CHS_PORT_OPEN) && ch->Engine().Parts().link && ch->GetPortState() != 0;
  state |= connected ? 0x200 : 0x100;
  if (ch->GetPortState() == 4) state |= 0x800;
  if (ch->GetPortState() == 3) state |= 0x1000;
  if (ch->IsLocked()) state |= 0x2000;
  state |= ch->Logs().HasOutput() ? 0x4000 : 0x8000;
  return state;
}

void TQuiskWin::UpdatePluginMenus() {
  if (!FirstPluginMenu()) return;
  // An entry's mask lists the states in which its item is greyed, so one shared bit is enough to
  // disable it. With state 0x8101, mask 0x100 disables the item and mask 0x200 leaves it enabled.
  const DWORD state = GetPluginMenuState();
  for (PluginMenuEntry* e = FirstPluginMenu(); e; e = e->next)
    if (!(e->stateMask & QV_MENU_NO_GREYING)) EnableCommand((int)e->id, (state & e->stateMask) == 0);
}
