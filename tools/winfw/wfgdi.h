// Device contexts (a window's, a paint pass's, a printer's), and the
// system's font and print dialogs.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "wfwnd.h"

class CDC {
 public:
  HDC m_hDC = nullptr;

  CDC() {}
  // A context made by CreateDC is deleted; an attached one is left.
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }

  BOOL CreateDC(const char* driver, const char* device, const char* output, const DEVMODEA* mode);
  // Takes a context to delete with the object (a printer's from its dialog).
  BOOL AttachOwned(HDC dc);
  BOOL Attach(HDC dc);
  HDC Detach();
  BOOL DeleteDC();

  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  BOOL TextOut(int x, int y, const char* text, int length) { return ::TextOutA(m_hDC, x, y, text, length); }
  BOOL GetTextMetrics(TEXTMETRICA* metrics) const { return ::GetTextMetricsA(m_hDC, metrics); }
  COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
  COLORREF SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  // A print job: its pages between StartDoc and EndDoc.
  int StartDoc(const char* docName);
  int StartPage() { return ::StartPage(m_hDC); }
  int EndPage() { return ::EndPage(m_hDC); }
  int EndDoc() { return ::EndDoc(m_hDC); }
  int AbortDoc() { return ::AbortDoc(m_hDC); }

 protected:
  bool m_owned = false;
};

// The client area's context of a window, released with the object.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 private:
  HWND m_wnd;
};

// The context of one WM_PAINT pass.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 private:
  HWND m_wnd;
};

// The system's font dialog, started from a font's description.
class CFontDialog {
 public:
  CFontDialog(const LOGFONTA* initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS, CWnd* parent = nullptr);
  CHOOSEFONTA m_cf;
  LOGFONTA m_lf;
  // IDOK with the chosen font, or IDCANCEL.
  virtual INT_PTR DoModal();
  void GetCurrentFont(LOGFONTA* font) const { *font = m_lf; }
  COLORREF GetColor() const { return m_cf.rgbColors; }
};

// The system's print dialog; it makes the chosen printer's context.
class CPrintDialog {
 public:
  CPrintDialog(BOOL printSetupOnly, DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                                  PD_NOSELECTION,
               CWnd* parent = nullptr);
  virtual ~CPrintDialog();
  PRINTDLGA m_pd;
  // IDOK with the printer chosen, or IDCANCEL.
  virtual INT_PTR DoModal();
  // The context of the chosen printer; the caller deletes it.
  HDC GetPrinterDC() const { return m_pd.hDC; }
  // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE of the chosen settings.
  int GetOrientation() const;
};
