// Dragging from a list on a shown form, driven by posted mouse and key
// messages: the targets asked under the cursor, the cursor they make, the
// drop on one that accepts and the source's end with the target or none.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "comctrls.h"
#include "dragdrop.h"
#include "forms.h"

namespace {

// Runs whole drags from a list box on a shown form and compares a log of the events with the
// expected one. SetUp hooks each target to write to log_; a test then names places and a way to
// end, Drag queues the matching messages for the list's window, and pumping them lets the controls
// react. At turns each place into the list's client coordinates. Events add to log_ in the order
// they come, and Drag clears it first, so each run stands alone.
enum TWhere { kAccepting, kRefusing, kLabel, kBareForm, kOutside, kNearPress };
// A release needs no message of its own here, because Drag posts the button-up for every finish.
enum TFinish { kRelease, kEscape, kCaptureLost };

// Holds the form with its drag source and three targets: a panel that accepts, a panel that
// refuses and a label that accepts.
class DragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.SetBounds(60, 60, 440, 320);
    // Targets are looked up by screen point, so the form is kept above ordinary windows that might
    // cover it.
    form_.TopMost = true;
    list_ = new TListBox(&form_, 16);
    list_->SetBounds(10, 10, 120, 200);
    for (int i = 0; i < 6; ++i) list_->AddItem("", nullptr);
    accepting_ = new TPanel(&form_);
    accepting_->Name = "accepting";
    accepting_->SetBounds(200, 10, 150, 80);
    refusing_ = new TPanel(&form_);
    refusing_->Name = "refusing";
    refusing_->SetBounds(200, 120, 150, 60);
    label_ = form_.Add(new TLabel);
    label_->Name = "label";
    label_->SetBounds(200, 200, 150, 40);
    Watch(accepting_, true);
    Watch(refusing_, false);
    Watch(label_, true);
    // A drag that ends on no target passes null, which is logged as "none" without coordinates.
    list_->OnEndDrag = [this](TControl* target, int x, int y) {
      log_.push_back("end " + (target ? std::string(target->Name.c_str()) : std::string("none")) +
                     (target ? " " + Point(x, y) : std::string()));
    };
    form_.Show();
    Pump();
    // The centre of the third entry, in the list's client coordinates. With entries 16 high it
    // spans 32 to 48, so y is 40.
    press_ = Centre(list_->ItemRect(2));
  }
  void Watch(TControl* target, bool accept) {
    // The target and the answer are captured by value, because the handler runs long after Watch
    // has returned.
    target->OnDragOver = [this, target, accept](TControl* source, int x, int y, TDragState state, bool& ok) {
      // Indexed by the state, so the words must stand in the order of TDragState's values.
      static const char* states[] = {"enter", "leave", "move"};
      std::string seen = "over " + std::string(target->Name.c_str()) + " " + states[state];
      // The cursor is read before this call answers, so it shows what an earlier answer made of
      // it. On entering there is none yet from this target, so only moves log it.
      if (state == dsDragMove)
        seen += GetCursor() == DragCursor(true) ? " [accept]" : GetCursor() == DragCursor(false) ? " [no-drop]" : " [?]";
      log_.push_back(seen);
      EXPECT_EQ(list_, source);
      last_ = POINT{x, y};
      ok = accept;
    };
    target->OnDragDrop = [this, target](TControl* source, int x, int y) {
      EXPECT_EQ(list_, source);
      log_.push_back("drop " + std::string(target->Name.c_str()) + " " + Point(x, y));
    };
  }
  static std::string Point(int x, int y) {
    char text[32];
    snprintf(text, sizeof text, "%d,%d", x, y);
    return text;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // A place, in the list's client coordinates, where the posted mouse
  // messages of its capture point.
  POINT At(TWhere where) {
    POINT p;
    switch (where) {
      case kAccepting: p = Centre(accepting_->BoundsRect()); break;
      case kRefusing: p = Centre(refusing_->BoundsRect()); break;
      case kLabel: p = Centre(label_->BoundsRect()); break;
      case kBareForm: p = POINT{160, 270}; break;
      case kOutside: p = POINT{-40, 100}; break;
      // This point is already in the list's coordinates and so skips the conversion below. Half
      // the system's drag distance is too short to start a drag.
      case kNearPress: return POINT{press_.x + GetSystemMetrics(SM_CXDRAG) / 2, press_.y};
    }
    // The bounds are in the form's client coordinates, so they go through the screen to reach the
    // list's.
    ClientToScreen(form_.Handle(), &p);
    ScreenToClient(list_->Handle(), &p);
    return p;
  }
  void Post(HWND window, UINT message, WPARAM wParam, POINT p) {
    // The casts keep negative coordinates, as for a place left of the list, as signed 16-bit
    // halves.
    PostMessageA(window, message, wParam, MAKELPARAM((short)p.x, (short)p.y));
  }
  void Pump() {
    MSG msg;
    // PM_REMOVE takes messages until none is left, including those that handlers post meanwhile;
    // it does not wait for more.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Presses on the third entry (or starts an immediate drag there), moves
  // through the places, and ends.
  void Drag(const std::vector<TWhere>& path, TFinish finish, bool immediate = false) {
    log_.clear();
    HWND w = list_->Handle();
    if (!immediate) Post(w, WM_LBUTTONDOWN, MK_LBUTTON, press_);
    POINT p = press_;
    for (TWhere where : path) {
      p = At(where);
      Post(w, WM_MOUSEMOVE, MK_LBUTTON, p);
    }
    // Queued ahead of the button-up, so the drag is over by the time the release is handled.
    if (finish == kEscape) PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0);
    if (finish == kCaptureLost) PostMessageA(w, WM_CANCELMODE, 0, 0);
    // A release after the end drops nothing.
    Post(w, WM_LBUTTONUP, 0, p);
    // The moves and the end are already in the queue when the drag starts, so they are there
    // whether it reads messages itself or leaves them to Pump.
    if (immediate) list_->BeginDrag(true, press_);
    Pump();
  }
  TForm form_;
  TListBox* list_;
  TPanel *accepting_, *refusing_;
  TLabel* label_;
  POINT press_, last_ = {0, 0};
  std::vector<std::string> log_;
};

TEST_F(DragTest, ADropReachesTheControlThatAcceptsAndTheSourceHearsWhere) {
  list_->DragMode = dmAutomatic;
  RECT a = accepting_->BoundsRect(), l = label_->BoundsRect();
  // Drop points are relative to the target, so its centre is half its size: 75,40 for the
  // accepting panel and 75,20 for the label.
  std::string inAccepting = Point((a.right - a.left) / 2, (a.bottom - a.top) / 2);
  std::string onLabel = Point((l.right - l.left) / 2, (l.bottom - l.top) / 2);
  // The move that reaches a target logs only "enter"; each later one there logs "move", and so
  // does the release, just before "leave". Two moves and a release on one panel thus give one
  // "enter" and two "move" lines. Esc and a lost capture add no "move".
  struct Row {
    const char* name;
    std::vector<TWhere> path;
    TFinish finish;
    std::vector<std::string> log;
  } rows[] = {
      {"onto the accepting panel", {kRefusing, kAccepting, kAccepting}, kRelease,
       {"over refusing enter", "over refusing leave", "over accepting enter", "over accepting move [accept]",
        "over accepting move [accept]", "over accepting leave", "drop accepting " + inAccepting,
        "end accepting " + inAccepting}},
      {"onto a label that accepts", {kLabel}, kRelease,
       {"over label enter", "over label move [accept]", "over label leave", "drop label " + onLabel,
        "end label " + onLabel}},
      {"onto the refusing panel", {kRefusing, kRefusing}, kRelease,
       {"over refusing enter", "over refusing move [no-drop]", "over refusing move [no-drop]",
        "over refusing leave", "end none"}},
      {"onto the form, which takes no drags", {kAccepting, kBareForm}, kRelease,
       {"over accepting enter", "over accepting leave", "end none"}},
      {"outside the form", {kOutside}, kRelease, {"end none"}},
      {"Esc over the accepting panel", {kAccepting}, kEscape, {"over accepting enter", "over accepting leave", "end none"}},
      {"the capture lost over the accepting panel", {kAccepting}, kCaptureLost,
       {"over accepting enter", "over accepting leave", "end none"}},
  };
  HCURSOR before = GetCursor();
  for (const Row& row : rows) {
    // Cleared before each run, so that finding index 2 afterwards proves this run's press selected
    // it.
    list_->SetItemIndex(-1);
    Drag(row.path, row.finish);
    EXPECT_EQ(row.log, log_) << row.name;
    EXPECT_EQ(2, list_->ItemIndex()) << row.name << ": the press selected the entry";
    EXPECT_EQ(nullptr, GetCapture()) << row.name;
    EXPECT_EQ(before, GetCursor()) << row.name;
    EXPECT_FALSE(ControlDragging()) << row.name;
  }
  // The list's own tracking of the press ended with the drag's capture.
  Post(list_->Handle(), WM_MOUSEMOVE, 0, Centre(list_->ItemRect(4)));
  Pump();
  EXPECT_EQ(2, list_->ItemIndex());
}

TEST_F(DragTest, NoDragWithinTheDragDistanceOrInManualMode) {
  struct Row {
    const char* name;
    TDragMode mode;
    std::vector<TWhere> path;
  } rows[] = {
      {"a click", dmAutomatic, {}},
      {"a move within the drag distance", dmAutomatic, {kNearPress}},
      {"manual mode", dmManual, {kAccepting, kAccepting}},
  };
  for (const Row& row : rows) {
    list_->DragMode = row.mode;
    list_->SetItemIndex(-1);
    Drag(row.path, kRelease);
    // An empty log also means that OnEndDrag was not called: no drag began, so none ended.
    EXPECT_EQ(std::vector<std::string>(), log_) << row.name;
    EXPECT_EQ(2, list_->ItemIndex()) << row.name;
    EXPECT_EQ(nullptr, GetCapture()) << row.name << ": the list had its release";
  }
  // The owner starts a drag of its own at once, past no distance.
  list_->DragMode = dmManual;
  Drag({kAccepting}, kRelease, true);
  RECT a = accepting_->BoundsRect();
  std::string inAccepting = Point((a.right - a.left) / 2, (a.bottom - a.top) / 2);
  // One move and the release give the same events as an automatic drag, although no button press
  // was posted.
  EXPECT_EQ((std::vector<std::string>{"over accepting enter", "over accepting move [accept]", "over accepting leave",
                                      "drop accepting " + inAccepting, "end accepting " + inAccepting}),
            log_);
}

TEST_F(DragTest, TheTargetUnderAScreenPoint) {
  POINT p = Centre(label_->BoundsRect()), local;
  ClientToScreen(form_.Handle(), &p);
  EXPECT_EQ(label_, DragTargetAt(p, local));
  // The centre of the 150 by 40 label, measured from its own corner.
  EXPECT_EQ(75, local.x);
  EXPECT_EQ(20, local.y);
  p = POINT{210, 20};
  ClientToScreen(form_.Handle(), &p);
  EXPECT_EQ(accepting_, DragTargetAt(p, local));
  // The form's x 210 less the panel's left edge at 200.
  EXPECT_EQ(10, local.x);
  label_->SetVisible(false);
  p = Centre(label_->BoundsRect());
  ClientToScreen(form_.Handle(), &p);
  // With the label hidden the same point falls through to the form behind it.
  EXPECT_EQ(&form_, DragTargetAt(p, local)) << "a hidden label is no target";
}

}  // namespace
