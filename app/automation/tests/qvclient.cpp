// qvclient.exe: an automation client of the tests' own, in a process of its
// own, calling the terminal's main and channel objects through their
// vtables across the process boundary. One line per step goes into the
// answer file.
//
//   qvclient ANSWERS STEP...
//
//   main              creates the main object          "main 0" (the HRESULT)
//   version           "version 1824"
//   name:TEXT         SetClientName
//   chan:N            GetChannelPointer(N)             "chan 0"
//   buffer:SIZE:FILTER SetReadBuffer
//   advise:MASK       a sink on the channel object; it answers event 11
//                     with S_FALSE once, and empties the buffer in event 112
//   late              from now on the sink leaves the buffer alone in event
//                     112: it is read from the client's own loop only
//   write:TEXT        Write of the text with CR ("\r" appended)
//   read:TEXT:MS      reads (serving messages) until TEXT came: "read yes"
//   await:TEXT:MS     serves messages only, reading when told of an
//                     overflow, for MS milliseconds; then reads the rest:
//                     "read yes" when TEXT came
//   events[:E:MS]     the events the sink saw, "events 110 121 ...";
//                     with E, after serving messages until E came (a
//                     client's read may take the data before its event)
//   lock:0|1          LockChannel                      "lock 0"
//   serve:MS          serves messages for MS milliseconds
//   bulk:BYTES:MS     reads (serving messages) until BYTES came, then sets
//                     the event "TellarcQvReadBench" when it exists:
//                     "bulk yes N R E110 E111 E112" with the bytes read,
//                     the Read calls made and the data events seen
#include <windows.h>
#include <initguid.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "comcreate.h"
#include "qvauto.h"

namespace {

FILE* Answers = nullptr;
IQvMain* Main = nullptr;
IQvChannel* Channel = nullptr;
std::string Received;
int Reads = 0;

// Empties the channel object's buffer: a Read of maxsize 0 takes all of
// it, so one call does (a second would only ask the other process again).
void Drain() {
  if (!Channel) return;
  SAFEARRAY* data = nullptr;
  int avail = 0;
  ++Reads;
  if (FAILED(Channel->Read(0, &data, &avail)) || !data) return;
  char* bytes = nullptr;
  SafeArrayAccessData(data, (void**)&bytes);
  Received.append(bytes, data->rgsabound[0].cElements);
  SafeArrayUnaccessData(data);
  SafeArrayDestroy(data);
}

class TSink : public IQvEvent {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IQvEvent)) {
      *out = static_cast<IQvEvent*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Notify(int event, BSTR) override {
    events.push_back(event);
    if (event == 112 && drainOnOverflow) Drain();
    if (event == 11 && !refused) {
      refused = 1;
      return S_FALSE;
    }
    return S_OK;
  }
  std::vector<int> events;
  int refused = 0;
  int drainOnOverflow = 1;
} Sink;

// Serves messages for ms milliseconds: a wait ends with the time left, not
// later.
void Serve(DWORD ms) {
  DWORD start = GetTickCount();
  for (DWORD spent; (spent = GetTickCount() - start) < ms;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_ALLINPUT);
  }
}

BSTR Text(const std::string& text) {
  std::wstring wide(text.begin(), text.end());
  return SysAllocStringLen(wide.data(), (UINT)wide.size());
}

void Step(const std::string& step) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = step.find(':', start);
    parts.push_back(step.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  const std::string& verb = parts[0];
  HRESULT result = S_OK;
  if (verb == "main") {
    result = CreateLocalObject(CLSID_Tellarc_Application, IID_IQvMain, (void**)&Main);
  } else if (verb == "version" && Main) {
    int version = 0;
    Main->GetVersion(&version);
    fprintf(Answers, "version %d\n", version);
    return;
  } else if (verb == "name" && Main) {
    BSTR name = Text(parts[1]);
    result = Main->SetClientName(name);
    SysFreeString(name);
  } else if (verb == "chan" && Main) {
    result = Main->GetChannelPointer(atoi(parts[1].c_str()), &Channel);
  } else if (verb == "buffer" && Channel) {
    result = Channel->SetReadBuffer(atoi(parts[1].c_str()), strtol(parts[2].c_str(), nullptr, 16));
  } else if (verb == "advise" && Channel) {
    result = Channel->Advise(&Sink, strtol(parts[1].c_str(), nullptr, 16));
  } else if (verb == "write" && Channel) {
    std::string text = parts[1] + "\r";
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, (ULONG)text.size());
    char* at = nullptr;
    SafeArrayAccessData(bytes, (void**)&at);
    memcpy(at, text.data(), text.size());
    SafeArrayUnaccessData(bytes);
    result = Channel->Write(bytes);
    SafeArrayDestroy(bytes);
  } else if (verb == "read") {
    DWORD began = GetTickCount();
    while (Received.find(parts[1]) == std::string::npos && GetTickCount() - began < (DWORD)atoi(parts[2].c_str())) {
      Serve(20);
      Drain();
    }
    fprintf(Answers, "read %s\n", Received.find(parts[1]) != std::string::npos ? "yes" : "no");
    return;
  } else if (verb == "await") {
    Serve((DWORD)atoi(parts[2].c_str()));
    Drain();
    fprintf(Answers, "read %s\n", Received.find(parts[1]) != std::string::npos ? "yes" : "no");
    return;
  } else if (verb == "events") {
    if (parts.size() >= 3) {
      const int wanted = atoi(parts[1].c_str());
      DWORD began = GetTickCount();
      auto seen = [&] {
        for (int event : Sink.events)
          if (event == wanted) return true;
        return false;
      };
      while (!seen() && GetTickCount() - began < (DWORD)atoi(parts[2].c_str())) Serve(20);
    }
    fprintf(Answers, "events");
    for (int event : Sink.events) fprintf(Answers, " %d", event);
    fprintf(Answers, "\n");
    return;
  } else if (verb == "lock" && Channel) {
    result = Channel->LockChannel(parts[1] == "1" ? VARIANT_TRUE : VARIANT_FALSE);
  } else if (verb == "bulk") {
    const size_t wanted = strtoul(parts[1].c_str(), nullptr, 10);
    DWORD began = GetTickCount();
    while (Received.size() < wanted && GetTickCount() - began < (DWORD)atoi(parts[2].c_str())) {
      Serve(10);
      Drain();
    }
    if (HANDLE done = OpenEventA(EVENT_MODIFY_STATE, FALSE, "TellarcQvReadBench")) {
      SetEvent(done);
      CloseHandle(done);
    }
    int seen[3] = {};
    for (int event : Sink.events)
      if (event >= 110 && event <= 112) ++seen[event - 110];
    fprintf(Answers, "bulk %s %u %d %d %d %d\n", Received.size() >= wanted ? "yes" : "no", (unsigned)Received.size(),
            Reads, seen[0], seen[1], seen[2]);
    return;
  } else if (verb == "late") {
    Sink.drainOnOverflow = 0;
  } else if (verb == "serve") {
    Serve((DWORD)atoi(parts[1].c_str()));
    return;
  } else {
    result = E_UNEXPECTED;
  }
  fprintf(Answers, "%s %lx\n", verb.c_str(), (unsigned long)result);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Answers = fopen(argv[1], "wb");
  if (!Answers) return 2;
  setvbuf(Answers, nullptr, _IONBF, 0);
  CoInitialize(nullptr);
  for (int i = 2; i < argc; ++i) Step(argv[i]);
  if (Channel) Channel->Release();
  if (Main) Main->Release();
  CoUninitialize();
  fclose(Answers);
  return 0;
}
