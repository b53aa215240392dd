// The configured node of the inventory program's exchange: its clock, its
// hardware tables in the table file's layout, OMSRNODE changed by the row
// commands, the adjunct processor's boards, and a line lost in the middle
// of an update.
#include "emucore.h"

#include <stdio.h>

namespace {

// A text of the file: its length byte and characters (at most 255).
std::string Text(const std::string& s) {
  // The length must fit one byte. A text of 300 characters keeps its first 255; uncut, its length
  // byte would wrap to 44 and a reader would lose its place. "ABC" becomes 03 41 42 43.
  std::string cut = s.size() > 255 ? s.substr(0, 255) : s;
  return std::string(1, (char)cut.size()) + cut;
}

std::vector<std::string> Row(std::initializer_list<std::string> values) { return values; }

std::string Unquoted(std::string value) {
  // Two characters are required because a lone quote is both front and back; it is returned as it
  // stands.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

// The value of NAME="..." in the row text, quotes kept out; its case kept.
bool RowValue(const char* parameters, const char* name, std::string& value) {
  // The search runs in the capitals, the value is cut from the original text at the same
  // positions. This needs MmlUpper to keep the length and name to be given in capitals.
  std::string text = parameters, upper = MmlUpper(text), key = std::string(name) + "=";
  size_t at = 0;
  for (;;) {
    at = upper.find(key, at);
    if (at == std::string::npos) return false;
    // The key must start a parameter: at the beginning, or after a comma or colon. So DATA= is not
    // found inside BDATA=, and the search goes on one character further.
    if (at == 0 || upper[at - 1] == ',' || upper[at - 1] == ':') break;
    ++at;
  }
  size_t start = at + key.size(), end;
  // A quoted value may hold commas: LABEL="a,b" gives a,b. With no closing quote the result is
  // false and value is left alone.
  if (start < text.size() && text[start] == '"') {
    end = text.find('"', start + 1);
    if (end == std::string::npos) return false;
    value = text.substr(start + 1, end - start - 1);
    return true;
  }
  end = text.find(',', start);
  value = Unquoted(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
  return true;
}

}  // namespace

// Builds two pages of 2048 bytes, header and structure, so the first value starts at offset 4096.
// The body has no mark between rows: a reader can only count attributes, so each row must hold as
// many values as there are attributes, in their order.
std::string MmlTextTableFile(const std::vector<std::string>& attributes,
                             const std::vector<std::vector<std::string>>& rows) {
  std::string header = std::string(1, '\x07') + "STAMP!" + Text("T1") + Text("T2") + std::string(1, '\0') +
                       Text("a") + Text("b") + Text("c") + "\xff";
  header.resize(2048, '\0');
  std::string structure;
  // An attribute is the byte 03 and its counted text: SLOT becomes 03 04 53 4C 4F 54. FF ends the
  // list.
  for (const std::string& a : attributes) structure += std::string(1, '\x03') + Text(a);
  structure += "\xff";
  // resize would also cut, so the attributes and their FF must fit in 2048 bytes.
  structure.resize(2048, '\0');
  std::string body;
  // The zero byte is made with a count, since a plain "\0" literal would append nothing.
  for (const std::vector<std::string>& row : rows)
    for (const std::string& v : row) body += std::string(1, '\0') + Text(v);
  return header + structure + body + "\xff";
}

// IoGroupTables asks here first. CACLP is answered in full; DBTSP is only counted and handed back
// with false, unless the line is to be lost at this print.
bool TMmlConnection::IoGroupNode(const std::string& verb, const char* parameters, bool& alive) {
  const TMmlNode& node = options.ioGroup.node;
  if (!node.on) return false;
  if (verb == "CACLP") {
    std::string date = node.clockDate, time = node.clockTime;
    // Date and time are replaced separately, so a configured date can go with the running clock's
    // time.
    if (date.empty() || time.empty()) {
      SYSTEMTIME now;
      GetLocalTime(&now);
      if (date.empty()) date = MmlRow("%02u%02u%02u", now.wYear % 100u, now.wMonth, now.wDay);
      if (time.empty()) time = MmlRow("%02u%02u%02u", now.wHour, now.wMinute, now.wSecond);
    }
    alive = IoGroupPrintout("EXCHANGE TIME", {"DATE    TIME    ZONE", date + "  " + time + "  CET"}, verb);
    return true;
  }
  if (verb != "DBTSP") return false;
  std::string table;
  MmlParameter(parameters, "TAB", table);
  // Counts each DBTSP while the node is on, also one that IoGroupTables then refuses.
  ++ioNodePrints;
  // With dropAfterPrints 2 two prints pass and the third loses the line; 0 turns the count off.
  // The test for an empty dropAtTable is needed because an order without TAB leaves table empty as
  // well, and the two would match.
  if ((!node.dropAtTable.empty() && MmlUpper(node.dropAtTable) == table) ||
      (node.dropAfterPrints > 0 && ioNodePrints > node.dropAfterPrints)) {
    // True with alive false: the command is taken and the line ends without a reply.
    alive = false;
    return true;
  }
  return false;
}

// Builds the table's file anew at each call, so OMSRNODE shows the rows as changed so far. The
// name must be in capitals. Null means that the node is off or the table is not one of these.
const TMmlDbTable* TMmlConnection::IoGroupNodeTable(const std::string& name) {
  const TMmlNode& node = options.ioGroup.node;
  if (!node.on) return 0;
  // IoGroupNodeRow makes the same copy; whichever comes first takes it, and the flag keeps later
  // changes from being overwritten.
  if (!ioNodeTaken) {
    ioNodeTaken = true;
    ioOmsrnode = node.omsrnode;
  }
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> attributes;
  if (name == "OMSRNODE") {
    attributes = {"LABEL", "DATA"};
    for (const auto& each : ioOmsrnode) rows.push_back(Row({each.first, each.second}));
  } else if (name == "MAGAZINES" || name == "CPMAGAZINES") {
    attributes = {"MAGNO", "MAGTYPE", "CAB", "SIDE"};
    for (const TMmlNodeMagazine& m : name == "MAGAZINES" ? node.magazines : node.cpMagazines)
      rows.push_back(Row({m.magazine, m.type, m.cabinet, m.side}));
  } else if (name == "BOARDS") {
    attributes = {"MAGNO", "SLOT", "BOARDTYPE", "SERIALNO", "BDATE", "BTIME"};
    for (const TMmlNodeBoard& b : node.boards) rows.push_back(Row({b.magazine, b.slot, b.type, b.serial, b.date, b.time}));
  } else if (name == "CPBOARDS") {
    // Two attributes fewer than BOARDS, so the rows below leave out date and time as well.
    attributes = {"MAGNO", "SLOT", "BOARDTYPE", "SERIALNO"};
    for (const TMmlNodeBoard& b : node.cpBoards) rows.push_back(Row({b.magazine, b.slot, b.type, b.serial}));
  } else if (name == "MAGSLOTS") {
    attributes = {"MAGTYPE", "SLOT", "SLOTTYPE"};
    for (const TMmlNodeSlot& s : node.slots) rows.push_back(Row({s.magazineType, s.slot, s.slotType}));
  } else {
    return 0;
  }
  // An entry of the same name is refilled, so repeated prints do not lengthen the list.
  for (TMmlDbTable& each : ioNodeTables)
    if (each.name == name) {
      each.bytes = MmlTextTableFile(attributes, rows);
      return &each;
    }
  ioNodeTables.push_back({name, MmlTextTableFile(attributes, rows)});
  return &ioNodeTables.back();
}

// Applies DBTSI, DBTSC or DBTSE to the connection's OMSRNODE rows. It reports nothing: another
// table or a missing LABEL simply changes no row, and the caller answers EXECUTED all the same.
void TMmlConnection::IoGroupNodeRow(const std::string& verb, const std::string& table, const char* parameters) {
  if (!options.ioGroup.node.on || table != "OMSRNODE") return;
  if (!ioNodeTaken) {
    ioNodeTaken = true;
    ioOmsrnode = options.ioGroup.node.omsrnode;
  }
  std::string label, data;
  if (!RowValue(parameters, "LABEL", label)) return;
  // Without DATA the text stays empty, and a change then empties the row's data.
  RowValue(parameters, "DATA", data);
  for (size_t i = 0; i < ioOmsrnode.size(); ++i) {
    if (MmlUpper(ioOmsrnode[i].first) != MmlUpper(label)) continue;
    // The return that follows keeps i from being used after the erase. DBTSI on a label already
    // present overwrites its data instead of adding a second row.
    if (verb == "DBTSE") ioOmsrnode.erase(ioOmsrnode.begin() + i);
    else ioOmsrnode[i].second = data;
    return;
  }
  // Only an insert adds a row; changing or deleting an unknown label has no effect.
  if (verb == "DBTSI") ioOmsrnode.push_back({label, data});
}

std::vector<std::string> TMmlConnection::IoGroupNodeListing(const std::string& command) const {
  const TMmlNode& node = options.ioGroup.node;
  std::vector<std::string> lines;
  if (!node.on || node.adjunctBoards.empty()) return lines;
  // The labels go by position with the board's fields, so both must keep the same order.
  static const char* const labels[10] = {"PRODNAME", "MADATE", "SERIALNO", "BOARDREV", "PCBREV",
                                         "POS-X",    "POS-Y",  "PCIBNR",   "PCIDNR",   "PCIFNR"};
  if (command == "hwils") {
    lines = {"HARDWARE INVENTORY", "X-position: " + node.adjunctX, "Y-position: " + node.adjunctY};
  } else if (command == "fcc_getbib") {
    for (const TMmlAdjunctBoard& board : node.adjunctBoards) {
      // An empty line opens each board, and fields without a value are left out.
      lines.push_back("");
      for (int i = 0; i < 10; ++i)
        if (!board.fields[i].empty()) lines.push_back(std::string(labels[i]) + " = " + board.fields[i]);
    }
  }
  return lines;
}
