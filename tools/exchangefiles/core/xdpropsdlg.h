// The properties dialog of one object (a tab per page of its set, fourteen
// name and value rows, Copy to the clipboard) and the window that shows
// the sets of several objects as the rows of one table.
#pragma once

#include <string>

#include "winfw.h"
#include "xdprops.h"

// The copy's two texts on the clipboard through OLE's: the tab-separated
// one as text, the comma-separated one as "Csv"; nothing is put there when
// either cannot be.
bool PutPropertiesOnClipboard(const std::string& csv, const std::string& text);

class CPropertiesDlg : public CDialog {
 public:
  enum {
    IDD = 178,
    kName = 1001,
    kLocationLabel = 1002,
    kLocation = 1003,
    kType = 1015,
    kIcon = 1016,
    kTypeLabel = 1017,
    kTabs = 1079,
    kHelp = 1035,
    kHelpContext = 1007,
    kCopy = 1084,
    kRows = 14,
  };
  // The rows' label and edit ids, top to bottom.
  static const int kRowLabels[kRows];
  static const int kRowValues[kRows];
  // The icon resource of the kind, 0 for none.
  static UINT KindIcon(int kind);

  CPropertiesDlg(CPropertySet& properties, CWnd* parent = nullptr)
      : CDialog(IDD, parent), m_properties(properties) {}

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void OnTabChange(NMHDR*, LRESULT* result);
  void OnCopy();
  void OnHelpButton() { WinHelp(kHelpContext, HELP_CONTEXT); }
  void ShowPage(int page);

 private:
  CPropertySet& m_properties;
};

// "Multiple selection properties": a frame of one report list (5005), a
// column per entry name of the sets and a row per set, the last set's row
// on top. It goes with its window.
class CMultiPropertiesWnd : public CFrameWnd {
 public:
  enum { kList = 5005, kMenu = 215 };
  static const char kTitle[];
  // The window made and shown over the sets (read only while it is made);
  // null when it could not be made.
  static CMultiPropertiesWnd* Open(const CObjList& sets, CWnd* parent = nullptr);
  CListCtrl& GetList() { return m_list; }

 protected:
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnPaint();
  void OnEditCopy();
  void PostNcDestroy() override;

 private:
  CMultiPropertiesWnd() {}
  const CObjList* m_sets = nullptr;
  bool m_owned = false;
  CListCtrl m_list;
};
