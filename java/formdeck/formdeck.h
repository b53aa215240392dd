// formdeck.dll: shows command forms through the separate Java command-form
// program, which it starts and talks to over one loopback TCP connection.
#pragma once

#include <stddef.h>
#include <windows.h>

extern "C" {

typedef void(WINAPI* FormDeckCommandReadyFn)(const char* command, void* readyContext);
typedef int(WINAPI* FormDeckGetDefaultFn)(void* valueContext, int scope, const char* name, char* value, int size);
typedef int(WINAPI* FormDeckSetDefaultFn)(void* valueContext, int scope, const char* name, const char* value);
typedef int(WINAPI* FormDeckDocumentationFn)(void* valueContext, const char* command, const char* text, int number);

// What newCmForm2 is given for one form.
#pragma pack(push, 4)
struct FormDeckRequest {
  DWORD size;               // 60, not checked
  const char* commandLine;  // the MML command at the caret
  const char* commandCode;
  const char* grammarFile;  // the command's ".pcm" file
  const char* windowText;
  void* readyContext;  // handed back with the finished command
  void* valueContext;  // handed back with the default and documentation requests
  DWORD options;       // only FormDeckOptionBit is forwarded
  DWORD unused;
  FormDeckCommandReadyFn commandReady;
  FormDeckGetDefaultFn getDefault;
  FormDeckSetDefaultFn setDefault;
  FormDeckDocumentationFn documentation;
  DWORD zero[2];
};
#pragma pack(pop)
static_assert(sizeof(FormDeckRequest) == 60, "FormDeckRequest size");
static_assert(offsetof(FormDeckRequest, commandLine) == 4, "FormDeckRequest command line");
static_assert(offsetof(FormDeckRequest, readyContext) == 20, "FormDeckRequest ready context");
static_assert(offsetof(FormDeckRequest, options) == 28, "FormDeckRequest options");
static_assert(offsetof(FormDeckRequest, commandReady) == 36, "FormDeckRequest command-ready callback");
static_assert(offsetof(FormDeckRequest, documentation) == 48, "FormDeckRequest documentation callback");

enum { FormDeckOptionBit = 2 };
// The value buffer the get-default callback fills.
enum { FormDeckValueSize = 999 };

// 0 when the link to the form program is ready and its window exists.
int initCmForm2();
// The form program's answer to the form, -1 when the link is not ready.
int WINAPI newCmForm2(FormDeckRequest* request);
// 1 once the form program answered the close request.
int closeCmForm2();
// 0 once the form program answered the end request and the link is gone.
int exitCmForm2();
}
