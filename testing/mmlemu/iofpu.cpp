// The I/O group's file process utility: the FPU files (INFUP;), one
// file's FPU data (INFUP:FILE=), a file's subfiles at a destination and one
// subfile's transfer times (INFSP:FILE=,DEST=), all under the utility's
// title.
#include "emucore.h"

namespace {

const char kFpuTitle[] = "FILE PROCESS UTILITY";

}  // namespace

bool MmlHasDestination(const TMmlIoFile& file, const std::string& dest) {
  if (MmlUpper(file.destination) == dest) return true;
  for (const std::string& more : file.moreDestinations)
    if (MmlUpper(more) == dest) return true;
  return false;
}

bool TMmlConnection::IoGroupFpu(const std::string& verb, const char* parameters) {
  std::string name, dest;
  std::vector<std::string> lines;
  if (verb == "INFUP" && !MmlParameter(parameters, "FILE", name)) {
    lines.push_back("FILE          DEST");
    for (const TMmlIoFile& file : ioFiles)
      if (!file.destination.empty()) lines.push_back(MmlRow("%-13s %s", file.name.c_str(), file.destination.c_str()));
    return IoGroupPrintout(kFpuTitle, lines, verb);
  }
  if (!MmlParameter(parameters, "FILE", name) || (verb == "INFSP" && !MmlParameter(parameters, "DEST", dest))) {
    NotAccepted(3, "UNREASONABLE VALUE");
    return true;
  }
  // A subfile is named by its file's name, "-" and its number.
  const TMmlIoFile *named = nullptr, *owner = nullptr;
  const TMmlIoFile::TFpuSubfile* subfile = nullptr;
  for (const TMmlIoFile& file : ioFiles) {
    if (MmlUpper(file.name) == name) named = &file;
    for (const TMmlIoFile::TFpuSubfile& each : file.fpuSubfiles)
      if (MmlUpper(each.name) == name) {
        owner = &file;
        subfile = &each;
      }
  }
  // A subfile answers for its file, also when it is a file of its own.
  if (owner) named = owner;
  if (!named || named->destination.empty()) {
    NotAccepted(7, "FILE NOT FOUND");
    return true;
  }
  if (verb == "INFUP") {
    if (named->garbledFpuData) {
      lines.push_back("FILE DATA NOT AVAILABLE");
      return IoGroupPrintout(kFpuTitle, lines, verb);
    }
    std::string heads = "FILE          ", row = MmlRow("%-13s ", named->name.c_str());
    if (named->fpuDataForm != 3) {
      heads += "FILEID2  RULE2  ";
      row += MmlRow("%-8s %-6s ", named->fileId2.c_str(), named->rule2.c_str());
    }
    heads += "EQUIP  POLL";
    row += MmlRow("%-6s %-5s", named->equip.c_str(), named->poll.c_str());
    if (named->fpuDataForm != 2) {
      heads += "  REMOVE";
      row += " " + named->fpuRemove;
    }
    lines.push_back(heads);
    lines.push_back(row);
    lines.push_back("DEST");
    lines.push_back(named->destination);
    for (const std::string& more : named->moreDestinations) lines.push_back(more);
    return IoGroupPrintout(kFpuTitle, lines, verb);
  }
  if (!MmlHasDestination(*named, dest)) {
    NotAccepted(8, "DESTINATION NOT DEFINED");
    return true;
  }
  if (!subfile) {
    // Each subfile by its part after the file's name and "-".
    lines.push_back("SUBFILE");
    for (const TMmlIoFile::TFpuSubfile& each : named->fpuSubfiles)
      lines.push_back(each.name.size() > named->name.size() + 1 ? each.name.substr(named->name.size() + 1) : each.name);
    return IoGroupPrintout(kFpuTitle, lines, verb);
  }
  // One subfile: its times, each on a numbered line of its own.
  lines.push_back("SUBFILE       DEST");
  lines.push_back(MmlRow("%-13s %s", subfile->name.c_str(), dest.c_str()));
  lines.push_back("COL  EVENT  DATE    TIME");
  struct {
    const char* event;
    const std::string& date;
    const std::string& time;
  } events[] = {{"START", subfile->startDate, subfile->startTime},
                {"STOP", subfile->stopDate, subfile->stopTime},
                {"FAIL", subfile->failDate, subfile->failTime}};
  int column = 0;
  for (const auto& event : events) {
    ++column;
    if (event.date.empty() || event.time.empty()) continue;
    lines.push_back(MmlRow("%-4d %-6s %-7s %s", column, event.event, event.date.c_str(), event.time.c_str()));
  }
  return IoGroupPrintout(kFpuTitle, lines, verb);
}
