// The channel selection sheet "Roredi Dizoder": the "Network" and "My
// Channels" pages under one set of Open, Cancel and Properties buttons, and
// what other parts reach through it (default properties, a channel filled
// from the directory entry at a distinguished name).
#pragma once

#include <windows.h>

#include <stddef.h>

#include "ncint.h"
#include "netpage.h"
#include "pxsheet.h"
#include "tarhistory.h"

class TRepositories;

// The current user's default directory server, as NCSelectChannel reads it
// for each run: three texts, each empty when its key is missing.
struct TNetworkSettings {
  char server[2048];
  char port[2048];
  char searchBase[2048];
  char spare[8200 - 3 * 2048];

  // Read from the kit's Network\Server, Network\Port and Network\SearchBase.
  static void ReadUser(TNetworkSettings& settings);
};
static_assert(sizeof(TNetworkSettings) == 8200, "network settings record");
static_assert(offsetof(TNetworkSettings, searchBase) == 4096, "search base text");

enum {
  NC_TMAN_OK_BUTTON = 2,  // caller flag: the Open button reads "OK"
  NC_TMAN_TITLE = 2048,
  NC_PAGE_KIND_NETWORK = 0,
  NC_PAGE_KIND_LOCAL = 1
};

class TTargetManDlg : public TSheetDlg, public TTarPageHost, public TNetPageHost, public TFavouriteList {
 public:
  TTargetManDlg(TWin* parent, const char* title, unsigned flags, const TNetworkSettings& settings, int pages,
                TSheetMap* map, TChannel* channel, TRepositories* repositories);
  ~TTargetManDlg() override;

  int HelpContext(HELPINFO* info) override;
  int Sized(TRect& rect, unsigned type) override;
  int Command(int id, unsigned notifyCode) override;
  int InitDlg(int focusId) override;

  // The kind of the current page (0 network, 1 local).
  int CurrentKind() const;
  TRepositories* Repositories() const { return repositories; }
  TTarHistoryDlg* LocalPage() const { return localPage; }
  TTarTreeDlg* NetworkPage() const { return networkPage; }

  // A channel opened or made here: a new entry on top of the local list,
  // or the last-used time of the listed one. The new entry's tree item.
  HTREEITEM AddToLocalList(const char* path, const char* name);

  // TTarPageHost
  TChannel* PageChannel() override { return channel; }
  void RegisterLocalPage(TTarHistoryDlg* page) override { localPage = page; }
  void EnableOpenButtons(bool enable) override;
  void ShowPage(int index) override;
  int PageCount() override { return pages; }
  void SheetCommand(int id) override { SendCmd(id); }
  HTREEITEM CreateLocalChannel(const char* folder) override;

  // TNetPageHost
  void RegisterNetworkPage(TTarTreeDlg* page) override { networkPage = page; }
  void SetSelectedNode(TTargetTreeNode* node) override { selectedNode = node; }
  void EnableOpen(bool enable) override;
  void EnableProperties(bool enable) override;
  void ShowProperties() override { Properties(); }
  void OpenSelected() override { PostMessageA(hWnd, WM_COMMAND, IDOK, 0); }
  TFavouriteList* Favourites() override { return localPage ? this : 0; }

  // TFavouriteList
  bool MarkFavourite(const char* path) override;
  bool AddFavourite(const char* path, const char* name, FILETIME time, int freeFlag) override;

 private:
  bool Open();
  void Properties();
  // Whether the channel must be loaded from the selection: the flag, or a
  // selection other than the one Properties loaded.
  bool MustLoad(const char* path, TTargetTreeNode* node) const;
  void Loaded(const char* path, TTargetTreeNode* node);
  bool LoadSelected();
  bool FillFromNode(TTargetTreeNode* node, char* path, unsigned size);
  int ShowChannelProperties();
  // TreeD then, when that went well, the full ListD.
  bool SaveStateFiles();
  bool SaveTreeState();
  void Layout();
  void PlacePages();

  TNetworkSettings settings;
  TChannel* channel;
  TTargetTreeNode* selectedNode;
  TRepositories* repositories;
  int propertiesChanged;
  unsigned callerFlags;
  char title[NC_TMAN_TITLE];
  int needsLoading;
  TTarTreeDlg* networkPage;
  TTarHistoryDlg* localPage;
  char loadedPath[MAX_PATH];
  TTargetTreeNode* loadedNode;
};

// Runs the sheet on the channel; true when it ended with OK.
bool RunTargetManager(TChannel* channel, HWND parent, const char* title, unsigned flags,
                      TRepositories* repositories);

// The channel directory's "default.chn" over the channel, keeping the
// channel's own identity and name; 0 when the file is missing or
// propertiesChanged is set.
int ReadDefaultProperties(TChannel* channel, int propertiesChanged);

// Fills the channel from the directory entry at dn; host and port pick one
// server of the set (both or neither). 1 on success, else 0 with the
// channel's error (2, 8 or 9) set where the entry was not found.
int FillChannelFromDirectory(TChannel* channel, TRepositories* repositories, const char* host, const char* port,
                             const char* dn, unsigned flags, const char* user, const char* password);
