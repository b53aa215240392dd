// The traffic setup of a channel (or the program's common one): when a
// transmission pauses, the flow and beep switches, the breakpoints of
// command files and the exceptions that keep an exchange error from pausing.
// Kept as channel properties, in ".tpl" templates and in the settings XML.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "chanrec.h"

class TXmlWriter;
namespace XML4 {
class Element;
}

struct TTrafficBreakpoint {
  enum { Line = 1, Bookmark = 2, Text = 3, Command = 4, EndOfFile = 5 };
  int type = Line;
  std::string file;  // empty: no file (a command or end-of-file one then matches every file)
  int value = 0;     // the 0-based line index, or the bookmark number 1 to 9
  std::string text;  // the command word, or the received text
  int autoReset = 0;
  static const char* TypeName(int type);
};

struct TTrafficException {
  enum { CommandSize = 255, ParamsSize = 255, FaultsSize = 39 };
  std::string command, params, faults;
};

class TTrafficSetup {
 public:
  enum { MaxBreakpoints = QV_MAX_BREAKPOINTS, MaxExceptions = QV_MAX_EXCEPTIONS, MaxWaitReconnect = 3600 };
  // The 19 switches of a template, in the template page's order.
  enum { TemplateOptions = 19, TemplateExceptions = 1 };

  TTrafficSetup() { SetDefaults(); }
  void SetDefaults();

  int Load(HCHANNEL owner);
  int Save(HCHANNEL owner);
  int SaveBreakpoints(HCHANNEL owner);
  int SaveExceptions(HCHANNEL owner);

  void CopyFrom(const TTrafficSetup& other);
  void MoveFrom(TTrafficSetup& other);
  void Clear();
  void CopyOptions(const TTrafficSetup& other);
  int ResolveDefaults(int type3, int type12);

  // -1 when the file does not exist, else the options and exceptions read.
  int LoadTemplate(const char* path);
  // 1 when written; 0 when the file could not be made or written.
  int SaveTemplate(const char* path, const int selection[TemplateOptions]);

  void WriteXml(TXmlWriter* writer);
  int ReadXml(XML4::Element* first);

  // Breakpoint queries; "excluded" is skipped, keep 0 removes a matching
  // auto-reset breakpoint.
  int FindLineBreakpoint(const TTrafficBreakpoint* excluded, const char* file, int last, int count, int keep,
                         int* removed);
  int FindBookmarkBreakpoint(const TTrafficBreakpoint* excluded, unsigned mask, int keep);
  int HasEndOfFileBreakpoint(const TTrafficBreakpoint* excluded, const char* file, int keep);
  int HasCommandBreakpoint(const TTrafficBreakpoint* excluded, const char* file, const char* command, int keep);
  int HasTextBreakpoint(const TTrafficBreakpoint* excluded, const char* line, int keep);
  int HasLineBreakpoint(const char* file, int line) const;
  int IsDuplicate(const TTrafficBreakpoint* edited, int type, const char* file, int line, int bookmark,
                  const char* command, const char* text) const;
  int ToggleLineBreakpoint(const char* file, int line);
  // The file's line breakpoints follow an edit: count > 0 lines were
  // inserted before the line first (those at or after it move down);
  // count < 0 lines were removed from first on (those on them go, later
  // ones move up). 1 when one changed.
  int ShiftLineBreakpoints(const char* file, int first, int count);

  // The first exception that matches the command text, or null.
  const TTrafficException* FindException(const char* command, int commentForm) const;
  static int MatchFaultCode(const TTrafficException* exception, int code);

  // Options.
  int PauseError, PauseScript, PauseSemiCol, PauseStep;
  int DisableAll;
  int AutoConfirm, AutoRetry, Comments, AutoRelease, AutoReconnect, WaitReconnect;
  int BeepError, BeepReady, BeepBrkPt, NoScript, NoScriptVars, AutoEndSubMode, AutoEnterSubMode;
  // Newest first.
  std::vector<TTrafficException> exceptions;
  std::vector<TTrafficBreakpoint> breakpoints;
  int breakpointsChanged = 0;

 private:
  int RemoveIfReset(size_t index, int keep);
};

// The record of a breakpoint or an exception as stored; readers check the
// lengths against the record's size and refuse what does not fit.
std::string PackBreakpoint(const TTrafficBreakpoint& b);
bool UnpackBreakpoint(const unsigned char* data, unsigned size, TTrafficBreakpoint& b);
std::string PackException(const TTrafficException& e);
bool UnpackException(const unsigned char* data, unsigned size, TTrafficException& e);

// The program's common setup: loaded at start-up and when its records are
// read again; reloading keeps the object, so channels keep pointing at it.
TTrafficSetup* CommonTrafficSetup();
void LoadCommonTrafficSetup(int type3);
void FreeCommonTrafficSetup();
