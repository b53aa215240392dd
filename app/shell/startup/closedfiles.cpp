// The closed command files of the File menu: kept in the desktop at the
// frame's end and put back into the menu at the next start.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "apprec.h"
#include "desktoprec.h"
#include "propaccess.h"
#include "quiskwin.h"

int TQuiskWin::LoadClosedFiles() {
  int count = 0;
  // The oldest first: each insert goes to the top, so index 0 ends first.
  for (int index = QV_CLOSED_FILES - 1; index >= 0; --index) {
    std::string path;
    BYTE window[QV_FILE_WINDOW_RECORD];
    if (!ReadFileWindowRecord(GUID_QV_CLOSED_FILE, index, path, window)) continue;
    void* data = malloc(QV_FILE_WINDOW_RECORD);
    if (!data) continue;
    memcpy(data, window, QV_FILE_WINDOW_RECORD);
    if (InsertRecentFile(path.c_str(), data)) ++count;
  }
  return count;
}

void TQuiskWin::StoreRecentFile(int index, void* record, const char* name) {
  if (index < 0 || index >= QV_CLOSED_FILES || !record || !name || !*name) return;
  StoreFileWindowRecord(GUID_QV_CLOSED_FILE, (unsigned)index, name, record);
}

void TQuiskWin::TrimClosedFiles(int first) {
  DesktopOptions options;
  options.Load();
  int limit = std::max(RecentFileLimit(), (int)QV_CLOSED_FILES);
  int from = options.SaveHist ? std::max(first, 0) : 0;
  // Records beyond what the list stores now would come back at the next
  // start.
  for (int index = from; index < limit; ++index) TPropPlace::Desktop().Delete(GUID_QV_CLOSED_FILE, index);
  if (options.SaveHist) TMdiFrame::FreeRecentFiles(first);
}

void TQuiskWin::SaveRecentFile(int index, void* data, const char* name) { StoreRecentFile(index, data, name); }

void TQuiskWin::FreeRecentFiles(int count) { TrimClosedFiles(count); }
