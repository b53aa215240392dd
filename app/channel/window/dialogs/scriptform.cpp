// The run-time script form: its in-memory dialog template, the elements a
// script adds and the modal run with the channel lists.
#include "scriptform.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "channelhost.h"
#include "chanrec.h"
#include "pxctrl.h"

namespace {

const DWORD kFormStyle = 0x90C800C4;  // popup, visible, caption, system menu, modal frame, font, 3D
const DWORD kTextStyle = 0x50020000;
const DWORD kEditStyle = 0x50810080;
const DWORD kSpinStyle = 0x50000000;
const DWORD kListStyle = 0x50210003;
const DWORD kCheckStyle = 0x50010003;
const DWORD kOkStyle = 0x50010301;
const DWORD kCancelStyle = 0x50010300;
const char kFontName[] = "MS Sans Serif";

// Wide characters of a text with its terminating zero.
int WideLength(const char* text) {
  // The length -1 makes the count include the terminating zero, so "OK" gives 3. Null counts as an
  // empty text, and a failed conversion still counts one character.
  int n = MultiByteToWideChar(CP_ACP, 0, text ? text : "", -1, nullptr, 0);
  return n > 0 ? n : 1;
}

int Align4(int n) { return (n + 3) & ~3; }

// Offsets of the header's fields.
enum { AtCount = 8, AtX = 10, AtY = 12, AtWidth = 14, AtHeight = 16, HeaderFixed = 18 };

}  // namespace

// Writes the template header and leaves used at the place where the first item goes. The buffer
// keeps its address for the form's whole life, so memTemplate stays valid while the Add methods
// append behind it. Add the elements first and call RunForm last, because RunForm places its
// buttons below whatever is there.
TScriptForm::TScriptForm(TWin* parent, TChannelHost* channelHost, int number, const char* title)
    : TModalDlg((const char*)nullptr, parent), host(channelHost), channel(number), buffer(new BYTE[TemplateSize]),
      used(0), nextId(FirstControlId), transferCount(0), spinCount(0), listCount(0) {
  memset(buffer, 0, TemplateSize);
  memset(transfers, 0, sizeof transfers);
  memset(spins, 0, sizeof spins);
  memset(lists, 0, sizeof lists);
  // Room for the worst case: 2047 title characters, " #", an 11-character number and the zero make
  // 2061 of 2064 bytes.
  char caption[2048 + 16];
  snprintf(caption, sizeof caption, "%.2047s #%d", title ? title : "", number);
  DWORD exStyle = 0;
  memcpy(buffer, &kFormStyle, 4);
  memcpy(buffer + 4, &exStyle, 4);
  short position[2] = {50, 50};
  memcpy(buffer + AtX, position, 4);
  // The skipped bytes are two zero words left by the memset; the title must follow them directly.
  used = HeaderFixed + 4;  // no menu, the default class
  AppendText(caption);
  // The font bit in kFormStyle obliges the template to carry a point size and a font name right
  // after the title.
  WORD points = 8;
  memcpy(buffer + used, &points, 2);
  used += 2;
  AppendText(kFontName);
  memTemplate = (const DLGTEMPLATE*)buffer;
}

// A window still open is closed first, since its controls work with the spin records freed below.
TScriptForm::~TScriptForm() {
  if (hWnd && IsWindow(hWnd)) SendMessageA(hWnd, WM_CLOSE, 0, 0);
  for (int i = 0; i < spinCount; ++i) delete spins[i];
  delete[] buffer;
}

// Writes at used without checking the bound; AddItem checks the room beforehand, and the
// constructor's texts are short enough.
int TScriptForm::AppendText(const char* text) {
  int n = WideLength(text);
  MultiByteToWideChar(CP_ACP, 0, text ? text : "", -1, (WCHAR*)(buffer + used), n);
  used += n * 2;
  return n * 2;
}

int TScriptForm::ItemCount() const { return *(const WORD*)(buffer + AtCount); }
int TScriptForm::Width() const { return *(const short*)(buffer + AtWidth); }
int TScriptForm::Height() const { return *(const short*)(buffer + AtHeight); }

// With used at 30, "STATIC" with the text "Hi" takes 2 bytes of padding, 18 fixed, 14 and 6 for
// the texts and 2 for the empty creation data: 42.
int TScriptForm::ItemBytes(const char* className, const char* text) const {
  return Align4(used) - used + HeaderFixed + WideLength(className) * 2 + WideLength(text) * 2 + 2;
}

int TScriptForm::HasRoom(const char* className, const char* text, int more) const {
  // The bound of the template's use, and the element itself must fit with
  // room left for OK and Cancel: a single long text would otherwise run
  // past the buffer.
  if (used > TemplateLimit) return 0;
  // The 3 is the worst padding. One button comes to 3 + 18 + 14 + 14 + 2 = 51 bytes, so 102 stay
  // reserved for the pair.
  const int button = 3 + HeaderFixed + WideLength("BUTTON") * 2 + WideLength("Cancel") * 2 + 2;
  return used + ItemBytes(className, text) + more + 2 * button <= TemplateSize;
}

int TScriptForm::AddItem(DWORD style, int x, int y, int cx, int cy, int id, const char* className,
                         const char* text, int countedHeight) {
  // Checked here as well because RunForm calls AddItem without HasRoom.
  if (used + ItemBytes(className, text) > TemplateSize) return 0;
  // Windows expects each item of a dialog template on a 4-byte boundary.
  used = Align4(used);
  DLGITEMTEMPLATE item = {};
  item.style = style;
  item.x = (short)x;
  item.y = (short)y;
  item.cx = (short)cx;
  item.cy = (short)cy;
  item.id = (WORD)id;
  // The fixed part of an item is 18 bytes, the same size as the header's, so one constant serves
  // both.
  memcpy(buffer + used, &item, HeaderFixed);
  used += HeaderFixed;
  AppendText(className);
  AppendText(text);
  used += 2;  // no creation data
  ++*(WORD*)(buffer + AtCount);
  // The form grows to enclose the item plus a margin of 8. countedHeight stands in for cy because
  // a combo box's cy includes its dropped list: a channel list at y 20 gives a height of 20 + 14 +
  // 8 = 42, not 128.
  short width = (short)(x + cx + 8), height = (short)(y + countedHeight + 8);
  if (width > Width()) memcpy(buffer + AtWidth, &width, 2);
  if (height > Height()) memcpy(buffer + AtHeight, &height, 2);
  return 1;
}

// The label sits 2 units below the row's top: in row 3 it starts at 14, while a field of that row
// starts at 12.
int TScriptForm::AddText(const TFormElement* e) {
  if (!e || !e->data) return 0;
  const char* text = (const char*)e->data;
  if (!HasRoom("STATIC", text)) return 0;
  int cy = (int)(4 * e->height);
  return AddItem(kTextStyle, (int)(4 * e->column), (int)(4 * e->row + 2), (int)(4 * e->width), cy, 0xFFFF,
                 "STATIC", text, cy);
}

int TScriptForm::AddEdit(const TFormElement* e) {
  if (!e || !e->data || transferCount >= MaxTransfers || !HasRoom("EDIT", "")) return 0;
  int id = nextId;
  if (!AddItem(kEditStyle, (int)(4 * e->column), (int)(4 * e->row), (int)(4 * e->width), 12, id, "EDIT", "", 12))
    return 0;
  ++nextId;
  // arg3 is the most characters the buffer takes; it holds one more for
  // the terminating zero.
  transfers[transferCount++] = {id, e->data, (int)e->arg3, &TEdit::New, nullptr};
  return 1;
}

int TScriptForm::AddSpin(const TFormElement* e) {
  if (!e || !e->data || transferCount >= MaxTransfers) return 0;
  // Both items must fit: the button follows the edit.
  int button = 3 + HeaderFixed + WideLength("PxSpinButton") * 2 + 2 + 2;
  if (!HasRoom("EDIT", "", button)) return 0;
  int id = nextId;
  int x = (int)(4 * e->column), y = (int)(4 * e->row), w = (int)(4 * e->width);
  // With a width of 40 units the edit takes 26, a gap of 4 follows and the button fills the last
  // 10. The results need no check, as HasRoom covered both items.
  AddItem(kEditStyle, x, y, w - 14, 12, id, "EDIT", "", 12);
  AddItem(kSpinStyle, x + w - 10, y, 10, 13, id + 1, "PxSpinButton", "", 13);
  nextId += 2;
  // The form owns this record and deletes it in the destructor. spins cannot overflow, because
  // spinCount never exceeds transferCount.
  TSpinData* range = new TSpinData((long*)e->data, e->arg1, e->arg2, e->arg3);
  spins[spinCount++] = range;
  transfers[transferCount++] = {id, range, 11, &TSpinEdit::New, nullptr};
  return 1;
}

int TScriptForm::AddChannelList(const TFormElement* e) {
  if (!e || !e->data || listCount >= MaxChannelLists || !HasRoom("COMBOBOX", "")) return 0;
  int id = nextId;
  if (!AddItem(kListStyle, (int)(4 * e->column), (int)(4 * e->row), (int)(4 * e->width + 1), 100, id, "COMBOBOX",
               "", 14))
    return 0;
  ++nextId;
  // Channel lists stay out of the transfer map; FillChannelLists and Ok move their values instead.
  lists[listCount++] = {(long*)e->data, id};
  return 1;
}

int TScriptForm::AddCheckBox(const TFormElement* e) {
  if (!e || !e->data || transferCount >= MaxTransfers) return 0;
  const char* text = e->text ? e->text : "";
  if (!HasRoom("BUTTON", text)) return 0;
  int id = nextId;
  if (!AddItem(kCheckStyle, (int)(4 * e->column), (int)(4 * e->row), (int)(4 * e->width), 12, id, "BUTTON", text,
               12))
    return 0;
  ++nextId;
  transfers[transferCount++] = {id, e->data, 1, &TButton::New, nullptr};
  return 1;
}

// Call it once per form, since each call appends another pair of buttons. At the minimum width of
// 113, OK spans 8 to 52 and Cancel 60 to 104.
int TScriptForm::RunForm() {
  int oldHeight = Height();
  short width = (short)(Width() < MinWidth ? MinWidth : Width());
  memcpy(buffer + AtWidth, &width, 2);
  AddItem(kOkStyle, width - 105, oldHeight, 44, 14, IDOK, "BUTTON", "OK", 14);
  AddItem(kCancelStyle, width - 53, oldHeight, 44, 14, IDCANCEL, "BUTTON", "Cancel", 14);
  short height = (short)(oldHeight + 22);
  memcpy(buffer + AtHeight, &height, 2);
  // No count goes along with the map. transfers has one entry more than MaxTransfers, so a zeroed
  // entry follows the last one used.
  ctrlMap = transfers;
  TSpinBut::Register();
  return Run(HelpId);
}

void TScriptForm::FillChannelLists() {
  for (int i = 0; i < listCount; ++i) {
    HWND list = GetDlgItem(hWnd, lists[i].id);
    int entries = 0;
    std::vector<std::pair<int, std::string>> channels;
    if (host) host->ChannelNames(channels);
    for (const auto& other : channels) {
      unsigned n = (unsigned)other.first;
      if ((int)n == channel) continue;
      char line[QV_CHANNEL_TEXT_SIZE + 8 + 16];
      snprintf(line, sizeof line, "#%u %s", n, other.second.c_str());
      int at = (int)SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)line);
      // The item data carries the channel number, so Ok need not parse the line's text.
      SendMessageA(list, CB_SETITEMDATA, at, (LPARAM)n);
      if ((long)n == *lists[i].value) SendMessageA(list, CB_SETCURSEL, at, 0);
      ++entries;
    }
    // Without a host or another channel the list is disabled, and Ok then stores 0.
    if (!entries) EnableWindow(list, FALSE);
  }
}

int TScriptForm::InitDlg(int focusId) {
  FillChannelLists();
  return TModalDlg::InitDlg(focusId);
}

// The script's channel numbers are written here and nowhere else in the form, 0 standing for no
// selection.
int TScriptForm::Ok() {
  for (int i = 0; i < listCount; ++i) {
    HWND list = GetDlgItem(hWnd, lists[i].id);
    int at = (int)SendMessageA(list, CB_GETCURSEL, 0, 0);
    *lists[i].value = at == CB_ERR ? 0 : (long)SendMessageA(list, CB_GETITEMDATA, at, 0);
  }
  return TModalDlg::Ok();
}
