// The console window of a node update: every line the MML terminal receives
// shows in a text pane (the last 380 lines) and goes to a log file; closing
// the window asks the running operation to stop.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdio>
#include <string>

// Where the terminal echoes what it receives.
struct ILinePrinter : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE PrintLine(const char* text) = 0;
};

struct IConsoleWnd : public ILinePrinter {
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  virtual HRESULT STDMETHODCALLTYPE Show() = 0;
  virtual HRESULT STDMETHODCALLTYPE IsShown() = 0;
  virtual HRESULT STDMETHODCALLTYPE Hide() = 0;
  virtual HRESULT STDMETHODCALLTYPE Restore() = 0;
  virtual HRESULT STDMETHODCALLTYPE Minimize() = 0;
};

constexpr char kConsoleClass[] = "Console2_xxjhfdhgrh";
constexpr char kConsoleLogName[] = "mml.log";
constexpr UINT kConsoleCopyAll = 5793;
constexpr UINT kConsoleIcon = 148;
// Lines a pane keeps before the oldest give way to "...".
constexpr int kConsoleKeptLines = 380;
constexpr int kConsoleLineWidth = 80;

class CConsole2 final : public IConsoleWnd {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE PrintLine(const char* text) override;
  HRESULT STDMETHODCALLTYPE Clear() override;
  HRESULT STDMETHODCALLTYPE Show() override;
  HRESULT STDMETHODCALLTYPE IsShown() override;
  HRESULT STDMETHODCALLTYPE Hide() override;
  HRESULT STDMETHODCALLTYPE Restore() override;
  HRESULT STDMETHODCALLTYPE Minimize() override;

  HWND Frame() const { return m_frame; }
  HWND Edit() const { return m_edit; }

 private:
  friend long CreateConsoleWindow(HWND, UINT, const char*, bool, const char*, IConsoleWnd**);
  friend LRESULT CALLBACK ConsoleWindowProc(HWND, UINT, WPARAM, LPARAM);
  CConsole2() = default;
  ~CConsole2();
  void OpenLog();

  long m_refs = 1;
  HWND m_frame = nullptr;
  HWND m_edit = nullptr;
  bool m_shown = false;
  int m_visibleLines = 10;
  int m_printed = 0;
  std::string m_logPath;
  FILE* m_log = nullptr;
};

// Always 0; *console is null only when no memory could be had. The window
// is made hidden (minimised when asked); a log file given is emptied.
long CreateConsoleWindow(HWND owner, UINT iconId, const char* title, bool minimized, const char* logPath,
                         IConsoleWnd** console);
