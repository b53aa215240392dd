// Free functions of panelux32 for strings, paths, files, file-type
// registration, command-line switches, dates and times.
//
// Buffers: the routines work on 8-bit texts in caller-supplied buffers. Where
// a routine takes no buffer size (ShortenPath's out, GetCmdLinePrm's value,
// FormatTime's and FormatDate's out) the buffer must hold PX_PATHSIZE (260,
// MAX_PATH) bytes; these routines never write more than that, cutting their
// result to 259 characters and a terminator where needed.
// Results are 0/1 truth values unless a routine says otherwise.
#pragma once

#include "pxdefs.h"

class TDC;

enum { PX_PATHSIZE = MAX_PATH };

// ------------------------------------------------------ strings and paths

// 1 when the system's locale-aware, case-sensitive comparison (lstrcmpA)
// finds them equal; two nulls are equal, a null and a text are not.
PXAPI int StrEqual(const char* a, const char* b);

// Copies at most n characters and always terminates (destination holds
// n + 1 bytes). Null, copying nothing, when destination or source is null or
// n is 0 or negative.
PXAPI char* SaveStrnCpy(char* destination, const char* source, int n);

// Copies path to out (PX_PATHSIZE bytes); when its text width in the device
// context is greater than width pixels, shortens it with PathCompactPathA
// (folders replaced by an ellipsis, the file name kept). A path that fits is
// returned unchanged. A path of PX_PATHSIZE characters or more does not fit
// the buffer: it is first cut to "...\" and the longest tail of whole path
// components that fits (which keeps the file name), then shortened as above;
// when even the file name does not fit, out becomes empty and the result is
// null. Returns out. The dc's selected font measures the text.
PXAPI char* ShortenPath(char* out, const char* path, HDC dc, int width);
// The same with a context of the window, measured in the window's font
// (WM_GETFONT; the context's default font when it has none). A null window
// measures with a screen context.
PXAPI char* ShortenPath(char* out, const char* path, TWin* win, int width);
// The same measured with the context's selected font.
PXAPI char* ShortenPath(char* out, const char* path, TDC& dc, int width);

// The part after the last backslash, or null when the path has none.
PXAPI char* GetFilePart(char* path);

// Joins folder and file name into out (size bytes). A backslash goes between
// them when the folder is longer than 2 characters and does not end with one,
// and when the folder is "." or ".."; not for other folders of 1 or 2
// characters (such as "C:"). A null file gives the folder (with that
// backslash); a null folder counts as empty. Null when the result (without
// terminator) would not be shorter than size.
PXAPI char* DirPlusFile(char* out, int size, const char* dir, const char* file);

// When dir is given and name has neither a colon as its second character nor
// any backslash, puts name behind dir (backslash added when dir is longer
// than 2 characters and does not end with one); then makes the result a full
// path (GetFullPathNameA). Null when the joined name or the full path does
// not fit in size (result without terminator not shorter than size) or the
// full path is empty. out may be the same buffer as name.
PXAPI char* FileExpand(char* out, int size, const char* name, const char* dir);

// Expands environment variables in both (each used unexpanded when its
// expansion needs 256 characters or more, or fails) and compares them
// without regard to case. 0 when either is null.
PXAPI int FileEqual(const char* a, const char* b);

// ----------------------------------------------------------------- files

// 1 when path is not empty and names an existing object that is no folder.
PXAPI int FileExists(const char* path);
// 1 when path is not empty and names an existing folder.
PXAPI int DirExists(const char* path);
// 1 when the run-time library grants write access (_access mode 2).
PXAPI int HasWriteAccess(const char* path);
// Opens the file for reading (shared for reading) and returns its last-write
// time; the handle is closed again. 0 when it cannot be opened or the time
// cannot be read (or time is null).
PXAPI int GetFileTime(const char* path, FILETIME* time);

// ------------------------------------------- file types (HKEY_CLASSES_ROOT)

// ext without dot, 1 to 35 characters (longer or empty: 0, nothing done).
// Class name: ext + "file". Deletes the class key with all its subkeys,
// creates ".ext" (default: class name), the class key (default:
// description), "DefaultIcon" ("iconFile,-iconIndex"), "Shell\Open"
// ("&Open") and, when openCommand is given, "Shell\Open\command"
// (openCommand "%1" in double quotes). 1 when all steps succeeded, 0 at the
// first failure (keys already made stay). Null texts count as empty.
PXAPI int RegisterFileType(const char* ext, const char* description, const char* iconFile,
                           int iconIndex, const char* openCommand);
// 1 when ".ext" names a class (up to 40 characters) whose default value (the
// description) exists; copies the description into description when that is
// not null. size is the buffer size: at most size - 1 characters and a
// terminator are written (nothing when size is 0 or less).
PXAPI int FileTypeRegistered(const char* ext, char* description, int size);

// ---------------------------------------------------------- command line

// Without a name (null or empty): the first argument that is not a switch.
// With a name: the value of the switch "/" + name (a leading "/" of name is
// ignored; command-line characters are upper-cased before the comparison, so
// give the name in upper case; prefix match; one "=" after the name is
// skipped; a value in double quotes is copied without them). value, when not
// null, must hold PX_PATHSIZE bytes: at most 259 characters are copied.
// 1 when found, 0 otherwise.
PXAPI int GetCmdLinePrm(const char* cmdLine, const char* name, char* value);

// ------------------------------------------------------- dates and times

// Divisible by 4, and not by 100 unless by 400.
PXAPI int IsLeapYear(unsigned year);
// month 0-11; 0 for a month above 11.
PXAPI unsigned DaysInMonth(unsigned month, unsigned year);
// month 0-11, day 0-based (0 for the 1st); 0 Sunday to 6 Saturday; 0 for
// years before 1900 and for months above 11. Gregorian calendar throughout
// .
PXAPI unsigned GetDayOfWeek(unsigned year, unsigned month, unsigned day);
// In the current user's regional settings ("Control Panel\International":
// iTime, iTLZero, sTime, s1159, s2359); second 0xFFFFFFFF means no seconds.
// out holds PX_PATHSIZE bytes. Returns 1.
PXAPI int FormatTime(char* out, unsigned hour, unsigned minute, unsigned second = 0xFFFFFFFF);
// By the current user's "sShortDate" (up to 80 characters; "yyyymmdd" when
// the key cannot be opened or the value is missing, empty or longer);
// month 1-12, day 1-31; a year below 100 is 1900 + year above 50, else
// 2000 + year; dayOfWeek is not used. out holds PX_PATHSIZE bytes (longer
// results are cut). Returns 1.
PXAPI int FormatDate(char* out, unsigned year, unsigned month, unsigned day,
                     unsigned dayOfWeek = 0);
