// The main frame's CP and SP load commands: the dialogs, kept for the whole
// run so that their choices carry over, and the measurement handed to the
// handler's definition.
#pragma once

#include "lmcpsetup.h"
#include "lmframe.h"
#include "lmspsetup.h"

class CLoadDefinitions : public IMeasurementDefinition {
 public:
  // The main frame's sequence gives each measurement its running number.
  CLoadDefinitions(CRavixtApp& app, CMeasurementHandler& handler, IMeasurementNames& names);
  void DefineCpLoad() override;
  void DefineSpLoad() override;
  CCpSetupDlg& CpDialog() { return m_cp; }
  CSpSetupDlg& SpDialog() { return m_sp; }

 private:
  CRavixtApp& m_app;
  CMeasurementHandler& m_handler;
  CCpSetupDlg m_cp;
  CSpSetupDlg m_sp;
};
