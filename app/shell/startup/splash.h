// The splash window of the start, the about box, the information sheet
// and the product record handed to the optional splash library.
#pragma once

#include <windows.h>
#include <stddef.h>

#include "pxdlg.h"
#include "pxsheet.h"
#include "pxwnd.h"
#include "splashlib.h"

// The product record; owns the texts it formats.
class CProductInfo {
 public:
  CProductInfo();
  ~CProductInfo();
  TProductRecord* Record() { return &record; }

 private:
  CProductInfo(const CProductInfo&) = delete;
  CProductInfo& operator=(const CProductInfo&) = delete;
  TProductRecord record;
  char* empty;
  char* version;
  char* build;
};
// Built on first use, kept until the end; null when it cannot be made.
CProductInfo* GetProductInfo();

extern const char QV_PRODUCT_NAME[];
extern const char QV_PRODUCT_LINE[];

// The program's own splash.
class TInitWin : public TWin {
 public:
  explicit TInitWin(int startup);
  ~TInitWin() override;
  int Closed() override;
  int Key(TMsg& msg) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Timer(int id) override;
  int Command(int id, unsigned notifyCode) override;
  int Paint() override;
  int Create() override;
  using TWin::Create;
  // The frame is ready: the splash goes, or waits one more second while
  // the mouse is over it.
  void StartupDone(TWin* frame);
  TWin* Frame() const { return frame; }

 private:
  bool MouseOver() const;
  void Close();
  HBITMAP bitmap;
  TWin* frame;
  int startup;
  int pressed;
  HBRUSH background;
  HFONT font;
};
// The splash of the start while it exists.
extern TInitWin* SplashWin;

// The start routine's splash: none when switched off or in an automation
// start; the library's, else the program's own.
void StartSplash();
// End of the frame's construction: the start-up command follows the
// splash, or at once when there is none.
void FinishSplash(TWin* frame);
// Posts the start-up command; the normal accelerators come with the
// frame's keyboard handling.
void FinishStartup(TWin* frame);

class TAboutDlg : public TModalDlg {
 public:
  explicit TAboutDlg(TWin* parent);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Timer(int id) override;
  int Closed() override;
  int Other(TMsg& msg) override;
  // The frame's region of one step of the animation.
  static RECT EllipseStep(int width, int height, int step);

 private:
  void StopAnimation();
  TWin* frame;
  int animating;
  int step;
};

// The about box: the library's when it has one, else TAboutDlg. 1.
int ShowAboutBox(TWin* frame);

// The plug-in page: the loaded plug-ins by name, the chosen one's text.
class TPlgInfoDlg : public TModelessDlg {
 public:
  TPlgInfoDlg(const char* templ, TWin* parent, TControlMap* map);
  static TModelessDlg* Factory(const char* templ, TWin* parent, TControlMap* map);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

 private:
  void ShowText();
};

class TInfoDlg : public TSheetDlg {
 public:
  TInfoDlg(TWin* parent, int page);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  void NotifyClose() override;
  // The page shown last, for the next opening (1 to 4).
  static int LastPage;
  // The page the last sheet opened on, for the tests.
  static int OpenedOnPage;

 private:
  int firstPage;
};

// page 1 to 4, or 0 for the page shown last. 1.
int ShowInfoDlg(TWin* frame, int page);
