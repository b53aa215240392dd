// The program's own list of data sources, for a driver manager that cannot
// show its data source dialog.
#pragma once

#include <windows.h>

#include <string>

// The caption of the list.
extern const char kPickDataSourceCaption[];

// Lists the data sources the driver manager knows (SQLDataSources on env)
// in a modal box; answers false when the operator cancels or there are
// none to choose.
bool PickDataSource(HWND owner, void* env, std::string* chosen);
