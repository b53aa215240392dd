// The search dialog: every object of the file-system tree below a start
// object, with its name, location and type, in a list that sorts by the
// column whose header is clicked.
#pragma once

#include "kqstring.h"
#include "winfw.h"
#include "xdfsobject.h"

class CSearchDlg : public CDialog {
 public:
  enum {
    IDD = 191,
    kNamed = 1001,
    kSearch = 1023,
    kLookIn = 1025,
    kList = 1026,
    kClose = 1027,
    kUpdate = 1059,
    kCopy = 1061,
    kCloseCommand = 32869,
  };
  static const char kNoGoodPath[];
  // The tree's start object (not owned) and the path shown in "Look in".
  CSearchDlg(CFsObject* start, const KqString& initialPath, CWnd* parent = nullptr);

  // The list filled again with the descendants of the object "Look in"
  // names (a leading "\" dropped; empty: the start object) whose names fit
  // "Named"; the rows added, -1 after "No good path".
  int Search();
  // Whether the name fits the "Named" text: every name for an empty text;
  // a text with "*" or "?" must match the whole name as a pattern, any
  // other text must occur in it; letters in either case.
  static bool NameFits(const char* name, const char* named);
  CSortListCtrl& GetList() { return m_list; }
  const KqString& GetInitialPath() const { return m_initialPath; }

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnSearch() { Search(); }
  void OnClose() { EndDialog(IDCANCEL); }
  void OnSize(UINT type, int cx, int cy);

 private:
  int AddDescendants(CFsObject* object, const CString& named, bool update);

  CFsObject* m_start;
  KqString m_initialPath;
  CSortListCtrl m_list;
};
