// Combo boxes: filling from a source, the data link of the selection and of
// the edit text, the history kept in a desktop record or a property, and
// the sunken frame of the old 3D look.
#include "pxcombo.h"
#include "pxapp.h"
#include "pxdc.h"
#include "pxdesk.h"
#include "pxfill.h"
#include "pxprop.h"

#include <stdlib.h>
#include <string.h>

namespace {

// The right part of a drop-down combo box that holds its button.
const int kButtonWidth = 18;

void SelectAllText(HWND combo) { SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1)); }

// Text of item index in a new buffer (free), null when there is no such
// item or no memory.
char* ItemText(HWND combo, int index) {
  LRESULT len = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
  if (len == CB_ERR || len < 0)
    return 0;
  char* text = (char*)malloc((size_t)len + 1);
  if (!text)
    return 0;
  text[0] = 0;
  LRESULT got = SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)text);
  text[got >= 0 && got <= len ? got : 0] = 0;
  return text;
}

// Length of a history block up to and with its final zero byte.
unsigned long BlockSize(const char* block) {
  if (!block)
    return 0;
  const char* p = block;
  while (*p)
    p += strlen(p) + 1;
  return (unsigned long)(p - block) + 1;
}

}  // namespace

// --- TComboData ---

TComboData::TComboData(int* sel, int max, char* textBuffer)
    : selection(sel), text(textBuffer), maxItems(max) {}

TComboData::~TComboData() {}

int TComboData::FillList(TComboBox* box, int redraw) { return PxFillFromSource(*this, box, redraw); }

int TComboData::FirstItem() { return 0; }
int TComboData::NextItem() { return 0; }

void TComboData::GetItemText(char* buffer, int size) {
  if (buffer && size > 0)
    buffer[0] = 0;
}

unsigned long TComboData::GetItemData() { return 0; }
void TComboData::Selected(char*, unsigned long) {}

// --- THistData ---

void THistData::Init() {
  cursor = 0;
  ownSelection = 0;
  selection = &ownSelection;
  history = 0;
  histSize = 0;
  desktop = 0;
  propList = 0;
  guid = 0;
  recordId = 0;
}

THistData::THistData(char* textBuffer, int max, char* block) : TComboData(0, max, textBuffer) {
  Init();
  history = block;
  histSize = BlockSize(block);
}

THistData::THistData(char* textBuffer, int max, TDeskTop* desk, int id)
    : TComboData(0, max, textBuffer) {
  Init();
  desktop = desk;
  recordId = id;
  GetHist(desk, id);
}

THistData::THistData(char* textBuffer, int max, TPropList* list, GUID* id)
    : TComboData(0, max, textBuffer) {
  Init();
  propList = list;
  guid = id;
  GetHist(list, id);
}

THistData::~THistData() { FreeHist(); }

void THistData::FreeHist() {
  free(history);
  history = 0;
  histSize = 0;
  cursor = 0;
}

void THistData::TakeBlock(const void* value, unsigned long size) {
  FreeHist();
  if (!value || !size)
    return;
  // Two spare zeros: a damaged value still ends within the block.
  char* block = (char*)malloc(size + 2);
  if (!block)
    return;
  memcpy(block, value, size);
  block[size] = 0;
  block[size + 1] = 0;
  history = block;
  histSize = size;
}

void THistData::GetHist(TDeskTop* desk, int id) {
  if (!desk || !id)
    return;
  int size = desk->Get(id, 0, 0);
  if (size <= 0)
    return;
  char* value = (char*)malloc((size_t)size);
  if (!value)
    return;
  int got = desk->Get(id, value, (unsigned)size);
  if (got > 0)
    TakeBlock(value, (unsigned long)got);
  free(value);
}

void THistData::GetHist(TPropList* list, GUID* id) {
  if (!list || !id)
    return;
  unsigned size = list->Get(id, 0, 0, 0);
  if (!size)
    return;
  char* value = (char*)malloc(size);
  if (!value)
    return;
  unsigned got = list->Get(id, 0, value, size);
  if (got)
    TakeBlock(value, got);
  free(value);
}

void THistData::PutHist(TDeskTop* desk, int id) {
  if (!desk || !id || !history)
    return;
  desk->Put(id, history, (unsigned)histSize);
  FreeHist();
}

void THistData::PutHist(TPropList* list, GUID* id) {
  if (!list || !id || !history)
    return;
  list->Set(id, 0, history, (unsigned)histSize);
  FreeHist();
}

void THistData::PutHist() {
  if (desktop)
    PutHist(desktop, recordId);
  else if (propList)
    PutHist(propList, guid);
}

int THistData::FirstItem() {
  cursor = history;
  return history && *history;
}

int THistData::NextItem() {
  // An empty entry ends the block: nothing lies beyond it.
  if (!cursor || !*cursor)
    return 0;
  cursor += strlen(cursor) + 1;
  return *cursor != 0;
}

void THistData::GetItemText(char* buffer, int size) {
  if (!buffer || size <= 0)
    return;
  if (!cursor) {
    buffer[0] = 0;
    return;
  }
  lstrcpynA(buffer, cursor, size);
}

// --- TComboBox ---

TComboBox::TComboBox(TWin* parent, int id, long style)
    : TControl("ComboBox", parent, id, style), data(0), textLink(0), textLimit(0) {}

TComboBox::~TComboBox() {}

TControl* TComboBox::New(TWin* parent, int id) {
  return new TComboBox(parent, id, WS_BORDER | CBS_AUTOHSCROLL | CBS_DROPDOWN);
}

int TComboBox::GetSel(char* text) const {
  if (!text)
    return CB_ERR;
  int index = GetSel();
  if (index < 0) {
    text[0] = 0;
    return CB_ERR;
  }
  return GetSel(index, text);
}

void TComboBox::GetTextSel(int& start, int& end) const {
  unsigned long sel = GetTextSel();
  start = LOWORD(sel);
  end = HIWORD(sel);
}

void TComboBox::SetList(TComboData* source, int maxLen, int redraw) {
  data = source;
  if (!source) {
    // The text buffer belonged to the source that is gone.
    textLink = 0;
    return;
  }
  Clear();
  if (source->FillList(this, redraw))
    SetSel(source->selection ? *source->selection : 0);
  textLink = source->text;
  textLimit = maxLen;
  SetMaxLen(maxLen);
}

void TComboBox::SetDataLink(void* source, int size) { SetList((TComboData*)source, size, 1); }

void TComboBox::SetData() {
  if (data && data->selection)
    SetSel(*data->selection);
  if (textLink)
    SetWindowTextA(hWnd, textLink);
}

int TComboBox::GetData() {
  if (data && data->selection) {
    int old = *data->selection;
    int index = GetSel();
    *data->selection = index;
    TApp* app = TApp::GetApp();
    char own[TApp::PromptBufferSize];
    char* text = app ? app->PromptBuffer() : own;
    text[0] = 0;
    // Entries of a history may be longer than the prompt buffer.
    if (index >= 0) {
      if (char* item = ItemText(hWnd, index)) {
        lstrcpynA(text, item, TApp::PromptBufferSize);
        free(item);
      }
    }
    data->Selected(text, GetItemData(index));
    if ((Style() & 3) != CBS_DROPDOWN)
      return index != old;
  }
  if (!textLink)
    return 0;
  return ReadTextLink(textLink, textLimit, 0);
}

void TComboBox::DropDown() {
  if ((Style() & 3) != CBS_DROPDOWN)
    return;
  int limit = textLimit > 0 && textLimit < MaxDropText ? textLimit : (int)MaxDropText;
  char text[MaxDropText + 1];
  text[0] = 0;
  GetWindowTextA(hWnd, text, limit + 1);
  if (!text[0])
    return;
  int len = (int)strlen(text);
  // Case matters: the system's exact search does not tell b from B.
  int count = Count();
  for (int i = 0; i < count; i++) {
    if (GetSelLen(i) != len)
      continue;
    char item[MaxDropText + 1];
    item[0] = 0;
    GetSel(i, item);
    if (!strcmp(item, text)) {
      Delete(i);
      break;
    }
  }
  Insert(text, 0);
  if (data && data->maxItems > 0) {
    // A history read with more entries than allowed is cut down as well.
    for (int n = Count(); n > data->maxItems; n--)
      Delete(n - 1);
  }
  SetWindowTextA(hWnd, text);
  SelectAllText(hWnd);
}

int TComboBox::Paint() {
  TApp* app = TApp::GetApp();
  TSystem* sys = TSystem::GetSystem();
  if (!app || !app->Use3D() || !sys || sys->NewShell())
    return 0;
  HWND parent = ::GetParent(hWnd);
  if (!parent)
    return 0;
  TWinDC dc(parent);
  TRect frame(hWnd, parent);
  frame.left -= 1;
  frame.top -= 1;
  if ((Style() & 3) == CBS_DROPDOWN) {
    COMBOBOXINFO info;
    info.cbSize = sizeof info;
    HWND edit = GetComboBoxInfo(hWnd, &info) ? info.hwndItem : FindWindowExA(hWnd, 0, "Edit", 0);
    if (edit) {
      TRect field(edit, parent);
      field.left -= 1;
      field.top -= 1;
      field.right += 1;
      dc.PaintShadow(field, 1);
    }
    // The box's own frame shows around the button only.
    TRect button(frame.right - kButtonWidth, frame.top, frame.right + 1, frame.bottom + 1);
    dc.IntersectClipRect(button);
  }
  dc.PaintShadow(frame, 1);
  return 0;
}

// --- THistCombo ---

THistCombo::THistCombo(TWin* parent, int id) : TComboBox(parent, id, CBS_DROPDOWN) {}

TControl* THistCombo::New(TWin* parent, int id) { return new THistCombo(parent, id); }

int THistCombo::NotifyCtrl(int notifyId, unsigned code) {
  // An always-notified control hears the other items' commands too.
  if (notifyId != id)
    return 0;
  if (code == CBN_SELCHANGE) {
    int index = GetSel();
    if (index >= 0) {
      if (char* item = ItemText(hWnd, index)) {
        SetWindowTextA(hWnd, item);
        free(item);
        SelectAllText(hWnd);
      }
    }
  } else if (code == CBN_DROPDOWN) {
    DropDown();
  }
  return 0;
}

void THistCombo::NotifyClose() {
  THistData* hist = dynamic_cast<THistData*>(data);
  if (hist) {
    NewHistory();
    hist->PutHist();
  }
  TComboBox::NotifyClose();
}

void THistCombo::NewHistory() {
  THistData* hist = dynamic_cast<THistData*>(data);
  if (!hist)
    return;
  DropDown();
  int count = Count();
  // An empty item would end the block early and hide the ones after it.
  unsigned long size = 1;
  for (int i = 0; i < count; i++) {
    int len = GetSelLen(i);
    if (len > 0)
      size += (unsigned long)len + 1;
  }
  hist->FreeHist();
  if (size == 1)
    return;
  char* block = (char*)malloc(size);
  if (!block)
    return;
  unsigned long pos = 0;
  for (int i = 0; i < count; i++) {
    int len = GetSelLen(i);
    if (len <= 0 || pos + (unsigned long)len + 1 >= size)
      continue;
    int got = GetSel(i, block + pos);
    if (got <= 0 || got > len)
      continue;
    pos += (unsigned long)got + 1;
    block[pos - 1] = 0;
  }
  block[pos] = 0;
  hist->history = block;
  hist->histSize = pos + 1;
  hist->cursor = 0;
}
