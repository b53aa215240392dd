// The operation dialogs: each collects and checks the values of one
// exchange operation, which the main frame then runs; none sends anything
// itself.
#pragma once

#include "winfw.h"

class CFsObject;

// A refused value: the message in a "Xferdesk" warning box, then the focus
// on the field with its text selected; the dialog stays open.
void RefuseField(CWnd* dialog, const char* text, int control);

// A file on the medium of a drive: name, generation and size.
class CCreateExternalFileDlg : public CDialog {
 public:
  enum {
    IDD = 162,
    kMedia = 1016,
    kFile = 1021,
    kGeneration = 1024,
    kSize = 1012,
    kMediaLabel = 1072,
    kFileLabel = 1073,
    kGenerationLabel = 1074,
    kSizeLabel = 1075,
    kHelpContext = 1023,
  };
  explicit CCreateExternalFileDlg(CWnd* parent = nullptr);

  // Set by the caller: the drive's name.
  CString m_media;
  CString m_file, m_generation;
  int m_size = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
};

// The format of a medium, or with quick format only a new volume name.
class CFormatMediaDlg : public CDialog {
 public:
  enum {
    IDD = 202,
    kGroup = 1069,
    kApn = 1064,
    kMsdos = 1085,
    kNsr02 = 1089,
    kVolumeLabel = 1088,
    kVolume = 1087,
    kQuick = 1086,
    kHelpContext = 1044,
  };
  static const char kSection[];
  // The format and the quick flag from the profile.
  explicit CFormatMediaDlg(CWnd* parent = nullptr);

  int m_format = 0;
  CString m_volume;
  int m_quick = 0;
  // "APN", "MSDOS", "NSR02" for 0 to 2, else empty.
  static const char* FormatText(int index);

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnQuick();
  void UpdateEnabling();
};

// An FPU destination for the selected files and whether it is polled.
class CDefineFpuDlg : public CDialog {
 public:
  enum {
    IDD = 233,
    kDestinationLabel = 1036,
    kDestination = 1028,
    kPoll = 1144,
    kHelp = 1035,
    kHelpContext = 1050,
  };
  // The first selected object is kept, not used.
  explicit CDefineFpuDlg(CFsObject* first, CWnd* parent = nullptr);

  CFsObject* m_first;
  CString m_destination;
  int m_poll = 1;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnPoll() { UpdateData(TRUE); }
  void OnHelpButton() { WinHelp(kHelpContext, HELP_CONTEXT); }
};

// A manual transfer's names and direction; only the lengths are checked.
class CManualTransferDlg : public CDialog {
 public:
  enum {
    IDD = 188,
    kPcName = 1023,
    kRavixName = 1024,
    kRavixSubname = 1025,
    kRavixGeneration = 1026,
    kUpload = 1027,
    kDownload = 1028,
  };
  explicit CManualTransferDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

  CString m_pcName, m_ravixName, m_ravixSubname, m_ravixGeneration;
  // 0 upload, 1 download, -1 none chosen.
  int m_direction = -1;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};
