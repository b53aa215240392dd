// Copies between images and optical disk drives: in from a drive (the APN
// copy first, then the library's), out to a drive, and the drives found.
#pragma once

#include <string>

#include "activation.h"
#include "scsiport.h"

class TCopyProgress;

// A new image may go to the destination: it does not exist, or it is not
// read-only ("is write protected") and the operator said Yes to replacing it.
bool MayReplace(const std::string& destination, TDiskmateView& view);
// An existing read-only destination stops the copy with "is write
// protected"; any other is replaced only on Yes, and only once the new
// image is complete. True when copied.
bool CopyInFromOd(const std::string& drive, const std::string& destination, TDiskmateView& view,
                  TCopyProgress* progress, TScsiPort& port = SystemScsiPort());
bool CopyOutToOd(const std::string& drive, const std::string& image, TDiskmateView& view, TCopyProgress* progress,
                 TScsiPort& port = SystemScsiPort());
// The removable drives from B to Z that answer as optical disk units,
// looked for only while letters is empty.
void FindOdDrives(std::string& letters, TScsiPort& port = SystemScsiPort());
