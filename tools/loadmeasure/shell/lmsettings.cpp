// The settings sheet: one table names every value of section "PR" with its
// page, control, first-start default, "&Default" value and check; reading,
// writing, the field exchange and the default button all run over it.
#include "lmsettings.h"

#include "lmshell.h"
#include "soundout.h"

namespace {

// The kind picks the control exchange and the way "&Default" works. kVolume is a text that is
// loaded and saved like the others, but the shared page code passes over it because its control is
// a list filled at run time.
enum TKind { kNumber, kCheck, kText, kVolume };

// One row per stored value. Exactly one of the two member pointers is set, and the code tests
// number against null to tell an integer from a text, so a row with both or neither would break
// loading and saving.
struct TEntry {
  const char* name;
  int page;
  int control;
  TKind kind;
  // Set for numbers and also for check boxes, which are stored as 0 or 1.
  int TSettingsValues::*number;
  CString TSettingsValues::*text;
  // Used when the profile holds no value yet. It may differ from the button's value: BRPL starts
  // at 5, but "&Default" puts in 10.
  int firstNumber;
  const char* firstText;
  int defaultNumber;
  const char* defaultText;  // null: "&Default" leaves it
  // A spin of 0 means that the control has none. The range is given to the spin even when ranged
  // is false: the arrows of "TransfTime" stop at 1000, yet a typed 5000 passes the exchange.
  int spin, low, high;
  bool ranged;              // refused outside low to high
  // 0 means no limit, as for the sound paths.
  int maxChars;
};

// These three builders fill TEntry by position, so a field added or moved in the struct has to be
// followed in each of them.
constexpr TEntry Number(const char* name, int page, int control, int TSettingsValues::*member, int first, int byDefault,
                        int spin, int low, int high, bool ranged) {
  return {name, page, control, kNumber, member, nullptr, first, nullptr, byDefault, nullptr, spin, low, high, ranged, 0};
}
// The zero spin keeps a check box out of the spin setup, and no range is checked for it.
constexpr TEntry Check(const char* name, int page, int control, int TSettingsValues::*member, int first,
                       int byDefault) {
  return {name, page, control, kCheck, member, nullptr, first, nullptr, byDefault, nullptr, 0, 0, 0, false, 0};
}
// The kind is a parameter so that the volume can share the text fields of a row while its control
// is handled by the measurements page.
constexpr TEntry Text(const char* name, int page, int control, CString TSettingsValues::*member, const char* first,
                      const char* byDefault, int maxChars, TKind kind = kText) {
  return {name, page, control, kind, nullptr, member, 0, first, 0, byDefault, 0, 0, 0, false, maxChars};
}

using V = TSettingsValues;
// The value of the "Transf." column's switch has no name of its own in the
// profile; it is kept as "AutoTransfTime".
const TEntry kEntries[] = {
    Number("BRPL", 0, IDC_SET_BRPL, &V::brpl, 5, 10, IDC_SET_BRPL_SPIN, 1, 100, true),
    Number("Timeout", 0, IDC_SET_TIMEOUT, &V::timeout, 120, 120, IDC_SET_TIMEOUT_SPIN, 5, 10000, true),
    Text("MeasuremRlength", 1, IDC_SET_RECORDLENGTH, &V::recordLength, "160", "160", 6),
    Text("MeasuremSize", 1, IDC_SET_SIZE, &V::size, "700", "700", 4),
    Text("MeasuremExp", 1, IDC_SET_EXPANSION, &V::expansion, "100", "100", 4),
    Text("MeasuremMaxTime", 1, IDC_SET_MAXTIME, &V::maxTime, "1440", "1440", 4),
    Text("Remove", 1, IDC_SET_REMOVETIME, &V::removeTime, "18000", "18000", 5),
    Text("MeasuremVolume", 1, IDC_SET_VOLUME, &V::volume, "", nullptr, 12, kVolume),
    Number("SPTreshold", 2, IDC_SET_THRESHOLD, &V::spThreshold, 70, 80, IDC_SET_THRESHOLD_SPIN, 1, 100, true),
    Check("SPTresholdBeep", 2, IDC_SET_BEEP, &V::spBeep, 0, 1),
    Check("SPPlayW", 2, IDC_SET_PLAY, &V::spPlay, 0, 0),
    Text("SPSoundPath", 2, IDC_SET_SOUND, &V::spSound, "", "", 0),
    Number("CPTreshold", 3, IDC_SET_THRESHOLD, &V::cpThreshold, 70, 80, IDC_SET_THRESHOLD_SPIN, 1, 100, true),
    Check("CPTresholdBeep", 3, IDC_SET_BEEP, &V::cpBeep, 0, 1),
    Check("CPPlayW", 3, IDC_SET_PLAY, &V::cpPlay, 0, 0),
    Text("CPSoundPath", 3, IDC_SET_SOUND, &V::cpSound, "", "", 0),
    Number("TransfTime", 4, IDC_SET_TRANSFTIME, &V::transferTime, 5, 10, IDC_SET_TRANSFTIME_SPIN, 1, 1000, false),
    Number("ThresholdA", 4, IDC_SET_THRESHOLDA, &V::thresholdA, 10, 10, IDC_SET_THRESHOLDA_SPIN, 1, 1000, false),
    Number("ThresholdB", 4, IDC_SET_THRESHOLDB, &V::thresholdB, 5, 5, IDC_SET_THRESHOLDB_SPIN, 1, 1000, false),
    Check("AutoTransfTime", 4, IDC_COL_AUTOTRANSFER, &V::autoTransfer, 1, 1),
    Check("SubFiles", 4, IDC_COL_SUBFILES, &V::subFiles, 1, 1),
    Check("Expand", 4, IDC_COL_EXPAND, &V::expand, 1, 1),
    Check("FClass", 4, IDC_COL_FCLASS, &V::fileClass, 1, 1),
    Check("Volumes", 4, IDC_COL_VOLUMES, &V::volumes, 1, 1),
    Check("Node", 4, IDC_COL_NODE, &V::node, 0, 1),
    Check("IO", 4, IDC_COL_IO, &V::io, 0, 1),
    Check("Rlength", 4, IDC_COL_RLENGTH, &V::rlength, 0, 1),
    Check("Block", 4, IDC_COL_BLOCK, &V::block, 0, 1),
    Check("Size", 4, IDC_COL_SIZE, &V::showSize, 1, 1),
    Check("Exp", 4, IDC_COL_EXP, &V::exp, 1, 1),
    Check("ActiveSub", 4, IDC_COL_ACTIVESUB, &V::activeSub, 0, 1),
    Check("NextSub", 4, IDC_COL_NEXTSUB, &V::nextSub, 0, 1),
    Check("MaxSize", 4, IDC_COL_MAXSIZE, &V::maxSize, 0, 1),
    Check("MaxTime", 4, IDC_COL_MAXTIME, &V::showMaxTime, 0, 1),
    Check("Release", 4, IDC_COL_RELEASE, &V::release, 0, 1),
    Check("Dest", 4, IDC_COL_DEST, &V::dest, 1, 1),
    Check("FARemove", 4, IDC_COL_REMOVE, &V::remove, 0, 1),
    Check("StartTime", 4, IDC_COL_STARTTIME, &V::startTime, 0, 1),
    Check("StopTime", 4, IDC_COL_STOPTIME, &V::stopTime, 0, 1),
    Check("FailTime", 4, IDC_COL_FAILTIME, &V::failTime, 0, 1),
    Check("DialTT", 5, IDC_SET_DIALOGTIPS, &V::dialogTips, 1, 1),
    Check("ToolbTT", 5, IDC_SET_TOOLBARTIPS, &V::toolbarTips, 1, 1),
};

// The page is part of the key because control numbers repeat: IDC_SET_THRESHOLD is on both load
// pages, with a row for each.
struct TTip {
  int page;  // -1: the sheet
  int control;
  const char* text;
};
// Shared by the check boxes of the file analysis page, which therefore need no rows in kTips.
const char kColumnTip[] = "Check this if you want the this column to be viewed in the file analysis result table.";
const TTip kTips[] = {
    {-1, IDC_SET_DEFAULT, "Assign default values. Applies only to the current page."},
    {-1, IDCANCEL, "Cancels the operation.  Any changes will not be applied."},
    {-1, IDOK, "Close the dialog box and use current settings"},
    {-1, IDC_SET_HELP, "Show help on this dialog"},
    {0, IDC_SET_TIMEOUT, "The time in seconds before a transfer is canceled"},
    {0, IDC_SET_BRPL,
     "This value is specific for each Ravix. It must be the correct value, in order for this tool to work properly."},
    {1, IDC_SET_EXPANSION, "Tells by how many records a file shall  be expanded when it is full"},
    {1, IDC_SET_SIZE, "Specifies the initial number of records in a file"},
    {1, IDC_SET_RECORDLENGTH, "Record length in octets numeral"},
    {1, IDC_SET_VOLUME, "The volume where the file shall be located"},
    {1, IDC_SET_MAXTIME, "Maximum active time for each subfile in minutes (1-9999999)"},
    {1, IDC_SET_UPDATE, "Update the list of volumes on the Ravix"},
    {1, IDC_SET_REMOVETIME, "Time befor the file is automatically removed. 5 digits: (hhhmm)"},
    {2, IDC_SET_THRESHOLD, "Alarm threshold for the processor load"},
    {2, IDC_SET_BEEP, "Check this if the program should signal when exceeding threshold"},
    {3, IDC_SET_THRESHOLD, "Alarm threshold for the processor load"},
    {3, IDC_SET_BEEP, "Check this if the program should signal when exceeding threshold"},
    {4, IDC_SET_THRESHOLDA, "Threshold A for file expansion."},
    {4, IDC_SET_THRESHOLDB, "Threshold B for file expansion."},
    {4, IDC_SET_TRANSFTIME, "Threshold for automatic transfer time of subfiles."},
    {5, IDC_SET_DIALOGTIPS,
     "Turn on or off what you are reading right now, which is called 'tooltips', for all dialog boxes."},
    {5, IDC_SET_TOOLBARTIPS, "Turn on or off tooltips for the toolbars."},
};

// The position is the page number used in kEntries, kTips, kPageParents and m_pages; a reordering
// has to be made in all of them.
const char* const kPageNames[CSettingsSheet::kPages] = {"General",  "Measurements",  "SP Load",
                                                         "CP Load", "File analysis", "Appearance"};
// The parent page in the tree, -1 for the top level. A parent has to stand before its children,
// since the tree is built in this order and looks up the parent's item: pages 2, 3 and 4 hang
// below page 1.
const int kPageParents[CSettingsSheet::kPages] = {-1, -1, 1, 1, 1, -1};

// The fallback is used when the string resource cannot be loaded, so callers get a usable text
// either way.
CString LoadText(UINT id, const char* fallback) {
  CString text;
  if (!text.LoadString(id)) text = fallback;
  return text;
}

// Copies only the member this row names. That lets the sheet gather values from several pages
// without one page's older copy overwriting another's.
void TakeValue(const TEntry& e, TSettingsValues& to, const TSettingsValues& from) {
  if (e.number)
    to.*e.number = from.*e.number;
  else
    to.*e.text = from.*e.text;
}

}  // namespace

// ------------------------------------------------------------ pages

CSettingsPage::CSettingsPage(int index, UINT templateId, CSettingsSheet& sheet)
    : CDialog(templateId, &sheet), m_sheet(sheet), m_index(index), m_template(templateId) {}

// Prepares the spins from the table, then lets the base class do its part, and adds the tips last.
BOOL CSettingsPage::OnInitDialog() {
  for (const TEntry& e : kEntries) {
    if (e.page != m_index || !e.spin) continue;
    // The range goes in before the position, because a spin forces a position into its current
    // range: a timeout of 120 needs the range 5 to 10000 to be there first.
    SendDlgItemMessageA(m_hWnd, e.spin, UDM_SETRANGE32, e.low, e.high);
    SendDlgItemMessageA(m_hWnd, e.spin, UDM_SETPOS32, 0, m_values.*e.number);
  }
  CDialog::OnInitDialog();
  m_tips.Create(this);
  m_tips.Activate(TRUE);
  // Tips are added only while the page is being set up, so the switch is read once for each
  // opening.
  if (m_sheet.GetDialogToolTips())
    for (const TTip& tip : kTips)
      if (tip.page == m_index) AddTip(tip.control, tip.text);
  return TRUE;
}

// A control that the page does not have is passed over, so a tip row without a control does no
// harm.
void CSettingsPage::AddTip(int id, const char* text) {
  if (CWnd* control = GetDlgItem(id)) m_tips.AddTool(control, text);
}

// Runs in both directions: values to controls when the page opens, controls to values on saving.
// On saving, a value reaches the page's m_values before its limit is checked, so a refused one may
// stand there; the sheet takes values over only after every page has passed.
void CSettingsPage::DoDataExchange(CDataExchange* dx) {
  for (const TEntry& e : kEntries) {
    if (e.page != m_index) continue;
    switch (e.kind) {
      case kNumber:
        DDX_Text(dx, e.control, m_values.*e.number);
        // Only ranged rows are refused: a BRPL of 101 fails, since its range is 1 to 100.
        if (e.ranged) DDV_MinMaxInt(dx, m_values.*e.number, e.low, e.high);
        break;
      case kCheck:
        DDX_Check(dx, e.control, m_values.*e.number);
        break;
      case kText:
        DDX_Text(dx, e.control, m_values.*e.text);
        // The limit counts characters, not value: "9999" fits the 4 of "MeasuremSize", "10000"
        // does not.
        if (e.maxChars) DDV_MaxChars(dx, m_values.*e.text, e.maxChars);
        break;
      case kVolume:  // the measurements page's own
        break;
    }
  }
}

// Changes the controls only. m_values follows with the next saving exchange, so the defaults are
// checked and taken over like typed input. The volume keeps its selection.
void CSettingsPage::SetDefaults() {
  for (const TEntry& e : kEntries) {
    if (e.page != m_index) continue;
    switch (e.kind) {
      case kNumber:
        ::SetDlgItemInt(m_hWnd, e.control, e.defaultNumber, TRUE);
        // Keeps the spin's own position in step with the number just written.
        if (e.spin) SendDlgItemMessageA(m_hWnd, e.spin, UDM_SETPOS32, 0, e.defaultNumber);
        break;
      case kCheck:
        ::CheckDlgButton(m_hWnd, e.control, e.defaultNumber ? BST_CHECKED : BST_UNCHECKED);
        break;
      case kText:
        ::SetDlgItemTextA(m_hWnd, e.control, e.defaultText);
        break;
      case kVolume:
        break;
    }
  }
}

// OK and Cancel go to the sheet, because the inherited handlers would end the page's own dialog
// and leave the sheet open.
void CSettingsPage::OnOK() { m_sheet.OnOK(); }
void CSettingsPage::OnCancel() { m_sheet.OnCancel(); }

// The sheet's dialog handling serves the page's keys; the page only shows
// its tips.
BOOL CSettingsPage::PreTranslateMessage(MSG* msg) {
  // The tip window exists only after OnInitDialog, while messages may arrive earlier. It has to
  // see the mouse messages to know when to show a tip.
  if (m_tips.m_hWnd) m_tips.RelayEvent(msg);
  return FALSE;
}

BOOL CGeneralPage::OnInitDialog() { return CSettingsPage::OnInitDialog(); }
// The number fields get their tips from kTips through the base class; the loop adds the shared
// text to the check boxes alone.
BOOL CFileAnalysisPage::OnInitDialog() {
  CSettingsPage::OnInitDialog();
  if (m_sheet.GetDialogToolTips())
    for (const TEntry& e : kEntries)
      if (e.page == Index() && e.kind == kCheck) AddTip(e.control, kColumnTip);
  return TRUE;
}
BOOL CAppearancePage::OnInitDialog() { return CSettingsPage::OnInitDialog(); }

// ---- measurements

BEGIN_MESSAGE_MAP(CMeasurementsPage, CSettingsPage)
ON_BN_CLICKED(IDC_SET_UPDATE, OnUpdate)
END_MESSAGE_MAP()

void CMeasurementsPage::SetVolumeList(const std::vector<CString>& volumes) {
  // The list may be set before the page has a window. It is then only kept, and the first exchange
  // fills the box from it.
  m_volumeList = volumes;
  if (m_hWnd) FillVolumeCombo();
}

// Rebuilds the box and selects by m_values.volume, not by what the box showed before.
void CMeasurementsPage::FillVolumeCombo() {
  HWND box = ::GetDlgItem(m_hWnd, IDC_SET_VOLUME);
  ::SendMessageA(box, CB_RESETCONTENT, 0, 0);
  for (const CString& volume : m_volumeList) ::SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)(const char*)volume);
  // Starting at -1 searches from the first entry. Without a match the selection is cleared, which
  // the saving exchange reads as "keep the stored volume".
  int found = (int)::SendMessageA(box, CB_FINDSTRING, (WPARAM)-1, (LPARAM)(const char*)m_values.volume);
  ::SendMessageA(box, CB_SETCURSEL, found >= 0 ? found : -1, 0);
}

// Without a source for the volumes the list and its update button are disabled, but the rest of
// the page stays usable.
BOOL CMeasurementsPage::OnInitDialog() {
  CSettingsPage::OnInitDialog();
  BOOL source = m_sheet.VolumeQuery().HasSource() ? TRUE : FALSE;
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SET_VOLUME), source);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SET_UPDATE), source);
  return TRUE;
}

// Without a selection (no list, or no name that fits) the stored volume
// stays as it was, so that OK without a channel does not lose it.
void CMeasurementsPage::DoDataExchange(CDataExchange* dx) {
  CSettingsPage::DoDataExchange(dx);
  // Also makes the box the control that a failed check below returns the focus to.
  HWND box = dx->PrepareCtrl(IDC_SET_VOLUME);
  if (!dx->m_bSaveAndValidate) {
    // Filling and selecting go together, since a volume can be selected only once the list holds
    // it.
    FillVolumeCombo();
    return;
  }
  int selected = (int)::SendMessageA(box, CB_GETCURSEL, 0, 0);
  if (selected < 0) return;
  CString volume;
  // The length comes without the terminating zero, hence the one extra character in the buffer.
  int length = (int)::SendMessageA(box, CB_GETLBTEXTLEN, selected, 0);
  ::SendMessageA(box, CB_GETLBTEXT, selected, (LPARAM)volume.GetBuffer(length + 1));
  volume.ReleaseBuffer();
  // The check runs on a local copy, so a name of more than 12 characters never reaches m_values.
  DDV_MaxChars(dx, volume, 12);
  m_values.volume = volume;
}

void CMeasurementsPage::OnUpdate() {
  CProgressDlg progress("RavixTool - Working", "Reading directory structure...", "Cleaning up. Please wait...", FALSE,
                        FALSE);
  progress.Show(AfxGetMainWnd());
  IVolumeQuery& query = m_sheet.VolumeQuery();
  // Read into a list of its own, so that a failed query leaves the old volumes in the box.
  std::vector<CString> listed;
  if (query.Query(listed)) {
    m_volumeList = listed;
    FillVolumeCombo();
  } else {
    query.ExitSubMode();
    CErrorInfo info(LoadText(IDS_VOLUMES_NOT_READ, "Could not retrieve information about the filestructure."),
                    query.GetErrorText());
    CErrorDlg(info, this).DoModal();
  }
  // Reached on both paths; after a failure the progress window stays until the error dialog is
  // closed.
  progress.DestroyWindow();
}

// ---- SP and CP load

BEGIN_MESSAGE_MAP(CLoadPage, CSettingsPage)
ON_BN_CLICKED(IDC_SET_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_SET_TEST, OnTestSound)
END_MESSAGE_MAP()

CLoadPage::~CLoadPage() {
  // A button does not free a picture set with BM_SETIMAGE, so the page owns it and deletes it
  // here.
  if (m_testPicture) DeleteObject(m_testPicture);
}

BOOL CLoadPage::OnInitDialog() {
  CSettingsPage::OnInitDialog();
  // Loaded once and kept: the page object outlives its window, and a second opening uses the same
  // picture.
  if (!m_testPicture)
    m_testPicture = (HBITMAP)LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_SET_SOUNDTEST), IMAGE_BITMAP, 0, 0,
                                        LR_LOADMAP3DCOLORS);
  SendDlgItemMessageA(m_hWnd, IDC_SET_TEST, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)m_testPicture);
  return TRUE;
}

// Serves the SP and the CP page. The sound file is checked only on saving and only when playing is
// ticked, so a stale path does not block a user who wants no sound.
void CLoadPage::DoDataExchange(CDataExchange* dx) {
  CSettingsPage::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate || !::IsDlgButtonChecked(m_hWnd, IDC_SET_PLAY)) return;
  CString path;
  // Read from the control again because this class does not know whether the path belongs to
  // spSound or cpSound. It also makes the path field the one that gets the focus on failure.
  DDX_Text(dx, IDC_SET_SOUND, path);
  // Opening for reading shows that the path names a file that can be read; a folder's name fails
  // here as well.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return;
  }
  CString text = LoadText(IDS_SOUND_FILE_MISSING,
                          "The file\n<VAR_0>\ndoes not exist. Please check the path and filename.\n"
                          "If you don't want any sound, just uncheck the 'play this file' checkbox.");
  text.Replace("<VAR_0>", path);
  ::MessageBoxA(m_hWnd, text, LoadText(2, "RavixTool"), MB_OK | MB_ICONWARNING);
  // Has to come after the message, because Fail leaves the exchange by an exception and nothing
  // below it would run.
  dx->Fail();
}

// Only the edit field changes; the path is checked and stored with the page's next saving
// exchange.
void CLoadPage::OnBrowse() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                     "Sound files(*.wav)|*.wav||", AfxGetMainWnd());
  if (dialog.DoModal() == IDOK) ::SetDlgItemTextA(m_hWnd, IDC_SET_SOUND, dialog.GetPathName());
}

// Plays what the field shows now, so a path can be tried before it is saved.
void CLoadPage::OnTestSound() {
  CString path;
  GetDlgItemText(IDC_SET_SOUND, path);
  if (!SoundOutput().PlayFile(path, false)) ::MessageBoxA(m_hWnd, "Cannot play sound.", LoadText(2, "RavixTool"), MB_OK);
}

// ------------------------------------------------------------ sheet

BEGIN_MESSAGE_MAP(CSettingsSheet, CDialog)
ON_NOTIFY(TVN_SELCHANGINGA, IDC_SET_TREE, OnSelChanging)
ON_NOTIFY(TVN_SELCHANGINGW, IDC_SET_TREE, OnSelChanging)
ON_NOTIFY(TVN_SELCHANGEDA, IDC_SET_TREE, OnSelChanged)
ON_NOTIFY(TVN_SELCHANGEDW, IDC_SET_TREE, OnSelChanged)
ON_BN_CLICKED(IDC_SET_DEFAULT, OnDefault)
ON_BN_CLICKED(IDC_SET_HELP, OnHelpButton)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSettingsSheet::CSettingsSheet(CWnd* parent) : CDialog(IDD_SETTINGS, parent) {
  // Without an application object there is no profile, and the first-start values serve instead.
  CWinApp* app = AfxGetApp();
  for (const TEntry& e : kEntries) {
    if (e.number)
      m_values.*e.number = app ? (int)app->GetProfileInt(kSection, e.name, e.firstNumber) : e.firstNumber;
    else
      m_values.*e.text = app ? app->GetProfileString(kSection, e.name, e.firstText) : CString(e.firstText);
  }
  // The order has to match the page numbers in the tables. The sheet owns these objects from here
  // to its destructor; their windows come and go with the dialog.
  m_pages[0] = new CGeneralPage(*this);
  m_pages[1] = new CMeasurementsPage(*this);
  m_pages[2] = new CSpLoadPage(*this);
  m_pages[3] = new CCpLoadPage(*this);
  m_pages[4] = new CFileAnalysisPage(*this);
  m_pages[5] = new CAppearancePage(*this);
  // Pages edit copies of their own, so m_values of the sheet stays untouched until OK has passed.
  for (CSettingsPage* page : m_pages) page->m_values = m_values;
}

// This is where the profile is written, not on OK: accepted values reach it only when the sheet
// object goes. It writes whatever m_values holds, whether or not the dialog was ever opened.
CSettingsSheet::~CSettingsSheet() {
  if (CWinApp* app = AfxGetApp()) {
    for (const TEntry& e : kEntries) {
      if (e.number)
        app->WriteProfileInt(kSection, e.name, m_values.*e.number);
      else
        app->WriteProfileString(kSection, e.name, m_values.*e.text);
    }
  }
  for (CSettingsPage* page : m_pages) delete page;
}

// A page number outside 0 to kPages - 1 is ignored and m_current stays as it is.
INT_PTR CSettingsSheet::DoModalAtPage(int page) {
  if (page >= 0 && page < kPages) m_current = page;
  return DoModal();
}

BOOL CSettingsSheet::OnInitDialog() {
  CDialog::OnInitDialog();
  m_tree.SubclassDlgItem(IDC_SET_TREE, this);
  // Filling the tree and selecting in it send selection messages; while this is false the handlers
  // do not check or switch pages.
  m_ready = false;
  for (int i = 0; i < kPages; ++i) {
    HTREEITEM parent = kPageParents[i] < 0 ? TVI_ROOT : m_items[kPageParents[i]];
    // The page number goes along as the item's data, from which OnSelChanged learns what to show.
    m_items[i] = m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM, kPageNames[i], 0, 0, 0, 0, i, parent, TVI_LAST);
  }
  m_tree.Expand(m_items[kGeneralPage], TVE_EXPAND);
  m_tree.Expand(m_items[kMeasurementsPage], TVE_EXPAND);
  m_tree.Expand(m_items[kAppearancePage], TVE_EXPAND);
  // The pages sit right of the tree, level with its top.
  RECT tree;
  ::GetWindowRect(m_tree.m_hWnd, &tree);
  ::MapWindowPoints(nullptr, m_hWnd, (POINT*)&tree, 2);
  // All page windows are made now, hidden, because OK exchanges data with every page, including
  // those the user never visited.
  for (CSettingsPage* page : m_pages) {
    page->CreatePage();
    ::SetWindowPos(page->m_hWnd, nullptr, tree.right + 8, tree.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  }
  // Called directly, since the selection on the next line is ignored while m_ready is false.
  ShowPage(m_current);
  m_tree.SelectItem(m_items[m_current]);
  m_ready = true;
  m_tips.Create(this);
  m_tips.Activate(TRUE);
  if (GetDialogToolTips())
    for (const TTip& tip : kTips)
      if (tip.page < 0)
        if (CWnd* control = GetDlgItem(tip.control)) m_tips.AddTool(control, tip.text);
  SetWindowText(LoadText(IDS_SETTINGS_CAPTION, "RavixTool - General preferences"));
  return TRUE;
}

// Only switches windows and m_current. Checking the page being left and moving the tree's
// selection are up to the caller.
void CSettingsSheet::ShowPage(int index) {
  for (CSettingsPage* page : m_pages)
    if (page->m_hWnd && page->Index() != index) ::ShowWindow(page->m_hWnd, SW_HIDE);
  m_current = index;
  if (m_pages[index]->m_hWnd) ::ShowWindow(m_pages[index]->m_hWnd, SW_SHOW);
}

void CSettingsSheet::OnSelChanging(NMHDR*, LRESULT* result) {
  *result = 0;
  // A nonzero result forbids the change, so a page with refused input stays in front: with a
  // timeout of 3, the user cannot leave "General". Accepted input goes to the page's copy only.
  if (m_ready && !m_pages[m_current]->UpdateData(TRUE)) *result = TRUE;
}

void CSettingsSheet::OnSelChanged(NMHDR* header, LRESULT* result) {
  *result = 0;
  if (!m_ready) return;
  // Serves the A and the W message alike: the two structures differ only in the type of their text
  // pointers, and just lParam is read.
  const NMTREEVIEWA* change = reinterpret_cast<const NMTREEVIEWA*>(header);
  int index = (int)change->itemNew.lParam;
  if (index >= 0 && index < kPages) ShowPage(index);
}

void CSettingsSheet::OnOK() {
  // Pages forward their OK here too, so the call may come when the dialog has no window.
  if (!m_hWnd) return;
  int failed = -1;
  // UpdateData stands first in the condition so that it runs for every page, even after one has
  // failed. If pages 0 and 3 both fail, both are checked and failed stays 0.
  for (int i = 0; i < kPages; ++i)
    if (!m_pages[i]->UpdateData(TRUE) && failed < 0) failed = i;
  if (failed >= 0) {
    // The first page that failed is shown, with its control in focus.
    if (failed != m_current) {
      // Otherwise the selection below would make OnSelChanging check the page being left, which
      // could refuse the move.
      m_ready = false;
      m_tree.SelectItem(m_items[failed]);
      ShowPage(failed);
      m_ready = true;
    }
    return;
  }
  // Each value comes from the page that shows it, as the other pages' copies of it are not updated
  // by the user's input. Nothing is taken unless all pages passed.
  for (const TEntry& e : kEntries) TakeValue(e, m_values, m_pages[e.page]->m_values);
  EndDialog(IDOK);
}

// Ends without taking anything from the pages, so the sheet's m_values keeps the last accepted
// values.
void CSettingsSheet::OnCancel() {
  if (m_hWnd) EndDialog(IDCANCEL);
}

// Acts on the page in front only, as the button's tip promises.
void CSettingsSheet::OnDefault() { m_pages[m_current]->SetDefaults(); }

void CSettingsSheet::OnHelpButton() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(IDH_SETTINGS, HELP_CONTEXT);
}

BOOL CSettingsSheet::PreTranslateMessage(MSG* msg) {
  // The tips see the message first; the dialog's own key handling then decides whether it is used
  // up.
  if (m_tips.m_hWnd) m_tips.RelayEvent(msg);
  return CDialog::PreTranslateMessage(msg);
}

void CSettingsSheet::OnDestroy() {
  // Cleared first, so that selection messages sent while the windows go down no longer reach the
  // pages.
  m_ready = false;
  // Only the windows go; the page objects and their values stay for another opening.
  for (CSettingsPage* page : m_pages)
    if (page->m_hWnd) page->DestroyWindow();
  if (m_tips.m_hWnd) m_tips.DestroyWindow();
}

// Null when there is no main window or it does not own settings. The sheet still belongs to that
// owner, so callers must not delete it.
CSettingsSheet* ProgramSettings() {
  ISettingsOwner* owner = dynamic_cast<ISettingsOwner*>(AfxGetMainWnd());
  return owner ? &owner->Settings() : nullptr;
}

// Gives its user a sheet in any case: the program's own when there is one, else a private one that
// reads the profile as it is built.
TSettingsHold::TSettingsHold() : m_sheet(ProgramSettings()) {
  if (!m_sheet) m_sheet = m_own = new CSettingsSheet;
}

// m_own is set only for a private sheet, whose destruction also writes its values to the profile.
// The program's sheet is left alone.
TSettingsHold::~TSettingsHold() { delete m_own; }
