// Command files through the script plug-in as the terminal runs them:
// qvscript.dll loaded from the build's "script" folder and started with a
// host of its own, a channel opened, each line of the input sent as a line
// of a transmission (the "@" lines run, references substituted in place),
// received lines given to its handlers, the channel closed. The lines are
// confined to the target's folder, as the command-file target's are.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <set>
#include <string>

#include "plrecords.h"
#include "plugintargets.h"

namespace {

typedef int(WINAPI* Entry1)(DWORD);
typedef int(WINAPI* Entry2)(DWORD, DWORD);
typedef int(WINAPI* Entry3)(DWORD, DWORD, DWORD);
typedef int(WINAPI* Entry4)(DWORD, DWORD, DWORD, DWORD);
#define W(x) ((DWORD)(DWORD_PTR)(x))

HMODULE module;
void* object;  // the channel object the plug-in registered
std::set<std::string> labels;
int nextId = 0x3000;
void* const kWindow = (void*)0x5001;

// The host's callbacks that answer 0, one for each count of arguments
// (the callee takes them off the stack).
int WINAPI Zero1(DWORD) { return 0; }
int WINAPI Zero2(DWORD, DWORD) { return 0; }
int WINAPI Zero3(DWORD, DWORD, DWORD) { return 0; }
int WINAPI Zero4(DWORD, DWORD, DWORD, DWORD) { return 0; }
int WINAPI Zero5(DWORD, DWORD, DWORD, DWORD, DWORD) { return 0; }
template <class T, class F>
T As(F f) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(f));
}
int WINAPI GetFreeValue(void*, int code) { return code == 2 ? nextId++ : code == 5 ? 4 : 0; }
int WINAPI RegisterScript(void*, void*, void* context, int reg) {
  if (reg) object = context;
  return 1;
}
// Labels are kept (3 defines, 4 asks); a question (28) is not answered;
// every other request succeeds.
int WINAPI ScriptCommand(void*, QvScriptContext*, int code, int, const char* text) {
  if (code == 3) return text && labels.insert(text).second ? 1 : 0;
  if (code == 4) return text && labels.count(text) ? 1 : 0;
  if (code == 28) return 0;
  return 1;
}
int WINAPI ScriptCommand2(void*, QvScriptContext*, int, int, void*) { return 1; }

FARPROC Export(const char* name) { return module ? GetProcAddress(module, name) : nullptr; }
int Call(const char* name, DWORD a, DWORD b = 0, DWORD c = 0, DWORD d = 0) {
  FARPROC entry = Export(name);
  if (!entry) {
    FuzzFail("the plug-in has no %s", name);
    return 0;
  }
  return ((Entry4)entry)(a, b, c, d);
}

void SetUp() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  strcpy(strrchr(path, '\\'), "\\script");
  SetDllDirectoryA(path);
  module = LoadLibraryA("qvscript.dll");
  SetDllDirectoryA(nullptr);
  if (!module) {
    fprintf(stderr, "fuzz script: qvscript.dll not found beside the program in script\\\n");
    return;
  }
  // The lines' files are the folder's own.
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "fuzz_script_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  SetCurrentDirectoryA(folder.c_str());
  PLInfo info;
  memset(&info, 0, sizeof info);
  info.size = 32;
  Call("PLGetInfo", W(&info), W("Tellarc"));
  PLInitData block;
  memset(&block, 0, sizeof block);
  block.size = 120;
  block.plugin = (void*)0x7001;
  block.instance = GetModuleHandleA(nullptr);
  block.hostVersion = 0x720;
  block.module = module;
  block.enumPlugin = As<PLEnumPluginProc>(Zero2);
  block.getWindowInfo = As<PLGetWindowInfoProc>(Zero2);
  block.getChannelInfo = As<PLGetChannelInfoProc>(Zero2);
  block.newWindow = As<PLNewWindowProc>(Zero2);
  block.getAttr = As<PLGetAttrProc>(Zero2);
  block.newMenu = As<PLNewMenuProc>(Zero1);
  block.showDoc2 = As<PLShowDoc2Proc>(Zero4);
  block.fetchDoc = As<PLFetchDocProc>(Zero4);
  block.getLine = As<PLGetLineProc>(Zero3);
  block.addUserMsg = As<PLAddUserMsgProc>(Zero2);
  block.getFileInfo = As<PLGetFileInfoProc>(Zero3);
  block.execute = As<PLExecuteProc>(Zero3);
  block.getProp = As<PLGetPropProc>(Zero5);
  block.putProp = As<PLPutPropProc>(Zero5);
  block.addPropertyPage = As<PLAddPropertyPageProc>(Zero2);
  block.getFreeValue = GetFreeValue;
  block.registerScript = RegisterScript;
  block.scriptCommand = ScriptCommand;
  block.scriptCommand2 = ScriptCommand2;
  if (Call("PLInit", W(&block)) != 1) FuzzFail("the plug-in did not start");
}

int RunScript(const uint8_t* data, size_t size) {
  if (!module) {
    FuzzFail("the plug-in is not loaded");
    return -1;
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  FuzzConfineCommandLines(text);
  labels.clear();
  object = nullptr;
  Call("PLNotify", QVN_CHNLNEW, W(kWindow), 1, 0);
  QvScriptContext record;
  memset(&record, 0, sizeof record);
  record.size = 36;
  record.window = kWindow;
  record.value = object;
  record.variables = 1;
  record.kind = 1;
  int outcome = 0, number = 0;
  size_t start = 0;
  while (start < text.size() && number < 400) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    // The host's line buffer; the plug-in substitutes in place.
    char buffer[2048];
    lstrcpynA(buffer, line.c_str(), sizeof buffer);
    int answer = Call("PLScriptSend", W(&record), W(buffer), (DWORD)++number);
    if (memchr(buffer, 0, sizeof buffer) == nullptr) FuzzFail("a substituted line without its end");
    outcome = outcome * 7 + (answer & 7);
    if (line.compare(0, 1, "@") != 0) Call("PLScriptReceived", W(&record), W(line.c_str()), 0);
  }
  Call("PLScriptEvent", W(&record), 1);
  Call("PLNotify", QVN_CHNLCLOSE, W(kWindow), 1, 0);
  return outcome & 0xFFF;
}

const char* const kScriptTokens[] = {"@SET {A} = ", "@LABEL ", "@GOTO ", "@GOSUB ", "@RETURN", "@IFERROR ", "@IFDEF ",
                                     "@IFNDEF ", "@ONERROR ", "@ONRECEIVE ", "@WAITFOR ", "@INC ", "@DEC ", "@HEX ",
                                     "@DECIMAL ", "@GETDATE ", "@CALC ", "@FOREACH ", "@ENDLOOP", "@CONCAT ",
                                     "@CUT ", "@FIND ", "@FORMAT ", "@VERBOSE", "@OPTION +VAR", "@OPTION -VAR",
                                     "{A}", "{A[1]}", "{_LINE0}", "\"x\"", "\r\n", nullptr};

}  // namespace

const TFuzzTarget kFuzzScript = {"script", RunScript, 8192, SetUp, kScriptTokens};
