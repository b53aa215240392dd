// A watchdog thread that answers the dialog boxes of this process in turn:
// each new visible top-level dialog (of the given caption, when one is
// given) gets the next answer (a text for the file-name box, then a
// command), and the default command once the script is used up. Message
// boxes and common dialogs block the thread that shows them, so the answers
// come from another thread.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// The file-name box of a common file dialog: edt1, or cmb13 in newer
// templates.
inline HWND NameBox(HWND dlg) {
  HWND box = GetDlgItem(dlg, 1152);
  return box ? box : GetDlgItem(dlg, 1148);
}

inline std::string WindowText(HWND wnd) {
  char text[4096] = "";
  if (wnd)
    GetWindowTextA(wnd, text, sizeof text);
  return text;
}

// The text of a window of any thread, read without a message to that
// thread: the watchdog must not wait on a thread that may be waiting on it.
inline std::string StoredWindowText(HWND wnd) {
  WCHAR wide[4096] = L"";
  int n = InternalGetWindowText(wnd, wide, 4096);
  char text[8192] = "";
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, wide, n, text, sizeof text - 1, 0, 0);
  return text;
}

class DialogAnswerer {
public:
  struct Answer {
    int command;       // posted as WM_COMMAND
    std::string name;  // written into the file-name box first, when given
    std::vector<std::pair<int, std::string>> fields;  // control texts set first
    std::vector<std::pair<int, bool>> checks;         // check boxes set first
  };
  struct Seen {
    std::string caption;
    std::string text;  // the static texts of a message box
  };

  explicit DialogAnswerer(std::vector<Answer> script, int otherwise = IDCANCEL,
                          const char* onlyCaption = "")
      : answers(std::move(script)), fallback(otherwise), caption(onlyCaption) {
    InitializeCriticalSection(&lock);
    stop = CreateEventA(0, TRUE, FALSE, 0);
    thread = CreateThread(0, 0, Main, this, 0, 0);
  }
  ~DialogAnswerer() {
    SetEvent(stop);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(stop);
    DeleteCriticalSection(&lock);
  }
  std::vector<Seen> SeenBoxes() {
    EnterCriticalSection(&lock);
    std::vector<Seen> copy = seen;
    LeaveCriticalSection(&lock);
    return copy;
  }
  size_t Used() { return SeenBoxes().size(); }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const Seen& box : SeenBoxes())
      texts.push_back(box.text);
    return texts;
  }

private:
  static BOOL CALLBACK Statics(HWND child, LPARAM out) {
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (!lstrcmpiA(cls, "Static")) {
      std::string text = StoredWindowText(child);
      if (!text.empty())
        *(std::string*)out += text;
    }
    return TRUE;
  }
  static BOOL CALLBACK Find(HWND wnd, LPARAM arg) {
    DialogAnswerer* self = (DialogAnswerer*)arg;
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    char cls[32] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (pid != GetCurrentProcessId() || lstrcmpA(cls, "#32770") || !IsWindowVisible(wnd))
      return TRUE;
    for (HWND done : self->handled)
      if (done == wnd)
        return TRUE;
    Seen box;
    box.caption = StoredWindowText(wnd);
    if (!self->caption.empty() && box.caption != self->caption)
      return TRUE;
    self->handled.push_back(wnd);
    EnumChildWindows(wnd, Statics, (LPARAM)&box.text);
    EnterCriticalSection(&self->lock);
    size_t index = self->seen.size();
    self->seen.push_back(box);
    LeaveCriticalSection(&self->lock);
    Answer answer = index < self->answers.size() ? self->answers[index] : Answer{self->fallback, "", {}, {}};
    if (!answer.name.empty())
      SetWindowTextA(NameBox(wnd), answer.name.c_str());
    for (const auto& field : answer.fields)
      SetDlgItemTextA(wnd, field.first, field.second.c_str());
    for (const auto& check : answer.checks)
      CheckDlgButton(wnd, check.first, check.second ? BST_CHECKED : BST_UNCHECKED);
    PostMessageA(wnd, WM_COMMAND, answer.command, 0);
    return TRUE;
  }
  static DWORD WINAPI Main(void* arg) {
    DialogAnswerer* self = (DialogAnswerer*)arg;
    while (WaitForSingleObject(self->stop, 20) == WAIT_TIMEOUT)
      EnumWindows(Find, (LPARAM)self);
    return 0;
  }

  std::vector<Answer> answers;
  int fallback;
  std::string caption;
  std::vector<Seen> seen;
  std::vector<HWND> handled;
  CRITICAL_SECTION lock;
  HANDLE stop;
  HANDLE thread;
};

// Answers every box with OK and keeps their captions and texts.
class BoxWatcher : public DialogAnswerer {
public:
  BoxWatcher() : DialogAnswerer({}, IDOK) {}
  using Box = Seen;
  std::vector<Box> Boxes() { return SeenBoxes(); }
};
