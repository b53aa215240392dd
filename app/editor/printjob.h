// Printing: a job that prints lines either through the print manager
// (paginated, on a printer device context) or straight to the printer port
// as OEM text; the echo printing of a channel's received lines.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "apprec.h"

class TViewWin;
class TWin;

class TPrintJob {
 public:
  enum { ErrPortUnavailable = 217, ErrOffline = 218, ErrCancelled = 219, ErrNoMemory = 220 };
  enum { MaxLine = 2048, PageReserve = 40 };

  // printer: "device on port" (port "LPT1:" without " on "); the document
  // name is used by the print manager; parent null shows no abort dialog.
  TPrintJob(const char* printer, const PrintOptions& settings, const char* documentName, HWND parent);
  ~TPrintJob();

  int StartPage();
  // 1 printed; 0 with the error id set.
  int WriteLine(const char* text, int length);
  int End();
  int GetErrorId() const;

  // Prints the view's text (or its block) under the title; 1 when done.
  int PrintView(TViewWin* view, const char* title, int selectionOnly);

  void SetTotalLines(long lines) { totalLines = lines; }
  long LinesPrinted() const { return linesPrinted; }
  int LinesPerPage() const { return linesPerPage; }
  int IsDirect() const { return port != INVALID_HANDLE_VALUE || direct; }
  int PortOpen() const { return port != INVALID_HANDLE_VALUE; }
  // The last progress text ("%ld %%").
  const char* ProgressText() const { return progress; }
  // The abort dialog's Abort: the next line fails with 219.
  void Cancel() { cancelled = 1; }
  // Writes raw bytes to the port (the echo's opening CR); 1 when written.
  int WriteRaw(const void* data, DWORD size);

 private:
  TPrintJob(const TPrintJob&) = delete;
  TPrintJob& operator=(const TPrintJob&) = delete;
  int NewPage();
  // The abort dialog over the parent's window; 1 when shown.
  int ShowAbortDialog(HWND parent);
  // Whether the operator asked to abort (the dialog's messages run first).
  int AbortAsked();
  // Every 32 lines the progress goes to the abort dialog.
  void ShowProgress();

  long totalLines;
  HDC dc;
  HANDLE port;
  int errorId;
  long linesPrinted;
  int leftChars;
  int linesPerPage;
  int linesOnPage;
  int yPosition;
  int lineHeight;
  int leftMargin, topMargin, lineDistance, formFeed;
  HFONT font;
  int printedAny;
  int direct;
  int docStarted;
  int pageStarted;
  int ended;
  int cancelled;
  int abortShown;
  char progress[32];
};

// The document name of a print of a window: "Tellarc - %c:%s" with the
// drive letter (the title's first character after a channel prefix "#n ")
// and the file name cut to 19 characters, or "Tellarc - %s" with the title
// cut to 21 characters when it names no file.
std::string PrintDocumentName(const char* title);

// The text of a print error id; "" for others.
const char* PrintErrorText(int id);

// Echo printing: one job at most, the channel it prints, and the lines
// that wait for the printer: the line it refused and those received after
// it, until the transmission resumes (dropped when the transmission ends).
extern TPrintJob* EchoJob;
extern int EchoChannel;
extern std::vector<std::string> EchoPendingLines;
// At most this many lines wait; later ones are not printed.
enum { EchoPendingLimit = 10000 };
// Ends the echo job (mode 0), or starts one: mode 2 directly to the port,
// mode 1 through the print manager. 1 when an echo job exists afterwards.
int StartEchoPrint(int mode, int channel, const char* printer, const PrintOptions& settings);

// The print dialog's business: the printer, the settings and the window's
// facts going in, the operator's choices coming out.
struct TPrintRequest {
  enum { PrintButton = 515 };
  // "device on port"; empty when no printer is known.
  std::string printer;
  PrintOptions settings;
  // The stored device mode of the printer (empty: none).
  std::string devMode;
  // The dialog's title; empty: the template's.
  std::string title;
  // The channel the dialog offers echo printing for; 0 none.
  int channel = 0;
  // In: echo printing runs on that channel. Out, for a channel: 0 off,
  // 1 through the print manager, 2 directly.
  int echo = 0;
  // In: the window has a selection that may be printed. Out: only it.
  int canSelect = 0;
  int selection = 0;
  // Out: the set-up chose a printer (printer, devMode and the default
  // flag of the settings are new).
  int setupDone = 0;
};

// Runs "PRINTDLG"; IDOK, TPrintRequest::PrintButton or IDCANCEL.
int RunPrintDialog(TWin* parent, TPrintRequest& request);

// The system's default printer as "device on port"; "" when there is none.
std::string DefaultPrinterText();
