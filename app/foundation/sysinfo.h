// Texts that describe the program and the machine: build date, file and
// browser versions, the Windows version, and text escaped for a mail link.
#pragma once

#include <windows.h>

#include "fileversion.h"  // the version reader of the utilities

// "yyyy-mm-dd" and "yyyymmdd" of this build, in buffers of their own that
// the next call overwrites.
const char* GetBuildDateText();
const char* GetBuildDate();
// The same from a compiler date text such as "Apr  5 2010"; joined puts
// hyphens between the parts. A month name not known gives month 13.
void FormatBuildDate(const char* compilerDate, int joined, char* out, int size);

// out holds EscapedMailTextSize(text) bytes: a line feed takes six, so
// three times the text plus one is not always enough.
void EscapeMailText(const char* text, char* out);
size_t EscapedMailTextSize(const char* text);

// The version tag of a plug-in: the US English block's InternalName is
// "QV500PLUGIN", compared case-sensitively.
int HasPluginTag(const char* path);
// The program that opens ".htm" files, with ", Version " and its version
// when it has one.
BOOL GetDefaultBrowser(char* out);
// Name, edition and build of the running Windows.
BOOL GetWindowsVersionText(char* out);
// The same from given version information and product type.
void FormatWindowsVersion(const OSVERSIONINFOA& info, const char* productType, char* out);
