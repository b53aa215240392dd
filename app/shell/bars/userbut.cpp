// User-button records, their pictures and the texts derived from them.
#include "userbut.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "propaccess.h"
#include "toolbuts.h"

namespace {

// Loads, saves, counts and removes numbered user-button records with their pictures, and derives a
// button's type, prompt, name and enabled state from its command. Records count from 0 without
// gaps, which counting and removal rely on. Hot keys are found through an index in memory, so
// BuildUserButtonIndex has to run before a lookup can succeed. For entering a hot key, PressHotKey
// judges a key press against the codes in use, and TKeyEdit turns the outcome into text, a beep or
// ordinary editing.
void EndText(char* field, size_t size) { field[size - 1] = 0; }

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// A palette has 2^bits entries of 4 bytes, so 4 bits per pixel need 4 << 4 = 64 bytes. Deeper
// formats have no palette here.
unsigned PaletteBytes(unsigned bits) { return bits <= 8 ? 4u << bits : 0; }

}  // namespace

bool LoadUserButtonRecord(int n, UserButtonRecord& record) {
  record = UserButton();
  // A stored entry of any other size is refused before it is read. The record has been reset by
  // then, so a caller sees defaults after this failure.
  if (n < 0 || TPropPlace::Desktop().Has(GUID_QV_USER_BUTTON, (unsigned)n) != sizeof record) return false;
  // The older field may fill its 64 bytes: LoadUserButton copies it bounded.
  if (LoadUserButton(record, (unsigned)n) != sizeof record) return false;
  // Stored text may lack its ending zero, and later code treats these fields as C strings.
  EndText(record.name, sizeof record.name);
  EndText(record.Command, sizeof record.Command);
  return true;
}

int SaveUserButtonRecord(int n, const UserButtonRecord& record) {
  // Works on a copy so that the caller's record keeps its older command field and bitmap pointer.
  // The pointer is cleared because an address means nothing once stored.
  UserButtonRecord copy = record;
  memset(copy.oldCommand, 0, sizeof copy.oldCommand);
  EndText(copy.name, sizeof copy.name);
  EndText(copy.Command, sizeof copy.Command);
  copy.BitMap.bmBits = nullptr;
  return SaveUserButton(copy, (unsigned)n);
}

int DeleteUserButtonRecord(int n) {
  TPropPlace::Desktop().Delete(GUID_QV_BUTTON_IMAGE, (unsigned)n);
  return DeleteUserButton((unsigned)n);
}

// Stops at the first missing number, so a record behind a gap would not be counted.
int UserButtonCount() {
  int n = 0;
  while (n < QV_MAX_USER_BUTTONS && TPropPlace::Desktop().Has(GUID_QV_USER_BUTTON, (unsigned)n)) ++n;
  return n;
}

namespace {
// A snapshot: saving, deleting or renumbering records does not change it until
// BuildUserButtonIndex runs again.
std::vector<UserButtonHotKey> HotKeyIndex;
}  // namespace

void BuildUserButtonIndex() {
  HotKeyIndex.clear();
  for (int n = 0, count = UserButtonCount(); n < count; ++n) {
    UserButtonRecord record;
    if (LoadUserButtonRecord(n, record) && record.HotKey) HotKeyIndex.push_back({(DWORD)record.HotKey, n});
  }
}

const std::vector<UserButtonHotKey>& UserButtonIndex() { return HotKeyIndex; }

int FindUserButtonByHotKey(DWORD code) {
  for (const UserButtonHotKey& key : HotKeyIndex)
    if (key.code == code) return key.button;
  return -1;
}

// Returns 0 for a format that is not accepted, which callers take as a refusal. DIB rows are
// padded to 4 bytes: 20 pixels at 4 bits are 80 bits, and (80 + 31) / 32 * 4 gives 12 bytes.
unsigned UserPictureDibSize(const BITMAP& h) {
  if (h.bmWidth != QV_PICTURE_WIDTH || h.bmHeight != QV_PICTURE_HEIGHT || h.bmPlanes != 1) return 0;
  unsigned bits = h.bmBitsPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
  unsigned row = ((unsigned)h.bmWidth * bits + 31) / 32 * 4;
  return (unsigned)sizeof(BITMAPINFOHEADER) + PaletteBytes(bits) + row * (unsigned)h.bmHeight;
}

HBITMAP LoadUserButtonPicture(int n, const UserButtonRecord& record) {
  const BITMAP& h = record.BitMap;
  // The header says how much is read: check it against the one picture size
  // there is before anything is allocated or copied.
  unsigned dib = UserPictureDibSize(h);
  // The smallest row of device bits, padded to 2 bytes: 80 bits give (80 + 15) / 16 * 2 = 10. The
  // stored row width may exceed this by up to 4 bytes.
  unsigned least = ((unsigned)h.bmWidth * h.bmBitsPixel + 15) / 16 * 2;
  if (!HasPicture(record) || !dib || (unsigned)h.bmWidthBytes < least || (unsigned)h.bmWidthBytes > least + 4)
    return nullptr;
  unsigned size = DibSize(h);
  // Large enough for either layout and zeroed, so the header and row accesses below stay inside
  // the buffer even when less was loaded.
  std::vector<BYTE> bytes(std::max(size, dib), 0);
  unsigned got = LoadButtonBitmap((unsigned)n, bytes.data(), size);
  if (got < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER* info = (BITMAPINFOHEADER*)bytes.data();
  if (IsPlainDib(info)) {
    // The DIB's own header must agree with the record, since the buffer was sized from the record.
    // A negative height is accepted because it only marks rows stored from the top down.
    if (got < dib || info->biWidth != h.bmWidth || (info->biHeight != h.bmHeight && info->biHeight != -h.bmHeight) ||
        info->biBitCount != h.bmBitsPixel)
      return nullptr;
    // Zero means the full palette for the bit depth, which matches the offset at which the pixels
    // are taken.
    info->biClrUsed = 0;
    HDC screen = GetDC(nullptr);
    HBITMAP picture = CreateDIBitmap(screen, info, CBM_INIT, bytes.data() + sizeof *info + PaletteBytes(h.bmBitsPixel),
                                     (BITMAPINFO*)info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return picture;
  }
  // Older data: the device bits of the header's format.
  if ((unsigned)h.bmWidthBytes * (unsigned)h.bmHeight > got) return nullptr;
  std::vector<BYTE> rows(least * (unsigned)h.bmHeight);
  // Drops the extra padding of each stored row, because CreateBitmap expects rows padded to
  // exactly 2 bytes.
  for (LONG y = 0; y < h.bmHeight; ++y) memcpy(&rows[y * least], &bytes[y * h.bmWidthBytes], least);
  return CreateBitmap(h.bmWidth, h.bmHeight, 1, h.bmBitsPixel, rows.data());
}

// Stores the picture as a DIB and describes it in the record. Only the record in memory is
// changed, so the caller must save it as well. A null, unsuitable or unreadable picture deletes
// the stored one, clears the record's bitmap header and returns 0.
int SaveUserButtonPicture(int n, UserButtonRecord& record, HBITMAP picture) {
  BITMAP bm = {};
  std::vector<BYTE> bytes;
  if (picture && GetObjectA(picture, sizeof bm, &bm)) {
    // Depths below 16 are rounded up to one that has a DIB palette: 1, 4 or 8 bits.
    WORD bits = bm.bmBitsPixel < 16 ? (bm.bmBitsPixel <= 1 ? 1 : bm.bmBitsPixel <= 4 ? 4 : 8) : bm.bmBitsPixel;
    BITMAP h = {0, bm.bmWidth, bm.bmHeight, bm.bmWidthBytes, 1, bits, nullptr};
    unsigned dib = UserPictureDibSize(h);
    if (dib) {
      bytes.assign(std::max(dib, DibSize(h)), 0);
      BITMAPINFOHEADER* info = (BITMAPINFOHEADER*)bytes.data();
      info->biSize = sizeof *info;
      info->biWidth = bm.bmWidth;
      info->biHeight = bm.bmHeight;
      info->biPlanes = 1;
      info->biBitCount = bits;
      info->biCompression = BI_RGB;
      HDC screen = GetDC(nullptr);
      int lines = GetDIBits(screen, picture, 0, bm.bmHeight, bytes.data() + sizeof *info + PaletteBytes(bits),
                            (BITMAPINFO*)info, DIB_RGB_COLORS);
      ReleaseDC(nullptr, screen);
      info->biClrUsed = 0;
      // The header enters the record only when every row was read; otherwise the emptied buffer
      // leads to the deletion below.
      if (lines == bm.bmHeight) record.BitMap = h;
      else bytes.clear();
    }
  }
  if (bytes.empty()) {
    memset(&record.BitMap, 0, sizeof record.BitMap);
    record.BitMap.bmType = 1;
    TPropPlace::Desktop().Delete(GUID_QV_BUTTON_IMAGE, (unsigned)n);
    return 0;
  }
  return SaveButtonBitmap((unsigned)n, bytes.data(), (unsigned)bytes.size());
}

// The prefixes are compared with case, and null, empty or unmarked text counts as UserMml.
UserButtonType UserButtonTypeOf(const char* command) {
  if (!command) return UserMml;
  if (StartsWith(command, "http://") || StartsWith(command, "https://")) return UserWeb;
  switch (command[0]) {
    case '%': return UserMacro;
    case '&': return UserProgram;
    case '@': return UserScript;
  }
  return UserMml;
}

std::string UserButtonPrompt(const UserButtonRecord& record) {
  std::string prompt;
  switch (UserButtonTypeOf(record.Command)) {
    case UserWeb: prompt = std::string("Connect to  \"") + record.Command + "\""; break;
    case UserMacro: prompt = std::string("Run macro  \"") + record.name + "\""; break;
    case UserProgram: prompt = std::string("Run program  \"") + record.name + "\""; break;
    default: prompt = std::string("Send command  \"") + record.Command + "\""; break;
  }
  if (record.HotKey) prompt += std::string("  (") + FKeyText((DWORD)record.HotKey, nullptr) + ")";
  // 127 characters and the ending zero fill the 128-byte prompt field of the button.
  if (prompt.size() > 127) prompt.resize(127);
  return prompt;
}

// Macros, web addresses and programs need only bit 0 of the flags; commands for a channel need
// bits 0 and 1. With flags of 1 a macro button is enabled and a channel command is not.
bool UserButtonEnabled(const char* command, unsigned flags) {
  switch (UserButtonTypeOf(command)) {
    case UserMacro:
    case UserWeb:
    case UserProgram: return (flags & 1) != 0;
    default: return (flags & 3) == 3;
  }
}

std::string UserButtonMacroFile(const std::string& command) {
  std::string file = command.size() > 1 ? command.substr(1) : "";
  // Takes the text between the quotes: for "a b.mrc" x the closing quote is at 8, so 7 characters
  // from position 1 remain. Without a closing quote the length becomes huge and substr stops at
  // the end of the text.
  if (file.size() >= 2 && file[0] == '"') file = file.substr(1, file.find('"', 1) - 1);
  return file;
}

// Makes a name of at most 31 characters. A program is reduced to its bare file name:
// &"C:\Tools\EDIT.EXE" /x loses its mark and quotes, then the folders, then everything from the
// first dot, and EDIT becomes Edit.
std::string DeriveUserButtonName(const std::string& action, const std::string& macroTitle) {
  switch (UserButtonTypeOf(action.c_str())) {
    case UserMacro: return macroTitle.empty() ? "Macro" : macroTitle.substr(0, 31);
    case UserWeb: {
      size_t slashes = action.find("//");
      std::string rest = slashes == std::string::npos ? action : action.substr(slashes + 2);
      return rest.substr(0, 31);
    }
    case UserProgram: {
      std::string program = action.substr(1);
      if (!program.empty() && program[0] == '"') {
        size_t end = program.find('"', 1);
        program = program.substr(1, end == std::string::npos ? std::string::npos : end - 1);
      } else {
        program = program.substr(0, program.find(' '));
      }
      size_t slash = program.find_last_of('\\');
      if (slash != std::string::npos) program = program.substr(slash + 1);
      program = program.substr(0, program.find_first_of(".\""));
      if (program.size() > 31) program.resize(31);
      for (size_t i = 0; i < program.size(); ++i)
        program[i] = i ? (char)tolower((unsigned char)program[i]) : (char)toupper((unsigned char)program[i]);
      return program;
    }
    default: {
      std::string text = action.substr(0, action.find(':'));
      // 26 characters and the 5 of "Send " make up the limit of 31.
      if (text.size() > 26) text.resize(26);
      return "Send " + text;
    }
  }
}

bool PictureHasBlack(HBITMAP picture) {
  BITMAP bm = {};
  if (!picture || !GetObjectA(picture, sizeof bm, &bm)) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = -bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels((size_t)bm.bmWidth * bm.bmHeight);
  HDC screen = GetDC(nullptr);
  int lines = GetDIBits(screen, picture, 0, bm.bmHeight, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (lines != bm.bmHeight) return false;
  // The top byte of a 32-bit pixel carries no colour, so it is masked off before the test for
  // black.
  for (DWORD p : pixels)
    if ((p & 0xFFFFFF) == 0) return true;
  return false;
}

// Closes the gap by moving each later record and picture down one place. With four records,
// removing 1 copies 2 to 1 and 3 to 2, then deletes 3. Going upwards matters: each place is
// overwritten only after its content has been moved or is the one to be removed.
bool RemoveUserButtonRecord(int n) {
  int count = UserButtonCount();
  if (n < 0 || n >= count) return false;
  for (int k = n + 1; k < count; ++k) {
    UserButtonRecord record;
    if (!LoadUserButtonRecord(k, record)) break;
    SaveUserButtonRecord(k - 1, record);
    unsigned size = TPropPlace::Desktop().Has(GUID_QV_BUTTON_IMAGE, (unsigned)k);
    if (HasPicture(record) && size) {
      std::vector<BYTE> bytes(size);
      TPropPlace::Desktop().Read(GUID_QV_BUTTON_IMAGE, (unsigned)k, bytes.data(), size);
      SaveButtonBitmap((unsigned)(k - 1), bytes.data(), size);
    } else {
      // A record without a picture must also clear the place it moves to, or it would inherit the
      // picture of the button that was there.
      TPropPlace::Desktop().Delete(GUID_QV_BUTTON_IMAGE, (unsigned)(k - 1));
    }
  }
  DeleteUserButtonRecord(count - 1);
  return true;
}

void THotKeySet::Clear() { memset(used, 0, sizeof used); }

// Marks plain F1 to F12 and a fixed list of combinations as taken, so that no button can claim
// them; 0x24, for example, is Ctrl+F4.
void THotKeySet::Reserve() {
  static const DWORD kReserved[] = {0x21, 0x24, 0x26, 0x11, 0x12, 0x16, 0x18, 0x28, 0x19, 0x1A, 0x31, 0x35};
  for (DWORD code = 1; code <= 12; ++code) Take(code);
  for (DWORD code : kReserved) Take(code);
}

// Decides what a key press does to one button's code and keeps the set in step with it. The code
// and the set change only when a key is cleared or taken; the other outcomes leave both alone.
HotKeyOutcome PressHotKey(THotKeySet& keys, DWORD& code, UINT virtualKey, int shift, int ctrl, int alt) {
  if (virtualKey == VK_BACK || virtualKey == VK_DELETE) {
    keys.Release(code);
    code = 0;
    return HotKeyCleared;
  }
  // Alt with another key is passed on rather than given to the edit field.
  if (virtualKey < VK_F1 || virtualKey > VK_F12) return alt ? HotKeyPass : HotKeyToEdit;
  DWORD pressed = MakeFKeyCode(virtualKey, shift, ctrl, alt);
  if (!pressed) return HotKeyBeepSwallow;
  // Tested before InUse, because the button's own code is in the set and would otherwise be
  // reported as a clash.
  if (pressed == code) return HotKeySame;
  if (pressed == 0x34) return HotKeyPass;  // Alt+F4 closes the dialog as usual
  // F10 is swallowed because Windows would otherwise use it to activate the menu.
  if (keys.InUse(pressed)) return virtualKey == VK_F10 ? HotKeyBeepSwallow : HotKeyBeepPass;
  keys.Release(code);
  keys.Take(pressed);
  code = pressed;
  return HotKeyTaken;
}

// The set is shared and not owned, so it must outlive this field.
TKeyEdit::TKeyEdit(TWin* parent, int id, THotKeySet* keysInUse)
    : TEdit(parent, id, WS_BORDER | ES_AUTOHSCROLL), keys(keysInUse) {
  keys->Reserve();
}

// Does not touch the set of used codes. Without a window only the code is stored.
void TKeyEdit::SetCode(DWORD value) {
  code = value;
  char text[32];
  if (hWnd) SetWindowTextA(hWnd, FKeyText(code, text));
}

int TKeyEdit::Key(TMsg& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return TEdit::Key(msg);
  // Bit 29 of lParam is set while Alt is held down.
  int alt = (msg.lParam >> 29) & 1;
  int shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (PressHotKey(*keys, code, (UINT)msg.wParam, shift, ctrl, alt)) {
    case HotKeyToEdit: return TEdit::Key(msg);
    case HotKeyPass: return 0;
    case HotKeyBeepPass: MessageBeep(MB_OK); return 0;
    case HotKeyBeepSwallow: MessageBeep(MB_OK); return 1;
    case HotKeySame: return 1;
    case HotKeyTaken: {
      // PressHotKey has already changed code through its reference; this call brings the shown
      // text up to date.
      SetCode(code);
      SendMessageA(hWnd, EM_SETSEL, 0, -1);
      return 1;
    }
    case HotKeyCleared: SetWindowTextA(hWnd, ""); return 1;
  }
  return 0;
}

// Alt combinations and F10 arrive as WM_SYSKEYDOWN, so they are sent to Key to be judged like
// other keys.
int TKeyEdit::Other(TMsg& msg) {
  if (msg.message == WM_SYSKEYDOWN) return Key(msg);
  return TEdit::Other(msg);
}
