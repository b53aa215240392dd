// Copy and Paste, and drag and drop through the views' drop targets with
// data the tests build (no mouse), over the program's frame on a channel
// to the exchange emulator's I/O group: the clipboard's three formats, the
// paste by the copy rules with the replace question, the objects text cut
// at its tabs, a drop of an object on itself refused, the name check for a
// tape, the refusals without a channel, and folders and shortcuts refused.
// The PC's files go up to the test command's FTP server, in the reverse of
// the shell's order.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_program.h"
#include "xdcopypeer.h"
#include "xddoc.h"
#include "xderrordlg.h"
#include "xdframe.h"
#include "xdframepeer.h"
#include "xdftppeer.h"
#include "xdhint.h"
#include "xdlistview.h"
#include "xdmmlsession.h"
#include "xdmsgdlgs.h"
#include "xdres.h"
#include "xdtreeview.h"

namespace {

using xdtest::TDrag;

TMmlIoFile File(const char* name, const char* fileClass) {
  TMmlIoFile file;
  file.name = name;
  file.fileClass = fileClass;
  file.device.clear();
  return file;
}

// VOL1 with simple files A, B and LONGNAME (8 characters) and composite
// files C and D; a tape beside the hard drive.
TMmlEmulatorOptions IoGroup() {
  TMmlEmulatorOptions options = xdtest::IoGroupOptions({File("A", "SPL"), File("B", "SPL"), File("LONGNAME", "SPL"),
                                                         File("SEVEN77", "SPL"), File("C", "CMP"), File("D", "CMP")});
  options.ioGroup.volumes = {"VOL1"};
  TMmlIoDrive tape;
  tape.io = "MT-1";
  tape.deviceFile = "MTF";
  options.ioGroup.drives = {tape};
  return options;
}

std::string ProgramFolder() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return std::string(cwd) + "\\";
}

class TState : public CCmdUI {
 public:
  void Enable(BOOL on) override { enabled = on != FALSE; }
  bool enabled = false;
};

class TUpdates : public CObjectUpdater {
 public:
  COpResult UpdateObject(CFsObject* object, const char* title) override {
    asked.push_back(std::string(object->GetWholeName().Text()) + ": " + title);
    return COpResult(0);
  }
  std::vector<std::string> asked;
};

// Boxes answered as a script says; the Working dialog is left alone.
class TAnswers : public DialogAnswerer {
 public:
  explicit TAnswers(std::vector<Answer> script, int otherwise = IDOK)
      : DialogAnswerer(std::move(script), otherwise, "", Options{nullptr, 0, 0, "Xferdesk - Working"}) {}
};

const GUID kFileCopyRecord = {0x4B3B470B, 0x5D4A, 0x11D2, {0xB4, 0x5A, 0x00, 0xC0, 0x4F, 0xA9, 0x97, 0x5C}};

// The program's frame from the template with its tree, a list beside it,
// the channel open to the emulator (with the file-copy record when one is
// given), SPG_0, its drives and VOL1 read.
class Copies : public ::testing::Test {
 protected:
  Copies() : emulator(IoGroup()) {}
  void SetUp() override { Start(nullptr); }
  void Start(const unsigned char* fileCopy) {
    CMainFrame::s_showSplash = FALSE;
    ASSERT_NE(0, port = emulator.Start());
    const std::string channelFile = BesideTest("xdcopy-exchange.chn");
    ASSERT_TRUE(WriteMmlChannelFile(channelFile, "EXCH1", port, 0, 1));
    ASSERT_TRUE(AfxOleInit());
    ASSERT_TRUE(xdtest::OpenProgramFrame(app, doc, frame));
    tree = dynamic_cast<CXDTreeView*>(frame->GetActiveView());
    ASSERT_NE(nullptr, tree);
    session = dynamic_cast<CMMLChannelSession*>(&frame->GetSession());
    ASSERT_NE(nullptr, session);
    session->SetModelFolder(ProgramFolder().c_str());
    NCHANNEL channel = session->SelectChannelFile(channelFile.c_str());
    ASSERT_NE(nullptr, channel);
    if (fileCopy) NCSetProp(channel, &kFileCopyRecord, 0, fileCopy, 401);
    COpResult opened = session->OpenChannel(channel);
    ASSERT_EQ(0, opened.Code()) << opened.CStr();
    frame->BindCommands();
    frame->RebuildTree(*doc->GetRoot());
    list = new CXDListView;
    RECT area = {0, 0, 400, 300};
    ASSERT_TRUE(list->CreateView(frame, 0xE901, area));
    list->OnInitialUpdate();
    doc->AddView(list);
    frame->SetPanes(tree, list);
    frame->SetObjectUpdater(&updates);
    frame->SetActiveView(tree);

    ravix = doc->GetRoot()->GetChildAt(0);
    spg0 = ravix->GetChildAt(0);
    Read(spg0);
    hd = spg0->FindChild("HD-1");
    Read(hd);
    vol1 = hd->FindChild("VOL1");
    Read(vol1);
    tape = spg0->FindChild("MT-1 (A)");
    ASSERT_NE(nullptr, tape);
    SendUpdateHint(doc, nullptr, ravix, HINT_RESYNC);
  }
  void TearDown() override {
    if (frame) {
      frame->SetObjectUpdater(nullptr);
      SendMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    AfxOleTerm();
    emulator.Stop();
    CMainFrame::s_showSplash = TRUE;
  }
  void Read(CFsObject* object) {
    ASSERT_NE(nullptr, object);
    COpResult result = object->Refresh();
    ASSERT_EQ(0, result.Code()) << object->GetWholeName().Text() << ": " << result.CStr();
  }
  HWND TreeWnd() { return tree->GetTreeCtrl().m_hWnd; }
  HWND ListWnd() { return list->GetListCtrl().m_hWnd; }
  HTREEITEM Node(CFsObject* object) {
    CTreeCtrl& nodes = tree->GetTreeCtrl();
    for (HTREEITEM node = nodes.GetRootItem(); node;) {
      if (tree->NodeObject(node) == object) return node;
      nodes.Expand(node, TVE_EXPAND);
      HTREEITEM next = nodes.GetChildItem(node);
      for (HTREEITEM at = node; !next && at; at = nodes.GetParentItem(at)) next = nodes.GetNextSiblingItem(at);
      node = next;
    }
    return nullptr;
  }
  // The node shown and its label's middle.
  POINT At(CFsObject* object) {
    HTREEITEM node = Node(object);
    EXPECT_NE(nullptr, node);
    tree->GetTreeCtrl().EnsureVisible(node);
    return xdtest::NodePoint(TreeWnd(), node);
  }
  size_t SentCount() { return xdtest::SentLines(emulator).size(); }
  std::vector<std::string> SentSince(size_t from) {
    std::vector<std::string> lines = xdtest::SentLines(emulator);
    return std::vector<std::string>(lines.begin() + (from < lines.size() ? from : lines.size()), lines.end());
  }
  bool Enabled(void (CMainFrame::*update)(CCmdUI*)) {
    TState state;
    (frame->*update)(&state);
    return state.enabled;
  }
  // A file of the test's folder, written.
  std::string LocalFile(const std::string& name, const std::string& bytes) {
    static std::string folder = NewTestFolder("xdcopy");
    std::string path = folder + "\\" + name;
    WriteBytes(path, bytes);
    return path;
  }
  void Command(UINT id) { SendMessageA(frame->m_hWnd, WM_COMMAND, id, 0); }

  CWinApp app{"Xferdesk copy test"};
  TMmlEmulator emulator;
  int port = 0;
  CXferdeskDoc* doc = nullptr;
  CMainFrame* frame = nullptr;
  CMMLChannelSession* session = nullptr;
  CXDTreeView* tree = nullptr;
  CXDListView* list = nullptr;
  TUpdates updates;
  CFsObject *ravix = nullptr, *spg0 = nullptr, *hd = nullptr, *vol1 = nullptr, *tape = nullptr;
};

// Copy puts the targets' table as text and "Csv" and their paths on the
// clipboard; the columns are those every target knows or has read.
TEST_F(Copies, CopyGivesTheThreeFormats) {
  frame->SetActiveView(nullptr);
  frame->SetSelectedObjects({vol1->FindChild("A"), vol1->FindChild("C")});
  ASSERT_TRUE(Enabled(&CMainFrame::OnUpdateCopy));
  Command(ID_EDIT_COPY_OBJECTS);
  const std::string header = "Name\tType\tPath\t";
  const std::string a = "A\tSimple file\t\\RAVIX\\SPG_0\\HD-1\\VOL1\t";
  const std::string c = "C\tComposite file\t\\RAVIX\\SPG_0\\HD-1\\VOL1\t";
  EXPECT_EQ(header + "\r\n" + a + "\r\n" + c + "\r\n", xdtest::ClipboardText(CF_TEXT));
  EXPECT_EQ(header + "\n" + a + "\n" + c + "\n", xdtest::ClipboardText(WfRegisterClipboardFormat("Csv")));
  EXPECT_EQ("\\RAVIX\\SPG_0\\HD-1\\VOL1\\A\t\\RAVIX\\SPG_0\\HD-1\\VOL1\\C\t",
            xdtest::ClipboardText(frame->ObjectsClipboardFormat()));
  EXPECT_EQ(frame->ObjectsClipboardFormat(),
            WfRegisterClipboardFormat("Xferdesk-27A49E10-40F4-11D2-B454-00C04FA9975C"));

  // The properties' copy: the plain text as text, the other as "Csv".
  COleDataSource source;
  ASSERT_TRUE(PutTextAndCsv("x\n", "x\r\n", source));
  COleDataObject data;
  data.Attach(source.GetDataObject(TRUE));
  CString text;
  EXPECT_TRUE(data.GetText(CF_TEXT, text));
  EXPECT_STREQ("x\r\n", text);
  EXPECT_TRUE(data.GetText(frame->CsvClipboardFormat(), text));
  EXPECT_STREQ("x\n", text);
}

TEST_F(Copies, ObjectsTextIsCutAtItsTabs) {
  const struct {
    const char* text;
    std::vector<std::string> paths;
  } cases[] = {
      {"\\A\t\\B\t", {"\\A", "\\B"}},
      {"\\A\t\\B", {"\\A"}},  // no tab after the last: lost
      {"\\A", {}},
      {"", {}},
      {"\t\t", {"", ""}},
  };
  for (const auto& c : cases) {
    COleDataSource source;
    xdtest::OfferObjects(source, c.text);
    COleDataObject data;
    data.Attach(source.GetDataObject(TRUE));
    std::vector<KqString> paths;
    ASSERT_TRUE(frame->ReadObjectPaths(&data, paths)) << c.text;
    std::vector<std::string> got;
    for (const KqString& path : paths) got.push_back(path.Text() ? path.Text() : "");
    EXPECT_EQ(c.paths, got) << c.text;
  }
  COleDataSource none;
  COleDataObject data;
  data.Attach(none.GetDataObject(TRUE));
  std::vector<KqString> paths;
  EXPECT_FALSE(frame->ReadObjectPaths(&data, paths));
}

// Paste for one target by the copy rules: a simple file into a composite
// file at once, onto another simple file only after Yes to the question.
TEST_F(Copies, PasteCopiesByTheCopyRules) {
  frame->SetActiveView(nullptr);
  frame->SetSelectedObject(vol1->FindChild("A"));
  Command(ID_EDIT_COPY_OBJECTS);
  frame->SetSelectedObjects({vol1->FindChild("C"), vol1->FindChild("D")});
  EXPECT_FALSE(Enabled(&CMainFrame::OnUpdatePaste)) << "two targets";
  frame->SetSelectedObject(vol1->FindChild("C"));
  ASSERT_TRUE(Enabled(&CMainFrame::OnUpdatePaste));
  size_t before = SentCount();
  Command(ID_EDIT_PASTE_OBJECTS);
  EXPECT_TRUE(xdtest::WasSent(emulator, "INFIT:FILE1=A, FILE2=C-A;")) << SentSince(before).size();
  EXPECT_EQ(std::vector<std::string>({"C: Could not update 'C' after copying files."}), updates.asked);

  // Onto the simple file B: No copies nothing and ends the list.
  frame->SetSelectedObject(vol1->FindChild("B"));
  before = SentCount();
  {
    TAnswers answers({{IDNO, "", {}, {}}}, IDCANCEL);
    Command(ID_EDIT_PASTE_OBJECTS);
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ("Are you sure you want to replace file 'B' with 'A'?", answers.Texts()[0]);
  }
  EXPECT_EQ(0u, SentSince(before).size());
  {
    TAnswers answers({{IDYES, "", {}, {}}}, IDCANCEL);
    Command(ID_EDIT_PASTE_OBJECTS);
    EXPECT_GE(answers.Used(), 1u);
  }
  EXPECT_TRUE(xdtest::WasSent(emulator, "INFIT:FILE1=A, FILE2=B;"));
}

// Paste is enabled for the PC's files only when none is a folder or a
// shortcut, and for nothing else on the clipboard.
TEST_F(Copies, PasteEnablingByTheClipboard) {
  frame->SetActiveView(nullptr);
  frame->SetSelectedObject(vol1);
  std::string file = LocalFile("plain.txt", "x");
  std::string folder = NewTestFolder("xdcopyfolder");
  std::string link = LocalFile("short.lnk", "L");
  const struct {
    std::vector<std::string> files;
    bool enabled;
  } cases[] = {{{file}, true}, {{file, folder}, false}, {{link}, false}, {{}, false}};
  for (const auto& c : cases) {
    COleDataSource* source = new COleDataSource;
    xdtest::OfferFiles(*source, c.files);
    ASSERT_TRUE(source->SetClipboard());
    delete source;
    EXPECT_EQ(c.enabled, Enabled(&CMainFrame::OnUpdatePaste)) << c.files.size();
  }
  COleDataSource* text = new COleDataSource;
  text->CacheGlobalData(CF_TEXT, WfGlobalText("just text"));
  ASSERT_TRUE(text->SetClipboard());
  delete text;
  EXPECT_FALSE(Enabled(&CMainFrame::OnUpdatePaste));
}

// Over the tree: a composite file onto itself is refused, onto another
// allowed; a drop reaches the frame with the node's object.
TEST_F(Copies, TreeDropRefusesAnObjectOnItself) {
  CFsObject* c = vol1->FindChild("C");
  CFsObject* d = vol1->FindChild("D");
  COleDataSource source;
  xdtest::OfferObjects(source, "\\RAVIX\\SPG_0\\HD-1\\VOL1\\C\t");
  TDrag drag(tree->GetDropTarget(), source);
  ASSERT_EQ(tree, tree->GetDropTarget().GetWindow()) << "registered";
  POINT onC = At(c), onD = At(d);
  EXPECT_EQ((DWORD)DROPEFFECT_NONE, drag.Enter(TreeWnd(), onC));
  EXPECT_TRUE(tree->IsDragOver());
  EXPECT_EQ(c, tree->GetCurrentObject()) << "drop-highlighted";
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, drag.Over(TreeWnd(), onD));
  EXPECT_EQ(d, tree->GetCurrentObject());
  EXPECT_EQ((DWORD)DROPEFFECT_NONE, drag.Over(TreeWnd(), At(vol1))) << "a composite file is no volume's";
  drag.Leave();
  EXPECT_FALSE(tree->IsDragOver());
  EXPECT_EQ(nullptr, tree->GetCurrentObject()) << "nothing highlighted, nothing selected";
  EXPECT_EQ(0u, tree->GetTreeCtrl().GetItemState(Node(vol1), TVIS_DROPHILITED));

  // The emulator's D exists: the copy is refused and reported.
  TAnswers answers({}, IDOK);
  drag.Enter(TreeWnd(), onD);
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, drag.Drop(TreeWnd(), onD));
  EXPECT_FALSE(tree->IsDragOver());
  EXPECT_EQ(nullptr, tree->GetCurrentObject());
  EXPECT_TRUE(xdtest::WasSent(emulator, "INFIT:FILE1=C, FILE2=D;"));
  ASSERT_EQ(1u, answers.Used());
  EXPECT_NE(std::string::npos, answers.Texts()[0].find("The files were not successfully copied."));
}

// Over the list's rows: the row under the point is highlighted and asked;
// a drop beside the rows does nothing.
TEST_F(Copies, ListDropOnRows) {
  SendUpdateHint(doc, nullptr, vol1, HINT_SHOW_CONTENTS);
  int a = list->FindRow(vol1->FindChild("A")), c = list->FindRow(vol1->FindChild("C"));
  ASSERT_GE(a, 0);
  ASSERT_GE(c, 0);
  COleDataSource source;
  xdtest::OfferObjects(source, "\\RAVIX\\SPG_0\\HD-1\\VOL1\\A\t");
  TDrag drag(list->GetDropTarget(), source);
  EXPECT_EQ((DWORD)DROPEFFECT_NONE, drag.Enter(ListWnd(), xdtest::RowPoint(ListWnd(), a)));
  EXPECT_EQ(a, list->GetDropRow());
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, drag.Over(ListWnd(), xdtest::RowPoint(ListWnd(), c)));
  EXPECT_EQ(c, list->GetDropRow());
  EXPECT_EQ(0u, list->GetListCtrl().GetItemState(a, LVIS_DROPHILITED));
  EXPECT_EQ((UINT)LVIS_DROPHILITED, list->GetListCtrl().GetItemState(c, LVIS_DROPHILITED));
  EXPECT_EQ((DWORD)DROPEFFECT_NONE, drag.Over(ListWnd(), {395, 295}));
  EXPECT_EQ(-1, list->GetDropRow());
  TAnswers stray({}, IDOK);
  size_t before = SentCount();
  drag.Drop(ListWnd(), {395, 295});
  EXPECT_EQ(0u, SentSince(before).size());
  drag.Enter(ListWnd(), xdtest::RowPoint(ListWnd(), c));
  drag.Drop(ListWnd(), xdtest::RowPoint(ListWnd(), c));
  EXPECT_EQ(-1, list->GetDropRow());
  EXPECT_TRUE(xdtest::WasSent(emulator, "INFIT:FILE1=A, FILE2=C-A;"));
  EXPECT_EQ(0u, stray.Used());
}

// A name of 8 characters onto the tape: the long-name dialog, then a name
// of at most 7; closing either dialog copies nothing; 7 characters go at
// once under their own name.
TEST_F(Copies, LongNameOntoATapeAsksForSeven) {
  COleDataSource source;
  xdtest::OfferObjects(source, "\\RAVIX\\SPG_0\\HD-1\\VOL1\\LONGNAME\t");
  COleDataObject data;
  data.Attach(source.GetDataObject(TRUE));
  ASSERT_TRUE(frame->CanDrop(&data, tape));
  {
    TAnswers answers({{CDetailsDlg::kExtra, "", {}, {}}, {IDOK, "", {{CInputDlg::kValue, "SHORTNM"}}, {}}},
                           IDCANCEL);
    EXPECT_TRUE(frame->Drop(&data, tape));
    std::vector<DialogAnswerer::Seen> seen = answers.SeenBoxes();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ("Xferdesk - Filename too long", seen[0].caption);
    EXPECT_NE(std::string::npos, seen[0].text.find("names that is more than 7 or 8 charcters."));
    EXPECT_EQ("Xferdesk", seen[1].caption);
    EXPECT_NE(std::string::npos, seen[1].text.find("Enter file name"));
  }
  EXPECT_TRUE(xdtest::WasSent(emulator, "INFET:FILE1=LONGNAME,FILE2=SHORTNM,NODE2=A,IO2=MT-1;"));
  // Close on the first dialog, Cancel on the second: nothing sent.
  for (int second : {0, 1}) {
    size_t before = SentCount();
    std::vector<DialogAnswerer::Answer> script = {{second ? CDetailsDlg::kExtra : IDOK, "", {}, {}}};
    if (second) script.push_back({IDCANCEL, "", {}, {}});
    TAnswers answers(script, IDCANCEL);
    frame->Drop(&data, tape);
    std::vector<std::string> sent = SentSince(before);
    EXPECT_EQ(0u, sent.size()) << second << ": " << (sent.empty() ? "" : sent[0]);
  }
  // Seven characters: no question.
  COleDataSource seven;
  xdtest::OfferObjects(seven, "\\RAVIX\\SPG_0\\HD-1\\VOL1\\SEVEN77\t");
  COleDataObject sevenData;
  sevenData.Attach(seven.GetDataObject(TRUE));
  TAnswers none({}, IDCANCEL);
  frame->Drop(&sevenData, tape);
  EXPECT_TRUE(xdtest::WasSent(emulator, "INFET:FILE1=SEVEN77,FILE2=SEVEN77,NODE2=A,IO2=MT-1;"));
  EXPECT_EQ(0u, none.Used()) << (none.Used() ? none.Texts()[0] : "");
}

// Without a channel: one "There is no open channel." for each path, and the
// PC's files meet the file-copy notice.
TEST_F(Copies, WithoutAChannelEachPathIsRefused) {
  CFsObject* c = vol1->FindChild("C");
  ASSERT_EQ(0, session->CloseChannel().Code());
  frame->BindCommands();
  COleDataSource source;
  xdtest::OfferObjects(source, "\\RAVIX\\SPG_0\\HD-1\\VOL1\\A\t\\RAVIX\\SPG_0\\HD-1\\VOL1\\B\t");
  COleDataObject data;
  data.Attach(source.GetDataObject(TRUE));
  {
    TAnswers answers({}, IDOK);
    EXPECT_TRUE(frame->Drop(&data, c));
    EXPECT_EQ(std::vector<std::string>({"There is no open channel.", "There is no open channel."}), answers.Texts());
  }
  EXPECT_TRUE(updates.asked.empty());

  COleDataSource files;
  xdtest::OfferFiles(files, {LocalFile("nochan.txt", "x")});
  COleDataObject fileData;
  fileData.Attach(files.GetDataObject(TRUE));
  frame->ReadDroppedFiles(&fileData);
  ASSERT_TRUE(frame->CanDrop(&fileData, vol1));
  {
    TAnswers answers({}, IDOK);
    EXPECT_TRUE(frame->Drop(&fileData, vol1));
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ("Xferdesk", answers.SeenBoxes()[0].caption);
    EXPECT_NE(std::string::npos, answers.Texts()[0].find("The current driver does not support file copying"));
  }
  EXPECT_TRUE(frame->GetDroppedFiles().empty()) << "emptied by the drop";
}

// Unknown paths and pairs the copy table forbids have their own boxes.
TEST_F(Copies, SourcesThatCannotBeCopied) {
  COleDataSource source;
  xdtest::OfferObjects(source, "\\RAVIX\\SPG_0\\HD-1\\VOL1\\GONE\t\\RAVIX\\SPG_0\\HD-1\\VOL1\\C\t");
  COleDataObject data;
  data.Attach(source.GetDataObject(TRUE));
  TAnswers answers({}, IDOK);
  size_t before = SentCount();
  frame->Drop(&data, vol1);
  EXPECT_EQ(std::vector<std::string>({"Unable to find the object '\\RAVIX\\SPG_0\\HD-1\\VOL1\\GONE'.\nIt might have "
                                      "been removed?",
                                      "Not supported operation"}),
            answers.Texts());
  EXPECT_EQ(0u, SentSince(before).size());
}

// The PC's folders and shortcuts are refused over every target; files
// only onto volumes and composite files.
TEST_F(Copies, DroppedFoldersAndShortcutsAreRefused) {
  std::string file = LocalFile("one.txt", "1");
  std::string folder = NewTestFolder("xdcopydrop");
  std::string link = LocalFile("two.lnk", "L");
  const struct {
    std::vector<std::string> files;
    CFsObject* target;
    bool allowed;
  } cases[] = {
      {{file}, vol1, true},         {{file}, vol1->FindChild("C"), true}, {{file}, vol1->FindChild("A"), false},
      {{file}, hd, false},          {{file, folder}, vol1, false},        {{link}, vol1, false},
      {{folder}, vol1->FindChild("C"), false},
  };
  for (const auto& c : cases) {
    COleDataSource source;
    xdtest::OfferFiles(source, c.files);
    COleDataObject data;
    data.Attach(source.GetDataObject(TRUE));
    frame->ReadDroppedFiles(&data);
    EXPECT_EQ(c.allowed, frame->CanDrop(&data, c.target) != FALSE)
        << c.files.back() << " onto " << c.target->GetWholeName().Text();
    frame->ClearDroppedFiles();
  }
  // Through the tree's target: no copy over the volume.
  COleDataSource source;
  xdtest::OfferFiles(source, {file, folder});
  TDrag drag(tree->GetDropTarget(), source);
  EXPECT_EQ((DWORD)DROPEFFECT_NONE, drag.Enter(TreeWnd(), At(vol1)));
  EXPECT_EQ(2u, frame->GetDroppedFiles().size());
  drag.Leave();
  EXPECT_TRUE(frame->GetDroppedFiles().empty());
}

// With the channel's file copy on the test command's FTP server.
class PcCopies : public Copies {
 protected:
  void SetUp() override {
    if (!peer.Found()) PX_SKIP_WITHOUT_PEER("no FTP server (TELLARC_TEST_FTP_PORT)");
    ravixDir = peer.NewRavix();
    ASSERT_FALSE(ravixDir.empty());
    unsigned char record[401];
    record[0] = 1;
    peer.Settings(record + 1, ravixDir, peer.password);
    Start(record);
    ASSERT_TRUE(session->IsFileCopyActive());
    ASSERT_TRUE(CreateDirectoryA(Remote("\\HD").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(Remote("\\HD\\VOL1").c_str(), nullptr));
  }
  std::string Remote(const std::string& path) { return peer.served + "\\" + ravixDir + path; }
  TFtpPeer peer;
  std::string ravixDir;
};

// Two files dropped on the volume's node go up in the reverse of the
// shell's order; the volume is updated after.
TEST_F(PcCopies, DroppedFilesGoUpInReverseShellOrder) {
  std::string first = LocalFile("first.txt", Payload(3000)), second = LocalFile("second.bin", Payload(70000));
  COleDataSource source;
  xdtest::OfferFiles(source, {first, second});
  TDrag drag(tree->GetDropTarget(), source);
  POINT onVolume = At(vol1);
  ASSERT_EQ((DWORD)DROPEFFECT_COPY, drag.Enter(TreeWnd(), onVolume));
  ASSERT_EQ(2u, frame->GetDroppedFiles().size());
  TAnswers stray({}, IDOK);
  EXPECT_STREQ(second.c_str(), frame->GetDroppedFiles()[0].path);
  EXPECT_STREQ(first.c_str(), frame->GetDroppedFiles()[1].path);
  EXPECT_EQ((DWORD)DROPEFFECT_COPY, drag.Drop(TreeWnd(), onVolume));
  EXPECT_EQ(Payload(3000), ReadFileBytes(Remote("\\HD\\VOL1\\FIRST")));
  EXPECT_EQ(Payload(70000), ReadFileBytes(Remote("\\HD\\VOL1\\SECOND")));
  EXPECT_EQ(std::vector<std::string>({"VOL1: Could not update 'VOL1' after copying files from local client."}),
            updates.asked);
  EXPECT_TRUE(frame->GetDroppedFiles().empty());
  EXPECT_FALSE(session->IsBusy());
  EXPECT_EQ(0u, stray.Used()) << (stray.Used() ? stray.Texts()[0] : "");
}

// Names the exchange refuses fail before anything is sent: one report
// lists them in the order they were tried, the shell's reversed.
TEST_F(PcCopies, FailedFilesAreReportedInTryOrder) {
  std::string good = LocalFile("good.txt", "fine");
  std::string bad1 = LocalFile("thirteenchars.txt", "1"), bad2 = LocalFile("fourteenchars1.txt", "2");
  COleDataSource source;
  xdtest::OfferFiles(source, {bad1, good, bad2});
  COleDataObject data;
  data.Attach(source.GetDataObject(TRUE));
  frame->ReadDroppedFiles(&data);
  TAnswers answers({}, IDOK);
  ASSERT_TRUE(frame->Drop(&data, vol1));
  ASSERT_EQ(1u, answers.Used());
  std::string text = answers.Texts()[0];
  EXPECT_NE(std::string::npos, text.find("Some of the files were not successfully copied from the local client ."));
  size_t at2 = text.find(bad2), at1 = text.find(bad1);
  ASSERT_NE(std::string::npos, at1);
  ASSERT_NE(std::string::npos, at2);
  EXPECT_LT(at2, at1);
  EXPECT_EQ(std::string::npos, text.find(good));
  EXPECT_EQ("fine", ReadFileBytes(Remote("\\HD\\VOL1\\GOOD")));
  ASSERT_EQ(1u, updates.asked.size()) << "updated as some went up: " << updates.asked.back();
}

// Paste of the PC's files from the clipboard into a composite file: the
// remote names carry the composite file's.
TEST_F(PcCopies, PastedFilesGoIntoACompositeFile) {
  ASSERT_TRUE(CreateDirectoryA(Remote("\\HD\\VOL1\\C").c_str(), nullptr));
  std::string file = LocalFile("pasted.txt", "pasted bytes");
  COleDataSource* source = new COleDataSource;
  xdtest::OfferFiles(*source, {file});
  ASSERT_TRUE(source->SetClipboard());
  delete source;
  frame->SetActiveView(nullptr);
  frame->SetSelectedObject(vol1->FindChild("C"));
  ASSERT_TRUE(Enabled(&CMainFrame::OnUpdatePaste));
  TAnswers stray({}, IDOK);
  Command(ID_EDIT_PASTE_OBJECTS);
  EXPECT_EQ(0u, stray.Used());
  EXPECT_EQ("pasted bytes", ReadFileBytes(Remote("\\HD\\VOL1\\C\\C-PASTED")));
}

}  // namespace
