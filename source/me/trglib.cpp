// Target drivers: loading a channel's driver, binding and checking it,
// creating its target, the calls the channel makes through it, the summary
// of the target type in the channel's properties, and the list of the
// drivers installed beside the module.
#include "trglib.h"

#include <string.h>

#include <new>

#include "gatekeep.h"
#include "mmlint.h"

namespace {

// A driver that answered every index would keep the scan going for ever.
enum { MAX_TYPES_PER_DRIVER = 256 };

// Null until the first build and after a free; MmlInstalledDrivers then shows an empty list
// instead.
std::vector<TInstalledDriver>* installed;

void FillHostFunctions(TargetInitRecord& record) {
  record.read = CARead;
  record.write = CAWrite;
  record.mode = CAMode;
  record.getProp = NCGetProp;
  record.setProp = NCSetProp;
}

// The file's last-write time; false when the file cannot be read.
bool LastWriteTime(const char* path, FILETIME* written) {
  // Sharing is limited to reading, so a driver file that another process has open for writing
  // gives false and is left out of the list.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool read = GetFileTime(file, 0, 0, written) != 0;
  CloseHandle(file);
  return read;
}

// One driver file of the folder: its entry when type 0 passes.
bool ScanDriver(const std::string& path, TInstalledDriver* entry) {
  // The altered search path lets a driver find its own DLLs beside itself and not beside the
  // program. It needs a full path, which the caller builds from the module folder.
  HMODULE module = LoadLibraryExA(path.c_str(), 0, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return false;
  TRGGETINFOPROC getInfo =
      reinterpret_cast<TRGGETINFOPROC>(reinterpret_cast<void*>(GetProcAddress(module, "TRG_GetInfo")));
  bool listed = false;
  TargetInfoRecord info;
  if (getInfo && TrgTypePasses(getInfo, 0, &info)) {
    // The types are taken as numbered without gaps: the first index that fails ends the scan. For
    // a driver whose type 2 fails the check, types 0 and 1 are listed and a valid type 3 is not.
    for (int index = 0; index < MAX_TYPES_PER_DRIVER && TrgTypePasses(getInfo, index, &info); ++index)
      entry->types.push_back(TInstalledType{info.name ? info.name : "", index});
    entry->path = path;
    // Without a write time the driver counts as not listed, and the caller discards the types
    // already collected.
    listed = LastWriteTime(path.c_str(), &entry->written);
  }
  FreeLibrary(module);
  return listed;
}

}  // namespace

// ------------------------------------------------------------- libraries

TLib::TLib(const char* path)
    : module(path && *path ? LoadLibraryExA(path, 0, LOAD_WITH_ALTERED_SEARCH_PATH) : 0) {}

TLib::~TLib() {
  if (module) FreeLibrary(module);
}

TTrgLib::TTrgLib(const char* path, int typeIndex, DWORD hostFlags)
    : TLib(path), TargetEntryPoints(), valid(false), target(0) {
  // Both records are filled before the module is tested, so they hold defined values even when the
  // library did not load.
  memset(&info, 0, sizeof info);
  info.size = TARGET_INFO_SIZE;
  memset(&record, 0, sizeof record);
  record.size = TARGET_INIT_SIZE_MML;
  record.typeIndex = (DWORD)typeIndex;
  FillHostFunctions(record);
  record.hostFlags = hostFlags;
  if (!module) return;
  // A driver is valid only if its entry points are all bound and the chosen type passes. One that
  // lacks TRG_CanBreak loads but stays invalid, which LoadTarget reports as MMLERR_TARGET_INVALID.
  bool all = TrgBindEntryPoints(module, this);
  // A type that fails the check leaves no way to ask the driver about it.
  bool passes = getInfo && TrgTypePasses(getInfo, typeIndex, &info);
  if (!passes) getInfo = 0;
  valid = all && passes;
}

// The target's hidden window lives in the driver: it must go before the
// library does.
TTrgLib::~TTrgLib() { Done(0); }

// Creates the target, at most one at a time; after Done it can be called again. The host fields
// are written anew, replacing whatever an earlier target left in the record.
bool TTrgLib::Init(HCHANNEL channel, DWORD hostFlags, HWND hostWindow) {
  if (!module || !valid || target) return false;
  FillHostFunctions(record);
  record.hostFlags = hostFlags;
  record.hostWindow = hostWindow;
  record.portState = PORT_RELEASED;
  record.result = TRG_DONE;
  // The driver writes its key codes into this record and may keep its address, as the test driver
  // does. That is why the record is a member that lives as long as the target.
  target = init(channel, &record);
  return target != 0;
}

void TTrgLib::Done(int save) {
  if (!target) return;
  // The member is cleared before the driver is called, so a nested or repeated Done, such as the
  // one in the destructor, does not end the target twice.
  void* ending = target;
  target = 0;
  done(ending, save);
}

// Asks the driver about one type and accepts it if the version matches exactly and the type is not
// hidden. The record is wiped and its size set before the call, because the driver may check the
// size. Its contents are meaningful to the caller only after true.
bool TrgTypePasses(TRGGETINFOPROC getInfo, int index, TargetInfoRecord* info) {
  memset(info, 0, sizeof *info);
  info->size = TARGET_INFO_SIZE;
  if (!getInfo || !getInfo(info, index)) return false;
  return info->version == TARGET_INTERFACE_VERSION && (info->flags & TARGET_FLAG_HIDDEN) == 0;
}

void TrgWriteSummary(HCHANNEL channel, const TargetInfoRecord& info, const TargetKeyCodes& keys) {
  TrgStoreSummary(NCSetProp, channel, info, keys);
}

// ------------------------------------------------------ installed drivers

void MmlBuildInstalledDrivers() {
  // Rebuilding replaces the whole list, so references obtained from MmlInstalledDrivers before
  // this call are no longer valid. A missing folder or one without drivers leaves an empty list.
  MmlFreeInstalledDrivers();
  installed = new (std::nothrow) std::vector<TInstalledDriver>;
  if (!installed) return;
  std::string folder = MmlModuleDirectory();
  if (folder.empty()) return;
  // Taking the address of the first character relies on the check for an empty folder above. The
  // file names added later keep their case.
  CharLowerBuffA(&folder[0], (DWORD)folder.size());
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*.trg").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string path = folder + found.cFileName;
    // MAX_PATH includes the terminator, so the longest path accepted has 259 characters.
    if (path.size() >= MAX_PATH) continue;
    TInstalledDriver entry;
    if (ScanDriver(path, &entry)) installed->push_back(entry);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

void MmlFreeInstalledDrivers() {
  delete installed;
  installed = 0;
}

const std::vector<TInstalledDriver>& MmlInstalledDrivers() {
  static const std::vector<TInstalledDriver> none;
  return installed ? *installed : none;
}

// --------------------------------------------------------- the channel's

bool TChannel::LoadTarget(const char* path, int typeIndex) {
  // A second open of the same channel (the synchronous retry of an
  // asynchronous one) must not leave the first driver behind.
  if (trg) UnloadTarget();
  // The file is checked before loading so that a missing path, a null one or a folder gets its own
  // trace message, though the error code is the one for a failed load.
  DWORD attributes = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    MmlTrace("Error: Target driver %s does not exist!", path ? path : "");
    lastError = MMLERR_TARGET_LOAD;
    return false;
  }
  DWORD inServer = MmlInServer() ? 1 : 0;
  TTrgLib* lib = new (std::nothrow) TTrgLib(path, typeIndex, inServer);
  if (!lib) {
    lastError = MMLERR_NOMEMORY;
    return false;
  }
  DWORD error = MMLERR_SUCCESS;
  if (!lib->Loaded()) {
    MmlTrace("Error: Target driver %s could not be loaded", path);
    error = MMLERR_TARGET_LOAD;
  } else if (!lib->Valid()) {
    MmlTrace("Error: Target driver %s loaded but not valid", path);
    error = MMLERR_TARGET_INVALID;
  } else {
    // The worker records its own id before it opens the channel; the
    // thread handle may reach the field only later.
    bool worker = HasWorker() || (this->worker.Id() != 0 && this->worker.Id() == GetCurrentThreadId());
    // Bit 0 of the host flags stands for running in the server and bit 1 for a channel with a
    // worker, so both together give 3.
    if (!lib->Init(handle, inServer | (worker ? 2 : 0), hostWindow)) {
      MmlTrace("Error: Target driver %s loaded but not valid", path);
      error = MMLERR_TARGET_INIT;
    }
  }
  if (error != MMLERR_SUCCESS) {
    // Deleting the library object also unloads the driver. The channel's trg is still null here,
    // so a failed open leaves no half-made target behind.
    delete lib;
    lastError = error;
    return false;
  }
  trg = lib;
  // This reads the lists through trg, so it has to follow the assignment. The summary comes last
  // because the key codes it stores are filled in by the driver during Init.
  FetchStringLists();
  lastError = MMLERR_SUCCESS;
  MmlTrace("[%d] Target driver %s loaded and valid", Number(), path);
  TrgWriteSummary(handle, trg->info, trg->record.keys);
  return true;
}

void TChannel::UnloadTarget() {
  if (!trg) return;
  TTrgLib* lib = trg;
  // Cleared before the driver shuts down, so a second unload during that call finds nothing to do.
  trg = 0;
  receiver.ClearLists();
  receiver.KeyLists();
  lib->Done(0);
  delete lib;
  MmlTrace("[%d] Target driver unloaded", Number());
}

void TChannel::FetchStringLists() {
  receiver.ClearLists();
  if (TargetReady()) {
    for (int n = TRG_LIST_PROMPTS; n <= TRG_LIST_PRINTOUT_END; ++n) receiver.SetList(n, trg->getStrings(trg->target, n, 0));
    receiver.SetList(TRG_LIST_PASSWORD, trg->getStrings(trg->target, TRG_LIST_PASSWORD, 0));
    receiver.SetList(TRG_LIST_LOGIN_FAILURE, trg->getStrings(trg->target, TRG_LIST_LOGIN_FAILURE, 0));
  }
  // Runs without a target too, so the receiver's keys are brought in line with the emptied lists.
  receiver.KeyLists();
}

void TChannel::TakeOverKeyCodes(const TargetKeyCodes& keys) {
  if (!TargetReady()) return;
  // The lists are fetched again after the change, so that the receiver is keyed anew under the new
  // codes.
  trg->record.keys = keys;
  FetchStringLists();
}

const TargetInfoRecord* TChannel::TargetInfo() const { return trg ? &trg->info : 0; }

// Carriage return stands in while no target is ready.
char TChannel::SendCharacter() const {
  return TargetReady() ? (char)(trg->record.keys.send & TRG_KEY_CHAR) : '\r';
}

// Without a target the result is -1, whereas the other calls below give 0; the caller can thus
// tell a missing target from a read that returned nothing.
int TChannel::TrgRead(char* buffer, int size) {
  return TargetReady() ? trg->read(trg->target, buffer, size) : -1;
}

int TChannel::TrgWrite(const char* data, int length) {
  return TargetReady() ? trg->write(trg->target, data, length) : 0;
}

int TChannel::TrgIsPrintout(const char* line) {
  return TargetReady() ? trg->isPrintout(trg->target, 0, line) : 0;
}

int TChannel::TrgFaultCode(const char* line, int* code) {
  return TargetReady() ? trg->faultCode(trg->target, line, code) : 0;
}

int TChannel::TrgConnect(const char* user, const char* password, int keepPassword) {
  return TargetReady() ? trg->connect(trg->target, user, password, keepPassword) : 0;
}

int TChannel::TrgRelease(int value) { return TargetReady() ? trg->release(trg->target, value) : 0; }

int TChannel::TrgBreak() { return TargetReady() ? trg->breakLine(trg->target) : 0; }

int TChannel::TrgCanConnect() { return TargetReady() ? trg->canConnect(trg->target) : 0; }

int TChannel::TrgXModem(int on) { return TargetReady() ? trg->xmodem(trg->target, on) : 0; }
