// File helpers of the document windows: the file dialog by file type, file
// signatures, drive types, the send cursor, and the error report of file
// operations.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// File types of the dialogs.
enum {
  FT_CMDFILE = 1, FT_SETTINGSXML = 3, FT_TRANSMIT = 5, FT_LOG = 6, FT_CHANNEL = 7, FT_MACRO = 8, FT_MESSAGE = 9,
  FT_ANY = 10, FT_SCHEDULER = 11
};

// Flags of ShowFileDialog: several files may be chosen; a save dialog
// leaves the question about an existing file to its caller; the filter
// that matches the proposed name's extension is preselected.
enum { FileDialogMultiple = 1, FileDialogNoOverwritePrompt = 2, FileDialogMatchName = 4 };

// open 1 for an open dialog, 0 for a save dialog; path holds the initial
// name and gets the chosen one (MAX_PATH bytes); chosen, when given, gets
// every name of a multiple choice. Non-zero when a file was chosen.
int ShowFileDialog(int open, const char* title, char* path, int fileType, int flags,
                   std::vector<std::string>* chosen);

// The initial path of a file dialog in parts: the directory (without a
// trailing backslash), a proposed name, or a pattern ("*..."), which
// selects the filter.
void SplitDialogPath(const char* path, std::string& directory, std::string& name, std::string& pattern);
// A saved name without an extension gets the extension of the filter
// (1-based index into a filter list) unless that extension holds '*'.
std::string AddFilterExtension(const std::string& path, const char* filter, int index);
// The extension of the first pattern of the file type's filter list (".log"),
// empty when it has none.
std::string FilterExtension(int fileType);

// True when the text from the path's last '.' equals the extension without
// regard to case and the file starts with the three signature bytes.
bool FileHasSignature(const char* path, const char* extension, const unsigned char signature[3]);
// The drive type of drive index 0 = A:.
UINT GetDriveTypeByIndex(int driveIndex);
// The cursor shown over a view whose text is being sent.
HCURSOR LoadSendCursor();

// The error report of file operations: 0 gives 1; otherwise the text of
// the code, with the path, in the error box when the frame is visible, and
// 1 only for the warnings 45 and 47.
int ReportFileError(int code, const char* path);
// The text of a file error code ("File '%s' not found", ...).
const char* FileErrorText(int code);
// The last reported code and text, for the status of a headless run.
extern int LastReportedError;
extern std::string LastReportedText;
