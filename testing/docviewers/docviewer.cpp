// A document viewer stand-in: a DDE server on its service and topic
// (DV_TOPIC, "Browser" unless given), with a main window of the viewer's
// class. Every start, connection, advise loop, request and command goes as
// one line to the file that DOCVIEWER_LOG names, so that a test reads what a
// driver sent.
//
// Steered by the environment it inherits (a driver starts it without any
// switches of the test's):
//   DOCVIEWER_VERSION   the "Information" text (else the built-in one)
//   DOCVIEWER_DATABASE  the database open at start
//   DOCVIEWER_DELAY     milliseconds before the service is registered
//   DOCVIEWER_NODDE     when set: the window only, no DDE service
//   DOCVIEWER_SLOW      "Item=ms": the first request of the item is
//                       answered that many ms late
//   DOCVIEWER_BUSY      "Item=ms": after answering the first request of
//                       the item, busy that many ms before the next message
// A test hands it advise data with WM_COPYDATA "Item=text" to the window.
//
// Commands understood: [Database(book)], [LoadDoc(word[,category])],
// [SearchText(code)], [Search(book,word,category,code)],
// [FetchFile(book,name,file)], [Activate]. A word or a document name that
// starts with "MISSING" is not found; any other is. A fetched document whose
// name starts with "SLOW" and a number is written that many ms later.
#include <windows.h>
#include <ddeml.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "standin.h"

#ifndef DV_TOPIC
#define DV_TOPIC "Browser"
#endif

namespace {

using standin::Environment;
using standin::Log;

const char* const Items[] = {"Information", "Database", "Document", "FirstFound", "NextFound", "Transfer"};
enum { ItemCount = sizeof Items / sizeof Items[0] };
const UINT PostAdvise = WM_APP + 1, Busy = WM_APP + 2;

DWORD Instance = 0;
HSZ Service = nullptr, Topic = nullptr;
HSZ ItemHandles[ItemCount] = {};
std::string Values[ItemCount];
std::string Version = DV_VERSION;
std::string SlowItem;
DWORD SlowWait = 0;
std::string BusyItem;
DWORD BusyWait = 0;
HWND Main = nullptr;

int ItemIndex(HSZ item) {
  for (int i = 0; i < ItemCount; ++i)
    if (ItemHandles[i] && !DdeCmpStringHandles(item, ItemHandles[i])) return i;
  return -1;
}

int ItemIndex(const std::string& name) {
  for (int i = 0; i < ItemCount; ++i)
    if (name == Items[i]) return i;
  return -1;
}

void SetItem(int index, const std::string& value) {
  Values[index] = value;
  // Advised from the window, outside the callback that changed it.
  PostMessageA(Main, PostAdvise, index, 0);
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

std::string Result(const std::string& word) {
  return word.compare(0, 7, "MISSING") == 0 ? "-" : word + ".pcm";
}

void Run(const std::string& name, const std::string& arguments) {
  std::vector<std::string> fields = Split(arguments);
  if (name == "Database") {
    SetItem(1, arguments);
  } else if (name == "LoadDoc") {
    SetItem(3, Result(fields[0]));
  } else if (name == "Search") {
    if (!fields[0].empty()) SetItem(1, fields[0]);
    SetItem(3, Result(fields.size() > 1 ? fields[1] : ""));
  } else if (name == "FetchFile" && fields.size() == 3 && fields[1].compare(0, 7, "MISSING") != 0) {
    // "SLOW<ms>": the answer comes that much later.
    if (fields[1].compare(0, 4, "SLOW") == 0) Sleep((DWORD)atoi(fields[1].c_str() + 4));
    FILE* file = fopen(fields[2].c_str(), "wb");
    if (file) {
      fprintf(file, "%s of %s\r\n", fields[1].c_str(), fields[0].c_str());
      fclose(file);
    }
  }
}

// Every "[Name(arguments)]" or "[Name]" of the text, in order.
void Execute(const std::string& text) {
  size_t at = 0;
  while ((at = text.find('[', at)) != std::string::npos) {
    size_t end = text.find(']', at);
    if (end == std::string::npos) return;
    std::string command = text.substr(at + 1, end - at - 1);
    size_t open = command.find('(');
    std::string arguments;
    if (open != std::string::npos) {
      size_t close = command.rfind(')');
      arguments = command.substr(open + 1, close == std::string::npos || close < open ? std::string::npos
                                                                                     : close - open - 1);
      command.resize(open);
    }
    Run(command, arguments);
    at = end + 1;
  }
}

HDDEDATA Data(int index, UINT format) {
  if (format != CF_TEXT) return nullptr;
  const std::string& text = index == 0 ? Version : Values[index];
  return DdeCreateDataHandle(Instance, (BYTE*)text.c_str(), (DWORD)text.size() + 1, 0, ItemHandles[index],
                             CF_TEXT, 0);
}

HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data, ULONG_PTR,
                           ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      if (DdeCmpStringHandles(topic, Topic)) return nullptr;
      Log("connect");
      return (HDDEDATA)TRUE;
    case XTYP_DISCONNECT:
      Log("disconnect");
      return nullptr;
    case XTYP_ADVSTART: {
      int index = ItemIndex(item);
      if (index < 0) return nullptr;
      Log(std::string("advise ") + Items[index]);
      return (HDDEDATA)TRUE;
    }
    case XTYP_ADVSTOP: {
      int index = ItemIndex(item);
      if (index >= 0) Log(std::string("unadvise ") + Items[index]);
      return nullptr;
    }
    case XTYP_ADVREQ:
    case XTYP_REQUEST: {
      int index = ItemIndex(item);
      if (index < 0) return nullptr;
      if (type == XTYP_REQUEST) Log(std::string("request ") + Items[index]);
      if (type == XTYP_REQUEST && SlowItem == Items[index]) {
        SlowItem.clear();
        Sleep(SlowWait);
      }
      if (type == XTYP_REQUEST && BusyItem == Items[index]) {
        BusyItem.clear();
        PostMessageA(Main, Busy, BusyWait, 0);
      }
      return Data(index, format);
    }
    case XTYP_EXECUTE: {
      DWORD size = DdeGetData(data, nullptr, 0, 0);
      std::string text(size, '\0');
      if (size) DdeGetData(data, (BYTE*)&text[0], size, 0);
      text.resize(strlen(text.c_str()));
      Log("exec " + text);
      Execute(text);
      return (HDDEDATA)DDE_FACK;
    }
  }
  return nullptr;
}

void Register() {
  if (DdeInitializeA(&Instance, Callback, APPCLASS_STANDARD | CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS,
                     0) != DMLERR_NO_ERROR) {
    Log("no dde");
    return;
  }
  Service = DdeCreateStringHandleA(Instance, DV_SERVICE, CP_WINANSI);
  Topic = DdeCreateStringHandleA(Instance, DV_TOPIC, CP_WINANSI);
  for (int i = 0; i < ItemCount; ++i) ItemHandles[i] = DdeCreateStringHandleA(Instance, Items[i], CP_WINANSI);
  if (DdeNameService(Instance, Service, nullptr, DNS_REGISTER)) Log("registered");
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case PostAdvise:
      if (Instance) DdePostAdvise(Instance, Topic, ItemHandles[wParam]);
      return 0;
    case Busy:
      Sleep((DWORD)wParam);
      return 0;
    case WM_COPYDATA: {
      const COPYDATASTRUCT* copy = (const COPYDATASTRUCT*)lParam;
      std::string text((const char*)copy->lpData, copy->cbData);
      text.resize(strlen(text.c_str()));
      size_t equals = text.find('=');
      int index = equals == std::string::npos ? -1 : ItemIndex(text.substr(0, equals));
      if (index < 0) return FALSE;
      Log("given " + text);
      SetItem(index, text.substr(equals + 1));
      return TRUE;
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_RESTORE) Log("restored");
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  std::string version = Environment("DOCVIEWER_VERSION");
  if (!version.empty()) Version = version;
  Values[1] = Environment("DOCVIEWER_DATABASE");
  std::string slow = Environment("DOCVIEWER_SLOW");
  size_t equals = slow.find('=');
  if (equals != std::string::npos) {
    SlowItem = slow.substr(0, equals);
    SlowWait = (DWORD)atoi(slow.c_str() + equals + 1);
  }
  std::string busy = Environment("DOCVIEWER_BUSY");
  equals = busy.find('=');
  if (equals != std::string::npos) {
    BusyItem = busy.substr(0, equals);
    BusyWait = (DWORD)atoi(busy.c_str() + equals + 1);
  }
  return standin::Run(instance, DV_CLASS, DV_SERVICE, WindowProc, Main, Register,
                      Environment("DOCVIEWER_NODDE").empty(), Instance, Service);
}
