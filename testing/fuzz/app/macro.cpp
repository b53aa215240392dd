// Macro files: a compiled file (.qvm) as the runner loads and decodes it,
// command by command, never past its code; and macro sources through the
// compiler, whose code decodes whole to its end word.
#include <windows.h>

#include <string>
#include <vector>

#include "apptargets.h"
#include "macrofile.h"

namespace {

std::string folder;

void SetUp() { folder = FuzzAppFolder("fuzz_macro"); }

// The steps of the code up to its end or a bad command: the count, and
// whether the end word was reached.
int Decode(const std::vector<unsigned char>& code, bool* ended) {
  *ended = false;
  size_t at = 0;
  int steps = 0;
  for (size_t guard = 0; guard <= code.size(); ++guard) {
    TMacroStep step;
    int result = DecodeMacroStep(code, at, step);
    if (result == MacroStepEnd) *ended = true;
    if (result != MacroStepOk) return steps;
    if (step.next <= at || step.next > code.size()) {
      FuzzFail("a step at %u goes on at %u of %u", (unsigned)at, (unsigned)step.next, (unsigned)code.size());
      return steps;
    }
    at = step.next;
    ++steps;
  }
  FuzzFail("the code did not end");
  return steps;
}

// Byte 0: even, the rest is a compiled file; odd, macro source lines.
int RunMacro(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!(data[0] & 1)) {
    const std::string path = folder + "\\macro.qvm";
    if (!FuzzWriteFile(path, bytes)) {
      FuzzFail("the input file could not be written");
      return -1;
    }
    TLoadedMacro macro;
    int loaded = LoadMacroFile(path.c_str(), macro);
    if (ReadMacroTitle(path.c_str()).size() > 63) FuzzFail("a title of more than 63 characters");
    if (loaded != MacroLoadOk) return 1 + loaded;
    bool ended;
    int steps = Decode(macro.code, &ended);
    return 10 + (ended ? 1 : 0) + 2 * (steps < 20 ? steps : 20);
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  int macros = 0;
  TMacroCompileResult result =
      CompileMacros(lines, folder, [&](const std::string&, const std::string& title, int version,
                                       const std::vector<unsigned char>& code) {
        ++macros;
        if (title.size() > MacroTitleMax) FuzzFail("a title of %u characters", (unsigned)title.size());
        if (version != MacroVersionPlain && version != MacroVersionClock) FuzzFail("version %d", version);
        bool ended;
        Decode(code, &ended);
        if (!ended) FuzzFail("compiled code that does not decode to its end");
        return 1;
      });
  if (result.error && !MacroCompileErrorText(result.error) && result.error != -1)
    FuzzFail("compiler error %d has no text", result.error);
  return 100 + result.error * 4 + (macros > 2 ? 3 : macros);
}

const char* const kMacroTokens[] = {"MAC\x03Tellarc", "MACRO(\"t\",\"a\")\n", "END;\n", "Send(\"x\");\n",
                                    "Wait(10);\n", "OpenChannel(1,\"x.chn\");\n", "@GOTO X\n", "@X\n",
                                    "Time()", "Date()", "! note\n", "\x10\x05", "\x90\x05", "\x00\x00", nullptr};

}  // namespace

const TFuzzTarget kFuzzMacro = {"macro", RunMacro, 4096, SetUp, kMacroTokens};
