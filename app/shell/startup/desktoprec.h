// What the desktop file keeps of the last session: a record per channel
// number, the identities of the open channels, the open and the recently
// closed command-file windows, and the desktop format version.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "appguids.h"
#include "chandesk.h"

QV_GUID(GUID_QV_OPEN_FILE_WINDOW, 0x24A8AFC0, 0xA138, 0x11D1, 0xB9, 0xD2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
QV_GUID(GUID_QV_CLOSED_FILE, 0x24A8AFC1, 0xA138, 0x11D1, 0xB9, 0xD2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
QV_GUID(GUID_QV_OPEN_CHANNEL_ID, 0x24A8AFC3, 0xA138, 0x11D1, 0xB9, 0xD2, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
QV_GUID_113A(GUID_QV_DESKTOP_VERSION, 0x113A8491);

enum { QV_DESKTOP_VERSION = 0x720, QV_CLOSED_FILES = 5, QV_FILE_WINDOW_RECORD = 56 };

// A command-file window: its 56-byte window record and its path.
int StoreFileWindowRecord(const GUID& guid, unsigned index, const char* path, const void* windowRecord);
int ReadFileWindowRecord(const GUID& guid, unsigned index, std::string& path, BYTE* windowRecord);

// The desktop format state of a stored version (0 current to 3 none).
int DesktopVersionState(const LONG* version);
