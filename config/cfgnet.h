// The directory-server page: LDAP servers, central channel directories and
// resource-manager servers of the user and of the machine, and the dialogs
// that make and change them.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "cfgpage.h"
#include "pxdlg.h"
#include "pxlview.h"

struct RepositoryItem {
  enum { Ldap = 0, Directory = 1, ResourceManager = 2 };
  enum { MadeHere = 0, UserList = 1, MachineList = 2 };
  int kind;
  std::string name;
  std::string port;
  std::string searchBase;
  int scope;

  // From the module's entry (server, port, search base), by the port.
  static RepositoryItem FromEntry(const char* server, const char* port, const char* searchBase, int scope);
  // The port and search base the module keeps for the entry.
  std::string StoredPort() const;
  std::string StoredSearchBase() const;
};

class TRepositoryList : public TPxListView {
 public:
  enum { NameColumn = 0, PortColumn = 1, BaseColumn = 2 };
  TRepositoryList(TWin* parent, int id);
  ~TRepositoryList() override;

  // Columns and icons, once the control is bound.
  void Prepare();
  int Compare(long lParam1, long lParam2, int column) override;
  int Add(RepositoryItem* item);
  void Update(int index);
  RepositoryItem* ItemAt(int index) const;
  int Count() const;
  int Selected() const;
  void SizeColumns();
  // A click on the "Name" header: ascending first, then reversed.
  void NameClicked(NMLISTVIEW* info);

 private:
  TImageList* images;
  int sorted;
};

// "Directory server definition": name, port and search base.
class TAddServerDlg : public TModalDlg {
 public:
  TAddServerDlg(TWin* parent, RepositoryItem& item);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

 private:
  void UpdateOk();
  RepositoryItem& item;
};

// An entry of one field: the field must hold text for OK.
class TOneFieldDlg : public TModalDlg {
 public:
  TOneFieldDlg(const char* templ, TWin* parent, RepositoryItem& item, int fieldId, int okId);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

 protected:
  void UpdateOk();
  RepositoryItem& item;
  int fieldId, okId;
};

// "Directory definition": a directory path, or one picked.
class TAddDirDlg : public TOneFieldDlg {
 public:
  TAddDirDlg(TWin* parent, RepositoryItem& item);
  int Command(int id, unsigned notifyCode) override;
};

// "Resource Manager ProgID".
class TAddRMProgIDDlg : public TOneFieldDlg {
 public:
  TAddRMProgIDDlg(TWin* parent, RepositoryItem& item);
};

class TNetworkDlg : public TCfgPage {
 public:
  explicit TNetworkDlg(TConfigDlg* owner);
  ~TNetworkDlg() override;

  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int Apply() override;

  TRepositoryList* List() const { return list; }
  // Whether the user may change or delete the entry.
  int MayChange(const RepositoryItem& item) const;

 private:
  void Load();
  void AddEntry(int kind);
  void ModifySelected();
  void DeleteSelected();
  void UpdateButtons();
  // Runs the dialog of the item's kind; 1 on OK.
  int RunDialog(RepositoryItem& item);

  TRepositoryList* list;
  std::vector<std::unique_ptr<RepositoryItem>> items;
};
