// Printing: printer contexts with jobs, pages and an abort dialog, a line
// printer that breaks pages by itself, and the system's print and
// print-setup dialogs.
#pragma once

#include "pxdefs.h"

#include <commdlg.h>

#include "pxdc.h"
#include "pxdlg.h"

class TPrintDlg;
class TPrintAbortDlg;

class PXAPI TPrinterDC : public TDC {
public:
  // The context the dialog returned; it stays the dialog's, so this object
  // must not outlive the dialog.
  explicit TPrinterDC(TPrintDlg& dlg);
  // The named printer, or the profile's default printer when none is named.
  explicit TPrinterDC(const char* device = 0, const char* port = 0);
  // Destroys the abort dialog; a context the object does not own is kept.
  ~TPrinterDC() override;
  // Called after each page change.
  virtual void PageChange();

  int StartDocA(const char* docName);
  int StartPage() { return ::StartPage(hDC); }
  int EndPage() { return ::EndPage(hDC); }
  int EndDoc() { return ::EndDoc(hDC); }
  int AbortDoc() { return ::AbortDoc(hDC); }
  // Ends the page and starts the next; the answer of the start.
  int NewPage();
  // Aborts the job when abort was asked, else ends it.
  int EndAll();
  // Without a dialog the application's "PRINTABORTDLG" is shown. Installs
  // the abort procedure; the answer of SetAbortProc.
  int RunAbortDlg(TWin* parent, TPrintAbortDlg* dlg = 0);

  static int Aborted() { return bAbort; }
  static TPrintAbortDlg* GetAbortDlg() { return PrintAbortDlg; }
  // Keeps the thread's messages flowing while the system spools; 0 aborts.
  static BOOL CALLBACK ThePrintAbortProc(HDC dc, int code);

  int bOwnDC;
  // One job with an abort dialog per process.
  static int bAbort;
  static TPrintAbortDlg* PrintAbortDlg;
};

// Plain text, line by line, with page breaks after nLinesPerPage lines or
// at a form feed.
class PXAPI TLinePrinterDC : public TPrinterDC {
public:
  explicit TLinePrinterDC(TPrintDlg& dlg);
  explicit TLinePrinterDC(const char* device = 0, const char* port = 0);

  // Line height and lines per page from the selected font and mapping.
  void LineInit();
  int NewPage();
  // count -1: up to the terminator. The answer of the last Escape, or of
  // NewPage for a form feed.
  int OutLine(const char* text, int count = -1);

  int nLinesPerPage;
  int cyLine;
  int iLine;
};

// Modeless while a job spools; its cancel buttons (2, 3) ask for abort.
class PXAPI TPrintAbortDlg : public TModelessDlg {
public:
  // The template comes from the application module; the parent is
  // disabled until Destroy.
  TPrintAbortDlg(TWin* parent, const char* templ);
  int Destroy() override;
  int Command(int id, unsigned notifyCode) override;

  TWin* pParent;
  TPrinterDC* pPrinter;
};

// The system's print dialog; it hands out the printer context.
class PXAPI TPrintDlg : public TModalDlg {
public:
  explicit TPrintDlg(TWin* parent);
  // Frees the dialog's device memory and deletes its context.
  ~TPrintDlg() override;

  // 1 chosen, 0 cancelled or failed.
  int Create() override;
  using TWin::Create;
  int Destroy() override;
  int Command(int id, unsigned notifyCode) override;
  HDC GetHDC() const { return pd.hDC; }

  PRINTDLGA pd;
};

// The print-setup form: edits the caller's driver, device and port names,
// the default-printer flag and a device mode.
class PXAPI TPrintSetupDlg : public TModalDlg {
public:
  TPrintSetupDlg(TWin* parent, char* driver, char* device, char* port, int* isDefault);
  ~TPrintSetupDlg() override;

  // 1 chosen, 2 cancelled.
  int Create() override;
  using TWin::Create;
  // Left locked; zeroed and named the first time it is locked here.
  DEVMODEA* SetDevMode(int driverExtra);
  DEVMODEA* GetDevMode();
  void ClearDevMode();

  char* pszDriver;
  char* pszDevice;
  char* pszPort;
  int* pbDefault;
  HGLOBAL hDevMode;
  DEVMODEA* pDevMode;
};

static_assert(sizeof(PRINTDLGA) == 66, "the print dialog record is byte-packed");
static_assert(sizeof(TPrinterDC) == sizeof(TDC) + 4, "TPrinterDC adds the ownership flag");
static_assert(sizeof(TLinePrinterDC) == sizeof(TPrinterDC) + 12, "TLinePrinterDC line fields");
