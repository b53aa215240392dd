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
  int Delete(CErrorInfo&) override {
    ++deletes;
    return 0;
  }
  void SaveLog() override {
    ++saves;
    m_saved = 1;
  }
  void SaveLogAs() override {}

  void SetLocalLog(const char* path, int saved) {
    m_localLog = path;
    m_saved = saved;
  }
  void SetValueTable(CCellDataMap* table) { m_values = table; }
  void SetSchedule(int rpl, int nrp, int days) {
    rpl_ = rpl;
    nrp_ = nrp;
    days_ = days;
  }
  void SetNumbers(int mp, int trg) {
    m_mp = mp;
    m_trg = trg;
  }
  void SetState(int state) { m_state = state; }
  int GetPeriodLength() const override { return rpl_; }
  int GetPeriodCount() const override { return nrp_; }
  int GetDayCount() const override { return days_; }

  int deletes = 0, saves = 0;

 private:
  int rpl_ = 0, nrp_ = 0, days_ = 0;
};

// The tools' clock stopped at one moment while it lives, so that what the
// dialogs and lists make of "now" does not depend on when the test runs.
struct TStoppedClock {
  explicit TStoppedClock(CTime at) : kept(CTime::Clock) {
    Moment() = at.GetTime();
    CTime::Clock = [] { return Moment(); };
  }
  ~TStoppedClock() { CTime::Clock = kept; }
  static __time64_t& Moment() {
    static __time64_t moment = 0;
    return moment;
  }
  __time64_t (*kept)();
};
