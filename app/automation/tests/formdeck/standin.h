// What the test bridge saw of its last request, read by the tests.
#pragma once

#include <windows.h>

// The request record as the bridge reads it.
#pragma pack(push, 4)
struct FormDeckStandInRequest {
  DWORD size;
  const char* command;
  const char* code;
  const char* grammar;
  const char* action;
  void* view;
  void* channel;
  int linkState;
  int targetType;
  void(WINAPI* cmdReady)(const char* text, void* view);
  int(WINAPI* getDefault)(void* channel, int flags, const char* name, char* buffer, int size);
  int(WINAPI* setDefault)(void* channel, int flags, const char* name, const char* value);
  int(WINAPI* requestDoc)(void* channel, const char* text, unsigned value1, unsigned value2);
  DWORD reserved[2];
};
#pragma pack(pop)

struct StandInRecord {
  int inits, exits, closes, requests, answered, open;
  DWORD size;
  char command[2048];
  char code[256];
  char grammar[MAX_PATH];
  char action[16];
  int hasAction;
  void* view;
  void* channel;
  int linkState, targetType;
  int getResult, setResult;
  char gotValue[64];
};

typedef StandInRecord*(WINAPI* StandInRecordFn)();
