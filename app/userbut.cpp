// User-button records, their pictures and the texts derived from them.
#include "userbut.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "propaccess.h"
#include "toolbuts.h"

namespace {

// A stored field may be filled to its last byte; the zero put there makes it a proper string for
// the strcpy and the comparisons that follow.
void EndText(char* field, size_t size) { field[size - 1] = 0; }

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// The colour table has four bytes for each of the 2^bits colours: 8 for 1 bit, 64 for 4 bits, 1024
// for 8 bits. Deeper pictures have none.
unsigned PaletteBytes(unsigned bits) { return bits <= 8 ? 4u << bits : 0; }

}  // namespace

// A negative n leaves the record untouched; any later failure leaves it zeroed or partly read, so
// use it only when the result is true.
bool LoadUserButtonRecord(int n, UserButtonRecord& record) {
  if (n < 0) return false;
  memset(&record, 0, sizeof record);
  if (TPropPlace::Desktop().Has(GUID_QV_USER_BUTTON, (unsigned)n) != sizeof record) return false;
  if (TPropPlace::Desktop().Read(GUID_QV_USER_BUTTON, (unsigned)n, &record, sizeof record) != sizeof record)
    return false;
  EndText(record.oldCommand, sizeof record.oldCommand);
  EndText(record.name, sizeof record.name);
  EndText(record.command, sizeof record.command);
  // A filled older field wins over whatever the command holds. It has at most 63 characters after
  // EndText, so it fits the 256 bytes.
  if (record.oldCommand[0]) {
    strcpy(record.command, record.oldCommand);
    memset(record.oldCommand, 0, sizeof record.oldCommand);
  }
  return true;
}

// Works on a copy, so the caller's record stays as it is. The older command is always stored
// empty; otherwise the next load would put it over the new command.
int SaveUserButtonRecord(int n, const UserButtonRecord& record) {
  UserButtonRecord copy = record;
  memset(copy.oldCommand, 0, sizeof copy.oldCommand);
  EndText(copy.name, sizeof copy.name);
  EndText(copy.command, sizeof copy.command);
  return TPropPlace::Desktop().Save(GUID_QV_USER_BUTTON, (unsigned)n, &copy, sizeof copy);
}

// The result speaks only for the button record, not for its picture. Later records keep their
// numbers, so after a deletion in the middle UserButtonCount stops at the gap.
int DeleteUserButtonRecord(int n) {
  TPropPlace::Desktop().Delete(GUID_QV_BUTTON_IMAGE, (unsigned)n);
  return TPropPlace::Desktop().Delete(GUID_QV_USER_BUTTON, (unsigned)n);
}

// Counts up to the first missing number, so the records must lie without gaps from 0. A record of
// the wrong size is counted here although LoadUserButtonRecord refuses it.
int UserButtonCount() {
  int n = 0;
  while (n < QV_MAX_USER_BUTTONS && TPropPlace::Desktop().Has(GUID_QV_USER_BUTTON, (unsigned)n)) ++n;
  return n;
}

// Header, colour table and rows, each row filled up to a multiple of four bytes. A 20 x 18 picture
// with 4 bits has rows of 12 bytes and needs 40 + 64 + 216 = 320. The result 0 means a format that
// cannot be stored.
unsigned UserPictureSize(const UserPictureHeader& h) {
  if (h.width <= 0 || h.height <= 0 || h.planes != 1) return 0;
  unsigned bits = h.bitsPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
  unsigned row = ((unsigned)h.width * bits + 31) / 32 * 4;
  return (unsigned)sizeof(BITMAPINFOHEADER) + PaletteBytes(bits) + row * (unsigned)h.height;
}

// Two stored forms are understood: a device-independent bitmap with its own header, and plain
// device bits described only by the record. The caller owns the bitmap and deletes it.
HBITMAP LoadUserButtonPicture(int n, const UserButtonRecord& record) {
  const UserPictureHeader& h = record.picture;
  // The header decides how much is read: check it against the one picture
  // size there is before anything is allocated or copied.
  if (!record.HasPicture() || h.width != QV_PICTURE_WIDTH || h.height != QV_PICTURE_HEIGHT) return nullptr;
  unsigned size = UserPictureSize(h);
  if (!size) return nullptr;
  unsigned stored = TPropPlace::Desktop().Has(GUID_QV_BUTTON_IMAGE, (unsigned)n);
  // The first 40 bytes are read as a bitmap header below, so at least that many must be stored,
  // whichever form they turn out to have.
  if (stored < std::min<unsigned>(size, sizeof(BITMAPINFOHEADER))) return nullptr;
  std::vector<BYTE> bytes(std::max(size, stored));
  if (TPropPlace::Desktop().Read(GUID_QV_BUTTON_IMAGE, (unsigned)n, bytes.data(), stored) != stored) return nullptr;
  BITMAPINFOHEADER* info = (BITMAPINFOHEADER*)bytes.data();
  HBITMAP picture = nullptr;
  if (info->biSize == sizeof(BITMAPINFOHEADER) && info->biPlanes == 1 && info->biCompression == BI_RGB) {
    // Once the data shows a bitmap header, it must agree with the record; it is not tried as
    // device bits instead. A negative height is accepted because it only means that the rows run
    // from top to bottom.
    if (stored < size || info->biWidth != h.width || (info->biHeight != h.height && info->biHeight != -h.height) ||
        info->biBitCount != h.bitsPixel)
      return nullptr;
    // Zero stands for the full colour table, which is what PaletteBytes assumes when it finds the
    // start of the pixels.
    info->biClrUsed = 0;
    HDC screen = GetDC(nullptr);
    picture = CreateDIBitmap(screen, info, CBM_INIT, bytes.data() + sizeof *info + PaletteBytes(h.bitsPixel),
                             (BITMAPINFO*)info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
  } else {
    // Older data: the device bits of the header's format.
    unsigned least = ((unsigned)h.width * h.bitsPixel + 15) / 16 * 2;
    // CreateBitmap takes rows of whole 16-bit words, 10 bytes for 20 pixels with 4 bits. Stored
    // rows may be wider, here up to 40 bytes, but all of them must lie within the stored data. A
    // negative width turns into a huge unsigned number and is refused too.
    if ((unsigned)h.widthBytes < least || (unsigned)h.widthBytes > 4 * least ||
        (unsigned)h.widthBytes * (unsigned)h.height > stored)
      return nullptr;
    std::vector<BYTE> rows(least * (unsigned)h.height);
    // Copies only the used part of each row and so drops the extra bytes of wider stored rows.
    for (LONG y = 0; y < h.height; ++y) memcpy(&rows[y * least], &bytes[y * h.widthBytes], least);
    picture = CreateBitmap(h.width, h.height, h.planes, h.bitsPixel, rows.data());
  }
  return picture;
}

// Changes only the caller's record in memory; SaveUserButtonRecord has to follow for the new
// header to be stored. The result 0 means that no picture was saved.
int SaveUserButtonPicture(int n, UserButtonRecord& record, HBITMAP picture) {
  BITMAP bm = {};
  std::vector<BYTE> bytes;
  if (picture && GetObjectA(picture, sizeof bm, &bm)) {
    // Odd depths are rounded up to the next palette format, 2 bits to 4 for example; from 16 bits
    // on the depth stays, and one that UserPictureSize does not know ends as no picture.
    WORD bits = bm.bmBitsPixel < 16 ? (bm.bmBitsPixel <= 1 ? 1 : bm.bmBitsPixel <= 4 ? 4 : 8) : bm.bmBitsPixel;
    UserPictureHeader h = {0, bm.bmWidth, bm.bmHeight, bm.bmWidthBytes, 1, bits, 0};
    unsigned size = UserPictureSize(h);
    if (size) {
      bytes.assign(size, 0);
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
      // The record gets its header only when every row was read, so it cannot describe half a
      // picture.
      if (lines == bm.bmHeight) {
        // This is the row width of the device bitmap, not of the rows stored; loading uses it only
        // for the older form.
        h.widthBytes = bm.bmWidthBytes;
        record.picture = h;
      } else {
        bytes.clear();
      }
    }
  }
  // No picture, an unknown format and unreadable pixels all end here, with a header and a picture
  // record that agree that there is none.
  if (bytes.empty()) {
    memset(&record.picture, 0, sizeof record.picture);
    record.picture.type = 1;
    TPropPlace::Desktop().Delete(GUID_QV_BUTTON_IMAGE, (unsigned)n);
    return 0;
  }
  return TPropPlace::Desktop().Save(GUID_QV_BUTTON_IMAGE, (unsigned)n, bytes.data(), (unsigned)bytes.size());
}

// Null, an empty text and anything without a known beginning count as UserMml.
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

// Scripts share the default text with MML commands. The cut comes last and can take the hot key
// with it: a command of 111 characters already fills all 127.
std::string UserButtonPrompt(const UserButtonRecord& record) {
  std::string prompt;
  switch (UserButtonTypeOf(record.command)) {
    case UserWeb: prompt = std::string("Connect to  \"") + record.command + "\""; break;
    case UserMacro: prompt = std::string("Run macro  \"") + record.name + "\""; break;
    case UserProgram: prompt = std::string("Run program  \"") + record.name + "\""; break;
    default: prompt = std::string("Send command  \"") + record.command + "\""; break;
  }
  if (record.hotKey) prompt += std::string("  (") + FKeyText((DWORD)record.hotKey, nullptr) + ")";
  if (prompt.size() > 127) prompt.resize(127);
  return prompt;
}

// Macros, web pages and programs need only bit 0, while MML commands and scripts need a channel as
// well: with flags 1 a macro is enabled and "EXA;" is not.
bool UserButtonEnabled(const char* command, unsigned flags) {
  switch (UserButtonTypeOf(command)) {
    case UserMacro:
    case UserWeb:
    case UserProgram: return (flags & 1) != 0;
    default: return (flags & 3) == 3;
  }
}

// Each branch keeps to 31 characters, what the record's name field holds besides its final zero.
std::string DeriveUserButtonName(const std::string& action, const std::string& macroTitle) {
  switch (UserButtonTypeOf(action.c_str())) {
    case UserMacro: return macroTitle.empty() ? "Macro" : macroTitle.substr(0, 31);
    case UserWeb: {
      size_t slashes = action.find("//");
      std::string rest = slashes == std::string::npos ? action : action.substr(slashes + 2);
      return rest.substr(0, 31);
    }
    // Takes the program without arguments, folder and extension: &"C:\Tools\MY PROG.EXE" /x
    // becomes "My prog". Without quotes the program ends at the first blank, and with an unclosed
    // quote the whole rest is taken.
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
      // The first dot ends the name, not the last: "a.b.exe" gives "a".
      program = program.substr(0, program.find_first_of(".\""));
      if (program.size() > 31) program.resize(31);
      for (size_t i = 0; i < program.size(); ++i)
        program[i] = i ? (char)tolower((unsigned char)program[i]) : (char)toupper((unsigned char)program[i]);
      return program;
    }
    default: {
      // Only the part before the colon is used, so "EXDIP:A=1;" gives "Send EXDIP"; 26 characters
      // and the five of "Send " make 31.
      std::string text = action.substr(0, action.find(':'));
      if (text.size() > 26) text.resize(26);
      return "Send " + text;
    }
  }
}

// The pixels are read as 32 bits whatever the picture's own depth, so one comparison serves all
// formats. False also stands for no picture or unreadable pixels.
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
  // The top byte of a 32-bit pixel is no colour and is masked out before the comparison.
  for (DWORD p : pixels)
    if ((p & 0xFFFFFF) == 0) return true;
  return false;
}
