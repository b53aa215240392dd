// Test helper: the program's document and main frame made as the program
// makes them, through its one template, and the emulator's I/O group the
// frame's channel reaches; a command run into its error dialog; the frame
// closed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// OLE started, the template added to the application and its document
// opened: the document and its frame.
inline ::testing::AssertionResult OpenProgramFrame(CWinApp& app, CXferdeskDoc*& doc, CMainFrame*& frame) {
  if (!AfxOleInit()) return ::testing::AssertionFailure() << "OLE did not start";
  app.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, WfNew<CXferdeskDoc, CDocument>,
                                            WfNew<CMainFrame, CFrameWnd>, WfNew<CXDTreeView, CView>));
  CSingleDocTemplate* docs = static_cast<CSingleDocTemplate*>(app.GetDocTemplate(app.GetDocTemplateCount() - 1));
  if (!docs->OpenDocumentFile(nullptr)) return ::testing::AssertionFailure() << "no document";
  doc = static_cast<CXferdeskDoc*>(docs->GetOnlyDocument());
  frame = dynamic_cast<CMainFrame*>(docs->GetFrame());
  if (!doc || !frame) return ::testing::AssertionFailure() << "no document or frame";
  return ::testing::AssertionSuccess();
}

// The emulator started, a channel file of that name beside the test for
// its port, and the program's frame on that channel.
inline ::testing::AssertionResult OpenExchangeFrame(CWinApp& app, TMmlEmulator& emulator, const char* channelName,
                                                    CXferdeskDoc*& doc, CMainFrame*& frame) {
  int port = emulator.Start();
  if (!port) return ::testing::AssertionFailure() << "the emulator did not start";
  const std::string channelFile = BesideTest(channelName);
  if (!WriteMmlChannelFile(channelFile, "EXCH1", port, 0, 1))
    return ::testing::AssertionFailure() << "no channel file " << channelFile;
  ::testing::AssertionResult opened = OpenProgramFrame(app, doc, frame);
  if (!opened) return opened;
  if (!frame->OpenChannelFile(channelFile.c_str())) return ::testing::AssertionFailure() << "the channel did not open";
  return ::testing::AssertionSuccess();
}

// The command run while its dialog, of that caption, gets the fill, and
// the error dialog it then shows read and closed; the steps that ran.
inline size_t RunIntoErrorDialog(const char* caption, const TSteps::Step& fill, const std::function<void()>& command,
                                 std::string& message, std::string& description) {
  auto current = [caption] {
    HWND d = ProcessWindow(caption);
    return d ? d : ProcessWindow("Xferdesk");
  };
  TSteps driver(current, {fill, [&] {
                            HWND d = ProcessWindow("Xferdesk");
                            if (!d) return;
                            message = Text(d, CErrorDlg::kMessage);
                            description = Text(d, CErrorDlg::kDescription);
                            Click(d, IDOK);
                          }});
  command();
  return driver.Run();
}

// The menu's command sent to the frame while its dialog, of that caption,
// gets the fill; the steps that ran.
inline size_t RunMenuCommand(CMainFrame* frame, UINT command, const char* caption, const TSteps::Step& fill) {
  TSteps driver([caption] { return ProcessWindow(caption); }, {fill});
  frame->SendMessage(WM_COMMAND, command);
  return driver.Run();
}

// The emulator's first client was sent the line.
inline ::testing::AssertionResult Received(TMmlEmulator& emulator, const std::string& line) {
  std::vector<std::string> sent = emulator.Client(1).commands;
  for (const std::string& each : sent)
    if (each == line) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << sent.size() << " lines, the last " << (sent.empty() ? "" : sent.back());
}

// The frame closed as the user closes it, and OLE ended.
inline void CloseProgramFrame(CMainFrame* frame) {
  HWND window = frame->m_hWnd;
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  AfxOleTerm();
}

}  // namespace xdtest
