// The status sheet's "COM status" page: a report list of every connected
// automation object, rebuilt whenever an object changes.
#pragma once

#include <memory>
#include <vector>

#include "objrefs.h"
#include "pxdlg.h"

class TComStatDlg : public TModelessDlg {
 public:
  enum { ListId = 1431, Columns = 8 };
  TComStatDlg(const char* templ, TWin* parent, TControlMap* map);
  ~TComStatDlg() override;
  static TModelessDlg* Factory(const char* templ, TWin* parent, TControlMap* map);
  // The page shown now, null when none.
  static TComStatDlg* Current();
  int InitDlg(int focusId) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  // All rows again (rebuild), or a repaint.
  void Refresh(int rebuild);
  HWND List() const;
  // The widths kept for the next showing of the page.
  void KeepWidths();

 private:
  void Fill();
  std::vector<std::unique_ptr<TObjRef>> rows;
  int sortColumn = -1;
  int sortDown = 0;
};
