// The user's preferences of the load-measurement program (profile section
// "PR"), held by the one sheet the main frame owns: read at construction,
// written at destruction, edited on six pages chosen in a tree.
#pragma once

#include <windows.h>

#include <vector>

#include "lmshellres.h"
#include "winfw.h"

// The update of the measurements page's volume list: the volumes the I/O
// group lists (1), or none with the reason (0); a failed listing leaves its
// sub-mode through ExitSubMode. HasSource says whether there is an open
// channel to ask; without one the list and "&Update" are disabled.
class IVolumeQuery {
 public:
  virtual ~IVolumeQuery() {}
  virtual int HasSource() = 0;
  virtual int Query(std::vector<CString>& volumes) = 0;
  virtual CString GetErrorText() = 0;
  virtual void ExitSubMode() = 0;
};
class TNullVolumeQuery : public IVolumeQuery {
 public:
  int HasSource() override { return 0; }
  int Query(std::vector<CString>&) override { return 0; }
  CString GetErrorText() override { return "The volumes of the I/O group cannot be listed by this program yet."; }
  void ExitSubMode() override {}
};

// Every value of the sheet; each page keeps a whole copy and edits its own.
// The first-start defaults are the table's (lmsettings.cpp).
struct TSettingsValues {
  int brpl = 0, timeout = 0;
  int spThreshold = 0, spBeep = 0, spPlay = 0;
  int cpThreshold = 0, cpBeep = 0, cpPlay = 0;
  CString spSound, cpSound;
  CString recordLength, size, expansion, maxTime, removeTime, volume;
  int transferTime = 0, thresholdA = 0, thresholdB = 0;
  int autoTransfer = 0, subFiles = 0, expand = 0, fileClass = 0, volumes = 0, node = 0, io = 0, rlength = 0,
      block = 0, showSize = 0, exp = 0, activeSub = 0, nextSub = 0, maxSize = 0, showMaxTime = 0, release = 0,
      dest = 0, remove = 0, startTime = 0, stopTime = 0, failTime = 0;
  int dialogTips = 0, toolbarTips = 0;
};

class CSettingsSheet;

// A page: a child dialog of the sheet from its own template. Enter and
// Escape act on the sheet; the tips of its controls are given when dialog
// tips are on as it opens.
class CSettingsPage : public CDialog {
 public:
  CSettingsPage(int index, UINT templateId, CSettingsSheet& sheet);
  int Index() const { return m_index; }
  // The page's window, hidden, as a child of the sheet.
  BOOL CreatePage() { return Create(m_template, (CWnd*)&m_sheet); }
  TSettingsValues m_values;
  // Puts the "&Default" values into the page's controls.
  virtual void SetDefaults();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void AddTip(int id, const char* text);
  CSettingsSheet& m_sheet;
  CToolTipCtrl m_tips;

 private:
  int m_index;
  UINT m_template;
};

class CGeneralPage : public CSettingsPage {
 public:
  explicit CGeneralPage(CSettingsSheet& sheet) : CSettingsPage(0, IDD_SET_GENERAL, sheet) {}

 protected:
  BOOL OnInitDialog() override;
};

class CMeasurementsPage : public CSettingsPage {
 public:
  explicit CMeasurementsPage(CSettingsSheet& sheet) : CSettingsPage(1, IDD_SET_MEASUREMENTS, sheet) {}
  void SetVolumeList(const std::vector<CString>& volumes);
  const std::vector<CString>& VolumeList() const { return m_volumeList; }
  // The list into the drop-down list, the first name that begins with the
  // stored volume (no case) selected.
  void FillVolumeCombo();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
  void OnUpdate();

 private:
  std::vector<CString> m_volumeList;
};

// The SP and CP load pages: the alarm threshold and the alarm's sounds.
class CLoadPage : public CSettingsPage {
 public:
  CLoadPage(int index, UINT templateId, CSettingsSheet& sheet) : CSettingsPage(index, templateId, sheet) {}
  ~CLoadPage() override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
  void OnBrowse();
  void OnTestSound();

 private:
  HBITMAP m_testPicture = nullptr;
};
class CSpLoadPage : public CLoadPage {
 public:
  explicit CSpLoadPage(CSettingsSheet& sheet) : CLoadPage(2, IDD_SET_SPLOAD, sheet) {}
};
class CCpLoadPage : public CLoadPage {
 public:
  explicit CCpLoadPage(CSettingsSheet& sheet) : CLoadPage(3, IDD_SET_CPLOAD, sheet) {}
};

class CFileAnalysisPage : public CSettingsPage {
 public:
  explicit CFileAnalysisPage(CSettingsSheet& sheet) : CSettingsPage(4, IDD_SET_FILEANALYSIS, sheet) {}

 protected:
  BOOL OnInitDialog() override;
};

class CAppearancePage : public CSettingsPage {
 public:
  explicit CAppearancePage(CSettingsSheet& sheet) : CSettingsPage(5, IDD_SET_APPEARANCE, sheet) {}

 protected:
  BOOL OnInitDialog() override;
};

class CSettingsSheet : public CDialog {
 public:
  static constexpr const char* kSection = "PR";
  enum {
    kGeneralPage = 0,
    kMeasurementsPage = 1,
    kSpLoadPage = 2,
    kCpLoadPage = 3,
    kFileAnalysisPage = 4,
    kAppearancePage = 5,
    kPages = 6
  };
  // Reads every value with its first-start default.
  explicit CSettingsSheet(CWnd* parent = nullptr);
  // Writes every value back, shown or not.
  ~CSettingsSheet() override;

  // Runs the sheet at the page (the current page is kept between runs).
  INT_PTR DoModalAtPage(int page);
  int CurrentPage() const { return m_current; }
  CSettingsPage& Page(int index) { return *m_pages[index]; }
  CMeasurementsPage& MeasurementsPage() { return *static_cast<CMeasurementsPage*>(m_pages[kMeasurementsPage]); }
  // The measurements page's "&Update" asks it; null: the program's null.
  void SetVolumeQuery(IVolumeQuery* query) { m_query = query ? query : &m_nullQuery; }
  IVolumeQuery& VolumeQuery() { return *m_query; }

  int GetBrpl() const { return m_values.brpl; }
  int GetTimeout() const { return m_values.timeout; }
  int GetSpThreshold() const { return m_values.spThreshold; }
  int GetCpThreshold() const { return m_values.cpThreshold; }
  int GetSpThresholdBeep() const { return m_values.spBeep; }
  int GetCpThresholdBeep() const { return m_values.cpBeep; }
  int GetSpPlaySound() const { return m_values.spPlay; }
  int GetCpPlaySound() const { return m_values.cpPlay; }
  CString GetSpSoundPath() const { return m_values.spSound; }
  CString GetCpSoundPath() const { return m_values.cpSound; }
  CString GetMeasurementRecordLength() const { return m_values.recordLength; }
  CString GetMeasurementSize() const { return m_values.size; }
  CString GetMeasurementExpansion() const { return m_values.expansion; }
  CString GetMeasurementMaxTime() const { return m_values.maxTime; }
  CString GetRemoveTime() const { return m_values.removeTime; }
  CString GetMeasurementVolume() const { return m_values.volume; }
  int GetTransferTimeLimit() const { return m_values.transferTime; }
  int GetThresholdA() const { return m_values.thresholdA; }
  int GetThresholdB() const { return m_values.thresholdB; }
  int GetAutoTransferTime() const { return m_values.autoTransfer; }
  int GetShowSubFiles() const { return m_values.subFiles; }
  int GetShowExpand() const { return m_values.expand; }
  int GetShowFClass() const { return m_values.fileClass; }
  int GetShowVolumes() const { return m_values.volumes; }
  int GetShowNode() const { return m_values.node; }
  int GetShowIo() const { return m_values.io; }
  int GetShowRlength() const { return m_values.rlength; }
  int GetShowBlock() const { return m_values.block; }
  int GetShowSize() const { return m_values.showSize; }
  int GetShowExp() const { return m_values.exp; }
  int GetShowActiveSub() const { return m_values.activeSub; }
  int GetShowNextSub() const { return m_values.nextSub; }
  int GetShowMaxSize() const { return m_values.maxSize; }
  int GetShowMaxTime() const { return m_values.showMaxTime; }
  int GetShowRemove() const { return m_values.remove; }
  int GetShowStartTime() const { return m_values.startTime; }
  int GetShowStopTime() const { return m_values.stopTime; }
  int GetShowFailTime() const { return m_values.failTime; }
  int GetShowDest() const { return m_values.dest; }
  int GetDialogToolTips() const { return m_values.dialogTips; }
  int GetToolbarToolTips() const { return m_values.toolbarTips; }

  void OnOK() override;
  void OnCancel() override;

 protected:
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  DECLARE_MESSAGE_MAP()
  void OnSelChanging(NMHDR* header, LRESULT* result);
  void OnSelChanged(NMHDR* header, LRESULT* result);
  void OnDefault();
  void OnHelpButton();
  void OnDestroy();

 private:
  void ShowPage(int index);
  TSettingsValues m_values;
  CSettingsPage* m_pages[kPages];
  HTREEITEM m_items[kPages] = {};
  int m_current = 0;
  bool m_ready = false;  // the tree's changes move pages only once it is filled
  CTreeCtrl m_tree;
  CToolTipCtrl m_tips;
  TNullVolumeQuery m_nullQuery;
  IVolumeQuery* m_query = &m_nullQuery;
};

// The sheet the program's main window owns, for code that is not handed
// one: the main window says so by being one of these.
class ISettingsOwner {
 public:
  virtual ~ISettingsOwner() {}
  virtual CSettingsSheet& Settings() = 0;
};
// The main window's sheet, or null when the main window owns none.
CSettingsSheet* ProgramSettings();

// The program's sheet, or, where the main window owns none, one read from
// the profile for as long as the hold lives.
class TSettingsHold {
 public:
  TSettingsHold();
  ~TSettingsHold();
  const CSettingsSheet& operator*() const { return *m_sheet; }
  const CSettingsSheet* operator->() const { return m_sheet; }

 private:
  CSettingsSheet* m_sheet;
  CSettingsSheet* m_own = nullptr;
};
