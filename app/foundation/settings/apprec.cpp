// Program-wide settings records: defaults and accessors.
#include "apprec.h"

#include "ncbind.h"
#include "pathutil.h"
#include "pxtrace.h"

namespace {

// Fills settings records with defaults and moves them to and from property storage, each kind
// under its own GUID and an index. Most records go through the desktop place, while printer,
// directory and file filter settings go through the system place; phone records live in a list the
// caller supplies. Loaders differ in when they apply defaults: some set them before the read so
// that it overwrites them, others only after a read that returned nothing. Older user buttons are
// converted as they are loaded.
TPropPlace Desk() { return TPropPlace::Desktop(); }
TPropPlace Sys() { return TPropPlace::System(); }

}  // namespace

void FramePlacement::SetDefaults() {
  // Zeroes the whole record, so only the fields whose default is not zero need a line below.
  memset(this, 0, sizeof *this);
  frame.left = frame.top = frame.right = frame.bottom = QV_UNSET;
  AutoBackup = -5;
  Dir = Ext = 49;
  position56 = position60 = (LONG)0x80000001;
}

// Unlike SetDefaults, this leaves position56 and position60 as they were.
void FramePlacement::Init(LONG winMax, LONG butBarPos, LONG f1Help, LONG bakFile, LONG autoBackup, LONG insert,
                          LONG largeButtons) {
  WinMax = winMax;
  ButBarPos = butBarPos;
  F1Help = f1Help;
  BakFile = bakFile;
  AutoBackup = autoBackup;
  Insert = insert;
  LargeButtons = largeButtons;
  frame.left = frame.top = frame.right = frame.bottom = QV_UNSET;
  reserved32 = reserved36 = 0;
  Dir = Ext = 49;
}

void ChannelPlacement::SetDefaults() {
  static const LONG first[6] = {1, 0, 1, 0, 0, 216};
  // Fills the first six entries, so values0[5] becomes 216.
  memcpy(values0, first, sizeof first);
  window.left = window.top = window.right = window.bottom = QV_UNSET;
  values40[0] = values40[1] = values40[2] = 0;
  values40[3] = 4;
  position56 = position60 = QV_UNSET;
}

void DesktopOptions::SetDefaults() {
  NumCFWin = Maximized = MsgWin = ScdWin = 0;
  ReopenWin = SaveHist = 1;
  AskQuit = 0;
  ReopenChnl = FileTree = 1;
}

void FindOptions::SetDefaults() {
  caseSensitive = wholeWords = backward = selection = 0;
  entireScope = 1;
  method = Quiet;
}

void UndressOptions::SetDefaults() {
  memset(this, 0, sizeof *this);
  comments = 1;
  charsAtFirst = 1;
}

unsigned UndressOptions::Load(unsigned index) {
  // The defaults must come before the read: a short record overwrites only the leading bytes, and
  // the fields behind them keep what is set here.
  SetDefaults();
  // A value of another length than the whole record is an older one: only
  // its first bytes count.
  unsigned size = Has(index) >= sizeof *this ? sizeof *this : OlderSize;
  return Desk().Read(GUID_QV_UNDRESS_OPTIONS, index, this, size);
}

void CaseOptions::SetDefaults() {
  commands = 1;
  comments = quoted = selection = 0;
}

void FrameBarOptions::SetDefaults() {
  for (LONG& option : options) option = 1;
}

unsigned FrameBarOptions::Load(unsigned index) {
  unsigned got = Read(index);
  // Here the defaults are a fallback, filled in only when the read returned nothing.
  if (!got) SetDefaults();
  return got;
}

UserButton::UserButton(LONG hotKey, const char* command, LONG buttonNumber, const BITMAP& bitmap) {
  memset(this, 0, sizeof *this);
  HotKey = hotKey;
  number = buttonNumber;
  // Copies the BITMAP structure only; its bmBits pointer still refers to the caller's pixels.
  BitMap = bitmap;
  if (command) {
    // The copy stops one byte short, and the zeroed last byte ends the text even when the command
    // is too long.
    strncpy(Command, command, sizeof Command - 1);
  }
}

void PrintOptions::SetDefaults() {
  memset(this, 0, sizeof *this);
  Default = 1;
  FormFeed = 1;
  value12 = 1;
  LeftMargin = 50;
  TopMargin = 40;
  FontSize = 11;
}

unsigned LoadSchedulerOptions(SchedulerOptions& record) {
  // These fields get their defaults before the read; the window state, column widths and sort
  // column are set only when it returned nothing.
  record.AskTime = 1;
  record.AskMissed = 2;
  record.Show = 1;
  record.History = 1;
  record.Missed = 3;
  record.Time = 2;
  record.historyItems = 20;
  record.historyDays = 7;
  unsigned got = Desk().Read(GUID_QV_SCHEDULER_OPTIONS, 0, &record, sizeof record);
  if (!got) {
    // The rectangle stays as the caller had it.
    record.windowState = -1;
    memset(record.columnWidths, 0, sizeof record.columnWidths);
    record.sortColumn = 0;
  }
  return got;
}

int SaveSchedulerOptions(const SchedulerOptions& record) {
  return Desk().Save(GUID_QV_SCHEDULER_OPTIONS, 0, &record, sizeof record);
}

int IsNewShell() {
  OSVERSIONINFOA version;
  // GetVersionExA fails unless the structure size is filled in first.
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version)) return 0;
  // Major version 4 gives 1 and 3 gives 0; a failed query also counts as 0.
  return version.dwMajorVersion > 3 ? 1 : 0;
}

unsigned GetCustomColors(COLORREF* colours) {
  // The caller's array must hold 16 colours, the number the Windows colour dialog uses for its
  // custom colours.
  return Desk().Read(GUID_QV_CUSTOM_COLOURS, 0, colours, 16 * sizeof(COLORREF));
}

int SetCustomColors(const COLORREF* colours) {
  return Desk().Save(GUID_QV_CUSTOM_COLOURS, 0, colours, 16 * sizeof(COLORREF));
}

unsigned LoadUserButton(UserButton& button, unsigned index) {
  unsigned got = Desk().Read(GUID_QV_USER_BUTTON, index, &button, sizeof button);
  // A non-empty oldCommand wins over Command. The conversion happens in the caller's record only;
  // storage keeps the old form until SaveUserButton is called.
  if (got && button.oldCommand[0]) {
    // Older releases kept the command in the short text.
    char older[sizeof button.oldCommand + 1];
    // The old field may be filled to its last byte without a terminator, so the copy has one byte
    // more to end it.
    memcpy(older, button.oldCommand, sizeof button.oldCommand);
    older[sizeof button.oldCommand] = 0;
    UserButtonSetCommand(button, older);
    memset(button.oldCommand, 0, sizeof button.oldCommand);
  }
  return got;
}

int SaveUserButton(const UserButton& button, unsigned index) {
  return Desk().Save(GUID_QV_USER_BUTTON, index, &button, sizeof button);
}

int DeleteUserButton(unsigned index) { return Desk().Delete(GUID_QV_USER_BUTTON, index); }

void UserButtonSetCommand(UserButton& button, const char* command) {
  strncpy(button.Command, command ? command : "", sizeof button.Command - 1);
  button.Command[sizeof button.Command - 1] = 0;
  // Must be cleared along with the new text: if it were saved non-empty, the next LoadUserButton
  // would put the old command back over this one.
  button.oldCommand[0] = 0;
}

unsigned BitmapImageSize(const BITMAP& bitmap) {
  return (unsigned)bitmap.bmPlanes * (unsigned)bitmap.bmWidthBytes * (unsigned)bitmap.bmHeight;
}

// Pixel bytes plus 44, plus a colour table of four bytes for each possible pixel value at low
// depths. A 16 by 16 bitmap with 4 bits and 8 bytes a row takes 128 + 44 + 64 = 236.
unsigned DibSize(const BITMAP& bitmap) {
  unsigned size = (unsigned)bitmap.bmHeight * (unsigned)bitmap.bmWidthBytes * bitmap.bmPlanes + 44;
  unsigned bits = (unsigned)bitmap.bmPlanes * bitmap.bmBitsPixel;
  // Depths of 24 and of 32 or more add no table; the upper limit also keeps the shift within the
  // width of an unsigned.
  if (bits != 24 && bits < 32) size += 4u << bits;
  return size;
}

int IsPlainDib(const BITMAPINFOHEADER* header) {
  // Size 40 is that of BITMAPINFOHEADER itself, so the longer later header versions are refused,
  // as are compressed images and null.
  return header && header->biSize == 40 && header->biPlanes == 1 && header->biCompression == BI_RGB;
}

unsigned LoadButtonBitmap(unsigned index, void* buffer, unsigned size) {
  return Desk().Read(GUID_QV_BUTTON_IMAGE, index, buffer, size);
}

int SaveButtonBitmap(unsigned index, const void* data, unsigned size) {
  return Desk().Save(GUID_QV_BUTTON_IMAGE, index, data, size);
}

unsigned GetLastOutputLog(unsigned channel, char* path) {
  // The path buffer must hold MAX_PATH characters, as no size is passed in.
  return Desk().GetText(GUID_QV_LAST_OUTPUT_LOG, channel, path, MAX_PATH);
}

unsigned GetLastInputLog(unsigned channel, char* path) {
  return Desk().GetText(GUID_QV_LAST_INPUT_LOG, channel, path, MAX_PATH);
}

int SetLastOutputLog(unsigned channel, const char* path) {
  return Desk().SetText(GUID_QV_LAST_OUTPUT_LOG, channel, path);
}

int SetLastInputLog(unsigned channel, const char* path) { return Desk().SetText(GUID_QV_LAST_INPUT_LOG, channel, path); }

int GetPrinterName(char* buffer, unsigned size) {
  // Reduces the result to 1 or 0, unlike GetPrinterDeviceName, which passes it on as it is.
  return Sys().GetText(GUID_QV_PRINTER_NAME, 0, buffer, size) ? 1 : 0;
}

int SetPrinterName(const char* name) { return Sys().SetText(GUID_QV_PRINTER_NAME, 0, name); }

unsigned GetPrinterDeviceName(char* buffer, unsigned size) {
  return Sys().GetText(GUID_QV_PRINTER_DEVICE, 0, buffer, size);
}

int SetPrinterDeviceName(const char* name) { return Sys().SetText(GUID_QV_PRINTER_DEVICE, 0, name); }

unsigned GetPrinterSetup(void* buffer, unsigned size) { return Sys().Get(GUID_QV_PRINTER_SETUP, 0, buffer, size); }

int SetPrinterSetup(const void* data, unsigned size) { return Sys().Set(GUID_QV_PRINTER_SETUP, 0, data, size); }

// The buffer must hold QV_DIR_SETTING_SIZE characters. The result is the length after environment
// variables are expanded, so it can differ from that of the stored text.
unsigned GetDirSetting(char* out, unsigned kind) {
  unsigned got = Sys().GetText(GUID_QV_DIR_SETTING, kind, out, QV_DIR_SETTING_SIZE);
  if (!out[0]) return got;
  // An expansion that does not fit leaves the text as stored.
  ExpandEnvInPlace(out);
  return (unsigned)strlen(out);
}

int SetDirSetting(const char* text, unsigned kind) { return Sys().SetText(GUID_QV_DIR_SETTING, kind, text); }

unsigned GetFileFilter(void* out, unsigned kind) { return Sys().Get(GUID_QV_FILE_FILTER, kind, out, 0); }

int SetFileFilter(const void* data, unsigned kind, unsigned size) {
  return Sys().Set(GUID_QV_FILE_FILTER, kind, data, size);
}

int QueryChannelDirectory(char* out, unsigned size) {
  if (!out || !size) return 0;
  out[0] = 0;
  unsigned length = size;
  // The naming is loaded before the directory is asked for; if either fails, the result is 0 and
  // nothing is logged.
  if (!Nc.LoadNaming() || !Nc.GetChannelDirectory(out, &length)) return 0;
  TPxTrace::instance().Log(QV_TRACE_INFO, "Qv: Using channel directory: %s", out);
  return 1;
}

namespace {
const GUID& PhoneListGuid(int which) {
  switch (which) {
    case PhoneNumbers: return GUID_QV_PHONE_NUMBERS;
    case PhoneMacrosA: return GUID_QV_PHONE_MACROS_A;
    case PhoneMacrosB: return GUID_QV_PHONE_MACROS_B;
    // Any value other than the three above selects the phone commands.
    default: return GUID_QV_PHONE_COMMANDS;
  }
}
}  // namespace

unsigned PhoneRecordSize(TPropList* list, int which, unsigned index) {
  // A null buffer with size 0 asks only for the stored size, so a caller can allocate before
  // GetPhoneRecord.
  return list ? list->Get(&PhoneListGuid(which), index, nullptr, 0) : 0;
}

unsigned GetPhoneRecord(TPropList* list, int which, unsigned index, void* out, unsigned size) {
  if (!list || !out || !size) return 0;
  return list->Get(&PhoneListGuid(which), index, out, size);
}

int SetPhoneRecord(TPropList* list, int which, unsigned index, const void* data, unsigned size) {
  return TPropPlace::List(list).Set(PhoneListGuid(which), index, data, size);
}

std::string GetPhoneAreaCode(TPropList* list) {
  if (!list) return "";
  unsigned size = list->Get(&GUID_QV_PHONE_AREA_CODE, 0, nullptr, 0);
  // An area code over 20 bytes is dropped, not shortened. At exactly 20 the terminator goes into
  // text[20], the last element.
  if (size < 1 || size > 20) return "";
  char text[21] = "";
  list->Get(&GUID_QV_PHONE_AREA_CODE, 0, text, size);
  text[size] = 0;
  return text;
}

int SavePhoneAreaCode(TPropList* list, const char* text) {
  // Null is stored as an empty text.
  return TPropPlace::List(list).SetText(GUID_QV_PHONE_AREA_CODE, 0, text ? text : "");
}
