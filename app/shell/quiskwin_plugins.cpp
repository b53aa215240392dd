// The frame's side of the plug-in host: it holds the plug-ins, answers
// their host callbacks and passes their notifications on to the automation
// clients.
#include "automationevents.h"
#include "messagesink.h"
#include "iowin.h"
#include "plugincallbacks.h"
#include "pluginhost.h"
#include "plugins.h"
#include "quiskwin.h"

class TFramePluginHost : public TPluginHost {
 public:
  explicit TFramePluginHost(TQuiskWin* owner) : frame(owner) {}
  HWND MainWindow() override { return frame->Handle(); }
  unsigned ChannelLimit() override { return frame->ChannelLimit(); }
  TIOWin* Channel(unsigned number) override { return frame->GetChannel(number); }
  int AddMessage(const TMessageItem& item) override { return frame->AddMessage(item); }
  HWND MdiClient() override { return frame->ClientHandle(); }
  int DefaultDirectory(int type, char* out) override { return frame->GetDefaultDirectory(type, out); }
  TMacroRunner& Macros() override { return *frame->Later().macros; }
  TMessageSink& Messages() override { return *frame->Later().messages; }
  TPluginLink& Link() override { return *frame->Later().plugins; }

 private:
  TQuiskWin* frame;
};

void TQuiskWin::LoadPlugins() {
  if (!pluginHost) pluginHost = new TFramePluginHost(this);
  LoadAllPlugins(pluginHost);
}

void TQuiskWin::UnloadPluginsAtEnd() {
  UnloadAllPlugins();
  delete pluginHost;
  pluginHost = nullptr;
}

void TQuiskWin::NotifyPlugins(int code, void* window, int channel, WPARAM wParam) {
  NotifyPluginList(code, window, channel, wParam);
  // A closed channel's script binding ends with its window.
  if (code == QVN_CHNLCLOSE) ForgetChannelScript(static_cast<TIOWin*>((TMdiWin*)window));
  later.automation->Notify(code, channel, wParam);
}

int TQuiskWin::AddMessage(const TMessageItem& item) { return later.messages->AddItem(item); }

int TQuiskWin::GetPluginInfoText(int index, char* buffer, int size) { return ::GetPluginInfoText(index, buffer, size); }
