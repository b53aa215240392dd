// The message window's items and the operations on them.
#include "msgwin.h"

#include <stdio.h>
#include <string.h>

#include "propaccess.h"
#include "viewwin.h"

TMsgWin* MessageWindow = nullptr;

void LoadMsgWinOptions(MsgWinOptions& options) {
  memset(&options, 0, sizeof options);
  options.shownKinds = 63;
  options.attributes = 14;
  options.windowState = -1;
  TPropPlace::Desktop().Read(GUID_QV_MSGWIN_OPTIONS, 0, &options, sizeof options);
}

TMsgWin::TMsgWin(TMdiFrame* frame) : TMdiWin(frame, "QvMsgWin", "Message"), currentChannel(0) {
  kind = KindMessage;
  memset(&options, 0, sizeof options);
  ReloadOptions();
  MessageWindow = this;
}

TMsgWin::~TMsgWin() {
  if (MessageWindow == this) MessageWindow = nullptr;
}

int TMsgWin::CreateView() {
  TViewWin* list = new TViewWin(this);
  TWin::wca.parent = hWnd;
  if (!list->Create()) {
    delete list;
    return 0;
  }
  view = list;
  ShowItems();
  return 1;
}

int TMsgWin::PopupMenuSelected(HMENU) { return 0; }

void TMsgWin::AddItem(const TMsgItem& item) {
  items.push_back(item);
  if (item.channel > 0) currentChannel = item.channel;
  ShowItems();
}

void TMsgWin::Clear() {
  items.clear();
  ShowItems();
}

void TMsgWin::ShiftOutputLines(int channel, int count) {
  if (channel <= 0 || count <= 0) return;
  for (TMsgItem& item : items) {
    if (item.channel != channel || item.outputLine < 0) continue;
    item.outputLine -= count;
    if (item.outputLine < 0) item.outputLine = -1;
  }
}

void TMsgWin::DetachChannel(int channel, int flag) {
  if (flag || channel <= 0) return;
  for (TMsgItem& item : items)
    if (item.channel == channel) item.channel = -channel;
  if (currentChannel == channel) currentChannel = 0;
}

void TMsgWin::ReloadOptions() {
  MsgWinOptions record;
  LoadMsgWinOptions(record);
  SetOptions(record);
}

void TMsgWin::SetOptions(const MsgWinOptions& record) {
  options = record;
  // Transmissions and user messages are always shown.
  options.shownKinds |= 16 | 32;
  ShowItems();
}

void TMsgWin::RepaintTree() {
  if (view && view->Handle()) view->Invalidate();
}

void TMsgWin::ShowItems() {
  if (!view) return;
  view->ClearDocument(0);
  int line = 0;
  for (const TMsgItem& item : items) {
    if (!(item.kind & options.shownKinds)) continue;
    char text[2100];
    if (item.channel && (options.attributes & 1))
      snprintf(text, sizeof text, "#%d %s", item.channel < 0 ? -item.channel : item.channel, item.text.c_str());
    else
      snprintf(text, sizeof text, "%s", item.text.c_str());
    if (line++ == 0)
      view->GetDocument()->SetLine(0, text);
    else
      view->AppendLine(text);
  }
  view->RelayoutWindow();
  RepaintTree();
}
