// The create-subfile dialog (New Subfile) and the load-volume-on-tape
// dialog (Mount on a magnetic tape drive): the parameters of the command,
// read by the caller after OK.
#pragma once

#include "winfw.h"

class CCreateSubfileDlg : public CDialog {
 public:
  // Dialog 162 is the create-external-file dialog's.
  enum {
    IDD = 2400,
    kFile = 1016,
    kSubfile = 1021,
    kGeneration = 1024,
    kSize = 1012,
    kFileLabel = 1072,
    kSubfileLabel = 1073,
    kGenerationLabel = 1074,
    kSizeLabel = 1075,
    kHelp = 1067,
    kHelpContext = 1022,
  };
  static const int kMostName = 12, kMostGeneration = 8;
  explicit CCreateSubfileDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

  CString m_file;  // the composite file, set by the caller
  CString m_subfile;
  CString m_generation;
  DWORD m_size = 0;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnHelpButton() { WinHelp(kHelpContext, HELP_CONTEXT); }
  void Refuse(const char* text);
};

class CLoadTapeDlg : public CDialog {
 public:
  enum { IDD = 113, kFormat = 1064, kLcat = 1065, kHelp = 1067 };
  static const char* const kFormats[];
  static const int kFormatCount = 6;
  static const int kDefaultFormat = 4;  // "STANDARD"
  explicit CLoadTapeDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

  CString m_format;  // the chosen entry, in upper case
  int m_lcat = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
};
