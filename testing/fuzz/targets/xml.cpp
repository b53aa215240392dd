// XML documents through xml4: the parser, the tree walk and the lookups
// the settings and prompts readers make, and (on Windows) the prompts
// reader itself over a real file. The rest builds natively too.
#ifdef _WIN32
#include <windows.h>

#include "prompts.h"
#endif
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "targets.h"
#include "xml4.h"

namespace {

std::string promptsPath;

void SetUpXml() {
#ifdef _WIN32
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  promptsPath = std::string(temp) + "fuzz_prompts_" + std::to_string(GetCurrentProcessId()) + ".xml";
#endif
}

int RunXml(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  XML4::Parser parser;
  bool parsed = parser.Parse(in);
  int line = 0, column = 0;
  int error = parser.GetError(line, column);
  if (parsed && error) FuzzFail("a parse that succeeded reports error %d", error);
  XML4::Element* root = parser.GetRoot();
  int elements = 0;
  if (root) {
    for (XML4::XmlTreeIterator it(root); it.Current(); it.Next()) {
      XML4::Element* e = it.Current();
      for (size_t i = 0; i < e->GetAttributeCount(); ++i) e->GetAttribute(i);
      for (size_t i = 0; i < e->GetContentCount(); ++i) e->GetContent(i);
      if (++elements > 1000000) {
        FuzzFail("the tree walk does not end");
        break;
      }
    }
    // What the settings reader and the prompts reader look up.
    root->ReadSettingValue("Tellarc.General.MaxChannels");
    root->ReadSettingValue("Tellarc.Color.Custom");
    root->ReadAttribute("Tellarc.General", "version");
    std::vector<std::string> list;
    root->ReadArray("Tellarc.Recent.File", list);
    root->FindElement("Orvel.Prompts.Target");
    std::ostringstream dump;
    XML4::DumpTree(root, dump);
  }
#ifdef _WIN32
  // The prompts reader on the same bytes as a file.
  if (FILE* file = fopen(promptsPath.c_str(), "wb")) {
    fwrite(data, 1, size, file);
    fclose(file);
    char* items = ReadPromptList("ravix11", "Password", promptsPath.c_str());
    FreePromptList(items);
  }
#endif
  return parsed ? 1 + (elements > 8 ? 8 : elements) : -error;
}

const char* const kXmlTokens[] = {"<", ">", "</", "/>", "<?xml version=\"1.0\"?>", "<!--", "-->", "=\"", "\"",
                                  "&amp;", "&lt;", "&#", "&#x", ";", "<![CDATA[", "]]>", "<Target name=\"ravix11\">",
                                  "<Password>", "<item>", nullptr};

}  // namespace

const TFuzzTarget kFuzzXml = {"xml", RunXml, 16384, SetUpXml, kXmlTokens};
