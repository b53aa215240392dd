// The directory layer's texts: lines of the local directory file "nc.cnf"
// through its reader, and attribute values (KEY=VALUE lists, as directory
// elements and channel parameters carry them) through the pair reader and
// the channel generation of cfgvault.
#include <windows.h>

#include <string>
#include <vector>

#include "cfgvault.h"
#include "confile.h"
#include "direntry.h"
#include "targets.h"

namespace {

std::string confPath;

void SetUpConf() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  confPath = std::string(temp) + "fuzz_nc_" + std::to_string(GetCurrentProcessId()) + ".cnf";
}

int RunConf(const uint8_t* data, size_t size) {
  if (FILE* file = fopen(confPath.c_str(), "wb")) {
    fwrite(data, 1, size, file);
    fclose(file);
  } else {
    FuzzFail("the input file could not be written");
    return -1;
  }
  std::vector<TConfGroup> groups;
  DWORD timeLimit = 0;
  if (!NCReadConfFile(confPath.c_str(), groups, timeLimit)) {
    FuzzFail("a file that exists was not read");
    return -1;
  }
  if (groups.size() > NC_CONF_MAX_GROUPS) FuzzFail("%u groups", (unsigned)groups.size());
  for (const TConfGroup& g : groups)
    if (g.server.size() > NC_CONF_LINE_LENGTH || g.directory.size() > NC_CONF_LINE_LENGTH)
      FuzzFail("a value longer than a line");
  return (int)(groups.size() > 4 ? 4 : groups.size()) + (timeLimit == NC_CONF_DEFAULT_TIMEOUT ? 10 : 0);
}

void SetUpAttributes() {
  NCStartup(512, 0);
  // A channel directory of our own: generation looks for free names there.
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "fuzz_gen_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), 0);
  NCSetChannelDirectory(&folder[0], 0);
}

int RunAttributes(const uint8_t* data, size_t size) {
  // A value is a text: it ends at its first NUL, as the directory gives it.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* value = text.c_str();
  int outcome = 0;
  for (int mode : {TOKEN_COMMA_MODE, TOKEN_LINE_MODE}) {
    TAttribute* list = 0;
    int length = ReadPairs(value, list, mode);
    char small[64];
    TAttribute::ListToText(list, small, sizeof small);
    if (strlen(small) >= sizeof small) FuzzFail("the list text ran past its buffer");
    TAttribute::PathToText(list);
    outcome = outcome * 4 + (length ? 1 : 0) + (TAttribute::Count(list) > 2 ? 2 : 0);
    TAttribute::FreeList(list);
  }
  TDirEntry entry = TDirEntry::FromText(value);
  char file[MAX_PATH];
  entry.GetChannelFileName(file, sizeof file);
  entry.HasObjectClass("device");
  entry.Free();
  // The channel generated from the attributes, without a file or a reservation.
  NCHANNEL channel = NCSelectChannelParam(value, NCSEL_READONLY | NCSEL_NORESERVE);
  if (channel) {
    char name[256];
    NCGetProp(channel, &GUID_NC_NAME, 0, name, sizeof name - 1);
    NCDeselectChannel(channel);
    outcome += 100;
  }
  return outcome;
}

const char* const kConfTokens[] = {"DIRSERVER=", "DIRPORT=", "SEARCHBASE=", "DIRECTORY=", "TIMEOUT=", "\r\n", "\n",
                                   "=", "\"", ",", ";", " ", nullptr};
const char* const kAttributeTokens[] = {"protocol=", "telnet", "ssh", "target=", "telnet.host=", "telnet.port=",
                                        "name=", "objectclass=", "=", "\"", ",", ";", "\\", nullptr};

}  // namespace

const TFuzzTarget kFuzzConfFile = {"nccnf", RunConf, 8192, SetUpConf, kConfTokens};
const TFuzzTarget kFuzzAttributes = {"ldapattr", RunAttributes, 4096, SetUpAttributes, kAttributeTokens};
