// The logs' questions answered by the channel's engine.
#include "enginelogs.h"

#include <windows.h>

#include "apprec.h"
#include "channelengine.h"

// Answers the logs' questions by passing them on to the engine's parts, which are looked up on
// each call. With no host the folder is empty and reports go nowhere, with no view the title is
// empty, and with no question object the answer is 2, so the output log gives up.
std::string TEngineLogHost::FrameLogFolder() {
  TChannelHost* host = engine.Parts().host;
  return host ? host->LogDirectory() : std::string();
}

std::string TEngineLogHost::DailyLogFolder() {
  char directory[MAX_PATH] = "";
  // Emptied on failure, whatever the call left in it.
  if (!GetDirSetting(directory, 3)) directory[0] = 0;
  return directory;
}

std::string TEngineLogHost::DailyLogTitle() {
  char title[300] = "";
  TChannelView* view = engine.Parts().view;
  if (!view || !view->GetChannelName(title)) title[0] = 0;
  return title;
}

void TEngineLogHost::OutputLogFailed() {
  if (TTransmitHooks* transmit = engine.Parts().transmit) transmit->RaiseError("Log file write error", 0);
}

int TEngineLogHost::AskOutputLogRetry(const std::string& name) {
  return question ? question->AskOutputLogRetry(name) : 2;
}

void TEngineLogHost::OutputLogRetried() { TransmitOf(engine.Parts()).UpdateTransmitDlg(18, 0, nullptr); }

void TEngineLogHost::ReportLogError(int code, const std::string& name) {
  if (TChannelHost* host = engine.Parts().host) host->ReportError(code, name.c_str());
}
