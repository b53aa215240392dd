// Band records, the built-in tool table, default bands and tool list edits.
#include "barwin.h"

#include <string.h>

#include <algorithm>

#include "propaccess.h"
#include "userbut.h"
#include "pluginbar.h"

namespace {

// Keeps toolbar bands as stored records and supplies the built-in tools they are filled from. Live
// bands hold tool numbers, while stored ones hold command ids, so Encode and Decode translate at
// that boundary through the tool table. InitBandRecords is the entry at startup: it discards bands
// of another layout version, then either adjusts the stored set or writes the defaults. Bands are
// addressed by index, and readers stop at the first gap, so the order in which the defaults are
// built is part of the stored format. The list edits at the end work on plain vectors, and their
// results last only once a record is written back.
enum { CatNone, CatChannel, CatFile, CatEdit, CatBlock, CatSearch, CatWindow, CatRun, CatTool, CatOptions, CatDoc, CatHelp };

// Key codes of the list: F-key number, modifier group, letter.
constexpr int F(int n, int mod = 0) { return n | mod; }
// The letter sits above bit 8 and leaves the low byte to the modifier group: L('O', Ctrl) is
// 0x0F00 | 0x20 = 0x0F20, which ListKeyText turns into "Ctrl+O".
constexpr int L(char c, int mod = 0) { return ((c - 'A' + 1) << 8) | mod; }
// Modifiers are group numbers in bits 4 to 6, not flags to be combined: Shift | Ctrl would give
// 0x30, which is Alt. That is why Shift+Ctrl has a value of its own.
constexpr int Shift = 0x10, Ctrl = 0x20, Alt = 0x30, ShiftCtrl = 0x40, Esc = 0x1B << 8;

// Pairs the data handed out to callers with the short name, which they reach only through
// BuiltinToolShortName.
struct Row {
  BuiltinTool tool;
  const char* name;
};

// Each row gives stored command id, tool number, category and key code, where 0 means no key. Both
// numbers serve as search keys, so each must stay unique. Row order is what BuiltinToolAt exposes
// and does not follow the tool numbers.
const Row kTools[] = {
    {{0x1170, 388, CatChannel, F(9, Ctrl)}, "New channel"},
    {{0x1116, 256, CatChannel, F(9)}, "Open channel"},
    {{0x1171, 386, CatChannel, F(9, Alt)}, "Clone channel"},
    {{0x1118, 258, CatChannel, 0}, "Close channel"},
    {{0x1131, 260, CatChannel, 0}, "Channel properties"},
    {{0x1024, 262, CatChannel, F(5, Alt)}, "Channel mode"},
    {{0x1026, 264, CatChannel, 0}, "Associate with"},
    {{0x1143, 266, CatChannel, 0}, "Queue"},
    {{0x1027, 268, CatChannel, 0}, "Lock channels"},
    {{0x1049, 270, CatFile, 0}, "New file"},
    {{0x1048, 272, CatFile, L('O', Ctrl)}, "Open file"},
    {{0x111C, 274, CatFile, L('S', Ctrl)}, "Save file"},
    {{0x111D, 276, CatFile, 0}, "Save all"},
    {{0x112C, 278, CatFile, L('P', Ctrl)}, "Print text/log"},
    {{0x112D, 280, CatFile, F(8)}, "Log output"},
    {{0x1133, 282, CatFile, F(8, Ctrl)}, "Log input"},
    {{0x104A, 284, CatEdit, L('Z', Ctrl)}, "Undo"},
    {{0x104B, 286, CatEdit, L('Z', ShiftCtrl)}, "Redo"},
    {{0x1041, 288, CatEdit, L('X', Ctrl)}, "Cut text"},
    {{0x1040, 290, CatEdit, L('C', Ctrl)}, "Copy text"},
    {{0x1042, 292, CatEdit, L('V', Ctrl)}, "Paste text"},
    {{0x1043, 294, CatEdit, 0}, "Delete"},
    {{0x1013, 296, CatEdit, 0}, "Complete word"},
    {{0x1021, 298, CatBlock, L('Q', Ctrl)}, "Square blocks"},
    {{0x103C, 300, CatBlock, 0}, "Clear selection"},
    {{0x1044, 302, CatBlock, L('A', Ctrl)}, "Select all"},
    {{0x1045, 304, CatBlock, L('B', Ctrl)}, "Select from here"},
    {{0x1046, 306, CatBlock, L('I', Ctrl)}, "Import block"},
    {{0x1047, 308, CatBlock, L('W', Ctrl)}, "Write block"},
    {{0x1145, 310, CatSearch, L('F', Ctrl)}, "Find text"},
    {{0x1147, 312, CatSearch, L('R', Ctrl)}, "Replace"},
    {{0x1146, 314, CatSearch, L('L', Ctrl)}, "Search again"},
    {{0x111A, 316, CatSearch, L('N', Ctrl)}, "Next error"},
    {{0x111B, 318, CatSearch, L('P', Ctrl)}, "Previous error"},
    {{0x1130, 320, CatSearch, L('G', Ctrl)}, "Go to line"},
    {{0x1128, 322, CatSearch, L('M', Ctrl)}, "Bookmarks"},
    {{0x1141, 324, CatRun, F(5)}, "Connect"},
    {{0x1140, 326, CatRun, Esc}, "Release"},
    {{0x1142, 328, CatRun, F(12)}, "Break"},
    {{0x110F, 330, CatRun, F(4)}, "Send line(s)"},
    {{0x1144, 332, CatRun, F(2)}, "Transmit file"},
    {{0x1126, 338, CatRun, F(11)}, "Traffic setup"},
    {{334, 334, CatRun, F(2, Shift)}, "Schedule file"},
    {{0x1129, 336, CatRun, 0}, "X-modem"},
    {{0x112B, 340, CatRun, F(9, Shift)}, "Phone book"},
    {{0x112E, 342, CatTool, 0}, "Undress"},
    {{0x112F, 344, CatTool, 0}, "Capitals"},
    {{0x1123, 346, CatTool, 0}, "Hex convert"},
    {{0x1151, 348, CatTool, 0}, "Run macro"},
    {{0x1152, 350, CatTool, 0}, "Stop macro"},
    {{0x1150, 352, CatTool, 0}, "Compile macro"},
    {{0x1122, 354, CatOptions, 0}, "Preferences"},
    {{0x1127, 356, CatOptions, 0}, "Message options"},
    {{0x1134, 358, CatOptions, 0}, "Scheduler options"},
    {{0x116C, 360, CatWindow, 0}, "Cascade"},
    {{0x116D, 362, CatWindow, 0}, "Tile horizontal"},
    {{0x116E, 364, CatWindow, 0}, "Tile vertical"},
    {{0x116F, 366, CatWindow, 0}, "Arrange icons"},
    {{0x1160, 368, CatWindow, F(10)}, "Input window"},
    {{0x1161, 370, CatWindow, F(3)}, "Output window"},
    {{0x1162, 372, CatWindow, F(7)}, "Command file window"},
    {{0x1163, 374, CatWindow, 0}, "Message window"},
    {{0x1164, 376, CatWindow, 0}, "Scheduler window"},
    {{0x115A, 378, CatDoc, F(1, Alt)}, "Command Form"},
    {{0x115B, 380, CatDoc, F(1, Ctrl)}, "Documentation"},
    {{0x115C, 382, CatHelp, 0}, "Help topics"},
    {{0x111F, 384, CatHelp, 0}, "What's This?"},
};
static_assert(sizeof kTools / sizeof kTools[0] == 67, "67 built-in rows");

// Indexed by category number, so the first twelve names must keep the order of the enum. The last
// three have no enum constant: ToolCategory returns 12, 13 and 14 for them directly.
const char* const kCategories[] = {"",     "Channel", "File", "Edit",          "Block", "Search",  "Window", "Run",
                                   "Tool", "Options", "Documentation", "Help",  "Plug-in", "Shared", "User"};

const Row* FindRow(int tool) {
  for (const Row& row : kTools)
    if (row.tool.tool == tool) return &row;
  return nullptr;
}

// Bounded text of a fixed field that need not end in a NUL.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

// The pointer leads into the static table, so it stays valid and must not be freed. An unknown
// tool gives null.
const BuiltinTool* FindBuiltinTool(int tool) {
  const Row* row = FindRow(tool);
  return row ? &row->tool : nullptr;
}
int BuiltinToolCount() { return (int)(sizeof kTools / sizeof kTools[0]); }
const BuiltinTool* BuiltinToolAt(int index) {
  return index >= 0 && index < BuiltinToolCount() ? &kTools[index].tool : nullptr;
}
const char* BuiltinToolShortName(int tool) {
  const Row* row = FindRow(tool);
  return row ? row->name : "";
}

// Only 0x1000 to 0x1FFF is treated as command ids, so 0x1116 becomes 256. Numbers outside it, such
// as the separator -1 or a row stored under its own number like 334, pass through. An id in the
// range without a row becomes 0.
int StoredIdToTool(int stored) {
  if (stored < 0x1000 || stored > 0x1FFF) return stored;
  for (const Row& row : kTools)
    if (row.tool.storedId == stored) return row.tool.tool;
  return 0;
}

// Inverse of StoredIdToTool for tools in the table: 256 goes back to 0x1116. Plug-in, shared and
// user tools lying outside the built-in range are stored as they are.
int ToolToStoredId(int tool) {
  if (tool < QV_FIRST_TOOL || tool > QV_LAST_TOOL) return tool;
  const Row* row = FindRow(tool);
  // 390 has no older command id: it is kept as its own number, which reads
  // back unchanged, instead of being lost as 0.
  if (!row) return tool == QV_LAST_TOOL ? tool : 0;
  return row->tool.storedId;
}

// The range tests come before the table search because these tools have no row. A built-in number
// without a row gets 0, whose category name is empty.
int ToolCategory(int tool) {
  if (tool > 0x3FFF) return 14;
  if (IsPluginTool(tool)) return 12;
  if (IsShareTool(tool)) return 13;
  const Row* row = FindRow(tool);
  return row ? row->tool.category : 0;
}

const char* CategoryName(int category) {
  return category >= 0 && category < (int)(sizeof kCategories / sizeof kCategories[0]) ? kCategories[category] : "";
}

// Letters are tested first, then function keys. 0x29 has group 2, no letter and key 9, giving
// "Ctrl+F9". A code with neither a letter nor a key from 1 to 12 gives an empty text, even if a
// modifier is set.
std::string ListKeyText(int code) {
  static const char* const kPrefix[] = {"", "Shift+", "Ctrl+", "Alt+", "Shift+Ctrl+"};
  int group = (code >> 4) & 7;
  const char* prefix = group < 5 ? kPrefix[group] : "";
  int letter = (code >> 8) & 0x1F;
  // Escape is 27, one past Z at 26, so it fits the same five bits but needs its own case.
  if (letter == 0x1B) return std::string(prefix) + "Esc";
  if (letter >= 1 && letter <= 26) return std::string(prefix) + (char)('A' + letter - 1);
  int key = code & 0xF;
  if (key < 1 || key > 12) return "";
  return std::string(prefix) + "F" + std::to_string(key);
}

// Cuts a key hint in closing brackets off a prompt. The search runs from the end, so earlier
// brackets survive: "Print (all) (Ctrl+P)" becomes "Print (all) ", with the space before the hint
// kept. Text not ending in a bracket is returned whole.
std::string ButtonActionText(const std::string& longPrompt) {
  size_t open = longPrompt.rfind('(');
  if (open == std::string::npos || longPrompt.empty() || longPrompt.back() != ')') return longPrompt;
  return longPrompt.substr(0, open);
}

// Lays out a fixed head followed by one four-byte id per tool, so two tools take QV_BAND_HEAD + 8
// bytes.
std::vector<BYTE> BandRecord::Encode() const {
  std::vector<BYTE> bytes(QV_BAND_HEAD + 4 * tools.size(), 0);
  BandRecordHead* head = (BandRecordHead*)bytes.data();
  // Copies at most one byte less than the field. The buffer starts zeroed, so a long name is cut
  // but still ends in a NUL.
  memcpy(head->name, name.data(), std::min(name.size(), sizeof head->name - 1));
  head->flags = flags;
  head->width = width;
  head->position = position;
  head->count = (LONG)tools.size();
  LONG* ids = (LONG*)(bytes.data() + QV_BAND_HEAD);
  for (size_t i = 0; i < tools.size(); ++i) ids[i] = ToolToStoredId(tools[i]);
  return bytes;
}

// Nothing is assigned until the size checks have passed, so a failed decode leaves the record as
// it was.
bool BandRecord::Decode(const BYTE* data, unsigned size) {
  if (!data || size < QV_BAND_HEAD) return false;
  const BandRecordHead* head = (const BandRecordHead*)data;
  // The count is first bounded by division, which keeps the multiplication after it from
  // overflowing. The second test then demands an exact fit, rejecting records with surplus bytes
  // as well as short ones.
  if (head->count < 0 || head->count > (LONG)((size - QV_BAND_HEAD) / 4) ||
      size != QV_BAND_HEAD + 4u * (unsigned)head->count)
    return false;
  name = FieldText(head->name, sizeof head->name);
  flags = head->flags;
  width = head->width;
  position = head->position;
  const LONG* ids = (const LONG*)(data + QV_BAND_HEAD);
  tools.clear();
  for (LONG i = 0; i < head->count; ++i) tools.push_back(StoredIdToTool(ids[i]));
  return true;
}

// Asks for the stored size first, then requires the read to deliver exactly that many bytes before
// decoding. False covers absent, short and malformed records alike.
bool ReadBandRecord(unsigned band, BandRecord& record) {
  unsigned size = TPropPlace::Desktop().Has(GUID_QV_BAND_RECORD, band);
  if (size < QV_BAND_HEAD) return false;
  std::vector<BYTE> bytes(size);
  if (TPropPlace::Desktop().Read(GUID_QV_BAND_RECORD, band, bytes.data(), size) != size) return false;
  return record.Decode(bytes.data(), size);
}

bool BandRecordValid(unsigned band) {
  BandRecord record;
  return ReadBandRecord(band, record);
}

int WriteBandRecord(unsigned band, const BandRecord& record) {
  std::vector<BYTE> bytes = record.Encode();
  return TPropPlace::Desktop().Save(GUID_QV_BAND_RECORD, band, bytes.data(), (unsigned)bytes.size());
}

int DeleteBandRecord(unsigned band) { return TPropPlace::Desktop().Delete(GUID_QV_BAND_RECORD, band); }

// Stops at the first band that cannot be read, so an unreadable band 1 hides bands 2 and up even
// if they are intact.
std::vector<BandRecord> ReadBandRecords() {
  std::vector<BandRecord> records;
  BandRecord record;
  while (records.size() < QV_MAX_BANDS && ReadBandRecord((unsigned)records.size(), record)) records.push_back(record);
  return records;
}

// The version is stored under the same GUID as the bands, at an index of its own. A missing value
// or one of another size counts as version 0.
LONG ReadBandLayoutVersion() {
  LONG version = 0;
  if (TPropPlace::Desktop().Read(GUID_QV_BAND_RECORD, QV_BAND_VERSION_INDEX, &version, sizeof version) !=
      sizeof version)
    return 0;
  return version;
}

namespace {

// In these lists -1 marks a separator and the rest are tool numbers in display order. MakeBand
// filters them, so an entry here may not reach the band.
const int kEditing[] = {270, -1,  272, 274, 278, -1,  284, 286, 288, 290, 292, -1,  298, 304, -1,
                        310, 312, 314, 318, 316, -1,  320, 322, 346, -1,  384};
const int kCommunication[] = {256, 258, 260, -1,  262, 264, 266, 268, -1,  324, 326, 328, 330, 332, -1, 338,
                              340, 348, -1,  282, 280, -1,  368, 370, 372, 374, 376, -1,  378, 380};
const int kClassic[] = {256, 272, 274, 278, 280, -1,  288, 290, 292, 298, 310, -1,  376, 374, 372, 370, 368, -1,
                        324, 326, 328, 330, 332, -1,  260, 338, 340, -1,  378, 380, 384};

// Tool 378 is left out unless the command form is loaded. Tidying comes afterwards, since dropping
// a tool can leave separators side by side or at an end.
BandRecord MakeBand(const char* name, const int* tools, size_t count, bool commandForm) {
  BandRecord band;
  band.name = name;
  for (size_t i = 0; i < count; ++i)
    if (tools[i] != 378 || commandForm) band.tools.push_back(tools[i]);
  TidySeparators(band.tools);
  return band;
}

// A button of id 0 is a plug-in's separator: a band may have many.
void AddPluginButtons(BandRecord& band, bool atPosition) {
  // Positions apply to the band as it stands at that moment, so buttons inserted earlier in the
  // walk shift where later ones land.
  for (const PluginButton* b = FirstPluginButton(); b; b = NextPluginButton()) {
    int position = atPosition ? (int)b->position : -1;
    if (b->id) {
      InsertToolIntoRecord(band, position, (int)b->id);
      continue;
    }
    int count = (int)band.tools.size();
    if (position < 0 || position > count) position = count;
    // Inserted directly because InsertToolIntoRecord refuses a value already in the list and would
    // let through only one separator.
    band.tools.insert(band.tools.begin() + position, QV_TOOL_SEPARATOR);
  }
}

}  // namespace

// The order here fixes the stored indexes: 2 is the plug-in band, 3 the user band and 4 the
// classic one, and InitBandRecords relies on these numbers.
std::vector<BandRecord> DefaultBandRecords(BarEnvironment& env) {
  bool form = env.CommandFormLoaded();
  std::vector<BandRecord> bands;
  bands.push_back(MakeBand("Editing", kEditing, sizeof kEditing / sizeof(int), form));
  bands.push_back(MakeBand("Communication", kCommunication, sizeof kCommunication / sizeof(int), form));
  BandRecord plugins;
  plugins.name = "Plug-ins";
  AddPluginButtons(plugins, true);
  bands.push_back(plugins);
  BandRecord user;
  user.name = "User";
  for (int i = 0; i < 10; ++i)
    if (env.ShareToolHasIcon(i)) user.tools.push_back(QV_FIRST_SHARE_TOOL + i);
  // A separator is wanted only after two or more shared tools. It is held back until a user button
  // with a picture turns up, so the band never ends in one.
  bool separate = user.tools.size() > 1 && IsShareTool(user.tools.back());
  for (int n = 0;; ++n) {
    UserButtonRecord record;
    if (!LoadUserButtonRecord(n, record)) break;
    // Skipped records still advance n, so a button's tool number keeps matching its record number.
    if (!HasPicture(record)) continue;
    if (separate) {
      user.tools.push_back(QV_TOOL_SEPARATOR);
      separate = false;
    }
    user.tools.push_back(QV_FIRST_USER_TOOL + n);
  }
  bands.push_back(user);
  BandRecord classic = MakeBand("Tellarc 5.X", kClassic, sizeof kClassic / sizeof(int), form);
  AddPluginButtons(classic, true);
  bands.push_back(classic);

  // Shown bands are numbered without gaps and hidden ones get -1. With an empty plug-in band the
  // first four get 0, 1, -1 and 2; the classic band starts hidden.
  int shown = 0;
  for (size_t i = 0; i < bands.size(); ++i) {
    BandRecord& band = bands[i];
    band.flags = (i < 4 && !band.tools.empty()) ? QV_BAND_SHOWN : 0;
    band.position = band.Shown() ? shown++ : -1;
  }
  return bands;
}

// A negative position counts from the end: with five tools, -1 becomes 5 and appends, -2 becomes 4
// and lands before the last. Anything still out of range is clamped. False means the tool was
// already present and the record is unchanged.
bool InsertToolIntoRecord(BandRecord& record, int position, int tool) {
  if (std::find(record.tools.begin(), record.tools.end(), tool) != record.tools.end()) return false;
  int count = (int)record.tools.size();
  if (position < 0) position += count + 1;
  position = std::max(0, std::min(position, count));
  record.tools.insert(record.tools.begin() + position, tool);
  return true;
}

void InitBandRecords(BarEnvironment& env) {
  // Deletes from index 0 up to the first gap. With band 0 gone, the code below takes the path that
  // writes the defaults.
  if (ReadBandLayoutVersion() != QV_BAND_LAYOUT_VERSION)
    for (unsigned band = 0; TPropPlace::Desktop().Has(GUID_QV_BAND_RECORD, band); ++band) DeleteBandRecord(band);
  BandRecord first;
  if (TPropPlace::Desktop().Has(GUID_QV_BAND_RECORD, 0)) {
    BandRecord user;
    // The flag is taken before the read is tried, so it is asked for even when band 3 cannot be
    // read.
    if (env.TakeLaunchDirtyFlag() && ReadBandRecord(3, user)) {
      bool changed = false;
      for (int i = 0; i < 10; ++i)
        if (env.ShareToolHasIcon(i)) changed |= InsertToolIntoRecord(user, -1, QV_FIRST_SHARE_TOOL + i);
      if (changed) WriteBandRecord(3, user);
    }
    BandRecord classic, plugins;
    bool classicShown = ReadBandRecord(4, classic) && classic.Shown();
    // With the classic band hidden or unreadable, a hidden plug-in band that has tools is shown
    // again, with -1 as its position. An empty one stays hidden.
    if (!classicShown && ReadBandRecord(2, plugins) && !plugins.Shown() && !plugins.tools.empty()) {
      plugins.flags |= QV_BAND_SHOWN;
      plugins.position = -1;
      WriteBandRecord(2, plugins);
    }
    return;
  }
  std::vector<BandRecord> bands = DefaultBandRecords(env);
  for (size_t i = 0; i < bands.size(); ++i) WriteBandRecord((unsigned)i, bands[i]);
  LONG version = QV_BAND_LAYOUT_VERSION;
  // Written after the bands: if the run stops before this point, the version still differs and the
  // next start builds the set afresh.
  TPropPlace::Desktop().Save(GUID_QV_BAND_RECORD, QV_BAND_VERSION_INDEX, &version, sizeof version);
}

// Removes separators that lead, trail or repeat: 270, -1, -1, 272, -1 becomes 270, -1, 272. It
// only ever removes, so a changed size is enough to report a change.
bool TidySeparators(std::vector<int>& tools) {
  size_t before = tools.size();
  std::vector<int> kept;
  for (int tool : tools) {
    if (tool == QV_TOOL_SEPARATOR && (kept.empty() || kept.back() == QV_TOOL_SEPARATOR)) continue;
    kept.push_back(tool);
  }
  // One pop is enough, because the loop never keeps two separators in a row.
  if (!kept.empty() && kept.back() == QV_TOOL_SEPARATOR) kept.pop_back();
  tools.swap(kept);
  return tools.size() != before;
}

// Tidying may remove a separator too, so indexes taken before the call may no longer fit: removing
// 272 from 270, -1, 272 leaves just 270.
bool RemoveToolAt(std::vector<int>& tools, int index) {
  if (index < 0 || index >= (int)tools.size()) return false;
  tools.erase(tools.begin() + index);
  TidySeparators(tools);
  return true;
}

// The target is a gap in the list as it was before the move, from 0 to count, where count means
// the end.
bool MoveToolTo(std::vector<int>& tools, int from, int to) {
  int count = (int)tools.size();
  if (from < 0 || from >= count || to < 0 || to > count) return false;
  int tool = tools[from];
  tools.erase(tools.begin() + from);
  // Taking the tool out shifts later gaps down by one. Moving 256 from 0 to gap 2 in 256, 258, 260
  // inserts at 1 and gives 258, 256, 260.
  if (to > from) --to;
  tools.insert(tools.begin() + to, tool);
  TidySeparators(tools);
  return true;
}

// User tool numbers follow record numbers, so after one goes the higher ones move down: dropping
// QV_FIRST_USER_TOOL + 2 turns + 3 into + 2. The result tells only whether the tool was in this
// list; numbers may shift even when it is false.
bool DropUserTool(std::vector<int>& tools, int tool) {
  size_t before = tools.size();
  tools.erase(std::remove(tools.begin(), tools.end(), tool), tools.end());
  bool dropped = tools.size() != before;
  for (int& t : tools)
    if (IsUserTool(t) && t > tool) --t;
  return dropped;
}

// Flips just the shown bit and writes the record back with its position and tools as read. False
// means the band could not be read or saved.
bool ToggleBandRecord(unsigned band) {
  BandRecord record;
  if (!ReadBandRecord(band, record)) return false;
  record.flags ^= QV_BAND_SHOWN;
  return WriteBandRecord(band, record) != 0;
}
