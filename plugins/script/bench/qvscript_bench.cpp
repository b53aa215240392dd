// bench_qvscript: statements per second of the real qvscript.dll, loaded
// by name by a minimal host and fed 10,000 SET and INC lines with
// references through PLScriptSend, against a plain C++ loop that does the
// same text work (value from text, add, text back, names in a map).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "plrecords.h"

namespace {

// The entry points take pointers as DWORDs. The cast keeps the whole address only where pointers
// have 32 bits, so host and DLL must both be 32-bit.
#define W(x) ((DWORD)(DWORD_PTR)(x))

// The object the plug-in registers. main hands it back in the value field of each script record.
void* Registered = nullptr;
int Messages = 0;

int WINAPI Zero0(int, void*) { return 0; }
int WINAPI EnumPlugin(int, PLInfo*) { return 0; }
int WINAPI GetWindowInfo(void*, QvWindowInfo*) { return 0; }
int WINAPI GetChannelInfo(void*, QvChannelInfo*) { return 0; }
int WINAPI NewWindow(void*, QvWindowCreate*) { return 0; }
// Code 5 is the channel limit that ValidChannelNumber asks for, so channels 1 to 4 count as valid
// here.
int WINAPI GetFreeValue(void*, int code) { return code == 5 ? 4 : 0; }
int WINAPI RegisterScript(void*, void*, void* object, int reg) {
  if (reg) Registered = object;
  return 1;
}
// Returns 1 because the script commands take 0 as a refusal by the host and report an error.
int WINAPI ScriptCommand(void*, QvScriptContext*, int code, int, const char*) {
  if (code == 15) ++Messages;
  return 1;
}
int WINAPI ScriptCommand2(void*, QvScriptContext*, int, int, void*) { return 0; }
int WINAPI NewMenu(void*) { return 1; }
int WINAPI ShowDoc2(int, const char*, DWORD, DWORD) { return 0; }
int WINAPI FetchDoc(int, const char*, char*, int) { return 0; }
int WINAPI GetLine(void*, int, char*) { return 0; }
int WINAPI AddUserMsg(void*, const QvUserMsg*) { return 0; }
int WINAPI GetFileInfo(int, char*, int) { return 0; }
int WINAPI Execute(int, int, const char*) { return 0; }
int WINAPI GetProp(int, const GUID*, int, void*, int) { return 0; }
int WINAPI PutProp(int, const GUID*, int, const void*, int) { return 0; }
int WINAPI AddPropertyPage(void*, const QvPropertyPage*) { return 0; }

// The counter has no meaningful zero point, so only the difference of two calls is a time.
double Seconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Counts statements, not passes: both loops run kStatements / 2 = 5,000 times and do two
// statements in each pass.
const int kStatements = 10000;

}  // namespace

int main() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  // Replaces the program's own file name, so C:\\a\\bench.exe becomes C:\\a\\script. That
  // directory joins the DLL search path and must be set before LoadLibraryA looks there.
  strcpy(strrchr(path, '\\'), "\\script");
  SetDllDirectoryA(path);
  HMODULE module = LoadLibraryA("qvscript.dll");
  if (!module) {
    printf("qvscript.dll not found\n");
    return 1;
  }
  typedef int(WINAPI * Entry1)(DWORD);
  typedef int(WINAPI * Entry2)(DWORD, DWORD);
  typedef int(WINAPI * Entry3)(DWORD, DWORD, DWORD);
  typedef int(WINAPI * Entry4)(DWORD, DWORD, DWORD, DWORD);
  PLInfo info;
  memset(&info, 0, sizeof info);
  info.size = 32;
  ((Entry2)GetProcAddress(module, "PLGetInfo"))(W(&info), W("Tellarc"));
  PLInitData block;
  memset(&block, 0, sizeof block);
  block.size = 120;
  // None of the callbacks here reads its handle argument, so the value only has to be non-null.
  block.plugin = (void*)1;
  block.hostVersion = 0x720;
  block.module = module;
  block.enumPlugin = EnumPlugin;
  block.getWindowInfo = GetWindowInfo;
  block.getChannelInfo = GetChannelInfo;
  block.newWindow = NewWindow;
  block.getFreeValue = GetFreeValue;
  block.getAttr = (PLGetAttrProc)Zero0;
  block.registerScript = RegisterScript;
  block.scriptCommand = ScriptCommand;
  block.scriptCommand2 = ScriptCommand2;
  block.newMenu = NewMenu;
  block.showDoc2 = ShowDoc2;
  block.fetchDoc = FetchDoc;
  block.getLine = GetLine;
  block.addUserMsg = AddUserMsg;
  block.getFileInfo = GetFileInfo;
  block.execute = Execute;
  block.getProp = GetProp;
  block.putProp = PutProp;
  block.addPropertyPage = AddPropertyPage;
  // The block must be complete by now, since the plug-in reaches the host only through these
  // pointers. The new-channel notice follows, and only then are lines sent.
  if (!((Entry1)GetProcAddress(module, "PLInit"))(W(&block))) return 1;
  ((Entry4)GetProcAddress(module, "PLNotify"))(QVN_CHNLNEW, 0x5001, 1, 0);
  QvScriptContext record;
  memset(&record, 0, sizeof record);
  record.size = 36;
  record.window = (void*)0x5001;
  // Registered is filled by the RegisterScript callback, so the record can be built only after the
  // calls above have given the plug-in its chance to register.
  record.value = Registered;
  record.variables = 1;
  record.kind = 1;
  Entry3 send = (Entry3)GetProcAddress(module, "PLScriptSend");
  char line[2000];
  // N and STEP get their values before the clock starts, so creating them is not measured.
  strcpy(line, "@SET {N} = 0");
  send(W(&record), W(line), 1);
  strcpy(line, "@SET {STEP} = 2");
  send(W(&record), W(line), 2);

  double start = Seconds();
  // The line is copied afresh before each send, so a call that changed the buffer could not spoil
  // the next one. In the first pass V becomes 0 + 2 = 2 and N becomes 2; after 5,000 passes N
  // should be 10,000.
  for (int i = 0; i < kStatements / 2; ++i) {
    strcpy(line, "@SET {V} = {N} + {STEP}");
    send(W(&record), W(line), 3);
    strcpy(line, "@INC {N} {STEP}");
    send(W(&record), W(line), 4);
  }
  // Taken before the statements below, which stay out of the measured time.
  double script = Seconds() - start;
  strcpy(line, "@VERBOSE");
  send(W(&record), W(line), 5);
  strcpy(line, "@SET {CHECK} = {N}");
  Messages = 0;
  send(W(&record), W(line), 6);

  // The same text work in plain C++.
  std::map<std::string, std::string> vars;
  vars["N"] = "0";
  vars["STEP"] = "2";
  char text[32];
  start = Seconds();
  // Goes from text to number and back for both values, as the script does, instead of keeping N in
  // a variable. N ends at 5,000 * 2 = 10,000.
  for (int i = 0; i < kStatements / 2; ++i) {
    long v = strtol(vars["N"].c_str(), nullptr, 10) + strtol(vars["STEP"].c_str(), nullptr, 10);
    snprintf(text, sizeof text, "%ld", v);
    vars["V"] = text;
    long n = strtol(vars["N"].c_str(), nullptr, 10) + strtol(vars["STEP"].c_str(), nullptr, 10);
    snprintf(text, sizeof text, "%ld", n);
    vars["N"] = text;
  }
  double plain = Seconds() - start;
  // Keeps the divisions below defined if the counter did not advance.
  if (plain <= 0) plain = 1e-9;
  // The N printed here comes from the C++ map, not from the plug-in.
  printf("qvscript: %d statements in %.4f s, %.0f statements/s (N = %s by the loop)\n", kStatements, script,
         kStatements / script, vars["N"].c_str());
  printf("plain C++ loop: %d statements in %.6f s, %.0f statements/s\n", kStatements, plain, kStatements / plain);
  // Above 1 the script is the slower one: 0.02 s against 0.002 s prints 10.0x. The goal is only
  // printed; the exit code stays 0 whatever the ratio.
  printf("ratio: %.1fx (goal: within 20x)\n", script / plain);
  ((Entry4)GetProcAddress(module, "PLNotify"))(QVN_CHNLCLOSE, 0x5001, 1, 0);
  ((Entry1)GetProcAddress(module, "PLDone"))(0);
  FreeLibrary(module);
  return 0;
}
