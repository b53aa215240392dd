// What the page test's stand-ins of the module frame record.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

typedef void* HCHANNEL;

// Every MmlRecordHandleError call: the handle and the code.
extern std::vector<std::pair<HCHANNEL, DWORD>> handleErrors;
