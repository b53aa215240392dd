// What the network page takes from the rest of the module: the user's
// TreeD state file and the writing of a favourite's local channel file.
#include <string>

#include "ncdirs.h"
#include "ncint.h"
#include "netpage.h"

bool NCTreeStateFile(char* path, unsigned size) { return NCUserTagFileName("TreeD", path, size, 0); }

bool NCWriteFavouriteFile(const TDirEntry* entry, const char* name, const char* directory, const char* fileName) {
  if (!entry || !directory || !fileName) return false;
  std::string path = std::string(directory) + "\\" + fileName;
  TChannel channel(0, 0);
  if (!channel.Usable()) return false;
  char chosen[2048];
  lstrcpynA(chosen, path.c_str(), sizeof chosen);
  if (!const_cast<TDirEntry*>(entry)->CreateProperties(&channel, name, chosen, 0)) return false;
  return channel.WriteFileAs(path.c_str()) != 0;
}
