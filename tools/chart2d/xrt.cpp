/*
 * Keeps each chart as a record of numbered properties, labels, text areas and a pointer to its
 * data, and draws it with GDI. Setters store a value and invalidate the attached window; its
 * window procedure finds the chart through a window property and paints with XrtDrawToDC, which
 * serves other device contexts as well. Drawing and callers share XrtPlotRect and XrtMapPoint, so
 * computed positions match the picture. The data belongs to the caller and has to outlive any
 * drawing of a chart that points to it.
 */
#include "xrt.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>

struct XrtDataRec {
  std::vector<std::vector<std::pair<double, double>>> sets;
};

// Properties are kept by number in one map per value type, so the same number can hold a long and
// a double independently. The fonts in texts belong to the chart; what pointers refers to does
// not.
struct XrtChartRec {
  HWND window = nullptr;
  std::map<int, long> numbers;
  std::map<int, double> doubles;
  std::map<int, const void*> pointers;
  std::map<int, std::string> strings;
  std::map<int, std::string> labels;
  std::vector<XrtTextDesc> texts;
};

namespace {

const char kChartProp[] = "XrtChart";
const COLORREF kThresholdColour = RGB(255, 140, 0);

long Number(XrtHandle chart, int property, long otherwise) {
  auto found = chart->numbers.find(property);
  return found == chart->numbers.end() ? otherwise : found->second;
}
double Double(XrtHandle chart, int property, double otherwise) {
  auto found = chart->doubles.find(property);
  return found == chart->doubles.end() ? otherwise : found->second;
}
XrtData Data(XrtHandle chart) {
  auto found = chart->pointers.find(XRT_DATA);
  return found == chart->pointers.end() ? nullptr : (XrtData)found->second;
}

// The chart's own size, which its pixel positions are given in.
SIZE OwnSize(XrtHandle chart) {
  SIZE size = {600, 400};
  RECT client;
  if (chart->window && GetClientRect(chart->window, &client) && client.right > 0 && client.bottom > 0)
    size = {client.right, client.bottom};
  return size;
}

// A font from its "face,points" description at the scale.
HFONT MakeFont(const std::string& description, double scale) {
  std::string face = description.empty() ? "Arial,8" : description;
  int points = 8;
  size_t comma = face.find(',');
  if (comma != std::string::npos) {
    points = atoi(face.c_str() + comma + 1);
    face.resize(comma);
  }
  // Covers a missing or unreadable number, for which atoi gives 0.
  if (points <= 0) points = 8;
  LOGFONTA font = {};
  // The points turn into pixels at 96 per inch in whole numbers before scaling: 8 points give 768
  // / 72 = 10, so the height is -10 at scale 1. A negative height asks for character height rather
  // than cell height. The caller deletes the font.
  font.lfHeight = -(LONG)(points * 96 / 72 * scale + 0.5);
  font.lfCharSet = ANSI_CHARSET;
  lstrcpynA(font.lfFaceName, face.c_str(), LF_FACESIZE);
  return CreateFontIndirectA(&font);
}

struct TRange {
  double xMin = 0, xMax = 1, yMin = 0, yMax = 100;
};

// The y range comes from the properties alone and x from the data of all sets. Both are widened
// when empty, since XrtMapPoint divides by them: a single point at x = 5 gives 5 to 6, and no
// points give 0 to 1.
TRange Range(XrtHandle chart) {
  TRange range;
  range.yMin = Double(chart, XRT_Y_MIN, 0.0);
  range.yMax = Double(chart, XRT_Y_MAX, 100.0);
  if (range.yMax <= range.yMin) range.yMax = range.yMin + 1;
  bool any = false;
  if (XrtData data = Data(chart))
    for (const auto& set : data->sets)
      for (const auto& point : set) {
        // Until the first point is taken the defaults must not count, or times far above 1 would
        // still start at 0.
        if (!any || point.first < range.xMin) range.xMin = point.first;
        if (!any || point.first > range.xMax) range.xMax = point.first;
        any = true;
      }
  if (!any) range.xMin = 0, range.xMax = 1;
  if (range.xMax <= range.xMin) range.xMax = range.xMin + 1;
  return range;
}

void Text(HDC dc, int x, int y, const std::string& text, UINT align) {
  SetTextAlign(dc, align);
  TextOutA(dc, x, y, text.c_str(), (int)text.size());
}

LRESULT CALLBACK ChartProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // XrtDrawToDC fills the whole client area, so erasing first would only cause flicker.
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    // No chart is found before attaching or after XrtDestroy; the window then paints as plain
    // background.
    if (XrtHandle chart = (XrtHandle)GetPropA(window, kChartProp))
      XrtDrawToDC(chart, dc, 3, 4, 0, 0, client.right, client.bottom);
    else
      FillRect(dc, &client, (HBRUSH)(COLOR_WINDOW + 1));
    EndPaint(window, &paint);
    return 0;
  }
  // A window's properties have to be removed before the window is gone.
  if (message == WM_NCDESTROY) RemovePropA(window, kChartProp);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

const char* XrtWindowClass() {
  // Stays false after a failed registration, so the next call tries again. A class that already
  // exists counts as registered.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ChartProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.lpszClassName = "OlectraChart2D";
    registered = RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  return "OlectraChart2D";
}

XrtHandle XrtCreate() { return new XrtChartRec; }

// Links both ways: the chart needs the window to invalidate it, and the window needs the chart to
// paint.
int XrtAttachWindow(XrtHandle chart, HWND window) {
  if (!chart || !IsWindow(window)) return 0;
  chart->window = window;
  SetPropA(window, kChartProp, chart);
  InvalidateRect(window, nullptr, FALSE);
  return 1;
}

void XrtDestroy(XrtHandle chart) {
  if (!chart) return;
  // Another chart may have been attached to the window since, so the property is removed only
  // while it still names this one.
  if (chart->window && IsWindow(chart->window) && GetPropA(chart->window, kChartProp) == chart)
    RemovePropA(chart->window, kChartProp);
  for (XrtTextDesc& text : chart->texts) DeleteObject(text.font);
  delete chart;
}

static void Changed(XrtHandle chart) {
  if (chart->window && IsWindow(chart->window)) InvalidateRect(chart->window, nullptr, FALSE);
}

// The type of the argument picks the map. A plain int converts equally well to long and double and
// does not compile, so callers write 3L or 100.0.
int XrtSetValues(XrtHandle chart, int property, long value, int) {
  if (!chart) return 0;
  chart->numbers[property] = value;
  Changed(chart);
  return 1;
}
int XrtSetValues(XrtHandle chart, int property, double value, int) {
  if (!chart) return 0;
  chart->doubles[property] = value;
  Changed(chart);
  return 1;
}
int XrtSetValues(XrtHandle chart, int property, const void* value, int) {
  if (!chart) return 0;
  chart->pointers[property] = value;
  Changed(chart);
  return 1;
}
int XrtGetValues(XrtHandle chart, int property, long* value, int) {
  // Tested first because operator[] would insert a missing entry. On 0 the caller's value is left
  // unchanged.
  if (!chart || !chart->numbers.count(property)) return 0;
  *value = chart->numbers[property];
  return 1;
}
int XrtGetValues(XrtHandle chart, int property, double* value, int) {
  if (!chart || !chart->doubles.count(property)) return 0;
  *value = chart->doubles[property];
  return 1;
}
int XrtGetValues(XrtHandle chart, int property, const void** value, int) {
  if (!chart || !chart->pointers.count(property)) return 0;
  *value = chart->pointers[property];
  return 1;
}
int XrtSetPropString(XrtHandle chart, int property, const char* text) {
  if (!chart) return 0;
  chart->strings[property] = text ? text : "";
  Changed(chart);
  return 1;
}
std::string XrtGetPropString(XrtHandle chart, int property) {
  if (!chart) return std::string();
  auto found = chart->strings.find(property);
  return found == chart->strings.end() ? std::string() : found->second;
}

// Only the number of sets counts, a negative one meaning none; sets start empty and grow as points
// are appended.
XrtData XrtMakeData(int, int sets, int, int) {
  XrtData data = new XrtDataRec;
  data->sets.resize(sets > 0 ? sets : 0);
  return data;
}
void XrtDestroyData(XrtData data, int) { delete data; }
// The data does not know its charts, so adding or removing points invalidates no window; a redraw
// has to come from elsewhere.
int XrtGenDataAppendPt(XrtData data, int set, double x, double y) {
  if (!data || set < 0 || set >= (int)data->sets.size()) return 0;
  data->sets[set].push_back({x, y});
  return 1;
}
int XrtGenDataRemovePt(XrtData data, int set, int index) {
  if (!data || set < 0 || set >= (int)data->sets.size()) return 0;
  auto& points = data->sets[set];
  if (index < 0 || index >= (int)points.size()) return 0;
  points.erase(points.begin() + index);
  return 1;
}
int XrtDataSetCount(XrtData data) { return data ? (int)data->sets.size() : 0; }
std::vector<std::pair<double, double>> XrtDataPoints(XrtData data, int set) {
  if (!data || set < 0 || set >= (int)data->sets.size()) return {};
  return data->sets[set];
}

// A label needs no matching data set. Even an empty one makes XrtPlotRect reserve the legend's
// space.
int XrtSetNthSetLabel(XrtHandle chart, int set, const char* label) {
  if (!chart) return 0;
  chart->labels[set] = label ? label : "";
  Changed(chart);
  return 1;
}
std::string XrtGetNthSetLabel(XrtHandle chart, int set) {
  if (!chart) return std::string();
  auto found = chart->labels.find(set);
  return found == chart->labels.end() ? std::string() : found->second;
}

// Returns the text's position counted from 1, or 0 when refused. On success the chart owns the
// font and deletes it with the text, so two texts may not share one; on 0 it stays with the
// caller.
int XrtTextCreate(XrtHandle chart, const XrtTextDesc* text) {
  if (!chart || !text || text->lines.empty()) return 0;
  // A newer text at a place takes the older's place, so that a shorter
  // text leaves nothing of a longer one.
  for (size_t i = 0; i < chart->texts.size(); ++i)
    if (chart->texts[i].x == text->x && chart->texts[i].y == text->y) {
      DeleteObject(chart->texts[i].font);
      chart->texts[i] = *text;
      Changed(chart);
      return (int)i + 1;
    }
  chart->texts.push_back(*text);
  Changed(chart);
  return (int)chart->texts.size();
}
int XrtTextCount(XrtHandle chart) { return chart ? (int)chart->texts.size() : 0; }
// The copy shares the chart's font handle, which the caller must not delete.
int XrtTextGet(XrtHandle chart, int index, XrtTextDesc* text) {
  if (!chart || index < 0 || index >= (int)chart->texts.size()) return 0;
  *text = chart->texts[index];
  return 1;
}

COLORREF XrtSetColor(int set) {
  static const COLORREF colours[] = {RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 128, 0),  RGB(255, 0, 255),
                                     RGB(0, 128, 128), RGB(128, 0, 128), RGB(128, 128, 0), RGB(0, 0, 128)};
  // The colours repeat after eight, so set 8 looks like set 0; a negative number is mirrored to
  // keep the index in range.
  return colours[(set < 0 ? -set : set) % 8];
}

// Margins are given in the chart's own pixels and scaled to the drawn area. A 600 by 400 chart
// drawn at its own size has its plot from (50, 48) to (580, 365), or to 470 across with labels;
// drawn at twice the size it is (100, 96) to (1160, 730).
RECT XrtPlotRect(XrtHandle chart, const RECT& drawn) {
  SIZE own = chart ? OwnSize(chart) : SIZE{600, 400};
  double sx = (double)(drawn.right - drawn.left) / own.cx, sy = (double)(drawn.bottom - drawn.top) / own.cy;
  int legend = chart && !chart->labels.empty() ? 110 : 0;
  RECT plot = {drawn.left + (int)(50 * sx), drawn.top + (int)(48 * sy), drawn.right - (int)((20 + legend) * sx),
               drawn.bottom - (int)(35 * sy)};
  // Keeps at least one pixel when the area is smaller than the margins.
  if (plot.right <= plot.left) plot.right = plot.left + 1;
  if (plot.bottom <= plot.top) plot.bottom = plot.top + 1;
  return plot;
}

int XrtMapPoint(XrtHandle chart, const RECT& drawn, double x, double y, POINT* at) {
  if (!chart) return 0;
  RECT plot = XrtPlotRect(chart, drawn);
  TRange range = Range(chart);
  double fx = (x - range.xMin) / (range.xMax - range.xMin), fy = (y - range.yMin) / (range.yMax - range.yMin);
  // The right and bottom of a RECT lie just outside it, hence the -1: fractions 0 and 1 fall on
  // the first and last pixels inside the plot. With the plot from 48 to 365 and y from 0 to 100,
  // the value 70 gives 364 - 221 = 143.
  at->x = plot.left + (LONG)(fx * (plot.right - plot.left - 1) + 0.5);
  at->y = plot.bottom - 1 - (LONG)(fy * (plot.bottom - plot.top - 1) + 0.5);
  // Outside the ranges the result is 0, but the position has been set all the same.
  return fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1;
}

int XrtDrawToDC(XrtHandle chart, HDC dc, int, int, int x, int y, int width, int height) {
  if (!chart || !dc || width <= 0 || height <= 0) return 0;
  RECT drawn = {x, y, x + width, y + height};
  SIZE own = OwnSize(chart);
  double sx = (double)width / own.cx, sy = (double)height / own.cy;
  // Restoring this state at the end puts the original objects back, which is what allows the pen
  // and fonts made here to be deleted.
  int saved = SaveDC(dc);
  HBRUSH back = CreateSolidBrush((COLORREF)Number(chart, XRT_BACKGROUND_COLOR, RGB(255, 255, 255)));
  FillRect(dc, &drawn, back);
  DeleteObject(back);

  RECT plot = XrtPlotRect(chart, drawn);
  HBRUSH area = CreateSolidBrush((COLORREF)Number(chart, XRT_DATA_AREA_COLOR, RGB(255, 255, 255)));
  FillRect(dc, &plot, area);
  DeleteObject(area);
  HPEN frame = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  SelectObject(dc, frame);
  // Without the empty brush the frame's Rectangle would paint over the data area just filled.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  // The frame runs one pixel outside the plot, so it covers no point on the edge.
  Rectangle(dc, plot.left - 1, plot.top - 1, plot.right + 1, plot.bottom + 1);

  // Axis numbers: five steps of y, and of x the times from the base.
  HFONT axisFont = MakeFont(XrtGetPropString(chart, XRT_AXIS_FONT), sy);
  SelectObject(dc, axisFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TRange range = Range(chart);
  char text[64];
  for (int step = 0; step <= 5; ++step) {
    double value = range.yMin + (range.yMax - range.yMin) * step / 5;
    POINT at;
    XrtMapPoint(chart, drawn, range.xMin, value, &at);
    snprintf(text, sizeof text, "%g", value);
    Text(dc, plot.left - (int)(4 * sx), at.y - (int)(6 * sy), text, TA_RIGHT | TA_TOP);
  }
  // The time unit turns x into seconds: 3 is hours, 2 minutes, anything else seconds. With unit 2,
  // x = 90 is shown as the base time plus 5400 seconds. Without a base the plain number is
  // printed.
  long base = 0, unit = Number(chart, XRT_TIME_UNIT, 1);
  int timed = XrtGetValues(chart, XRT_TIME_BASE, &base);
  double seconds = unit == 3 ? 3600 : unit == 2 ? 60 : 1;
  for (int step = 0; step <= 4; ++step) {
    double value = range.xMin + (range.xMax - range.xMin) * step / 4;
    POINT at;
    XrtMapPoint(chart, drawn, value, range.yMin, &at);
    if (timed) {
      time_t when = (time_t)(base + value * seconds);
      struct tm* local = localtime(&when);
      // localtime gives null for a time it cannot convert, and the label is then left blank.
      if (local)
        strftime(text, sizeof text, "%H:%M", local);
      else
        text[0] = 0;
    } else {
      snprintf(text, sizeof text, "%g", value);
    }
    Text(dc, at.x, plot.bottom + (int)(4 * sy), text, TA_CENTER | TA_TOP);
  }

  // The threshold marker across the plot.
  if (Number(chart, XRT_THRESHOLD_SHOW, 0) == 1 && chart->doubles.count(XRT_THRESHOLD_VALUE)) {
    POINT at;
    // A threshold outside the y range maps with result 0 and is not drawn.
    if (XrtMapPoint(chart, drawn, range.xMin, chart->doubles[XRT_THRESHOLD_VALUE], &at)) {
      HPEN marker = CreatePen(PS_SOLID, (int)(2 * sy) > 1 ? (int)(2 * sy) : 1, kThresholdColour);
      HGDIOBJ old = SelectObject(dc, marker);
      MoveToEx(dc, plot.left, at.y, nullptr);
      LineTo(dc, plot.right, at.y);
      SelectObject(dc, old);
      DeleteObject(marker);
    }
  }

  // One line of points per set.
  if (XrtData data = Data(chart)) {
    int thick = (int)(2 * sx) > 1 ? (int)(2 * sx) : 1;
    for (int set = 0; set < (int)data->sets.size(); ++set) {
      std::vector<POINT> points;
      for (const auto& point : data->sets[set]) {
        POINT at;
        // The result is ignored on purpose of continuity: a point beyond the y range keeps its
        // mapped position and the line runs on to it, with no clipping at the plot.
        XrtMapPoint(chart, drawn, point.first, point.second, &at);
        points.push_back(at);
      }
      if (points.empty()) continue;
      HPEN line = CreatePen(PS_SOLID, thick, XrtSetColor(set));
      HBRUSH dot = CreateSolidBrush(XrtSetColor(set));
      HGDIOBJ oldPen = SelectObject(dc, line);
      HGDIOBJ oldBrush = SelectObject(dc, dot);
      // A line needs two points; a single one shows only as its square.
      if (points.size() > 1) Polyline(dc, points.data(), (int)points.size());
      // Right and bottom are exclusive, hence the + 1: a thickness of 2 gives a square 5 pixels
      // wide, centred on the point.
      for (const POINT& at : points) Rectangle(dc, at.x - thick, at.y - thick, at.x + thick + 1, at.y + thick + 1);
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(line);
      DeleteObject(dot);
    }
  }

  // The set labels beside the plot, each after a stroke of its colour.
  HFONT legendFont = MakeFont(XrtGetPropString(chart, XRT_LEGEND_FONT), sy);
  SelectObject(dc, legendFont);
  int row = 0;
  for (const auto& label : chart->labels) {
    // Rows count labels, not sets, in order of set number: if only set 3 has a label, it stands in
    // the first row.
    int top = plot.top + (int)(row++ * 16 * sy);
    RECT stroke = {plot.right + (int)(8 * sx), top + (int)(5 * sy), plot.right + (int)(24 * sx), top + (int)(8 * sy)};
    HBRUSH colour = CreateSolidBrush(XrtSetColor(label.first));
    FillRect(dc, &stroke, colour);
    DeleteObject(colour);
    Text(dc, plot.right + (int)(28 * sx), top, label.second, TA_LEFT | TA_TOP);
  }

  // The text areas at their positions, on their backgrounds.
  SetBkMode(dc, OPAQUE);
  for (const XrtTextDesc& area : chart->texts) {
    LOGFONTA font = {};
    if (area.font) GetObjectA(area.font, sizeof font, &font);
    // A height of 0, from no font or a default one, would stay 0 when scaled. The stored font is
    // never changed; a scaled copy is made for each drawing, so -12 becomes -24 at twice the
    // height.
    if (!font.lfHeight) font.lfHeight = -12;
    font.lfHeight = (LONG)(font.lfHeight * sy);
    HFONT scaled = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, scaled);
    SetBkColor(dc, area.background);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    int top = y + (int)(area.y * sy);
    for (const std::string& line : area.lines) {
      Text(dc, x + (int)(area.x * sx), top, line, TA_LEFT | TA_TOP);
      // The height is measured from the scaled font, so the backgrounds of successive lines meet
      // without a gap.
      top += metrics.tmHeight;
    }
    SelectObject(dc, old);
    DeleteObject(scaled);
  }

  // Has to come before the deletions, since a font or pen still selected cannot be deleted.
  RestoreDC(dc, saved);
  DeleteObject(frame);
  DeleteObject(axisFont);
  DeleteObject(legendFont);
  return 1;
}
