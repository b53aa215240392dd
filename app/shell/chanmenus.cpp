// Channel lookup by name or channel file, free channel numbers, the channel
// menus and the recent channels, reopening a channel by its number and
// opening a TCP/IP address on a suitable channel.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "cfwin.h"
#include "chanmenus.h"
#include "desktoprec.h"
#include "dispatch.h"
#include "fonts.h"
#include "iowin.h"
#include "pxtrace.h"
#include "quiskwin.h"
#include "recent.h"

namespace {

// Finds channels by name, file or number and fills the channel menus from two sources: the open
// windows and the desktop records of closed channels. Place 0 stands for the current channel, and
// the numbered ones run from 1 to channelLimit. Menus, radio mark and the dialog of further
// channels share one rule: a channel's command is the first command plus its number less one.
// Reopening goes from a recent entry to a number to a stored reference, and a channel that cannot
// be reopened loses its record. A TCP/IP address is tried on an open channel, then a closed one,
// then a new one.
enum { kMaxMenuChannels = 9, kAcceptsAddress = 4 };

bool EndsWithChn(const char* name) {
  size_t n = strlen(name);
  // The length test keeps the pointer inside the text; a name that is only ".chn" also counts.
  return n >= 4 && _stricmp(name + n - 4, ".chn") == 0;
}

// The head of a channel's desktop record; false when it has none.
bool DesktopHead(unsigned number, ChannelDesktopRecord& head) {
  const char* identifier = nullptr;
  const char* name = nullptr;
  LONG capabilities = 0;
  BYTE* record = GetChannelDesktopRecord(number, &identifier, &name, &capabilities);
  if (!record) return false;
  // The head is the first part of the record, so it can be copied off and the record freed at
  // once; the caller owns the array.
  memcpy(&head, record, sizeof head);
  // Both texts get an end inside their fields, so the comparisons and copies of the callers cannot
  // run past them.
  head.name[sizeof head.name - 1] = 0;
  head.file[sizeof head.file - 1] = 0;
  delete[] record;
  return true;
}

// Matches "E?xit*" as the menu item text.
bool IsExitText(const char* text) { return text[0] == 'E' && text[1] && strncmp(text + 2, "xit", 3) == 0; }

}  // namespace

// Builds "#&3 PROD" for channel 3; the "&" makes the first digit the menu key. Names up to 30
// characters stay whole and a null name counts as empty.
void FormatChannelMenuText(int number, const char* name, char* out, int size) {
  std::string text = name ? name : "";
  if (text.size() > 30) {
    size_t cut = 20;
    // Looks for a blank from position 30 down to 21 and cuts there, else at 20. A name of 40
    // letters without a blank becomes 20 letters and "...", and no result is longer than 33.
    for (size_t i = 30; i >= 21; --i)
      if (text[i] == ' ') {
        cut = i;
        break;
      }
    text = text.substr(0, cut) + "...";
  }
  snprintf(out, size, "#&%d %s", number, text.c_str());
}

// Returns the longest start of the text that fits the width. The font is the caller's, else the
// kit's normal one, else the system's menu font, which is made here and freed at the end.
std::string FitMenuWidth(const char* text, int averageChars, HFONT font) {
  std::string whole = text ? text : "";
  HFONT menuFont = nullptr;
  if (!font && KitFonts.normalFont) font = KitFonts.normalFont->GetHandle();
  if (!font) {
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      font = menuFont = CreateFontIndirectA(&metrics.lfMenuFont);
  }
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA metric = {};
  GetTextMetricsA(dc, &metric);
  // The width is given in average characters: 40 at 6 pixels each allow 240 pixels. 8 stands in
  // when the font gives no average.
  const int limit = averageChars * (metric.tmAveCharWidth > 0 ? metric.tmAveCharWidth : 8);
  // The longest start that fits; widths grow with the length.
  auto width = [&](size_t n) {
    SIZE size = {};
    GetTextExtentPoint32A(dc, whole.c_str(), (int)n, &size);
    return (int)size.cx;
  };
  // Halving keeps two bounds: a start of "fits" characters fits, one of "over" does not. The upper
  // bound begins one past the length so that the whole text can win: for 10 characters that all
  // fit, the tries are 5, 8, 9 and 10.
  size_t fits = 0, over = whole.size() + 1;
  while (over - fits > 1) {
    size_t mid = (fits + over) / 2;
    if (width(mid) <= limit)
      fits = mid;
    else
      over = mid;
  }
  // The old font must go back first, because a font still selected into a device context must not
  // be deleted.
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (menuFont) DeleteObject(menuFont);
  return whole.substr(0, fits);
}

void TQuiskWin::ChannelMenuText(TIOWin* win, char* out, int size) {
  char name[300] = "";
  // Asks for text kind 0 first, then kind 1, the one FindChannelByName compares with ".chn" names.
  if (!windows->ChannelText(win, 0, 0, name, sizeof name) && !windows->ChannelText(win, 1, 0, name, sizeof name))
    strcpy(name, "Unnamed channel");
  FormatChannelMenuText(win->Number(), name, out, size);
}

// A name ending in ".chn" is compared with the channels' file text, any other with their name,
// ignoring case. When two channels match, the lower number wins; -1 means none.
int TQuiskWin::FindChannelByName(const char* name, int flag) {
  if (!name) return -1;
  const bool byFile = EndsWithChn(name);
  for (unsigned n = 1; n <= channelLimit; ++n) {
    TIOWin* win = GetChannel(n);
    if (!win) continue;
    char text[MAX_PATH + 40] = "";
    if (!windows->ChannelText(win, byFile ? 1 : 2, flag, text, sizeof text)) continue;
    if (_stricmp(text, name) == 0) return (int)n;
  }
  return -1;
}

// Picks a number in three passes: a closed channel's own number when its record has the same name
// or file, then a number with neither window nor record, then any without a window, even if its
// record belongs to another channel. With 1 open, "PROD" recorded at 2 and 3 unused, "PROD" gets 2
// and "TEST" gets 3. 0 means that all are open.
unsigned TQuiskWin::FindFreeChannel(const char* name, const char* file) {
  ChannelDesktopRecord head;
  for (unsigned n = 1; n <= channelLimit; ++n) {
    if (GetChannel(n) || !DesktopHead(n, head)) continue;
    if ((name && *name && _stricmp(head.name, name) == 0) || (file && *file && _stricmp(head.file, file) == 0))
      return n;
  }
  for (unsigned n = 1; n <= channelLimit; ++n)
    if (!GetChannel(n) && !DesktopHead(n, head)) return n;
  for (unsigned n = 1; n <= channelLimit; ++n)
    if (!GetChannel(n)) return n;
  return 0;
}

void TQuiskWin::CheckActiveChannelItem(HMENU popup, int first) {
  const int active = GetActiveChannelNo();
  // The radio group spans the commands of all possible channels, so marking one clears the others.
  // For channel 3 the mark goes to first + 2; with no active channel nothing is marked.
  if (popup && active)
    CheckMenuRadioItem(popup, first, first + (int)channelLimit - 1, first + active - 1, MF_BYCOMMAND);
}

void TQuiskWin::FillChannelMenu(HMENU popup, int first, int more) {
  if (!popup) return;
  while (GetMenuItemCount(popup) > 0) DeleteMenu(popup, 0, MF_BYPOSITION);
  int count = 0;
  for (unsigned n = 1; n <= channelLimit; ++n) {
    TIOWin* win = GetChannel(n);
    if (!win) continue;
    // Counts open channels, not numbers, so channel 12 can be among the nine. "More" appears only
    // when a tenth is found; exactly nine get no such item.
    if (count == kMaxMenuChannels) {
      AppendMenuA(popup, MF_STRING, (UINT_PTR)more, "&More...");
      break;
    }
    char text[80];
    ChannelMenuText(win, text, sizeof text);
    AppendMenuA(popup, MF_STRING, (UINT_PTR)(first + (int)n - 1), text);
    ++count;
  }
  CheckActiveChannelItem(popup, first);
}

// Rebuilds the channel menus and the recent list. A full update also finds where the recent list
// belongs and drops the records of closed channels whose files are gone; the quick one touches no
// files.
void TQuiskWin::UpdateChannelMenus(int full) {
  HMENU bar = FrameMenu();
  if (!bar) return;
  const int offset = MenuOffset();
  HMENU fileMenu = GetSubMenu(bar, offset);
  if (!fileMenu) return;
  if (full) {
    // Searched only until found; later updates reuse the position.
    if (recentInsertPos < 0) {
      for (int i = GetMenuItemCount(fileMenu) - 1; i >= 0; --i) {
        char text[80] = "";
        GetMenuStringA(fileMenu, (UINT)i, text, sizeof text, MF_BYPOSITION);
        if (IsExitText(text)) {
          recentInsertPos = i;
          break;
        }
      }
      // Entries shown already (and their separator) stand above Exit: the
      // list begins where the first of them is.
      int shown = 0;
      for (int id = CmReopenFirst; id <= CmReopenLast; ++id)
        if (GetMenuState(fileMenu, (UINT)id, MF_BYCOMMAND) != (UINT)-1) ++shown;
      // Steps back over the entries and their separator: with Exit at 15 and 3 entries shown, the
      // list begins at 11.
      if (recentInsertPos >= 0 && shown) recentInsertPos = std::max(0, recentInsertPos - shown - 1);
    }
    ChannelDesktopRecord head;
    for (unsigned n = 1; n <= channelLimit; ++n) {
      // Open channels are left out, so a record is never dropped while its channel is in use.
      if (GetChannel(n) || !DesktopHead(n, head) || !head.name[0]) continue;
      if (GetFileAttributesA(head.file) != INVALID_FILE_ATTRIBUTES) {
        TPxTrace::instance().Log(QV_TRACE_INFO, "UpdateChannelMenus  %d: %s", (int)n, head.file);
        continue;
      }
      // Read straight after the failed call, since logging may set another error.
      DWORD error = GetLastError();
      // A network drive may be away for a moment: only a file that is gone
      // loses its record.
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        TPxTrace::instance().Log(QV_TRACE_ERROR, "UpdateChannelMenus: File not reachable (%d): %s", (int)error,
                                 head.file);
        continue;
      }
      TPxTrace::instance().Log(QV_TRACE_INFO, "UpdateChannelMenus: File does not exist: %s", head.file);
      DeleteChannelDesktopRecord(n);
      // The recent entry goes with the record, before the list is put into the menu below, so the
      // dead channel is not offered again.
      if (mruChannels) mruChannels->RemoveChannel((int)n, head.name, head.file);
    }
    if (mruChannels && recentInsertPos >= 0) mruChannels->InsertIntoMenu(fileMenu, recentInsertPos, CmReopenFirst);
  } else if (mruChannels) {
    mruChannels->InsertIntoMenu(fileMenu, 12, CmReopenFirst);
  }
  const UINT enable = GetChannel(0) ? MF_ENABLED : MF_GRAYED;
  if (HMENU windowMenu = GetSubMenu(bar, offset + 8)) {
    for (int i = 0; i < GetMenuItemCount(windowMenu); ++i) {
      char text[40] = "";
      GetMenuStringA(windowMenu, (UINT)i, text, sizeof text, MF_BYPOSITION);
      // The popup is found by its text, ampersand included, so a change to the menu resource's
      // wording must be made here too.
      if (strcmp(text, "Cha&nnel") != 0) continue;
      channelPopup = GetSubMenu(windowMenu, i);
      FillChannelMenu(channelPopup, CmChannelGotoFirst, CmGotoMore);
      EnableMenuItem(windowMenu, (UINT)i, MF_BYPOSITION | enable);
    }
  }
  for (int i = 0; i < GetMenuItemCount(fileMenu); ++i) {
    char text[40] = "";
    GetMenuStringA(fileMenu, (UINT)i, text, sizeof text, MF_BYPOSITION);
    if (strcmp(text, "&Associate with") != 0) continue;
    assocPopup = GetSubMenu(fileMenu, i);
    FillChannelMenu(assocPopup, CmChannelAssocFirst, CmAssocMore);
    EnableMenuItem(fileMenu, (UINT)i, MF_BYPOSITION | enable);
  }
  // Opening is offered only while at least one number is free.
  EnableCommand(CmOpenChannel, CountChannels() < (int)channelLimit);
}

// Closed mode 0 lists the open channels, any other value the closed ones with a named record. The
// caption is kept as a pointer, so it must last until InitDlg has used it.
TMoreChnlDlg::TMoreChnlDlg(TQuiskWin* owner, int closedMode, const char* caption)
    : TModalDlg("MORECHNLDLG", owner), frame(owner), closed(closedMode), chosen(0), title(caption) {}

void TMoreChnlDlg::Add(int number, const char* menuText, int select) {
  std::string text = menuText;
  // Takes out the menu key mark, which a list box would show: "#&3 PROD" becomes "#3 PROD".
  size_t amp = text.find('&');
  if (amp != std::string::npos) text.erase(amp, 1);
  HWND list = GetDlgItem(hWnd, ListId);
  LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text.c_str());
  if (at < 0) return;
  // The number travels as item data, so the choice stays right whatever order the list box keeps.
  SendMessageA(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)number);
  if (select) SendMessageA(list, LB_SETCURSEL, (WPARAM)at, 0);
}

int TMoreChnlDlg::InitDlg(int focusId) {
  if (title) SetWindowTextA(hWnd, title);
  const int active = frame->GetActiveChannelNo();
  for (unsigned n = 1; n <= frame->ChannelLimit(); ++n) {
    TIOWin* win = frame->GetChannel(n);
    char text[80];
    if (!closed) {
      if (!win) continue;
      frame->ChannelMenuText(win, text, sizeof text);
      Add((int)n, text, (int)n == active);
      continue;
    }
    ChannelDesktopRecord head;
    if (win || !DesktopHead(n, head) || !head.name[0]) continue;
    FormatChannelMenuText((int)n, head.name, text, sizeof text);
    Add((int)n, text, 0);
  }
  return TModalDlg::InitDlg(focusId);
}

int TMoreChnlDlg::Command(int id, unsigned notifyCode) {
  // A double click is turned into OK and takes the path below.
  if (id == ListId && notifyCode == LBN_DBLCLK) id = IDOK;
  if (id == IDOK) {
    HWND list = GetDlgItem(hWnd, ListId);
    LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // No selection gives 0, which RunMoreChannelsDlg treats as no choice.
    chosen = at < 0 ? 0 : (int)SendMessageA(list, LB_GETITEMDATA, (WPARAM)at, 0);
    EndDlg(IDOK);
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}

int TQuiskWin::RunMoreChannelsDlg(int closed, int firstCommand, int help, const char* title) {
  const int chosen = dialogs->MoreChannels(closed, help, title);
  if (chosen <= 0) return 0;
  // Sends the command that a menu item for the channel would send. It is posted, so it runs after
  // this call has returned to the message loop.
  if (hWnd) PostMessageA(hWnd, WM_COMMAND, (WPARAM)(firstCommand + chosen - 1), 0);
  return 1;
}

int TQuiskWin::ReopenChannel(int position, int quiet, const char* address, unsigned flags) {
  const char* entry = mruChannels ? mruChannels->Get(position) : nullptr;
  // An entry begins with the channel number and atoi stops at the first "|"; a missing entry or
  // one without a number ends the call.
  int number = entry ? atoi(entry) : 0;
  if (number <= 0) return 0;
  return ReopenChannelNumber((unsigned)number, quiet, address, flags);
}

// Reopens a closed channel from the reference in its desktop record, or failing that from its
// recent entry. An open channel only gets the focus and the answer is 0, so callers that count it
// as success must ask GetChannel themselves.
int TQuiskWin::ReopenChannelNumber(unsigned number, int quiet, const char* address, unsigned flags) {
  if (!number || number > channelLimit) return 0;
  if (TIOWin* win = GetChannel(number)) {
    if (win->Handle()) ::SetFocus(win->Handle());
    return 0;
  }
  const char* identifier = nullptr;
  const char* name = nullptr;
  LONG capabilities = 0;
  BYTE* record = GetChannelDesktopRecord(number, &identifier, &name, &capabilities);
  std::string reference;
  if (record && identifier) {
    // Copied before the record is deleted, because the identifier may point into it.
    reference = identifier;
  } else if (mruChannels) {
    for (int i = 1; const char* entry = mruChannels->Get(i); ++i) {
      if (atoi(entry) != (int)number) continue;
      std::string text = entry;
      // The reference follows the second bar: in "5|PROD|prod.chn" that bar is at 6 and "prod.chn"
      // remains. With fewer than two bars the reference stays empty.
      size_t second = text.find('|', text.find('|') + 1);
      if (second != std::string::npos) reference = text.substr(second + 1);
      break;
    }
  }
  delete[] record;
  int result = 0;
  if (!reference.empty()) result = dialogs->ReopenChannel(number, reference.c_str(), address, flags);
  if (result) return result;
  if (!quiet) {
    char title[64], text[64];
    snprintf(title, sizeof title, "Tellarc - Reopen channel #%d", (int)number);
    snprintf(text, sizeof text, "Could not reopen channel #%d.", (int)number);
    dialogs->ErrorBox(3876, title, text);
  }
  // Reached with quiet set too, which holds back only the message. The record goes and the full
  // update takes the channel out of the menus.
  DeleteChannelDesktopRecord(number);
  UpdateChannelMenus(1);
  return 0;
}

int TQuiskWin::OpenTelnetAddress(const char* address) {
  // The address goes into a parameter text: a separator or "=" in it would
  // add keys of its own.
  if (!address || !*address || strpbrk(address, ",;=\"")) {
    TPxTrace::instance().Log(QV_TRACE_ERROR, "OpenTelnetAddress: address refused: '%s'", address ? address : "");
    dialogs->ErrorBox(3877, "Tellarc - Open channel", "Error: invalid TCP/IP address");
    return 0;
  }
  for (unsigned n = 1; n <= channelLimit; ++n) {
    TIOWin* win = GetChannel(n);
    if (!win || windows->ChannelQuery(win, ChQConnected) || !windows->ChannelQuery(win, ChQAcceptsAddress))
      continue;
    // The channel becomes the current one before it connects, even when there is no window handle
    // to activate.
    SetChannelWin(0, win);
    if (win->Handle() && ClientHandle()) SendMessageA(ClientHandle(), WM_MDIACTIVATE, (WPARAM)win->Handle(), 0);
    const int result = windows->ConnectToAddress(win, address);
    win->Ports().ShowDiagnostics(0);
    return result;
  }
  for (unsigned n = 1; n <= channelLimit; ++n) {
    if (GetChannel(n)) continue;
    const char* identifier = nullptr;
    const char* name = nullptr;
    LONG capabilities = 0;
    BYTE* record = GetChannelDesktopRecord(n, &identifier, &name, &capabilities);
    if (!record) continue;
    delete[] record;
    // The capabilities were copied out as a value, so the test is good after the record is
    // deleted.
    if (!(capabilities & kAcceptsAddress)) continue;
    // The second test counts a channel that is open although the call answered 0. Only the first
    // suitable record is tried; if it fails, a new telnet channel is opened from parameters.
    if (ReopenChannelNumber(n, 1, address, 0) || GetChannel(n)) return 1;
    break;
  }
  std::string parameters = std::string("protocol=telnet,protocol.telnet.address=") + address;
  if (dialogs->OpenChannelFromParams(parameters.c_str())) return 1;
  dialogs->ErrorBox(3877, "Tellarc - Open channel",
                    "Error: cannot find any channel that can accept a TCP/IP address");
  return 0;
}

int TQuiskWin::GetChannelNameOf(unsigned number, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  // Place 0 is not taken as the current channel here. An open window's name comes before the
  // stored one, and the output is already empty when neither is found.
  if (TIOWin* win = number ? GetChannel(number) : nullptr) {
    char name[QV_CHANNEL_PATH_SIZE] = "";
    win->GetChannelName(name);
    lstrcpynA(out, name, size);
    return 1;
  }
  ChannelDesktopRecord head;
  if (!number || number > channelLimit || !DesktopHead(number, head) || !head.name[0]) return 0;
  lstrcpynA(out, head.name, size);
  return 1;
}

int TQuiskWin::CloseChannel(unsigned number, int ask, int quietly) {
  TIOWin* win = GetChannel(number);
  if (!win) return 0;
  if (quietly)
    win->PostCloseQuietly();
  else
    win->PostClose(ask);
  return 1;
}

int TQuiskWin::ShowActiveChannelProperties(int page) {
  TIOWin* win = GetChannel(0);
  return win ? win->ShowChannelProperties(page) : 0;
}

int TQuiskWin::AnyTransmissionRunning() const {
  for (unsigned n = 1; n <= channelLimit; ++n) {
    const TIOWin* win = GetChannel(n);
    const int state = win ? win->TransmissionState() : 0;
    // Only states 1 and 2 count as running; a closed channel counts as 0.
    if (state == 1 || state == 2) return 1;
  }
  return 0;
}

int TQuiskWin::IsFileWindowTransmitting(const char* path) {
  TCFWin* win = path && *path ? FindCmdFileWin(path) : nullptr;
  return win && win->GetTransmitState() ? 1 : 0;
}

TMdiWin* TQuiskWin::ActiveMdiChild() {
  HWND active = ClientHandle() ? (HWND)SendMessageA(ClientHandle(), WM_MDIGETACTIVE, 0, 0) : nullptr;
  // The cast gives null for an active child of another window class, so callers need just one
  // test.
  return active ? dynamic_cast<TMdiWin*>(TWin::GetWin(active)) : nullptr;
}

int TQuiskWin::ForwardToActiveChild(const char* text) {
  TMdiWin* child = ActiveMdiChild();
  return child ? child->InsertText(text) : 0;
}
