// The library's four entries: each obtains the process's link first,
// starting the form program when there is none.
#include "formdeck.h"

#include "decklink.h"

using formdeck::FormDeckLink;
using formdeck::FormDeckMessage;

namespace {

// Every call goes through the one FormDeckLink that Get returns, and the link's outcome becomes
// the entry's int result. A host calls initCmForm2 first, because that makes the window through
// which the form program's requests come back. exitCmForm2 gives up the link, and a later entry
// obtains a new one.
HINSTANCE module = nullptr;
LONG attachments = 0;

const char* Text(const char* text) { return text ? text : ""; }

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    module = instance;
    InterlockedIncrement(&attachments);
  } else if (reason == DLL_PROCESS_DETACH) {
    InterlockedDecrement(&attachments);
  }
  return TRUE;
}

extern "C" {

int initCmForm2() {
  FormDeckLink& link = FormDeckLink::Get();
  if (link.State() != formdeck::LinkReady) return -1;
  if (link.MakeWindow(module)) return 0;
  // Without the window the program's requests could not reach the host.
  FormDeckLink::Release();
  return -1;
}

int WINAPI newCmForm2(FormDeckRequest* request) {
  FormDeckLink& link = FormDeckLink::Get();
  if (link.State() != formdeck::LinkReady || !request) return -1;
  // Kept before the open message goes out, because the form program may ask for a default value
  // while that message still waits for its answer.
  link.Keep(*request);
  FormDeckMessage open(formdeck::MsgOpenForm);
  open.Text(Text(request->commandLine))
      .Text(Text(request->commandCode))
      .Text(Text(request->grammarFile))
      .Text(Text(request->windowText))
      .Int(request->options & FormDeckOptionBit ? 1 : 0);
  int result = -1;
  return link.Request(open, result) ? result : -1;
}

int closeCmForm2() {
  int ignored = 0;
  return FormDeckLink::Get().Request(FormDeckMessage(formdeck::MsgCloseForm), ignored) ? 1 : 0;
}

int exitCmForm2() {
  int ignored = 0;
  const bool ended = FormDeckLink::Get().Request(FormDeckMessage(formdeck::MsgEnd), ignored);
  // Released even when the end request got no answer, so a dead link is not met again by the next
  // entry.
  FormDeckLink::Release();
  return ended ? 0 : -1;
}
}
