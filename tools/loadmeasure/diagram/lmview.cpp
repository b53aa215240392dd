/*
 * Fills a chart control with load values over time and keeps it current. OnCreate makes the
 * control, OnInitialUpdate draws what the document already holds, a log or live measurements, and
 * OnUpdate then adds the newest value of the measurement it is given. Values start at row 2 of the
 * tables. Points are stored as distances from the chart's time base, so the base has to be set
 * before a point is appended; m_startShown records that a live diagram has done so. Printing
 * scales the same chart to a page.
 */
#include "lmview.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "lmmeasure.h"
#include "lmshellres.h"
#include "lmsettings.h"

namespace {

// A COLORREF holds blue, green, red from the high byte down: red 0xBB, green 0xCC, blue 0xDD.
// OnCreate gives the chart the same value, so texts blend in.
const COLORREF kBackground = 0xDDCCBB;
const int kTitleX = 130, kTitleY = 28, kAverageY = 15;
// Kept for the chart as its creation gives it.
const long kSetStyles[9] = {2, 2, 0x0000FF, 3, 4, 0xFF00FF, 7, 0, 0};

}  // namespace

BEGIN_MESSAGE_MAP(CRavixtView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
END_MESSAGE_MAP()

CRavixtView::~CRavixtView() {
  // The view owns the data it made; the chart is merely given the handle.
  if (m_data) XrtDestroyData(m_data, 1);
  m_data = nullptr;
}

int CRavixtView::OnCreate(LPCREATESTRUCT) {
  RECT rect = {0, 0, 600, 400};
  // Returning 0 keeps the view even without a chart, which is why OnSize and PrintChart test the
  // chart's window first.
  if (!m_chart.Create("", WS_CHILD | WS_VISIBLE, rect, this, 14131)) return 0;
  XrtHandle chart = m_chart.GetChart();
  XrtSetValues(chart, 512, (long)0xDDCCBB);
  XrtSetValues(chart, 20736, 1L);
  XrtSetValues(chart, 2312, 0L);
  XrtSetValues(chart, 2314, 0L);
  XrtSetValues(chart, 2313, 10L);
  XrtSetValues(chart, 17664, 0L);
  XrtSetValues(chart, 17668, 0L);
  XrtSetValues(chart, 514, (long)0xDDCCBB);
  XrtSetValues(chart, 522, (long)0xEEDDDD);
  XrtSetPropString(chart, 2050, "Arial,8");
  XrtSetPropString(chart, 2051, "Arial,8");
  XrtSetPropString(chart, 2048, "Arial,8");
  XrtSetValues(chart, 16896, 18L);
  XrtSetValues(chart, 17664, 0L);
  XrtSetValues(chart, 262, 0L);
  XrtSetValues(chart, 1812, 100.0);
  XrtSetValues(chart, 1815, 0.0);
  XrtSetValues(chart, 20480, 1L);
  XrtSetValues(chart, 17152, 3L);
  XrtSetValues(chart, 3629, 1L);
  XrtSetValues(chart, 3622, 1L);
  XrtSetValues(chart, 3619, 1L);
  XrtSetValues(chart, 1025, (const void*)kSetStyles);
  return 0;
}

void CRavixtView::OnSize(UINT, int cx, int cy) {
  // A minimized window reports 0 by 0; at 100 or less either way the chart keeps its last size.
  if (m_chart.m_hWnd && cx > 100 && cy > 100) m_chart.MoveWindow(0, 0, cx, cy);
}

int CRavixtView::LoadValue(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  int sign = 1;
  if (*text == '+' || *text == '-') sign = *text++ == '-' ? -1 : 1;
  long value = 0;
  // The bound lets at most nine significant digits in, so value stays at or below 999999999 and
  // cannot overflow a 32-bit long. "1234567890" stops at 123456789.
  for (; isdigit((unsigned char)*text) && value < 100000000; ++text) value = value * 10 + (*text - '0');
  return (int)(sign * value);
}

time_t CRavixtView::ParseTime(const char* text) {
  // Table texts such as "2026-12-20 10:15" have 16 characters, so callers append ":00" to reach
  // 19.
  if (!text || strlen(text) != 19) return 0;
  struct tm when = {};
  char s1, s2, s3, s4, s5;
  if (sscanf(text, "%4d%c%2d%c%2d%c%2d%c%2d%c%2d", &when.tm_year, &s1, &when.tm_mon, &s2, &when.tm_mday, &s3,
             &when.tm_hour, &s4, &when.tm_min, &s5, &when.tm_sec) != 11)
    return 0;
  // struct tm counts years from 1900 and months from 0: 2026-12 becomes 126 and 11. The -1 below
  // lets mktime decide on daylight saving time. Fields out of range are not refused; mktime
  // carries them over.
  when.tm_year -= 1900;
  when.tm_mon -= 1;
  when.tm_isdst = -1;
  time_t value = mktime(&when);
  return value == (time_t)-1 ? 0 : value;
}

// With a base of 10:00, 10:15 is 900 seconds away: 15 in minutes (unit 2), 0.25 in hours (unit 3).
// A time before the base gives a negative result.
double CRavixtView::TimeToX(time_t time) const {
  long base = 0, unit = 1;
  XrtGetValues(m_chart.GetChart(), XRT_TIME_BASE, &base);
  XrtGetValues(m_chart.GetChart(), XRT_TIME_UNIT, &unit);
  double seconds = unit == 3 ? 3600 : unit == 2 ? 60 : 1;
  return ((double)time - (double)base) / seconds;
}

void CRavixtView::AddChartText(const char* text, int x, int y) {
  XrtTextDesc area;
  area.x = x;
  area.y = y;
  area.lines = {text ? text : ""};
  area.font = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "");
  area.background = kBackground;
  // On success the font stays in use by the text, so it is deleted here just when no text was
  // made.
  if (!XrtTextCreate(m_chart.GetChart(), &area)) DeleteObject(area.font);
}

void CRavixtView::ShowAverage(double value) {
  CString text;
  text.Format("Average load:%2.1f", value);
  AddChartText(text, kTitleX, kAverageY);
}

CMeasurement* CRavixtView::Measurement(int index) const {
  return static_cast<CMeasurement*>(GetDiagram()->m_measurements[index]);
}

void CRavixtView::AttachData() { XrtSetValues(m_chart.GetChart(), XRT_DATA, (const void*)m_data); }

// Without a document m_data stays null, and OnUpdate then ignores new values.
void CRavixtView::OnInitialUpdate() {
  if (!GetDiagram()) return;
  if (GetDiagram()->m_log)
    DrawLog();
  else
    DrawLive();
}

void CRavixtView::DrawLog() {
  CRavixtDoc* doc = GetDiagram();
  m_series = 1;
  m_data = XrtMakeData(2, 1, 0, 1);
  AddChartText(CString("Started: ") + doc->m_startText, kTitleX, kTitleY);
  // m_lastDataRow is itself a data row, unlike GetNextRow in the live case, hence <=.
  for (long row = 2; row <= doc->m_lastDataRow; ++row) {
    CString time = doc->m_valueGrid.GetCellText(row, 0) + ":00";
    int load = LoadValue(doc->m_valueGrid.GetCellText(row, 1));
    m_sum += load;
    ++m_count;
    time_t when = ParseTime(time);
    // Set ahead of the first append, so the first value lies at 0 and later ones are measured from
    // it.
    if (row == 2) XrtSetValues(m_chart.GetChart(), XRT_TIME_BASE, (long)when);
    XrtGenDataAppendPt(m_data, 0, TimeToX(when), load);
  }
  // Loads of 40, 57 and 7 give 104 / 3, shown as 34.7. Without rows there is no average and no
  // division by zero.
  if (m_count) ShowAverage((double)m_sum / m_count);
  AttachData();
}

time_t CRavixtView::EarliestStart() const {
  // A measurement without values has no start texts yet: it does not
  // count, or its 0 would put the time base at the epoch.
  time_t earliest = 0;
  CRavixtDoc* doc = GetDiagram();
  for (int k = 0; k < doc->m_measurements.GetSize(); ++k) {
    CMeasurement* m = Measurement(k);
    if (!m->HasFirstValue()) continue;
    time_t start = ParseTime(m->GetStartDateText() + " " + m->GetStartTimeText());
    // A start of 0 means the text could not be parsed and is passed over; otherwise it would win
    // as the earliest.
    if (start && (!earliest || start < earliest)) earliest = start;
  }
  return earliest;
}

// Must run before points are appended: moving the base later does not recompute the X values
// already stored.
void CRavixtView::ShowStart(time_t start) {
  XrtSetValues(m_chart.GetChart(), XRT_TIME_BASE, (long)start);
  char text[32] = "";
  if (struct tm* local = localtime(&start)) strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
  AddChartText(CString("Started: ") + text, kTitleX, kTitleY);
  m_startShown = 1;
}

void CRavixtView::SetupTitle() {
  time_t earliest = EarliestStart();
  // m_startShown stays 0 on this path, so OnUpdate sets the base when the first value arrives.
  if (!earliest) {
    AddChartText("No data available.", kTitleX, kTitleY);
    return;
  }
  AddChartText(CString(' ', 31), kTitleX, kTitleY);
  ShowStart(earliest);
}

void CRavixtView::AppendPoint(int set, CMeasurement* measurement, long row) {
  CCellDataMap* table = measurement->GetValueTable();
  // DrawLive counts up to the longest measurement's rows; a shorter one has nothing at the later
  // rows and is skipped there.
  if (!measurement->HasFirstValue() || !table || row >= measurement->GetNextRow()) return;
  CString time = table->GetCellText(row, 0), load = table->GetCellText(row, 1);
  CCellDataMap& grid = GetDiagram()->m_valueGrid;
  grid.SetCellText(row, measurement->GetGridColumn(), time);
  grid.SetCellText(row, measurement->GetGridColumn() + 1, load);
  XrtGenDataAppendPt(m_data, set, TimeToX(ParseTime(time + ":00")), LoadValue(load));
}

void CRavixtView::DrawLive() {
  CRavixtDoc* doc = GetDiagram();
  XrtHandle chart = m_chart.GetChart();
  m_series = doc->m_measurements.GetSize();
  long rows = 0;
  for (int k = 0; k < m_series; ++k) {
    // Each measurement takes two grid columns, time and load: the third one (k = 2) gets 4 and 5.
    // AppendPoint reads this, so it is set first.
    Measurement(k)->SetGridColumn(2 * k);
    if (Measurement(k)->GetNextRow() > rows) rows = Measurement(k)->GetNextRow();
  }
  SetupTitle();
  // Names are recorded for two or more measurements; with a single one the list stays empty and
  // OnUpdate falls to set 0.
  if (m_series >= 2)
    for (int k = 0; k < m_series; ++k) {
      XrtSetNthSetLabel(chart, k, Measurement(k)->GetName());
      Measurement(k)->SetDiagramSet(k);
      m_seriesNames.Add(Measurement(k)->GetName());
    }
  if (m_series == 1) {
    TSettingsHold settings;
    int threshold =
        Measurement(0)->GetKind() == MEASUREMENT_SP_LOAD ? settings->GetSpThreshold() : settings->GetCpThreshold();
    // The limit depends on the measurement's kind, and 0 or 100 and beyond hide the line.
    if (threshold >= 1 && threshold <= 99) {
      XrtSetValues(chart, XRT_THRESHOLD_SHOW, 1L);
      XrtSetValues(chart, XRT_THRESHOLD_VALUE, (double)threshold);
    } else {
      XrtSetValues(chart, XRT_THRESHOLD_SHOW, 0L);
    }
  }
  m_data = XrtMakeData(2, m_series, 0, 1);
  // Takes out the point each set begins with, so that the curve holds measured values alone.
  for (int k = 0; k < m_series; ++k) XrtGenDataRemovePt(m_data, k, 0);
  for (long row = 2; row < rows; ++row)
    for (int k = 0; k < m_series; ++k) {
      CMeasurement* m = Measurement(k);
      // With one measurement, rows is its own next row, so each row counted here holds a value.
      if (m_series == 1 && m->GetValueTable()) {
        m_sum += LoadValue(m->GetValueTable()->GetCellText(row, 1));
        ++m_count;
      }
      AppendPoint(k, m, row);
    }
  if (m_series == 1 && m_count) ShowAverage((double)m_sum / m_count);
  AttachData();
}

void CRavixtView::OnUpdate(CView*, LPARAM, void* hintObject) {
  CMeasurement* measurement = static_cast<CMeasurement*>(hintObject);
  CRavixtDoc* doc = GetDiagram();
  if (!measurement || !doc || !m_data) return;
  int set = 0;
  for (int k = 0; k < m_seriesNames.GetSize(); ++k)
    if (m_seriesNames[k] == measurement->GetName()) set = k;
  if (set == 0) doc->SetTitle(measurement->GetTitle());
  CCellDataMap* table = measurement->GetValueTable();
  // GetNextRow is the first free row: at 4 the newest value is in row 3. Just that row is taken,
  // so this has to be called once for every value stored.
  long row = measurement->GetNextRow() - 1;
  if (!table || row < 2) return;
  CString time = table->GetCellText(row, 0), load = table->GetCellText(row, 1);
  // The grid column is kept in the measurement, where another diagram showing it may have put its
  // own; a diagram of one measurement therefore uses columns 0 and 1 regardless.
  int column = m_series > 1 ? measurement->GetGridColumn() : 0;
  doc->m_valueGrid.SetCellText(row, column, time);
  doc->m_valueGrid.SetCellText(row, column + 1, load);
  int value = LoadValue(load);
  time_t when = ParseTime(time + ":00");
  // Comes before TimeToX below, which needs the base of the first value's start.
  if (!m_startShown)
    if (time_t earliest = EarliestStart()) ShowStart(earliest);
  XrtGenDataAppendPt(m_data, set, TimeToX(when), value);
  AttachData();
  // The average is summed afresh from the whole table, not added to: 33 and then 61 give 94 / 2,
  // shown as 47.0.
  if (m_series == 1) {
    CMeasurement* first = Measurement(0);
    long sum = 0, count = 0;
    for (long r = 2; r < first->GetNextRow() && first->GetValueTable(); ++r, ++count)
      sum += LoadValue(first->GetValueTable()->GetCellText(r, 1));
    m_sum = sum;
    m_count = count;
    ShowAverage(count ? (double)sum / count : 0.0);
  }
}

void CRavixtView::OnPrint(CDC* dc) {
  PrintChart(dc, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
}

void CRavixtView::PrintChart(CDC* dc, int pageWidth, int pageHeight) {
  if (!m_chart.m_hWnd || !m_chart.GetChart()) return;
  RECT client;
  m_chart.GetClientRect(&client);
  // At least 1 each, as both are divisors below.
  long w = client.right > 0 ? client.right : 1, h = client.bottom > 0 ? client.bottom : 1;
  // Equal extents make one logical unit one device pixel, so the position and size computed below
  // are in printer pixels.
  SetMapMode(*dc, MM_ANISOTROPIC);
  SetWindowExtEx(*dc, 1, 1, nullptr);
  SetViewportExtEx(*dc, 1, 1, nullptr);
  int x = 0, y = 0, width = pageWidth, height = pageHeight;
  // True when the chart is narrower in shape than the page, so the height limits it. A 600 by 400
  // chart on a 4800 by 6400 page takes the other branch: height 400 * 4800 / 600 = 3200, y = 1600.
  if ((double)w * pageHeight < (double)pageWidth * h) {
    width = (int)(w * pageHeight / h);
    x = (pageWidth - width) / 2;
  } else {
    height = (int)(h * pageWidth / w);
    y = (pageHeight - height) / 2;
  }
  XrtDrawToDC(m_chart.GetChart(), *dc, 3, 4, x, y, width, height);
}

void CRavixtView::OnFilePrint() {
  CPrintDialog dialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                      this);
  if (dialog.DoModal() != IDOK || !dialog.GetPrinterDC()) return;
  CDC printer;
  printer.AttachOwned(dialog.GetPrinterDC());
  CString title = GetDiagram() && !GetDiagram()->GetTitle().IsEmpty() ? GetDiagram()->GetTitle() : CString("Diagram");
  if (printer.StartDoc(title) <= 0) return;
  // Once StartDoc has succeeded, a failing page aborts the job instead of ending it.
  if (printer.StartPage() <= 0) {
    printer.AbortDoc();
    return;
  }
  OnPrint(&printer);
  if (printer.EndPage() <= 0) {
    printer.AbortDoc();
    return;
  }
  printer.EndDoc();
}
