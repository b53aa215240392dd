// The program's objects for the parts that come later.
#include "nullparts.h"

#include "automationevents.h"
#include "cmdfileviews.h"
#include "formdeck.h"
#include "ddeserver.h"
#include "docbrowser.h"
#include "echoprinter.h"
#include "frameprint.h"
#include "frametextops.h"
#include "macrorunner.h"
#include "phonebook.h"
#include "pluginlink.h"
#include "qvobjects.h"
#include "schedulerlink.h"
#include "scripthost.h"
#include "syntaxpass.h"

// Each interface's own answers are those of a part that is not there: no
// jobs (a file to schedule is taken, so a channel's drop goes on), a macro
// taken as started, no client, nothing shown. The background syntax check,
// the command forms, the find, replace and print dialogs, echo printing,
// the automation and the DDE servers and the documentation link are the
// program's own.
TQvServer& ProgramAutomation() {
  static TQvServer automation;
  return automation;
}

const TLaterParts& NullLaterParts() {
  static TSchedulerLink scheduler;
  static TDdeServer dde;
  static TMacroRunner macros;
  TQvServer* automation = &ProgramAutomation();
  static TPluginLink plugins;
  static TBackgroundSyntaxCheck syntax;
  static TFormDeck forms;
  static TPhoneBook phoneBook;
  static TFrameEchoPrinter echo;
  static TDocumentation docs;
  static TScriptHost scripts;
  static TEditorCmdFiles cmdFiles;
  static const TLaterParts parts = {&scheduler, &dde,  &macros, automation, &plugins, &syntax,
                                    &forms,     &phoneBook, &echo, &docs,     &scripts, &cmdFiles};
  return parts;
}
