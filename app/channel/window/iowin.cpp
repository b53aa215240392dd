// The channel window: construction, creation, panes and splitter, title,
// fonts, colours, translation tables, the close of the channel and the end
// of the object.
#include "iowin.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "apprec.h"
#include "chancmds.h"
#include "install.h"
#include "msgdlg.h"
#include "pxtrace.h"
#include "targetlib.h"

// ---------------------------------------------------------- layout helpers

int OutputPaneHeight(int height, int ratio) {
  // The ratio is in 1/256 of the height, and an exact half rounds down: ratio 216 at height 400
  // gives 86527 / 256 = 337. The upper limit is applied last and so wins over the minimum: height
  // 200 gives 169, cut to 160. Below 80 the output pane gets less than MinPaneHeight, and below 40
  // the result is negative, which LayoutPanes raises to 0.
  int share = (ratio * height + 127) / 256;
  if (share < TIOWin::MinPaneHeight) share = TIOWin::MinPaneHeight;
  int limit = height - TIOWin::MinPaneHeight;
  return share < limit ? share : limit;
}

namespace {

// Ties the catalogue lock to a scope, so that the early return of CreateAndFillPanes releases it
// just as the normal end does.
struct TSyntaxHold {
  explicit TSyntaxHold(TSyntaxCheck& held) : check(held) { check.LockCatalogues(); }
  ~TSyntaxHold() { check.UnlockCatalogues(); }
  TSyntaxCheck& check;
};

// Asks first without a buffer, then reads the text. A name that exists but is empty counts as
// none, which lets GetChannelName fall back to the channel's own name.
int HasElementName(HCHANNEL channel) {
  char name[QV_CHANNEL_TEXT_SIZE] = "";
  return GetElementName(channel, nullptr) && GetElementName(channel, name) && name[0];
}

}  // namespace

// -------------------------------------------------------------- the window

TIOWin::TIOWin(TMdiFrame* frameWin, TChannelHost* given, HCHANNEL chan, int num, int* minimised, unsigned openFlags)
    : TMdiWin(frameWin, "QvChannel", ""),
      ownHost(given ? given : new TChannelHost),
      host(*ownHost),
      channel(chan),
      number(num),
      previousChannel(-1),
      closeWithoutAsking(0),
      closeQuietly(0),
      splitRatio(216),
      barHeight(GetSystemMetrics(SM_CYFRAME) - 2),
      outputHeight(0),
      dragY(0),
      dragStartY(0),
      dragging(0),
      browserShutDown(0),
      activePane(PaneInput),
      shutDown(0),
      output(nullptr),
      input(nullptr),
      font(nullptr),
      background(nullptr),
      existEvent(nullptr),
      transmissionStarted(0),
      engine(OwnParts()) {
  // The frame height less 2 can be tiny or negative under some display settings. The strip painted
  // and hit by the mouse is barHeight + 2, so it is at least 4 pixels high.
  if (barHeight < 2) barHeight = 2;
  channelHandle = channel;
  channelNumber = number;
  kind = KindChannel;
  title[0] = outputName[0] = inputName[0] = 0;
  if (minimised) *minimised = 0;
  CreateVt100Screen();

  BindChannelSlot();
  char eventName[40];
  wsprintfA(eventName, "QvExistChannel%d", number);
  // Manual reset and not signalled at first: the event stays unsignalled while the window exists.
  // ShutDown signals it, and it then stays signalled for each waiter until it is reset.
  existEvent = CreateEventA(nullptr, TRUE, FALSE, eventName);
  // A second instance of the program (MultipleInstances) shares the name;
  // the event then shows this window as existing again.
  if (existEvent && GetLastError() == ERROR_ALREADY_EXISTS) {
    TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: exist event %s already there", number, eventName);
    ResetEvent(existEvent);
  }

  ChannelPlacement placement;
  placement.Load(number);
  DesktopOptions options;
  options.Load();
  // Maximising comes before the stored minimised state: when it applies, values0[1] is not looked
  // at and the caller's flag stays 0.
  if (options.Maximized && options.NumCFWin == 0 && !options.MsgWin) {
    wca.style |= WS_MAXIMIZE;
  } else if (placement.values0[1]) {
    wca.style |= WS_MINIMIZE;
    if (minimised) *minimised = 1;
    host.EnableCommand(292, 0);
  }
  if (placement.window.left != QV_UNSET && placement.window.right != QV_UNSET) {
    wca.x = placement.window.left;
    wca.y = placement.window.top;
    wca.cx = placement.window.right - placement.window.left;
    wca.cy = placement.window.bottom - placement.window.top;
  }
  // Only 1 to 255 is a usable ratio. Anything else, such as the 0 of a record without one, leaves
  // the 216 set above, about 84 percent of the client for the output pane.
  if (placement.values0[5] > 0 && placement.values0[5] < 256) splitRatio = placement.values0[5];
  // A shared icon, never freed: one load serves every window.
  static HICON icon = ::LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(16));
  wca.wc.hIcon = icon;
  // With a class cursor Windows would put that cursor back at each mouse move over the window.
  // Without one, the cursor that Mouse sets over the splitter bar stays.
  wca.wc.hCursor = nullptr;
  wca.style |= WS_CLIPCHILDREN;

  records.extra.nodePrefix = 0;
  // The records must be loaded before the steps below: the open flags overwrite single fields of
  // them, and the colours and the font are chosen by their appearance record.
  records.Load(channel);
  ApplyOpenFlags(openFlags);

  channelTraffic.ApplyTrafficSettings();
  BuildTranslationTables();
  host.Automation().CreateChannelObjects();
  BuildColours();
  BuildFont();
  host.Dde().CreateItem();
  // Create copies these arguments back into wca, so the window is made with the style and place
  // settled here even if wca has changed in between.
  createArgs = wca;
}

int TIOWin::HasDocumentation() { return host.DocLink().BrowserIcon(number) ? 1 : 0; }
int TIOWin::HasDocumentLink() { return IsDocumentLookUpReady(); }

void TIOWin::ReloadCommandModel() {
  // The request is placed before the worker is woken, so that it is there to be found when the
  // worker looks.
  commandModels.RequestReload();
  host.SyntaxCheck().WakeWorker();
}

void TIOWin::FreeCommandModel() { commandModels.Free(); }

int TIOWin::FindCommandModel(const char* line, char* out, int size, int* startColumn, int* endColumn) {
  return commandModels.FindTitle(line, out, size, startColumn, endColumn);
}

int TIOWin::FillCommandList(HWND listBox) { return commandModels.FillList(listBox); }

int TIOWin::GetGrammarFile(const char* name, char* outPath, int* outFetched) {
  return commandModels.GetGrammarFile(host.DocLink(), name, outPath, outFetched);
}

int TIOWin::HasFreeAutomationSlot() {
  if (IsAutomationOff()) return 1;
  return host.Automation().AttachedObjects(this) < records.dde.maxComClients ? 1 : 0;
}

void TIOWin::ApplyOpenFlags(unsigned openFlags) {
  // Bits 4 and 5 hold the security level plus one, and 0 leaves the record as it is: flags 0x20
  // give 2, stored as 1. The changed record is saved to the channel, so it outlasts this window.
  unsigned security = (openFlags >> 4) & 3;
  if (security) {
    records.logging.highSecurity = (LONG)security - 1;
    records.logging.Save(channel);
  }
  // Bits 6 to 9 select the initial mode: flags 0x80 give 2, ModeSetup. OpenReadOnly (0x100) lies
  // in the same four bits and reads as 4 by itself, which the range test leaves out, so the stored
  // mode is kept.
  unsigned mode = (openFlags >> 6) & 15;
  if (mode >= 1 && mode <= 3) {
    static const LONG kModes[4] = {0, ModeBuffered, ModeSetup, ModeTty};
    records.link.initialMode = kModes[mode];
    records.link.Save(channel);
  }
}

int TIOWin::CreateAndFillPanes() {
  // Every change of a pane's document locks out the syntax check, at the
  // cost of a wait and a wake-up of its worker each time: the window holds
  // it once while it makes and fills its panes.
  TSyntaxHold hold(host.SyntaxCheck());
  // The base makes the window and, through CreateView, the panes; a failure
  // leaves the caller to end the window.
  if (!TMdiWin::Create()) return 0;
  // UpdateTitle passes the text on only when hWnd is set, so it has to follow the base's creation.
  UpdateTitle();
  output->Show(SW_SHOW);
  LoadShortCommands();
  if (records.extra.dailyLog) logs.OpenToday();

  // Receive assembly is cleared before the interface starts, so that the first data does not join
  // on to anything left over. The target is loaded only when the interface reports a state other
  // than 0.
  engine.receive.ResetAssembly();
  comm.StartCommInterface();
  if (comm.CommState()) comm.LoadChannelTarget();

  HMENU system = GetSystemMenu(hWnd, FALSE);
  if (system) {
    AppendMenuA(system, MF_STRING, CmChanProperties, "Properties");
    InsertMenuA(system, 5, MF_BYPOSITION | MF_STRING, 412, "&Into corner");
  }
  output->SetText("Output window");
  input->SetText("Input window");
  ReloadLastLogs();
  return 1;
}

int TIOWin::Create() {
  // A second call on an existing window succeeds without repeating any step. After a failure below
  // only the cursor is put back, and ending the window is left to the caller.
  if (hWnd) return 1;
  HCURSOR waitCursor = SetCursor(LoadCursorA((LPCSTR)IDC_WAIT));
  wca = createArgs;
  // The input pane, whose scroll bars follow each step below, shows once
  // it is laid out and filled.
  showsViewItself = 1;
  if (!CreateAndFillPanes()) {
    SetCursor(waitCursor);
    return 0;
  }

  ChannelPlacement placement;
  // The stored record is read first and only the rectangle and the ratio are replaced, so the
  // other values survive the save, among them the minimised flag in values0[1].
  placement.Load(number);
  GetWinRect();
  placement.window = normalRect;
  placement.values0[5] = splitRatio;
  placement.Save(number);
  host.DocLink().Start();
  // The grammar folder's file list is read as the link starts; a link that
  // fetches the files asks again once it is connected.
  ReloadCommandModel();
  std::string identity;
  unsigned identitySize = 0;
  // The identity comes in a malloc buffer that is freed here. Its length is bounded by the
  // returned size, so a text that fills the buffer without a closing zero is not read past its
  // end. Without an identity the scheduler is asked with an empty string.
  if (char* id = GetChannelIdentity(&identitySize)) {
    identity.assign(id, strnlen(id, identitySize));
    free(id);
  }
  if (host.Scheduler().HasActiveJobFor(identity.c_str())) engine.transmit.Waits().SetScheduledSleep(1);
  host.NotifyPlugins(3);
  RECT client;
  GetClientRect(hWnd, &client);
  // The panes take their final places before the input pane is shown, so it appears once, already
  // in position.
  LayoutPanes(client);
  ShowInputPane();
  SetCursor(waitCursor);
  return 1;
}

void TIOWin::ShowInputPane() {
  // The style bit is tested because IsWindowVisible also answers no while a parent window is
  // hidden, and would not tell whether the pane itself had been shown.
  if (input && input->Handle() && !(GetWindowLongA(input->Handle(), GWL_STYLE) & WS_VISIBLE)) input->Show(SW_SHOW);
}

TViewWin* TIOWin::GetActivePane() {
  if (activePane == PaneOutput) return output;
  return input;
}

int TIOWin::SaveDialogKind() { return activePane == PaneOutput ? SaveAs : SaveInput; }

namespace {

// A pane already in its place is left alone: a move to where it is costs
// the window manager as much as a real one (the window's layout while it
// is made puts the panes where its last step puts them again).
// True when it moved.
bool PlacePane(TViewWin* pane, int x, int y, int width, int height) {
  RECT now;
  HWND wnd = pane->Handle();
  if (wnd && GetWindowRect(wnd, &now)) {
    // GetWindowRect answers in screen coordinates, while a child is placed relative to its parent,
    // so both corners are converted before they are compared. A pane without a window skips the
    // comparison and counts as moved.
    MapWindowPoints(nullptr, GetParent(wnd), (POINT*)&now, 2);
    if (now.left == x && now.top == y && now.right - now.left == width && now.bottom - now.top == height) return false;
  }
  pane->MoveWin(x, y, width, height, 0);
  return true;
}

}  // namespace

void TIOWin::LayoutPanes(const RECT& client) {
  int height = client.bottom - client.top;
  int width = client.right - client.left;
  outputHeight = OutputPaneHeight(height, splitRatio);
  if (outputHeight < 0) outputHeight = 0;
  int inputTop = outputHeight + barHeight + 2;
  // With the 3-D look in a normal window the pane borders hide beyond the
  // window's edges.
  int grow = IsZoomed() ? -1 : 1;
  // Example with a client of 600 by 400, ratio 216, barHeight 2 and a normal window (grow 1): the
  // output pane is 337 high, so it goes to (-1, -1) with size 602 by 338 and ends at 337. The bar
  // fills 337 to 341, and the input pane starts at 341 with height 60, one pixel beyond the
  // client. In a zoomed window grow is -1 and the panes stay one pixel inside the edges.
  bool moved = false;
  if (output) moved |= PlacePane(output, client.left - grow, client.top - grow, width + 2 * grow, outputHeight + grow);
  if (input) {
    int h = height - inputTop + grow;
    if (h < 0) h = 0;
    moved |= PlacePane(input, client.left - grow, client.top + inputTop, width + 2 * grow, h);
  }
  // Panes moved without a repaint of their own keep what the screen held
  // at their old places (the tiled or moved window's old picture): the
  // window paints again with its panes and their scroll bars, once.
  if (moved && hWnd && IsWindowVisible(hWnd))
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  else
    Invalidate();
}

int TIOWin::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  RECT client;
  GetClientRect(hWnd, &client);
  // This is the gap LayoutPanes leaves between the panes and the strip Mouse tests for a hit. The
  // three must keep the same height, barHeight + 2.
  RECT bar = {client.left, outputHeight, client.right, outputHeight + barHeight + 2};
  FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &bar, EDGE_RAISED, BF_TOP | BF_BOTTOM);
  EndPaint(hWnd, &ps);
  return 1;
}

// ----------------------------------------------------------- the splitter

void TIOWin::DrawDragBar(int y) {
  static const WORD kPattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, kPattern);
  HBRUSH brush = CreatePatternBrush(bitmap);
  HDC dc = GetDC(hWnd);
  RECT client;
  GetClientRect(hWnd, &client);
  HGDIOBJ old = SelectObject(dc, brush);
  // PATINVERT combines the brush with the screen by exclusive or, so a second call at the same y
  // restores what was there. Mouse and EndDrag rely on such pairs: each bar drawn is erased by
  // another call with the same dragY.
  PatBlt(dc, 0, y, client.right, barHeight + 2, PATINVERT);
  // The old brush goes back into the device context first, because a GDI object must not be
  // deleted while it is selected.
  SelectObject(dc, old);
  ReleaseDC(hWnd, dc);
  DeleteObject(brush);
  DeleteObject(bitmap);
}

void TIOWin::EndDrag() {
  if (!dragging) return;
  // Erases the last bar drawn. The flag is cleared before the capture is released at the end, so a
  // call that came back here meanwhile would return at once.
  DrawDragBar(dragY);
  dragging = 0;
  ClipCursor(nullptr);
  RECT client;
  GetClientRect(hWnd, &client);
  int height = client.bottom - client.top;
  // The inverse of OutputPaneHeight, rounded down: at height 400 a bar dropped at 300 gives 192,
  // which lays out at 300 again, but one dropped at 337 gives 215 and lands at 336. With no client
  // height the old ratio stays.
  if (height > 0) splitRatio = dragY * 256 / height;
  LayoutPanes(client);
  host.FrameCommand(227, 1);
  RefreshQueueIndicator();
  if (GetCapture() == hWnd) ReleaseCapture();
}

int TIOWin::Mouse(unsigned message, TPoint p, unsigned) {
  RECT client;
  GetClientRect(hWnd, &client);
  int overBar = p.y >= outputHeight && p.y < outputHeight + barHeight + 2;
  if (message == WM_MOUSEMOVE) {
    LoadChannelCursors();
    SetCursor((overBar || dragging) ? sizeCursor : arrowCursor);
    if (dragging) {
      int y = p.y;
      // Keeps MinPaneHeight on both sides. In a client lower than 80 the second test decides, as
      // it runs last.
      if (y < MinPaneHeight) y = MinPaneHeight;
      if (y > client.bottom - MinPaneHeight) y = client.bottom - MinPaneHeight;
      // The first call erases the bar at its old place and the second draws it at the new one.
      // Changing dragY without this pair would leave a stripe on the screen.
      DrawDragBar(dragY);
      dragY = y;
      DrawDragBar(dragY);
    }
    return 1;
  }
  if (message == WM_LBUTTONDOWN && overBar && !dragging) {
    SetCapture(hWnd);
    RECT clip = client;
    clip.top += MinPaneHeight;
    clip.bottom -= MinPaneHeight;
    // ClipCursor works in screen coordinates, so the rectangle is converted from the client. The
    // clip, the capture and frame command 227 with 0 are all undone in EndDrag.
    MapWindowPoints(hWnd, nullptr, (POINT*)&clip, 2);
    ClipCursor(&clip);
    host.FrameCommand(227, 0);
    dragging = 1;
    dragStartY = dragY = outputHeight;
    DrawDragBar(dragY);
    return 1;
  }
  if (message == WM_LBUTTONUP && dragging) {
    EndDrag();
    return 1;
  }
  return 0;
}

// ------------------------------------------------------------------ title

int TIOWin::TargetType() const { return GetTargetTypeOf(channel); }

int TIOWin::GetChannelName(char* name) const {
  // The caller gives at least QV_CHANNEL_TEXT_SIZE bytes. A result of 1 says that the title source
  // is a known one, not that a name was found, so UpdateTitle looks at the text itself.
  name[0] = 0;
  int source = records.appearance.titleSource;
  // A channel made from a template or the command line carries an empty
  // element name: that is no name to show either. The records come again
  // from the channel after each sheet, so this is asked each time.
  if (source == ChannelAppearanceSettings::TitleElement && !HasElementName(channel))
    source = ChannelAppearanceSettings::TitleName;
  switch (source) {
    case ChannelAppearanceSettings::TitleName:
      TPropPlace::Channel(channel).GetText(GUID_NC_NAME, 0, name, QV_CHANNEL_TEXT_SIZE);
      return 1;
    case ChannelAppearanceSettings::TitleFile: {
      // The full path can be longer than the caller's buffer, so it is read into a larger one.
      // lstrcpynA then cuts it and still ends it with a zero.
      char path[QV_CHANNEL_PATH_SIZE];
      GetChannelFileName(channel, path, 0);
      lstrcpynA(name, path, QV_CHANNEL_TEXT_SIZE);
      return 1;
    }
    case ChannelAppearanceSettings::TitleConfiguration:
      GetHeaderName2(channel, name);
      return 1;
    case ChannelAppearanceSettings::TitleHeader:
      GetHeaderName(channel, name);
      return 1;
    case ChannelAppearanceSettings::TitleElement:
      GetElementName(channel, name);
      return 1;
  }
  return 0;
}

void TIOWin::UpdateTitle() {
  char name[QV_CHANNEL_PATH_SIZE];
  GetChannelName(name);
  const char* shown = name[0] ? name : "no name";
  int node = GetNode();
  if (node)
    wsprintfA(title, "#%d %s %s", number, shown, GetNodeLabel(node));
  else
    wsprintfA(title, "#%d %s", number, shown);
  // Before the window exists only the stored title changes.
  if (hWnd) SetText(title);
}

int MakeHeaderName(const char* line, int targetType, std::string& name) {
  name.clear();
  if (!line) return 0;
  std::string text(line);
  if (targetType == 3) {
    // Fixed columns: the first 20 without their trailing spaces, then everything from column 50
    // (counted from 0) after leading spaces. "UNIT7" at column 0 and "AREA 12" at column 52 make a
    // line of 59 characters and give "UNIT7  AREA 12". A line under 58 characters gives no name.
    if (text.size() < 58) return 0;
    std::string first = text.substr(0, 20);
    while (!first.empty() && first.back() == ' ') first.pop_back();
    size_t from = 50;
    while (from < text.size() && text[from] == ' ') ++from;
    name = first + "  " + text.substr(from);
    return 1;
  }
  // Free form: a word, a description ended by two spaces, then the rest. "CHAN1 Pump hall  R5-C12
  // PAGE 4" gives the word CHAN1 and the description Pump hall, which is put in quotes. A line
  // without a space after the word, or without the double space, gives no name.
  size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  size_t wordEnd = text.find(' ', p);
  if (wordEnd == std::string::npos) return 0;
  std::string word = text.substr(p, wordEnd - p);
  size_t restStart = wordEnd;
  while (restStart < text.size() && text[restStart] == ' ') ++restStart;
  std::string rest = text.substr(restStart);
  size_t gap = rest.find("  ");
  if (gap == std::string::npos || gap == 0) return 0;
  name = word + "  \"" + rest.substr(0, gap) + "\"";
  std::string tail = rest.substr(gap);
  size_t t = 0;
  while (t < tail.size() && tail[t] == ' ') ++t;
  tail = tail.substr(t);
  // A hyphen as the third character marks a field to be kept whole. In the example R5-C12 is added
  // and "PAGE 4" remains as the tail.
  if (tail.size() > 4 && tail[2] == '-') {
    size_t end = tail.find(' ');
    std::string first = tail.substr(0, end);
    name += "  " + first;
    tail = end == std::string::npos ? std::string() : tail.substr(end);
    t = 0;
    while (t < tail.size() && tail[t] == ' ') ++t;
    tail = tail.substr(t);
  }
  // A tail that contains PAGE adds nothing, so the example ends as CHAN1  "Pump hall"  R5-C12. Any
  // other tail is added from its 19th character on.
  if (tail.find("PAGE") == std::string::npos) name += "  " + (tail.size() > 18 ? tail.substr(18) : std::string());
  return 1;
}

int TIOWin::UpdateNameFromHeader(const char* line) {
  int kind = records.appearance.titleSource;
  // Under high security the header names that the title does not use are cleared from the channel,
  // so only the one on show stays stored.
  if (records.logging.highSecurity) {
    if (kind != ChannelAppearanceSettings::TitleHeader) SetHeaderName(channel, nullptr);
    if (kind != ChannelAppearanceSettings::TitleConfiguration) SetHeaderName2(channel, nullptr);
  }
  if (kind == ChannelAppearanceSettings::TitleConfiguration) {
    // The size passed is one less than the buffer and the last byte is set to zero below, so the
    // text is ended even when the call fills all it was given. A missing function, a failed call
    // or an empty text returns 0 and keeps the old title.
    char config[100] = "";
    if (!Nc.CAConfigInfo || !Nc.CAConfigInfo(channel, config, sizeof config - 1) || !config[0]) return 0;
    config[99] = 0;
    SetHeaderName2(channel, config);
    UpdateTitle();
    return 1;
  }
  if (kind != ChannelAppearanceSettings::TitleHeader) return 1;
  std::string name;
  if (!MakeHeaderName(line, TargetType(), name)) return 0;
  if (name.size() >= QV_CHANNEL_TEXT_SIZE) name.resize(QV_CHANNEL_TEXT_SIZE - 1);
  char stored[QV_CHANNEL_TEXT_SIZE] = "";
  // The old name has to be read before it is replaced: the comparison below rebuilds the channel
  // menus only when the name really changed, not for every header line.
  GetHeaderName(channel, stored);
  SetHeaderName(channel, name.c_str());
  if (name != stored && host.IsLive()) host.UpdateChannelMenus();
  UpdateTitle();
  return 1;
}

// --------------------------------------------------------------- queries

int TIOWin::IsConnected() const { return ports.IsConnected(); }

int TIOWin::CanTransmit() const {
  // Stricter than CanStartTransmission, which asks neither for the login nor for the send mode.
  // Any transmissionState other than 0 blocks both, while CanSend is blocked only by 1.
  return IsConnected() && ports.LoggedIn() && sendMode != ModeSetup && !transmissionState && !IsLocked() &&
         !engine.xmodem.IsActive();
}

int TIOWin::CanUseChannel() const { return !IsLocked() && !engine.xmodem.IsActive() && !(stateFlags & CHS_CLOSING); }

int TIOWin::CanOpenForm() {
  return activePane == PaneInput && input && transmissionState != 1 && !IsLocked() && channel ? 1 : 0;
}

int TIOWin::CanSend() {
  // While the channel is opening, sending is allowed before the connection stands, so this test
  // must come before the one for a connection.
  if (stateFlags & CHS_OPENING) return 1;
  return IsConnected() && CanUseChannel() && transmissionState != 1 && !(stateFlags & CHS_CLOSING);
}

int TIOWin::CanSendTyped() const {
  return IsConnected() && CanUseChannel() && sendMode != ModeSetup && !(stateFlags & CHS_CLOSING);
}

int TIOWin::CanStartTransmission() const {
  return IsConnected() && !transmissionState && !IsLocked() && !engine.xmodem.IsActive();
}

int TIOWin::CanLogOutput() const { return IsConnected() && !(stateFlags & CHS_CLOSING); }

// ----------------------------------------------------------- fonts, colours

void TIOWin::BuildFont() {
  WindowFontRecord record;
  int have = 0;
  // The choice falls from the channel's own font to the common one (null channel) and then to a
  // built-in fixed-pitch font. A record whose size differs from the structure counts as absent,
  // and a font that cannot be created also leads to the built-in one.
  if (records.appearance.ownFont) have = LoadWindowFont(channel, &record) == sizeof record;
  if (!have) have = LoadWindowFont(nullptr, &record) == sizeof record;
  HFONT made = nullptr;
  if (have) made = CreateFontIndirectA(&record.font);
  if (!made) {
    LOGFONTA fixed = {};
    fixed.lfHeight = -13;
    fixed.lfWeight = 700;
    lstrcpyA(fixed.lfFaceName, "tellarc_fixed");
    fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    made = CreateFontIndirectA(&fixed);
  }
  if (font) DeleteObject(font);
  font = made;
  if (output && output->Handle()) output->SendMsg(WM_SETFONT, (WPARAM)font, 0);
  if (input && input->Handle()) input->SendMsg(WM_SETFONT, (WPARAM)font, 0);
}

void TIOWin::BuildColours() {
  memset(&outputStyle, 0, sizeof outputStyle);
  memset(&inputStyle, 0, sizeof inputStyle);
  // Both styles must load for the channel's own colours to count. If either fails, both are taken
  // from the common record, so the two panes do not mix the sources.
  int own = records.appearance.ownColours && LoadOutputStyle(channel, &outputStyle) && LoadInputStyle(channel, &inputStyle);
  if (!own) {
    LoadOutputStyle(nullptr, &outputStyle);
    LoadInputStyle(nullptr, &inputStyle);
  }
  if (background) DeleteObject(background);
  background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
}

// ------------------------------------------------------------ translation

void TTranslationTables::BuildDefault() {
  // Starts as the identity. Codes 32 to 254 (223 of them) are then replaced by the system's ANSI
  // and OEM conversions, with code i at index i - 32, so 65 lies at index 33. Control codes and
  // 255 keep their own value.
  for (int i = 0; i < 256; ++i) send[i] = receive[i] = (unsigned char)i;
  char ansi[223], oem[223];
  for (int i = 32; i <= 254; ++i) ansi[i - 32] = oem[i - 32] = (char)i;
  CharToOemBuffA(ansi, ansi, 223);
  OemToCharBuffA(oem, oem, 223);
  for (int i = 32; i <= 254; ++i) {
    send[i] = (unsigned char)ansi[i - 32];
    receive[i] = (unsigned char)oem[i - 32];
  }
  send[255] = receive[255] = 255;
  // The alternate pair keeps these defaults: LoadFile changes only send and receive.
  memcpy(altSend, send, 256);
  memcpy(altReceive, receive, 256);
}

int ParseTranslationValue(const char* text, const char** end) {
  const char* p = text;
  int base = 10;
  // The prefix selects the base: "0x1B", "h'1B" and "27" all give 27. A prefix without digits
  // gives -1, because only real digits are counted.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if ((p[0] == 'h' || p[0] == 'H') && p[1] == '\'') {
    base = 16;
    p += 2;
  }
  long value = 0;
  int digits = 0;
  for (;; ++p, ++digits) {
    int c = (unsigned char)*p, d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    value = value * base + d;
    // Holding the value at 0xFFFF keeps a long row of digits from overflowing. Such a number still
    // fails the 254 limit in LoadFile instead of wrapping round to a small code.
    if (value > 0xFFFF) value = 0xFFFF;
  }
  if (end) *end = p;
  return digits ? (int)value : -1;
}

int TTranslationTables::LoadFile(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return 0;
  char line[2050];
  int applied = 0;
  // At most 128 pairs are applied, and lines that do not parse do not count. The result is 1 once
  // the file could be opened, even if no line was usable.
  while (applied < 128 && fgets(line, sizeof line, file)) {
    size_t length = strlen(line);
    // The rest of an over-long line is skipped.
    if (length && line[length - 1] != '\n' && !feof(file)) {
      int c;
      while ((c = fgetc(file)) != EOF && c != '\n') {}
    }
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    int x = ParseTranslationValue(p, &p);
    if (x < 0) continue;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '=') continue;
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    int y = ParseTranslationValue(p, &p);
    if (y < 0 || x > 254 || y > 254) continue;
    while (*p == ' ' || *p == '\t') ++p;
    // Only spaces, tabs or the line end may follow the second value: "65 = 66 x" is skipped as a
    // whole.
    if (*p && *p != '\r' && *p != '\n') continue;
    // One line sets both directions: "0x84 = 228" makes a received 132 into 228 and a sent 228
    // into 132. A later line for the same code replaces the earlier entry.
    receive[x] = (unsigned char)y;
    send[y] = (unsigned char)x;
    ++applied;
  }
  fclose(file);
  return 1;
}

void TIOWin::BuildTranslationTables() {
  tables.BuildDefault();
  // Set before the early return, so a channel without a translation file works with the defaults.
  // LoadFile edits the same arrays in place, so the pointers stay right.
  currentSend = tables.send;
  currentReceive = tables.receive;
  char name[QV_CHANNEL_PATH_SIZE];
  GetTranslationFileName(channel, name);
  if (!name[0] || !lstrcmpiA(name, "None")) return;
  // The file lives beside the naming module; a name may not leave it.
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  char path[MAX_PATH] = "";
  lstrcpynA(path, NamingModuleDirectory().c_str(), sizeof path);
  // A directory and name that together do not fit leave the name empty, which leads to the error
  // below instead of a write past the buffer. The name is appended directly, with no separator put
  // between.
  if (strlen(path) + strlen(base) >= sizeof path) base = "";
  strcat(path, base);
  if (!*base || !tables.LoadFile(path)) {
    TPxTrace::instance().Log(QV_TRACE_ERROR, "Cannot load translation file '%s'", path);
    if (host.IsFrameVisible()) {
      char text[400];
      _snprintf(text, sizeof text, "Cannot load translation file '%s'", path);
      // _snprintf writes no closing zero when the text fills the buffer.
      text[sizeof text - 1] = 0;
      ShowMsgDlg("COMMERRDLG", host.FrameWindow(), 3966, "Tellarc - Error", 1, "%s", text);
    }
  }
}

// --------------------------------------------------------- close and end

void TIOWin::ShutDown(int savePlacement) {
  if (shutDown) return;
  // Set before any work, so a call that comes back in during the steps below returns at once. The
  // destructor tests the same flag and runs the shutdown only if it has not happened yet.
  shutDown = 1;
  // At the program's end the frame may already be gone.
  int live = host.IsLive();
  browserShutDown = 1;
  host.SyntaxCheck().LockCatalogues();
  if (existEvent) SetEvent(existEvent);
  logs.Close(TChannelLogs::Output);
  if (savePlacement) SavePlacement();
  if (channelLink.Lib()) channelLink.Unload();
  comm.DropCommInterface();
  TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: CommInterface unloaded", number);
  // The frame keeps no guarded callback of a channel yet to be told.
  host.DocLink().ShutDown();
  if (live) host.NotifyPlugins(4);
  host.Dde().DisconnectClients();
  // The number remembers the channel for its next opening and the recent
  // channels, which the menus rebuilt below list.
  DesktopOptions options;
  options.Load();
  if (options.ReopenChnl) SaveDesktopRecord();
  // The channel leaves the host before the menus are rebuilt, so that they are made without it.
  if (live) host.RemoveChannel();
  if (live) host.UpdateChannelMenus();
  host.SyntaxCheck().UnlockCatalogues();
}

void TIOWin::SavePlacement() {
  ChannelPlacement placement;
  placement.Load(number);
  GetWinRect();
  // Without a window the stored rectangle is kept and the minimised flag becomes 0. The
  // constructor reads this flag and the ratio back at the next opening under the same number.
  if (hWnd) placement.window = normalRect;
  placement.values0[1] = hWnd && IsIconic() ? 1 : 0;
  placement.values0[5] = splitRatio;
  placement.Save(number);
}

void TIOWin::LoadShortCommands() {
  char path[QV_CHANNEL_PATH_SIZE] = "";
  if (input && GetShortCmdFile(channel, path)) input->LoadShortCommands(path);
}

TIOWin::~TIOWin() {
  // During destruction the virtual call reaches TIOWin's own ShutDown, not an override in a
  // derived class. The 0 means that the placement is not saved on this path.
  if (!shutDown) ShutDown(0);
  // The panes' texts are saved while the panes are still there.
  SaveState(0);
  DropPanes();
  scriptUi.DeleteScriptForm();
  host.SyntaxCheck().LockCatalogues();
  // Freed under the catalogue lock, which is held until the last line of the destructor. The host
  // calls are valid up to there, because ownHost is the first member and so is destroyed after the
  // body and after the members that refer to it.
  commandModels.Free();
  transmitDlg.CloseTransmitDlg();
  scriptUi.DropXModem();
  CloseScriptLog();
  // The panes are gone: the levels are only freed.
  engine.transmit.FreeLevels();
  host.Automation().DetachChannelObjects();
  if (font) DeleteObject(font);
  font = nullptr;
  if (background) DeleteObject(background);
  background = nullptr;
  Engine().send.ClearQueue(0);
  Logs().Close(TChannelLogs::All);
  engine.receive.Diverting().Context()->ClosePrintoutFile();
  host.Dde().DestroyItem();
  if (channel && Nc.DeselectChannel) Nc.DeselectChannel(channel);
  channel = nullptr;
  host.ChannelWindowGone();
  if (existEvent) CloseHandle(existEvent);
  existEvent = nullptr;
  host.SyntaxCheck().UnlockCatalogues();
}

// ------------------------------------------------------------ engine parts

TEngineParts TIOWin::OwnParts() {
  // Runs in the constructor's initialiser list, before ports, portView and channelTraffic are
  // built. It may therefore only take their addresses and not call them. The values it copies,
  // targetLink and number, belong to members declared before the engine and are already set.
  TEngineParts parts;
  parts.state = this;
  parts.link = targetLink;
  parts.port = &ports;
  parts.portView = &portView;
  parts.view = this;
  parts.transmitDlg = &transmitDlg;
  parts.host = &host;
  parts.logs = &logs;
  parts.settings = &records.settings;
  parts.scriptUi = &scriptUi;
  parts.traffic = &channelTraffic;
  parts.number = number;
  return parts;
}

void TIOWin::ReplyBoundary() {
  // The engine can reach the window while it has no panes, so the calls of the view test the pane
  // pointer first.
  if (output) output->ClearReplyDocument();
}

void TIOWin::Beep() { MessageBeep(0); }

void TIOWin::RefreshOutput() {
  if (output && output->Handle()) output->Command(TViewWin::CmRefreshBars, 0);
}

void TIOWin::ShowChannel() {
  if (!hWnd) return;
  // A minimised window is restored before it is activated, otherwise the channel would come
  // forward only as an icon.
  if (IsIconic()) ShowWindow(hWnd, SW_RESTORE);
  ActivateSelf();
}

void TIOWin::HoldFocus(int on) {
  if (activePane == PaneOutput && output) output->SetFocusHold(on);
}

