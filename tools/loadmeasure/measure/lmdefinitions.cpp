// The definitions of the main frame's measurement commands.
#include "lmdefinitions.h"

#include "lmcpload.h"
#include "lmspload.h"

// Turns a confirmed load dialog into a measurement: DoModal runs the dialog, its public members
// then hold the accepted choices, and the handler registers the object built from them. Both kinds
// draw on one running number, m_sequence, while each dialog has a name counter of its own.
CLoadDefinitions::CLoadDefinitions(CRavixtApp& app, CMeasurementHandler& handler, IMeasurementNames& names)
    : m_app(app),
      m_handler(handler),
      m_cp(app.m_frame.m_settings, handler, names, app.m_cpNameCounter, &app.m_frame),
      m_sp(app.m_frame.m_settings, handler, names, app.m_spNameCounter, &app.m_frame) {}

void CLoadDefinitions::DefineCpLoad() {
  if (m_cp.DoModal() != IDOK) return;
  // Counted only after IDOK, so a cancelled dialog uses up no number; with the sequence at 4 the
  // next measurement gets 5.
  int number = ++m_app.m_sequence;
  CMeasurement* measurement =
      m_cp.m_currentTime == 1
          ? new CCpLoadMeasurement(m_cp.m_name, number, m_cp.m_rpl, m_cp.m_effectiveNrp, m_cp.m_startTime, m_cp.m_days,
                                   m_cp.m_offline, m_cp.m_resultFile)
          : new CCpLoadMeasurement(m_cp.m_name, number, m_cp.m_rpl, m_cp.m_effectiveNrp, m_cp.m_days, m_cp.m_offline,
                                   m_cp.m_resultFile);
  // The handler takes the object over and deletes it if its definition fails, so the pointer is
  // not used after this call.
  m_handler.DefineMeasurement(measurement);
}

void CLoadDefinitions::DefineSpLoad() {
  if (m_sp.DoModal() != IDOK) return;
  int number = ++m_app.m_sequence;
  CSpLoadMeasurement* measurement =
      m_sp.m_currentTime == 1
          ? new CSpLoadMeasurement(m_sp.m_name, number, m_sp.m_spg, m_sp.m_object, m_sp.m_rpl, m_sp.m_effectiveNrp,
                                   m_sp.m_startTime, m_sp.m_days, m_sp.m_offline, m_sp.m_resultFile)
          : new CSpLoadMeasurement(m_sp.m_name, number, m_sp.m_spg, m_sp.m_object, m_sp.m_rpl, m_sp.m_effectiveNrp,
                                   m_sp.m_days, m_sp.m_offline, m_sp.m_resultFile);
  measurement->SetHandler(&m_handler);
  m_handler.DefineMeasurement(measurement);
}
