// The link code: lets a program that is not built on panelux32 host the
// library's windows and dialogs. One copy serves panelink32 and cfgvault,
// each of which exports its own TheWndProc.
#pragma once

#include <windows.h>

#include <vector>

#include "pxapp.h"
#include "pxwnd.h"

// The window procedure of the library's windows while the link code's
// application object is the process's one.
extern "C" LRESULT CALLBACK TheWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

// The application object of a host that has none: no start routine, and no
// quit, since the host owns the message loop and the process's end.
class TLinkApp final : public TApp {
 public:
  explicit TLinkApp(HINSTANCE instance) : TApp(instance, TheWndProc) {}
  void Start() override {}
  void Quit(int) override {}
};

// What one link made, so that it takes back exactly that and nothing that
// another part of the process made.
class TPxLink {
 public:
  TPxLink() : app(0), system(0) {}
  ~TPxLink() { Release(); }

  // Makes the application and system objects when the process has none,
  // then answers the window object of wnd, binding a plain one to a
  // foreign window; null for a null or dead handle.
  TWin* Link(HINSTANCE instance, HWND wnd);
  // Unbinds the objects bound here from their windows, which get back the
  // user data they had, and deletes them.
  void ReleaseWindows();
  // Deletes the application and system objects made here.
  void ReleaseApp();
  void Release() {
    ReleaseWindows();
    ReleaseApp();
  }

  TLinkApp* App() const { return app; }
  bool Made(const TWin* win) const;

 private:
  TPxLink(const TPxLink&) = delete;
  TPxLink& operator=(const TPxLink&) = delete;

  struct TBound {
    HWND wnd;
    TWin* win;
    LONG_PTR userData;
  };

  TLinkApp* app;
  TSystem* system;
  std::vector<TBound> bound;
};
