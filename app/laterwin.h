// Services of the channel windows, the shell, the editor and the automation
// that the settings foundation calls or hands on. They are declared here as
// their owners will define them; the owners' classes grow around these
// members when they are built.
#pragma once

#include <windows.h>

#include "apprec.h"

class TDocument;
class TTrafficSetup;
class TXmlWriter;
namespace XML4 {
class Element;
}
typedef XML4::Element XmlElement;

// Message window options: defaults first, then the stored record.
void LoadMsgWinOptions(MsgWinOptions& options);
// Preferences and scheduler options in the settings XML file: the
// "Preferences" element, and the scheduler's values inside the element that
// the caller opened. Missing or empty values keep the record's fields.
void ExportPreferencesXml(const PreferenceRecord& record, TXmlWriter* writer);
int ImportPreferencesXml(PreferenceRecord& record, XmlElement* first);
void ExportSchedulerOptionsXml(TXmlWriter* writer);
void ImportSchedulerOptionsXml(SchedulerOptions& record, XmlElement* first);
// A new[] block with the file-filter list of a kind; the caller frees it.
char* GetFilterList(int kind, int* length, const char* defaultText);
// Rebuilds the index of the user buttons that the tool bars show.
void BuildUserButtonIndex();
// The "Memory full" warning.
int ShowMemoryFull();
// Keep the syntax-check worker out of the documents while the caller works
// on them; nested calls count, and the worker's own thread passes.
void LockSyntaxChecker(int flag);
void UnlockSyntaxChecker(int flag);

// The main frame.
#include "quiskwin.h"

// The main frame and the button bars once they exist; null before.
extern TQuiskWin* QuiskFrame;
class TBarWin;
extern TBarWin* ButtonBars;

class TBarWin {
 public:
  void SetBandButton(int band, int commandId);
  void SetBandFlags(int commandId, unsigned flags);
};

class TViewWin {
 public:
  int GetWordAt(POINT* position);
  void SelectRange(int line, int firstColumn, int length);
  void SetCaretPos(int line, int column);
  void SetBlock(int line, int column);
  void InvalidateLines(int firstLine, int count);
  void SetModified();
  void NotifyLinesChanged(int firstLine, int count);
  TDocument* GetDocument();
  // Column questions about a line of the view's document, with tabs expanded.
  int GetLineColumns(int line);
  int IsInsideTab(int column, int line);
  int SnapColumnRight(int column, int line);
  int SnapColumnLeft(int column, int line);
};

class TMsgWin {
 public:
  long FindFirstFileItem(const char* path);
  long FindNextFileItem(const char* path);
  void SetCurrentItemLine(int line);
};

class TMdiWin {
 public:
  void HoldView(int hold);
  // The number converter on a value; 1 and the value when applied.
  int RunCalcDlg(DWORD& value, int format, int applyAllowed);
};

class TTrafficSetup {
 public:
  void WriteXml(TXmlWriter* writer);
  int ReadXml(XmlElement* first);
};
