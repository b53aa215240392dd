// The user's settings in the profile's "Preferences": the Send to folders,
// the extension of files copied to the PC, the automatic refresh and the
// copy method, shown on the three pages of the preferences dialog; and the
// small stores beside them: a window's remembered placement, the folder
// chooser and the registry value writer.
#pragma once

#include "winfw.h"
#include "xdcopy.h"

// The tool's settings while it runs; the preferences dialog loads them
// when it is made and stores them when it goes.
struct XdSettings {
  static const int kSendToCount = 5;
  CString sendTo[kSendToCount];
  int autoUpdate = 1;  // 1: refresh the tree when a channel opens
  int copyMethod = 0;  // copies within the hard disk: 0 logical, 1 physical
  CString pcExtension = "rex";
};
extern XdSettings g_xdSettings;

// The template values a new file starts from, written with the settings.
struct FileTemplateDefaults {
  int recordLength = 2048;
  int expansion = 1;
  int size = 1;
  int blocking = 0;
};
extern FileTemplateDefaults g_fileTemplateDefaults;

extern const char kPreferencesSection[];

// The settings from the profile; a value missing, of another type or out
// of its range gives its default.
void LoadXdSettings(XdSettings& settings);
void SaveXdSettings(const XdSettings& settings, const FileTemplateDefaults& defaults);

// The copy method of the settings.
class CSettingsCopyPreference : public CCopyPreference {
 public:
  int CopyMethod() const override { return g_xdSettings.copyMethod == 1 ? 1 : 0; }
};

// A window's edges kept in the profile under prefix + "_l", "_t", "_r", "_b".
class CWindowPlacement {
 public:
  CWindowPlacement(const char* section, const char* prefix, CWnd* window)
      : m_section(section), m_prefix(prefix), m_window(window) {}
  static const int kLeft = 20, kTop = 20, kRight = 600, kBottom = 460;
  // The window moved to the remembered edges, pulled back onto the screen.
  void Restore();
  // The window's screen edges written, unless it is minimised or maximised.
  void Save();
  // The edges as Restore corrects them, for a screen of that size.
  static RECT Corrected(RECT edges, int screenWidth, int screenHeight);

 private:
  CString m_section, m_prefix;
  CWnd* m_window;
};

// The folder browser (file-system folders only); the path into buffer (at
// least MAX_PATH). FALSE when cancelled, or after a message when the
// choice has no file-system path.
bool ChooseFolder(char* buffer, const char* title, CWnd* owner);

// Writes text values under a root key of the registry.
class CRegWriter {
 public:
  explicit CRegWriter(HKEY root) : m_root(root) {}
  virtual ~CRegWriter();
  // The text as a string value (an empty or null name: the key's default
  // value); the key is made when missing. FALSE when either step failed.
  bool WriteString(const char* subKey, const char* name, const char* text);

 private:
  HKEY m_root;
  HANDLE m_heap = nullptr;
};

// The three pages, each a child dialog over the preferences dialog's page
// area; they take the settings on OK only.
class CGeneralPage : public CDialog {
 public:
  enum { IDD = 179, kAutoUpdate = 1060 };
  CGeneralPage() : CDialog(IDD) {}
  int m_autoUpdate = 1;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override {}
  void OnCancel() override {}
};

class CFileCopyPage : public CDialog {
 public:
  enum { IDD = 200, kGroup = 1077, kLogical = 1078, kPhysical = 1079 };
  CFileCopyPage() : CDialog(IDD) {}
  int m_copyMethod = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override {}
  void OnCancel() override {}
};

class CSendToPage : public CDialog {
 public:
  enum {
    IDD = 201,
    kFirstFolder = 1038,   // to 1042
    kFirstBrowse = 1044,   // to 1048
    kExtension = 1127,
    kNote = 1043,
    kExtensionNote = 1128,
    kRemoteLabel = 1129,
    kLocalLabel = 1130,
    kRemoteExample = 1131,
    kLocalExample = 1023,
  };
  static const char kExampleName[];
  CSendToPage() : CDialog(IDD) {}
  CString m_folders[XdSettings::kSendToCount];
  CString m_extension;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnExtensionChange();
  void OnBrowse(UINT id);
};

class CPreferencesDlg : public CDialog {
 public:
  enum {
    IDD = 130,
    kTree = 1118,
    kHeader = 1124,
    kPageArea = 1125,
    kHelp = 1165,
  };
  enum { kGeneral, kFileCopy, kSendTo, kPageCount };
  static const int kHelpContexts[kPageCount];
  static const UINT kPageTemplates[kPageCount];
  static const char kNoHelp[];

  // Loads the settings from the profile.
  explicit CPreferencesDlg(CWnd* parent = nullptr);
  // Stores the settings and the file template defaults, whatever the
  // dialog's last result was.
  ~CPreferencesDlg() override;

  // The dialog with the page shown first (0 General, 1 File copy, 2 Send To).
  INT_PTR DoModal(int startPage);
  INT_PTR DoModal() override { return DoModal(kGeneral); }
  int GetCurrentPage() const { return m_page; }
  CString GetHeaderTitle() const { return m_title; }
  CString GetHeaderDescription() const { return m_description; }
  CDialog* GetPage(int index);

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDestroy();
  void OnHelpButton();
  void OnSelChanged(NMHDR* header, LRESULT* result);
  LRESULT OnDrawItem(WPARAM, LPARAM);
  void ShowPage(int index);
  void SelectPageItem(int index);
  void DrawHeader(const DRAWITEMSTRUCT& item);

 private:
  CGeneralPage m_general;
  CFileCopyPage m_fileCopy;
  CSendToPage m_sendTo;
  int m_page = -1;
  int m_startPage = kGeneral;
  CString m_title, m_description;
  CTreeCtrl m_tree;
  HTREEITEM m_items[kPageCount] = {};
};
