// The diverted-printout machine and the folder of a printout series.
#include "diverge.h"

#include <ctype.h>
#include <stdarg.h>
#include <string.h>
#include <windows.h>

#include "detailtrace.h"
#include "pxtrace.h"

// Splits printouts framed by begin and end markers into files of their own and tags their lines
// with alternating colour bits. The handlers of the current state only choose a successor with
// SetNext; the change itself, with its exit and enter steps, happens when RunStateEngine is
// called. A series normally goes from the begin marker through folder, file, receiving and prompt
// wait, and a further header loops back to the file step in the same folder. The state objects
// hold nothing but a name, so one instance of each can serve every context, and what differs per
// channel lives in the context. The last line must be set before the engine runs, because the file
// step reads its header from there.
TDivergingPrintoutState_WaitBeginMarker DivergingWaitBeginMarker;
TDivergingPrintoutState_WaitExchangeHeader_CreateFolder DivergingWaitHeaderFolder;
TDivergingPrintoutState_WaitExchangeHeader_CreateFile DivergingWaitHeaderFile;
TDivergingPrintoutState_ReceivePrintout DivergingReceivePrintout;
TDivergingPrintoutState_WaitPrompt DivergingWaitPrompt;

namespace {

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

void TraceLine(const IDivergingPrintoutState* state, const char* line, unsigned type, int lineBreak) {
  DetailTrace("%s::OnReceivedLine(); ==> LineType=0x%x, LineBreak=%i, Line='%s'", state->Name(), type, lineBreak,
        line ? line : "");
}

void TraceLineEnd(const IDivergingPrintoutState* state, unsigned type) {
  DetailTrace("%s::OnReceivedLine(); <== LineType=0x%x", state->Name(), type);
}

// Creates every missing folder of the path.
void CreateDirectoryChain(const std::string& path) {
  // The index runs up to the size itself, so the last folder is made without a trailing separator.
  // "C:\a\b" skips "C:", then makes "C:\a" and "C:\a\b". A folder that exists already just makes
  // the call fail, which is ignored.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (part.empty() || (part.size() == 2 && part[1] == ':')) continue;
      CreateDirectoryA(part.c_str(), nullptr);
    }
  }
}

// An empty path gets no separator, so the result stays relative; joining an empty part only
// ensures the trailing backslash.
void JoinPath(std::string& path, const std::string& part) {
  if (!path.empty() && path[path.size() - 1] != '\\') path += '\\';
  path += part;
}

}  // namespace

// ---------------------------------------------------------------- states

void TDivergingPrintoutState_DefaultErrorHandling::OnBeginPrintout(TDivergingPrintoutContext& c) {
  // A begin marker inside a series starts a new folder but, unlike the one in the idle state,
  // leaves the line colour as it is.
  c.SetNext(&DivergingWaitHeaderFolder);
}

void TDivergingPrintoutState_DefaultErrorHandling::OnEndPrintout(TDivergingPrintoutContext& c) {
  DetailTrace("%s::OnEndPrintout(); received End of Printout marker", Name());
  c.SetNext(&DivergingWaitPrompt);
}

// A prompt here abandons the series; if a printout was being received, that state's exit step
// closes its file.
void TDivergingPrintoutState_DefaultErrorHandling::OnPrompt(TDivergingPrintoutContext& c) {
  DetailTrace("%s::OnPrompt(); ***ERROR: unexpected prompt received", Name());
  c.SetNext(&DivergingWaitBeginMarker);
}

void TDivergingPrintoutState_WaitBeginMarker::OnBeginPrintout(TDivergingPrintoutContext& c) {
  DetailTrace("%s::OnBeginPrintout(); received Start of Diverging Printout marker", Name());
  // A series started from idle begins with the same colour, whatever the previous one ended with.
  c.SetLineColor(TDivergingPrintoutContext::ColourA);
  c.SetNext(&DivergingWaitHeaderFolder);
}

// An end marker or a prompt while nothing is diverted changes nothing.
void TDivergingPrintoutState_WaitBeginMarker::OnEndPrintout(TDivergingPrintoutContext&) {}
// Both overrides must stay empty: the inherited handlers would move the idle machine to the prompt
// wait or trace an error.
void TDivergingPrintoutState_WaitBeginMarker::OnPrompt(TDivergingPrintoutContext&) {}

void TDivergingPrintoutState_WaitExchangeHeader_CreateFolder::OnReceivedLine(TDivergingPrintoutContext& c,
                                                                             const char* line, unsigned& type,
                                                                             int lineBreak) {
  TraceLine(this, line, type, lineBreak);
  // A header can only be judged whole, so a partial line leaves the state unchanged until the
  // complete one comes.
  if (!lineBreak) {
    DetailTrace("%s::OnReceivedLine(); skipping incomplete line", Name());
  } else if (c.IsHeader(line)) {
    std::string folder = BuildDivergingFolder(c.Channel(), line, c.LastCommand().c_str(), true);
    if (!folder.empty()) {
      c.SetOutputDirectory(folder.c_str());
      CreateDirectoryChain(folder);
      type |= c.LineColor();
    }
    c.SetNext(&DivergingWaitHeaderFile);
  } else {
    DetailTrace("%s::OnReceivedLine(); ***ERROR: invalid exchange header", Name());
    c.SetNext(&DivergingWaitBeginMarker);
  }
  TraceLineEnd(this, type);
}

// All the work is done on entry, and each path chooses another state, so the engine leaves this
// one again within the same run.
void TDivergingPrintoutState_WaitExchangeHeader_CreateFile::OnStateEnter(TDivergingPrintoutContext& c,
                                                                         IDivergingPrintoutState*) {
  const std::string& line = c.LastLine();
  if (line.empty()) {
    c.SetNext(&DivergingWaitBeginMarker);
    return;
  }
  std::string name = DivertedPrintoutFileName(line);
  if (!c.IsHeader(line.c_str()) || name.empty()) {
    DetailTrace("%s::OnReceivedLine(); ***ERROR: invalid exchange header", Name());
    c.SetNext(&DivergingWaitBeginMarker);
    return;
  }
  c.SetFileName(name.c_str());
  DetailTrace("%s::OnReceivedLine(); Creating printout file: %s", Name(), name.c_str());
  // When the file cannot be opened the machine still goes on to receiving: the lines are coloured
  // but not written.
  if (FILE* file = c.OpenPrintoutFile()) {
    fputs(line.c_str(), file);
    fputc('\n', file);
  }
  c.SetNext(&DivergingReceivePrintout);
}

// Closing here rather than in the event handlers covers every way out, be it an end marker, a new
// begin marker or a prompt. The colour switches at the same point, so the next printout of the
// series differs from this one.
void TDivergingPrintoutState_ReceivePrintout::OnStateExit(TDivergingPrintoutContext& c, IDivergingPrintoutState*) {
  DetailTrace("%s::OnStateExit(); Closing file and Switching color", Name());
  c.ClosePrintoutFile();
  c.SwitchLineColor();
}

void TDivergingPrintoutState_ReceivePrintout::OnEndPrintout(TDivergingPrintoutContext& c) {
  DetailTrace("%s::OnEndPrintout(); received End of Printout marker", Name());
  c.SetNext(&DivergingWaitPrompt);
}

void TDivergingPrintoutState_ReceivePrintout::OnReceivedLine(TDivergingPrintoutContext& c, const char* line,
                                                             unsigned& type, int lineBreak) {
  TraceLine(this, line, type, lineBreak);
  type |= c.LineColor();
  // Partial lines get the colour only; writing them too would put a line end in the middle of a
  // line.
  if (lineBreak && c.PrintoutFile()) {
    fputs(line ? line : "", c.PrintoutFile());
    fputc('\n', c.PrintoutFile());
  }
  TraceLineEnd(this, type);
}

void TDivergingPrintoutState_WaitPrompt::OnPrompt(TDivergingPrintoutContext& c) {
  DetailTrace("%s::OnPrompt()", Name());
  c.SetNext(&DivergingWaitBeginMarker);
}

void TDivergingPrintoutState_WaitPrompt::OnReceivedLine(TDivergingPrintoutContext& c, const char* line,
                                                        unsigned& type, int lineBreak) {
  TraceLine(this, line, type, lineBreak);
  if (!lineBreak) {
    type |= c.LineColor();
  } else if (c.IsHeader(line)) {
    type |= c.LineColor();
    // Skips the folder step, so the next printout joins the output directory already set. Its
    // header carries the colour switched to when the last printout ended.
    c.SetNext(&DivergingWaitHeaderFile);
  } else if (!Trim(line ? line : "").empty()) {
    c.SetNext(&DivergingWaitBeginMarker);
  }
  TraceLineEnd(this, type);
}

// --------------------------------------------------------------- context

TDivergingPrintoutContext::TDivergingPrintoutContext(TDivergingChannel* channel)
    : channel(channel),
      file(nullptr),
      lineColor(ColourA),
      current(&DivergingWaitBeginMarker),
      next(&DivergingWaitBeginMarker),
      previous(&DivergingWaitBeginMarker) {}

TDivergingPrintoutContext::~TDivergingPrintoutContext() { ClosePrintoutFile(); }

IDivergingPrintoutState* TDivergingPrintoutContext::RunStateEngine() {
  // A state's enter may choose the next state at once; bounded, as the
  // states never loop among themselves without an event.
  for (int guard = 0; next != current && guard < 16; ++guard) {
    // The target is fixed before the exit step, so a choice made during exit or enter is handled
    // by the next pass. A valid header takes two passes in one call: into the file state, then
    // into receiving.
    IDivergingPrintoutState* target = next;
    current->OnStateExit(*this, target);
    DetailTrace(" TDivergingPrintoutContext::RunStateEngine(); ==> Changing state from %s to %s", current->Name(),
          target->Name());
    previous = current;
    current = target;
    current->OnStateEnter(*this, previous);
  }
  return current;
}

// Keeps only the leading letters and digits in upper case, so "abcd:x=1;" gives "ABCD". Text that
// starts with another character gives an empty command, which the folder name shows as UNKNOWN.
void TDivergingPrintoutContext::SetLastCommand(const char* command) {
  std::string text = Trim(command ? command : "");
  size_t end = 0;
  while (end < text.size() && isalnum((unsigned char)text[end])) ++end;
  text.resize(end);
  for (auto& ch : text) ch = (char)toupper((unsigned char)ch);
  lastCommand = text;
  DetailTrace("TDivergingPrintoutContext::SetLastCommand(); cmd='%s'", lastCommand.c_str());
}

void TDivergingPrintoutContext::SetOutputDirectory(const char* path) {
  outputDirectory = path ? path : "";
  DetailTrace("TDivergingPrintoutContext::SetOutputDirectory(); path='%s'", outputDirectory.c_str());
}

void TDivergingPrintoutContext::SetFileName(const char* name) {
  fileName = name ? name : "";
  DetailTrace("TDivergingPrintoutContext::SetFileName(); path='%s'", fileName.c_str());
}

void TDivergingPrintoutContext::SwitchLineColor() {
  lineColor = lineColor == ColourA ? ColourB : ColourA;
  DetailTrace("TDivergingPrintoutContext::SwitchLineColor(); New line color: 0x%x", lineColor);
}

FILE* TDivergingPrintoutContext::OpenPrintoutFile() {
  ClosePrintoutFile();
  if (outputDirectory.empty() || fileName.empty()) return nullptr;
  std::string path = outputDirectory;
  JoinPath(path, fileName);
  // Append mode keeps earlier text when two headers of a series end in the same word; binary mode
  // writes line ends as a bare LF.
  file = fopen(path.c_str(), "ab");
  return file;
}

void TDivergingPrintoutContext::ClosePrintoutFile() {
  if (file) fclose(file);
  // Clearing the pointer makes a repeated close do nothing and tells the receiving state that
  // there is no file.
  file = nullptr;
}

// ---------------------------------------------------------------- folder

std::string SafePathPart(const std::string& text) {
  std::string out;
  for (char ch : text) {
    unsigned char c = (unsigned char)ch;
    // The control-byte test comes first because strchr would also match a zero byte, at the
    // terminator of its list.
    out += (c < 32 || strchr("\\/:*?\"<>|", ch)) ? '_' : ch;
  }
  // Windows drops trailing dots and blanks from names, so they are replaced from the end
  // backwards: ".." becomes "__", while inner dots stay.
  for (size_t i = out.size(); i > 0 && (out[i - 1] == '.' || out[i - 1] == ' '); --i) out[i - 1] = '_';
  // Device names open the device whatever the folder or extension.
  std::string stem = out.substr(0, out.find('.'));
  while (!stem.empty() && stem[stem.size() - 1] == ' ') stem.resize(stem.size() - 1);
  for (auto& ch : stem) ch = (char)toupper((unsigned char)ch);
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  bool device = false;
  for (const char* name : devices) device = device || stem == name;
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '0' &&
      stem[3] <= '9')
    device = true;
  // The comparison used the upper-cased text before the first dot, so "con.txt" becomes "_con.txt"
  // and "com1" becomes "_com1".
  if (device) out = "_" + out;
  if (out.empty()) out = "_";
  return out;
}

std::string DivertedPrintoutFileName(const std::string& header) {
  std::string trimmed = Trim(header);
  size_t blank = trimmed.find_last_of(" \t");
  if (blank == std::string::npos) return std::string();
  // The extension is added before the cleaning, so the whole file name is checked. A header ending
  // in "17" gives "17.txt".
  return SafePathPart(trimmed.substr(blank + 1) + ".txt");
}

// Reads the header from its right end: the last word is dropped, then come time and date, and at
// least one word must precede the date. "EXCH TEXT 050712 1430 17" with command ABCD gives
// "20050712 143000 ABCD" as the last folder.
std::string BuildDivergingFolder(TDivergingChannel* channel, const char* header, const char* lastCommand,
                                 bool makeUnique) {
  std::string line = Trim(header ? header : "");
  size_t last = line.find_last_of(" \t");
  if (last == std::string::npos) return std::string();
  std::string rest = Trim(line.substr(0, last));
  size_t timeBlank = rest.find_last_of(" \t");
  if (timeBlank == std::string::npos) return std::string();
  std::string timeWord = rest.substr(timeBlank + 1);
  rest = Trim(rest.substr(0, timeBlank));
  size_t dateBlank = rest.find_last_of(" \t");
  if (dateBlank == std::string::npos) return std::string();
  std::string dateWord = rest.substr(dateBlank + 1);
  // Two-digit years starting with 0 to 4 fall in the 2000s, those with 5 to 9 in the 1900s.
  dateWord = (dateWord[0] < '5' ? "20" : "19") + dateWord;

  std::string path = channel ? channel->LogDirectory() : std::string();
  JoinPath(path, "Diverging Printouts");
  std::string name;
  char numbered[32];
  if (channel && channel->DisplayName(name)) {
    // Only the number goes through the fixed buffer; the name is appended as a string, so its
    // length does not matter here.
    wsprintfA(numbered, "#%d ", channel->ChannelNumber());
    JoinPath(path, SafePathPart(numbered + name));
  } else {
    JoinPath(path, "#0 Unknown Channel");
  }
  std::string command = lastCommand && *lastCommand ? lastCommand : "UNKNOWN";
  std::string base = path;
  JoinPath(base, std::string());
  // The serial 00 to 99 separates series of the same minute and command. The first name not found
  // on disk wins, but nothing is created here, so the caller has to make the folder before asking
  // again. Without makeUnique the 00 name is returned at once.
  for (int serial = 0; serial < 100; ++serial) {
    char number[8];
    wsprintfA(number, "%02i", serial);
    std::string folder = Trim(base + SafePathPart(dateWord + " " + timeWord + number + " " + command));
    if (!makeUnique || GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return folder;
  }
  return std::string();
}
