// The telephony line functions the modem driver calls, as a small layer of
// our own: each modem is a serial port named in the registry and driven
// with AT commands. A pty has no modem lines, so the call's progress and
// its end come from the modem's result texts. The calls keep the names,
// records and codes of the Windows telephony API (tapi.h).
#pragma once

#include <windows.h>

#include <tapi.h>

// HKEY_CURRENT_USER\<this key>\<n>, n = 0, 1, ...: "Name" (the line name)
// and "Port" ("COM9"), one subkey per modem, in the order of their names.
extern const char kTapiModemKey[];

// What the layer sends, for a reader of its traces: the longest wait for a
// modem result after ATD or ATA (a remote end that rings out).
const DWORD kTapiDialWait = 120000;
