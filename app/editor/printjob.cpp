// The print job and echo printing.
#include "printjob.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "apprec.h"
#include "pxprint.h"
#include "tabline.h"
#include "viewwin.h"

// Owned by StartEchoPrint, which ends and deletes the old job before making another; null while
// echo printing is off.
TPrintJob* EchoJob = nullptr;
int EchoChannel = 0;
std::vector<std::string> EchoPendingLines;

namespace {

// Shown while a window prints: Abort (or closing it) stops the job at the
// next line. One at a time, as the class library keeps it.
class TPrnAbortDlg : public TPrintAbortDlg {
 public:
  enum { CmAbort = 537, IdProgress = 18 };
  explicit TPrnAbortDlg(TWin* parent) : TPrintAbortDlg(parent, "PRINTABORTDLG") {}
  int Command(int id, unsigned notifyCode) override {
    return TPrintAbortDlg::Command(id == CmAbort ? IDCANCEL : id, notifyCode);
  }
};

}  // namespace

// "#2 C:\logs\run.txt" loses its prefix and becomes "Tellarc - C:run.txt". Both forms stay within
// 31 characters: 10 for the lead, then at most 21.
std::string PrintDocumentName(const char* title) {
  std::string text = title ? title : "";
  if (!text.empty() && text[0] == '#') {
    size_t at = 1;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    while (at < text.size() && text[at] == ' ') ++at;
    text.erase(0, at);
  }
  size_t slash = text.find_last_of("\\/");
  if (slash == std::string::npos || text.empty()) return "Tellarc - " + text.substr(0, 21);
  return std::string("Tellarc - ") + text[0] + ":" + text.substr(slash + 1, 19);
}

const char* PrintErrorText(int id) {
  switch (id) {
    case TPrintJob::ErrPortUnavailable: return "Printer port not available.";
    case TPrintJob::ErrOffline: return "Printer off-line, switched off or not connected.";
    case TPrintJob::ErrCancelled: return "Print job has been cancelled.";
    case TPrintJob::ErrNoMemory: return "Not enough memory to print.";
    default: return "";
  }
}

// A failure does not throw: the error id is set and the object stays usable, with WriteLine
// returning 0. Direct jobs open only the port, others only a device context and font, and End
// releases whichever exist.
TPrintJob::TPrintJob(const char* printer, const PrintOptions& settings, const char* documentName, HWND parent)
    : totalLines(0),
      dc(nullptr),
      port(INVALID_HANDLE_VALUE),
      errorId(0),
      linesPrinted(0),
      leftChars(settings.LeftMargin / 10),
      linesPerPage(1),
      linesOnPage(0),
      yPosition(0),
      lineHeight(1),
      leftMargin(settings.LeftMargin),
      topMargin(settings.TopMargin),
      lineDistance(settings.LineDist),
      formFeed(settings.FormFeed),
      font(nullptr),
      printedAny(0),
      direct(settings.Direct == 1),
      docStarted(0),
      pageStarted(0),
      ended(0),
      cancelled(0),
      abortShown(0) {
  progress[0] = 0;
  std::string text = printer ? printer : "";
  std::string device = text, portName = "LPT1:";
  size_t on = text.find(" on ");
  if (on != std::string::npos) {
    device = text.substr(0, on);
    portName = text.substr(on + 4);
  }
  if (direct) {
    // Share mode 0 opens the port exclusively, so this fails while another handle to it is open.
    port = CreateFileA(portName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
      errorId = ErrPortUnavailable;
      return;
    }
    ShowAbortDialog(parent);
    return;
  }
  dc = CreateDCA(nullptr, device.c_str(), portName.c_str(), nullptr);
  if (!dc) {
    errorId = ErrOffline;
    return;
  }
  LOGFONTA logFont = {};
  // A negative height asks for the character height without internal leading, in the logical units
  // StartPage sets up: size 12 gives -16.
  logFont.lfHeight = -(settings.FontSize * 4) / 3;
  logFont.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  strcpy(logFont.lfFaceName, "Courier New");
  font = CreateFontIndirectA(&logFont);
  // The system calls the abort procedure while it spools.
  if (ShowAbortDialog(parent)) SetAbortProc(dc, TPrinterDC::ThePrintAbortProc);
  DOCINFOA info = {};
  info.cbSize = sizeof info;
  info.lpszDocName = documentName && *documentName ? documentName : "Tellarc";
  if (StartDocA(dc, &info) > 0)
    docStarted = 1;
  else
    errorId = ErrOffline;
}

// End does nothing the second time, so a job already ended by its owner can be deleted as usual.
TPrintJob::~TPrintJob() { End(); }

// Returns 0 without an owner window or while another abort dialog is up; the job then prints
// without one.
int TPrintJob::ShowAbortDialog(HWND parent) {
  TWin* owner = parent ? TWin::GetWin(parent) : nullptr;
  if (!owner || TPrinterDC::GetAbortDlg()) return 0;
  // The flag is shared by the whole class, so a leftover abort from an earlier job must be cleared
  // or this one would stop at its first line.
  TPrinterDC::bAbort = 0;
  TPrinterDC::PrintAbortDlg = new TPrnAbortDlg(owner);
  abortShown = 1;
  return 1;
}

int TPrintJob::AbortAsked() {
  // Without a dialog no messages are pumped, and only Cancel can stop the job.
  if (!abortShown) return cancelled;
  // Lets the dialog see its button; the class library ends the loop once
  // abort was asked.
  TPrinterDC::ThePrintAbortProc(nullptr, 0);
  if (TPrinterDC::bAbort) cancelled = 1;
  return cancelled;
}

void TPrintJob::ShowProgress() {
  if (linesPrinted % 32 || !abortShown) return;
  if (TPrintAbortDlg* dialog = TPrinterDC::GetAbortDlg())
    if (dialog->Handle()) SetDlgItemTextA(dialog->Handle(), TPrnAbortDlg::IdProgress, progress);
}

// Sets up the mapping, font and page metrics before opening the page, then resets the line
// position. Nothing is counted as started if the system refuses.
int TPrintJob::StartPage() {
  if (!dc || !docStarted) return 0;
  SetMapMode(dc, MM_LOENGLISH);
  // Hundredths of an inch, y down, origin at the margins.
  SetMapMode(dc, MM_ANISOTROPIC);
  int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  // 100 logical units cover one inch of device pixels on each axis, so one unit is a hundredth of
  // an inch on every resolution.
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, dpiX, dpiY, nullptr);
  // The negative origin moves logical 0,0 inward: a left margin of 50 starts the text half an inch
  // from the printable edge.
  SetWindowOrgEx(dc, -leftMargin, -topMargin, nullptr);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // The font must be selected before the metrics are read, or the line height would belong to
  // another font.
  if (font) SelectObject(dc, font);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  lineHeight = lineDistance + metrics.tmExternalLeading + metrics.tmHeight;
  // Keeps the division below from dividing by zero.
  if (lineHeight < 1) lineHeight = 1;
  int resolution = GetDeviceCaps(dc, VERTRES);
  int pageHeight = dpiY > 0 ? resolution * 100 / dpiY : 1100;
  // With 6600 rows at 600 dpi the page is 1100 high; a top margin of 50, the reserve of 40 and a
  // line height of 16 leave 1010 / 16 = 63 lines.
  linesPerPage = (pageHeight - topMargin - PageReserve) / lineHeight;
  if (linesPerPage < 1) linesPerPage = 1;
  if (::StartPage(dc) <= 0) {
    errorId = ErrOffline;
    return 0;
  }
  pageStarted = 1;
  yPosition = 0;
  linesOnPage = 0;
  return 1;
}

int TPrintJob::NewPage() {
  if (pageStarted) EndPage(dc);
  // Cleared before the new page is tried, so that End does not close the old page again if
  // StartPage fails.
  pageStarted = 0;
  return StartPage();
}

int TPrintJob::WriteRaw(const void* data, DWORD size) {
  if (port == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  // A short write counts as a failure too.
  if (!WriteFile(port, data, size, &written, nullptr) || written != size) {
    errorId = ErrOffline;
    return 0;
  }
  return 1;
}

int TPrintJob::WriteLine(const char* text, int length) {
  if (ended) return 0;
  if (!text) text = "";
  // A negative length means null-terminated text; either way the line is cut at MaxLine.
  if (length < 0) length = (int)strlen(text);
  if (length > MaxLine) length = MaxLine;
  ++linesPrinted;
  if (totalLines > 0) snprintf(progress, sizeof progress, "%ld %%", linesPrinted * 100 / totalLines);
  if (direct) {
    if (port == INVALID_HANDLE_VALUE) {
      errorId = ErrPortUnavailable;
      return 0;
    }
    if (AbortAsked()) {
      errorId = ErrCancelled;
      return 0;
    }
    ShowProgress();
    std::string line;
    // A left margin of 50 becomes five spaces; an empty line gets none.
    if (length > 0) line.assign((size_t)leftChars, ' ');
    line.append(text, (size_t)length);
    line += "\r\n";
    printedAny = 1;
    // The OEM conversion maps byte for byte, so the buffer needs no more room than the line.
    std::vector<char> oem(line.size() + 1);
    CharToOemBuffA(line.c_str(), oem.data(), (DWORD)line.size());
    return WriteRaw(oem.data(), (DWORD)line.size());
  }
  if (!dc || !docStarted) {
    // Keeps the more exact error the constructor may have set.
    if (!errorId) errorId = ErrOffline;
    return 0;
  }
  if (AbortAsked()) {
    errorId = ErrCancelled;
    return 0;
  }
  ShowProgress();
  if (!pageStarted && !StartPage()) return 0;
  // The page is changed only when another line arrives, so a text that exactly fills a page leaves
  // no blank one behind.
  if (linesOnPage >= linesPerPage && !NewPage()) return 0;
  TTabLine tab;
  std::string part(text, (size_t)length);
  // Tabs are expanded to columns first, because TextOut does not expand them.
  tab.Assign(part.c_str());
  TextOutA(dc, 0, yPosition, tab.Expanded(), tab.Columns());
  yPosition += lineHeight;
  ++linesOnPage;
  printedAny = 1;
  return 1;
}

// Closes in order: page, document, device context, then the font, which cannot be deleted while
// selected into a live context. A cancelled document is aborted instead of ended.
int TPrintJob::End() {
  if (ended) return 1;
  ended = 1;
  if (dc) {
    if (pageStarted) EndPage(dc);
    if (docStarted) {
      if (cancelled)
        AbortDoc(dc);
      else
        EndDoc(dc);
    }
    DeleteDC(dc);
    dc = nullptr;
  }
  if (font) {
    DeleteObject(font);
    font = nullptr;
  }
  if (port != INVALID_HANDLE_VALUE) {
    // A job that printed no line sends no form feed, so no empty sheet comes out.
    if (formFeed && printedAny) {
      DWORD written = 0;
      WriteFile(port, "\x0C\x0A", 2, &written, nullptr);
    }
    CloseHandle(port);
    port = INVALID_HANDLE_VALUE;
  }
  if (abortShown) {
    // Gone already when its Abort closed it.
    if (TPrintAbortDlg* dialog = TPrinterDC::GetAbortDlg()) dialog->Destroy();
    // Clearing the shared pointer lets the next job show its own dialog.
    TPrinterDC::PrintAbortDlg = nullptr;
    abortShown = 0;
  }
  return 1;
}

int TPrintJob::GetErrorId() const { return errorId; }

int TPrintJob::PrintView(TViewWin* view, const char* title, int selectionOnly) {
  if (!view) return 0;
  // The view stays busy until the matching call at the end, so a new early return in between would
  // have to release it.
  view->SetBusy(1);
  POINT first = {0, 0}, last = {TTabLine::MaxColumns, view->GetLineCount() - 1};
  bool block = selectionOnly && view->BlockActive();
  // A selection asked for but not there makes the range empty: the loop doesn't run and only the
  // heading is printed.
  if (selectionOnly && !view->BlockActive()) last.y = -1;
  if (block) view->GetBlockRange(&first, &last);
  SetTotalLines((last.y - first.y + 1) + 3);
  if (!direct) StartPage();
  std::string head = title ? std::string(title).substr(0, 260) : std::string();
  int ok = WriteLine(head.c_str(), (int)head.size()) && WriteLine(std::string(head.size(), '-').c_str(), (int)head.size()) &&
           WriteLine("", 0);
  TTabLine tab;
  for (int line = first.y; ok && line <= last.y; ++line) {
    tab.Load(view->GetDocument(), line);
    int from = 0, to = TTabLine::MaxColumns;
    // A square block cuts the same columns out of each line. Otherwise only the first line starts
    // at first.x and only the last stops at last.x.
    if (block && (SquareBlockMode || line == first.y)) from = first.x;
    if (block && (SquareBlockMode || line == last.y)) to = last.x;
    const char* text = tab.Text();
    int start = from < tab.Columns() ? tab.ColumnToChar(from) : (int)strlen(text);
    int stop = to < tab.Columns() ? tab.ColumnToChar(to) : (int)strlen(text);
    // A line that ends before the block's columns prints as a blank line, which keeps the line
    // count right.
    ok = WriteLine(text + start, stop > start ? stop - start : 0);
  }
  view->SetBusy(0);
  return ok;
}

int StartEchoPrint(int mode, int channel, const char* printer, const PrintOptions& settings) {
  if (EchoJob) {
    EchoJob->End();
    delete EchoJob;
    EchoJob = nullptr;
  }
  EchoChannel = 0;
  if (mode == 0) {
    // Waiting lines are dropped only when echo printing is turned off; starting a new job keeps
    // them.
    EchoPendingLines.clear();
    return 0;
  }
  // A copy is changed, so the method follows mode and the caller's settings stay untouched.
  PrintOptions own = settings;
  own.Direct = mode == 2 ? 1 : 0;
  // The null parent means no abort dialog. A job that could not open its printer still exists, and
  // its error id tells why.
  EchoJob = new TPrintJob(printer, own, mode == 2 ? "" : "Tellarc - output", nullptr);
  EchoChannel = channel;
  if (mode == 2) {
    if (EchoJob->PortOpen()) EchoJob->WriteRaw("\r", 1);
  } else {
    EchoJob->StartPage();
  }
  return 1;
}
