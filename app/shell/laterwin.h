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
// The document windows and their views.
#include "docwin.h"
#include "msgwin.h"
#include "viewwin.h"

// The main frame and the button bars once they exist; null before.
extern TQuiskWin* QuiskFrame;
// The button bars.
#include "barwin.h"
extern TBarWin* ButtonBars;

// The traffic setup that the settings file carries.
#include "traffic.h"
