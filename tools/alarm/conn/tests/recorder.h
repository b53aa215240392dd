// A channel window of the tests: takes what the transmitter posts, keeps
// the texts and counts, and frees the objects as the channel would.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "maintainer.h"
#include "transmitter.h"

// The internal errors a maintainer reported.
struct TRecordedErrors : IInternalErrors {
  void Report(const Exception& error) override { texts.push_back(error.Message); }
  std::vector<std::string> texts;
};

struct TPosted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::vector<std::string> texts;  // of a string list, or the alarm numbers
  int count = -1;                  // the objects of a list; -1 for none
};

class TRecorder {
 public:
  TRecorder() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "AlarmConnRecorder";
    RegisterClassA(&wc);
    window = CreateWindowA("AlarmConnRecorder", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~TRecorder() {
    Drain();
    DestroyWindow(window);
  }
  // Takes the posted messages of the window only; messages sent from other
  // threads are delivered on the way. The maintainer's own window (its
  // timer among them) is never served here.
  void Drain() {
    MSG msg;
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) Take(msg);
  }
  // Runs the thread's messages: the window's are taken, the real ticks of
  // the window noTicks dropped (the test sends its own), the rest
  // dispatched.
  void Pump(HWND noTicks) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd == window)
        Take(msg);
      else if (!(msg.hwnd == noTicks && msg.message == WM_TIMER))
        DispatchMessageA(&msg);
    }
  }
  // Drains (or pumps, given the maintainer's window) until the condition
  // holds; false when the time ran out.
  template <class Condition>
  bool Until(Condition condition, DWORD ms = 60000, HWND noTicks = nullptr) {
    DWORD start = GetTickCount();
    for (;;) {
      if (noTicks)
        Pump(noTicks);
      else
        Drain();
      if (condition()) return true;
      if (GetTickCount() - start > ms) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }
  std::vector<TPosted> Of(UINT message) const {
    std::vector<TPosted> found;
    for (const TPosted& p : posted)
      if (p.message == message) found.push_back(p);
    return found;
  }
  bool HasText(UINT message, const std::string& part) const {
    for (const TPosted& p : posted)
      if (p.message == message)
        for (const std::string& text : p.texts)
          if (text.find(part) != std::string::npos) return true;
    return false;
  }
  std::string Dump() const {
    std::string text;
    for (const TPosted& p : posted) {
      text += std::to_string(p.message - WM_USER) + ":";
      for (const std::string& t : p.texts) text += " " + t;
      text += "\n";
    }
    return text;
  }
  HWND window;
  std::vector<TPosted> posted;

 private:
  void Take(const MSG& msg) {
    TPosted p{msg.message, msg.wParam, msg.lParam, {}, -1};
    auto texts = [&](TStringList* list) {
      for (int i = 0; i < list->Count(); ++i) p.texts.push_back(list->Strings(i));
      delete list;
    };
    switch (msg.message) {
      case WM_ALARM_CLASSES: {
        TAlarmClasses* classes = (TAlarmClasses*)msg.lParam;
        p.count = classes->Count();
        delete classes;
        break;
      }
      case WM_ALARM_CATEGORIES: {
        TAlarmCategories* categories = (TAlarmCategories*)msg.lParam;
        p.count = categories->Count();
        delete categories;
        break;
      }
      case WM_ALARM_LIST:
      case WM_ADDITIONAL_ALARMS: {
        TAlarmList* list = (TAlarmList*)msg.lParam;
        p.count = list->Count();
        for (int i = 0; i < list->Count(); ++i) {
          p.texts.push_back(std::to_string(list->Alarm(i)->Number));
          delete list->Alarm(i);
        }
        delete list;
        break;
      }
      case WM_STATE_CHANGED:
      case WM_CONSOLE_TEXT:
      case WM_DEBUG_MESSAGE:
      case WM_ERROR_REPORT: texts((TStringList*)msg.lParam); break;
      case WM_PROCESSOR_LOAD:
        if (msg.lParam) {
          TProcessorLoadDataList* load = (TProcessorLoadDataList*)msg.lParam;
          p.count = load->Count();
          delete load;
        }
        break;
      case WM_TIMEOUT_PROGRESS: break;
      default:
        if (msg.message >= WM_USER + 13 && msg.message <= WM_USER + 17) texts((TStringList*)msg.wParam);
    }
    posted.push_back(p);
  }
};
