// The hypertext book viewer stand-in: a DDE server on the service "DTEXT"
// that takes one conversation per book on the topic "BOOK(book,collection)"
// and answers script requests (the item names) from a table, with a main
// window of the class "Dtxwin". It logs every start, connection and script
// to the file DOCVIEWER_LOG names.
//
// Steered by the environment it inherits:
//   DTEXT_BOOKS   the books it knows, separated by ";" (else "Core;Manual")
//   DTEXT_MATCH   answers to idmatch by attribute, "attribute=answer;..."
//                 (an attribute not listed answers "0"; the answer "-"
//                 sends no data)
//   DOCVIEWER_DELAY  milliseconds before the service is registered
// Answers: idmatch from the table; opening a view window "0,<id>" with a new
// id (from 101) for windowId=0; closing "0,<id>"; returnData "0,<id>,<text>"
// and a line feed. A test gives the text to return with WM_COPYDATA
// "ReturnData=<id>,<text>" to the window; the stand-in then broadcasts the
// registered message "Browser_ReturnData" with the id, as the viewer's
// plug-in does.
#include <windows.h>
#include <ddeml.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "standin.h"

namespace {

using standin::Environment;
using standin::Log;


DWORD Instance = 0;
HSZ Service = nullptr;
HWND Main = nullptr;
long NextWindow = 101;
std::string ReturnText;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    fields.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return fields;
    start = at + 1;
  }
}

std::string Text(HSZ handle) {
  char text[2048] = "";
  DdeQueryStringA(Instance, handle, text, sizeof text, CP_WINANSI);
  return text;
}

bool KnowsTopic(const std::string& topic) {
  if (topic.compare(0, 5, "BOOK(") != 0) return false;
  std::string book = topic.substr(5, topic.find(',') - 5);
  std::string books = Environment("DTEXT_BOOKS");
  for (const std::string& known : Split(books.empty() ? "Core;Manual" : books, ';'))
    if (known == book) return true;
  return false;
}

// The value of "name=" among the script's comma-separated fields.
std::string Field(const std::string& script, const std::string& name) {
  size_t at = script.find("," + name + "=");
  if (at == std::string::npos) return std::string();
  at += name.size() + 2;
  size_t end = script.find_first_of(",\"", at);
  return script.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The answer to a script; false when none is sent.
bool Answer(const std::string& script, std::string& answer) {
  const std::string idmatch = "ebt-eval(\"idmatch(";
  if (script.compare(0, idmatch.size(), idmatch) == 0) {
    std::string attribute = script.substr(idmatch.size(), script.find(',') - idmatch.size());
    answer = "0";
    for (const std::string& entry : Split(Environment("DTEXT_MATCH"), ';')) {
      size_t equals = entry.find('=');
      if (equals != std::string::npos && entry.substr(0, equals) == attribute) answer = entry.substr(equals + 1);
    }
    return answer != "-";
  }
  long window = atol(Field(script, "windowId").c_str());
  if (script.find("windowAction=activateWindow") != std::string::npos) {
    if (!window) window = NextWindow++;
    answer = "0," + std::to_string(window);
    return true;
  }
  if (script.find("windowAction=closeWindow") != std::string::npos) {
    answer = "0," + std::to_string(window);
    return true;
  }
  if (script.find(",returnData") != std::string::npos) {
    answer = "0," + std::to_string(window) + "," + ReturnText + "\n";
    return true;
  }
  answer = "1,0";
  return true;
}

HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT: {
      std::string name = Text(topic);
      bool known = KnowsTopic(name);
      Log((known ? "connect " : "refused ") + name);
      return (HDDEDATA)(UINT_PTR)known;
    }
    case XTYP_DISCONNECT:
      Log("disconnect");
      return nullptr;
    case XTYP_REQUEST: {
      if (format != CF_TEXT) return nullptr;
      std::string script = Text(item), answer;
      Log("request " + script);
      if (!Answer(script, answer)) return nullptr;
      return DdeCreateDataHandle(Instance, (BYTE*)answer.c_str(), (DWORD)answer.size() + 1, 0, item, CF_TEXT, 0);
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
  Service = DdeCreateStringHandleA(Instance, "DTEXT", CP_WINANSI);
  if (DdeNameService(Instance, Service, nullptr, DNS_REGISTER)) Log("registered");
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA: {
      const COPYDATASTRUCT* copy = (const COPYDATASTRUCT*)lParam;
      std::string text((const char*)copy->lpData, copy->cbData);
      text.resize(strlen(text.c_str()));
      const std::string key = "ReturnData=";
      size_t comma = text.find(',');
      if (text.compare(0, key.size(), key) != 0 || comma == std::string::npos) return FALSE;
      long id = atol(text.c_str() + key.size());
      ReturnText = text.substr(comma + 1);
      Log("posted " + std::to_string(id));
      PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("Browser_ReturnData"), (WPARAM)id, 0);
      return TRUE;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return standin::Run(instance, "Dtxwin", "Hyperbook", WindowProc, Main, Register, true, Instance, Service);
}
