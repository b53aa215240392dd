// The create-file dialog and its file templates: the parameters of a new
// file on an exchange volume, six of which can be kept in ".xdxd" files;
// the last values used are the next dialog's defaults.
#pragma once

#include "winfw.h"
#include "kqstring.h"

class CFsObject;

// Six 32-bit integers, stored little-endian in this order with no header:
// exactly 24 bytes.
class CFileTemplate {
 public:
  static const int kBytes = 24;
  int m_recordLength = 2048;
  int m_expansion = 1;
  int m_size = 1;
  int m_typeIndex = 1;
  int m_classIndex = 1;
  int m_blocking = 0;

  // False with a message text when the file cannot be read or is shorter
  // than 24 bytes; the template is then unchanged.
  bool Load(const char* path, CString& error);
  // Written to a new file beside the target, which replaces the target only
  // once complete: a failed save leaves the old file.
  bool Save(const char* path, CString& error) const;
};

class CCreateFileDlg : public CDialog {
 public:
  enum {
    IDD = 231,
    kVolume = 1017,
    kFile = 1016,
    kRecordLength = 1018,
    kExpansion = 1013,
    kSize = 1012,
    kType = 1015,
    kClass = 1031,
    kBlocking = 1030,
    kFieldType = 1029,
    kFieldStart = 1020,
    kFieldLength = 1032,
    kTemplateGroup = 1141,
    kTemplateNote = 1142,
    kSave = 1132,
    kLoad = 1131,
    kHelp = 1067,
    kHelpContext = 1021,
  };
  static const char kSection[];

  // The nine defaults from the profile; the file name starts empty.
  CCreateFileDlg(CFsObject* context, CWnd* parent = nullptr);

  CFsObject* m_context;
  CFileTemplate m_template;
  CString m_file;
  int m_fieldTypeIndex = 0;
  int m_fieldStart = 1;
  int m_fieldLength = 1;
  // Filled on OK; the field type empty and the field start and length -1
  // unless the file is keyed.
  CString m_typeText, m_classText, m_fieldTypeText;

  // The values in the order of the volume's CreateFile.
  KqString FileName() const { return KqString((const char*)m_file); }

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnTypeChange();
  void OnLoad();
  void OnSave();
  void OnHelpButton() { WinHelp(kHelpContext, HELP_CONTEXT); }
  void UpdateEnabling();
  // The four template edits and the two lists, both ways.
  void ExchangeTemplate(BOOL save);
  bool Refuse(const char* text, int control);
};
