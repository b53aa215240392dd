// The transfer helpers: description files, names and layouts.
#include "odtransfer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <algorithm>

#include "classes.h"
#include "odmglue.h"

namespace {

// Holds the rules the copies rely on: how names and description paths are formed, how a binary
// file is cut into blocks, how much of a last block is used, and how a hexadecimal load module
// becomes bytes. The description writer and reader are a pair and must agree on the "KEY=value"
// lines. The functions share no state and each works only from its arguments, but the description
// pair also touches the disk. Malformed input is reported by an exception that names the file.
std::string Extension(const std::string& path) {
  size_t dot = path.rfind('.'), slash = path.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes blanks anywhere in the text, not only at the ends; tabs stay.
std::string WithoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// Returns -1 for a character that is no hexadecimal digit; DecodeElm uses that to pass over such
// pairs.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = (char)toupper((unsigned char)c);
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace

std::string OdDescriptionPath(const std::string& pcCopy) {
  std::string base = pcCopy;
  while (!Extension(base).empty()) base.erase(base.rfind('.'));
  // The choice looks at the copy's last extension, before any was dropped: "DATA.XYZ" gives
  // "DATA.IOX" and "PROG.BIN" gives "PROG.RAVIX".
  return base + (OdUpper(Extension(pcCopy)).find(".X") != std::string::npos ? ".IOX" : ".RAVIX");
}

void WriteOdDescription(const std::string& path, const OdTransferDescription& d) {
  const OdFileAttributes& a = d.attributes;
  std::string text = "FILE_NAME=" + d.fileName + "\r\nCREATION_DATE=" + d.created + "\r\n";
  char line[200];
  snprintf(line, sizeof line,
           "BLOCK_LEN=%u\r\nFILE_SIZE=%u\r\nEXPANSION_FACTOR=%u\r\nSEQUENTIAL=%s\r\nRECORD_LENGTH=%u\r\n"
           "BLOCKING_FACTOR=%u\r\nFILE_OWNER=%u\r\nFILE_PROTECT=%u\r\nFILE_TYPE=%u\r\nLIST_HEADER_0=%u\r\n"
           "LIST_HEADER_1=%u\r\nRAW_DATA=",
           d.blockLength, d.blocks, d.expansion, d.sequential ? "TRUE" : "FALSE", a.recordLength,
           a.blockingFactor, a.owner, a.protection, a.type, a.listHeader0, a.listHeader1);
  text += line;
  // Two lower-case digits for each byte, 64 in all. The reader skips this line, so it does not
  // affect a copy back.
  for (uint8_t b : d.raw) {
    snprintf(line, sizeof line, "%.2x", b);
    text += line;
  }
  text += "\r\n";
  const std::string temp = path + ".new";
  HANDLE f = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) throw EFCreateError("Cannot create file " + path);
  DWORD written = 0;
  BOOL ok = WriteFile(f, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
  // Closed before the move, since the file was opened without sharing and could not be renamed
  // while open.
  CloseHandle(f);
  // The move is tried only after a complete write. On either failure the new file is removed and
  // an older description stays.
  if (!ok || !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temp.c_str());
    throw EWriteError("Cannot write to file: " + path);
  }
}

// Keys that do not appear leave their fields in d as the caller passed them, so a file without any
// known key still returns true. A caller has to test a field such as blockLength before it uses
// the rest.
bool ReadOdDescription(const std::string& path, OdTransferDescription& d) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[512];
  std::vector<std::string> lines;
  while (fgets(buffer, sizeof buffer, f)) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  // Closed before any value is parsed, so a throw from number leaves no open file.
  fclose(f);
  // The text after the key must be a decimal number right up to the end of the line; "512x" or an
  // empty value raises the error.
  auto number = [&](const std::string& line, const char* key, uint32_t& value) {
    std::string text = line.substr(line.find(key) + strlen(key));
    char* end = nullptr;
    unsigned long v = strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end) throw EFOpenError("Cannot open file " + path);
    value = (uint32_t)v;
  };
  OdFileAttributes& a = d.attributes;
  for (const std::string& line : lines) {
    // Takes the values of the byte-sized fields, which are parsed as 32 bits and then cut to 8.
    uint32_t v = 0;
    // The attributes are rebuilt from the decoded fields and not from the raw bytes, so an edited
    // field takes effect.
    if (line.find("RAW_DATA=") != std::string::npos) continue;
    // The value starts after the first "=", so a name that holds one itself is kept whole.
    if (line.find("FILE_NAME=") != std::string::npos) d.fileName = line.substr(line.find('=') + 1);
    else if (line.find("CREATION_DATE=") != std::string::npos) d.created = line.substr(line.find('=') + 1);
    else if (line.find("BLOCK_LEN=") != std::string::npos) number(line, "BLOCK_LEN=", d.blockLength);
    else if (line.find("FILE_SIZE=") != std::string::npos) number(line, "FILE_SIZE=", d.blocks);
    else if (line.find("EXPANSION_FACTOR=") != std::string::npos) number(line, "EXPANSION_FACTOR=", d.expansion);
    else if (line.find("SEQUENTIAL=") != std::string::npos) d.sequential = OdUpper(line).find("TRUE") != std::string::npos;
    else if (line.find("RECORD_LENGTH=") != std::string::npos) number(line, "RECORD_LENGTH=", a.recordLength);
    else if (line.find("BLOCKING_FACTOR=") != std::string::npos) number(line, "BLOCKING_FACTOR=", a.blockingFactor);
    else if (line.find("FILE_OWNER=") != std::string::npos) number(line, "FILE_OWNER=", a.owner);
    else if (line.find("FILE_PROTECT=") != std::string::npos) number(line, "FILE_PROTECT=", v), a.protection = (uint8_t)v;
    else if (line.find("FILE_TYPE=") != std::string::npos) number(line, "FILE_TYPE=", v), a.type = (uint8_t)v;
    else if (line.find("LIST_HEADER_0=") != std::string::npos) number(line, "LIST_HEADER_0=", a.listHeader0);
    else if (line.find("LIST_HEADER_1=") != std::string::npos) number(line, "LIST_HEADER_1=", a.listHeader1);
  }
  return true;
}

std::string OdDashName(const std::string& name) {
  size_t dash = name.find('-');
  if (dash == std::string::npos) return name;
  std::string before = name.substr(0, dash);
  // "LO-X1" becomes "LO", five blanks and "X1". A first part longer than 7 is not cut, and any
  // further "-" stays in the rest.
  if (before.size() < 7) before.resize(7, ' ');
  return before + name.substr(dash + 1);
}

std::string OdIntoName(const std::string& source, const std::string& destination) {
  const std::string src = OdUpper(NameOf(source)), dst = OdUpper(destination);
  const std::string folder = FolderOf(dst), name = NameOf(dst);
  // A "-" in the source's name comes first: of the destination only the folder is used, whatever
  // name follows it.
  if (src.find('-') != std::string::npos) return folder + OdDashName(src);
  size_t dash = name.find('-');
  // Next comes a "-" in the destination's name. "AB-*" with the source "X.DAT" gives "AB", five
  // blanks and "X.DAT"; a plain text after the "-" is used in place of the source's name.
  if (dash != std::string::npos) {
    std::string before = name.substr(0, dash), after = name.substr(dash + 1);
    if (before.size() < 7) before.resize(7, ' ');
    return folder + before + (!after.empty() && after.find('*') == std::string::npos ? after : src);
  }
  // A bare folder or a pattern takes the source's name; any other destination is the full target.
  if (name.empty() || dst.find('*') != std::string::npos) return folder + src;
  return dst;
}

// Rounds the size up to whole 2048-byte units and keeps it in one block up to 16384. Beyond that
// it takes the fewest blocks of at most 16384 and evens out their length. For 40000 bytes r is
// 40960 and p is 40959 / 16384 + 1 = 3; a third of r, 13653, rounds up to b = 14336, which gives
// 40959 / 14336 + 1 = 3 blocks.
OdBinLayout BinBlockLayout(uint32_t size) {
  const uint32_t r = (size + 2047) / 2048 * 2048;
  if (r <= 16384) return {r, 1};
  const uint32_t p = ((size - 1) | 2047) / 16384 + 1;
  const uint32_t b = (r / p + 2047) / 2048 * 2048;
  return {b, (r - 1) / b + 1};
}

uint32_t LastBlockBytes(const OdFileAttributes& a, uint32_t blockLength) {
  // A record length of zero has to leave here, before the division below.
  if (a.type != 0 || a.recordLength == 0) return blockLength;
  // k is the number of records at the end of the block that are not used. With records of 128, a
  // factor of 4 and a list header of 128, k is 1 and (4 - 1) * 128 = 384 bytes count. A k of 0, or
  // one as large as the factor, gives the whole block.
  const uint32_t k = a.listHeader1 / a.recordLength;
  if (k > 0 && k < a.blockingFactor) return (a.blockingFactor - k) * a.recordLength;
  return blockLength;
}

OdElmModule DecodeElm(const std::string& text, const std::string& sourcePath) {
  OdElmModule m;
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\v' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // one line end
      lines.push_back(line);
      line.clear();
      continue;
    }
    line += c;
    // The 256th character of a line raises the error, which stops a file without line ends early.
    if (line.size() > 255) throw Exception(" Illegal format in file " + sourcePath);
  }
  // A last line without a line end still counts.
  if (!line.empty()) lines.push_back(line);
  if (lines.empty()) throw Exception(" Illegal format in file " + sourcePath);
  // The first line is the module's heading: it gives the name.
  const std::string& head = lines[0];
  // A "*" anywhere in the heading moves the start of the name from column 1 to column 3, counted
  // from 0.
  const size_t at = head.find('*') != std::string::npos ? 3 : 1;
  std::string ext = OdUpper(Extension(sourcePath));
  if (ext == ".ELM") ext = ".BIN";
  // Ten columns of name, then four of suffix, both without blanks: " MODULE    R2B " in "GOOD.ELM"
  // gives "MODULE_R2B.BIN". The size tests are needed because substr throws when it starts past
  // the end.
  m.name = WithoutBlanks(head.size() > at ? head.substr(at, 10) : "") + "_" +
           WithoutBlanks(head.size() > at + 10 ? head.substr(at + 10, 4) : "") + ext;
  uint32_t length = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // The first empty line ends the module; text after it is not looked at.
    if (l.empty()) break;
    // Works in pairs of columns. A pair with a character that is not hexadecimal is passed over
    // whole, and an odd last character is dropped.
    for (size_t j = 0; j + 1 < l.size(); j += 2) {
      int hi = HexDigit(l[j]), lo = HexDigit(l[j + 1]);
      if (hi < 0 || lo < 0) continue;
      m.bytes.push_back((uint8_t)(hi * 16 + lo));
      // The module carries its own length in bytes 60 to 63, high byte first, so it is known as
      // soon as the 64th byte is in. A shorter module leaves length at 0.
      if (m.bytes.size() == 64)
        length = (uint32_t)m.bytes[60] << 24 | (uint32_t)m.bytes[61] << 16 | (uint32_t)m.bytes[62] << 8 | m.bytes[63];
      if (m.bytes.size() >= 64 && m.bytes.size() == length) break;
    }
    // The same test again, because the break above leaves only the line and not the module.
    if (m.bytes.size() >= 64 && m.bytes.size() == length) break;
  }
  // The bytes, taken as 16-bit words with the high byte first, must add up to 0 modulo 65536. An
  // odd last byte counts as the high half of a word.
  uint16_t sum = 0;
  for (size_t i = 0; i + 1 < m.bytes.size(); i += 2) sum = (uint16_t)(sum + (m.bytes[i] << 8 | m.bytes[i + 1]));
  if (m.bytes.size() % 2) sum = (uint16_t)(sum + (m.bytes.back() << 8));
  // Tested before the length, so a module that fails both is reported as a checksum error.
  if (sum != 0) throw Exception("Checksum Error in " + sourcePath);
  if (m.bytes.size() != length) throw Exception("File Size Error in " + sourcePath);
  return m;
}
