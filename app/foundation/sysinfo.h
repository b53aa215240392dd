// Texts that describe the program and the machine: build date, file and
// browser versions, the Windows version, and text escaped for a mail link.
#pragma once

#include <windows.h>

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

// "%d.%d.%d.%d" of the file's version resource; false (out empty) without.
BOOL GetFileVersionText(const char* path, char* out);
// A text of the file's version resource, "\StringFileInfo\<block>\<name>";
// false (out empty) when the file has none. The file is only read, never
// loaded as a module.
BOOL GetFileVersionString(const char* path, const char* block, const char* name, char* out, int size);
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
