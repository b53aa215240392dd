/*
 * Shows the service's status window and steers the services on commands from an IPC link.
 * Commands, node changes, mount states and boot events are posted to the window and handled in
 * Message, so their labels change on the window's own thread; other activity is only stored and
 * picked up by a 200 ms timer. Report sends the state back over the link while it is attached. An
 * activation starts the services when they are not running, and an exit command or Reset Comm
 * stops them before the window closes. The about box, filled from the program's version data, is
 * built here too.
 */
#include "ncpform.h"

#include <ctype.h>

#include "fileversion.h"
#include "logform.h"
#include "ncpstatus.h"

namespace {

const UINT kConnect = WM_USER + 2, kCommand = WM_USER + 3, kNodes = WM_USER + 4, kMount = WM_USER + 5,
           kBoot = WM_USER + 6;
const int kTick = 200;
const int kBottomMargin = 23;

AnsiString Number(long value) { return IntToStr((int)value); }

// "C:\od\boot.img" gives "boot.img"; a path with no slash comes back whole.
AnsiString FileNameOf(const AnsiString& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == AnsiString::npos ? path : path.substr(slash + 1);
}

}  // namespace

TNCPForm::TNCPForm(NcpServices& services, const AnsiString& imagePath)
    : TForm(AnsiString(), bsSingle), services_(services), imagePath_(imagePath) {
  SetWindowLongA(Handle(), GWL_STYLE, WS_POPUP | WS_CAPTION | WS_BORDER | WS_CLIPCHILDREN | WS_MINIMIZEBOX);
  struct Row {
    const char* caption;
    TLabel** value;
    int top;
  };
  auto label = [&](const char* text, int left, int top, int width) {
    TLabel* l = Add(new TLabel);
    l->Caption = text;
    l->SetBounds(left, top, width, 16);
    return l;
  };
  label("Active OD Information", 8, 4, 200);
  const Row upper[] = {{"Name:", &Odfilename, 22},         {"Activated for:", &ODnode, 40},
                       {"Connected nodes no:", &ConnNodes, 70}, {"OD Access:", &OdLedImage, 88},
                       {"Activity:", &SpAct1, 106}};
  label("SP Activity", 8, 56, 200);
  for (const Row& r : upper) {
    label(r.caption, 16, r.top, 136);
    *r.value = label("", 156, r.top, 200);
  }
  SpAct2 = label("", 156, 124, 200);
  label("Current/Last Other OD Activity", 8, 146, 240);
  label("OD Activity:", 16, 164, 136);
  MOdAct = label("", 156, 164, 200);
  label("Messages received:", 16, 182, 136);
  OdMessCnt = label("0", 156, 182, 80);
  OdMessRate = label("", 16, 200, 320);
  const int buttonTop = 224;
  collapsedHeight_ = buttonTop + 30 + 30 + GetSystemMetrics(SM_CYCAPTION) + 6;  // both button rows
  bootGroup_[0] = label("Current/Last Boot Activity ", 8, buttonTop + 34, 240);
  const Row boot[] = {{"Activity:", &BootActivity, 0}, {"Reading module:", &BootModule, 1},
                      {"Module Number:", &ModuleNumber, 2}, {"Sent. pkg.:", &TxPck, 3},
                      {"Re-sent:", &ReTxPck, 4},          {"Av. rate:", &TxRate, 5}};
  for (const Row& r : boot) {
    int top = buttonTop + 52 + r.top * 18;
    // Slot 0 is the heading, then caption and value in turn: row 5 fills slots 11 and 12.
    bootGroup_[1 + r.top * 2] = label(r.caption, 16, top, 136);
    *r.value = bootGroup_[2 + r.top * 2] = label("", 156, top, 200);
  }
  fullHeight_ = buttonTop + 52 + 6 * 18 + GetSystemMetrics(SM_CYCAPTION) + 12;
  // The boot labels start at 258 and share that space with the second button row at 254, so they
  // stay hidden until ToggleDetails moves the buttons up.
  for (TLabel* l : bootGroup_) l->SetVisible(false);

  auto button = [&](const char* caption, const char* hint, TNotifyEvent click) {
    TButton* b = new TButton(this);
    b->SetCaption(caption);
    b->Hint = hint;
    b->OnClick = click;
    return b;
  };
  ExitButton = button("Reset Comm", "Exit Lan Service Application. This disables communication with the SP.",
                      [this] { ResetComm(); });
  LogButton = button("Log", "Show the log window", [this] { ShowLog(); });
  AboutButton = button("&About", "", [this] { ShowAbout(); });
  DetailButton = button("&Details >>", "Show detailed status", [this] { ToggleDetails(); });
  CloseButton = button("&Close", "Close this window", [this] { ShowWindow(Handle(), SW_MINIMIZE); });
  ExitButton->SetBounds(8, buttonTop, 90, 24);
  PlaceButtons(buttonTop + 30);

  TWUpdateSample.SetInterval(kTick);
  TWUpdateSample.OnTimer = [this] { UpdateSample(); };
  // One shot of a minute: the handler turns the timer off itself, and clears the text only if the
  // boot is still waiting.
  BootContTimer.SetInterval(60000);
  BootContTimer.OnTimer = [this] {
    BootContTimer.SetEnabled(false);
    if (waiting_) SetText(SpAct2, "");
  };
  OdMRateTimer.SetInterval(5000);
  OdMRateTimer.OnTimer = [this] { RateTick(); };

  // Collapsed, its corner at the screen's centre.
  SetBounds(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 372, collapsedHeight_);
  SetOdLed(false);
  // With ledOn_ set, the eleventh idle call in a row turns the LED off (2000 / 200 = 10), so these
  // calls take it past the hold.
  for (int i = 0; i <= 2000 / kTick; ++i) SetOdLed(false);
  SetCaption(Application->Title + " - Status");

  // Made only now because the link is given the caption set just above.
  link_.reset(new TIPCClient(Caption().c_str()));
  link_->OnConnect = [this](bool connected) {
    attached_ = connected;
    PostMessageA(Handle(), kConnect, connected, 0);
  };
  link_->OnSignal = [this](const LinkData& data) {
    command_ = data;  // stored before the post
    PostMessageA(Handle(), kCommand, 0, 0);
  };
  // Both handlers are in place before the link goes active, so its first connect or command finds
  // them.
  link_->Activate();
  ApplyActivation(false);
  if (!attached_) PostMessageA(Handle(), kConnect, 0, 0);
  TWUpdateSample.SetEnabled(true);
  OdMRateTimer.SetEnabled(true);
}

TNCPForm::~TNCPForm() {
  // The timers stop first so that their handlers no longer run while the window comes apart.
  TWUpdateSample.SetEnabled(false);
  OdMRateTimer.SetEnabled(false);
  BootContTimer.SetEnabled(false);
  link_.reset();  // leaves the link
}

// Collapsed, the four stand in a row of their own from 8 to 356. Detailed, they shrink to 60 and
// start at 104, right of Reset Comm, which ends at 98; they end at 356 again.
void TNCPForm::PlaceButtons(int top) {
  int left = detailed_ ? 104 : 8;
  TButton* row[] = {DetailButton, CloseButton, AboutButton, LogButton};
  for (TButton* b : row) {
    b->SetBounds(left, top, detailed_ ? 60 : 84, 24);
    left += detailed_ ? 64 : 88;
  }
}

void TNCPForm::SetText(TLabel* label, const AnsiString& text) {
  if (label->Caption == text) return;
  label->Caption = text;
  label->Invalidate();
}

void TNCPForm::ReceiveConnMsg(uint8_t node1, uint8_t node2) {
  // nodesKnown_ lets the first pair through even when it equals the initial members. The pair
  // travels in the members, not in the message, so ShowNodes shows the newest one.
  if (nodesKnown_ && node1 == node1_ && node2 == node2_) return;
  node1_ = node1;
  node2_ = node2;
  nodesKnown_ = true;
  PostMessageA(Handle(), kNodes, 0, 0);
}

// Codes above 1 are only stored, so UpdateSample shows the last one of a tick. Mount states 0 and
// 1 are posted as well, so that each is reported over the link. The count wraps to 0 after 999999.
void TNCPForm::ReceiveVoddrMsg(int code, int32_t value) {
  odCount_ = odCount_ >= 999999 ? 0 : odCount_ + 1;
  if (code > 1) {
    activityWanted_ = code;
  } else {
    mountWanted_ = code;
    PostMessageA(Handle(), kMount, code, value);
  }
}

void TNCPForm::ReceiveBootMsg(int code, int32_t value) { PostMessageA(Handle(), kBoot, code, value); }

void TNCPForm::Report(uint8_t code, int16_t value16, int32_t value32) {
  if (!attached_ || !link_) return;
  link_->SignalMonitor(MakeLinkData(code, value16, value32));
}

void TNCPForm::StartServices() {
  // Sent ahead of Start, so it precedes the reports that the services' own callbacks bring.
  Report(lrStarted);
  services_.Start(this);
  running_ = true;
}

void TNCPForm::StopServices() {
  if (!running_) return;
  Report(lrStopping);
  services_.Stop();
  running_ = false;
}

void TNCPForm::ApplyActivation(bool activate, const AnsiString& path, int spg, char letter) {
  if (!activate) {
    // Told before activeNode_ is cleared, since the services are given the node that is being
    // released.
    if (running_) services_.SetActivation(false, activeNode_, imagePath_);
    activeNode_ = 0;
    SetText(Odfilename, "<ejected>");
    SetText(ODnode, "-");
    return;
  }
  imagePath_ = path;
  SetText(Odfilename, FileNameOf(path));
  // On a result of 0 the labels still change, but the services are not told.
  activeNode_ = ActivationNode(spg, letter);
  if (activeNode_ && running_) services_.SetActivation(true, activeNode_, path);
  SetText(ODnode, "SPG=" + Number(spg) + " Node=" + AnsiString(1, letter));
}

void TNCPForm::LinkCommand(uint8_t code) {
  switch (code) {
    case lcActivate: {
      AnsiString path;
      char node = '-';
      int16_t spg = 0;
      link_->GetActivation(path, node, spg);
      // Must come before ApplyActivation, which passes the activation on only when running_ is
      // set.
      if (!running_) StartServices();
      ApplyActivation(true, path, spg, node);
      break;
    }
    case lcDeactivate:
      ApplyActivation(false);
      break;
    case lcExit:
      Report(lrExit);
      // Leaves the exit report 200 ms before the stop report follows and the services go down.
      Sleep(200);
      StopServices();
      Close();
      break;
    case lcShow: {
      // A window already on show keeps its place and only comes to the front.
      if (IsIconic(Handle()) || !IsWindowVisible(Handle())) {
        int32_t left = 0, top = 0;
        link_->GetPosition(left, top);
        ShowAt(left, top);
      }
      SetForegroundWindow(Handle());
      break;
    }
    case lcMinimize:
      if (!IsIconic(Handle())) ShowWindow(Handle(), SW_MINIMIZE);
      break;
    default:
      break;
  }
}

void TNCPForm::ShowAt(int32_t left, int32_t top) {
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // Restored first, as a minimized window's rectangle does not have its normal size.
  ShowWindow(Handle(), SW_RESTORE);
  RECT r;
  GetWindowRect(Handle(), &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // On a 1024 by 768 screen a window of 372 by 320 asked for at 800, 600 lands at 652, 425. The
  // checks against 0 come last, so a window too big for the screen keeps its top left corner in
  // view.
  if (left + w > screenW) left = screenW - w;
  if (top + h > screenH - kBottomMargin) top = screenH - h - kBottomMargin;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void TNCPForm::ToggleDetails() {
  detailed_ = !detailed_;
  RECT r;
  GetWindowRect(Handle(), &r);
  int top = r.top;
  int height = detailed_ ? fullHeight_ : collapsedHeight_;
  int limit = GetSystemMetrics(SM_CYSCREEN) - kBottomMargin;
  // At 768 lines the limit is 745: a height of 420 at top 400 would end at 820, so the top moves
  // to 325. Collapsing does not move it back.
  if (detailed_ && top + height > limit) top = limit - height < 0 ? 0 : limit - height;
  SetWindowPos(Handle(), nullptr, r.left, top, r.right - r.left, height, SWP_NOZORDER);
  DetailButton->SetCaption(detailed_ ? "No &Details" : "&Details >>");
  DetailButton->Hint = detailed_ ? "Hide detailed status" : "Show detailed status";
  PlaceButtons(detailed_ ? 224 : 254);
  for (TLabel* l : bootGroup_) l->SetVisible(detailed_);
}

void TNCPForm::ResetComm() {
  AnsiString title = Application->Title;
  RECT r;
  GetWindowRect(Handle(), &r);
  // The questions stand over the window, the second one further in.
  auto confirm = [&](const AnsiString& text, int offset) {
    return ShowMessageBoxAt(Handle(), text, "Confirm", MB_YESNO | MB_ICONQUESTION, r.left + offset,
                            r.top + offset) == IDYES;
  };
  if (!confirm("Are you sure you want to close " + title +
                   " now?\rThis operation will disable the ability to communicate with the SP!",
               23))
    return;
  if (running_ && !confirm(title + " is currently connected.\rThis operation will disable communication with the "
                                   "SP!\rAre you really sure you want to disconnect now?",
                           40))
    return;
  ExitButton->SetEnabled(false);
  StopServices();
  Close();
}

void TNCPForm::ResetMessageCount() {
  odCount_ = 0;
  // The shown count follows, so the next tick sees no change and does not light the LED for the
  // reset.
  odCountShown_ = 0;
  SetText(OdMessCnt, "0");
}

void TNCPForm::ShowAbout() {
  if (!AboutBox) return;
  RECT r;
  GetWindowRect(Handle(), &r);
  AboutBox->SetBounds(r.left + 23, r.top + 23, AboutBox->Width(), AboutBox->Height());
  AboutBox->ShowModal();
}

void TNCPForm::ShowLog() {
  if (!LogWindow) return;
  RECT r;
  GetWindowRect(Handle(), &r);
  LogWindow->ShowNear(true, r.left, r.bottom - r.top, r.top);
}

void TNCPForm::ShowNodes() {
  uint8_t first = node1_, second = node2_;
  if (first || second) {
    AnsiString text = Number(first);
    if (second) text += " && " + Number(second);
    SetText(ConnNodes, text);
    // The second node goes into the upper byte: nodes 5 and 7 give 7 * 256 + 5 = 1797.
    Report(lrNodes, 0, second * 256 + first);
  } else {
    SetText(ConnNodes, "<none>");
    Report(lrNoNode);
    SetText(SpAct1, "");
    if (!waiting_) SetText(SpAct2, "");
  }
}

void TNCPForm::ShowPackets() {
  LLCStatisticsRecord stats{};
  if (!services_.Statistics(stats)) return;
  // Differences from the counters taken at Boot Inquire, so the numbers are those of this boot.
  SetText(TxPck, Number(stats.counter[8] - sentBase_));
  SetText(ReTxPck, Number(stats.counter[9] - resentBase_));
}

// Code 1 resets the display, 2 sets module_ to 1, and each 3 shows one module and moves module_
// on. Codes 4, 5 and 7 show how the boot ended, and 6 only notes an acceptance for the next 3.
// bootCount_ moves on every call, and UpdateSample lights the LED from it.
void TNCPForm::BootProgress(int code, int32_t value) {
  bootCount_ = bootCount_ >= 999999 ? 0 : bootCount_ + 1;
  LLCStatisticsRecord stats{};
  switch (code) {
    case 1:
      Report(lrBoot, 1, module_);
      SetText(BootActivity, "Boot Inquire");
      SetText(BootModule, " ");
      SetText(ModuleNumber, " ");
      SetText(TxPck, "0");
      SetText(ReTxPck, "0");
      SetText(TxRate, "0");
      module_ = 0;
      // Counter n of the record at n - 1: 9 frames handed to the adapter,
      // 10 the resend amount.
      if (services_.Statistics(stats)) {
        sentBase_ = stats.counter[8];
        resentBase_ = stats.counter[9];
      }
      accepted_ = waiting_ = false;
      break;
    case 2:
      SetText(BootActivity, "Try booting");
      SetText(ModuleNumber, Number(module_));
      module_ = 1;
      bytes_ = value;
      SetText(TxRate, "");
      Report(lrBoot, 2, 1);
      break;
    case 3:
      // accepted_ is used up by the first module, so the wait text and its timer start once per
      // acceptance; a later module replaces the text with Booting.
      if (module_ != 1) {
        SetText(SpAct2, "Booting");
        waiting_ = false;
      } else if (accepted_) {
        accepted_ = false;
        SetText(SpAct2, "Waiting for continue booting");
        BootContTimer.SetEnabled(true);
        waiting_ = true;
      }
      // The clock starts with module 2, and the sum grows from there on top of the value of code
      // 2. Code 2 with 500 and then three 3s with 500, 1000 and 2000 give 500 + 1000 + 2000 = 3500
      // bytes and leave module_ at 4.
      if (module_ == 2) start_ = GetTickCount();
      if (module_ > 1) bytes_ += value;
      SetText(BootActivity, "Booting");
      ShowPackets();
      {
        AnsiString name = services_.ModuleName();
        for (char& c : name) c = (char)tolower((unsigned char)c);
        SetText(BootModule, name);
      }
      SetText(ModuleNumber, Number(module_));
      if (module_ <= 2) Report(lrBoot, 3, module_);
      ++module_;
      break;
    case 4:
      SetText(BootActivity, "Boot Closed");
      SetText(SpAct2, "");
      SetText(TxRate, BootRateText(bytes_, GetTickCount() - start_));
      ++module_;
      ShowPackets();
      Report(lrBoot, 4, module_);
      break;
    case 5:
      SetText(BootActivity, "Booting failed");
      Report(lrBoot, 5, module_);
      break;
    case 6:
      accepted_ = true;
      break;
    case 7:
      SetText(BootActivity, "Booting rejected");
      SetText(BootModule, "");
      SetText(ModuleNumber, "");
      SetText(TxPck, "0");
      SetText(ReTxPck, "0");
      SetText(TxRate, "0");
      break;
    default:
      break;
  }
}

void TNCPForm::UpdateSample() {
  static const char* const kActivity[] = {"OD Unmounted", "OD Mounted", "Write", "Read", "Format", "Ask"};
  int wanted = activityWanted_;
  if (wanted != activityShown_ && wanted >= 0 && wanted <= 5) {
    activityShown_ = wanted;
    SetText(wanted <= 1 ? SpAct1 : MOdAct, kActivity[wanted]);
  }
  wanted = mountWanted_;
  if (wanted != mountShown_ && wanted >= 0 && wanted <= 1) {
    mountShown_ = wanted;
    SetText(SpAct1, kActivity[wanted]);
  }
  int od = odCount_, boot = bootCount_;
  // When both counts have moved, the boot count waits: its shown value stays old, so a later tick
  // lights the LED again.
  if (od != odCountShown_) {
    odCountShown_ = od;
    SetText(OdMessCnt, Number(od));
    SetOdLed(true);
  } else if (boot != bootCountShown_) {
    bootCountShown_ = boot;
    SetOdLed(true);
  } else {
    SetOdLed(false);
  }
}

void TNCPForm::SetOdLed(bool on) {
  if (on) {
    idleTicks_ = 0;
    if (!ledOn_) {
      ledOn_ = true;
      SetText(OdLedImage, "LEDON");
    }
    return;
  }
  if (!ledOn_) return;
  // Activity lights the LED at once; it goes out on the eleventh idle tick in a row, about 2.2
  // seconds later.
  if (++idleTicks_ > 2000 / kTick) {
    ledOn_ = false;
    SetText(OdLedImage, "LEDOFF");
  }
}

void TNCPForm::RateTick() {
  LLCStatisticsRecord now{};
  // A failed read keeps lastStats_, so the next rates are taken against the older counters.
  if (!services_.Statistics(now)) return;
  double sent = MessageRate(now.counter[0], lastStats_.counter[0]);
  double received = MessageRate(now.counter[3], lastStats_.counter[3]);
  lastStats_ = now;
  SetText(OdMessRate, MessageRateText(sent, received));
}

bool TNCPForm::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case kConnect:
      result = 0;
      return true;
    case kCommand:
      LinkCommand(command_.bytes[0]);
      result = 0;
      return true;
    case kNodes:
      ShowNodes();
      result = 0;
      return true;
    case kMount:
      Report(lrMount, 0, (int32_t)wParam);
      result = 0;
      return true;
    case kBoot:
      BootProgress((int)wParam, (int32_t)lParam);
      result = 0;
      return true;
    case WM_LBUTTONDOWN: {
      // The message count is a label the window paints: a click on it
      // starts the count again.
      POINT at = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
      RECT count = OdMessCnt->BoundsRect();
      if (OdMessCnt->Visible() && PtInRect(&count, at)) ResetMessageCount();
      return TForm::Message(message, wParam, lParam, result);
    }
    default:
      return TForm::Message(message, wParam, lParam, result);
  }
}

AnsiString AboutVersion(const AnsiString& fileVersion) {
  size_t first = fileVersion.find('.');
  if (first == AnsiString::npos) return fileVersion;
  size_t second = fileVersion.find('.', first + 1);
  return second == AnsiString::npos ? fileVersion : fileVersion.substr(0, second);
}

Taboutw::Taboutw(const AnsiString& programPath) : TForm("Lan Service - About", bsDialog) {
  SetBounds(0, 0, 320, 200);
  auto label = [&](const AnsiString& text, int top) {
    TLabel* l = Add(new TLabel);
    l->Caption = text;
    l->SetBounds(16, top, 280, 16);
    return l;
  };
  char text[256];
  label("Lan Service", 12);
  GetFileVersionString(programPath.c_str(), "040904E4", "FileVersion", text, sizeof text);
  // The label gets its own copy of the text, so the buffer can be filled again for the next
  // string.
  Version = label(AboutVersion(text), 32);
  GetFileVersionString(programPath.c_str(), "040904E4", "LegalCopyright", text, sizeof text);
  Company = label(text, 52);
  GetFileVersionString(programPath.c_str(), "040904E4", "InternalName", text, sizeof text);
  Product = label(text, 72);
  label("For Norvalis support, contact your local Norvalis office.", 100);
  TButton* close = new TButton(this);
  close->SetCaption("&Close");
  close->ModalResult = mrOk;
  close->SetBounds(120, 130, 80, 24);
}
