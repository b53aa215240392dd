// Test helper: the program's frame, made from its document template, with a
// channel open to the exchange emulator's I/O group, the dialogs it runs
// found by their captions and a command run with steps inside them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_program.h"
#include "xddlgsteps.h"
#include "xddoc.h"
#include "xderrordlg.h"
#include "xdframe.h"
#include "xdres.h"

namespace xdtest {

// The exchange's I/O group with these files, prompting as the file tool's
// channel expects.
inline TMmlEmulatorOptions IoGroupOptions(std::vector<TMmlIoFile> files = {}) {
  TMmlEmulatorOptions options;
  options.prompt = "\x03<";
  options.ioGroup.on = true;
  options.ioGroup.files = std::move(files);
  return options;
}

// The template added to the application and its document
// opened: the document and its frame.
inline ::testing::AssertionResult OpenProgramFrame(CWinApp& app, CXferdeskDoc*& doc, CMainFrame*& frame) {
  app.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, WfNew<CXferdeskDoc, CDocument>,
                                            WfNew<CMainFrame, CFrameWnd>, WfNew<CXDTreeView, CView>));
  CSingleDocTemplate* docs = static_cast<CSingleDocTemplate*>(app.GetDocTemplate(app.GetDocTemplateCount() - 1));
  if (!docs->OpenDocumentFile(nullptr)) return ::testing::AssertionFailure() << "no document";
  doc = static_cast<CXferdeskDoc*>(docs->GetOnlyDocument());
  frame = dynamic_cast<CMainFrame*>(docs->GetFrame());
  if (!doc || !frame) return ::testing::AssertionFailure() << "no document or frame";
  return ::testing::AssertionSuccess();
}

// The lines the emulator's first client sent, empty ones left out.
inline std::vector<std::string> SentLines(TMmlEmulator& emulator) {
  std::vector<std::string> lines;
  for (const std::string& line : emulator.Client(1).commands)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

inline bool WasSent(TMmlEmulator& emulator, const std::string& command) {
  for (const std::string& line : SentLines(emulator))
    if (line == command) return true;
  return false;
}

class TFrameOnEmulator {
 public:
  TFrameOnEmulator(const char* appName, const TMmlEmulatorOptions& options) : app(appName), emulator(options) {
    CMainFrame::s_showSplash = FALSE;
  }
  ~TFrameOnEmulator() {
    if (frame && IsWindow(frame->m_hWnd)) SendMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
    // The main window's end asks the thread to quit; the next case's boxes
    // must not take that for theirs.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    if (oleUp) AfxOleTerm();
    CMainFrame::s_showSplash = TRUE;
  }
  // The frame with the channel of a file beside the test open; check
  // HasFatalFailure after it.
  void Open(const char* channelFile) {
    int port = emulator.Start();
    ASSERT_NE(0, port);
    const std::string path = BesideTest(channelFile);
    ASSERT_TRUE(WriteMmlChannelFile(path, "EXCH1", port, 0, 1));
    // The frame reads its preferences from the profile as it is made.
    app.WriteProfileInt("Preferences", "AU", autoUpdate ? 1 : 0);
    ASSERT_TRUE(oleUp = AfxOleInit());
    ASSERT_TRUE(OpenProgramFrame(app, doc, frame));
    ASSERT_TRUE(frame->OpenChannelFile(path.c_str()));
  }
  std::vector<std::string> Sent() { return SentLines(emulator); }
  bool WasSent(const std::string& command) { return xdtest::WasSent(emulator, command); }

  CWinApp app;
  TMmlEmulator emulator;
  CXferdeskDoc* doc = nullptr;
  CMainFrame* frame = nullptr;
  bool oleUp = false;
  // The automatic refresh at the open (the preference "AU"): off, so the
  // cases see only the commands of what they do.
  bool autoUpdate = false;
};

// The visible dialog of this process with the caption, or null.
inline HWND FindDialog(const char* caption) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(w)) continue;
    char text[128] = "";
    GetWindowTextA(w, text, sizeof text);
    char kind[16] = "";
    GetClassNameA(w, kind, sizeof kind);
    if (std::string(text) == caption && std::string(kind) == "#32770") return w;
  }
  return nullptr;
}

// The command run with the steps inside its dialog of the caption, or the
// error dialog it then shows; each step must run.
inline COpResult RunCommand(const std::function<COpResult()>& command, const char* caption,
                            std::vector<TSteps::Step> steps) {
  std::string current = caption;
  TSteps driver(
      [&] {
        HWND d = FindDialog(current.c_str());
        return d ? d : FindDialog("Xferdesk");
      },
      std::move(steps));
  COpResult result = command();
  EXPECT_EQ(driver.Count(), driver.Run()) << "every step ran";
  return result;
}

// The error dialog's two texts, then closed.
inline TSteps::Step ReadError(std::string& message, std::string& description) {
  return [&] {
    HWND d = FindDialog("Xferdesk");
    message = Text(d, CErrorDlg::kMessage);
    description = Text(d, CErrorDlg::kDescription);
    Click(d, IDOK);
  };
}

}  // namespace xdtest
