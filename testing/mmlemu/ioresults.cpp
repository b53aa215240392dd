// The result files of off-line measurements: IOFAT:FILE=s,NF; prints a
// subfile's result printouts in its reply, ended by "*END", and the
// printouts such a file holds.
#include "emucore.h"

#include "textutil.h"

namespace {

// The form without a format: "NF" among the parameters.
bool NoFormat(const char* parameters) {
  // Only a whole item counts: "FILE=R1, nf" is split at the comma, trimmed and matches, while
  // FILE=ANF does not.
  std::string rest = MmlUpper(parameters);
  size_t at = 0;
  // After a trailing comma at equals the size, which find and substr still accept; the last item
  // is then empty.
  while (at <= rest.size()) {
    size_t comma = rest.find(',', at);
    std::string item = rest.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    TrimStdString(item);
    if (item == "NF") return true;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return false;
}

}  // namespace

// The load comes as text and is printed as given; the two storage figures are fixed.
std::vector<std::string> MmlSpResultLines(int trg, const char* date, const char* time, int rpl, int nrp, int cm,
                                          const char* load) {
  return {"ZEV TRAFFIC RECORDING RESULT",
          "",
          "TRG  DATE        TIME  RPL  NRP",
          "",
          MmlRow("%-4d %-11s %-5s %-4d %d", trg, date, time, rpl, nrp),
          "",
          "CM  CPU   TOTAL    STORAGE",
          "    LOAD  STORAGE  NOT USED",
          "    (%)   K BYTES  K BYTES",
          "",
          MmlRow("%-3d %-5s %-8d %d", cm, load, 12287, 887),
          "END"};
}

// Only PLOAD is taken from the caller. The other load columns, RPER and GRN are constant.
std::vector<std::string> MmlCpResultLines(int mp, const char* date, const char* time, int rpl, int nrp, int load) {
  return {"PROCESSOR LOAD MEASUREMENT RESULT",
          "",
          "MP  NRP  RPL  RPER  GRN  DATE    TIME",
          MmlRow("%-3d %-4d %-4d %-5d %-4d %-7s %s", mp, nrp, rpl, 1, 1, date, time),
          "",
          "PLOAD  OFFDO  OFFDI  FTCHDO  FTCHDI  OFFMH  OFFML  FTCHH  FTCHL",
          MmlRow("%-6d 0.0    0.0    0.0     0.0     0.0    0.0    0.0    0.0", load),
          "",
          "END"};
}

std::vector<std::string> MmlDeletedRecordingLines() {
  return {"RECORDING INSTANCE DELETED BECAUSE OF OPERATOR'S REQUEST", "", "END"};
}

// Declines with false unless the order is IOFAT with both NF and FILE, so the other forms of IOFAT
// stay open to their handlers.
bool TMmlConnection::IoGroupResultFile(const std::string& verb, const char* parameters) {
  std::string name;
  if (verb != "IOFAT" || !NoFormat(parameters) || !MmlParameter(parameters, "FILE", name)) return false;
  const std::vector<std::string>* contents = nullptr;
  bool listed = false;
  for (const TMmlIoFile& file : ioFiles)
    for (const std::string& subfile : file.subfiles) {
      if (MmlUpper(subfile) != name) continue;
      // Set apart from contents so that a subfile listed without a result differs from one not
      // listed at all.
      listed = true;
      // Looked up in the file's own spelling, not in the capitals of the order, since find is
      // exact.
      auto found = file.subfileContents.find(subfile);
      if (found != file.subfileContents.end()) contents = &found->second;
    }
  if (!listed) {
    NotAccepted(7, "FILE NOT FOUND");
    return true;
  }
  // The reply repeats the order, as the file's printout does.
  std::string printout = "\r\n" + MmlHeaderLine(options, false) + "\r\n" + verb + ":" + parameters + ";\r\n";
  // A listed subfile without contents prints just the repeated order and *END.
  if (contents)
    for (const std::string& line : *contents) printout += line + "\r\n";
  // Goes out with this reply; nothing is put into ioOrdered.
  pending += printout + "*END\r\n" + CurrentPrompt();
  return true;
}
