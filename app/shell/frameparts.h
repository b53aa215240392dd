// The frame's parts, one object each, as the frame and, through their
// host, its channels reach them. The program hands the frame its own
// (prog/programparts.h, prog/myapp.cpp); tests hand it ones that record what
// they were asked.
#pragma once

class TAutomationEvents;
class TCmdFileViews;
class TCommandForms;
class TDdeAdvise;
class TDocLink;
class TEchoPrinter;
class TMacroRunner;
class TPhoneBook;
class TPluginLink;
class TSchedulerLink;
class TScriptHost;
class TSyntaxCheck;

struct TFrameParts {
  TSchedulerLink* scheduler;
  TDdeAdvise* dde;
  TMacroRunner* macros;
  TAutomationEvents* automation;
  TPluginLink* plugins;
  TSyntaxCheck* syntax;
  TCommandForms* forms;
  TPhoneBook* phoneBook;
  TEchoPrinter* echo;
  // The documentation browser.
  TDocLink* docs;
  // The script plug-in host.
  TScriptHost* scripts;
  // The command-file windows as the channels and the frame meet them.
  TCmdFileViews* cmdFiles;
};
