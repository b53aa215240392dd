// Test helper: the program's document and main frame made as the program
// makes them, through its one template, and the emulator's I/O group the
// frame's channel reaches.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "mmlemu.h"
#include "xddoc.h"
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

}  // namespace xdtest
