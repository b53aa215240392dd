// Recording stand-ins for the frame's parts: each
// call is kept in order as its name and arguments, and the test sets the
// answers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frameparts.h"

class TRecordingParts {
 public:
  TRecordingParts();
  ~TRecordingParts();
  TRecordingParts(const TRecordingParts&) = delete;
  TRecordingParts& operator=(const TRecordingParts&) = delete;

  const TFrameParts& Parts() const { return parts; }
  // The calls, the notifications and the answers as at the start.
  void Clear();
  void Record(const std::string& call);
  // Records the call of a part that did its work: 1.
  int Done(const std::string& call);
  bool Called(const std::string& call) const;
  // The index of the first such call, -1 when there is none.
  int At(const std::string& call) const;
  int Count(const std::string& call) const;
  // The calls that begin with the text.
  std::vector<std::string> Starting(const std::string& text) const;

  // "ScheduleFile C:\x.cmd 2", "RunMacro night.qvm", "StartDde", ...
  std::vector<std::string> calls;
  // The plug-in notification codes passed on to the automation clients.
  std::vector<int> notified;
  // Answers.
  int mayEnd = 1;
  int scheduled = 1;
  int macroStarted = 1;
  int attachedObjects = 0;
  // The documentation browser's name for every channel, and whether
  // documentation can be shown at all.
  std::string browserName;
  int documentsShown = 0;
  // Runs after a call is recorded, with its text.
  std::function<void(const std::string&)> onCall;

 private:
  struct Fakes;
  Fakes* fakes;
  TFrameParts parts;
};

// The recorder of a test program; a test clears it in its set-up.
TRecordingParts& TestParts();
