// Buttons, group boxes drawn by the library, and the radio and check box
// groups whose buttons are the dialog items after the group box.
#include "pxctrl.h"
#include "pxapp.h"
#include "pxdc.h"
#include "pxdlg.h"
#include "pxgdi.h"

namespace {

// Style 7: the system's group box.
const long kGroupBoxStyle = BS_GROUPBOX;

// The window of button i of the group whose box is the given control; the
// item gets a button object when it has none, so that its notifications
// reach the control map's logic (a self-checking radio button needs one).
HWND GroupButton(const TControl* group, int i) {
  HWND box = group->Handle();
  if (!box)
    return 0;
  HWND parent = GetParent(box);
  if (!parent)
    return 0;
  int itemId = group->GetID() + 1 + i;
  HWND item = GetDlgItem(parent, itemId);
  if (!item)
    return 0;
  if (!TWin::GetWin(item)) {
    TWin* parentWin = TWin::GetWin(parent);
    // A parent without object cannot hand the item over; the window alone
    // still answers the button messages.
    if (parentWin) {
      TButton* button = new TButton(parentWin, itemId, 0);
      if (button && !button->Handle())
        delete button;
    }
  }
  return item;
}

int ItemCheck(HWND item) { return item ? (int)SendMessageA(item, BM_GETCHECK, 0, 0) : 0; }

void SetItemCheck(HWND item, int state) {
  if (item)
    SendMessageA(item, BM_SETCHECK, state, 0);
}

}  // namespace

// --- TButton ---

TButton::TButton(TWin* parent, int id, long style)
    : TControl("Button", parent, id, style), pState(0) {}

TButton::~TButton() {}

TControl* TButton::New(TWin* parent, int id) { return new TButton(parent, id, 0); }

void TButton::SetDataLink(void* data, int) { pState = (int*)data; }

int TButton::GetData() {
  if (!pState)
    return 0;
  int state = GetCheck();
  int changed = state != *pState;
  *pState = state;
  return changed;
}

void TButton::SetData() {
  if (pState)
    SetCheck(*pState);
}

int TButton::NotifyCtrl(int, unsigned code) {
  // A radio button that does not check itself: the dialog checks it within
  // its group.
  if ((Style() & 15) != BS_RADIOBUTTON || code != BN_CLICKED)
    return 0;
  TWin* parent = GetParent();
  if (!parent || parent->IsDialog() != 1)
    return 0;
  return static_cast<TDialog*>(parent)->AutoCheckRadioButton(id);
}

// --- group boxes ---

TBGroup::TBGroup(TWin* parent, int id, long style) : TControl("Button", parent, id, style) {}

int TBGroup::Paint() {
  TApp* app = TApp::GetApp();
  if (!app || !app->Use3D())
    return 0;
  TPaintDC dc(this);
  TRect rect = ClientRect();
  char text[2048];
  text[0] = ' ';
  int len = GetText(text + 1, 2045);
  if (len > 0) {
    text[len + 1] = ' ';
    text[len + 2] = 0;
  } else {
    // Without a caption the frame is whole; it still starts 7 pixels down.
    text[0] = 0;
  }
  HFONT font = 0;
  TWin* parent = GetParent();
  if (parent && parent->IsDialog() == 1)
    font = static_cast<TDialog*>(parent)->GetFont();
  if (!font)
    font = (HFONT)SendMessageA(::GetParent(hWnd), WM_GETFONT, 0, 0);
  DrawGroupFrame(rect, dc, text, font);
  return 1;
}

void DrawGroupFrame(TRect& rect, TDC& dc, const char* text, HFONT font) {
  if (text)
    rect.top += 7;
  rect.right -= 1;
  rect.bottom -= 1;
  // An etched line: a sunken frame with a raised one inside it.
  dc.PaintShadow(rect, 1);
  --rect;
  dc.PaintShadow(rect, 0);

  if (text && *text) {
    dc.BkColor(GetSysColor(COLOR_BTNFACE));
    rect.left = 5;
    rect.top = 1;
    TFont textFont(font, 0);
    if (font)
      dc.Select(textFont);
    dc.DrawTextA(rect, text, 0, -1);
    dc.Select((TFont*)0);
  }
  dc.Select((TPen*)0);
}

TRBGroup::TRBGroup(TWin* parent, int id, long style)
    : TBGroup(parent, id, style), count(0), pIndex(0) {}

TControl* TRBGroup::New(TWin* parent, int id) { return new TRBGroup(parent, id, kGroupBoxStyle); }

void TRBGroup::SetDataLink(int* index, int buttons) {
  pIndex = index;
  count = buttons;
  for (int i = 0; i < count; i++)
    GroupButton(this, i);
}

void TRBGroup::SetDataLink(void* data, int size) { SetDataLink((int*)data, size); }

int TRBGroup::GetSel() const {
  for (int i = 0; i < count; i++)
    if (ItemCheck(GroupButton(this, i)))
      return i;
  return -1;
}

void TRBGroup::SetSel(int index) {
  for (int i = 0; i < count; i++)
    SetItemCheck(GroupButton(this, i), i == index ? BST_CHECKED : BST_UNCHECKED);
}

int TRBGroup::GetData() {
  if (!pIndex)
    return 0;
  int sel = GetSel();
  int changed = sel != *pIndex;
  *pIndex = sel;
  return changed;
}

void TRBGroup::SetData() {
  if (pIndex)
    SetSel(*pIndex);
}

int TRBGroup::Owns() const { return count; }

TCBGroup::TCBGroup(TWin* parent, int id, long style)
    : TBGroup(parent, id, style), count(0), pStates(0) {}

TControl* TCBGroup::New(TWin* parent, int id) { return new TCBGroup(parent, id, kGroupBoxStyle); }

void TCBGroup::SetDataLink(int* states, int buttons) {
  pStates = states;
  count = buttons;
  for (int i = 0; i < count; i++)
    GroupButton(this, i);
}

void TCBGroup::SetDataLink(void* data, int size) { SetDataLink((int*)data, size); }

void TCBGroup::GetSel(int* states) const {
  if (!states)
    return;
  for (int i = 0; i < count; i++)
    states[i] = ItemCheck(GroupButton(this, i));
}

void TCBGroup::SetSel(int* states) {
  if (!states)
    return;
  for (int i = 0; i < count; i++)
    SetItemCheck(GroupButton(this, i), states[i]);
}

void TCBGroup::SetAll(int state) {
  for (int i = 0; i < count; i++)
    SetItemCheck(GroupButton(this, i), state);
}

int TCBGroup::GetData() {
  if (!pStates)
    return 0;
  int changed = 0;
  for (int i = 0; i < count; i++) {
    int state = ItemCheck(GroupButton(this, i));
    if (state != pStates[i])
      changed = 1;
    pStates[i] = state;
  }
  return changed;
}

void TCBGroup::SetData() {
  if (pStates)
    SetSel(pStates);
}

int TCBGroup::Owns() const { return count; }
