// The copies of single files between the OD and the PC.
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "classes.h"
#include "diskcopy.h"
#include "oddrives.h"
#include "odmglue.h"
#include "odtransfer.h"

namespace {

// Moves whole files between an OD volume and PC folders, from one OD path to another, and deletes
// OD files. The entries that take patterns first build a list of names and then pass them one by
// one to a single-file copy. A single-file copy opens its source, settles the target's name and
// layout, and moves the data in a loop that looks for a cancel at the top of each pass. Errors and
// cancels travel as exceptions; small closing structs release the handles on the way out. OD
// blocks are numbered from 1.
bool IsPcFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A path that ends in a separator gives an empty name, which the destination rules below take as
// "a folder was named".
std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder, a name with "*" or none takes the source's name.
std::string PcDestination(const std::string& source, const std::string& destination) {
  std::string folder = destination;
  const std::string name = NameOf(destination);
  // An existing PC folder is used whole, even without a trailing separator. Otherwise the last
  // part is either the final name or a pattern to cut off: "C:\out\*.*" leaves "C:\out\" for the
  // source's name.
  if (!IsPcFolder(destination)) {
    if (!name.empty() && name.find('*') == std::string::npos) return destination;
    folder = destination.substr(0, destination.size() - name.size());
  }
  if (folder.empty() || folder.back() != '\\') folder += "\\";
  return folder + NameOf(source);
}

// A cancel is raised as an exception, so it leaves a copy by the same cleanup path as a failed
// write. Without a progress object nothing can cancel.
void CheckCancel(TCopyProgress* progress) {
  if (progress && progress->Aborted()) throw Exception(" User abort: Copy ");
}

// Closes an OD file however the copy ends.
struct TOdClose {
  OdFileHandle h;
  ~TOdClose() {
    // Code that closes the file early must set h to kNoOdFile, or it would be closed a second time
    // here.
    if (h != kNoOdFile) OdFileClose(h);
  }
};

// The same guard for a PC handle, with INVALID_HANDLE_VALUE as the mark for "nothing to close".
struct TPcClose {
  HANDLE h;
  ~TPcClose() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// Falls back to 1024 when the volume gives no information or its sector size is not a positive
// multiple of 512: 2048 is returned as it is, 2000 becomes 1024. CopyPcToOd uses the result as the
// least amount to read at a time.
uint32_t OdBlockSize(const std::string& path) {
  TOdGlueVolumeInfo info;
  if (GetOdVolumeInfo(path, info) != kFmsOk || info.sectorSize <= 0 || info.sectorSize % 512) return 1024;
  return (uint32_t)info.sectorSize;
}

// Whether the destination's volume is in the current layout, not the old one.
bool CurrentLayout(const std::string& path) {
  // A drive that cannot be asked counts as not current, whether it has no unit object, returns an
  // error code or throws.
  try {
    odmc* unit = OdUnitObject(OdDriveIndex(path));
    if (!unit) return false;
    char name[12];
    memset(name, ' ', sizeof name);
    TOdUnitStatus status;
    // Starts as true, so a call that leaves it untouched does not make the volume pass for
    // current.
    bool old = true;
    uint8_t rc = kFmsOk;
    unit->VolumeInformation(unit->Ref(), name, status, old, rc);
    return rc == kFmsOk && !old;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// The data goes to a ".part" file first and takes the target's name only at the end, so a cancel
// or a failed write leaves an older copy as it was.
void CopyOdToPc(const std::string& source, const std::string& destination, bool description,
                TCopyProgress* progress) {
  std::string date;
  int32_t blockLength = 0, blocks = 0, expansion = 0, sequential = 0;
  // A size of zero or less ends the copy before the PC side is touched, so an older file of that
  // name stays.
  const int64_t size = OdFileInfo(source, date, blockLength, blocks, expansion, sequential);
  if (size <= 0) return;
  TOdClose od{OdFileOpen(source)};
  if (od.h == kNoOdFile) throw EFOpenError("Cannot open file " + source);
  // The temporary file lies beside the target, which keeps the later move on one volume;
  // MoveFileExA is not given the flag that would let it copy across volumes.
  const std::string target = PcDestination(source, destination), temp = target + ".part";
  // Small blocks are read 32 at a time, 16 KB for 512-byte blocks. Larger blocks, or files of up
  // to 32 blocks, go one block per pass.
  const int32_t chunk = blockLength <= 512 && blocks > 32 ? 32 : 1;
  const OdFileAttributes attributes = OdDecodeAttributes(od.h->file->record.attributes);
  {
    // This handle lives in its own scope so that it is closed before the move below; it is opened
    // without sharing, and an open file could not be renamed.
    TPcClose pc{CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (pc.h == INVALID_HANDLE_VALUE) throw EFCreateError("Cannot create file " + target);
    try {
      // Counts two steps for each pass of the loop: 1536 bytes in single 512-byte blocks give 1535
      // / 512 * 2 + 2 = 6, for three passes.
      if (progress)
        progress->SetFile(NameOf(source), 2, (int)((size - 1) / ((int64_t)chunk * blockLength) * 2 + 2));
      for (int32_t first = 1; first <= blocks; first += chunk) {
        CheckCancel(progress);
        // The last pass asks only for what is left: 40 blocks are read as 32 and then 8.
        const int32_t asked = blocks - first + 1 < chunk ? blocks - first + 1 : chunk;
        // The read supplies the buffer and this loop has to free it on each way out of the pass.
        uint8_t* buffer = nullptr;
        int32_t bytes = OdFileRead(od.h, buffer, first, asked);
        if (bytes <= 0) {
          free(buffer);
          break;
        }
        // Only the pass that reaches the final block is cut, and only without a description; with
        // one, the whole block is kept so that the file can go back unchanged. With 40 blocks of
        // 512 and 384 used bytes in the last, the final pass of 8 blocks writes 7 * 512 + 384 =
        // 3968 bytes.
        if (!description && first + asked > blocks) {
          const int32_t used = (asked - 1) * blockLength + (int32_t)LastBlockBytes(attributes, (uint32_t)blockLength);
          if (used < bytes) bytes = used;
        }
        DWORD written = 0;
        const BOOL ok = WriteFile(pc.h, buffer, (DWORD)bytes, &written, nullptr) && written == (DWORD)bytes;
        // Freed before the result is tested, so the throw does not leak it.
        free(buffer);
        if (!ok) throw EWriteError("Cannot write to file: " + target);
        if (progress) progress->StepIt(), progress->StepIt();
      }
    } catch (...) {
      // The file must be closed before it can be deleted, and the handle is then marked so that pc
      // does not close it again.
      CloseHandle(pc.h);
      pc.h = INVALID_HANDLE_VALUE;
      DeleteFileA(temp.c_str());
      throw;
    }
  }
  // From here the new copy stands in place of an older one. If the move fails, the temporary file
  // goes and the older copy stays.
  if (!MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temp.c_str());
    throw EFCreateError("Cannot create file " + target);
  }
  // Written last, once the data has its final name. It sits beside the target, but FILE_NAME holds
  // the source's OD name even when the PC copy is called something else.
  if (description) {
    OdTransferDescription d;
    d.fileName = NameOf(source);
    d.created = date;
    d.blockLength = (uint32_t)blockLength;
    d.blocks = (uint32_t)blocks;
    d.expansion = (uint32_t)expansion;
    d.sequential = sequential != 0;
    d.attributes = attributes;
    // The raw record is taken from the OD file itself, so od has to stay open up to this point.
    memcpy(d.raw, od.h->file->record.attributes, 32);
    WriteOdDescription(OdDescriptionPath(target), d);
  }
}

// The layout is settled in stages before the OD file is created: 512-byte blocks by default, then
// the choice by kind and size, then the description, which overrides both.
void CopyPcToOd(const std::string& source, const std::string& destination, bool convert, bool description,
                TCopyProgress* progress) {
  std::string target = OdIntoName(source, destination);
  const uint32_t c = OdBlockSize(destination);
  TPcClose pc{CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (pc.h == INVALID_HANDLE_VALUE) throw EFOpenError("Cannot open file " + source);
  LARGE_INTEGER large;
  GetFileSizeEx(pc.h, &large);
  const uint32_t size = (uint32_t)large.QuadPart;
  // An empty file still gets one block; 1000 bytes get 999 / 512 + 1 = 2.
  uint32_t blockLength = 512, recordLength = 512, blocks = size ? (size - 1) / 512 + 1 : 1, expansion = 1;
  bool sequential = false;
  const std::string upper = OdUpper(source);
  const bool bin = upper.size() >= 4 && (upper.compare(upper.size() - 4, 4, ".BIN") == 0 ||
                                         upper.find(".BIN;") != std::string::npos);
  bool withAttributes = false;
  uint8_t attributes[32] = {};
  if (bin) {
    sequential = true;
    if (convert) {
      OdBinLayout l = BinBlockLayout(size);
      blockLength = l.blockLength;
      blocks = l.blocks;
      char head[20] = {};
      DWORD got = 0;
      ReadFile(pc.h, head, sizeof head, &got, nullptr);
      // Back to the start, or the copy loop would miss the bytes just read for the name.
      SetFilePointer(pc.h, 0, nullptr, FILE_BEGIN);
      // The name stands in bytes 4 to 13 and its suffix in 14 to 16, each cut at its first blank.
      // "MODNAME" and "R1A" turn a target "X.BIN" into "MODNAME_R1A.BIN".
      std::string a(head + 4, 10), b(head + 14, 3);
      a = a.substr(0, a.find(' '));
      b = b.substr(0, b.find(' '));
      // The folder and extension of the target are kept. A dot counts only after the last
      // backslash, so one in a folder's name is not taken for an extension.
      size_t slash = target.find_last_of('\\'), dot = target.rfind('.');
      std::string ext = dot != std::string::npos && dot > slash ? target.substr(dot) : "";
      target = target.substr(0, slash + 1) + OdUpper(a + "_" + b) + ext;
    }
  } else if (size && size % 2048 == 0) {
    if (upper.find("RELF") != std::string::npos) blockLength = recordLength = 2048;
    // The block length changes here but the record length stays as it was, so the two can differ.
    if (CurrentLayout(destination)) blockLength = 2048;
    // Counted again for the block length just chosen: 4096 bytes are 2 blocks of 2048 or 8 of 512.
    blocks = (size - 1) / blockLength + 1;
  }
  // Read before the OD file is created, so a malformed description that throws leaves nothing
  // behind on the volume.
  if (description) {
    OdTransferDescription d;
    // One without a block length says nothing: ignored like an unreadable one.
    if (ReadOdDescription(OdDescriptionPath(source), d) && d.blockLength) {
      blockLength = d.blockLength;
      blocks = d.blocks;
      expansion = d.expansion;
      sequential = d.sequential;
      recordLength = d.attributes.recordLength;
      OdEncodeAttributes(attributes, d.attributes);
      withAttributes = true;
    }
  }
  TOdClose od{OdFileCreate(target, blocks, blockLength, recordLength, withAttributes ? attributes : nullptr,
                           sequential, expansion)};
  if (od.h == kNoOdFile) throw EFCreateError("Cannot create file " + target);
  // Reads at least c bytes at a time, so small blocks are grouped: with 512-byte blocks and c at
  // 2048, one pass carries four.
  const uint32_t piece = blockLength > c ? blockLength : c;
  try {
    // Two steps for each piece: 20000 bytes in pieces of 2048 give 19999 / 1024 + 1 = 20, for ten
    // passes.
    if (progress) progress->SetFile(NameOf(source), 2, (int)(size ? (size - 1) / (piece / 2) + 1 : 1));
    std::vector<uint8_t> buffer(piece);
    int32_t block = 1;
    for (;;) {
      CheckCancel(progress);
      DWORD n = 0;
      if (!ReadFile(pc.h, buffer.data(), piece, &n, nullptr)) throw EReadError("Cannot read from file: " + source);
      // A successful read of no bytes is the end of the file. An empty source ends here on the
      // first pass, its OD file created but not written.
      if (!n) break;
      const int32_t count = (int32_t)((n - 1) / blockLength + 1);
      memset(buffer.data() + n, 0, (size_t)count * blockLength - n);
      if (OdFileWrite(od.h, buffer.data(), block, count) < 0) throw EWriteError("Cannot write to file: " + target);
      block += count;
      if (progress) progress->StepIt(), progress->StepIt();
    }
  } catch (...) {
    // Closed before it is deleted, then marked so that od does not close it again. Deleting it
    // keeps a partial file off the volume.
    OdFileClose(od.h);
    od.h = kNoOdFile;
    OdFileDelete(target);
    throw;
  }
}

void ConvertElmToOd(const std::string& source, const std::string& destination, TCopyProgress* progress) {
  TPcClose pc{CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (pc.h == INVALID_HANDLE_VALUE) throw EFOpenError("Cannot open file " + source);
  std::string text;
  char chunk[65536];
  DWORD n = 0;
  while (ReadFile(pc.h, chunk, sizeof chunk, &n, nullptr) && n) text.append(chunk, n);
  // Decoded and checked whole: a bad module writes nothing.
  OdElmModule m = DecodeElm(text, source);
  // Only the folder of the destination counts; the name comes from the module's heading.
  size_t slash = destination.find_last_of('\\');
  const std::string target = destination.substr(0, slash + 1) + m.name;
  OdBinLayout l = BinBlockLayout((uint32_t)m.bytes.size());
  TOdClose od{OdFileCreate(target, l.blocks, l.blockLength, 256, nullptr, true, 0)};
  if (od.h == kNoOdFile) throw EFCreateError("Cannot create file " + target);
  try {
    std::vector<uint8_t> block(l.blockLength);
    for (uint32_t b = 0; b * l.blockLength < m.bytes.size(); ++b) {
      CheckCancel(progress);
      // The last block takes only the bytes that remain. b counts from 0 for the offset, while the
      // write below needs block numbers from 1.
      const size_t at = (size_t)b * l.blockLength, take = std::min<size_t>(l.blockLength, m.bytes.size() - at);
      // Cleared on each pass, so a short last block ends in zeros and not in the bytes of the
      // block before.
      std::fill(block.begin(), block.end(), 0);
      memcpy(block.data(), m.bytes.data() + at, take);
      if (OdFileWriteBlock(od.h, block.data(), (int32_t)b + 1) < 0) throw EWriteError("Cannot write to file: " + target);
    }
  } catch (...) {
    OdFileClose(od.h);
    od.h = kNoOdFile;
    OdFileDelete(target);
    throw;
  }
}

namespace {

// Keeps the trailing separator, so the folder and NameOf put together give the path again.
std::string FolderOf(const std::string& path) { return path.substr(0, path.size() - NameOf(path).size()); }

std::string OdDestination(const std::string& source, const std::string& destination) {
  std::string folder = destination;
  const std::string name = NameOf(destination);
  // The OD counterpart of PcDestination. A volume name is used whole; an OD folder is known by its
  // trailing backslash, which leaves the name empty.
  if (!IsVolumeName(destination)) {
    if (!name.empty() && name.find('*') == std::string::npos) return destination;
    folder = FolderOf(destination);
  }
  if (folder.empty() || folder.back() != '\\') folder += "\\";
  return folder + NameOf(source);
}

// The files a path names: itself, or what its pattern finds.
std::vector<std::string> OdFilesOf(const std::string& path) {
  std::vector<std::string> files;
  // A plain path is returned without a look at the volume; a missing file shows up when the caller
  // opens or deletes it.
  if (NameOf(path).find('*') == std::string::npos) {
    files.push_back(path);
    return files;
  }
  // The search runs over the whole volume: only names of this folder, once.
  TOdSearchRec search;
  // The list is finished before the caller copies or deletes anything, so the search does not run
  // over a changing volume. A pattern without a match gives an empty list, and the callers then do
  // nothing and raise no error.
  for (int rc = OdFindFirst(path, 1, search); rc == 0; rc = OdFindNext(search)) {
    const std::string file = FolderOf(path) + search.name;
    if (std::find(files.begin(), files.end(), file) != files.end()) continue;
    // A hit may come from another folder, so its name is tried in this one and kept only if it
    // opens there.
    OdFileHandle h = OdFileOpen(file);
    if (h == kNoOdFile) continue;
    OdFileClose(h);
    files.push_back(file);
  }
  return files;
}

// ext has to be given in upper case with its dot, since only the path is upper-cased.
bool HasExtension(const std::string& path, const char* ext) {
  const std::string upper = OdUpper(path);
  const size_t n = strlen(ext);
  return upper.size() >= n && upper.compare(upper.size() - n, n, ext) == 0;
}

struct THide {
  TCopyProgress* progress;
  // Runs on an exception as well, so a cancelled or failed run does not leave the progress display
  // up.
  ~THide() {
    if (progress) progress->Hide();
  }
};

}  // namespace

void CopyOdToOd(const std::string& source, const std::string& destination, TCopyProgress* progress) {
  TOdGlueFileInfo info;
  TOdClose from{OdFileOpen(source)};
  if (from.h == kNoOdFile || GetOdFileInfo(source, info) != kFmsOk) throw EFOpenError("Cannot open file " + source);
  const std::string target = OdDestination(source, destination);
  // The layout comes from the file information, but the attribute record is handed over as it
  // stands in the open source.
  TOdClose to{OdFileCreate(target, info.blocks, info.blockLength, info.recordLength,
                           from.h->file->record.attributes, info.sequential != 0, info.expansion)};
  if (to.h == kNoOdFile) throw EFCreateError("Cannot create file " + target);
  const int32_t chunk = info.blockLength <= 512 && info.blocks > 32 ? 32 : 1;
  for (int32_t first = 1; first <= (int32_t)info.blocks;) {
    CheckCancel(progress);
    uint8_t* buffer = nullptr;
    // Asks for a full chunk even near the end. The count of blocks to write is taken from the
    // bytes that came back: 4096 bytes of 512-byte blocks are 8.
    const int32_t bytes = OdFileReadBlocks(from.h, buffer, first, chunk);
    if (bytes <= 0) {
      free(buffer);
      break;
    }
    const int32_t blocks = (int32_t)((bytes - 1) / info.blockLength + 1);
    const int32_t written = OdFileWrite(to.h, buffer, first, blocks);
    free(buffer);
    if (written < 0) throw EWriteError("Cannot write to file: " + target);
    first += blocks;
    if (progress) progress->StepIt(), progress->StepIt();
  }
}

void CopyOdFiles(const std::string& source, const std::string& destination, bool description, bool image,
                 TCopyProgress* progress) {
  THide hide{progress};
  if (progress) progress->Start("Copy");
  // Image mode forces the PC side, even where the destination would pass as an open OD path. The
  // choice holds for the whole list, and the description flag has no effect on OD to OD copies.
  const bool toOd = !image && IsOpenOdPath(destination);
  for (const std::string& file : OdFilesOf(source)) {
    if (toOd)
      CopyOdToOd(file, destination, progress);
    else
      CopyOdToPc(file, destination, description, progress);
  }
}

void CopyIntoOd(const std::string& source, const std::string& destination, bool convert, bool description,
                TCopyProgress* progress) {
  THide hide{progress};
  if (progress) progress->Start("Copy Into");
  std::vector<std::string> files;
  WIN32_FIND_DATAA found;
  // A plain path goes through the search too, so a missing file is reported here, before any copy
  // starts.
  HANDLE search = FindFirstFileA(source.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) throw EFOpenError("Cannot open file " + source);
  do {
    // The search gives bare names, so the pattern's folder is put in front. Subfolders are left
    // out, and with them the "." and ".." entries.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(FolderOf(source) + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  for (const std::string& file : files) {
    // Description files are not copied themselves; CopyPcToOd reads them together with the file
    // they describe.
    if (description && (HasExtension(file, ".RAVIX") || HasExtension(file, ".IOX"))) continue;
    if (convert && (HasExtension(file, ".ELM") || HasExtension(file, ".ESM")))
      ConvertElmToOd(file, destination, progress);
    else
      CopyPcToOd(file, destination, convert, description, progress);
  }
}

// Stops at the first file that cannot be deleted; those before it in the list stay deleted.
void DeleteOdFiles(const std::string& path) {
  for (const std::string& file : OdFilesOf(path))
    if (OdFileDelete(file) != 0) throw EFOpenError("Cannot open file " + file);
}
