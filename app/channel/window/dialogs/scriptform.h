// The run-time script form: a small dialog that a script lays out element by
// element (texts, text fields, spin fields, check boxes, channel lists) in
// an in-memory template and runs modally with OK and Cancel.
#pragma once

#include <windows.h>

#include <stddef.h>

#include "pxdlg.h"
#include "pxedit.h"

class TChannelHost;

// The element record a script hands over: 32-bit fields in this order.
// column, row and width count in units of 4 dialog units. What data and
// the three arguments hold depends on the element:
//   text       data the text (height: rows of 4 units)
//   edit       data the text buffer, arg3 its most characters (the
//              buffer holds arg3 + 1 bytes)
//   spin       data the 32-bit value, arg1 minimum, arg2 maximum, arg3 step
//   channels   data the 32-bit channel number
//   check box  data the 32-bit check state, text its label
struct TFormElement {
  long column;
  long row;
  long width;
  long height;
  void* data;
  long arg1;
  long arg2;
  long arg3;
  const char* text;
};
static_assert(sizeof(TFormElement) == 36, "script form element record");
static_assert(offsetof(TFormElement, data) == 16 && offsetof(TFormElement, arg3) == 28 &&
                  offsetof(TFormElement, text) == 32,
              "script form element offsets");

class TScriptForm : public TModalDlg {
 public:
  enum { TemplateSize = 10000, TemplateLimit = 8999, MaxTransfers = 50, MaxChannelLists = 16 };
  enum { FirstControlId = 8960, MinWidth = 113, HelpId = 4026 };

  // title: at most 2047 characters; " #channel" is added. The host names
  // the other channels for the channel lists.
  TScriptForm(TWin* parent, TChannelHost* host, int channel, const char* title);
  ~TScriptForm() override;

  // Each gives 1 when the element was added, 0 when it was refused (no
  // data, or the form is full).
  int AddText(const TFormElement* e);
  int AddEdit(const TFormElement* e);
  int AddSpin(const TFormElement* e);
  int AddChannelList(const TFormElement* e);
  int AddCheckBox(const TFormElement* e);
  // Adds OK and Cancel and runs the form; IDOK or IDCANCEL.
  int RunForm();

  int InitDlg(int focusId) override;
  int Ok() override;

  // The template as built so far: items, size in dialog units, bytes used.
  int ItemCount() const;
  int Width() const;
  int Height() const;
  int BytesUsed() const { return used; }
  int TransferCount() const { return transferCount; }
  int ChannelListCount() const { return listCount; }

 private:
  // Appends an item; 0 when the template has no room for it.
  int AddItem(DWORD style, int x, int y, int cx, int cy, int id, const char* className, const char* text,
              int countedHeight);
  // Bytes the item would take at the current end, padding included.
  int ItemBytes(const char* className, const char* text) const;
  // more: bytes of a second item that comes with this one.
  int HasRoom(const char* className, const char* text, int more = 0) const;
  int AppendText(const char* text);
  void FillChannelLists();

  TChannelHost* host;
  int channel;
  BYTE* buffer;
  int used;
  int nextId;
  TControlMap transfers[MaxTransfers + 1];
  int transferCount;
  TSpinData* spins[MaxTransfers];
  int spinCount;
  struct ChannelList {
    long* value;
    int id;
  } lists[MaxChannelLists];
  int listCount;
};
