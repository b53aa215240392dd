// The emulator's I/O-group mode for the file tool: the media drives of the
// SPGs with their loaded volumes, the listings by file class and volume,
// the external copies and the node pairs and CP state.
#include <string.h>

#include "emucore.h"

namespace {

// INFIP is left out of the list because IoGroupMedia takes it only when it asks by FCLASS or VOL,
// or names a drive's device file.
const char* const kMediaVerbs[] = {"INVEP", "INMEP", "INVOL", "INVOE", "INVOI", "INMEI",
                                   "INFET", "IMCSP", "DPWSP"};

// The widths follow kFileTableHeading: 13 characters and a space put CLASS at the 15th character.
// Padding never cuts, so a longer name pushes the rest of its row to the right. The DEV rows in
// IoGroupMedia repeat this format and must change with it.
std::string FileRow(const TMmlIoFile& file) {
  return MmlRow("%-13s %-6s %-4d %-7s %-5s %s", file.name.c_str(), file.fileClass.c_str(), file.spg,
                file.volume.c_str(), file.node.c_str(), file.device.c_str());
}

const char kFileTableHeading[] = "FILE          CLASS  SPG  VOLUME  NODE  DEVICE";

}  // namespace

// The comparison is exact, so the verb must come in capitals.
bool TMmlConnection::IoGroupMediaVerb(const std::string& verb) {
  for (const char* each : kMediaVerbs)
    if (verb == each) return true;
  return false;
}

// Finds the drive of the current SPG by the two named parameters. Only the drive's names are put
// in capitals here, so the parameter values must arrive that way. The pointer leads into ioDrives,
// so a change through it lasts for the connection and leaves the options alone. Null means either
// a parameter that is not given or a drive that is not found.
TMmlIoDrive* TMmlConnection::IoGroupDrive(const char* parameters, const char* nodeKey, const char* ioKey) {
  std::string node, io;
  if (!MmlParameter(parameters, nodeKey, node) || !MmlParameter(parameters, ioKey, io)) return nullptr;
  for (TMmlIoDrive& drive : ioDrives)
    if (drive.spg == ioSpg && MmlUpper(drive.node) == node && MmlUpper(drive.io) == io) return &drive;
  return nullptr;
}

void TMmlConnection::IoGroupAddCopy(const TMmlIoFile& source, const std::string& name, const std::string& volume) {
  // Copied before push_back, since source may itself be an element of ioFiles and move when the
  // vector grows.
  TMmlIoFile copy = source;
  copy.name = name;
  copy.volume = volume;
  copy.subfiles.clear();
  copy.device.clear();
  copy.destination.clear();
  // DBTSP prints into infinite files only, so a copy of a table file is never chosen as its
  // target.
  copy.infinite = false;
  ioFiles.push_back(copy);
  // The owner is looked up after push_back; a pointer taken earlier could dangle.
  if (TMmlIoFile* owner = IoGroupParentOf(name, false)) owner->subfiles.push_back(name);
}

// Returns false to leave the verb to another handler, true once it is answered or refused. Queries
// are printed at once through IoGroupPrintout, whose result becomes alive; the others reply
// ORDERED and leave their printout in ioOrdered.
bool TMmlConnection::IoGroupMedia(const std::string& verb, const char* parameters, bool& alive) {
  const TMmlIoGroupOptions& io = options.ioGroup;
  // Taken once for each connection, and before the verb is tested, so the media files are in
  // ioFiles even when this call then declines the verb. Later loads and formats change ioDrives,
  // not the configured drives.
  if (!ioDrivesTaken) {
    ioDrives = io.drives;
    ioDrivesTaken = true;
    // The files on the media answer their queries as the hard disk's do.
    for (const TMmlIoDrive& drive : ioDrives)
      for (const std::string& name : drive.files) {
        TMmlIoFile file;
        file.name = name;
        file.spg = drive.spg;
        file.volume = drive.volume;
        file.node = drive.node;
        file.device.clear();
        // INVEP reckons with the same figure: it shows USEDSIZE as 10 for each file, so three
        // files give 30.
        file.size = 10;
        ioFiles.push_back(file);
      }
  }
  std::string value;
  // Here value only shows that a parameter is present; the branches below read theirs again.
  bool fileQuery = verb == "INFIP" && (MmlParameter(parameters, "FCLASS", value) ||
                                       MmlParameter(parameters, "VOL", value));
  // INFIP for a file that is no drive's device file leaves this null and is declined below. The
  // SPG is not compared in this search.
  const TMmlIoDrive* deviceFile = nullptr;
  if (verb == "INFIP" && MmlParameter(parameters, "FILE", value))
    for (const TMmlIoDrive& drive : ioDrives)
      if (MmlUpper(drive.deviceFile) == value) deviceFile = &drive;
  if (!IoGroupMediaVerb(verb) && !fileQuery && !deviceFile) return false;
  alive = true;
  // DPWSP needs a negative ioSpg, the other verbs one of zero or more. With ioSpg 1, INVOL
  // compares false with false and passes, while DPWSP compares true with false and is refused with
  // 6. With ioSpg -1, INVOL is refused with 4.
  if ((verb == "DPWSP") != (ioSpg < 0)) {
    NotAccepted(verb == "DPWSP" ? 6 : 4, verb == "DPWSP" ? "FUNCTION NOT ALLOWED IN DIALOGUE" : "NOT IN FILE DIALOGUE");
    return true;
  }

  std::vector<std::string> lines;
  if (verb == "INFIP" && MmlParameter(parameters, "FCLASS", value)) {
    lines.push_back(kFileTableHeading);
    // The class listing covers the files of all SPGs, unlike the volume listing further down.
    for (const TMmlIoFile& file : ioFiles)
      if (MmlUpper(file.fileClass) == value) lines.push_back(FileRow(file));
    // Device files are not entries of ioFiles, so their rows are made from the drives; one without
    // a loaded volume shows NONE.
    if (value == "DEV")
      for (const TMmlIoDrive& drive : ioDrives)
        lines.push_back(MmlRow("%-13s %-6s %-4d %-7s %-5s %s", drive.deviceFile.c_str(), "DEV", drive.spg,
                               drive.loaded ? drive.volume.c_str() : "NONE", drive.node.c_str(), drive.io.c_str()));
    alive = IoGroupPrintout("FILE TABLE", lines, verb);
    return true;
  }
  // Reached only without FCLASS, so FCLASS decides when both parameters are given.
  if (verb == "INFIP" && MmlParameter(parameters, "VOL", value)) {
    lines.push_back(kFileTableHeading);
    for (const TMmlIoFile& file : ioFiles)
      if (MmlUpper(file.volume) == value && file.spg == ioSpg) lines.push_back(FileRow(file));
    alive = IoGroupPrintout("FILE TABLE", lines, verb);
    return true;
  }
  if (deviceFile) {
    lines.push_back("FILE          TYPE  FCLASS  RLENGTH  BLK  SIZE  EXP");
    lines.push_back(MmlRow("%-13s %-5s %-7s %-8d %-4d %-5d %d", deviceFile->deviceFile.c_str(), "SEQ", "DEV", 80, 8,
                           0, 0));
    lines.push_back("SUBFILES");
    // An unloaded drive still answers with its attributes, but with nothing under SUBFILES.
    if (deviceFile->loaded)
      for (const std::string& name : deviceFile->files) lines.push_back(name);
    alive = IoGroupPrintout("FILE ATTRIBUTES", lines, verb);
    return true;
  }
  if (verb == "IMCSP") {
    lines.push_back(MmlRow("SPG %d", ioSpg));
    lines.push_back("NPAIR  NODEEX  CMEX  STATUSEX  STATEEX  NODESB  CMSB  STATUSSB  STATESB  HDSTATE");
    // The pairs come straight from the options and no command here changes them. An SPG without
    // pairs gets the headings alone.
    for (const TMmlNodePair& pair : io.nodePairs)
      if (pair.spg == ioSpg)
        lines.push_back(MmlRow("%-6d %-7s %-5d %-9s %-8s %-7s %-5d %-9s %-8s %s", pair.npair, pair.nodeEx.c_str(),
                               pair.cmEx, pair.statusEx.c_str(), pair.stateEx.c_str(), pair.nodeSb.c_str(),
                               pair.cmSb, pair.statusSb.c_str(), pair.stateSb.c_str(), pair.hdState.c_str()));
    alive = IoGroupPrintout("NODE CONFIGURATION STATUS", lines, verb);
    return true;
  }
  if (verb == "DPWSP") {
    lines.push_back("MAU    SB     SBSTATE");
    lines.push_back(MmlRow("%-6s %-6s %s", io.cpMau.c_str(), io.cpSb.c_str(), io.cpSbState.c_str()));
    alive = IoGroupPrintout("CP STATE", lines, verb);
    return true;
  }

  // What follows names a drive, but the copy and the hard disk's medium.
  std::string header = MmlHeaderLine(options, false);
  if (verb == "INMEP") {
    std::string node, device;
    MmlParameter(parameters, "NODE", node);
    MmlParameter(parameters, "IO", device);
    // The hard disk is not among ioDrives, so a local drive with fixed figures takes its place. It
    // must live until the printout is built, as drive may point to it.
    TMmlIoDrive disk;
    disk.status = "MOUNTED";
    disk.sectors = 63;
    disk.tracks = 1024;
    disk.heads = 16;
    disk.sizeKb = 512000;
    disk.volume.clear();
    TMmlIoDrive* drive = node == "A" && device == "HD-1" ? &disk : IoGroupDrive(parameters, "NODE", "IO");
    if (!drive) {
      NotAccepted(8, "DEVICE NOT DEFINED");
      return true;
    }
    // ALLOCSIZE is a quarter of the size in whole numbers: 512000 gives 128000.
    std::string printout = "\r\n" + header + "\r\nMEDIA ATTRIBUTES\r\n" +
                           "STATUS   SECTS  STRACK  TRACKS  HEADS  TOTSIZE  ALLOCSIZE  SUBUNITS  SIZE\r\n" +
                           MmlRow("%-8s %-6d %-7d %-7d %-6d %-8d %-10d %-9d %d", drive->status.c_str(),
                                  drive->sectors, 0, drive->tracks, drive->heads, drive->sizeKb, drive->sizeKb / 4, 1,
                                  drive->sizeKb) +
                           "\r\n";
    if (drive->loaded && !drive->volume.empty()) printout += "VOLUME\r\n" + drive->volume + "\r\n";
    // The result waits in ioOrdered; the reply itself is only ORDERED and the prompt.
    ioOrdered.push_back(printout + "END\r\n");
    pending += "\r\nORDERED\r\n" + CurrentPrompt();
    return true;
  }
  // Copies a file between the hard disk and a medium. NODE1 with IO1 makes the source external,
  // NODE2 with IO2 the target; a side without them is the hard disk.
  if (verb == "INFET") {
    std::string first, second;
    MmlParameter(parameters, "FILE1", first);
    MmlParameter(parameters, "FILE2", second);
    TMmlIoDrive* from = IoGroupDrive(parameters, "NODE1", "IO1");
    TMmlIoDrive* to = IoGroupDrive(parameters, "NODE2", "IO2");
    std::string node;
    // A null drive alone does not tell a side on the hard disk from an unknown device, so the node
    // is asked for again. NODE1 without IO1 is therefore refused too.
    if ((MmlParameter(parameters, "NODE1", node) && !from) || (MmlParameter(parameters, "NODE2", node) && !to)) {
      NotAccepted(8, "DEVICE NOT DEFINED");
      return true;
    }
    if ((from && !from->loaded) || (to && !to->loaded)) {
      NotAccepted(15, "NO VOLUME LOADED");
      return true;
    }
    // A file on a medium goes by its drive's device file and its own name: device file DEV1 and
    // FILE1=LOG give DEV1-LOG. The target below is built the same way.
    std::string source = from ? MmlUpper(from->deviceFile) + "-" + first : first;
    const TMmlIoFile* named = nullptr;
    for (const TMmlIoFile& file : ioFiles)
      if (MmlUpper(file.name) == source && file.spg == ioSpg) named = &file;
    // A missing FILE2 gets the same refusal as an unknown source.
    if (!named || second.empty()) {
      NotAccepted(7, "FILE NOT FOUND");
      return true;
    }
    // Held by value, since named points into ioFiles, which IoGroupAddCopy lengthens.
    TMmlIoFile copied = *named;
    std::string target = to ? MmlUpper(to->deviceFile) + "-" + second : second;
    bool there = IoGroupParentOf(target, true) != nullptr;
    for (const TMmlIoFile& file : ioFiles) there = there || MmlUpper(file.name) == target;
    const TMmlIoFile* composite = IoGroupParentOf(target, false);
    // From here a failure is told in the ordered printout and no longer by NotAccepted.
    std::string result = "EXECUTED";
    if (to) {
      if (there) {
        result = "NOT EXECUTED, FILE EXISTS";
      } else {
        // The name goes into both lists: drive->files serves the device file's subfiles and
        // USEDSIZE, ioFiles the queries by class and volume.
        to->files.push_back(target);
        IoGroupAddCopy(copied, target, to->volume);
      }
    } else if (!there) {
      // On the hard disk the file is made first, or it is a subfile.
      if (!composite) {
        result = "NOT EXECUTED, FILE NOT FOUND";
      } else {
        // The volume is passed as a string of its own because composite points into ioFiles, which
        // the call lengthens.
        IoGroupAddCopy(copied, target, std::string(composite->volume));
      }
    }
    ioOrdered.push_back("\r\n" + header + "\r\nFILE COPY EXTERNAL\r\n" +
                        MmlRow("%-13s %-13s %s", source.c_str(), target.c_str(), result.c_str()) + "\r\nEND\r\n");
    pending += "\r\nORDERED\r\n" + CurrentPrompt();
    return true;
  }

  // Left are INVEP, INVOL, INVOE, INVOI and INMEI. Nothing below adds or removes drives, so the
  // pointer stays good to the end.
  TMmlIoDrive* drive = IoGroupDrive(parameters, "NODE", "IO");
  if (!drive) {
    NotAccepted(8, "DEVICE NOT DEFINED");
    return true;
  }
  if (verb == "INVEP") {
    if (!drive->loaded) {
      NotAccepted(15, "NO VOLUME LOADED");
      return true;
    }
    lines.push_back("VOLUME  FORMAT  REV  DATE    TOTSIZE  USEDSIZE  LIMIT  NODE  IO      SIZE");
    lines.push_back(MmlRow("%-7s %-7s %-4d %-7s %-8d %-9d %-6s %-5s %-7s %d", drive->volume.c_str(),
                           drive->format.c_str(), 1, "261201", drive->sizeKb, (int)drive->files.size() * 10, "NONE",
                           drive->node.c_str(), drive->io.c_str(), drive->sizeKb));
    alive = IoGroupPrintout("VOLUME ATTRIBUTES EXTERNAL", lines, verb);
    return true;
  }
  // Load, unload, insert and format: their result after the release.
  std::string title, result = "EXECUTED";
  // Takes the medium's files out of ioFiles and then clears the drive's own list, so that no query
  // still finds them. The break after erase matters: the later elements have moved down, and one
  // entry is removed for each name.
  auto empty = [&]() {
    for (const std::string& name : drive->files)
      for (size_t i = 0; i < ioFiles.size(); ++i)
        if (MmlUpper(ioFiles[i].name) == MmlUpper(name)) {
          ioFiles.erase(ioFiles.begin() + i);
          break;
        }
    drive->files.clear();
  };
  if (verb == "INVOL") {
    title = "VOLUME LOADED";
    // Tested before the flag is set; the other way round each load would report a volume already
    // loaded.
    if (drive->loaded) result = "NOT EXECUTED, VOLUME ALREADY LOADED";
    drive->loaded = true;
    if (MmlParameter(parameters, "FORMAT", value)) drive->format = value;
  } else if (verb == "INVOE") {
    title = "VOLUME UNLOADED";
    if (!drive->loaded) result = "NOT EXECUTED, NO VOLUME LOADED";
    // Only the flag changes. The drive keeps its file names, so loading it again shows the same
    // subfiles.
    drive->loaded = false;
  } else {
    // INVOI and INMEI both empty the medium and leave it loaded, whatever its state was. Without
    // VOL the old volume name stays, and FORMAT counts for INMEI only.
    title = "VOLUME/MEDIA INITIATED";
    if (MmlParameter(parameters, "VOL", value)) drive->volume = value;
    if (verb == "INMEI" && MmlParameter(parameters, "FORMAT", value)) drive->format = value;
    empty();
    drive->loaded = true;
  }
  ioOrdered.push_back("\r\n" + header + "\r\n" + title + "\r\n" +
                      MmlRow("%-5s %-7s %-7s %s", drive->node.c_str(), drive->io.c_str(), drive->volume.c_str(),
                             result.c_str()) +
                      "\r\nEND\r\n");
  pending += "\r\nORDERED\r\n" + CurrentPrompt();
  return true;
}
