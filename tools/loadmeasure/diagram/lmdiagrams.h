// The diagrams of the program's documents: a measurement's diagram opened
// from the measurement list window is a diagram window of the
// application's, listed among its open diagrams, that shows the
// measurement's values as they arrive and closes with the measurement.
// The rest of the documents (file analyses, result files) is another's.
#pragma once

#include <vector>

#include "lmchildfrm.h"
#include "lmframe.h"
#include "lmhandler.h"

class CDiagramDocuments : public IMeasurementDocuments {
 public:
  CDiagramDocuments(IMeasurementDocuments& rest, CRavixtApp& app) : m_rest(rest), m_app(app) {}

  int IsShownAsDiagram(const char* name) override;
  // Raises every diagram whose title is the text, or that shows the
  // measurement of that name.
  void BringDiagramToTop(const char* title) override;
  void CloseDiagramsOf(const char* name) override;
  void RefreshDiagramsOf(CMeasurement* measurement) override;
  int OpenDiagram(int number, const std::vector<CMeasurement*>& measurements, const char* title) override;

  int OpenMeasurementLog(CMeasurement* measurement) override { return m_rest.OpenMeasurementLog(measurement); }
  int UnsavedAnalysisCount() override { return m_rest.UnsavedAnalysisCount(); }
  CString AnalysisTitle(int index) override { return m_rest.AnalysisTitle(index); }
  void SaveAnalysis(int index) override { m_rest.SaveAnalysis(index); }

  // The diagram window of the list's entry, or null.
  static CChildFrame* FrameOf(const TDiagramEntry& entry);

 private:
  // The open diagram windows that show the measurement of the name.
  std::vector<CChildFrame*> Showing(const char* name) const;

  IMeasurementDocuments& m_rest;
  CRavixtApp& m_app;
};
