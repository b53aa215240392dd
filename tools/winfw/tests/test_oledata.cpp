// OLE data transfer: a data source's blocks read back through a data
// object, in their order; the clipboard that keeps them after the source
// is gone; dropped-file data; a view's drop target driven step by step
// through its interface; and a drag that its drop source ends.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "winfw.h"

namespace {

// OLE must be initialised on the thread before the clipboard and drag functions work, so each test
// runs between its own init and term.
class OleData : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AfxOleInit()); }
  void TearDown() override { AfxOleTerm(); }
};

// Lists the formats in the order the enumerator hands them out. An object that gives no enumerator
// counts as having no formats.
std::vector<CLIPFORMAT> Formats(IDataObject* data) {
  std::vector<CLIPFORMAT> formats;
  IEnumFORMATETC* list = nullptr;
  if (FAILED(data->EnumFormatEtc(DATADIR_GET, &list)) || !list) return formats;
  FORMATETC etc;
  while (list->Next(1, &etc, nullptr) == S_OK) formats.push_back(etc.cfFormat);
  list->Release();
  return formats;
}

// Dropped-file data as the shell makes it: the paths, each ended by a
// zero, and one more zero.
HGLOBAL DroppedFiles(const std::vector<std::string>& paths) {
  std::string names;
  // Adding the character '\0' to a std::string appends a real zero byte. For the one path
  // "C:\three" names holds 8 characters, its zero and the closing zero, 10 bytes in all.
  for (const std::string& path : paths) names += path + '\0';
  names += '\0';
  // The zeroed header leaves fWide at 0, which tells a reader that the paths are single-byte text.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
  DROPFILES* files = (DROPFILES*)GlobalLock(block);
  // pFiles is the distance from the start of the block to the first path, not a pointer, so it
  // stays right wherever the block is locked.
  files->pFiles = sizeof(DROPFILES);
  memcpy((char*)files + sizeof(DROPFILES), names.data(), names.size());
  GlobalUnlock(block);
  return block;
}

TEST_F(OleData, ASourceOffersItsBlocksInOrderAndReplacesACachedFormat) {
  CLIPFORMAT csv = WfRegisterClipboardFormat("Csv");
  CLIPFORMAT objects = WfRegisterClipboardFormat("Winfw-test-objects");
  ASSERT_NE(0, csv);
  ASSERT_NE(0, objects);
  EXPECT_EQ(csv, WfRegisterClipboardFormat("Csv")) << "one format per name";
  COleDataSource source;
  source.CacheGlobalData(CF_TEXT, WfGlobalText("first"));
  source.CacheGlobalData(csv, WfGlobalText("a;b\n"));
  source.CacheGlobalData(objects, WfGlobalText("old"));
  source.CacheGlobalData(objects, WfGlobalText("\\A\t\\B\t"));
  // Four blocks were cached, but the second one for objects took the place of the first, which
  // leaves three formats.
  EXPECT_EQ(3, source.GetFormatCount());

  COleDataObject data;
  data.Attach(source.GetDataObject(TRUE));
  EXPECT_EQ(std::vector<CLIPFORMAT>({CF_TEXT, csv, objects}), Formats(data.GetIDataObject()));
  CString text;
  EXPECT_TRUE(data.GetText(CF_TEXT, text));
  EXPECT_STREQ("first", text);
  EXPECT_TRUE(data.GetText(csv, text));
  EXPECT_STREQ("a;b\n", text);
  EXPECT_TRUE(data.GetText(objects, text));
  EXPECT_STREQ("\\A\t\\B\t", text);
  EXPECT_FALSE(data.IsDataAvailable(CF_HDROP));
  // A failed read also clears the text left by the read before it, as the next check shows.
  EXPECT_FALSE(data.GetText(CF_HDROP, text));
  EXPECT_TRUE(text.IsEmpty());
  // Each reader gets its own copy.
  HGLOBAL copy = data.GetGlobalData(CF_TEXT);
  ASSERT_NE(nullptr, copy);
  // Freeing the copy must not disturb the source, so the same format is read once more afterwards.
  GlobalFree(copy);
  EXPECT_TRUE(data.GetText(CF_TEXT, text));
  EXPECT_STREQ("first", text);

  // The data object is still attached and looks at the live source, so emptying the source takes
  // the formats from it too.
  source.Empty();
  EXPECT_EQ(0, source.GetFormatCount());
  EXPECT_FALSE(data.IsDataAvailable(CF_TEXT));
}

TEST_F(OleData, TheClipboardKeepsTheBlocksAfterTheSourceIsGone) {
  CLIPFORMAT csv = WfRegisterClipboardFormat("Csv");
  {
    // Made on the heap so that it can be deleted before the clipboard is read; what is found after
    // that cannot come from the source object.
    COleDataSource* source = new COleDataSource;
    source->CacheGlobalData(CF_TEXT, WfGlobalText("Name\t\r\nA\t\r\n"));
    source->CacheGlobalData(csv, WfGlobalText("Name\t\nA\t\n"));
    ASSERT_TRUE(source->SetClipboard());
    delete source;
  }
  COleDataObject data;
  ASSERT_TRUE(data.AttachClipboard());
  CString text;
  EXPECT_TRUE(data.GetText(csv, text));
  EXPECT_STREQ("Name\t\nA\t\n", text);
  // Any program reads the text the plain way.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle remains the clipboard's property: it is locked and unlocked here but must not be
  // freed. The clipboard also has to stay open while the text is read.
  HANDLE plain = GetClipboardData(CF_TEXT);
  ASSERT_NE(nullptr, plain);
  EXPECT_STREQ("Name\t\r\nA\t\r\n", (const char*)GlobalLock(plain));
  GlobalUnlock(plain);
  CloseClipboard();
}

TEST_F(OleData, DroppedFileNamesComeInTheirOrder) {
  COleDataSource source;
  source.CacheGlobalData(CF_HDROP, DroppedFiles({"C:\\a\\one.txt", "C:\\b\\two.txt", "C:\\three"}));
  COleDataObject data;
  data.Attach(source.GetDataObject(TRUE));
  std::vector<CString> paths;
  ASSERT_TRUE(data.GetFileNames(paths));
  ASSERT_EQ(3u, paths.size());
  EXPECT_STREQ("C:\\a\\one.txt", paths[0]);
  EXPECT_STREQ("C:\\b\\two.txt", paths[1]);
  EXPECT_STREQ("C:\\three", paths[2]);
  COleDataObject none;
  // The source is a temporary that ends with this statement and never had a block cached.
  none.Attach(COleDataSource().GetDataObject(TRUE));
  EXPECT_FALSE(none.GetFileNames(paths));
  // The three paths of the successful read are cleared by the failed one, so a caller does not see
  // old names.
  EXPECT_TRUE(paths.empty());
}

// A view that records the drag's steps and takes copies.
class TDropView : public CView {
 public:
  DWORD OnDragEnter(COleDataObject* data, DWORD, POINT point) override {
    steps.push_back("enter " + Where(point) + " " + Text(data));
    return answer;
  }
  DWORD OnDragOver(COleDataObject* data, DWORD, POINT point) override {
    steps.push_back("over " + Where(point) + " " + Text(data));
    return answer;
  }
  BOOL OnDrop(COleDataObject* data, DWORD effect, POINT point) override {
    steps.push_back("drop " + Where(point) + " " + Text(data) + " " + std::to_string(effect));
    return take;
  }
  void OnDragLeave() override { steps.push_back("leave"); }
  // Points less than 10 below the top of the client area ask for scrolling. The test uses this to
  // see that a scrolling step does not reach OnDragOver.
  DWORD OnDragScroll(DWORD, POINT point) override { return point.y < 10 ? DROPEFFECT_SCROLL : DROPEFFECT_NONE; }
  static std::string Where(POINT point) { return std::to_string(point.x) + "," + std::to_string(point.y); }
  static std::string Text(COleDataObject* data) {
    CString text;
    // A dash stands for no data object or no text in it. The returned std::string is built before
    // the local CString goes, so the pointer into it is still good.
    return data && data->GetText(CF_TEXT, text) ? (const char*)text : "-";
  }
  std::vector<std::string> steps;
  // The test changes answer and take between drags to choose how the view responds.
  DWORD answer = DROPEFFECT_COPY;
  BOOL take = TRUE;
};

TEST_F(OleData, ADropTargetHandsEachStepToItsViewInClientPoints) {
  CFrameWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "drop frame", WS_OVERLAPPEDWINDOW, {100, 100, 500, 400}, nullptr, 0));
  TDropView shown;
  TDropView* view = &shown;
  ASSERT_TRUE(view->CreateView(&frame, 0xE900, {20, 30, 300, 200}));
  COleDropTarget target;
  ASSERT_TRUE(target.Register(view));
  EXPECT_FALSE(target.Register(view)) << "a window has one target";
  EXPECT_EQ(view, target.GetWindow());
  POINT origin = {0, 0};
  // The drop interface takes screen points while the view records client points. With the client
  // origin added to each point, a drag at origin + (5, 40) must be recorded as "5,40".
  ClientToScreen(view->m_hWnd, &origin);

  COleDataSource source;
  source.CacheGlobalData(CF_TEXT, WfGlobalText("dragged"));
  IDataObject* data = source.GetDataObject(FALSE);
  IDropTarget* drop = target.GetIDropTarget();
  // The effect goes in as what the source allows and comes out as what was chosen: copy or move
  // goes in, and the view's answer leaves copy.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(S_OK, drop->DragEnter(data, MK_LBUTTON, {origin.x + 5, origin.y + 40}, &effect));
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, effect);
  // Near the top the view scrolls: no over step.
  effect = DROPEFFECT_COPY;
  ASSERT_EQ(S_OK, drop->DragOver(MK_LBUTTON, {origin.x + 5, origin.y + 2}, &effect));
  EXPECT_EQ((DWORD)DROPEFFECT_SCROLL, effect);
  // A copy the source does not allow is no drop.
  effect = DROPEFFECT_MOVE;
  ASSERT_EQ(S_OK, drop->DragOver(MK_LBUTTON, {origin.x + 6, origin.y + 50}, &effect));
  // The view was asked and answered copy, which is not among the allowed effects, so nothing
  // remains. The step "over 6,50" is recorded all the same.
  EXPECT_EQ((DWORD)DROPEFFECT_NONE, effect);
  effect = DROPEFFECT_COPY;
  ASSERT_EQ(S_OK, drop->DragOver(MK_LBUTTON, {origin.x + 7, origin.y + 60}, &effect));
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, effect);
  ASSERT_EQ(S_OK, drop->Drop(data, 0, {origin.x + 8, origin.y + 70}, &effect));
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, effect);
  // Five calls leave four steps, since the scrolling one is not recorded. The final 1 is
  // DROPEFFECT_COPY as OnDrop received it.
  EXPECT_EQ(std::vector<std::string>({"enter 5,40 dragged", "over 6,50 dragged", "over 7,60 dragged",
                                      "drop 8,70 dragged 1"}),
            view->steps);

  // A drop the view refuses, and a drag that leaves.
  view->steps.clear();
  view->take = FALSE;
  effect = DROPEFFECT_COPY;
  drop->DragEnter(data, MK_LBUTTON, {origin.x + 1, origin.y + 20}, &effect);
  drop->Drop(data, 0, {origin.x + 1, origin.y + 20}, &effect);
  // OnDrop was called with copy but returned FALSE, and the source must then be told that nothing
  // was taken.
  EXPECT_EQ((DWORD)DROPEFFECT_NONE, effect);
  effect = DROPEFFECT_COPY;
  // The drop ended the drag before it, so a new one has to begin with its own enter step.
  drop->DragEnter(data, MK_LBUTTON, {origin.x + 1, origin.y + 20}, &effect);
  drop->DragLeave();
  EXPECT_EQ(std::vector<std::string>({"enter 1,20 dragged", "drop 1,20 dragged 1", "enter 1,20 dragged", "leave"}),
            view->steps);
  target.Revoke();
  EXPECT_EQ(nullptr, target.GetWindow());
  EXPECT_TRUE(target.Register(view)) << "free again after the revoke";
  // The target is revoked while the window still exists, before the frame takes the view's window
  // with it.
  target.Revoke();
  frame.DestroyWindow();
}

// Asks once and gives the answer.
class TOneAnswer : public COleDropSource {
 public:
  explicit TOneAnswer(SCODE answer) : answer(answer) {}
  // Returns the fixed answer whatever the keys are, so a drag can run its course without a real
  // mouse.
  SCODE QueryContinueDrag(BOOL, DWORD keys) override {
    ++asked;
    lastKeys = keys;
    return answer;
  }
  SCODE answer;
  int asked = 0;
  DWORD lastKeys = 0xFFFF;
};

TEST_F(OleData, ADragEndsAsItsDropSourceSays) {
  COleDataSource source;
  source.CacheGlobalData(CF_TEXT, WfGlobalText("dragged"));
  TOneAnswer cancel(DRAGDROP_S_CANCEL);
  EXPECT_EQ((DWORD)DROPEFFECT_NONE, source.DoDragDrop(DROPEFFECT_COPY, &cancel));
  // How often OLE asks is its own affair; the test relies only on having been asked.
  EXPECT_GE(cancel.asked, 1);
  // The standard source drops once no button is down.
  COleDropSource standard;
  // The first argument is the Escape key. Without a button the drag drops, with the button held it
  // goes on, and Escape cancels it even while the button is down.
  EXPECT_EQ(DRAGDROP_S_DROP, standard.QueryContinueDrag(FALSE, 0));
  EXPECT_EQ(S_OK, standard.QueryContinueDrag(FALSE, MK_LBUTTON));
  EXPECT_EQ(DRAGDROP_S_CANCEL, standard.QueryContinueDrag(TRUE, MK_LBUTTON));
  EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, standard.GiveFeedback(DROPEFFECT_COPY));
}

}  // namespace
