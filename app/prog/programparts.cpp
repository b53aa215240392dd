// The parts the program hands its frame.
#include "programparts.h"

#include "automationevents.h"
#include "cmdfileviews.h"
#include "formdeck.h"
#include "ddeserver.h"
#include "docbrowser.h"
#include "echoprinter.h"
#include "framemacros.h"
#include "framephonebook.h"
#include "frameprint.h"
#include "framescheduler.h"
#include "frametextops.h"
#include "macrorunner.h"
#include "phonebook.h"
#include "pluginchannel.h"
#include "pluginlink.h"
#include "qvobjects.h"
#include "quiskwin.h"
#include "schedulerlink.h"
#include "syntaxpass.h"

// The scheduler, the macros and the phone book serve the frame they are
// bound to: the program binds them once it has the frame (myapp.cpp). The
// plug-in link is the host's base: its work for the channels each
// channel's own hooks do, a dropped plug-in's windows and script bindings
// go as it is unloaded, and the plug-ins' data is written to the desktop
// list as it is set, so Forget and SaveData have nothing left to do.
namespace {
// The open channel window of a number in the program's frame.
TIOWin* FrameChannel(int number) {
  return QuiskFrame && number > 0 && (unsigned)number <= QuiskFrame->ChannelLimit()
             ? QuiskFrame->GetChannel((unsigned)number)
             : nullptr;
}
}  // namespace

TQvServer& ProgramAutomation() {
  static TQvServer automation;
  return automation;
}

TFrameScheduler& ProgramScheduler() {
  static TFrameScheduler scheduler;
  return scheduler;
}

TFrameMacros& ProgramMacros() {
  static TFrameMacros macros;
  return macros;
}

TFramePhoneBook& ProgramPhoneBook() {
  static TFramePhoneBook phoneBook;
  return phoneBook;
}

const TFrameParts& ProgramParts() {
  TSchedulerLink* scheduler = &ProgramScheduler();
  static TDdeServer dde;
  TMacroRunner* macros = &ProgramMacros();
  TQvServer* automation = &ProgramAutomation();
  static TPluginLink plugins;
  static TBackgroundSyntaxCheck syntax;
  static TFormDeck forms;
  TPhoneBook* phoneBook = &ProgramPhoneBook();
  static TFrameEchoPrinter echo;
  static TDocumentation docs;
  static TFrameScripts scripts(FrameChannel);
  static TEditorCmdFiles cmdFiles;
  static const TFrameParts parts = {scheduler, &dde,      macros, automation, &plugins, &syntax,
                                    &forms,    phoneBook, &echo,  &docs,      &scripts, &cmdFiles};
  return parts;
}
