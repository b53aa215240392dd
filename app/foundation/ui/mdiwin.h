// The program's multiple-document windows: the frame with its MDI client,
// the document windows inside it, the window-menu commands and the list of
// recently used files at the end of a menu.
#pragma once

#include <windows.h>

#include "pxfilewin.h"
#include "pxwnd.h"

class TMdiChild;

// Where a document window was: rectangle in the client's coordinates and
// the state (0 normal, 1 minimised, 2 maximised).
struct MdiPlacement {
  RECT rect;
  int state;
};
static_assert(sizeof(MdiPlacement) == 20, "MdiPlacement layout");

// One recently used file. The data block belongs to the entry and is freed
// with free().
struct RecentFileEntry {
  void* data;
  char name[260];
};
static_assert(sizeof(RecentFileEntry) == 264, "RecentFileEntry layout");

// The standard MDI client window of a frame.
class TMdiClient : public TWin {
 public:
  TMdiClient(TWin* frame, HMENU windowMenu, int firstChildId);
  ~TMdiClient() override;
  int Create() override;
  using TWin::Create;

 private:
  static LRESULT CALLBACK ClientProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC prevProc;
  HMENU windowMenu;
  int firstChildId;
};

class TMdiFrame : public TFileWin {
 public:
  enum { MaxRecentFiles = 16 };
  // Commands of the window menu.
  enum {
    CmTileHorizontal = 71, CmTileVertical = 72, CmCascade = 73, CmArrangeIcons = 74,
    CmCloseAll = 75, CmNextWindow = 76
  };

  // The menu positions are places in the frame's menu bar; a window menu
  // position of 0 means none. The limit is cut to 16.
  TMdiFrame(int recentMenuPos, int windowMenuPos, int firstChildId, int recentLimit,
            int firstRecentId, const char* className, const char* title);
  ~TMdiFrame() override;

  int Create() override;
  using TWin::Create;
  int Closed() override;
  int MenuInit(HMENU menu) override;
  int QueryEnd(int ending) override;
  int Command(int id, unsigned notifyCode) override;

  // Opens a chosen recent file; 0 refuses and keeps the entry.
  virtual int OpenRecentFile(void* data, const char* name);
  // Adds the child's file with its placement.
  virtual void AddRecentFile(TMdiChild* child);
  // Called for each entry when the list is discarded.
  virtual void SaveRecentFile(int index, void* data, const char* name);
  virtual void FreeRecentFiles(int count);
  // mode 3 destroys every child; otherwise only those whose QueryEnd(0)
  // agrees.
  virtual void CloseChildren(int mode);

  // Only while the window exists: the new limit (at most 16); 0 without a
  // window.
  int SetRecentFileLimit(int n);
  const char* GetRecentFileName(int commandId) const;
  // Takes the data block in any case; 1 when a new entry was made.
  int InsertRecentFile(const char* name, void* data);

  int RecentFileCount() const { return recentCount; }
  int RecentFileLimit() const { return recentLimit; }
  HMENU RecentMenu() const { return recentMenu; }
  TMdiClient* GetClient() const { return client; }
  HWND ClientHandle() const { return client ? client->Handle() : (HWND)0; }
  int FirstChildId() const { return firstChildId; }

 private:
  static LRESULT CALLBACK FrameProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OpenRecentEntry(int index);
  void RemoveRecentItems();
  void AppendRecentItems();
  void DropRecentEntry(int index);

  HMENU recentMenu;
  int recentLimit;
  int recentCount;
  int firstChildId;
  int firstRecentId;
  RecentFileEntry* recent[MaxRecentFiles];
  TMdiClient* client;
  int recentMenuPos;
  int windowMenuPos;
};

class TMdiChild : public TFileWin {
 public:
  TMdiChild(TMdiFrame* frame, const char* className, const char* title);
  ~TMdiChild() override;

  int Create() override;
  using TWin::Create;
  int Destroy() override;
  int Sized(TRect& rect, unsigned type) override;
  int Other(TMsg& msg) override;
  void GetWinRect() override;

  // Fills the record, or a new one (malloc) when none is given.
  virtual MdiPlacement* GetPlacement(MdiPlacement* record);
  virtual int Maximize();
  virtual int Restore();
  // Restores a minimised window, else brings it to the top.
  virtual int Activate();
  // activated: this window is the one activated.
  virtual int MdiActivated(int activated, HWND activatedWnd, HWND deactivatedWnd);

  TMdiClient* GetClient() const { return client; }

 private:
  TMdiClient* client;
};

// The object of the client's active MDI child, or null.
TMdiChild* GetActiveMdiChild(HWND client);

// The program's main frame while it exists (its constructor names it and
// its destructor takes it back), null before and after. Dialogs and
// reports of the windows below the frame are owned by it.
extern TMdiFrame* ProgramFrame;
