// The plug-in page: the modules the terminal program loads, the candidates
// found in a folder, and the index lines of their help in the contents file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "cfgpage.h"
#include "pxlist.h"

struct PluginCandidate {
  enum { Listed = 1, FromRegistry = 2, Checked = 4 };
  std::string name;  // from the module's information record; the key
  std::string path;
  std::string help;  // "topic=file.hlp"
  unsigned flags;
  // Registered, but its file is not there now: its entry is kept.
  int missing;
};

// What a plug-in module tells about itself.
struct TPluginModuleInfo {
  std::string name;
  std::string help;
};

// Whether the file is a plug-in module: not the script plug-in, tagged as a
// plug-in in its version information, and answering PLGetInfo with the
// interface version. The version information is read first: only a module
// it names as a plug-in is loaded, briefly, to be asked.
bool IsPluginModule(const char* path, TPluginModuleInfo* info);

// Puts the index line of a help entry ("topic=file.hlp") into a help
// contents file: in place of the first ":" line naming the file, else before
// the first topic line. Written to a new file that then replaces the old.
bool UpdateHelpContents(const char* contentsFile, const char* helpEntry);

// A check list whose check column is 15 pixels wide.
class TPlgListBox : public TCheckListBox {
 public:
  enum { CheckColumn = 15 };
  TPlgListBox(TWin* parent, int id);
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
};

class TPluginDlg : public TCfgPage {
 public:
  explicit TPluginDlg(TConfigDlg* owner);

  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Apply() override;

  void Scan(const std::string& folder);
  const std::vector<PluginCandidate>& Candidates() const { return candidates; }
  // The candidates in list order.
  std::vector<const PluginCandidate*> ListedCandidates() const;
  TPlgListBox* List() const { return list; }
  const std::string& ScanFolder() const { return scanFolder; }
  // The help contents file beside the program.
  static std::string ContentsFile();

 private:
  void ListModule(const std::string& name, const std::string& path, const std::string& help, int checked);
  void ListMissing(const std::string& name, const std::string& path);
  void Append(size_t candidate, int checked);
  void ShowSelected();
  void CheckChanged();

  TPlgListBox* list;
  std::vector<PluginCandidate> candidates;
  // The candidate of each line of the list.
  std::vector<size_t> lines;
  std::string scanFolder;
};
