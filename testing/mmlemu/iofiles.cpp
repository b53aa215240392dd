// The I/O group's file changes the file tool makes: new names, fields,
// size and expansion (INFIC, its result after the release), protection
// (INPFI, INPFR), a subfile put into its file's FPU definition (INFSI) and
// taken off it (INFUE), one destination taken off (INFUE:FILE=,DEST=), and
// the subfiles and generation files that live only in their file's subfile
// list.
#include "emucore.h"

#include <string.h>

namespace {

// "A-B" starts with "A-".
bool Below(const std::string& name, const std::string& parent) {
  // At least one character must follow the dash, so neither "A" nor "A-" is below "A", and "AB-1"
  // is not either.
  return name.size() > parent.size() + 1 && name.compare(0, parent.size(), parent) == 0 && name[parent.size()] == '-';
}

// The groups of an INFIC, split at ':' ("FILE1=F,FTYPE=KEY:FTYPE=DATA").
std::vector<std::string> Groups(const char* parameters) {
  // There is at least one group, even for empty parameters, which is why IoGroupChange may read
  // groups[0] unchecked. A trailing ':' gives an empty last group.
  std::vector<std::string> groups;
  std::string rest = parameters;
  size_t at;
  while ((at = rest.find(':')) != std::string::npos) {
    groups.push_back(rest.substr(0, at));
    rest = rest.substr(at + 1);
  }
  groups.push_back(rest);
  return groups;
}

}  // namespace

// Returns false, with nothing answered, when the command is for another handler; true means it was
// answered here, refusals included. Short answers and refusals leave alive true; only a printout
// can change it.
bool TMmlConnection::IoGroupFileChanges(const std::string& verb, const char* parameters, bool subMode, bool& alive) {
  alive = true;
  std::string name, value;
  bool change = verb == "INFIC";
  MmlParameter(parameters, change ? "FILE1" : "FILE", name);
  // Points into ioFiles, as parent and fpuFile do, so no entry may be added to or removed from
  // that vector while they are in use. Names are compared in upper case.
  TMmlIoFile* named = 0;
  for (TMmlIoFile& file : ioFiles)
    if (MmlUpper(file.name) == name) named = &file;
  // Set only for a name without an entry of its own in ioFiles that stands in some file's subfile
  // list.
  TMmlIoFile* parent = named ? 0 : IoGroupParentOf(name, true);
  bool listed = verb == "INFIP" || verb == "INFIR";
  bool dest = MmlParameter(parameters, "DEST", value);
  // A subfile that INFSI put into its file's FPU definition, or one of
  // the file's list, is taken off that definition by INFUE.
  TMmlIoFile* fpuFile = verb == "INFUE" ? IoGroupParentOf(name, false) : 0;
  // Stays -1 when the name is not in the FPU definition. INFSI does not look for duplicates, so a
  // name inserted twice needs two INFUEs.
  int fpuAt = -1;
  for (size_t i = 0; fpuFile && i < fpuFile->fpuSubfiles.size(); ++i)
    if (MmlUpper(fpuFile->fpuSubfiles[i].name) == name) fpuAt = (int)i;
  bool fpuSubfile = fpuFile && (fpuAt >= 0 || parent);
  // INFIP and INFIR are taken only for a listed subfile, and an INFUE without DEST only for a
  // subfile. For a file with its own entry these three return false.
  bool mine = change || verb == "INPFI" || verb == "INPFR" || verb == "INFSI" || (verb == "INFUE" && dest) ||
              fpuSubfile || (listed && parent);
  if (!mine) return false;
  bool inSubMode = change || listed;
  // INFIC and INFIP need the sub-mode, the INFSI, INFUE, INPFI and INPFR group the main mode.
  // INFIR passes in either and is checked against ioLastSpg further down.
  if (verb != "INFIR" && inSubMode != subMode) {
    NotAccepted(inSubMode ? 4 : 6, inSubMode ? "NOT IN FILE DIALOGUE" : "FUNCTION NOT ALLOWED IN DIALOGUE");
    return true;
  }
  if (verb == "INFSI") {
    // The subfile's file must have its destination.
    TMmlIoFile* file = named ? IoGroupParentOf(name, false) : parent;
    if (!file && !named) {
      NotAccepted(7, "FILE NOT FOUND");
      return true;
    }
    // A name with its own entry may have no file above it, so file can still be null here.
    if (!file || file->destination.empty()) {
      NotAccepted(15, "FILE NOT DEFINED IN FPU");
      return true;
    }
    TMmlIoFile::TFpuSubfile inserted;
    inserted.name = name;
    file->fpuSubfiles.push_back(inserted);
    pending += "\r\nEXECUTED\r\n" + CurrentPrompt();
    return true;
  }
  if (fpuSubfile) {
    std::string result = fpuAt < 0 ? "NOT EXECUTED, NOT AN FPU FILE" : "EXECUTED";
    if (dest && !MmlHasDestination(*fpuFile, value)) result = "NOT EXECUTED, NO SUCH DESTINATION";
    // The result is "EXECUTED" only if fpuAt is a real index, so the erase never sees -1. The
    // destination check comes before this so that a wrong DEST leaves the definition as it was.
    if (result == "EXECUTED") fpuFile->fpuSubfiles.erase(fpuFile->fpuSubfiles.begin() + fpuAt);
    std::vector<std::string> lines = {"FILE REMOVAL RESULT", "FILE          RESULT",
                                      MmlRow("%-13s %s", name.c_str(), result.c_str())};
    if (dest) lines = {"FILE REMOVAL RESULT", "FILE          DEST      RESULT",
                       MmlRow("%-13s %-9s %s", name.c_str(), value.c_str(), result.c_str())};
    alive = IoGroupPrintout("FILE PROCESS UTILITY", lines, verb);
    return true;
  }
  // From here on at least one of named and parent is set; the INFIP and INFIR branches rely on
  // parent, IoGroupChange on either.
  if (!named && !parent) {
    NotAccepted(7, "FILE NOT FOUND");
    return true;
  }
  if (verb == "INFIP") {
    // A subfile shows its file's attributes and its own generations.
    std::vector<std::string> lines = {"FILE          TYPE  FCLASS  RLENGTH  BLK  SIZE  EXP",
                                      MmlRow("%-13s %-5s %-7s %-8d %-4d %-5d %d", name.c_str(), parent->type.c_str(),
                                             parent->fileClass.c_str(), parent->rlength, parent->blk, parent->size,
                                             parent->exp),
                                      "SUBFILES"};
    for (const std::string& subfile : parent->subfiles)
      if (Below(MmlUpper(subfile), name)) lines.push_back(subfile);
    alive = IoGroupPrintout("FILE ATTRIBUTES", lines, verb);
    return true;
  }
  if (verb == "INFIR") {
    // A subfile whose file belongs to another SPG is answered as if it did not exist, before any
    // repeat is asked for.
    if (parent->spg != ioLastSpg) {
      NotAccepted(7, "FILE NOT FOUND");
      return true;
    }
    if (!IoGroupRemovalRepeated(name)) return true;
    IoGroupForget(name);
    alive = IoGroupPrintout("FILE REMOVING RESULT",
                            {"FILE          RESULT", MmlRow("%-13s %s", name.c_str(), "EXECUTED")}, verb);
    return true;
  }
  if (verb == "INPFI" || verb == "INPFR") {
    // Protection is kept in the file's own entry, so a name found only in a subfile list cannot
    // have it.
    if (!named) {
      NotAccepted(7, "FILE NOT FOUND");
      return true;
    }
    named->protectedFile = verb == "INPFI";
    pending += "\r\nEXECUTED\r\n" + CurrentPrompt();
    return true;
  }
  if (verb == "INFUE") {
    // One destination taken off: the next one becomes the first.
    std::string result = "NOT EXECUTED, NO SUCH DESTINATION";
    // With D1 first and D2, D3 behind it, taking off D1 leaves D2 first and only D3 behind.
    if (named && MmlUpper(named->destination) == value) {
      named->destination.clear();
      if (!named->moreDestinations.empty()) {
        named->destination = named->moreDestinations.front();
        named->moreDestinations.erase(named->moreDestinations.begin());
      }
      result = "EXECUTED";
    }
    for (size_t i = 0; named && i < named->moreDestinations.size(); ++i)
      if (MmlUpper(named->moreDestinations[i]) == value) {
        named->moreDestinations.erase(named->moreDestinations.begin() + i);
        result = "EXECUTED";
        break;
      }
    alive = IoGroupPrintout("FILE PROCESS UTILITY",
                            {"FILE REMOVAL RESULT", "FILE          DEST      RESULT",
                             MmlRow("%-13s %-9s %s", name.c_str(), value.c_str(), result.c_str())},
                            verb);
    return true;
  }
  // INFIC: "ORDERED", and the change's result after the release.
  std::string result = IoGroupChange(named, parent, name, parameters);
  // The change has already been made at this point; only its result text waits in ioOrdered.
  // Commands sent before the release therefore see the changed file.
  ioOrdered.push_back("\r\n" + MmlHeaderLine(options, false) + "\r\nFILE CHANGING RESULT\r\nFILE          RESULT\r\n" +
                      MmlRow("%-13s %s", name.c_str(), result.c_str()) + "\r\nEND\r\n");
  pending += "\r\nORDERED\r\n" + CurrentPrompt();
  return true;
}

// Picks the kind of change by parameter: FILE2 renames, else SIZE resizes, else the groups are
// fields. Each refusal returns before anything is modified. Either named or parent must be set.
std::string TMmlConnection::IoGroupChange(TMmlIoFile* named, TMmlIoFile* parent, const std::string& name,
                                          const char* parameters) {
  if (named && named->protectedFile) return "NOT EXECUTED, FILE PROTECTED";
  std::string value, second;
  if (MmlParameter(parameters, "FILE2", second)) {
    for (const TMmlIoFile& file : ioFiles)
      if (MmlUpper(file.name) == second) return "NOT EXECUTED, FILE EXISTS";
    // Only listed names count here. The search by beginning would refuse a new name such as
    // "A-NEW" merely because file "A" exists.
    if (IoGroupParentOf(second, true)) return "NOT EXECUTED, FILE EXISTS";
    // The subfiles and generations below the name go with it.
    auto renamed = [&](std::string& each) {
      // Renaming "A" to "B" turns "A-S1-2" into "B" plus "-S1-2", while "AB" stays. A name that is
      // changed comes out in upper case.
      std::string upper = MmlUpper(each);
      if (upper == name || Below(upper, name)) each = second + upper.substr(name.size());
    };
    for (TMmlIoFile& file : ioFiles) {
      renamed(file.name);
      for (std::string& subfile : file.subfiles) renamed(subfile);
    }
    return "EXECUTED";
  }
  TMmlIoFile* file = named ? named : parent;
  int size = 0, exp = 0;
  if (MmlParameter(parameters, "SIZE", value)) {
    if (!named || !MmlNumber(value, size)) return "NOT EXECUTED, UNREASONABLE VALUE";
    // EXP is read only along with SIZE, and one that is missing or no number leaves the old
    // expansion. The size is already parsed, so value can be reused.
    if (MmlParameter(parameters, "EXP", value) && MmlNumber(value, exp)) named->exp = exp;
    named->size = size;
    return "EXECUTED";
  }
  // Fields: only a keyed file has them; FNO redefines one, else each group
  // is added.
  if (MmlUpper(file->type) != "KEY") return "NOT EXECUTED, FILE NOT KEYED";
  std::vector<std::string> groups = Groups(parameters);
  int number = 0;
  // FNO counts from 1 and is looked for in the first group only: FNO=2 replaces fields[1]. One
  // that is not a number is treated as absent, and the groups are added.
  bool redefine = MmlParameter(groups[0].c_str(), "FNO", value) && MmlNumber(value, number);
  if (redefine && (number < 1 || number > (int)file->fields.size())) return "NOT EXECUTED, NO SUCH FIELD";
  // Fields are collected here first, so a bad third group leaves the file without the first two as
  // well.
  std::vector<TMmlIoFile::TField> added;
  for (const std::string& group : groups) {
    TMmlIoFile::TField field;
    if (!MmlParameter(group.c_str(), "FTYPE", field.type) || !MmlParameter(group.c_str(), "FSTART", value) ||
        !MmlNumber(value, field.start) || !MmlParameter(group.c_str(), "FLENGTH", value) ||
        !MmlNumber(value, field.length))
      return "NOT EXECUTED, UNREASONABLE VALUE";
    added.push_back(field);
    // A redefinition uses the first group alone; later ones are not even checked.
    if (redefine) break;
  }
  if (redefine)
    file->fields[number - 1] = added[0];
  else
    file->fields.insert(file->fields.end(), added.begin(), added.end());
  return "EXECUTED";
}

// A listed subfile must also be below the name of the file that lists it. Null for an empty name
// or when nothing matches; otherwise a pointer into ioFiles.
TMmlIoFile* TMmlConnection::IoGroupParentOf(const std::string& name, bool listedOnly) {
  if (name.empty()) return 0;
  for (TMmlIoFile& file : ioFiles)
    for (const std::string& subfile : file.subfiles)
      if (MmlUpper(subfile) == name && Below(name, MmlUpper(file.name))) return &file;
  if (listedOnly) return 0;
  // The file whose name the whole name begins with, the longest such.
  TMmlIoFile* found = 0;
  // With files "A" and "A-B", the name "A-B-1" belongs to "A-B".
  for (TMmlIoFile& file : ioFiles)
    if (Below(name, MmlUpper(file.name)) && (!found || file.name.size() > found->name.size())) found = &file;
  return found;
}

// Only the subfile lists change; entries of ioFiles stay. The lists are walked from the end so
// that an erase does not shift the indices still to be visited.
void TMmlConnection::IoGroupForget(const std::string& name) {
  for (TMmlIoFile& file : ioFiles)
    for (size_t i = file.subfiles.size(); i-- > 0;)
      if (MmlUpper(file.subfiles[i]) == name || Below(MmlUpper(file.subfiles[i]), name))
        file.subfiles.erase(file.subfiles.begin() + i);
}

bool TMmlConnection::IoGroupRemovalRepeated(const std::string& name) {
  // One name is remembered at a time: asking for A, then B, then A again brings a new request.
  // Clearing it makes a later removal of the same name ask afresh.
  if (ioRemovalAsked == name) {
    ioRemovalAsked.clear();
    return true;
  }
  ioRemovalAsked = name;
  pending += "\r\nREPEAT COMMAND TO REMOVE " + name + "\r\n" + CurrentPrompt();
  return false;
}

void TMmlConnection::IoGroupLogFiles() {
  // Until the connection has taken its copy, ioFiles does not hold the files, and logging it would
  // overwrite the log with an empty list.
  if (!ioFilesTaken) return;
  // The logs are shared between threads and need the lock; ioFiles is the thread's own.
  TLockGuard hold(core.lock);
  core.logs[logIndex].ioFiles = ioFiles;
}

void TMmlConnection::IoGroupFieldLines(const TMmlIoFile& file, std::vector<std::string>& lines) {
  if (file.fields.empty()) return;
  int keys = 0;
  // Each type beginning with "KEY" in upper case adds one to the count.
  for (const TMmlIoFile::TField& field : file.fields) keys += field.type.compare(0, 3, "KEY") == 0;
  lines.push_back("NFIELDS  NKEYS  NUSERS");
  lines.push_back(MmlRow("%-8d %-6d %d", (int)file.fields.size(), keys, 0));
  lines.push_back("FIELD  FTYPE      FSTART  FLENGTH");
  // The numbers printed start at 1, the same numbering that FNO of an INFIC uses.
  for (size_t i = 0; i < file.fields.size(); ++i)
    lines.push_back(MmlRow("%-6d %-10s %-7d %d", (int)i + 1, file.fields[i].type.c_str(), file.fields[i].start,
                           file.fields[i].length));
}
