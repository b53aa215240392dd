// Numeric edits: the spin edit with its range, the fixed-point edit, and
// the spin button that steps them with auto-repeat.
#include "pxedit.h"
#include "pxapp.h"
#include "pxdc.h"
#include "pxdlg.h"
#include "pxinput.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char kSpinClass[] = "PxSpinButton";
const char kSignedDigits[] = "-0123456789";
const char kDigits[] = "0123456789";

// Separator and digits: one set shared by all fixed-point edits.
char floatLegal[12] = ".0123456789";

// Bitmap resources of the library with the arrows of the spin button.
const int kUpArrowId = 32;
const int kDownArrowId = 33;

// The bitmaps come from the library's own module, so an application need not carry them in its
// resources.
void LoadArrow(TBitMap& bitmap, int id) {
  bitmap.Init(LoadBitmapA(TSystem::LibInstance(), MAKEINTRESOURCEA(id)), 1);
}

// The timer ids also tell the two phases of auto-repeat apart: one wait of 400 ms after the press,
// then a step every 50 ms.
const int kRepeatFirst = 1;
const int kRepeatNext = 2;
const unsigned kFirstDelay = 400;
const unsigned kRepeatDelay = 50;

}  // namespace

// --- ranges ---

TSpinData::TSpinData(long* v, long lo, long hi, long stepBy)
    : value(v), min(lo), max(hi), step(stepBy < 0 ? -stepBy : stepBy), bUnsigned(stepBy < 0) {}

// Reaching the bound already counts: with max 10, the value 10 gives true. That is how
// TSpinBut::Changed notices that an arrow has nowhere left to go. A negative step in the
// constructor selects unsigned comparison, so a step of -5 means steps of 5 on unsigned data.
int TSpinData::GreaterMax(long v) const {
  return bUnsigned ? (unsigned long)v >= (unsigned long)max : v >= max;
}

int TSpinData::LessMin(long v) const {
  return bUnsigned ? (unsigned long)v <= (unsigned long)min : v <= min;
}

TFloatData::TFloatData(long* v, long lo, long hi, long stepBy, int places)
    : TSpinData(v, lo, hi, stepBy), decimals(places) {}

// --- TSpinEdit ---

TSpinEdit::TSpinEdit(TWin* parent, int id, long style)
    : TEdit(parent, id, style), spinBut(0), spinData(0), circular(0) {
  legalChars = kSignedDigits;
}

TSpinEdit::~TSpinEdit() {
  // The button may outlive the edit by a few messages.
  if (spinBut)
    spinBut->edit = 0;
}

TControl* TSpinEdit::New(TWin* parent, int id) {
  return new TSpinEdit(parent, id, WS_BORDER | ES_AUTOHSCROLL);
}

// Links the edit to its data and creates the spin button on the first call that has data with a
// nonzero step. Later calls only hand the new data to the existing button. The data is held by
// pointer and must outlive the link.
void TSpinEdit::SetDataLink(TSpinData* data, int len) {
  text = 0;
  spinData = data;
  if (data && data->bUnsigned)
    legalChars = kDigits;
  maxLen = len;
  SendMessageA(hWnd, EM_LIMITTEXT, len, 0);
  if (spinBut) {
    spinBut->data = data;
    return;
  }
  if (!data || !data->step || !hWnd)
    return;
  TWin* parent = GetParent();
  if (!parent)
    return;
  // The button takes the id after the edit's, so id + 1 has to be kept free for it in the dialog.
  TSpinBut* button = parent->IsDialog() == 1
                         ? new TSpinBut(static_cast<TDialog*>(parent), this, id + 1, data)
                         : new TSpinBut(parent, this, id + 1, data);
  if (!button)
    return;
  button->Create();
  if (!button->Handle()) {
    // spinBut is still 0 here, so the button's destructor finds nothing to detach from the edit.
    delete button;
    return;
  }
  // The constructor may have run before there was a window, so size and state are read again after
  // Create.
  button->halfHeight = button->ClientRect().Height() / 2;
  button->enabled = IsWindowEnabled(button->Handle()) ? 1 : 0;
  spinBut = button;
}

void TSpinEdit::SetDataLink(void* data, int size) { SetDataLink((TSpinData*)data, size); }

// Writes the displayed number back and returns 1 only if it differs from the stored one. The
// number is stored as read, without a range check.
int TSpinEdit::GetData() {
  if (!spinData || !spinData->value)
    return 0;
  long v = GetValue();
  int changed = v != *spinData->value;
  *spinData->value = v;
  return changed;
}

void TSpinEdit::SetData() {
  if (spinData && spinData->value)
    SetValue(*spinData->value);
}

int TSpinEdit::Owns() const { return 1; }

void TSpinEdit::Changed() {
  // Passes the new number to the button so that its arrows are enabled or greyed to match.
  if (spinBut)
    spinBut->Changed(GetValue(), 1);
}

int TSpinEdit::Enabled(int enable) {
  if (spinBut && spinBut->Handle())
    EnableWindow(spinBut->Handle(), enable);
  return 0;
}

namespace {

// Up and down arrows step the value through the button.
int StepOnArrow(TSpinBut* button, WPARAM key) {
  if (key == VK_UP)
    button->OneUp(0);
  else if (key == VK_DOWN)
    button->OneDown(0);
  else
    return 0;
  return 1;
}

}  // namespace

int TSpinEdit::Key(TMsg& msg) {
  // With bSpinAltOnly set, plain arrows go on to TEdit, and only the Alt combinations handled in
  // Other step the value.
  if (msg.message == WM_KEYDOWN && spinBut && !bSpinAltOnly && StepOnArrow(spinBut, msg.wParam))
    return 1;
  return TEdit::Key(msg);
}

int TSpinEdit::Other(TMsg& msg) {
  // Arrow keys held with Alt.
  if (msg.message == WM_SYSKEYDOWN && spinBut && StepOnArrow(spinBut, msg.wParam))
    return 1;
  return TEdit::Other(msg);
}

char* TSpinEdit::Value2Str(char* buffer, long value) const {
  if (spinData && spinData->bUnsigned)
    sprintf(buffer, "%lu", (unsigned long)value);
  else
    sprintf(buffer, "%ld", value);
  return buffer;
}

// Returns 0 if no number could be read, in which case value is 0. Text after the digits is
// ignored.
int TSpinEdit::Str2Value(char* buffer, long& value) const {
  char* end = buffer;
  if (spinData && spinData->bUnsigned)
    value = (long)strtoul(buffer, &end, 10);
  else
    value = strtol(buffer, &end, 10);
  return end != buffer;
}

long TSpinEdit::GetValue() const {
  char buffer[256];
  // At most maxLen characters are read, or 255 if that limit is unset or too large; the call below
  // adds one for the terminator.
  int len = maxLen > 0 && maxLen < (int)sizeof buffer ? maxLen : (int)sizeof buffer - 1;
  buffer[0] = 0;
  GetWindowTextA(hWnd, buffer, len + 1);
  long value = 0;
  Str2Value(buffer, value);
  return value;
}

long TSpinEdit::SetValue(long value) {
  char buffer[32];
  SetWindowTextA(hWnd, Value2Str(buffer, value));
  return value;
}

// Steps up and brings the result back into the range. With the range 0 to 10 and step 3, 9 becomes
// 12 and then 10, or 0 if circular. The lower bound is checked first, so typed text far below the
// range, such as -20, ends at 0 in both modes.
long TSpinEdit::IncValue() {
  if (!spinData)
    return 1;
  const TSpinData& d = *spinData;
  // Wrapping arithmetic: the bounds decide, not the overflow.
  long v = (long)((unsigned long)GetValue() + (unsigned long)d.step);
  if (d.LessMin(v))
    v = circular ? d.max : d.min;
  if (d.GreaterMax(v))
    v = circular ? d.min : d.max;
  return SetValue(v);
}

// Checks the bounds in the opposite order to IncValue. With signed data, range 0 to 10 and step 3,
// 1 becomes -2 and then 0, or 10 if circular.
long TSpinEdit::DecValue() {
  if (!spinData)
    return 0;
  const TSpinData& d = *spinData;
  long v = (long)((unsigned long)GetValue() - (unsigned long)d.step);
  if (d.GreaterMax(v))
    v = circular ? d.min : d.max;
  if (d.LessMin(v))
    v = circular ? d.max : d.min;
  return SetValue(v);
}

long TSpinEdit::MaxValue() {
  if (!spinData)
    return 1;
  return SetValue(spinData->max);
}

long TSpinEdit::MinValue() {
  if (!spinData)
    return 0;
  return SetValue(spinData->min);
}

// The whole text is selected either way, so the next digit typed replaces it. The focus moves only
// on request: the mouse asks for it, the arrow keys do not.
void TSpinEdit::SetSelFocus(int focus) {
  if (focus)
    ::SetFocus(hWnd);
  SendMessageA(hWnd, EM_SETSEL, 0, 0x7FFFFFFF);
}

// --- TFloatEdit ---

TFloatEdit::TFloatEdit(TWin* parent, int id)
    : TSpinEdit(parent, id, WS_BORDER | ES_AUTOHSCROLL), scale(10), decimals(1), separator('.') {
  HKEY key;
  // The user's decimal separator comes from the regional settings. If it cannot be read, the point
  // set in the initializer stays. Only the first character is used.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    char value[16];
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExA(key, "sDecimal", 0, &type, (BYTE*)value, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size > 0 && value[0])
      separator = value[0];
    RegCloseKey(key);
  }
  // The set is shared, so each new edit writes its separator into the one used by all the others.
  floatLegal[0] = separator;
  lstrcpyA(floatLegal + 1, kDigits);
  legalChars = floatLegal;
}

TFloatEdit::~TFloatEdit() {}

TControl* TFloatEdit::New(TWin* parent, int id) { return new TFloatEdit(parent, id); }

void TFloatEdit::SetDataLink(TFloatData* data, int len) {
  if (data) {
    // Limits the decimals to 0 to 4 and derives the scale: 2 decimals give 100. Values are whole
    // numbers of the smallest unit, so 12.34 is held as 1234. Both are set before the base class
    // call, and null data keeps the earlier ones.
    decimals = data->decimals < 0 ? 0 : data->decimals > 4 ? 4 : data->decimals;
    scale = 1;
    for (int i = 0; i < decimals; i++)
      scale *= 10;
  }
  TSpinEdit::SetDataLink(data, len);
  // Unsigned data must not take away the separator.
  legalChars = floatLegal;
}

void TFloatEdit::SetDataLink(void* data, int size) { SetDataLink((TFloatData*)data, size); }

int TFloatEdit::GetData() { return TSpinEdit::GetData(); }

// Splits the number at scale and pads the fraction with zeros: with 2 decimals, 1234 gives "12.34"
// and -5 gives "-0.05". With 0 decimals the text still ends in the separator and a 0, so 12 shows
// as "12.0", and GetValue drops that digit again.
long TFloatEdit::SetValue(long value) {
  char buffer[48];
  if (spinData && spinData->bUnsigned) {
    unsigned long v = (unsigned long)value;
    sprintf(buffer, "%lu%c%0*lu", v / scale, separator, decimals, v % scale);
  } else if (value < 0) {
    // Quotient and remainder of a negative number both carry the sign; the
    // text carries it once.
    unsigned long v = 0UL - (unsigned long)value;
    sprintf(buffer, "-%lu%c%0*lu", v / scale, separator, decimals, v % scale);
  } else {
    sprintf(buffer, "%ld%c%0*ld", value / scale, separator, decimals, value % scale);
  }
  SetWindowTextA(hWnd, buffer);
  return value;
}

// Reads the text back as a whole number by removing the separator. With 2 decimals "3.4" becomes
// "340" and "3.456" becomes "345": extra digits are cut, not rounded.
long TFloatEdit::GetValue() const {
  char buffer[80];
  int len = maxLen > 0 && maxLen < 64 ? maxLen : 63;
  buffer[0] = 0;
  GetWindowTextA(hWnd, buffer, len + 1);
  // An empty field counts as one whole unit here, so with 2 decimals it yields 100, whereas the
  // base class reads it as 0.
  if (!buffer[0])
    sprintf(buffer, "1%c0", separator);
  char* sep = strchr(buffer, separator);
  if (!sep) {
    // Text without a separator gets one, plus a zero. At most 63 characters were read, so the
    // 80-byte buffer has room for this and for the padding.
    sep = buffer + strlen(buffer);
    sep[0] = separator;
    sep[1] = '0';
    sep[2] = 0;
  }
  // Join the whole digits with at most decimals fractional digits, padded
  // with zeros to exactly that many.
  char* frac = sep + 1;
  int fracLen = (int)strlen(frac);
  if (fracLen > decimals)
    fracLen = decimals;
  // Source and target overlap by all but one character, so memcpy would not do.
  memmove(sep, frac, fracLen);
  for (int i = fracLen; i < decimals; i++)
    sep[i] = '0';
  sep[decimals] = 0;
  // Base 10 is given explicitly because joined text can begin with zeros: "0.05" becomes "005",
  // and "-0.05" becomes "-005", which reads as -5.
  return strtol(buffer, 0, 10);
}

// --- TSpinBut ---

TSpinBut::TSpinBut(TDialog* dialog, TSpinEdit* spinEdit, int id, TSpinData* spinData)
    : TControl(kSpinClass, dialog, id, 0) {
  Init(spinEdit, spinData);
}

TSpinBut::TSpinBut(TWin* parent, TSpinEdit* spinEdit, int id, TSpinData* spinData)
    : TControl(kSpinClass, parent, id, 0) {
  Init(spinEdit, spinData);
}

void TSpinBut::Init(TSpinEdit* spinEdit, TSpinData* spinData) {
  LoadArrow(upArrow, kUpArrowId);
  LoadArrow(downArrow, kDownArrowId);
  edit = spinEdit;
  data = spinData;
  pressed = PressedNone;
  limit = 0;
  // Without a window there is no size yet; TSpinEdit::SetDataLink fills it in after Create.
  halfHeight = hWnd ? ClientRect().Height() / 2 : 0;
  timerId = 0;
  captured = 0;
  inside = 0;
  enabled = hWnd ? (IsWindowEnabled(hWnd) ? 1 : 0) : 1;
  // A window of our own, when the template has none: the class as
  // Register makes it, right beside the edit and as high as it.
  wca.wc.style = 0;
  wca.wc.hbrBackground = 0;
  if (!hWnd && edit && edit->Handle() && wca.parent) {
    RECT r;
    GetWindowRect(edit->Handle(), &r);
    MapWindowPoints(0, wca.parent, (POINT*)&r, 2);
    int height = r.bottom - r.top;
    wca.x = r.right;
    wca.y = r.top;
    // Two thirds of the height, but at least 12 pixels: an edit 21 high gets a button 14 wide, one
    // 15 high gets 12 instead of 10.
    wca.cx = height * 2 / 3 > 12 ? height * 2 / 3 : 12;
    wca.cy = height;
  }
}

TSpinBut::~TSpinBut() {
  // The edit is detached only if it points at this very button, so a button that was never stored
  // in the edit leaves it unchanged.
  if (edit && edit->spinBut == this)
    edit->spinBut = 0;
}

int TSpinBut::Register() {
  TApp* app = TApp::GetApp();
  return Register(app ? app->Handle() : GetModuleHandleA(0));
}

int TSpinBut::Register(HINSTANCE instance) {
  return RegisterPxWinClass(instance, kSpinClass, 0, 0, (HCURSOR)1, 0, 0, 0, 0, 0) != 0;
}

// Works out which arrows are blocked for the given number and returns that number unchanged. If
// min equals max, a matching value is at both ends and blocks both. A circular edit has no ends,
// so its limit is not touched. Reaching an end also clears pressed, which stops a held arrow from
// stepping further.
long TSpinBut::Changed(long value, int repaint) {
  if (data && !(edit && edit->Circular())) {
    if (data->GreaterMax(value)) {
      limit = data->LessMin(value) ? LimitBoth : LimitUp;
      pressed = PressedNone;
    } else if (data->LessMin(value)) {
      limit = LimitDown;
      pressed = PressedNone;
    } else {
      // Leaving an end forces a repaint, because the arrow that was greyed has to become active
      // again.
      if (limit)
        repaint = 1;
      limit = 0;
    }
  }
  if (repaint && hWnd)
    InvalidateRect(hWnd, 0, TRUE);
  return value;
}

// Does nothing at the upper end or after the edit is gone. The edit computes and shows the number,
// and Changed then updates the limits from it.
void TSpinBut::OneUp(int focus) {
  if ((limit & LimitUp) || !edit)
    return;
  Changed(edit->IncValue(), 0);
  edit->SetSelFocus(focus);
}

void TSpinBut::OneDown(int focus) {
  if ((limit & LimitDown) || !edit)
    return;
  Changed(edit->DecValue(), 0);
  edit->SetSelFocus(focus);
}

// Jumps straight to the upper bound. Unlike OneUp it does not test limit, as setting the bound
// again does no harm.
void TSpinBut::MaxUp(int focus) {
  if (!edit)
    return;
  Changed(edit->MaxValue(), 0);
  edit->SetSelFocus(focus);
}

void TSpinBut::MaxDown(int focus) {
  if (!edit)
    return;
  Changed(edit->MinValue(), 0);
  edit->SetSelFocus(focus);
}

// A blocked half counts as no part, so it can be neither pressed nor repeated. The boundary row
// itself belongs to the lower half.
int TSpinBut::PartAt(TPoint p) const {
  TRect client = ClientRect();
  if (!client.Contains(p))
    return PressedNone;
  if (p.y < halfHeight)
    return (limit & LimitUp) ? PressedNone : PressedUp;
  return (limit & LimitDown) ? PressedNone : PressedDown;
}

void TSpinBut::Step() {
  if (pressed == PressedUp)
    OneUp(1);
  else if (pressed == PressedDown)
    OneDown(1);
}

void TSpinBut::EndCapture() {
  // Cleared first: releasing the capture reports the change back to us.
  captured = 0;
  inside = 0;
  // When another window has taken the capture it is no longer ours to release, so this is checked
  // first.
  if (GetCapture() == hWnd)
    TMouse::Release();
  if (timerId)
    KillTimer(timerId);
  timerId = 0;
  pressed = PressedNone;
  InvalidateRect(hWnd, 0, TRUE);
}

int TSpinBut::Mouse(unsigned message, TPoint p, unsigned) {
  switch (message) {
    case WM_LBUTTONDOWN:
      // A second press during a capture is ignored, and so is any press while both arrows are
      // blocked.
      if (captured || limit == LimitBoth)
        return 1;
      TMouse::Capture(this);
      captured = 1;
      inside = 1;
      pressed = PartAt(p);
      InvalidateRect(hWnd, 0, TRUE);
      // Paints the pressed arrow at once, before the step changes the number and moves the focus
      // to the edit.
      UpdateWindow(hWnd);
      Step();
      timerId = kRepeatFirst;
      SetTimer(kRepeatFirst, kFirstDelay);
      return 1;
    case WM_MOUSEMOVE: {
      if (!captured)
        return 0;
      inside = ClientRect().Contains(p) ? 1 : 0;
      // The part is worked out again on each move, so dragging to the other arrow reverses the
      // direction and dragging out of the button pauses the repeat without ending it.
      int part = PartAt(p);
      if (part != pressed) {
        pressed = part;
        InvalidateRect(hWnd, 0, TRUE);
      }
      return 1;
    }
    case WM_LBUTTONUP:
      if (!captured)
        return 0;
      EndCapture();
      return 1;
    case WM_RBUTTONDOWN:
      if (captured || !ClientRect().Contains(p))
        return 0;
      // The right button jumps to the end of the range: the upper half to the maximum, the lower
      // half to the minimum.
      if (p.y < halfHeight)
        MaxUp(1);
      else
        MaxDown(1);
      return 1;
  }
  return 0;
}

// Repeats the step while the mouse button is held over the control. The first tick replaces the
// long delay with the short one, and timerId follows so that EndCapture stops the right timer.
int TSpinBut::Timer(int id) {
  if (!captured)
    return 1;
  if (inside)
    Step();
  if (id == kRepeatFirst) {
    KillTimer(kRepeatFirst);
    timerId = kRepeatNext;
    SetTimer(kRepeatNext, kRepeatDelay);
  }
  return 1;
}

int TSpinBut::Other(TMsg& msg) {
  // Losing the capture to another window ends the repeat just as letting go of the button does.
  // EndCapture clears captured first, so its own release does not come through here again.
  if (msg.message == WM_CAPTURECHANGED && captured) {
    EndCapture();
    return 1;
  }
  return 0;
}

int TSpinBut::Enabled(int enable) {
  enabled = enable ? 1 : 0;
  InvalidateRect(hWnd, 0, TRUE);
  return 0;
}

int TSpinBut::Sized(TRect& rect, unsigned) {
  halfHeight = rect.Height() / 2;
  return 0;
}

int TSpinBut::Paint() {
  TPaintDC dc(this);
  dc.BkColor(GetSysColor(COLOR_BTNFACE));
  TButtonPens pens;
  TPen& frame = pens.frame;
  TPen& highlight = pens.highlight;
  TPen& face = pens.face;
  TPen& shadow = pens.shadow;

  TRect client = ClientRect();
  int h = halfHeight;
  // Centres an area 10 pixels wide and 6 high in each half: a width of 20 gives x0 = 5, and a half
  // height of 12 gives y0 = 3.
  int x0 = (client.right - client.left - 10) >> 1;
  int y0 = (h - 6) >> 1;
  client.right -= 1;

  struct Half {
    TRect rect;
    int part;
    int limitBit;
    TBitMap* arrow;
    int arrowY;
  } halves[2] = {
      {TRect(client.left, client.top, client.right, h), PressedUp, LimitUp, &upArrow, y0},
      {TRect(client.left, h, client.right, client.bottom - 1), PressedDown, LimitDown, &downArrow,
       h + y0},
  };
  for (Half& half : halves) {
    // An arrow looks active only if the control is enabled and its direction is not blocked;
    // otherwise it is drawn in the shadow colour and never pressed.
    int active = enabled && !(limit & half.limitBit);
    int down = active && pressed == half.part;
    TRect r = half.rect;
    if (down)
      dc.FramePass(r, frame, highlight);
    else
      dc.FramePass(r, highlight, frame);
    --r;
    if (down)
      dc.FramePass(r, shadow, face);
    else
      dc.FramePass(r, face, shadow);
    // The inside, so that a moved arrow leaves nothing behind.
    TRect inner(r.left + 1, r.top + 1, r.right, r.bottom);
    if (!inner.IsEmpty()) {
      TBrush faceBrush(GetSysColor(COLOR_BTNFACE));
      dc.Fill(inner, faceBrush);
    }
    dc.TextColor(GetSysColor(active ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
    int p = down ? 1 : 0;
    dc.DrawBitMap(x0 + p, half.arrowY + p, *half.arrow, SRCCOPY, 0, 0);
  }
  dc.Select((TPen*)0);
  return 1;
}
