// The phone book in the program: the sheet of its four lists on the active
// channel, the dialogs that edit the lists, and the separate phone-book
// file of "/P" that "/E" writes back at exit.
#pragma once

#include <string>
#include <vector>

#include "enterfield.h"
#include "phonebook.h"
#include "phonelists.h"
#include "pxsheet.h"
#include "pxxlist.h"

class TQuiskWin;
class TIOWin;

// The phone book's property list: the separate one of "/P", else the
// desktop list.
TPropList* PhoneBookProps();

// A line of a phone-book list.
class TPhoneItem : public TListItem {
 public:
  TPhoneItem(int which, const TPhoneEntry& entry, int showNumber = 0);
  void Draw(TDC& dc, TRect& rect, int selected) override;
  int IsValid() const override { return 1; }
  // What the line shows: a number entry its name (after its number when
  // the number is shown), a macro its name, a command its name or else
  // its command.
  std::string Label() const;
  int which;
  TPhoneEntry entry;
  int showNumber;
};
class TNumberItem : public TPhoneItem {
 public:
  explicit TNumberItem(const TPhoneEntry& entry, int showNumber = 1) : TPhoneItem(PhoneNumbers, entry, showNumber) {}
};
class TMacroItem : public TPhoneItem {
 public:
  TMacroItem(int which, const TPhoneEntry& entry) : TPhoneItem(which, entry) {}
};
class TCmdItem : public TPhoneItem {
 public:
  explicit TCmdItem(const TPhoneEntry& entry) : TPhoneItem(PhoneCommands, entry) {}
};
TPhoneItem* NewPhoneItem(int which, const TPhoneEntry& entry, int showNumber);

// The editing dialog of one list: its entries and one empty line for a
// new entry; OK writes the list back.
class TModifyListDlg : public TModalDlg, public TEnterTaker {
 public:
  struct TIds {
    const char* templ;
    const char* title;
    int help;
    int list, text, name, add, remove, separator, browse, autoConnect, areaCode;
    int textMax;
  };
  TModifyListDlg(TWin* parent, int which, int select, TPropList* props);
  ~TModifyListDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Ok() override;
  TXListBox* List() const;
  TPhoneItem* Selected() const;
  // The entries before the empty last line.
  std::vector<TPhoneEntry> Entries() const;
  void Add(const TPhoneEntry& entry);
  void Browse();
  // Enter in a field: the first moves on to the second, the second to the
  // list's next line.
  void EnterIn(int id) override;
  static const TIds& IdsOf(int which);

 protected:
  void Load(int index);
  class TData;
  int which;
  const TIds& ids;
  TPropList* props;
  TData* data;
  TControlMap map[4];
  int loading = 0;
};
class TModifyDialDlg : public TModifyListDlg {
 public:
  TModifyDialDlg(TWin* parent, int select, TPropList* props) : TModifyListDlg(parent, PhoneNumbers, select, props) {}
};
class TModifyMacDlg : public TModifyListDlg {
 public:
  TModifyMacDlg(TWin* parent, int listB, int select, TPropList* props)
      : TModifyListDlg(parent, listB ? PhoneMacrosB : PhoneMacrosA, select, props) {}
};
class TModifyCmdDlg : public TModifyListDlg {
 public:
  TModifyCmdDlg(TWin* parent, int select, TPropList* props) : TModifyListDlg(parent, PhoneCommands, select, props) {}
};

// The sheet "Tellarc - Phone book" on the active channel window.
class TPhBkDlg : public TSheetDlg {
 public:
  enum { IdSheet = 1296, IdModify = 1297, IdDial = 1304, IdHangUp = 1305, IdRun = 1307, IdSend = 1309 };
  TPhBkDlg(TWin* parent, TQuiskWin* frame, int page, int readOnly);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  void NotifyClose() override;

  // The page's list, its entries and the selection.
  std::vector<TPhoneEntry>& Entries(int page) { return lists[page]; }
  int Selection(int page) const;
  void Select(int page, int index);
  // Loads the page's list from the phone book.
  void Reload(int page);
  // The action buttons' states and the default button.
  void UpdateButtons();
  // The choice an action button ended the sheet with.
  int action = 0;
  std::string choice;
  int autoConnect = 0;
  std::string numberField;

  TQuiskWin* frame;
  TIOWin* channel;
  int readOnly;
  static int lastPage;

 private:
  HWND PageItem(int page, int id) const;
  void EndWith(int id);
  std::vector<TPhoneEntry> lists[4];
  int firstPage;
};

// The phone book the frame reaches: the sheet, its actions, and the
// separate file of "/P".
class TFramePhoneBook : public TPhoneBook {
 public:
  void Bind(TQuiskWin* frame) { this->frame = frame; }
  void StartUp(int mode) override { this->mode = mode; }
  void Close(int mode) override;
  int Show(int page) override;
  // What an action button asks, on the sheet's channel.
  void Act(TPhBkDlg& sheet);

 private:
  TQuiskWin* frame = nullptr;
  int mode = 0;
};
