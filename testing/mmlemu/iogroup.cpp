// The emulator's I/O-group mode: the sub-modes of the SPGs, the printouts
// of files, devices, recording groups, time tables and measurement
// programs, and the ordered commands whose result follows the release.
#include "emucore.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "textutil.h"

namespace {

std::string Row(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The value of a parameter of the command ("SPG=1,FILE=X"); false when absent.
bool Parameter(const char* parameters, const char* name, std::string& value) {
  char text[2048];
  if (!GetKeyValue(text, parameters, name, ",") || !*text) return false;
  value = MmlUpper(text);
  TrimStdString(value);
  return true;
}

bool Number(const std::string& text, int& value) {
  if (text.empty() || text.size() > 6 || !IsDecimalNumber(text.c_str(), 0)) return false;
  value = atoi(text.c_str());
  return true;
}

}  // namespace

const std::string& TMmlConnection::CurrentPrompt() const {
  return options.ioGroup.on && ioSpg >= 0 ? options.ioGroup.subPrompt : options.prompt;
}

bool TMmlConnection::IoGroupPrintout(const std::string& title, const std::vector<std::string>& lines,
                                     const std::string& verb) {
  std::string answer = "\r\n" + MmlHeaderLine(options, false) + "\r\n" + title + "\r\n";
  std::string rest;
  for (const std::string& line : lines) rest += line + "\r\n";
  rest += "END\r\n" + CurrentPrompt();
  const TMmlIoGroupOptions& io = options.ioGroup;
  if (io.slowVerb.empty() || MmlUpper(io.slowVerb) != verb) return SendPrintout(answer + rest);
  // The first line goes at once, the rest after the pause.
  if (!SendPrintout(answer)) return false;
  if (WaitForSingleObject(core.stopEvent, io.slowMs) == WAIT_OBJECT_0) return false;
  return SendPrintout(rest);
}

bool TMmlConnection::IoGroupRelease() {
  ioSpg = -1;
  ioReleased = true;
  std::vector<std::string> ordered;
  ordered.swap(ioOrdered);
  for (const std::string& printout : ordered)
    if (!SendPrintout(printout)) return false;
  return true;
}

bool TMmlConnection::IoGroupCommand(const std::string& verb, const char* parameters, bool& alive) {
  const TMmlIoGroupOptions& io = options.ioGroup;
  bool subMode = ioSpg >= 0;
  std::string value;
  alive = true;

  if (verb == "IMLIT" || verb == "INMCT") {
    int spg = -1;
    bool known = false;
    if (Parameter(parameters, "SPG", value) && Number(value, spg))
      for (int each : io.spgs) known = known || each == spg;
    if (!known) {
      NotAccepted(5, "SPG NOT DEFINED");
      return true;
    }
    ioSpg = spg;
    pending += "\r\n" + io.subPrompt;
    return true;
  }
  if (verb == "END" && !*parameters) {
    ioSpg = -1;
    pending += "\r\nEXECUTED\r\n" + options.prompt;
    return true;
  }

  // The file verbs are those of the sub-mode; the others of the main mode.
  bool fileVerb = verb == "INFIP" || verb == "IOFAT";
  bool known = fileVerb || verb == "IOAFP" || verb == "ILRGP" || verb == "ILTTP" || verb == "PLSMP" ||
               verb == "TRTSP" || verb == "TRIDP" || verb == "CACLP" || verb == "IMHWP" || verb == "EXSLP" ||
               verb == "TRTSI";
  if (!known) return false;
  if (fileVerb != subMode) {
    NotAccepted(fileVerb ? 4 : 6, fileVerb ? "NOT IN FILE DIALOGUE" : "FUNCTION NOT ALLOWED IN DIALOGUE");
    return true;
  }

  std::vector<std::string> lines;
  if (verb == "INFIP" && !Parameter(parameters, "FILE", value)) {
    lines.push_back("FILE          CLASS  SPG  VOLUME  NODE  DEVICE");
    for (const TMmlIoFile& file : io.files)
      lines.push_back(Row("%-13s %-6s %-4d %-7s %-5s %s", file.name.c_str(), file.fileClass.c_str(), file.spg,
                          file.volume.c_str(), file.node.c_str(), file.device.c_str()));
    alive = IoGroupPrintout("FILE TABLE", lines, verb);
    return true;
  }
  if (fileVerb) {
    const TMmlIoFile* found = 0;
    if (Parameter(parameters, "FILE", value))
      for (const TMmlIoFile& file : io.files)
        if (MmlUpper(file.name) == value) found = &file;
    if (!found) {
      NotAccepted(7, "FILE NOT FOUND");
      return true;
    }
    if (verb == "INFIP") {
      lines.push_back("DEVICE  FILE          DATE    TIME");
      lines.push_back(Row("%-7s %-13s %-7s %s", found->device.c_str(), found->name.c_str(), found->date.c_str(),
                          found->time.c_str()));
      alive = IoGroupPrintout("FILE ATTRIBUTES", lines, verb);
      return true;
    }
    std::string printout = "\r\n" + MmlHeaderLine(options, false) + "\r\n";
    for (const std::string& line : found->contents) printout += line + "\r\n";
    ioOrdered.push_back(printout + "END\r\n");
    pending += "\r\nORDERED\r\n" + CurrentPrompt();
    return true;
  }

  if (verb == "TRTSI") {
    const TMmlMeasurementProgram* program = 0;
    int mp = -1;
    if (Parameter(parameters, "MP", value) && Number(value, mp))
      for (const TMmlMeasurementProgram& each : io.programs)
        if (each.mp == mp) program = &each;
    if (!program) {
      NotAccepted(12, "MEASUREMENT PROGRAM NOT DEFINED");
      return true;
    }
    if (program->state != "ACTIVE") {
      NotAccepted(13, "MEASUREMENT PROGRAM NOT ACTIVE");
      return true;
    }
    std::string printout = "\r\n" + MmlHeaderLine(options, false) + "\r\nPROCESSOR LOAD MEASUREMENT RESULT\r\n";
    if (program->result.empty()) {
      printout += Row("MP  %d\r\n", program->mp);
      printout += "DATE    TIME  LOAD\r\n";
      printout += Row("%-7s %-5s %d\r\n", program->date.c_str(), program->time.c_str(), 17 + program->mp);
    } else {
      for (const std::string& line : program->result) printout += line + "\r\n";
    }
    ioOrdered.push_back(printout + "END\r\n");
    pending += "\r\nORDERED\r\n" + CurrentPrompt();
    return true;
  }

  const char* title = "";
  if (verb == "IOAFP") {
    title = "IO ALPHANUMERICAL FILE DEVICE DATA";
    lines.push_back("DEVICE  STATE");
    for (const std::string& device : io.afDevices) lines.push_back(Row("%-7s WO", device.c_str()));
  } else if (verb == "ILRGP") {
    title = "ZEV TRAFFIC RECORDING GROUP DATA";
    lines.push_back("TRG  RPL  NRP  OBJECT  TEXT");
    for (const TMmlRecordingGroup& group : io.groups)
      lines.push_back(Row("%-4d %-4d %-4d %-7d %s", group.trg, group.rpl, group.nrp, group.object,
                          group.objectText.c_str()));
  } else if (verb == "ILTTP") {
    title = "ZEV TRAFFIC RECORDING TIME TABLE DATA";
    lines.push_back("DATE    TIME  DAYS  TRG  DEVICE");
    for (const TMmlTimeTable& table : io.timeTables)
      lines.push_back(Row("%-7s %-5s %-5d %-4d %s", table.date.c_str(), table.time.c_str(), table.days, table.trg,
                          table.device.c_str()));
  } else if (verb == "PLSMP") {
    title = "PROCESSOR LOAD MEASUREMENT PROGRAM";
    lines.push_back("MP  DEVICE  STATE");
    for (const TMmlMeasurementProgram& program : io.programs)
      lines.push_back(Row("%-3d %-7s %s", program.mp, program.device.c_str(), program.state.c_str()));
  } else if (verb == "TRTSP") {
    title = "TRAFFIC RECORDING TIME SCHEDULE";
    lines.push_back("MP  NRP  RPL  DATE    DAYS  NWEEKS WEEKDAY  DAYCAT  TIME");
    for (const TMmlMeasurementProgram& program : io.programs)
      lines.push_back(Row("%-3d %-4d %-4d %-7s %-5d %-7s %s", program.mp, program.nrp, program.rpl,
                          program.date.c_str(), program.days, program.dayCategory.c_str(), program.time.c_str()));
  } else if (verb == "TRIDP") {
    title = "TRAFFIC RECORDING IDENTITY";
    lines.push_back("MP  CONTENTS");
    if (!io.programs.empty()) lines.push_back(Row("%-3d CP LOAD", io.programs[0].mp));
  } else if (verb == "CACLP") {
    title = "EXCHANGE TIME";
    SYSTEMTIME now;
    GetLocalTime(&now);
    lines.push_back("DATE    CLOCK");
    lines.push_back(Row("%02u%02u%02u  %02u%02u%02u", now.wYear % 100u, now.wMonth, now.wDay, now.wHour, now.wMinute,
                        now.wSecond));
  } else if (verb == "IMHWP") {
    title = "SP HARDWARE DATA";
    lines.push_back("IOG TYPE");
    lines.push_back(Row("RAVIX %d", io.ravix));
  } else if (verb == "EXSLP") {
    title = "SP LINK DATA";
    lines.push_back("SPG  NODE");
    for (const TMmlLink& link : io.links) lines.push_back(Row("%-4d %s", link.spg, link.node.c_str()));
  }
  alive = IoGroupPrintout(title, lines, verb);
  return true;
}
