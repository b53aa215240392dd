// The I/O-group file browser: the volumes and files of the exchange's file
// table as a tree of two levels, and the "Open" dialog that browses it the
// way the system's own dialog browses folders.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "lmbrowserres.h"
#include "lmfiles.h"
#include "winfw.h"

// One file of a volume.
struct CFileEntry {
  CFileEntry() {}
  CFileEntry(const char* fileName, const char* fileClass, const char* node, int spg)
      : m_fileName(fileName), m_fileClass(fileClass), m_node(node), m_spg(spg) {}
  CString m_fileName, m_fileClass, m_node;
  int m_spg = 0;
};

// A volume and its files, in the order they were added.
class CVolumeNode {
 public:
  explicit CVolumeNode(const char* name) : m_name(name) {}
  const CString& GetName() const { return m_name; }
  CFileEntry* FindFile(const char* name) const;
  int GetCount() const { return (int)m_files.size(); }
  CFileEntry* GetAt(int index) const;

 private:
  friend class CVolumeTree;
  CString m_name;
  std::vector<std::unique_ptr<CFileEntry>> m_files;
};

// The root, "Root", and its volumes in the order they were first named.
class CVolumeTree {
 public:
  CVolumeTree() : m_name("Root") {}
  const CString& GetName() const { return m_name; }
  // The entry joins the volume, which is made at the end when it is new;
  // the volume, or null when it already holds a file of that name (the
  // first one stays).
  CVolumeNode* AddEntry(const char* volume, const CFileEntry& entry);
  // Every row of the file table, in its order, to its volume.
  void AddFileTable(const std::vector<CFileTableEntry>& rows);
  CVolumeNode* FindVolume(const char* name) const;
  int GetCount() const { return (int)m_volumes.size(); }
  CVolumeNode* GetAt(int index) const;

 private:
  CString m_name;
  std::vector<std::unique_ptr<CVolumeNode>> m_volumes;
};

// Picks a file of the tree (the caller's): IDOK when one was chosen, whose
// name and volume the caller then reads.
class CExchangeFileDlg : public CDialog {
 public:
  CExchangeFileDlg(CVolumeTree& tree, CWnd* parent = nullptr);
  ~CExchangeFileDlg() override;

  const CString& GetFileName() const { return m_fileName; }
  const CString& GetVolumeName() const { return m_volume; }
  // 0 at the root, 1 inside a volume.
  int GetDepth() const { return m_depth; }
  int GetSelected() const { return m_selected; }

  // The "File type:" entries, in order.
  enum { kAllFiles, kCpFiles, kSpFiles };
  static const int kMaxDepth = 10;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
  void OnOpen();
  void OnUp();
  void OnHelpButton();
  void OnReportView();
  void OnIconView();
  void OnFileType();
  void OnLookIn();
  void OnItemChanged(NMHDR* header, LRESULT* result);
  void OnDoubleClick(NMHDR* header, LRESULT* result);
  void OnListKey(NMHDR* header, LRESULT* result);

 private:
  void ListVolumes();
  void ListFiles();
  void FillLookIn();
  void EnterVolume(const CString& name);
  void SetView(DWORD view);
  int AddItem(const char* name, int image, const char* description, const char* fileClass, const char* node);
  BOOL Passes(const CString& name) const;

  CVolumeTree& m_tree;
  CString m_path[kMaxDepth];
  int m_depth = 0;
  CString m_volume;
  int m_selected = -1;
  CString m_fileName;
  CListCtrl m_list;
  CComboBox m_lookIn, m_fileType;
  HIMAGELIST m_images = nullptr;
  HBITMAP m_upBitmap = nullptr, m_reportBitmap = nullptr, m_iconBitmap = nullptr;
  CToolTipCtrl m_tips;
};
