// The emulator's I/O-group mode: the sub-modes of the SPGs, the printouts
// of files, devices, recording groups, time tables and measurement
// programs, and the ordered commands whose result follows the release.
#include "emucore.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "textutil.h"

// Formats one printout row the printf way. The row is held in 512 bytes, so vsnprintf cuts a
// longer one to 511 characters. String arguments must come as c_str(), because a std::string
// cannot pass through the variable arguments.
std::string MmlRow(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The value of a parameter of the command ("SPG=1,FILE=X"); false when absent.
bool MmlParameter(const char* parameters, const char* name, std::string& value) {
  char text[2048];
  // A parameter given with an empty value counts as absent. On false the caller's value is left as
  // it was, so a default set beforehand survives.
  if (!GetKeyValue(text, parameters, name, ",") || !*text) return false;
  // Values come back in upper case, which is why callers put configured names through MmlUpper
  // before comparing.
  value = MmlUpper(text);
  TrimStdString(value);
  return true;
}

// Converts a short decimal text. Six characters at most keep the result within an int: "999999"
// can pass, "1000000" cannot. On false the caller's number is untouched, and the definitions rely
// on that to keep their defaults.
bool MmlNumber(const std::string& text, int& value) {
  if (text.empty() || text.size() > 6 || !IsDecimalNumber(text.c_str(), 0)) return false;
  value = atoi(text.c_str());
  return true;
}


// The adjunct's prompt goes before the SPG's sub-mode prompt, and that before the main one. The
// choice is made from the state at the moment of the call, so ioSpg must be changed before an
// answer's prompt is added.
const std::string& TMmlConnection::CurrentPrompt() const {
  if (options.ioGroup.on && ioShell) return options.ioGroup.adjunct.prompt;
  return options.ioGroup.on && ioSpg >= 0 ? options.ioGroup.subPrompt : options.prompt;
}

// Sends heading, title, lines, "END" and the current prompt as one answer. False means that
// sending failed or the emulator is stopping; IoGroupCommand hands that on through alive.
bool TMmlConnection::IoGroupPrintout(const std::string& title, const std::vector<std::string>& lines,
                                     const std::string& verb) {
  std::string answer = "\r\n" + MmlHeaderLine(options, false) + "\r\n" + title + "\r\n";
  std::string rest;
  for (const std::string& line : lines) rest += line + "\r\n";
  rest += "END\r\n" + CurrentPrompt();
  const TMmlIoGroupOptions& io = options.ioGroup;
  std::string file;
  // The pause applies to the configured verb and, if a slow file is named too, just to commands
  // whose FILE is that file. The parameters are those IoGroupCommand stored in ioParameters for
  // the command in hand.
  bool slow = !io.slowVerb.empty() && MmlUpper(io.slowVerb) == verb &&
              (io.slowFile.empty() ||
               (MmlParameter(ioParameters.c_str(), "FILE", file) && file == MmlUpper(io.slowFile)));
  if (!slow) return SendPrintout(answer + rest);
  // The first line goes at once, the rest after the pause.
  if (!SendPrintout(answer)) return false;
  // The wait doubles as the pause: running out of time is the normal case and leads to the rest
  // being sent. A signalled stop event ends it early, and the printout stays without its "END" and
  // prompt.
  if (WaitForSingleObject(core.stopEvent, io.slowMs) == WAIT_OBJECT_0) return false;
  return SendPrintout(rest);
}

// Listings that may be asked for inside an SPG's sub-mode although they are not file verbs.
// IoGroupCommand uses this as the exception to its dialogue check.
bool TMmlConnection::IoGroupSubModeListing(const std::string& verb) {
  return verb == "IMHWP" || verb == "ILRGP" || verb == "ILTTP";
}

// A negative SPG on either side means no restriction. With SPG 1 entered, entries of SPG 1 and of
// SPG -1 are listed and those of SPG 2 are not; in the main mode all are.
bool TMmlConnection::IoGroupListsSpg(int spg) const { return spg < 0 || ioSpg < 0 || spg == ioSpg; }

// Leaves the sub-mode and sends the results of the commands answered with "ORDERED", in the order
// they were given.
bool TMmlConnection::IoGroupRelease() {
  ioSpg = -1;
  ioReleased = true;
  std::vector<std::string> ordered;
  // The queue is emptied before the first send, so no printout can go out twice. If a send fails,
  // the remaining ones are dropped with it.
  ordered.swap(ioOrdered);
  for (const std::string& printout : ordered)
    if (!SendPrintout(printout)) return false;
  return true;
}

// The definitions of a result file and its AF device.
void TMmlConnection::IoGroupDefinition(const std::string& verb, const char* parameters, TMmlIoFile* named) {
  // The file name stays empty when FILE is absent, which INFII tests for. The other verbs work on
  // the file that the caller has already looked up, null if there is none.
  std::string file, value;
  MmlParameter(parameters, "FILE", file);
  if (verb == "INFII") {
    if (file.empty()) {
      NotAccepted(7, "FILE NOT FOUND");
      return;
    }
    if (named || IoGroupParentOf(file, true)) {
      NotAccepted(10, "FILE ALREADY EXISTS");
      return;
    }
    TMmlIoFile created;
    created.name = file;
    created.spg = ioSpg;
    // A new file starts without a device. INFIR counts a file with a device as in use, so one left
    // here would block its removal.
    created.device.clear();
    int number = 0;
    // An absent or unreadable number is not refused: the field keeps the value that a new
    // TMmlIoFile starts with.
    if (MmlParameter(parameters, "RLENGTH", value) && MmlNumber(value, number)) created.rlength = number;
    if (MmlParameter(parameters, "SIZE", value) && MmlNumber(value, number)) created.size = number;
    if (MmlParameter(parameters, "EXP", value) && MmlNumber(value, number)) created.exp = number;
    if (MmlParameter(parameters, "VOL", value)) created.volume = value;
    if (MmlParameter(parameters, "TYPE", value)) created.type = value;
    if (MmlParameter(parameters, "FCLASS", value)) created.fileClass = value;
    ioFiles.push_back(created);
    // The parent is looked up after the push_back, not before: growing ioFiles can move its
    // elements, and a pointer taken earlier would then be dangling.
    if (TMmlIoFile* owner = IoGroupParentOf(file, false)) owner->subfiles.push_back(created.name);
  } else if (verb == "IOIOI") {
    std::string device;
    // Starting from true when IO is absent lets a command without a device run into the same
    // refusal as one whose device is taken, either by a file or by an earlier IOIOI.
    bool taken = !MmlParameter(parameters, "IO", device);
    for (const TMmlIoFile& each : ioFiles) taken = taken || MmlUpper(each.device) == device;
    for (const std::string& each : ioDefinedDevices) taken = taken || each == device;
    if (taken) {
      NotAccepted(9, "DEVICE ALREADY DEFINED");
      return;
    }
    ioDefinedDevices.push_back(device);
  } else if (!named) {
    NotAccepted(7, "FILE NOT FOUND");
    return;
  } else if (verb == "IOIFI") {
    // The file becomes infinite even if MAXTIME is missing or unreadable; its maximum time is then
    // left alone.
    int number = 0;
    named->infinite = true;
    if (MmlParameter(parameters, "MAXTIME", value) && MmlNumber(value, number)) named->maxTime = number;
  } else if (verb == "INFDI") {
    if (!MmlParameter(parameters, "DEST", value)) {
      NotAccepted(11, "DESTINATION NOT DEFINED");
      return;
    }
    named->destination = value;
    // The commas put round the parameters make POLL match as a whole parameter at any position.
    // "FILE=X,DEST=Y,POLL" becomes ",FILE=X,DEST=Y,POLL," and matches, while "POLLING" does not.
    // Without POLL the earlier setting stays.
    if (strstr(("," + MmlUpper(parameters) + ",").c_str(), ",POLL,")) named->poll = "YES";
  } else if (verb == "INFCC") {
    // Without REMOVE the old removal time stays, and the command is still answered with
    // "EXECUTED".
    MmlParameter(parameters, "REMOVE", named->removeTime);
  } else if (verb == "IOAFC") {
    std::string device;
    // A device counts as defined if IOIOI added it on this connection or if it is among the
    // configured AF devices. Names in ioDefinedDevices are upper case already, as MmlParameter
    // delivered them.
    bool defined = false;
    if (MmlParameter(parameters, "IO", device)) {
      for (const std::string& each : ioDefinedDevices) defined = defined || each == device;
      for (const std::string& each : options.ioGroup.afDevices) defined = defined || MmlUpper(each) == device;
    }
    if (!defined) {
      NotAccepted(8, "DEVICE NOT DEFINED");
      return;
    }
    named->device = device;
  }
  // Reached by successful definitions only, since each refusal above returns first. The prompt is
  // still the sub-mode's if an SPG is entered.
  pending += "\r\nEXECUTED\r\n" + CurrentPrompt();
}

// A removal's printout: its heading and one result row.
static std::vector<std::string> ResultRows(const char* heading, const std::string& row) { return {heading, row}; }

// Runs one I/O-group command. The return value says whether the verb belongs to this group, and
// false comes back only for a verb unknown here. Whether the connection goes on is told apart from
// that, in alive, which turns false on the close verb or when a printout could not be sent.
bool TMmlConnection::IoGroupCommand(const std::string& verb, const char* parameters, bool& alive) {
  const TMmlIoGroupOptions& io = options.ioGroup;
  ioParameters = parameters;
  // The configured files are copied once, at the first command. Later definitions and removals
  // change this copy, so they last from command to command while the options stay as configured.
  if (!ioFilesTaken) {
    ioFiles = io.files;
    ioFilesTaken = true;
  }
  bool subMode = ioSpg >= 0;
  std::string value;
  alive = true;

  if (verb == "IMLIT" || verb == "INMCT" || verb == "IMMCT") {
    // SPG must be a number from the configured list. Entering works from inside another SPG's
    // sub-mode too and simply replaces it; a refused SPG leaves the present mode as it was.
    int spg = -1;
    bool known = false;
    if (MmlParameter(parameters, "SPG", value) && MmlNumber(value, spg))
      for (int each : io.spgs) known = known || each == spg;
    if (!known) {
      NotAccepted(5, "SPG NOT DEFINED");
      return true;
    }
    // ioSpg goes back to -1 on END or release, but ioLastSpg keeps the number, so that INFIR can
    // still tell the SPG when it is given from the main mode.
    ioSpg = ioLastSpg = spg;
    pending += "\r\n" + io.subPrompt;
    return true;
  }
  if (!io.closeVerb.empty() && MmlUpper(io.closeVerb) == verb) {
    alive = false;
    return true;
  }
  // Leaves the sub-mode without sending the ordered results; those wait in ioOrdered for
  // IoGroupRelease.
  if (verb == "END" && !*parameters) {
    ioSpg = -1;
    pending += "\r\nEXECUTED\r\n" + options.prompt;
    return true;
  }
  // The recording verbs make their own check that an SPG is entered. Being taken here, they pass
  // neither the configured refusals nor the dialogue check below.
  if (IoGroupRecording(verb, parameters)) return true;

  // The file verbs are those of the sub-mode; the others of the main mode;
  // a file is removed from either.
  bool fileVerb = verb == "INFIP" || verb == "IOFAT" || verb == "INVOP" || verb == "INFII" || verb == "INFIT";
  bool defining = verb == "INFII" || verb == "IOIFI" || verb == "INFDI" || verb == "INFCC" || verb == "IOIOI" ||
                  verb == "IOAFC";
  bool known = fileVerb || defining || verb == "IOAFP" || verb == "ILRGP" || verb == "ILTTP" || verb == "PLSMP" ||
               verb == "TRTSP" || verb == "TRIDP" || verb == "CACLP" || verb == "IMHWP" || verb == "EXSLP" ||
               verb == "TRTSI" || verb == "IOIOR" || verb == "IOIFP" || verb == "IOIFR" || verb == "INFDP" ||
               verb == "INFDR" || verb == "INFUE" || verb == "INFIR" || verb == "PLSMI" || verb == "TRTSE" ||
               verb == "INFTI" || verb == "INFUP" || verb == "INFSP" || verb == "INFIC" || verb == "INPFI" ||
               verb == "INPFR" || verb == "INFSI";
  // Verbs of no concern to the I/O group are handed back before any refusal is looked at, so that
  // no refusal count is used up on them.
  if (!known && !IoGroupTableVerb(verb) && !IoGroupMediaVerb(verb)) return false;
  for (const std::string& refused : io.refusedVerbs)
    if (MmlUpper(refused) == verb) {
      NotAccepted(14, "FUNCTION BLOCKED");
      return true;
    }
  // One counter for each configured refusal. Resizing adds zeroed counters the first time and
  // keeps the existing counts afterwards.
  ioRefusalsGiven.resize(io.refusals.size());
  for (size_t i = 0; i < io.refusals.size(); ++i) {
    const TMmlRefusal& refusal = io.refusals[i];
    // A refusal with times 0 never runs out. With times 2 the first two matching commands are
    // refused and the third goes through.
    if (MmlUpper(refusal.verb) != verb || (refusal.times && ioRefusalsGiven[i] >= refusal.times)) continue;
    std::string named;
    // A refusal bound to a file concerns just the commands whose FILE names it; others are passed
    // over without being counted.
    if (!refusal.file.empty() && !(MmlParameter(parameters, "FILE", named) && named == MmlUpper(refusal.file)))
      continue;
    ++ioRefusalsGiven[i];
    NotAccepted(refusal.fault, refusal.reason.c_str());
    return true;
  }
  // The specialised handlers are asked in turn, and the first that returns true has answered the
  // command. They come after the refusals, so a configured refusal wins over them, and before the
  // dialogue check, which they therefore do not pass.
  if (IoGroupResultFile(verb, parameters)) return true;
  if (IoGroupTables(verb, parameters, alive)) return true;
  if (IoGroupFileChanges(verb, parameters, subMode, alive)) return true;
  if (IoGroupMedia(verb, parameters, alive)) return true;
  if (verb == "INFUP" || verb == "INFSP") {
    if (subMode) {
      NotAccepted(6, "FUNCTION NOT ALLOWED IN DIALOGUE");
      return true;
    }
    alive = IoGroupFpu(verb, parameters);
    return true;
  }
  // File verbs need the sub-mode and the others the main mode. INFIP in the main mode gets fault
  // 4, IOAFP in the sub-mode fault 6; ILRGP is let through in both, and so is INFIR.
  if (verb != "INFIR" && fileVerb != subMode && !(subMode && IoGroupSubModeListing(verb))) {
    NotAccepted(fileVerb ? 4 : 6, fileVerb ? "NOT IN FILE DIALOGUE" : "FUNCTION NOT ALLOWED IN DIALOGUE");
    return true;
  }

  // Points into ioFiles, or stays null when FILE is absent or unknown. It holds only until a file
  // is added or erased.
  TMmlIoFile* named = 0;
  if (MmlParameter(parameters, "FILE", value))
    for (TMmlIoFile& file : ioFiles)
      if (MmlUpper(file.name) == value) named = &file;

  if (defining) {
    IoGroupDefinition(verb, parameters, named);
    return true;
  }

  std::vector<std::string> lines;
  // Without FILE the table shows the files of all SPGs, not just of the one entered.
  if (verb == "INFIP" && !MmlParameter(parameters, "FILE", value)) {
    lines.push_back("FILE          CLASS  SPG  VOLUME  NODE  DEVICE");
    for (const TMmlIoFile& file : ioFiles)
      lines.push_back(MmlRow("%-13s %-6s %-4d %-7s %-5s %s", file.name.c_str(), file.fileClass.c_str(), file.spg,
                          file.volume.c_str(), file.node.c_str(), file.device.c_str()));
    alive = IoGroupPrintout("FILE TABLE", lines, verb);
    return true;
  }
  // For these verbs the file must exist. The branches below use named without testing it again, so
  // a new verb that needs a file belongs in this list or must test for itself, as INFTI does.
  if (verb == "INFIP" || verb == "IOFAT" || verb == "IOIFR" || verb == "INFDR" || verb == "INFUE" ||
      verb == "INFIR") {
    if (!named) {
      NotAccepted(7, "FILE NOT FOUND");
      return true;
    }
  }
  if (verb == "INFIP") {
    lines.push_back("FILE          TYPE  FCLASS  RLENGTH  BLK  SIZE  EXP");
    lines.push_back(MmlRow("%-13s %-5s %-7s %-8d %-4d %-5d %d", named->name.c_str(), named->type.c_str(),
                        named->fileClass.c_str(), named->rlength, named->blk, named->size, named->exp));
    IoGroupFieldLines(*named, lines);
    lines.push_back("SUBFILES");
    for (const std::string& subfile : named->subfiles) lines.push_back(subfile);
    alive = IoGroupPrintout("FILE ATTRIBUTES", lines, verb);
    return true;
  }
  if (verb == "IOFAT") {
    // The file's printout names the order it answers.
    std::string printout = "\r\n" + MmlHeaderLine(options, false) + "\r\n" + verb + ":" + parameters + ";\r\n";
    for (const std::string& line : named->contents) printout += line + "\r\n";
    // The printout is built now, from the contents as they stand at the order, and is queued
    // without a prompt. It goes out in IoGroupRelease.
    ioOrdered.push_back(printout + "END\r\n");
    pending += "\r\nORDERED\r\n" + CurrentPrompt();
    return true;
  }
  // The file tool's ordered copies: "ORDERED", and their result printout
  // after the release under the title the tool waits for.
  if (verb == "INFIT") {
    std::string second;
    MmlParameter(parameters, "FILE2", second);
    TMmlIoFile* first = 0;
    bool taken = false;
    if (MmlParameter(parameters, "FILE1", value))
      for (TMmlIoFile& file : ioFiles) first = MmlUpper(file.name) == value ? &file : first;
    // An empty second name is kept from counting as taken; it is refused below together with an
    // unknown first file.
    for (TMmlIoFile& file : ioFiles) taken = taken || (!second.empty() && MmlUpper(file.name) == second);
    if (!first || second.empty()) {
      NotAccepted(7, "FILE NOT FOUND");
      return true;
    }
    // A target that exists already is no refusal of the command: the answer is still "ORDERED",
    // and the failure shows only in the result printout.
    std::string result = taken ? "NOT EXECUTED, FILE EXISTS" : "EXECUTED";
    // The name is copied so that the result row does not depend on first still pointing to its
    // file after the copy has been added.
    std::string name = first->name;
    if (!taken) IoGroupAddCopy(TMmlIoFile(*first), second, first->volume);
    ioOrdered.push_back("\r\n" + MmlHeaderLine(options, false) + "\r\nFILE COPY INTERNAL\r\n" +
                        MmlRow("%-13s %-13s %s", name.c_str(), second.c_str(), result.c_str()) + "\r\nEND\r\n");
    pending += "\r\nORDERED\r\n" + CurrentPrompt();
    return true;
  }
  if (verb == "INFTI") {
    std::string dest;
    MmlParameter(parameters, "DEST", dest);
    if (!named) {
      NotAccepted(7, "FILE NOT FOUND");
      return true;
    }
    // A configured result goes before all else. Otherwise the outcome depends only on whether DEST
    // was given; it is not compared with the file's own destinations.
    std::string result = !io.transferResult.empty() ? io.transferResult : dest.empty() ? "FAILED" : "EXECUTED";
    ioOrdered.push_back("\r\n" + MmlHeaderLine(options, false) + "\r\nMANUAL FILE TRANSFER\r\n" +
                        "FILE          DEST      RESULT\r\n" +
                        MmlRow("%-13s %-9s %s", named->name.c_str(), dest.c_str(), result.c_str()) + "\r\nEND\r\n");
    pending += "\r\nORDERED\r\n" + CurrentPrompt();
    return true;
  }
  if (verb == "IOIFR") {
    // The result is taken before the flag is cleared, so a second IOIFR for the same file answers
    // that it is not infinite.
    std::string result = named->infinite ? "EXECUTED" : "NOT EXECUTED, NOT AN INFINITE FILE";
    named->infinite = false;
    alive = IoGroupPrintout("INFINITE SEQUENTIAL FILE REMOVAL",
                            ResultRows("FILE          RESULT", MmlRow("%-13s %s", named->name.c_str(), result.c_str())),
                            verb);
    return true;
  }
  if (verb == "INFDR") {
    std::string dest, result = "NOT EXECUTED, NO SUCH DESTINATION";
    MmlParameter(parameters, "DEST", dest);
    // The test for an empty DEST matters because a file without a destination would otherwise
    // match it. A busy destination is reported and stays.
    if (!dest.empty() && MmlUpper(named->destination) == dest) {
      result = named->destinationBusy ? "DESTINATION BUSY" : "EXECUTED";
      if (!named->destinationBusy) named->destination.clear();
    }
    alive = IoGroupPrintout("DESTINATION REMOVAL RESULT",
                            ResultRows("FILE          DEST      RESULT",
                                       MmlRow("%-13s %-9s %s", named->name.c_str(), dest.c_str(), result.c_str())),
                            verb);
    return true;
  }
  if (verb == "INFUE") {
    // Unlike INFDR, this takes the destination away even when it is busy, and clears the busy mark
    // as well.
    std::string result = named->destination.empty() ? "NOT EXECUTED, NOT AN FPU FILE" : "EXECUTED";
    named->destination.clear();
    named->destinationBusy = false;
    // The utility's printout, with the removal under its title.
    lines = {"FILE REMOVAL RESULT", "FILE          RESULT", MmlRow("%-13s %s", named->name.c_str(), result.c_str())};
    alive = IoGroupPrintout("FILE PROCESS UTILITY", lines, verb);
    return true;
  }
  if (verb == "INFIR") {
    // The file must belong to the SPG entered last, even if that sub-mode has been left since. A
    // file of another SPG is answered as if it did not exist.
    if (named->spg != ioLastSpg) {
      NotAccepted(7, "FILE NOT FOUND");
      return true;
    }
    // The exchange removes a file only when asked twice.
    if (!IoGroupRemovalRepeated(named->name)) return true;
    // A device, the infinite mark or a destination each keep a file in use. They have to be taken
    // away first, for instance with IOIOR, IOIFR and INFDR.
    std::string result = named->device.empty() && !named->infinite && named->destination.empty()
                             ? "EXECUTED"
                             : "NOT EXECUTED, FILE IN USE";
    // Protection overrides both outcomes above, so a protected file that is also in use is
    // reported as protected.
    if (named->protectedFile) result = "NOT EXECUTED, FILE PROTECTED";
    // Copied because erasing the file leaves named pointing at another element or past the end,
    // while the result row still needs the name.
    std::string name = named->name;
    // A file marked staysOnRemoval is reported as removed but remains in the list.
    if (result == "EXECUTED" && !named->staysOnRemoval) {
      // The file is found by its address, not its name. After the erase the next file moves to
      // that address, but its index has already been passed, so just one file goes.
      for (size_t i = 0; i < ioFiles.size(); ++i)
        if (&ioFiles[i] == named) ioFiles.erase(ioFiles.begin() + i);
      IoGroupForget(MmlUpper(name));
    }
    alive = IoGroupPrintout("FILE REMOVING RESULT",
                            ResultRows("FILE          RESULT", MmlRow("%-13s %s", name.c_str(), result.c_str())), verb);
    return true;
  }
  if (verb == "IOIOR") {
    bool found = false;
    if (MmlParameter(parameters, "IO", value))
      for (size_t i = 0; i < ioDefinedDevices.size(); ++i)
        if (ioDefinedDevices[i] == value) {
          ioDefinedDevices.erase(ioDefinedDevices.begin() + i);
          found = true;
          break;
        }
    // Files without a device hold an empty name, which an empty value would match. The device is
    // taken off each file that has it, which frees those files for INFIR as far as the device
    // goes.
    if (!value.empty())
      for (TMmlIoFile& file : ioFiles)
        if (MmlUpper(file.device) == value) {
          file.device.clear();
          found = true;
        }
    // A configured AF device is accepted but stays in the options, so it can be connected again
    // with IOAFC without a new IOIOI.
    for (const std::string& device : io.afDevices) found = found || MmlUpper(device) == value;
    if (!found) {
      NotAccepted(8, "DEVICE NOT DEFINED");
      return true;
    }
    pending += "\r\nEXECUTED\r\n" + CurrentPrompt();
    return true;
  }

  if (verb == "PLSMI" || verb == "TRTSI" || verb == "TRTSE") {
    const TMmlMeasurementProgram* program = 0;
    int mp = -1;
    if (MmlParameter(parameters, "MP", value) && MmlNumber(value, mp))
      for (const TMmlMeasurementProgram& each : io.programs)
        if (each.mp == mp) program = &each;
    std::string schedule;
    // Any parameter text containing "MPE" makes the command a release. It changes the fault for an
    // unknown program from 12 to 2 and lets TRTSE succeed for a program that is not started.
    bool release = strstr(MmlUpper(parameters).c_str(), "MPE") != 0;
    if (verb == "TRTSE" && !program && release) {
      NotAccepted(2, "MEASUREMENT PROGRAM NOT DEFINED");
      return true;
    }
    if (!program) {
      NotAccepted(12, "MEASUREMENT PROGRAM NOT DEFINED");
      return true;
    }
    // NRP decides what TRTSI means: with it the program is noted as started and answered at once,
    // without it the command goes on to order the load result below.
    if (verb == "PLSMI" || (verb == "TRTSI" && MmlParameter(parameters, "NRP", schedule))) {
      if (verb == "TRTSI") ioStartedMps.push_back(mp);
      pending += "\r\nEXECUTED\r\n" + CurrentPrompt();
      return true;
    }
    if (verb == "TRTSE") {
      bool started = false;
      // Takes one start of the program off the list, so that a further TRTSE without "MPE" finds
      // it inactive unless it was started more than once.
      for (size_t i = 0; i < ioStartedMps.size(); ++i)
        if (ioStartedMps[i] == mp) {
          ioStartedMps.erase(ioStartedMps.begin() + i);
          started = true;
          break;
        }
      if (!started && !release) {
        NotAccepted(8, "RECORDING NOT ACTIVE");
        return true;
      }
      pending += "\r\nEXECUTED\r\n" + CurrentPrompt();
      return true;
    }
    // Only TRTSI without NRP gets this far, and it needs a program configured as "ACTIVE"; having
    // been started by TRTSI does not count here.
    if (program->state != "ACTIVE") {
      NotAccepted(13, "MEASUREMENT PROGRAM NOT ACTIVE");
      return true;
    }
    std::string printout = "\r\n" + MmlHeaderLine(options, false) + "\r\nPROCESSOR LOAD MEASUREMENT RESULT\r\n";
    // Configured result lines are printed as they are. Without them a table is made up whose PLOAD
    // is 17 plus the program's number, so MP 3 shows 20, with the other loads at 0.0.
    if (program->result.empty()) {
      printout += "\r\nMP  NRP  RPL  RPER  GRN  DATE    TIME\r\n";
      printout += MmlRow("%-3d %-4d %-4d %-5d %-4d %-7s %s\r\n", program->mp, program->nrp, program->rpl, 1, 1,
                      program->date.c_str(), program->time.c_str());
      printout += "\r\nPLOAD  OFFDO  OFFDI  FTCHDO  FTCHDI  OFFMH  OFFML  FTCHH  FTCHL\r\n";
      printout += MmlRow("%-6d 0.0    0.0    0.0     0.0     0.0    0.0    0.0    0.0\r\n\r\n", 17 + program->mp);
    } else {
      for (const std::string& line : program->result) printout += line + "\r\n";
    }
    ioOrdered.push_back(printout + "END\r\n");
    pending += "\r\nORDERED\r\n" + CurrentPrompt();
    return true;
  }

  // An MP named by the command ("MP=ALL" or none: every one).
  int onlyMp = -1;
  // -1 lists all programs. A value that is no number gives -2 instead, so that it does not fall
  // back to listing everything; "MP=5" gives 5.
  if (MmlParameter(parameters, "MP", value) && value != "ALL" && !MmlNumber(value, onlyMp)) onlyMp = -2;
  const char* title = "";
  if (verb == "IOAFP") {
    title = "IO ALPHANUMERICAL FILE DEVICE DATA";
    std::string device;
    if (MmlParameter(parameters, "IO1", device) && device != "ALL") {
      bool knownDevice = false;
      for (const std::string& each : io.afDevices) knownDevice = knownDevice || MmlUpper(each) == device;
      if (!knownDevice) {
        NotAccepted(8, "DEVICE NOT DEFINED");
        return true;
      }
    } else {
      // MmlParameter may have left "ALL" in device. Cleared, it means no filter in the loop below,
      // which would otherwise look for a device called "ALL".
      device.clear();
    }
    lines.push_back("IO      FILE          DATE    TIME");
    for (const TMmlIoFile& file : ioFiles)
      if (!file.device.empty() && (device.empty() || MmlUpper(file.device) == device))
        lines.push_back(MmlRow("%-7s %-13s %-7s %s", file.device.c_str(), file.name.c_str(), file.date.c_str(),
                            file.time.c_str()));
  } else if (verb == "INVOP") {
    title = "VOLUME TABLE INTERNAL";
    lines.push_back("VOLUME  SPG");
    // INVOP passes the dialogue check only in the sub-mode, so ioSpg is a real SPG number here,
    // printed beside each configured volume.
    for (const std::string& volume : io.volumes) lines.push_back(MmlRow("%-7s %d", volume.c_str(), ioSpg));
  } else if (verb == "IOIFP") {
    title = "FILE ATTRIBUTE INFINITE SEQUENTIAL FILE";
    // An NVT of a Ravix 20 prints each file on two lines.
    bool twoLines = io.ravix == 20;
    lines.push_back(twoLines ? "FILE          NSUB  MAXSIZE  MAXTIME  RELEASE"
                             : "FILE          ACTIVESUB     NEXTSUB       NSUB  MAXSIZE  MAXTIME  RELEASE");
    if (twoLines) lines.push_back("              ACTIVESUB     NEXTSUB");
    for (const TMmlIoFile& file : ioFiles) {
      if (!file.infinite) continue;
      // The last subfile is the active one and the next is numbered one above their count: file X
      // with three subfiles gives X-4 as next. With no subfiles both columns show X-1.
      std::string active = file.name + "-1", next = file.name + "-" + std::to_string(file.subfiles.size() + 1);
      if (!file.subfiles.empty()) active = file.subfiles.back();
      if (file.numberedSubfiles) {
        // The subfiles turn round: after the last comes the first.
        int last = file.subfiles.empty() ? 1 : atoi(file.subfiles.back().c_str());
        active = MmlRow("%04d", last);
        // With three subfiles, 0002 is followed by 0003 and 0003 by 0001. An empty list starts at
        // 0001 and also names 0001 as next.
        next = MmlRow("%04d", last >= (int)file.subfiles.size() ? 1 : last + 1);
      }
      if (twoLines) {
        lines.push_back(MmlRow("%-13s %-5d %-8d %-8d %s", file.name.c_str(), (int)file.subfiles.size(), file.maxSize,
                            file.maxTime, file.release.c_str()));
        lines.push_back(MmlRow("              %-13s %s", active.c_str(), next.c_str()));
      } else {
        lines.push_back(MmlRow("%-13s %-13s %-13s %-5d %-8d %-8d %s", file.name.c_str(), active.c_str(), next.c_str(),
                            (int)file.subfiles.size(), file.maxSize, file.maxTime, file.release.c_str()));
      }
    }
  } else if (verb == "INFDP") {
    title = "FILE PROCESS UTILITY";
    lines.push_back("FILE          DEST");
    // Files without a destination are not FPU files and are left out.
    for (const TMmlIoFile& file : ioFiles)
      if (!file.destination.empty()) lines.push_back(MmlRow("%-13s %s", file.name.c_str(), file.destination.c_str()));
  } else if (verb == "ILRGP") {
    title = "ZEV TRAFFIC RECORDING GROUP DATA";
    lines.push_back("TRG  RPL  NRP  OBJECT  TEXT");
    for (const TMmlRecordingGroup& group : io.groups)
      if (IoGroupListsSpg(group.spg))
        lines.push_back(MmlRow("%-4d %-4d %-4d %-7d %s", group.trg, group.rpl, group.nrp, group.object,
                            group.objectText.c_str()));
  } else if (verb == "ILTTP") {
    title = "ZEV TRAFFIC RECORDING TIME TABLE DATA";
    // Spaced so that the heading is not taken for a printout's header
    // ("TIME" followed by six characters, a blank and four).
    lines.push_back("DATE    TIME DAYS TRG  DEVICE");
    for (const TMmlTimeTable& table : io.timeTables)
      if (IoGroupListsSpg(table.spg))
        lines.push_back(MmlRow("%-7s %-5s %-5d %-4d %s", table.date.c_str(), table.time.c_str(), table.days,
                            table.trg, table.device.c_str()));
  } else if (verb == "PLSMP") {
    title = "PROCESSOR LOAD MEASUREMENT PROGRAM";
    lines.push_back("MP  DEVICE  STATE");
    for (const TMmlMeasurementProgram& program : io.programs)
      if (onlyMp == -1 || program.mp == onlyMp)
        lines.push_back(MmlRow("%-3d %-7s %s", program.mp, program.device.c_str(), program.state.c_str()));
  } else if (verb == "TRTSP") {
    title = "TRAFFIC RECORDING TIME SCHEDULE";
    lines.push_back("MP  NRP  RPL  DATE    DAYS  NWEEKS WEEKDAY  DAYCAT  TIME");
    for (const TMmlMeasurementProgram& program : io.programs)
      if (onlyMp == -1 || program.mp == onlyMp)
        lines.push_back(MmlRow("%-3d %-4d %-4d %-7s %-5d %-7s %s", program.mp, program.nrp, program.rpl,
                            program.date.c_str(), program.days, program.dayCategory.c_str(), program.time.c_str()));
  } else if (verb == "TRIDP") {
    title = "TRAFFIC RECORDING IDENTITY";
    lines.push_back("MP  CONTENTS");
    // Only the first configured program is shown; with none configured the table is just its
    // heading.
    if (!io.programs.empty()) lines.push_back(MmlRow("%-3d CP LOAD", io.programs[0].mp));
  } else if (verb == "CACLP") {
    title = "EXCHANGE TIME";
    lines.push_back("DATE    CLOCK");
    if (!io.clockReadings.empty()) {
      // Each CACLP takes the next configured reading, and the last one repeats: with two readings,
      // the first three commands show the first, the second and the second again.
      size_t read = ioClockReads < io.clockReadings.size() ? ioClockReads : io.clockReadings.size() - 1;
      ++ioClockReads;
      lines.push_back(io.clockReadings[read].first + "  " + io.clockReadings[read].second);
    } else {
      SYSTEMTIME now;
      GetLocalTime(&now);
      // Without configured readings the computer's local time is used, with a two-digit year: 5
      // March 2024, 14:07:09 is printed as "240305  140709".
      lines.push_back(MmlRow("%02u%02u%02u  %02u%02u%02u", now.wYear % 100u, now.wMonth, now.wDay, now.wHour,
                             now.wMinute, now.wSecond));
    }
  } else if (verb == "IMHWP") {
    title = "SP HARDWARE DATA";
    lines.push_back("IOG TYPE");
    lines.push_back(io.hardwareType.empty() ? MmlRow("RAVIX %d", io.ravix) : io.hardwareType);
  } else if (verb == "EXSLP") {
    title = "SP LINK DATA";
    lines.push_back("SPG  NODE");
    for (const TMmlLink& link : io.links) lines.push_back(MmlRow("%-4d %s", link.spg, link.node.c_str()));
  }
  // The table verbs above only fill title and lines and meet here, so the slow-printout rule and
  // the prompt are handled in one place.
  alive = IoGroupPrintout(title, lines, verb);
  return true;
}

// ------------------------------------------------------------ traffic recording

// The SPG entered has the recording file: "STTRGFILE" or "STTIMETABFIL" of
// the SPG on a Ravix 11, the name with the SPG number on a Ravix 20.
bool TMmlConnection::IoGroupHasRecordingFile(const char* base) const {
  bool ravix20 = options.ioGroup.ravix == 20;
  // With SPG 1 entered, "STTRGFILE" becomes "STTRGFILE1" on a Ravix 20. There the name alone tells
  // the SPG, so the file's own SPG is compared only in the other case. The caller must have
  // checked that an SPG is entered.
  std::string name = ravix20 ? base + std::to_string(ioSpg) : std::string(base);
  for (const TMmlIoFile& file : ioFiles)
    if (MmlUpper(file.name) == name && MmlUpper(file.volume) == "OMFZLIBORD" && (ravix20 || file.spg == ioSpg))
      return true;
  return false;
}

// Defines and removes recording groups (ILRGI, ILRGR) and puts them into and out of the time table
// (ILTTI, ILTTR). False means another verb, and IoGroupCommand goes on with it.
bool TMmlConnection::IoGroupRecording(const std::string& verb, const char* parameters) {
  if (verb != "ILRGI" && verb != "ILRGR" && verb != "ILTTI" && verb != "ILTTR") return false;
  // The configured groups are copied at the first recording command, and later commands change the
  // copy.
  if (!ioRecordingsTaken) {
    for (const TMmlRecordingGroup& group : options.ioGroup.groups) {
      TRecording each;
      each.spg = group.spg;
      each.trg = group.trg;
      each.object = group.object;
      each.rpl = group.rpl;
      each.nrp = group.nrp;
      // A group starts as scheduled if some time table names its TRG for the same SPG or for no
      // particular one. A table of SPG -1 and TRG 5 thus schedules TRG 5 of each SPG.
      for (const TMmlTimeTable& table : options.ioGroup.timeTables)
        each.scheduled = each.scheduled || (table.trg == group.trg && (table.spg < 0 || table.spg == group.spg));
      ioRecordings.push_back(each);
    }
    ioRecordingsTaken = true;
  }
  if (ioSpg < 0) {
    NotAccepted(4, "NOT IN MEASUREMENT DIALOGUE");
    return true;
  }
  std::string value;
  int trg = 0;
  // The tests run from left to right, so trg is compared only after it has been read. 1 and 255
  // are accepted; 0, 256 and a text that is no number are refused.
  if (!MmlParameter(parameters, "TRG", value) || !MmlNumber(value, trg) || trg < 1 || trg > 255) {
    NotAccepted(3, "UNREASONABLE VALUE");
    return true;
  }
  TRecording* group = 0;
  // The same TRG may exist once in each SPG, so both must match; a group with a negative SPG
  // matches whichever is entered. The pointer goes into ioRecordings and must not be used after
  // that list changes.
  for (TRecording& each : ioRecordings)
    if (each.trg == trg && (each.spg < 0 || each.spg == ioSpg)) group = &each;

  if (verb == "ILRGI") {
    if (group) {
      NotAccepted(21, "TRG ALREADY DEFINED");
      return true;
    }
    if (!IoGroupHasRecordingFile("STTRGFILE")) {
      NotAccepted(7, "RECORDING GROUP FILE NOT FOUND");
      return true;
    }
    TRecording added;
    added.spg = ioSpg;
    added.trg = trg;
    // Parameters that are absent or unreadable leave the starting values of a new TRecording; they
    // are not refused.
    if (MmlParameter(parameters, "CM", value)) MmlNumber(value, added.object);
    if (MmlParameter(parameters, "RPL", value)) MmlNumber(value, added.rpl);
    if (MmlParameter(parameters, "NRP", value)) MmlNumber(value, added.nrp);
    ioRecordings.push_back(added);
  } else if (!group) {
    NotAccepted(22, "TRG IS NOT DEFINED");
    return true;
  } else if (verb == "ILTTI") {
    if (group->scheduled) {
      NotAccepted(24, "TRG ALREADY IN TIME TABLE");
      return true;
    }
    // The time table file has a different base name on each system: with SPG 1 entered, a Ravix 20
    // needs "STTIMTABFIL1" and others "STTIMETABFIL".
    if (!IoGroupHasRecordingFile(options.ioGroup.ravix == 20 ? "STTIMTABFIL" : "STTIMETABFIL")) {
      NotAccepted(7, "TIME TABLE FILE NOT FOUND");
      return true;
    }
    group->scheduled = true;
    group->schedule = parameters;
  } else if (verb == "ILTTR") {
    if (!group->scheduled) {
      NotAccepted(23, "TRG NOT IN TIME TABLE");
      return true;
    }
    group->scheduled = false;
  } else {  // ILRGR
    // A group still in the time table cannot be removed; ILTTR has to take it out first.
    if (group->scheduled) {
      NotAccepted(25, "TRG IN TIME TABLE");
      return true;
    }
    // Found by address, as TRG numbers can repeat between SPGs. The pointer group is not used
    // after this.
    for (size_t i = 0; i < ioRecordings.size(); ++i)
      if (&ioRecordings[i] == group) ioRecordings.erase(ioRecordings.begin() + i);
  }
  pending += "\r\nEXECUTED\r\n" + CurrentPrompt();
  return true;
}
