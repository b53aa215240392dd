// The dialogs that change an existing exchange file: up to three fields
// added, one field redefined, the size and expansion factor changed. Each
// is given the selected file and shows its name; none talks to the
// exchange: the frame hands their values to the file object.
#pragma once

#include "winfw.h"

class CFsObject;

// One field of a keyed file as the dialogs hand it back; an unused row has
// an empty type and start and length -1.
struct TFieldRow {
  CString type;
  int start = -1;
  int length = -1;
};

// The four field types every type list offers, in this order.
extern const char* const kFieldTypeTexts[4];

// The file's name in the read-only edit 1092, for the given file types.
class CFileFieldDlg : public CDialog {
 public:
  enum { kFileLabel = 1072, kFile = 1092, kHelp = 1067 };

 protected:
  CFileFieldDlg(UINT templateId, UINT helpContext, CFsObject* file, bool compositeOnly, CWnd* parent);
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void OnHelpButton() { WinHelp(m_nIDHelp, HELP_CONTEXT); }
  // The list filled with the four types, the first selected.
  void FillTypes(int list);
  CFsObject* m_fileObject;
  bool m_compositeOnly;
};

class CAddFieldsDlg : public CFileFieldDlg {
 public:
  enum {
    IDD = 220,
    kHelpContext = 1036,
    kTypeLabel = 1015,
    kStartLabel = 1098,
    kLengthLabel = 1099,
    kUse2 = 1105,
    kUse3 = 1106,
  };
  static const int kRows = 3;
  // Per row: its type list, start edit and length edit.
  static const int kTypeIds[kRows], kStartIds[kRows], kLengthIds[kRows];

  CAddFieldsDlg(CFsObject* file, CWnd* parent = nullptr);

  // Rows 2 and 3 are used while their boxes are checked.
  BOOL m_use[kRows] = {TRUE, FALSE, FALSE};
  UINT m_start[kRows] = {1, 1, 1};
  UINT m_length[kRows] = {1, 1, 1};
  int m_typeIndex[kRows] = {0, 0, 0};
  // Filled on OK, the rows not in use cleared.
  TFieldRow m_rows[kRows];

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void UpdateEnabling();
};

class CChangeFieldDlg : public CFileFieldDlg {
 public:
  enum { IDD = 221, kHelpContext = 1037, kNumber = 1093, kType = 1029, kStart = 1020, kLength = 1032 };
  static const UINT kMostFields = 125;

  CChangeFieldDlg(CFsObject* file, CWnd* parent = nullptr);

  UINT m_number = 1;
  int m_typeIndex = 0;
  UINT m_start = 1;
  UINT m_length = 1;
  // Filled on OK.
  CString m_typeText;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
};

class CChangeSizeDlg : public CFileFieldDlg {
 public:
  enum { IDD = 222, kHelpContext = 1038, kSize = 1093, kExpansion = 1094 };
  static const UINT kMostExpansion = 65535;

  // The name shows only for a composite file.
  CChangeSizeDlg(CFsObject* file, CWnd* parent = nullptr);

  UINT m_size = 0;
  UINT m_expansion = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};
