// What the channel's logs ask of their channel, answered by the engine's
// parts: the frame's folder and error reports through the host, the
// channel's title through the view, the log's write error through the
// transmission; the retry question goes to whoever can ask the operator.
#pragma once

#include <string>

#include "channellogs.h"

class TChannelEngine;

// Asks the operator whether to retry a log that cannot be written.
class TLogRetryQuestion {
 public:
  virtual ~TLogRetryQuestion() = default;
  // 4 retry, anything else gives up; 2 when no one can be asked.
  virtual int AskOutputLogRetry(const std::string& name) = 0;
};

class TEngineLogHost : public TChannelLogHost {
 public:
  // The engine is only reached when the logs ask; question may be null
  // (nobody can be asked).
  TEngineLogHost(TChannelEngine& engine, TLogRetryQuestion* question) : engine(engine), question(question) {}
  TEngineLogHost(const TEngineLogHost&) = delete;
  TEngineLogHost& operator=(const TEngineLogHost&) = delete;

  std::string FrameLogFolder() override;
  // The program's daily-log folder setting.
  std::string DailyLogFolder() override;
  std::string DailyLogTitle() override;
  void OutputLogFailed() override;
  int AskOutputLogRetry(const std::string& name) override;
  void OutputLogRetried() override;
  void ReportLogError(int code, const std::string& name) override;

 private:
  TChannelEngine& engine;
  TLogRetryQuestion* question;
};
