// The MML console and the command shell.
#include "lmconsole.h"

#include <algorithm>

#include "lmalarm.h"
#include "lmframe.h"

namespace {

const char kAppearance[] = "Appearance";
const char kConsoleClass[] = "MMLWnd";

int ProfileInt(const char* entry, int fallback) {
  CWinApp* app = AfxGetApp();
  return app ? (int)app->GetProfileInt(kAppearance, entry, fallback) : fallback;
}
void WriteProfile(const char* entry, int value) {
  if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kAppearance, entry, value);
}

// The frame's class under the console's own name and icon, once per
// process.
void RegisterConsoleClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WfWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_CONSOLE));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = kConsoleClass;
  registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMMLWnd, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(WM_VSCROLL, OnVScroll)
ON_MESSAGE(WM_HSCROLL, OnHScroll)
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
ON_COMMAND(ID_CONSOLE_SAVE_AS, OnSaveAs)
ON_COMMAND(ID_CONSOLE_PRINT, OnPrint)
ON_COMMAND(ID_CONSOLE_FONT, OnChangeFont)
ON_COMMAND(ID_CONSOLE_CLEAR, OnClear)
ON_COMMAND(ID_CONSOLE_HELP, OnHelpConsole)
END_MESSAGE_MAP()

CMMLWnd::CMMLWnd() {
  // There is at least one line from here on, the open one at the back, which AppendText writes to;
  // CloseLine and ClearContents keep it so.
  m_lines.push_back(CString());
  ZeroMemory(&m_logFont, sizeof m_logFont);
}

// The window is destroyed here, while this class's OnDestroy can still save its place, and before
// the font it paints with is deleted.
CMMLWnd::~CMMLWnd() {
  if (m_hWnd) DestroyWindow();
  if (m_font) DeleteObject(m_font);
}

int CMMLWnd::CreateConsole(CWnd* parent) {
  RegisterConsoleClass();
  if (!Create(kConsoleClass, "RavixTool - MML Console",
              WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                  WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
              rectDefault, parent, MAKEINTRESOURCEA(IDR_CONSOLE))) {
    AfxMessageBox("Failed to Create MML Window");
    return 0;
  }
  // Set before the replay: while it is 0, AppendText adds to m_pending, the very array the loop
  // walks.
  m_created = 1;
  // What came before the window, in order; the array is kept.
  for (const CString& text : m_pending) AppendText(text, text.GetLength());
  return 1;
}

// The place saved by OnDestroy is applied first, then the starting colour and font. Setting the
// placement can already send WM_SIZE; Recalc ignores it until MeasureFont has run.
int CMMLWnd::OnCreate(LPCREATESTRUCT create) {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  placement.showCmd = SW_SHOWNORMAL;
  placement.ptMaxPosition.x = -GetSystemMetrics(SM_CXBORDER);
  placement.ptMaxPosition.y = -GetSystemMetrics(SM_CYBORDER);
  placement.rcNormalPosition = {ProfileInt("Cl", 200), ProfileInt("Ct", 300), ProfileInt("Cr", 600),
                                ProfileInt("Cb", 460)};
  ::SetWindowPlacement(m_hWnd, &placement);
  if (CWnd::OnCreate(create) == -1) return -1;
  m_colour = RGB(0, 0, 128);
  GetObjectA(GetStockObject(ANSI_FIXED_FONT), sizeof m_logFont, &m_logFont);
  MeasureFont();
  return 0;
}

void CMMLWnd::OnDestroy() {
  // Minimised or maximised, the rectangle is not the normal one, so the values saved earlier are
  // left.
  if (!IsIconic(m_hWnd) && !IsZoomed(m_hWnd)) {
    RECT rect;
    GetWindowRect(&rect);
    WriteProfile("Cl", rect.left);
    WriteProfile("Ct", rect.top);
    WriteProfile("Cr", rect.right);
    WriteProfile("Cb", rect.bottom);
  }
  CWnd::OnDestroy();
}

// Closing only hides the console; the traffic goes on into it.
void CMMLWnd::OnClose() {
  ShowWindow(SW_HIDE);
  if (m_shown) *m_shown = 0;
}

// Adds no line end of its own: text without a line feed stays open, and the next text goes on
// behind it. Null adds nothing.
void CMMLWnd::AddLine(const char* text) { AppendText(text, text ? (int)strlen(text) : 0); }

// Opens a new empty line and drops the oldest once the limit is reached: with a limit of 500, the
// push that makes 500 is followed by a pop, leaving 499. One pop is enough, as lines are added
// singly.
void CMMLWnd::CloseLine() {
  m_lines.push_back(CString());
  if ((int)m_lines.size() >= m_maxLines) m_lines.pop_front();
}

// Works character by character on the open last line, so a line may arrive in pieces over several
// calls. The view is recalculated once at the end, not for each character.
void CMMLWnd::AppendText(const char* characters, int length) {
  if (!characters || length <= 0) return;
  if (!m_created) {
    m_pending.push_back(CString(characters).Left(length));
    return;
  }
  for (int i = 0; i < length; ++i) {
    char c = characters[i];
    // Dropped, so a CR LF pair closes one line only.
    if (c == '\r') continue;
    if (c == '\n') {
      CloseLine();
      continue;
    }
    CString& line = m_lines.back();
    if (c == '\t') {
      // The next multiple of 8, but not past the last column: length 3 goes to 8, and 8 to 16.
      // With 78 columns, length 75 goes to 78 instead of 80, and the line is closed below.
      int next = std::min((line.GetLength() / 8 + 1) * 8, m_columns);
      while (line.GetLength() < next) line += ' ';
    } else if ((unsigned char)c < ' ') {
      // A control character is not shown: the one after it stands in.
      ++i;
      line += i < length ? characters[i] : ' ';
    } else {
      line += c;
    }
    if (m_lines.back().GetLength() >= m_columns) CloseLine();
  }
  Recalc();
}

// Builds the font from m_logFont and takes from it the sizes that scrolling and painting count in.
// Both positions return to 0; SetConsoleFont follows with Recalc for the ranges.
void CMMLWnd::MeasureFont() {
  if (m_font) DeleteObject(m_font);
  m_font = CreateFontIndirectA(&m_logFont);
  CClientDC dc(this);
  HGDIOBJ old = dc.SelectObject(m_font);
  TEXTMETRICA metrics = {};
  dc.GetTextMetrics(&metrics);
  dc.SelectObject(old);
  m_charWidth = std::max(1, (int)metrics.tmAveCharWidth);
  m_lineHeight = std::max(1, (int)(metrics.tmHeight + metrics.tmExternalLeading));
  // TMPF_FIXED_PITCH set means a variable pitch.
  m_capitalWidth = m_charWidth * ((metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) ? 3 : 2) / 2;
  // With 80 columns and an average width of 8, a fixed pitch gives 8 * 81 = 648 and a variable
  // one, at one and a half widths, 12 * 81 = 972.
  m_textWidth = m_capitalWidth * (m_columns + 1);
  m_hPos = m_vPos = 0;
  m_measured = 1;
}

// Sets the scroll ranges from the window's size and the lines, and jumps to the newest line, so
// new text and resizing both bring the end into view.
void CMMLWnd::Recalc() {
  if (m_lines.empty() || !m_measured || !m_hWnd) return;
  try {
    RECT client;
    GetClientRect(&client);
    m_clientWidth = client.right;
    m_clientHeight = client.bottom;
    // Counted in lines: 100 lines of height 16 in a window 160 high give 100 - 10 = 90. It is 0
    // when everything fits.
    m_vMax = std::max(0, (int)m_lines.size() - m_clientHeight / m_lineHeight);
    m_vPos = m_vMax;
    m_hMax = std::max(0, (m_textWidth - m_clientWidth) / m_charWidth);
    m_hPos = std::min(m_hPos, m_hMax);
    SetScrollRange(m_hWnd, SB_VERT, 0, m_vMax, FALSE);
    SetScrollPos(m_hWnd, SB_VERT, m_vPos, TRUE);
    SetScrollRange(m_hWnd, SB_HORZ, 0, m_hMax, FALSE);
    SetScrollPos(m_hWnd, SB_HORZ, m_hPos, TRUE);
    Invalidate();
  } catch (...) {
    AfxMessageBox("EventWnd OnSize offending");
  }
}

void CMMLWnd::OnSize(UINT type, int cx, int cy) {
  CFrameWnd::OnSize(type, cx, cy);
  Recalc();
}

void CMMLWnd::OnPaint() {
  CPaintDC dc(this);
  HGDIOBJ old = dc.SelectObject(m_font);
  dc.SetTextColor(m_colour);
  dc.SetBkColor(GetSysColor(COLOR_WINDOW));
  dc.SetTextAlign(TA_LEFT);
  const RECT& area = dc.m_ps.rcPaint;
  int first = std::max(0, (int)area.top / m_lineHeight + m_vPos - 1);
  int last = std::min((int)m_lines.size(), (int)area.bottom / m_lineHeight + m_vPos + 1);
  for (int i = first; i < last; ++i)
    dc.TextOut(-(m_hPos * m_charWidth), (i - m_vPos) * m_lineHeight, m_lines[i], m_lines[i].GetLength());
  dc.SelectObject(old);
}

// Moves the position of the bar by the step, kept within 0 and the
// maximum, and the contents with it.
void CMMLWnd::Scroll(int bar, int step) {
  bool vertical = bar == SB_VERT;
  int& position = vertical ? m_vPos : m_hPos;
  int maximum = vertical ? m_vMax : m_hMax;
  // At position 5 of 10, a step of 8 becomes 5 and one of -8 becomes -5.
  step = std::max(-position, std::min(step, maximum - position));
  if (!step) return;
  position += step;
  // The pixels move against the step: one line down shifts the contents up by one height. The
  // strip uncovered is painted by OnPaint from the new position.
  ScrollWindow(m_hWnd, vertical ? 0 : -m_charWidth * step, vertical ? -m_lineHeight * step : 0, nullptr, nullptr);
  SetScrollPos(m_hWnd, bar, position, TRUE);
}

LRESULT CMMLWnd::OnVScroll(WPARAM wParam, LPARAM) {
  int page = std::max(1, m_clientHeight / m_lineHeight);
  int step = 0;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: step = -1; break;
    case SB_LINEDOWN: step = 1; break;
    case SB_PAGEUP: step = -page; break;
    case SB_PAGEDOWN: step = page; break;
    // The message carries the wanted position, while Scroll takes a difference.
    case SB_THUMBTRACK: step = HIWORD(wParam) - m_vPos; break;
    case SB_TOP: step = -m_vPos; break;
    case SB_BOTTOM: step = m_vMax - m_vPos; break;
  }
  Scroll(SB_VERT, step);
  return 0;
}

LRESULT CMMLWnd::OnHScroll(WPARAM wParam, LPARAM) {
  int page = m_clientWidth / m_charWidth / 8;
  int step = 0;
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: step = -1; break;
    case SB_LINERIGHT: step = 1; break;
    case SB_PAGELEFT: step = -page; break;
    case SB_PAGERIGHT: step = page; break;
    case SB_THUMBPOSITION: step = HIWORD(wParam) - m_hPos; break;
  }
  Scroll(SB_HORZ, step);
  return 0;
}

// Keys become scroll messages to the window itself, so they share the bars' steps and limits. Home
// and End page sideways. The key goes on to the default handling in either case.
LRESULT CMMLWnd::OnKeyDown(WPARAM wParam, LPARAM lParam) {
  struct Key {
    UINT key, message, code;
  } keys[] = {{VK_PRIOR, WM_VSCROLL, SB_PAGEUP},    {VK_NEXT, WM_VSCROLL, SB_PAGEDOWN},
              {VK_UP, WM_VSCROLL, SB_LINEUP},       {VK_DOWN, WM_VSCROLL, SB_LINEDOWN},
              {VK_HOME, WM_HSCROLL, SB_PAGELEFT},   {VK_END, WM_HSCROLL, SB_PAGERIGHT},
              {VK_LEFT, WM_HSCROLL, SB_LINELEFT},   {VK_RIGHT, WM_HSCROLL, SB_LINERIGHT}};
  for (const Key& k : keys)
    if (k.key == wParam) SendMessage(k.message, k.code, 0);
  return DefWindowProc(WM_KEYDOWN, wParam, lParam);
}

void CMMLWnd::ClearContents() {
  if (!m_created) {
    m_pending.clear();
    return;
  }
  m_lines.clear();
  m_lines.push_back(CString());
  Recalc();
}

void CMMLWnd::OnClear() { ClearContents(); }

// Builds the log with bare line feeds and turns them into CR LF in one pass before writing. The
// fallback heading ends in "Dated", which the colon and date continue. OnSaveAs takes a zero
// result as failure.
int CMMLWnd::SaveLog(const char* path) {
  CString heading;
  if (!heading.LoadString(IDS_CONSOLE_LOG_HEADING))
    heading = "RavixTool generated MML-Console Log \n---------------------------------\nDated";
  char date[80] = "", time[80] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
  CString text = heading + ":  " + date + " " + time + "\n";
  CString channel = m_link ? m_link->GetChannelName() : CString("Default");
  if (channel != "Default") text += "NE Name:  " + channel + "\n";
  text += "---------------------------------\n\n";
  for (const CString& line : m_lines) text += line + "\n";
  text.Replace("\n", "\r\n");
  return SaveTextFile(path, text);
}

void CMMLWnd::OnSaveAs() {
  CFileDialog dialog(FALSE, "TXT", "mml_log.txt", OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                     "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", this);
  if (dialog.DoModal() != IDOK) return;
  if (!SaveLog(dialog.GetPathName())) MessageBox("Unable to write to the file", "Error saving MML window", MB_OK);
}

// Prints the kept lines and returns the number of pages, or 0 when the job did not start or end
// properly. The printer DC stays the caller's: Detach keeps the wrapper from deleting it, and
// OnPrint does so.
int CMMLWnd::PrintLines(HDC printer, int landscape) {
  CDC dc;
  if (!dc.Attach(printer)) return 0;
  LOGFONTA description = {};
  description.lfHeight = 100;
  description.lfWeight = FW_THIN;
  description.lfCharSet = ANSI_CHARSET;
  description.lfPitchAndFamily = FF_SWISS;
  HFONT font = CreateFontIndirectA(&description);
  HGDIOBJ old = dc.SelectObject(font);
  int perPage = landscape ? 21 : 31;
  int pages = 0;
  if (dc.StartDoc("MMLCommands") > 0 && dc.StartPage() > 0) {
    pages = 1;
    int y = description.lfHeight, onPage = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
      // Tested before a line is printed, so a full last page brings no empty one after it: in
      // portrait, 31 lines take 1 page and 63 take 3.
      if (onPage == perPage) {
        dc.EndPage();
        dc.StartPage();
        // Starting a page can reset the DC's attributes on older Windows, so the font is selected
        // again.
        dc.SelectObject(font);
        ++pages;
        y = description.lfHeight;
        onPage = 0;
      }
      dc.TextOut(720, y, m_lines[i], m_lines[i].GetLength());
      y += description.lfHeight;
      ++onPage;
    }
    dc.EndPage();
    if (dc.EndDoc() <= 0) pages = 0;
  }
  dc.SelectObject(old);
  DeleteObject(font);
  dc.Detach();
  return pages;
}

void CMMLWnd::OnPrint() {
  CPrintDialog dialog(FALSE,
                      PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION, this);
  if (dialog.DoModal() != IDOK) return;
  HDC printer = dialog.GetPrinterDC();
  if (!printer) return;
  PrintLines(printer, dialog.GetOrientation() == DMORIENT_LANDSCAPE);
  DeleteDC(printer);
}

void CMMLWnd::SetConsoleFont(const LOGFONTA& font, COLORREF colour) {
  m_logFont = font;
  m_colour = colour;
  MeasureFont();
  Recalc();
}

void CMMLWnd::OnChangeFont() {
  CFontDialog dialog(&m_logFont, CF_SCREENFONTS | CF_EFFECTS | CF_FORCEFONTEXIST | CF_SCRIPTSONLY, this);
  dialog.m_cf.rgbColors = m_colour;
  if (dialog.DoModal() != IDOK) return;
  LOGFONTA chosen;
  dialog.GetCurrentFont(&chosen);
  SetConsoleFont(chosen, dialog.GetColor());
}

void CMMLWnd::OnHelpConsole() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(IDH_CONSOLE);
}

// ------------------------------------------------------------ command shell

BEGIN_MESSAGE_MAP(CCommandShellDlg, CDialog)
ON_BN_CLICKED(IDC_SHELL_SEND, OnSend)
ON_BN_CLICKED(IDC_SHELL_CONNECT, OnConnect)
ON_BN_CLICKED(IDC_SHELL_RELEASE, OnRelease)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CCommandShellDlg::CCommandShellDlg(CExchangeLink* link, CWnd* parent)
    : CDialog(IDD_COMMAND_SHELL, parent), m_link(link), m_parentWnd(parent) {}

CCommandShellDlg::~CCommandShellDlg() {
  if (m_hWnd) DestroyWindow();
}

BOOL CCommandShellDlg::Create(CWnd* parent) {
  return CDialog::Create(IDD_COMMAND_SHELL, parent ? parent : m_parentWnd);
}

// The link given at construction wins; otherwise the application's is looked up at each use, so
// one set later is found. With neither the result is null, and the callers skip the exchange.
CExchangeLink* CCommandShellDlg::Link() const {
  if (m_link) return m_link;
  CRavixtApp* app = CRavixtApp::Instance();
  return app ? app->m_link : nullptr;
}

BOOL CCommandShellDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_commands.Attach(::GetDlgItem(m_hWnd, IDC_SHELL_COMMAND));
  SetWindowPos(nullptr, ProfileInt("MCl", 300), ProfileInt("MCt", 300), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return TRUE;
}

void CCommandShellDlg::OnDestroy() {
  RECT rect;
  GetWindowRect(&rect);
  WriteProfile("MCl", rect.left);
  WriteProfile("MCt", rect.top);
  // The combo box belongs to the dialog, so the wrapper lets go of it before the window is gone.
  if (m_commands.m_hWnd) m_commands.Detach();
  CWnd::OnDestroy();
}

// Enter sends; Escape hides the shell.
void CCommandShellDlg::OnOK() { OnSend(); }
void CCommandShellDlg::OnCancel() { ShowWindow(SW_HIDE); }

void CCommandShellDlg::OnSend() {
  CString text;
  m_commands.GetWindowText(text);
  if (text.IsEmpty()) return;
  // The command joins the drop-down list even when there is no link to send it.
  if (m_commands.FindString(-1, text) == CB_ERR) m_commands.AddString(text);
  if (CExchangeLink* link = Link()) link->SendNoWait(text);
}

void CCommandShellDlg::OnConnect() {
  if (CExchangeLink* link = Link()) link->Connect();
}

void CCommandShellDlg::OnRelease() {
  if (CExchangeLink* link = Link()) link->Release();
}
