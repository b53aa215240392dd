// Shared parts of the dialog and sheet tests: a modal dialog that runs a
// script of steps from posted messages, a pump for modeless dialogs, and a
// count of the process's GDI objects.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pxtest_app.h"
#include "pxtest_wait.h"
#include "pxdlg.h"

// Each step runs from a posted WM_APP, so everything a step posts is
// handled before the next step runs.
template <class Base>
class TScripted : public Base {
public:
  using Base::Base;
  typedef std::function<void()> Step;

  // Appends a step; a step that ends the dialog makes the later ones void.
  TScripted& Then(Step step) {
    steps.push_back(step);
    return *this;
  }
  // A round of the queue with nothing done: what the last step posted and
  // what that posts again is handled first.
  TScripted& Settle() { return Then([] {}); }

  int InitDlg(int focusId) override {
    int wanted = Base::InitDlg(focusId);
    if (!steps.empty())
      PostMessageA(this->Handle(), WM_APP, 0, 0);
    return wanted;
  }
  int Other(TMsg& msg) override {
    if (msg.message != WM_APP)
      return Base::Other(msg);
    if (next < steps.size()) {
      Step step = steps[next++];
      step();
      if (next < steps.size() && this->Handle())
        PostMessageA(this->Handle(), WM_APP, 0, 0);
    }
    return 1;
  }
  size_t StepsRun() const { return next; }

private:
  std::vector<Step> steps;
  size_t next = 0;
};

// A modeless dialog made and run for a test, destroyed at the end of the
// scope; hidden until the test shows it.
template <class D>
struct ScopedDlg {
  template <class... Args>
  explicit ScopedDlg(Args&&... args) : dlg(std::forward<Args>(args)...) {
    dlg.Run();
  }
  ~ScopedDlg() { Close(); }
  void Close() {
    if (dlg.Handle())
      DestroyWindow(dlg.Handle());
  }
  HWND H() const { return dlg.Handle(); }
  HWND Item(int id) const { return GetDlgItem(dlg.Handle(), id); }
  D dlg;
};

// The same from a template of the test's resources.
struct HiddenDlg : ScopedDlg<TModelessDlg> {
  HiddenDlg(int templ, TControlMap* map)
      : ScopedDlg<TModelessDlg>(MAKEINTRESOURCEA(templ), nullptr, map) {}
};

// A modal dialog from a test's template that runs a script once it is up,
// as a user would act.
class TScriptDlg : public TScripted<TModalDlg> {
public:
  TScriptDlg(int templ, TControlMap* map, std::function<void(TScriptDlg&)> run)
      : TScripted<TModalDlg>(MAKEINTRESOURCEA(templ), nullptr, map) {
    Then([this, run] { run(*this); });
  }
  HWND Item(int id) const { return GetDlgItem(hWnd, id); }
};

inline int ButtonState(HWND button) { return (int)SendMessageA(button, BM_GETCHECK, 0, 0); }

inline std::string ItemText(HWND dlg, int id) {
  char text[512] = "";
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// The GDI objects of this process. The system's count comes first; Wine
// answers 0 there, so the entries in use of the process's GDI handle table
// (reached from the process environment block) are counted instead. how
// tells which count answered; -1 when neither works.
inline int CountGdiObjects(std::string* how = nullptr) {
  DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (n) {
    if (how)
      *how = "GetGuiResources";
    return (int)n;
  }
#pragma pack(push, 1)
  struct Entry {
    unsigned long long object;
    unsigned long owner;
    unsigned short unique;
    unsigned char type;
    unsigned char flags;
    unsigned long long userPointer;
  };
#pragma pack(pop)
  static_assert(sizeof(Entry) == 24, "handle table entry");
  // The process environment block keeps the table's address at 0x94.
  typedef void* (WINAPI * GetPeb)();
  GetPeb getPeb = (GetPeb)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetCurrentPeb");
  char* peb = getPeb ? (char*)getPeb() : nullptr;
  const Entry* table = peb ? *(const Entry**)(peb + 0x94) : nullptr;
  int entries = 0;
  MEMORY_BASIC_INFORMATION info;
  if (table && VirtualQuery(table, &info, sizeof info) && info.State == MEM_COMMIT) {
    SIZE_T readable = (char*)info.BaseAddress + info.RegionSize - (char*)table;
    entries = (int)(readable / sizeof(Entry));
    if (entries > 0x10000)
      entries = 0x10000;
  }
  auto count = [&] {
    int n = 0;
    for (int i = 0; i < entries; ++i)
      if (table[i].type)
        ++n;
    return n;
  };
  // The table counts only when one more object shows as one more entry.
  int before = count();
  HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
  int with = count();
  DeleteObject(probe);
  int after = count();
  if (!entries || with != before + 1 || after != before) {
    if (how)
      *how = "none";
    return -1;
  }
  if (how)
    *how = "the GDI handle table of the process";
  return after;
}
