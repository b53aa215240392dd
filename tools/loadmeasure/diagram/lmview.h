// The diagram's chart view: the load of the diagram's measurements over
// time, one set per measurement, appended as values arrive, or the load
// curve of a measurement log; printed scaled to the page.
#pragma once

#include <time.h>

#include "chart2d.h"
#include "lmdoc.h"
#include "winfw.h"

class CMeasurement;

class CRavixtView : public CView {
 public:
  ~CRavixtView() override;

  int GetSeriesCount() const { return m_series; }
  XrtHandle GetChart() const { return m_chart.GetChart(); }
  XrtData GetData() const { return m_data; }
  CRavixtDoc* GetDiagram() const { return static_cast<CRavixtDoc*>(GetDocument()); }

  void OnInitialUpdate() override;
  // The hint object is the measurement that got a new value.
  void OnUpdate(CView* sender, LPARAM hint, void* hintObject) override;
  // Prints to the page of the printer context (its printable area).
  virtual void OnPrint(CDC* dc);
  // Draws the chart into a page of the size, scaled to fit it whole and
  // centred across the other way.
  void PrintChart(CDC* dc, int pageWidth, int pageHeight);

  // Seconds (in the chart's time unit) from the chart's time base.
  double TimeToX(time_t time) const;
  // "YYYY-MM-DD HH:MM:SS" as local time; 0 for a text of another length.
  static time_t ParseTime(const char* text);
  // The integer of a load text: blanks, a sign, the digits up to the
  // first other character; 0 without digits.
  static int LoadValue(const char* text);
  void AddChartText(const char* text, int x, int y);
  void ShowAverage(double value);

 protected:
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnSize(UINT type, int cx, int cy);
  void OnDraw(HDC) override {}
  // "&Print...": the chart on one page of the printer chosen.
  void OnFilePrint();

 private:
  CMeasurement* Measurement(int index) const;
  void DrawLog();
  void DrawLive();
  void SetupTitle();
  // The earliest start of the measurements that have values; 0 for none.
  time_t EarliestStart() const;
  void ShowStart(time_t start);
  void AppendPoint(int set, CMeasurement* measurement, long row);
  void AttachData();

  CChart2D m_chart;
  XrtData m_data = nullptr;
  int m_series = 0;
  long m_sum = 0;
  long m_count = 0;
  int m_startShown = 0;
  CStringArray m_seriesNames;
};
