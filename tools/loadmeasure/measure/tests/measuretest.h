// A measurement kind for the tests of the base: its own operations do
// nothing, and the tests may set what the kinds set.
#pragma once

#include "lmmeasure.h"

class TTestMeasurement : public CMeasurement {
 public:
  using CMeasurement::CMeasurement;
  void PrepareStart() override {}
  int Start(CErrorInfo&) override { return 0; }
  void SetRunning() override { m_state = MEASUREMENT_RUNNING; }
  void PrepareStop() override {}
  int Stop(CErrorInfo&) override { return 0; }
  void SetStopped() override { m_state = MEASUREMENT_STOPPED; }
  int Delete(CErrorInfo&) override { return 0; }
  void SaveLog() override { m_saved = 1; }
  void SaveLogAs() override {}

  void SetLocalLog(const char* path, int saved) {
    m_localLog = path;
    m_saved = saved;
  }
  void SetExternal(int external) { m_external = external; }
  void SetValueTable(CCellDataMap* table) { m_values = table; }
};
