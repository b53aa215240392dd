// A DDE server of the tests, in a process of its own (DDEML will not be
// client and server on one thread): "ddepeer SERVICE RECORD" serves topic
// "alarms", appends "execute <text>" and "poke <item> <bytes> <text>" lines
// to RECORD, writes RECORD.ready once it is registered, and ends on the
// execute "quit" or after a minute.
#include <windows.h>
#include <ddeml.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

DWORD Instance = 0;
HSZ Topic = nullptr;
std::string Record;

void Line(const std::string& text) {
  if (FILE* file = fopen(Record.c_str(), "ab")) {
    fprintf(file, "%s\n", text.c_str());
    fclose(file);
  }
}

std::string ItemName(HSZ item) {
  char name[256] = "";
  DdeQueryStringA(Instance, item, name, sizeof name, CP_WINANSI);
  return name;
}

HDDEDATA CALLBACK Serve(UINT type, UINT, HCONV, HSZ topic, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT: return (HDDEDATA)(DdeCmpStringHandles(topic, Topic) == 0);
    case XTYP_EXECUTE: {
      char text[1024] = "";
      DdeGetData(data, (BYTE*)text, sizeof text - 1, 0);
      Line(std::string("execute ") + text);
      if (!strcmp(text, "quit")) PostQuitMessage(0);
      return (HDDEDATA)DDE_FACK;
    }
    case XTYP_POKE: {
      char bytes[1024] = "";
      DWORD size = DdeGetData(data, (BYTE*)bytes, sizeof bytes - 1, 0);
      Line("poke " + ItemName(item) + " " + std::to_string(size) + " " + bytes);
      return (HDDEDATA)DDE_FACK;
    }
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Record = argv[2];
  if (DdeInitializeA(&Instance, Serve, APPCLASS_STANDARD | CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS, 0) !=
      DMLERR_NO_ERROR)
    return 3;
  HSZ service = DdeCreateStringHandleA(Instance, argv[1], CP_WINANSI);
  Topic = DdeCreateStringHandleA(Instance, "alarms", CP_WINANSI);
  if (!DdeNameService(Instance, service, nullptr, DNS_REGISTER)) return 4;
  if (FILE* ready = fopen((Record + ".ready").c_str(), "wb")) fclose(ready);
  SetTimer(nullptr, 0, 60000, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER) break;
    DispatchMessageA(&msg);
  }
  DdeNameService(Instance, service, nullptr, DNS_UNREGISTER);
  DdeUninitialize(Instance);
  return 0;
}
