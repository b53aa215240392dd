// The suite's chart layer: the Xrt calls of a 2-D chart library, drawn
// with GDI. A chart keeps every property it is given by number; those it
// draws by are named below, the others are kept for whoever reads them.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

// The properties the drawing reads.
enum {
  XRT_BACKGROUND_COLOR = 512,
  XRT_GRAPH_BACKGROUND_COLOR = 514,
  XRT_DATA_AREA_COLOR = 522,
  XRT_DATA = 768,
  XRT_THRESHOLD_SHOW = 264,
  XRT_THRESHOLD_VALUE = 1808,
  XRT_Y_MAX = 1812,
  XRT_Y_MIN = 1815,
  XRT_AXIS_FONT = 2048,
  XRT_LEGEND_FONT = 2050,
  XRT_HEADER_FONT = 2051,
  XRT_TIME_BASE = 2560,
  XRT_TIME_UNIT = 20480,  // 1 seconds, 2 minutes, 3 hours
};

struct XrtDataRec;
typedef XrtDataRec* XrtData;

// One chart: properties, set labels, text areas, and the window it
// paints in.
struct XrtChartRec;
typedef XrtChartRec* XrtHandle;

// A text area: its lines at a position in chart pixels, in its font (the
// chart deletes it with itself once the area is made) on a background.
struct XrtTextDesc {
  int x = 0, y = 0;
  std::vector<std::string> lines;
  HFONT font = nullptr;
  COLORREF background = 0xFFFFFF;
};

XrtHandle XrtCreate();
int XrtAttachWindow(XrtHandle chart, HWND window);
void XrtDestroy(XrtHandle chart);

// One property per call; the last argument ends the list as the
// library's callers write it.
int XrtSetValues(XrtHandle chart, int property, long value, int end = 0);
int XrtSetValues(XrtHandle chart, int property, double value, int end = 0);
int XrtSetValues(XrtHandle chart, int property, const void* value, int end = 0);
// 0 when the property was never set as that kind.
int XrtGetValues(XrtHandle chart, int property, long* value, int end = 0);
int XrtGetValues(XrtHandle chart, int property, double* value, int end = 0);
int XrtGetValues(XrtHandle chart, int property, const void** value, int end = 0);
int XrtSetPropString(XrtHandle chart, int property, const char* text);
// Empty when never set.
std::string XrtGetPropString(XrtHandle chart, int property);

// General data (type 2) of the given number of sets.
XrtData XrtMakeData(int type, int sets, int points, int general);
void XrtDestroyData(XrtData data, int all);
int XrtGenDataAppendPt(XrtData data, int set, double x, double y);
// Removes the set's point at the index, when it has one.
int XrtGenDataRemovePt(XrtData data, int set, int index);
int XrtDataSetCount(XrtData data);
// The set's points, x then y; empty for a set the data lacks.
std::vector<std::pair<double, double>> XrtDataPoints(XrtData data, int set);

int XrtSetNthSetLabel(XrtHandle chart, int set, const char* label);
std::string XrtGetNthSetLabel(XrtHandle chart, int set);

// Nonzero (the area's number, from 1) when the area was made; an area
// at the position of an earlier one replaces it.
int XrtTextCreate(XrtHandle chart, const XrtTextDesc* text);
int XrtTextCount(XrtHandle chart);
// The area's lines and position; 0 for an area the chart lacks.
int XrtTextGet(XrtHandle chart, int index, XrtTextDesc* text);

// Draws the chart into the rectangle of the context; the chart's own
// pixel positions are scaled from its window's client size (600 by 400
// without one). The two kinds say what is drawn; 3 and 4 draw all.
int XrtDrawToDC(XrtHandle chart, HDC dc, int kind, int scale, int x, int y, int width, int height);
// Where a data point falls when the chart is drawn into the rectangle:
// 0 outside the plot.
int XrtMapPoint(XrtHandle chart, const RECT& drawn, double x, double y, POINT* at);
// The plot's rectangle when the chart is drawn into the rectangle.
RECT XrtPlotRect(XrtHandle chart, const RECT& drawn);
// The colour of the set's line.
COLORREF XrtSetColor(int set);
// The window class the chart windows are made of ("OlectraChart2D"),
// registered on first use.
const char* XrtWindowClass();
