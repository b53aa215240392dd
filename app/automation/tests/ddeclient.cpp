// ddeclient.exe: a DDE client of the tests' own, run in a process of its
// own beside the program's DDE server. It runs its steps in order and
// writes one line per step into the answer file.
//
//   ddeclient ANSWERS STEP...
//
//   conn:TOPIC        a conversation with service "Tellarc" (the current one)
//   many:TOPIC:N      N conversations at once; "many N" with how many came
//   req:ITEM          "req ITEM=TEXT", or "req ITEM none"
//   poke:ITEM=TEXT    "poke ITEM 8000" (\n in TEXT is a line feed)
//   exec:TEXT         "exec TEXT 8000" (the answer's flags in hex)
//   warm:ITEM         a link that is told of new values but fetches none
//   hot:ITEM          a link that fetches each value
//   sleep:MS          waits without taking any message
//   pump:MS           serves messages for MS milliseconds
#include <windows.h>
#include <ddeml.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

DWORD Instance = 0;
FILE* Answers = nullptr;
std::vector<HCONV> Conversations;

HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_ADVDATA) {
    char name[256] = "";
    DdeQueryStringA(Instance, item, name, sizeof name, CP_WINANSI);
    char text[4096] = "";
    if (data) DdeGetData(data, (LPBYTE)text, sizeof text - 1, 0);
    fprintf(Answers, "data %s=%s\n", name, text);
    return (HDDEDATA)DDE_FACK;
  }
  return nullptr;
}

HSZ Name(const std::string& text) { return DdeCreateStringHandleA(Instance, text.c_str(), CP_WINANSI); }

HCONV Connect(const std::string& topic, DWORD instance = 0) {
  if (!instance) instance = Instance;
  HSZ service = DdeCreateStringHandleA(instance, "Tellarc", CP_WINANSI);
  HSZ name = DdeCreateStringHandleA(instance, topic.c_str(), CP_WINANSI);
  HCONV conv = DdeConnect(instance, service, name, nullptr);
  DdeFreeStringHandle(instance, service);
  DdeFreeStringHandle(instance, name);
  return conv;
}

// Further client instances: Wine's DDEML gives one instance one
// conversation per topic.
std::vector<DWORD> Others;

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'r') {
      out += '\r';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void Pump(DWORD ms) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void Step(const std::string& step) {
  size_t colon = step.find(':');
  std::string verb = step.substr(0, colon), rest = colon == std::string::npos ? "" : step.substr(colon + 1);
  HCONV conv = Conversations.empty() ? nullptr : Conversations.back();
  if (verb == "conn") {
    HCONV made = Connect(rest);
    fprintf(Answers, "conn %s %s\n", rest.c_str(), made ? "yes" : "no");
    if (made) Conversations.push_back(made);
  } else if (verb == "many") {
    size_t at = rest.find(':');
    int wanted = atoi(rest.substr(at + 1).c_str()), made = 0;
    for (int i = 0; i < wanted; ++i) {
      DWORD other = 0;
      if (DdeInitializeA(&other, (PFNCALLBACK)Callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) break;
      Others.push_back(other);
      if (HCONV one = Connect(rest.substr(0, at), other)) {
        Conversations.push_back(one);
        ++made;
      }
      Pump(50);
    }
    fprintf(Answers, "many %d\n", made);
  } else if (verb == "req") {
    HSZ item = Name(rest);
    HDDEDATA data = conv ? DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, 5000, nullptr) : nullptr;
    if (data) {
      char text[8192] = "";
      DdeGetData(data, (LPBYTE)text, sizeof text - 1, 0);
      DdeFreeDataHandle(data);
      fprintf(Answers, "req %s=%s\n", rest.c_str(), text);
    } else {
      fprintf(Answers, "req %s none\n", rest.c_str());
    }
    DdeFreeStringHandle(Instance, item);
  } else if (verb == "poke") {
    size_t equals = rest.find('=');
    HSZ item = Name(rest.substr(0, equals));
    std::string text = Unescape(rest.substr(equals + 1));
    DWORD result = 0;
    HDDEDATA done = DdeClientTransaction((LPBYTE)text.c_str(), (DWORD)text.size() + 1, conv, item, CF_TEXT, XTYP_POKE,
                                         5000, &result);
    fprintf(Answers, "poke %s %lx\n", rest.substr(0, equals).c_str(), done ? (unsigned long)(result & 0xFFFF) : 0ul);
    DdeFreeStringHandle(Instance, item);
  } else if (verb == "exec") {
    std::string text = Unescape(rest);
    DWORD result = 0;
    HDDEDATA done =
        DdeClientTransaction((LPBYTE)text.c_str(), (DWORD)text.size() + 1, conv, nullptr, 0, XTYP_EXECUTE, 5000, &result);
    unsigned long flags = (unsigned long)(result & 0xFFFF);
    if (!done && !flags && DdeGetLastError(Instance) == DMLERR_BUSY) flags = DDE_FBUSY;
    fprintf(Answers, "exec %s %lx\n", rest.c_str(), flags);
  } else if (verb == "warm" || verb == "hot") {
    HSZ item = Name(rest);
    UINT type = XTYP_ADVSTART | (verb == "warm" ? XTYPF_NODATA : 0);
    HDDEDATA done = DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, type, 5000, nullptr);
    fprintf(Answers, "%s %s %s\n", verb.c_str(), rest.c_str(), done ? "yes" : "no");
    DdeFreeStringHandle(Instance, item);
  } else if (verb == "sleep") {
    Sleep((DWORD)atoi(rest.c_str()));
  } else if (verb == "pump") {
    Pump((DWORD)atoi(rest.c_str()));
  }
  fflush(Answers);
  // What DDEML still has to say about this step is served before the next.
  if (verb != "sleep" && verb != "pump") Pump(100);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Answers = fopen(argv[1], "wb");
  if (!Answers) return 2;
  if (DdeInitializeA(&Instance, (PFNCALLBACK)Callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
    fprintf(Answers, "no DDEML\n");
    return 1;
  }
  for (int i = 2; i < argc; ++i) Step(argv[i]);
  for (HCONV conv : Conversations) DdeDisconnect(conv);
  for (DWORD other : Others) DdeUninitialize(other);
  DdeUninitialize(Instance);
  fclose(Answers);
  return 0;
}
