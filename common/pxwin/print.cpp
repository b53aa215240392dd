// Printer contexts, line printing, the abort dialog and the system's print
// and print-setup dialogs.
#include <string.h>

#include "pxprint.h"

// Runs a print job from choosing the printer to ending or aborting it. TPrintDlg or a device name
// supplies the context, TPrinterDC drives document and pages, and TLinePrinterDC places text line
// by line. Cancelling works through two statics shared by all printer contexts: the abort dialog
// sets bAbort, and the abort procedure, which the system calls while printing, reads it and stops
// the job. TPrintSetupDlg stands apart and carries printer names and settings in and out of the
// system's setup dialog.
int TPrinterDC::bAbort = 0;
TPrintAbortDlg* TPrinterDC::PrintAbortDlg = 0;

namespace {

HWND HandleOf(TWin* win) { return win ? win->Handle() : (HWND)0; }

// Clears the thread's slot only while it still holds this dialog, so an entry for another dialog
// survives.
void ForgetNewDialog(TDialog* dlg) {
  if (TDialog::dwNewDlgTls != TLS_OUT_OF_INDEXES && TlsGetValue(TDialog::dwNewDlgTls) == dlg)
    TlsSetValue(TDialog::dwNewDlgTls, 0);
}

}  // namespace

// --- TPrinterDC ---

TPrinterDC::TPrinterDC(TPrintDlg& dlg) : TDC(dlg.GetHDC()), bOwnDC(0) {}

TPrinterDC::TPrinterDC(const char* device, const char* port) : TDC(device, port), bOwnDC(1) {}

// The abort dialog goes first, which also enables its parent window again. A context taken from a
// TPrintDlg is only borrowed, so that dialog object must outlive this one.
TPrinterDC::~TPrinterDC() {
  if (PrintAbortDlg) {
    PrintAbortDlg->Destroy();
    PrintAbortDlg = 0;
  }
  Done();
  // The print dialog deletes its own context.
  if (!bOwnDC)
    hDC = 0;
}

void TPrinterDC::PageChange() {}

int TPrinterDC::StartDocA(const char* docName) {
  DOCINFOA info;
  memset(&info, 0, sizeof info);
  // The size of DOCINFOA with 32-bit pointers: five fields of 4 bytes.
  info.cbSize = 20;
  info.lpszDocName = docName;
  return ::StartDocA(hDC, &info);
}

int TPrinterDC::NewPage() {
  ::EndPage(hDC);
  int started = ::StartPage(hDC);
  // Comes after StartPage, so whatever it draws lands on the new page.
  PageChange();
  return started;
}

int TPrinterDC::EndAll() { return bAbort ? AbortDoc() : EndDoc(); }

int TPrinterDC::RunAbortDlg(TWin* parent, TPrintAbortDlg* dlg) {
  // Cleared before the dialog appears, or a cancel left from an earlier job would stop this one at
  // once.
  bAbort = 0;
  if (!dlg)
    dlg = new TPrintAbortDlg(parent, "PRINTABORTDLG");
  PrintAbortDlg = dlg;
  dlg->pPrinter = this;
  // The system wants the abort procedure set before the document starts, so call RunAbortDlg ahead
  // of StartDocA.
  return SetAbortProc(hDC, ThePrintAbortProc);
}

// Keeps messages flowing during printing so that the Cancel button can respond. A click reaches
// TPrintAbortDlg::Command, which sets bAbort; the loop then ends and the returned 0 cancels the
// job.
BOOL CALLBACK TPrinterDC::ThePrintAbortProc(HDC, int) {
  MSG msg;
  while (!bAbort && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    // Looked up again for each message, since the one before may have closed the dialog.
    HWND dlgWnd = PrintAbortDlg ? PrintAbortDlg->Handle() : (HWND)0;
    if (dlgWnd && IsDialogMessageA(dlgWnd, &msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return !bAbort;
}

// --- TLinePrinterDC ---

TLinePrinterDC::TLinePrinterDC(TPrintDlg& dlg) : TPrinterDC(dlg) { LineInit(); }

TLinePrinterDC::TLinePrinterDC(const char* device, const char* port) : TPrinterDC(device, port) {
  LineInit();
}

void TLinePrinterDC::LineInit() {
  TEXTMETRICA tm;
  memset(&tm, 0, sizeof tm);
  if (hDC)
    GetTextMetricsA(hDC, &tm);
  cyLine = tm.tmHeight + tm.tmExternalLeading;
  if (!cyLine)
    cyLine = 15;
  int v = hDC ? cyLine * ViewportExt().y : 0;
  // Page height in device units divided by the height of one line in device units. With VERTRES
  // 3300, a line of 50, window extent 1 and viewport extent 2, this is 3300 * 1 / 100 = 33 lines.
  // A zero divisor falls back to 50 lines.
  nLinesPerPage = v ? GetDeviceCaps(hDC, VERTRES) * WindowExt().y / v : 50;
  iLine = 0;
}

int TLinePrinterDC::NewPage() {
  // Reset before the base call, because that runs PageChange, which may itself print lines.
  iLine = 0;
  return TPrinterDC::NewPage();
}

// A negative count means the text ends with a null. A leading form feed only turns the page, and
// the rest of that text is not printed. A new page is otherwise opened only when the current one
// is full, so the caller opens the first page.
int TLinePrinterDC::OutLine(const char* text, int count) {
  if (count < 0)
    count = (int)strlen(text);
  if (count > 0 && text[0] == '\f')
    return NewPage();
  if (iLine >= nLinesPerPage)
    NewPage();
  TabbedTextOutA(hDC, 0, cyLine * iLine, text, count, nTabs, piTabs, iTabOrg);
  ++iLine;
  return iError;
}

// --- TPrintAbortDlg ---

TPrintAbortDlg::TPrintAbortDlg(TWin* parent, const char* templ)
    : TModelessDlg(templ, parent, 0, CentreOnParent, CentreOnParent), pParent(parent),
      pPrinter(0) {
  promptIdOffset = 1036;
  Create();
  // Disabling the parent makes this modeless dialog act as a modal one while the abort procedure
  // dispatches messages. Destroy undoes it.
  if (HWND owner = HandleOf(parent))
    EnableWindow(owner, FALSE);
}

int TPrintAbortDlg::Destroy() {
  // Enabled before the dialog's window goes, or Windows could activate some other program's
  // window.
  if (HWND owner = HandleOf(pParent))
    EnableWindow(owner, TRUE);
  if (TPrinterDC::PrintAbortDlg == this)
    TPrinterDC::PrintAbortDlg = 0;
  return TModelessDlg::Destroy();
}

int TPrintAbortDlg::Command(int id, unsigned notifyCode) {
  if (id == 2 || id == 3) {
    TPrinterDC::bAbort = 1;
    id = IDCANCEL;
  }
  return TModelessDlg::Command(id, notifyCode);
}

// --- TPrintDlg ---

TPrintDlg::TPrintDlg(TWin* parent) : TModalDlg((const char*)0, parent) {
  memset(&pd, 0, sizeof pd);
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = HandleOf(parent);
  // PD_RETURNDC makes the dialog hand back a printer context in pd.hDC, which the destructor
  // deletes.
  pd.Flags = PD_RETURNDC | PD_NOPAGENUMS;
  // Kept for a caller that enables the hook flag.
  pd.lpfnPrintHook = (LPPRINTHOOKPROC)TheDlgProc;
  promptIdOffset = 1024;
}

TPrintDlg::~TPrintDlg() {
  if (pd.hDevMode)
    GlobalFree(pd.hDevMode);
  if (pd.hDevNames)
    GlobalFree(pd.hDevNames);
  if (pd.hDC)
    DeleteDC(pd.hDC);
}

int TPrintDlg::Create() {
  TDialog::Create();
  autoDelete = 0;
  if (!pd.hwndOwner)
    pd.hwndOwner = wca.parent;
  // Zero stands for a cancel and for an error alike.
  int chosen = PrintDlgA(&pd) ? 1 : 0;
  ForgetNewDialog(this);
  returnCode = chosen;
  hWnd = 0;
  return chosen;
}

int TPrintDlg::Destroy() { return (int)SendMessageA(hWnd, WM_COMMAND, 3, 0); }

int TPrintDlg::Command(int, unsigned) { return 0; }

// --- TPrintSetupDlg ---

TPrintSetupDlg::TPrintSetupDlg(TWin* parent, char* driver, char* device, char* port,
                               int* isDefault)
    : TModalDlg((const char*)0, parent), pszDriver(driver), pszDevice(device), pszPort(port),
      pbDefault(isDefault), hDevMode(0), pDevMode(0) {}

TPrintSetupDlg::~TPrintSetupDlg() { ClearDevMode(); }

int TPrintSetupDlg::Create() {
  TDialog::Create();
  autoDelete = 0;
  HGLOBAL names = 0;
  if (pszDriver && *pszDriver) {
    size_t lDriver = strlen(pszDriver);
    size_t lDevice = pszDevice ? strlen(pszDevice) : 0;
    size_t lPort = pszPort ? strlen(pszPort) : 0;
    // Room for a DEVNAMES head of 8 bytes, three names with their nulls, and 10 spare bytes. With
    // name lengths 8, 5 and 4, the driver starts at 8, the device at 17 and the port at 23.
    names = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, lDriver + lDevice + lPort + 21);
    if (DEVNAMES* dn = names ? (DEVNAMES*)GlobalLock(names) : (DEVNAMES*)0) {
      char* base = (char*)dn;
      dn->wDriverOffset = 8;
      dn->wDeviceOffset = (WORD)(lDriver + 9);
      dn->wOutputOffset = (WORD)(lDriver + lDevice + 10);
      dn->wDefault = (WORD)(pbDefault && *pbDefault ? 1 : 0);
      memcpy(base + dn->wDriverOffset, pszDriver, lDriver + 1);
      memcpy(base + dn->wDeviceOffset, pszDevice ? pszDevice : "", lDevice + 1);
      memcpy(base + dn->wOutputOffset, pszPort ? pszPort : "", lPort + 1);
      GlobalUnlock(names);
    }
  }
  // The dialog may move or replace the block, so it must not stay locked. Pointers handed out
  // earlier by SetDevMode or GetDevMode are invalid from here on.
  if (pDevMode) {
    GlobalUnlock(hDevMode);
    pDevMode = 0;
  }
  PRINTDLGA pd;
  memset(&pd, 0, sizeof pd);
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = wca.parent;
  pd.hDevMode = hDevMode;
  pd.hDevNames = names;
  pd.Flags = PD_PRINTSETUP;
  pd.nFromPage = pd.nToPage = 1;
  pd.nCopies = 1;
  // 2 means cancelled or failed, 1 accepted, unlike TPrintDlg::Create with its 0 and 1.
  int result = 2;
  if (PrintDlgA(&pd)) {
    hDevMode = pd.hDevMode;
    if (DEVNAMES* dn = pd.hDevNames ? (DEVNAMES*)GlobalLock(pd.hDevNames) : (DEVNAMES*)0) {
      const char* base = (const char*)dn;
      // The caller's buffers are sized for the names the dialog gives.
      if (pszDriver)
        strcpy(pszDriver, base + dn->wDriverOffset);
      if (pszDevice)
        strcpy(pszDevice, base + dn->wDeviceOffset);
      if (pszPort)
        strcpy(pszPort, base + dn->wOutputOffset);
      if (pbDefault)
        *pbDefault = dn->wDefault & 1;
      GlobalUnlock(pd.hDevNames);
    }
    result = 1;
  } else if (pd.hDevMode != hDevMode) {
    // The dialog may have swapped the block even without an OK; the current handle is kept so that
    // ClearDevMode frees the right one.
    hDevMode = pd.hDevMode;
  }
  ForgetNewDialog(this);
  // The dialog hands back either our block or its replacement, so just one of the two is freed.
  if (pd.hDevNames)
    GlobalFree(pd.hDevNames);
  else if (names)
    GlobalFree(names);
  returnCode = result;
  hWnd = 0;
  return result;
}

// While the block is locked, this returns it unchanged. Otherwise the whole block is zeroed,
// settings from an earlier dialog included, and the device name and sizes are filled in. A new
// block has 156 bytes plus the driver's own: 256 for a driverExtra of 100.
DEVMODEA* TPrintSetupDlg::SetDevMode(int driverExtra) {
  if (!hDevMode)
    hDevMode = GlobalAlloc(GMEM_MOVEABLE, 156 + driverExtra);
  if (pDevMode)
    return pDevMode;
  if (!hDevMode)
    return 0;
  pDevMode = (DEVMODEA*)GlobalLock(hDevMode);
  if (!pDevMode)
    return 0;
  memset(pDevMode, 0, GlobalSize(hDevMode));
  if (pszDevice)
    lstrcpynA((char*)pDevMode->dmDeviceName, pszDevice, CCHDEVICENAME);
  pDevMode->dmSize = 156;
  pDevMode->dmDriverExtra = (WORD)driverExtra;
  return pDevMode;
}

// The lock is taken on first use and held until Create or ClearDevMode releases it.
DEVMODEA* TPrintSetupDlg::GetDevMode() {
  if (hDevMode && !pDevMode)
    pDevMode = (DEVMODEA*)GlobalLock(hDevMode);
  return pDevMode;
}

void TPrintSetupDlg::ClearDevMode() {
  if (pDevMode && hDevMode)
    GlobalUnlock(hDevMode);
  pDevMode = 0;
  if (hDevMode)
    GlobalFree(hDevMode);
  hDevMode = 0;
}
