// The dialog that defines a file analysis: its name, the files chosen from
// those of the I/O group, and whether the FPU's transfer times are read.
#pragma once

#include <windows.h>

#include <vector>

#include "lmanalysisres.h"
#include "lmhandler.h"
#include "lmshell.h"
#include "lmsortlist.h"
#include "winfw.h"

class CFileADlg : public CDialog {
 public:
  // The name proposed carries the running measurement number, which an
  // accepted dialog counts on; a name the handler holds is refused.
  CFileADlg(CSettingsSheet& settings, const CMeasurementHandler& handler, int& sequence);
  // Writes the transfer-time choice back to the profile.
  ~CFileADlg() override;

  // The files offered, the caller's entries (kept until the dialog ends).
  void SetFileList(const std::vector<CFileTableEntry>& entries);
  BOOL PreTranslateMessage(MSG* msg) override;

  // What the main frame takes after IDOK.
  CString m_name;
  int m_transferTimes = 1;
  std::vector<CString> m_files;

  CColumnSortListCtrl m_offered;  // "Files in Ravix"
  CColumnSortListCtrl m_chosen;   // "Files to analyse"
  CToolTipCtrl& ToolTips() { return m_tips; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
  void OnAdd();
  void OnRemove();
  void OnHelpButton();

 private:
  void FillLists();
  void Insert(CColumnSortListCtrl& list, const CString& name, const CString& volume, const CString& fileClass);
  // Moves the selected rows; afterwards Analyse is enabled when files are
  // chosen.
  void Move(CColumnSortListCtrl& from, CColumnSortListCtrl& to);
  void FocusOffered();

  CSettingsSheet& m_settings;
  const CMeasurementHandler& m_handler;
  int& m_sequence;
  std::vector<const CFileTableEntry*> m_entries;
  CToolTipCtrl m_tips;
  HIMAGELIST m_images = nullptr;
};
