// Diverting as a line sink.
#include "divertingsink.h"

#include "channellogs.h"
#include "channelhost.h"
#include "channelview.h"
#include "pxtrace.h"

// The context gets this sink as its channel, so the machine's questions about folder, number and
// name come back to the methods below.
TDivertingSink::TDivertingSink(TEngineParts& parts)
    : parts(parts), context(new TDivergingPrintoutContext(this)) {}

TDivertingSink::~TDivertingSink() { delete context; }

// The order matters: the context holds the line before the current state hears of it, and the
// state engine runs once that handler has returned.
void TDivertingSink::Line(const char* line, unsigned& type, int complete) {
  context->SetLastLine(line);
  context->Current()->OnReceivedLine(*context, line, type, complete);
  context->RunStateEngine();
}

void TDivertingSink::Prompt() {
  context->Current()->OnPrompt(*context);
  context->RunStateEngine();
}

void TDivertingSink::PromptLine(const char* line) {
  context->SetLastLine(line);
  Prompt();
}

void TDivertingSink::PrintoutMarker(int begin) {
  if (begin)
    context->Current()->OnBeginPrintout(*context);
  else
    context->Current()->OnEndPrintout(*context);
  context->RunStateEngine();
}

// Only recorded: unlike the other events, it neither reaches the current state nor runs the state
// engine.
void TDivertingSink::CommandSent(const char* word) { context->SetLastCommand(word); }

// ------------------------------------------------------------ the channel

std::string TDivertingSink::LogDirectory() {
  if (parts.logs) return parts.logs->Folder();
  return parts.host ? parts.host->LogDirectory() : std::string();
}

int TDivertingSink::ChannelNumber() { return parts.number; }

// On false, name is left untouched.
bool TDivertingSink::DisplayName(std::string& name) {
  char text[300] = "";
  if (!parts.view || !parts.view->GetChannelName(text)) return false;
  name = text;
  return true;
}

// Without a line classifier no line counts as a header.
bool TDivertingSink::IsPrintoutHeader(const char* line) {
  return parts.lines && parts.lines->IsPrintoutHeaderLine(line);
}
