// Object properties on objects the exchange emulator's I/O group fills: the
// set's walk and lookup, its copy in both clipboard formats, the properties
// dialog's pages, rows and Copy, the multiple selection window's table and
// its Copy, and the frame's Properties command with its report and hint.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "pxhelp.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"
#include "xddlgsteps.h"
#include "xdframepeer.h"
#include "xdhint.h"
#include "xdnodes.h"
#include "xdfsfile.h"
#include "xdprops.h"
#include "xdpropsdlg.h"
#include "xdres.h"
#include "xdselect.h"

using xdtest::Click;
using xdtest::Text;

namespace {

typedef CPropertiesDlg D;

std::string S(const KqString& text) { return text.Text() ? text.Text() : ""; }

// SPG 0 with a flexible drive holding a volume and a node pair; a file on
// VOL1.
TMmlEmulatorOptions IoGroup() {
  TMmlIoFile file;
  file.name = "PLAIN";
  file.fileClass = "SPL";
  TMmlEmulatorOptions options = xdtest::IoGroupOptions({file});
  TMmlIoDrive drive;
  drive.spg = 0;
  drive.io = "FD-1";
  drive.deviceFile = "FDF";
  options.ioGroup.drives = {drive};
  TMmlNodePair pair;
  pair.spg = 0;
  pair.npair = 3;
  options.ioGroup.nodePairs = {pair};
  return options;
}

// What the views were told.
class TSeenHints : public CView {
 public:
  void OnUpdate(CView*, LPARAM hint, void* hintObject) override {
    seen.push_back({HintObject(hint), hintObject ? HintOf(hintObject)->m_type : -1});
  }
  std::vector<std::pair<CFsObject*, int>> seen;
};

class TState : public CCmdUI {
 public:
  void Enable(BOOL on) override { enabled = on != FALSE; }
  bool enabled = false;
};

// Posts the stop message to the session's window once, half a second on.
struct TLateStop {
  static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    PostMessageA(window, WM_XD_STOP, 0, 0);
  }
  static HWND window;
};
HWND TLateStop::window;

class Properties : public ::testing::Test {
 protected:
  void SetUp() override {
    peer.Open("xdprops-exchange.chn");
    ASSERT_FALSE(HasFatalFailure());
    session = dynamic_cast<CMMLChannelSession*>(&peer.frame->GetSession());
    ASSERT_NE(nullptr, session);
    CExchangeObject* root = peer.doc->GetRoot();
    ASSERT_EQ(1, root->GetChildCount());
    ravix = root->GetChildAt(0);
    spg0 = ravix->FindChild("SPG_0");
    ASSERT_NE(nullptr, spg0);
    ASSERT_EQ(0, Operation([&] { return spg0->Refresh(); }).Code());
    flexible = spg0->FindChild("FD-1 (A)");
    hd = spg0->FindChild("HD-1");
    ASSERT_NE(nullptr, flexible);
    ASSERT_NE(nullptr, hd);
  }
  COpResult Operation(const std::function<COpResult()>& run) {
    EXPECT_TRUE(session->BeginOperation());
    COpResult result = run();
    session->EndOperation();
    return result;
  }
  void Fill(CFsObject* object, CPropertySet& set) {
    COpResult filled = Operation([&] { return object->FillProperties(set); });
    ASSERT_EQ(0, filled.Code()) << filled.CStr();
  }
  std::vector<std::string> Walk(CPropertySet& set) {
    std::vector<std::string> entries;
    KqString name, value;
    if (!set.BeginEntries()) return entries;
    while (set.NextEntry(name, value)) entries.push_back(S(name) + "=" + S(value));
    return entries;
  }

  xdtest::TFrameOnEmulator peer{"Xferdesk properties test", IoGroup()};
  CMMLChannelSession* session = nullptr;
  CFsObject* ravix = nullptr;
  CFsObject* spg0 = nullptr;
  CFsObject* flexible = nullptr;
  CFsObject* hd = nullptr;
};

// The Ravix node at the top: one page of three entries, its location "\".
TEST_F(Properties, OnePageWalksAndCopiesInBothFormats) {
  CPropertySet set(*ravix);
  Fill(ravix, set);
  EXPECT_TRUE(peer.WasSent("DPWSP;"));
  EXPECT_EQ("\\", S(set.Location()));
  EXPECT_EQ("Ravix node", S(set.Type()));
  ASSERT_EQ(1, set.PageCount());
  EXPECT_EQ((std::vector<std::string>{"Mau=A-EX", "SB=B-SB", "SBState=WO"}), Walk(set));
  KqString name, value;
  EXPECT_FALSE(set.NextEntry(name, value)) << "the walk stays at its end";
  std::string csv, text;
  set.CopyTexts(csv, text);
  const std::string object = S(set.Name());
  EXPECT_EQ("Name,Location,Type,Mau,SB,SBState,\r\n" + object + ",\\,Ravix node,A-EX,B-SB,WO,\r\n", csv);
  EXPECT_EQ("Name\tLocation\tType\tMau\tSB\tSBState\t\n" + object + "\t\\\tRavix node\tA-EX\tB-SB\tWO\t\n", text);

  // One page of one entry: the walk gives it once, the copy names it.
  CPropertySet one(*ravix);
  ASSERT_TRUE(one.SetPageName(0, "General"));
  ASSERT_TRUE(one.AddEntry(0, "Mau", "A-EX"));
  EXPECT_TRUE(one.BeginEntries());
  EXPECT_TRUE(one.NextEntry(name, value));
  EXPECT_EQ("Mau", S(name));
  EXPECT_FALSE(one.NextEntry(name, value));
  one.CopyTexts(csv, text);
  EXPECT_EQ(0u, csv.find("Name,Location,Type,Mau,\r\n"));
  // No page, no walk: the copy has the object alone.
  CPropertySet none(*ravix);
  EXPECT_FALSE(none.BeginEntries());
  none.CopyTexts(csv, text);
  EXPECT_EQ("Name,Location,Type,\r\n" + object + ",\\,Ravix node,\r\n", csv);
}

// Pages 0 and 1 with page 0 empty: the walk gives page 1's; a page out of
// range changes nothing; the first of two entries of a name is found.
TEST_F(Properties, EmptyFirstPageAndLookup) {
  CPropertySet drive(*flexible);
  Fill(flexible, drive);
  ASSERT_EQ(2, drive.PageCount());
  EXPECT_STREQ("Media", drive.PageName(0));
  EXPECT_STREQ("Volume", drive.PageName(1));
  EXPECT_EQ(9, drive.EntryCount(0));
  EXPECT_EQ(10, drive.EntryCount(1));
  KqString value;
  ASSERT_TRUE(drive.FindValue("Totsize(KB)", value));
  EXPECT_EQ("1440", S(value)) << "the medium's, page 0, before the volume's";
  ASSERT_TRUE(drive.FindValue("Volume", value));
  EXPECT_EQ("EXT1", S(value));
  EXPECT_FALSE(drive.FindValue("volume", value)) << "case matters";
  EXPECT_FALSE(drive.FindValue("Nothing", value));

  CPropertySet split(*flexible);
  ASSERT_TRUE(split.SetPageName(0, "Media"));
  ASSERT_TRUE(split.SetPageName(1, "Volume"));
  for (int i = 0; i < drive.EntryCount(1); ++i) {
    KqString name, entry;
    drive.GetEntry(1, i, name, entry);
    ASSERT_TRUE(split.AddEntry(1, name, entry));
  }
  EXPECT_FALSE(split.SetPageName(5, "Out"));
  EXPECT_FALSE(split.AddEntry(5, "Out", "1"));
  EXPECT_EQ(2, split.PageCount());
  EXPECT_EQ(-1, split.EntryCount(5));
  EXPECT_EQ(nullptr, split.PageName(5));
  std::vector<std::string> walked = Walk(split);
  ASSERT_EQ(10u, walked.size());
  EXPECT_EQ("Volume=EXT1", walked.front());
  EXPECT_EQ("Format=MSDOS", walked[1]);
  EXPECT_EQ("\\" + S(ravix->GetName()) + "\\SPG_0", S(split.Location()));
}

// Fourteen rows of sixteen entries; the second tab's ten rows, the rest
// emptied and disabled; Copy puts both texts on the clipboard; Help.
TEST_F(Properties, DialogShowsFourteenRowsPerPageAndCopies) {
  CPropertySet set(*flexible);
  Fill(flexible, set);
  for (int i = 10; i <= 16; ++i) set.AddEntry(0, ("Extra" + std::to_string(i)).c_str(), std::to_string(i).c_str());
  ASSERT_EQ(16, set.EntryCount(0));
  std::string csv, text;
  set.CopyTexts(csv, text);
  // An old text that the copy replaces.
  ASSERT_TRUE(PutPropertiesOnClipboard("old", "old"));
  TPxHelpRequest before = {}, after = {};
  PxLastHelp(&before);
  D dlg(set, peer.frame);
  HWND shown = nullptr;
  xdtest::RunModal(dlg, {[&] {
    HWND d = shown = dlg.m_hWnd;
    char caption[64] = "";
    GetWindowTextA(d, caption, sizeof caption);
    EXPECT_STREQ("FD-1 (A) Properties", caption);
    EXPECT_EQ("FD-1 (A)", Text(d, D::kName));
    EXPECT_EQ(S(set.Location()), Text(d, D::kLocation));
    EXPECT_EQ("Flexible drive", Text(d, D::kType));
    EXPECT_EQ("Location:", Text(d, D::kLocationLabel));
    EXPECT_EQ("Type:", Text(d, D::kTypeLabel));
    EXPECT_NE(0, SendDlgItemMessageA(d, D::kIcon, STM_GETICON, 0, 0));
    HWND tabs = GetDlgItem(d, D::kTabs);
    ASSERT_EQ(2, (int)SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    char label[32] = "";
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = label;
    item.cchTextMax = sizeof label;
    SendMessageA(tabs, TCM_GETITEMA, 1, (LPARAM)&item);
    EXPECT_STREQ("Volume", label);
    EXPECT_EQ(0, (int)SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
    KqString name, value;
    for (int row = 0; row < D::kRows; ++row) {
      set.GetEntry(0, row, name, value);
      EXPECT_EQ(S(name), Text(d, D::kRowLabels[row])) << row;
      EXPECT_EQ(S(value), Text(d, D::kRowValues[row])) << row;
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, D::kRowValues[row]))) << row;
    }
    EXPECT_EQ("Extra14", Text(d, D::kRowLabels[13])) << "the fifteenth and sixteenth are not shown";
    // The operator takes the second tab.
    SendMessageA(tabs, TCM_SETCURSEL, 1, 0);
    NMHDR change = {tabs, (UINT_PTR)D::kTabs, (UINT)TCN_SELCHANGE};
    SendMessageA(d, WM_NOTIFY, D::kTabs, (LPARAM)&change);
    EXPECT_EQ("Volume", Text(d, D::kRowLabels[0]));
    EXPECT_EQ("EXT1", Text(d, D::kRowValues[0]));
    EXPECT_EQ("Size(KB)", Text(d, D::kRowLabels[9]));
    for (int row = 10; row < D::kRows; ++row) {
      EXPECT_EQ("", Text(d, D::kRowLabels[row])) << row;
      EXPECT_EQ("", Text(d, D::kRowValues[row])) << row;
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, D::kRowLabels[row]))) << row;
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, D::kRowValues[row]))) << row;
    }
    Click(d, D::kCopy);
    Click(d, D::kHelp);
    Click(d, IDOK);
  }});
  EXPECT_NE(nullptr, shown);
  ASSERT_TRUE(PxLastHelp(&after));
  EXPECT_EQ(before.count + 1, after.count);
  EXPECT_EQ((ULONG_PTR)1007, after.data);

  // The copy holds every entry of both pages, the sixteen of page 0 too.
  EXPECT_NE(std::string::npos, csv.find(",Extra16,"));
  EXPECT_NE(std::string::npos, csv.find(",Extra16,Volume,Format,"));
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto read = [](UINT format) {
    HANDLE data = GetClipboardData(format);
    const char* bytes = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    std::string copy = bytes ? bytes : "(none)";
    if (bytes) GlobalUnlock(data);
    return copy;
  };
  std::string plain = read(CF_TEXT), comma = read(RegisterClipboardFormatA("Csv"));
  CloseClipboard();
  EXPECT_EQ(text, plain);
  EXPECT_EQ(csv, comma);
  EXPECT_EQ(0u, comma.find("Name,Location,Type,Status,Sects,"));
  EXPECT_EQ(0u, plain.find("Name\tLocation\tType\tStatus\tSects\t"));
}

// Two objects where only the second has the volume's entries: the first's
// row shows "N/A" there; rows stand last set first; Copy only answers.
TEST_F(Properties, MultipleSelectionTableWithNA) {
  CObjList sets;
  CPropertySet* disk = new CPropertySet(*hd);
  sets.AddTail(disk);
  Fill(hd, *disk);
  CPropertySet* drive = new CPropertySet(*flexible);
  sets.AddTail(drive);
  Fill(flexible, *drive);
  std::vector<KqString> names;
  std::string header = MultiPropertiesHeader(sets, names);
  EXPECT_EQ(
      "Name\tLocation\tType\tStatus\tSects\tStrack\tTracks\tHeads\tTotsize(KB)\tAllocsize(KB)\tSubunits\tSize(KB)\t"
      "Volume\tFormat\tRev\tDate\tUsedsize(KB)\tLimit\tNode\tIO\t",
      header);
  ASSERT_EQ(17u, names.size());
  std::string diskRow = MultiPropertiesRow(*disk, names);
  EXPECT_EQ(0u, diskRow.find("HD-1\t" + S(disk->Location()) + "\tHard drive\t"));
  EXPECT_NE(std::string::npos, diskRow.find("\t512000\tN/A\tN/A\tN/A\tN/A\tN/A\tN/A\tN/A\tN/A\t"));
  std::string driveRow = MultiPropertiesRow(*drive, names);
  EXPECT_EQ(std::string::npos, driveRow.find("N/A"));

  CMultiPropertiesWnd* window = CMultiPropertiesWnd::Open(sets, peer.frame);
  ASSERT_NE(nullptr, window);
  HWND w = window->m_hWnd;
  char title[64] = "";
  GetWindowTextA(w, title, sizeof title);
  EXPECT_STREQ("Multiple selection properties", title);
  CListCtrl& list = window->GetList();
  EXPECT_EQ(CMultiPropertiesWnd::kList, GetDlgCtrlID(list.m_hWnd));
  EXPECT_EQ(20, list.GetColumnCount());
  ASSERT_EQ(2, list.GetItemCount());
  EXPECT_STREQ("FD-1 (A)", list.GetItemText(0, 0)) << "the last set on top";
  EXPECT_EQ((DWORD_PTR)1, list.GetItemData(0));
  EXPECT_STREQ("HD-1", list.GetItemText(1, 0));
  EXPECT_EQ((DWORD_PTR)0, list.GetItemData(1));
  EXPECT_STREQ("N/A", list.GetItemText(1, 12)) << "the hard drive has no volume";
  EXPECT_STREQ("EXT1", list.GetItemText(0, 12));
  // Painted, the list fills the client area.
  SetWindowPos(w, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
  UpdateWindow(w);
  RECT client, shown;
  GetClientRect(w, &client);
  GetWindowRect(list.m_hWnd, &shown);
  EXPECT_EQ(client.right, shown.right - shown.left);
  EXPECT_EQ(client.bottom, shown.bottom - shown.top);
  // Close has no handler: disabled; Copy is enabled and only answers.
  HMENU file = GetSubMenu(GetMenu(w), 0), edit = GetSubMenu(GetMenu(w), 1);
  SendMessageA(w, WM_INITMENUPOPUP, (WPARAM)file, 0);
  SendMessageA(w, WM_INITMENUPOPUP, (WPARAM)edit, 1);
  EXPECT_TRUE(GetMenuState(file, ID_MULTIPROPS_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(edit, ID_MULTIPROPS_COPY, MF_BYCOMMAND) & MF_GRAYED);
  {
    DialogAnswerer answerer({}, IDOK);
    PostMessageA(w, WM_COMMAND, ID_MULTIPROPS_COPY, 0);
    EXPECT_TRUE(PumpUntil([&] { return answerer.Used() >= 1; }, 60000));
    ASSERT_EQ(1u, answerer.Used());
    EXPECT_EQ("Nooo, not yet!", answerer.SeenBoxes()[0].text);
  }
  SendMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
}

// The frame's command on the selected drive: the pages read from the
// exchange shown, the views told of its change; a refused read reported;
// a stopped one shows nothing; no target, no command.
TEST_F(Properties, FrameCommandReadsShowsAndReports) {
  CMainFrame* frame = peer.frame;
  TSeenHints views;
  peer.doc->AddView(&views);
  TState state;
  frame->SetSelectedObject(flexible);
  state.m_nID = ID_FILE_PROPERTIES;
  state.DoUpdate(frame, TRUE);
  EXPECT_TRUE(state.enabled);

  std::string name, type;
  COpResult shown = xdtest::RunCommand([&] { return frame->ShowProperties(); }, "FD-1 (A) Properties",
                                       {[&] {
                                         HWND d = xdtest::FindDialog("FD-1 (A) Properties");
                                         ASSERT_NE(nullptr, d);
                                         name = Text(d, D::kName);
                                         type = Text(d, D::kRowLabels[0]) + "=" + Text(d, D::kRowValues[0]);
                                         Click(d, IDOK);
                                       }});
  EXPECT_EQ(0, shown.Code()) << shown.CStr();
  EXPECT_EQ("FD-1 (A)", name);
  EXPECT_EQ("Status=MOUNTED", type);
  EXPECT_TRUE(peer.WasSent("INMEP:NODE=A,IO=FD-1;"));
  ASSERT_EQ(1u, views.seen.size());
  EXPECT_EQ(flexible, views.seen[0].first);
  EXPECT_EQ((int)HINT_CHANGED, views.seen[0].second);
  EXPECT_FALSE(session->IsBusy());

  // A file the exchange does not know: the report, no dialog, no hint.
  ASSERT_EQ(0, Operation([&] { return hd->Refresh(); }).Code());
  CFsObject* volume = hd->FindChild("VOL1");
  ASSERT_NE(nullptr, volume);
  CSimpleFile* missing = new CSimpleFile(volume, "MISSING");
  volume->AddChildAtTail(missing);
  frame->SetSelectedObject(missing);
  std::string message, description;
  COpResult refused = xdtest::RunCommand([&] { return frame->ShowProperties(); }, "Xferdesk",
                                         {xdtest::ReadError(message, description)});
  EXPECT_GT(refused.Code(), 0);
  EXPECT_EQ("Could not retrieve properties for : 'MISSING'", message);
  EXPECT_NE(std::string::npos, description.find("FILE NOT FOUND")) << "the exchange's reply";
  EXPECT_EQ(1u, views.seen.size());

  // Stop while the exchange is silent: cancelled, nothing shown.
  peer.emulator.AddRawCommand("DPWSP", "", "");
  frame->SetSelectedObject(ravix);
  TLateStop::window = session->m_hWnd;
  SetTimer(nullptr, 0, 500, TLateStop::Tick);
  DialogAnswerer reports({}, IDOK, "Xferdesk");
  COpResult stopped = xdtest::RunCommand([&] { return frame->ShowProperties(); }, "Xferdesk", {});
  EXPECT_EQ(-1, stopped.Code()) << stopped.CStr();
  EXPECT_EQ(0u, reports.Used()) << "no report of a stop";
  EXPECT_EQ(1u, views.seen.size());
  EXPECT_FALSE(session->IsBusy());

  // Nothing selected, or an object without properties: nothing happens.
  size_t sent = peer.Sent().size();
  frame->SetSelectedObjects({});
  EXPECT_EQ(14, frame->ShowProperties().Code());
  CExchangeObject* root = peer.doc->GetRoot();
  frame->SetSelectedObject(root);
  EXPECT_EQ(14, frame->ShowProperties().Code());
  state.DoUpdate(frame, TRUE);
  EXPECT_FALSE(state.enabled) << "the exchange itself has no properties";
  EXPECT_EQ(sent, peer.Sent().size());
  peer.doc->RemoveView(&views);
}

}  // namespace
