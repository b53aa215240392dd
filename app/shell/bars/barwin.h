// Button bars: the band records of the desktop file, the table of built-in
// tools, the default bands and the edits that keep a band's tool list tidy.
// The rebar window itself builds on these; everything here works on plain
// lists of tool numbers so that it can be checked without windows.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "appguids.h"
#include "plrecords.h"  // QV_FIRST_PLUGIN_COMMAND

QV_GUID(GUID_QV_BAND_RECORD, 0x5B951E00, 0x02B5, 0x11D3, 0x83, 0x7E, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33);

enum {
  QV_BAND_LAYOUT_VERSION = 5,
  QV_BAND_VERSION_INDEX = 0xFFFFFFFF,
  QV_MAX_BANDS = 100,
  QV_BAND_HEAD = 80,
  QV_DEFAULT_BANDS = 5,
  QV_TOOL_SEPARATOR = -1,
  QV_FIRST_TOOL = 256,
  QV_LAST_TOOL = 390,
  QV_FIRST_SHARE_TOOL = 1352,
  QV_LAST_SHARE_TOOL = 1361,
  QV_LAST_PLUGIN_TOOL = 0x3FFF,
  QV_FIRST_USER_TOOL = 0x4000,
  QV_SEPARATOR_WIDTH = 10,
  // Posted to the bar: wParam tool, lParam the tool bar holding it.
  QV_WM_REMOVE_TOOL = WM_USER + 520,
  QV_CMD_TOGGLE_BAND = 624,
  QV_CMD_CUSTOMIZE = 672,
  QV_CMD_REMOVE_TOOL = 16705,
  QV_CMD_USER_BUTTON_PAGE = 16640,
  QV_BAR_CONTROL_ID = 244,
  QV_BAR_HEIGHT_CHANGED = -831,
};

enum { QV_BAND_SHOWN = 1, QV_BAND_NEW_ROW = 2 };

#pragma pack(push, 1)
// The fixed head of a stored band record; n stored ids follow it.
struct BandRecordHead {
  char name[64];
  LONG flags;
  LONG width;
  LONG position;
  LONG count;
};
#pragma pack(pop)
static_assert(sizeof(BandRecordHead) == QV_BAND_HEAD, "band record head is 80 bytes");
static_assert(offsetof(BandRecordHead, flags) == 64, "band flags at 64");
static_assert(offsetof(BandRecordHead, width) == 68, "band width at 68");
static_assert(offsetof(BandRecordHead, position) == 72, "band position at 72");
static_assert(offsetof(BandRecordHead, count) == 76, "band count at 76");

// A band record in memory; the tools are tool numbers, not stored ids.
struct BandRecord {
  std::string name;
  LONG flags = QV_BAND_SHOWN;
  LONG width = 0;
  LONG position = -1;
  std::vector<int> tools;

  bool Shown() const { return (flags & QV_BAND_SHOWN) != 0; }
  // The stored bytes: 80 + 4 n, tools written as stored ids.
  std::vector<BYTE> Encode() const;
  // False when the size is not 80 + 4 n. The name need not end in a NUL
  // inside its 64 bytes.
  bool Decode(const BYTE* data, unsigned size);
};

// The built-in tool table.
struct BuiltinTool {
  int storedId;
  int tool;
  int category;
  int key;  // list key code: letter in bits 8-12, modifier in 4-6, F-key 0-3
};
const BuiltinTool* FindBuiltinTool(int tool);
int BuiltinToolCount();
const BuiltinTool* BuiltinToolAt(int index);
// Stored value -> tool number (0 for a stored id without a row) and back.
int StoredIdToTool(int stored);
int ToolToStoredId(int tool);
// 0-14, see CategoryName.
int ToolCategory(int tool);
const char* CategoryName(int category);
// The short name of a built-in tool (its own, not the string resource).
const char* BuiltinToolShortName(int tool);
// The key text of the list: a letter, Esc or F-key behind its modifier.
std::string ListKeyText(int code);

// The "Action" text of the button list: a long prompt without its final
// parenthesised part (the blank before it is kept).
std::string ButtonActionText(const std::string& longPrompt);

inline bool IsUserTool(int tool) { return tool >= QV_FIRST_USER_TOOL; }
inline bool IsPluginTool(int tool) { return tool >= QV_FIRST_PLUGIN_COMMAND && tool <= QV_LAST_PLUGIN_TOOL; }
inline bool IsShareTool(int tool) { return tool >= QV_FIRST_SHARE_TOOL && tool <= QV_LAST_SHARE_TOOL; }

// Band records in the desktop property list.
bool ReadBandRecord(unsigned band, BandRecord& record);
// Present but of a wrong size counts as missing (it ends loading).
bool BandRecordValid(unsigned band);
int WriteBandRecord(unsigned band, const BandRecord& record);
int DeleteBandRecord(unsigned band);
// Records 0, 1, ... until one is missing or invalid, at most 100.
std::vector<BandRecord> ReadBandRecords();
LONG ReadBandLayoutVersion();

// What the default bands and the start-up check need from the rest of the
// program. The defaults answer "nothing there".
struct BarEnvironment {
  virtual ~BarEnvironment() {}
  virtual bool CommandFormLoaded() { return false; }
  // Launch tool 0-9 exists and its program yields an icon.
  virtual bool ShareToolHasIcon(int) { return false; }
  // The launch tools changed since the last start (clears the mark).
  virtual bool TakeLaunchDirtyFlag() { return false; }
  // The picture and display name of a share button; null without an icon.
  virtual HBITMAP ShareToolPicture(int, int) { return nullptr; }
  virtual std::string ShareToolName(int) { return std::string(); }
};

// The five default bands.
std::vector<BandRecord> DefaultBandRecords(BarEnvironment& env);
// Puts a tool into a record: a negative position counts from the end,
// clamped; a tool the record holds already is not put in twice.
bool InsertToolIntoRecord(BandRecord& record, int position, int tool);
// Before the bar is built: throws away records of another layout, makes the
// defaults when there are none, adds new share buttons.
void InitBandRecords(BarEnvironment& env);

// Tool list edits (the same rules the bar applies to its tool maps).
// Leading, doubled and trailing separators go; true when one went.
bool TidySeparators(std::vector<int>& tools);
// Removes the tool at the index and tidies.
bool RemoveToolAt(std::vector<int>& tools, int index);
// Puts the tool at index `from` before the tool at `to` (an index after
// `from` counts before the removal) and tidies.
bool MoveToolTo(std::vector<int>& tools, int from, int to);
// A user button was deleted: drops it, and lowers the later user buttons.
bool DropUserTool(std::vector<int>& tools, int tool);
// Flips band i's shown bit; false when the record is missing.
bool ToggleBandRecord(unsigned band);

// ------------------------------------------------------------------ windows

#include "pxtool.h"

class TBarWin;

// One band's flat tool bar.
class TToolBar2 : public TToolBar {
 public:
  TToolBar2(TBarWin* bar, int band, TPoint buttonSize, unsigned side);

  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Command(int id, unsigned notifyCode) override;
  int Paint() override;

  // 0 no drop, 1 insert at *position, 2 no change, 3 a separator before
  // the dragged button.
  int DropPosition(int tool, int x, int phase, int* position);
  void ShowInsertMark(int x);
  void EraseInsertMark();
  // The left edge of tool i in bar coordinates.
  int ToolLeft(int index) const;
  int ToolAt(int x) const;

  TBarWin* pBarWin;
  int iBand;
  int xInsertMark = -1;
  int iSelected = -1;
  int iRightGap = -1;
  int xSelected = 0;
};

// What the bar keeps per band.
struct TBandEntry {
  // Null for a band that was hidden when the bars were loaded: its tool bar
  // and buttons are made when it is first shown or edited. Until then its
  // map holds the tools without controls.
  TToolBar2* bar = nullptr;
  std::vector<TToolMap> map;
  int shown = 0;
  int position = -1;
  int savedWidth = 0;
  int width = 0;
  LONG flags = 0;
  std::string name;
};

// The rebar of the frame; one tool bar per band.
class TBarWin : public TReBar {
 public:
  // Create makes the rebar and builds the bands from the records.
  explicit TBarWin(TWin* frame = nullptr, unsigned orientation = 0, BarEnvironment* env = nullptr);
  ~TBarWin() override;

  int Create() override;
  LRESULT MsgProc(TMsg& msg) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;

  void LoadBands(int hideEmpty);
  // True when building changed the record (a tool could not be made, or an
  // empty band was hidden).
  bool BuildBand(int band, BandRecord& record, int insert, int hideEmpty);
  void SaveBandLayout();
  // With records: writes the bars' tools into them. Without: reloads the
  // bars from the stored records, dropping the edits.
  void StoreBandContents(std::vector<BandRecord>* records);
  void SaveBandContents();
  void ShowBand(int band, int show);
  // Flips the band's stored shown bit, shows or hides it to match and saves
  // the layout (the frame's command 624 + band).
  void ToggleBand(int band);
  // A null record destroys the band; a band not built yet is built and
  // shown; else the band is shown or hidden.
  void ApplyBandRecord(const BandRecord* record, int band, int show);
  void ReplaceBands(std::vector<BandRecord>& records);
  bool InsertTool(int band, int position, int tool);
  // Appends (the settings import and the button page use it). The two
  // calls of the settings import forward to AppendTool and
  // ShowBandsHolding.
  virtual void SetBandButton(int band, int tool);
  virtual void SetBandFlags(int tool, unsigned flags);
  void AppendTool(int band, int tool);
  void ShowBandsHolding(int tool, unsigned flags);
  bool RemoveTool(int band);
  bool MoveTool(int band, int position);
  void EnableButtons(int tool, int enable);
  void CheckButtons(int tool, int checked);
  void RenameButtons(int tool, const char* text);
  void EnableDocButtons(int enable);
  void EnableUserButtons(int channelReady, int enable);
  void EnableShareButtons(int enable);
  // Each band's bar paints what changed while held once, when the hold
  // ends (see TToolBar::HoldPaint).
  void HoldPaint(int hold);
  void SetOrientation(unsigned value);
  void SetCustomize(int on);
  void UserButtonDeleted(int tool);
  void RefreshUserButton(int tool, unsigned flags);
  // Every user button of a macro on the bars: the title of its macro file
  // becomes its record's name and its texts; titleOf gives false when the
  // file has none.
  void RefreshMacroButtons(const std::function<bool(const char* file, std::string& title)>& titleOf);
  // The menu of the bars' background (the caller destroys it).
  HMENU BuildBarMenu();

  int HitTestButton(int x, int y);
  int TrackDrop(int tool, int x, int y, int phase);

  int BandCount() const { return (int)bands.size(); }
  TBandEntry* Band(int band) { return band >= 0 && band < BandCount() ? &bands[band] : nullptr; }
  std::vector<int> BandTools(int band) const;
  // The rebar index of the band, -1 when it is not in the rebar.
  int RebarIndex(int band);
  TPoint ButtonSize() const { return buttonSize; }
  int Changed() const { return changed; }
  int DragSource() const { return dragSource; }
  BarEnvironment* Environment() { return env; }

 private:
  // The last greying, check and name the frame gave a tool, for the buttons
  // of a band made later.
  struct TToolState {
    int enable = -1;
    int enableOrder = 0;
    int checked = -1;
    bool named = false;
    std::string name;
  };

  TToolCtrl* MakeTool(TToolBar2* bar, int tool, unsigned* kind);
  // Whether MakeTool would make the tool, without making it.
  bool CanMakeTool(int tool);
  bool BuildBandEntry(int band, BandRecord& record, int insert, int hideEmpty, bool defer);
  // Makes the tool bar and buttons of a band loaded hidden.
  void Realize(int band);
  void ApplyToolState(TToolMap& m);
  void SetMap(int band, std::vector<TToolMap>& map);
  void InsertIntoRebar(int band, int newRow);
  void UpdateBandSize(int band, int keepWiderRebar);
  void DestroyBand(int band);
  void DestroyAll();
  void UpdateVisibility();
  bool TidyBand(int band);

  TWin* frame;
  std::vector<TBandEntry> bands;
  unsigned orientation;
  int changed = 0;
  int dragSource = -1;
  TPoint buttonSize;
  std::map<int, TToolState> toolStates;
  int userEnable = -1, userEnableOrder = 0;
  int shareEnable = -1, shareEnableOrder = 0;
  int stateOrder = 0;
  BarEnvironment defaultEnv;
  BarEnvironment* env;
};

// The frame's button bars while they exist; null before and after.
extern TBarWin* ButtonBars;
