// The MML console: a scrolling frame window that shows the traffic of the
// program's channel, 2048 lines of 80 columns, with a marker after each
// printout; it can be cleared, saved, printed and shown in another font.
// The command shell sends commands typed by hand and connects or releases
// the exchange.
#pragma once

#include <windows.h>

#include <deque>
#include <vector>

#include "lmlink.h"
#include "lmshellres.h"
#include "winfw.h"

class CMMLWnd : public CFrameWnd, public IMmlConsoleSink {
 public:
  enum { kMaxLines = 2048, kColumns = 80 };
  CMMLWnd();
  ~CMMLWnd() override;

  // Where Save As takes the channel's name from, and the flag the main
  // frame keeps while the console is shown (cleared when it is closed).
  void SetLink(CExchangeLink* link) { m_link = link; }
  void SetShownFlag(int* shown) { m_shown = shown; }

  // Creates the window and shows what came before it: 1, or 0 after
  // "Failed to Create MML Window".
  int CreateConsole(CWnd* parent);
  void AddLine(const char* text);
  void AppendText(const char* characters, int length);
  void AppendText(const char* text) override { AddLine(text); }

  int IsCreated() const { return m_created; }
  int GetLineCount() const { return (int)m_lines.size(); }
  CString GetLine(int index) const { return m_lines[index]; }
  const std::vector<CString>& PendingTexts() const { return m_pending; }
  const LOGFONTA& ConsoleFont() const { return m_logFont; }
  COLORREF TextColour() const { return m_colour; }
  int VerticalPosition() const { return m_vPos; }
  int VerticalMaximum() const { return m_vMax; }

  // What the menu's commands do once their dialog was answered.
  void ClearContents();
  // The log as Save As writes it: 1, or 0 when it could not be written.
  int SaveLog(const char* path);
  // Prints every line to the printer's context, breaking pages after 31
  // lines (21 in landscape); the number of pages, or 0 when the job failed.
  int PrintLines(HDC printer, int landscape);
  void SetConsoleFont(const LOGFONTA& font, COLORREF colour);

 protected:
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnDestroy();
  void OnClose();
  void OnSize(UINT type, int cx, int cy);
  void OnPaint();
  LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
  void OnSaveAs();
  void OnPrint();
  void OnChangeFont();
  void OnClear();
  void OnHelpConsole();

 private:
  void CloseLine();
  void MeasureFont();
  void Recalc();
  void Scroll(int bar, int step);

  COLORREF m_colour = RGB(0, 0, 128);
  std::deque<CString> m_lines;
  std::vector<CString> m_pending;
  int m_charWidth = 1;
  int m_lineHeight = 1;
  int m_hPos = 0, m_vPos = 0;
  int m_capitalWidth = 1;
  int m_textWidth = 1;
  int m_clientWidth = 1, m_clientHeight = 1;
  int m_vMax = 1, m_hMax = 1;
  int m_maxLines = kMaxLines;
  int m_columns = kColumns;
  int m_created = 0;
  int m_measured = 0;
  LOGFONTA m_logFont;
  HFONT m_font = nullptr;
  CExchangeLink* m_link = nullptr;
  int* m_shown = nullptr;
};

// Sends the command typed to the exchange; the reply shows in the console.
class CCommandShellDlg : public CDialog {
 public:
  explicit CCommandShellDlg(CExchangeLink* link = nullptr, CWnd* parent = nullptr);
  ~CCommandShellDlg() override;
  BOOL Create(CWnd* parent = nullptr);
  CComboBox m_commands;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  DECLARE_MESSAGE_MAP()
  void OnSend();
  void OnConnect();
  void OnRelease();
  void OnDestroy();

 private:
  CExchangeLink* Link() const;
  CExchangeLink* m_link;
  CWnd* m_parentWnd;
};
