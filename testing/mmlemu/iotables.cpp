// The emulator's I/O group as the inventory program meets it: the ordered
// hardware collection EXHWC, database tables printed into a subfile of a
// table file (DBTSP), their hex dumps (IOFAT ...,HEX;) and the ordered
// removal of a subfile (INFIR).
#include "emucore.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "textutil.h"

namespace {

// The size is tested first, so name[9] is there to read. The letters must be capitals, and callers
// pass the name through MmlUpper.
bool IsTableFile(const std::string& name) {
  return name.size() == 10 && name.compare(0, 9, "DBTABFILE") == 0 && name[9] >= '0' && name[9] <= '9';
}

// The bytes as dump lines of four data words, a short last word filled
// with zero bytes.
std::vector<std::string> DumpLines(const std::string& bytes) {
  // Five bytes 01 to 05 give the single line "01020304 05000000". No bytes give no lines.
  std::vector<std::string> lines;
  std::string line;
  for (size_t at = 0; at < bytes.size(); at += 4) {
    // Eight hex digits and the closing zero.
    char word[9];
    // Unsigned, since a negative char would be widened with its sign and print more than two
    // digits.
    unsigned char b[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) b[i] = (unsigned char)bytes[at + i];
    snprintf(word, sizeof word, "%02X%02X%02X%02X", b[0], b[1], b[2], b[3]);
    if (!line.empty()) line += " ";
    line += word;
    // Counts words from 0, so the words at offsets 12, 28 and so on close a line of 16 bytes.
    if ((at / 4) % 4 == 3) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// IOFAT and INFIR are not named here, because IoGroupTables takes them only in certain forms.
bool TMmlConnection::IoGroupTableVerb(const std::string& verb) {
  return verb == "EXHWC" || verb == "DBTSP" || verb == "DBTRI" || verb == "DBTRE" || verb == "DBTSI" ||
         verb == "DBTSC" || verb == "DBTSE";
}

bool TMmlConnection::IoGroupOutcome() {
  std::string outcome;
  // The swap empties the stored text, so the outcome of a DBTRE is sent once; with none stored
  // only the prompt goes out.
  outcome.swap(ioTransactionOutcome);
  return SendPrintout(outcome + CurrentPrompt());
}

// Handles the hardware collection, transactions, row changes, table prints, hex dumps and
// removals. Ordered results are put into ioOrdered, and false leaves the verb to others.
bool TMmlConnection::IoGroupTables(const std::string& verb, const char* parameters, bool& alive) {
  const TMmlIoGroupOptions& io = options.ioGroup;
  std::string header = "\r\n" + MmlHeaderLine(options, false) + "\r\n";
  std::string value;
  // Must come first: the node may lose the line at a DBTSP before anything is printed or stored.
  if (IoGroupNode(verb, parameters, alive)) return true;
  if (verb == "EXHWC") {
    static const char* const parts[] = {"MAGAZINES", "BOARDS   ", "CABINETS "};
    std::string printout = header + "HARDWARE LIST RESULT\r\nPART       RESULT\r\n";
    // A part without a configured result counts as FAILED.
    for (int i = 0; i < 3; ++i)
      printout += std::string(parts[i]) + "  " + (i < (int)io.exhwcResults.size() ? io.exhwcResults[i] : "FAILED") +
                  "\r\n";
    ioOrdered.push_back(printout + "END\r\n");
    pending += "\r\nORDERED\r\n" + CurrentPrompt();
    return true;
  }
  if (verb == "DBTRI" || verb == "DBTRE") {
    // A start needs that no transaction is open, an end that one is. Zero in ioTransaction means
    // none, so DBTRI during transaction 3 compares true with true and is refused with 20.
    if ((verb == "DBTRI") == (ioTransaction != 0)) {
      NotAccepted(verb == "DBTRI" ? 20 : 21, verb == "DBTRI" ? "TRANSACTION ALREADY STARTED" : "NO TRANSACTION");
      return true;
    }
    std::string event = header + "DATABASE TRANSACTION EVENT\r\nTRID  ACTION\r\n";
    if (verb == "DBTRI") {
      ioTransaction = ++ioTransactionCount;
      return SendPrintout(event + MmlRow("%-5d %s", ioTransaction, "STARTED") + "\r\nEND\r\n" + CurrentPrompt());
    }
    // Written before ioTransaction is cleared, as the row shows its number. The reply is only the
    // prompt; IoGroupOutcome sends this text later.
    ioTransactionOutcome = event + MmlRow("%-5d %s", ioTransaction, io.commitAction.c_str()) + "\r\nEND\r\n";
    ioTransaction = 0;
    pending += "\r\n" + CurrentPrompt();
    return true;
  }
  if (verb == "DBTSI" || verb == "DBTSC" || verb == "DBTSE") {
    std::string table;
    if (!ioTransaction) {
      NotAccepted(21, "NO TRANSACTION");
      return true;
    }
    if (!MmlParameter(parameters, "TAB", table)) {
      NotAccepted(3, "UNREASONABLE VALUE");
      return true;
    }
    // Rows of tables other than OMSRNODE are accepted too, but nothing is kept of them.
    IoGroupNodeRow(verb, table, parameters);
    pending += "\r\nEXECUTED\r\n" + CurrentPrompt();
    return true;
  }
  if (verb == "DBTSP") {
    std::string table;
    const TMmlDbTable* known = 0;
    if (MmlParameter(parameters, "TAB", table))
      for (const TMmlDbTable& each : io.tables)
        if (MmlUpper(each.name) == table) known = &each;
    // A configured table goes before the node's table of the same name.
    if (!known && !table.empty()) known = IoGroupNodeTable(table);
    if (!known) {
      NotAccepted(3, "UNREASONABLE VALUE");
      return true;
    }
    TMmlIoFile* file = 0;
    // The first infinite table file in the list takes the print.
    for (TMmlIoFile& each : ioFiles)
      if (!file && each.infinite && IsTableFile(MmlUpper(each.name))) file = &each;
    if (!file) {
      NotAccepted(302, "FILE ERROR");
      return true;
    }
    int id = ++ioPrintId;
    // Kept by value because the erase and push_back below can move the files and leave file
    // dangling; the owner is found again by this name.
    std::string name = file->name;
    // The table goes into the active subfile; the next print takes the next.
    int active = file->subfiles.empty() ? 1 : atoi(file->subfiles.back().c_str());
    // On the adjunct processor the subfiles are generations of ten digits.
    std::string subfile = name + "-" + MmlRow(io.adjunct.on ? "%010d" : "%04d", active);
    const char* event = io.printFault ? "INTERRUPTED" : "COMPLETED";
    // After a fault no subfile is stored and the active number stays, so the next print tries the
    // same one.
    if (!io.printFault) {
      TMmlIoFile printed;
      printed.name = subfile;
      printed.contents = {io.garbledDump ? "FILE DU#P" : "FILE DUMP", "FILE " + subfile};
      for (const std::string& line : DumpLines(known->bytes)) printed.contents.push_back(line);
      for (size_t i = 0; i < ioFiles.size(); ++i)
        if (MmlUpper(ioFiles[i].name) == MmlUpper(subfile)) ioFiles.erase(ioFiles.begin() + i);
      // For DBTABFILE0 without subfiles, active is 1: the dump is stored as DBTABFILE0-0001 and
      // "0002" is added to the owner, which the next print takes. With the adjunct processor the
      // names have ten digits.
      ioFiles.push_back(printed);
      for (TMmlIoFile& each : ioFiles)
        if (each.name == name) each.subfiles.push_back(MmlRow(io.adjunct.on ? "%010d" : "%04d", active + 1));
    }
    std::string row = MmlRow("%-5d %-12s %-11s %d", id, "STARTED", name.c_str(), 0);
    // The start is printed at once with fault code 0, even when the print is to fail; the true
    // event and code follow in the status put into ioOrdered.
    alive = IoGroupPrintout("DATABASE TABLE PRINTOUT ON FILE", {"PRID  EVENT        FILE        FCODE", row}, verb);
    std::string status = header + "DATABASE TABLE FILE PRINTOUT STATUS\r\nPRID  EVENT        FILE        FCODE\r\n" +
                         MmlRow("%-5d %-12s %-11s %d", id, event, name.c_str(), io.printFault) + "\r\nEND\r\n";
    ioOrdered.push_back(status);
    return true;
  }
  // The dump is taken only with a negative ioSpg, the removal only with one of zero or more, so
  // the two cannot both hold.
  bool hexDump = verb == "IOFAT" && ioSpg < 0 && strstr(MmlUpper(parameters).c_str(), ",HEX");
  bool removal = verb == "INFIR" && io.orderedRemoval && ioSpg >= 0;
  if (!hexDump && !removal) return false;
  TMmlIoFile* named = 0;
  if (MmlParameter(parameters, "FILE", value))
    for (TMmlIoFile& file : ioFiles)
      if (MmlUpper(file.name) == value) named = &file;
  if (!named) {
    NotAccepted(7, "FILE NOT FOUND");
    return true;
  }
  if (hexDump) {
    std::string printout = header;
    for (const std::string& line : named->contents) printout += line + "\r\n";
    ioOrdered.push_back(printout + "END\r\n");
    pending += "\r\nORDERED\r\n" + CurrentPrompt();
    return true;
  }
  {
    // The name is saved before the erase, after which named no longer points to this file.
    std::string name = named->name;
    for (size_t i = 0; i < ioFiles.size(); ++i)
      if (&ioFiles[i] == named) ioFiles.erase(ioFiles.begin() + i);
    ioOrdered.push_back(header + "FILE REMOVING RESULT\r\nFILE             RESULT\r\n" +
                        MmlRow("%-16s %s", name.c_str(), "EXECUTED") + "\r\nEND\r\n");
    pending += "\r\nORDERED\r\n" + CurrentPrompt();
    return true;
  }
}

// The adjunct processor's shell: the whole line is its command.
bool TMmlConnection::IoGroupShell(const std::string& line) {
  // ioShell holds the state between lines. Outside the shell only APLOC; and EXIT; are taken, in
  // either case but with their semicolon; once inside, each line is answered here.
  const TMmlAdjunct& adjunct = options.ioGroup.adjunct;
  std::string command = line;
  TrimStdString(command);
  if (!ioShell) {
    std::string verb = MmlUpper(command);
    if (verb != "APLOC;" && verb != "EXIT;") return false;
    ioShell = true;
    pending += "\r\nADJUNCT PROCESSOR SHELL\r\n" + CurrentPrompt();
    return true;
  }
  std::string out;
  // Commands inside the shell are compared as typed, in small letters and without a semicolon.
  if (command == "exit" || command == "mml") {
    ioShell = false;
    pending += "\r\n" + CurrentPrompt();
    return true;
  }
  if (command == "hwils" || command == "hwifetch" || command == "fcc_getbib") {
    // A configured listing goes first; when it is empty, IoGroupNodeListing makes one from the
    // node's boards, which for hwifetch gives no lines.
    const std::vector<std::string>& listing =
        command == "hwils" ? adjunct.hwils : command == "hwifetch" ? adjunct.hwifetch : adjunct.fccGetbib;
    for (const std::string& each : listing.empty() ? IoGroupNodeListing(command) : listing) out += each + "\r\n";
  } else if (command == "cpfls -ql") {
    for (const TMmlIoFile& file : ioFiles) {
      if (!file.infinite || !IsTableFile(MmlUpper(file.name))) continue;
      // The same rule as in DBTSP, so this is the generation the next print will fill: a last
      // subfile "0000000003" gives 3, no subfiles give 1.
      int generation = file.subfiles.empty() ? 1 : atoi(file.subfiles.back().c_str());
      out += "inf  " + file.name + "\r\n";
      // The generation stands at the 33rd character.
      out += MmlRow("%-32s%010d  SIZE 64", ("  " + file.name + " CURRENT").c_str(), generation) + "\r\n";
    }
  } else if (command.compare(0, 6, "cpfrm ") == 0) {
    std::string name = MmlUpper(command.substr(6));
    bool found = false;
    for (size_t i = 0; i < ioFiles.size(); ++i)
      if (MmlUpper(ioFiles[i].name) == name) {
        // Only the file's own entry goes. The owner's subfiles stay as they are, so its
        // generations count on after a removal.
        ioFiles.erase(ioFiles.begin() + i);
        found = true;
        break;
      }
    out += found ? "removed\r\n" : "cpfrm: no such file\r\n";
  } else {
    out += command + ": command not found\r\n";
  }
  pending += "\r\n" + out + CurrentPrompt();
  return true;
}
