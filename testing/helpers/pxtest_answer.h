// A watchdog thread that answers the dialog boxes of this process in turn:
// each new visible top-level dialog (of the given caption, when one is
// given, and owned by the given window, when one is given) gets the next
// answer (a text for the file-name box, then a command), and the default
// command once the script is used up. Message boxes and common dialogs block
// the thread that shows them, so the answers come from another thread. With
// a deadline, a box still up that long after it was first found ends the
// message loop of the thread that made the answerer, so a lost answer fails
// instead of hanging.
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

// A window of the id anywhere below the parent (a dialog's controls may
// lie in child dialogs), or null.
struct TDescendantSearch {
  int id;
  HWND found;
  static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
    TDescendantSearch* search = (TDescendantSearch*)arg;
    if (GetDlgCtrlID(wnd) != search->id) return TRUE;
    search->found = wnd;
    return FALSE;
  }
};
inline HWND FindDescendant(HWND parent, int id) {
  TDescendantSearch search = {id, nullptr};
  EnumChildWindows(parent, TDescendantSearch::Visit, (LPARAM)&search);
  return search.found;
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
    RECT rect;         // where it stood when it was answered
  };

  struct Options {
    HWND owner;        // only boxes whose owner lies in this top-level window
    DWORD deadlineMs;  // 0: none
    DWORD process = 0;  // the boxes of this process; 0: the answerer's own
    const char* leaveCaption = nullptr;  // boxes of this caption are left alone (a progress window)
  };

  explicit DialogAnswerer(std::vector<Answer> script, int otherwise = IDCANCEL,
                          const char* onlyCaption = "")
      : DialogAnswerer(std::move(script), otherwise, onlyCaption, Options{nullptr, 0}) {}
  DialogAnswerer(std::vector<Answer> script, int otherwise, const char* onlyCaption, Options options)
      : answers(std::move(script)), fallback(otherwise), caption(onlyCaption), owner(options.owner),
        leave(options.leaveCaption ? options.leaveCaption : ""), deadline(options.deadlineMs),
        asker(GetCurrentThreadId()), process(options.process ? options.process : GetCurrentProcessId()) {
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
  // Visible boxes of this process that did not match, each once.
  size_t Others() {
    EnterCriticalSection(&lock);
    size_t n = others.size();
    LeaveCriticalSection(&lock);
    return n;
  }
  bool TimedOut() const { return timedOut != 0; }

private:
  static BOOL CALLBACK Statics(HWND child, LPARAM out) {
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (!lstrcmpiA(cls, "Static")) {
      std::string text = StoredWindowText(child);
      if (!text.empty())
        *(std::string*)out += text;
    } else if (!lstrcmpiA(cls, "Edit") && (GetWindowLongA(child, GWL_STYLE) & ES_READONLY)) {
      // A read-only edit keeps its text to itself: asked of its thread,
      // with a timeout, so that a thread that waits on this one is no hang.
      char text[4096] = "";
      DWORD_PTR n = 0;
      if (SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &n) && n)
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
    if (pid != self->process || lstrcmpA(cls, "#32770"))
      return TRUE;
    if (self->deadline)
      self->Watch(wnd);
    if (!IsWindowVisible(wnd))
      return TRUE;
    for (HWND done : self->handled)
      if (done == wnd)
        return TRUE;
    Seen box;
    box.caption = StoredWindowText(wnd);
    if (!self->leave.empty() && box.caption == self->leave)
      return TRUE;
    GetWindowRect(wnd, &box.rect);
    if ((!self->caption.empty() && box.caption != self->caption) ||
        (self->owner && GetAncestor(GetWindow(wnd, GW_OWNER), GA_ROOT) != self->owner)) {
      for (HWND other : self->others)
        if (other == wnd)
          return TRUE;
      EnterCriticalSection(&self->lock);
      self->others.push_back(wnd);
      LeaveCriticalSection(&self->lock);
      return TRUE;
    }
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
  // Notes when a box was first found; one still up at the deadline ends
  // the asking thread's loop, once.
  void Watch(HWND wnd) {
    DWORD now = GetTickCount();
    for (const auto& known : watched)
      if (known.first == wnd) {
        if (now - known.second >= deadline && !timedOut) {
          timedOut = 1;
          PostThreadMessageA(asker, WM_QUIT, 0, 0);
        }
        return;
      }
    watched.push_back({wnd, now});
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
  HWND owner;
  std::string leave;
  DWORD deadline;
  DWORD asker;
  DWORD process;
  volatile LONG timedOut = 0;
  std::vector<std::pair<HWND, DWORD>> watched;
  std::vector<HWND> others;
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
