/*
 * Copies images between OD drives and files, asking before an image is replaced. Copying in fills
 * a temporary file and moves it over the destination only on success; failures are reported
 * through the view.
 */
#include "odcopy.h"

#include <windows.h>

#include "diskcopy.h"
#include "hdm.h"
#include "imageops.h"
#include "oddrives.h"

bool MayReplace(const std::string& destination, TDiskmateView& view) {
  const std::string quoted = "\"" + FileNamePart(destination) + "\"";
  if (!FileExistsAt(destination)) return true;
  // Tested before asking, since a Yes could not be carried out on a read-only file.
  if (HasAttributes(destination, FILE_ATTRIBUTE_READONLY)) {
    view.Error("File: " + quoted + " is write protected");
    return false;
  }
  return view.Ask("File: " + quoted + " allready exist, overwrite?");
}

bool CopyInFromOd(const std::string& drive, const std::string& destination, TDiskmateView& view,
                  TCopyProgress* progress, TScsiPort& port) {
  if (!MayReplace(destination, view)) return false;
  // The copy goes beside the old image and replaces it once complete.
  const std::string temp = destination + ".new";
  bool copied = false;
  try {
    // ApnCopyIn goes first; a result other than 0 leads to the plain disk copy into the same
    // temporary file.
    copied = ApnCopyIn(drive, temp, progress, port) == 0;
    if (!copied) {
      TDiskFileCopy copy(progress, port);
      copied = copy.Copy(drive, temp) == 0 && !(progress && progress->Aborted());
      if (!copied) view.Warn("Failed to copy OD ");
    }
  } catch (const std::exception& e) {
    DeleteFileA(temp.c_str());
    if (progress) progress->Hide();
    view.Error(e.what());
    return false;
  }
  if (progress) progress->Hide();
  // Both names are in one directory, so this is a rename without copying data.
  if (copied && !MoveFileExA(temp.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    view.Error("Cannot create file " + destination + " " + SystemErrorText());
    copied = false;
  }
  if (!copied) DeleteFileA(temp.c_str());
  return copied;
}

bool CopyOutToOd(const std::string& drive, const std::string& image, TDiskmateView& view, TCopyProgress* progress,
                 TScsiPort& port) {
  bool ok = false;
  try {
    TFileDiskCopy copy(progress, port);
    ok = copy.Copy(image, drive) == 0;
  } catch (const std::exception&) {
    // An exception counts as an ordinary failure, so one warning covers both.
    ok = false;
  }
  if (!ok) view.Warn("Failed to copy file to OD ");
  if (progress) progress->Hide();
  return ok;
}

void FindOdDrives(std::string& letters, TScsiPort& port) {
  // Letters already found are kept without a new probe.
  if (!letters.empty()) return;
  for (char c = 'B'; c <= 'Z'; ++c) {
    const char root[] = {c, ':', '\\', 0};
    // Only removable drives are probed, because && stops at the first false test.
    if (GetDriveTypeA(root) == DRIVE_REMOVABLE && ProbeOdDrive(c, true, port)) letters += c;
  }
}
