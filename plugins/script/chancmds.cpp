// Channel and host commands: the connection, moving the script to another
// channel, other channels, choosing a channel, messages and dialogs,
// printing, programs and macros. The host does the work; the plug-in checks
// channel numbers against its own table and moves its state.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "cfgvault.h"
#include "channel.h"
#include "cmdtext.h"
#include "keywords.h"
#include "plkit.h"

namespace {

const GUID kNodeProp = {0xA06A2053, 0x8693, 0x4EC1, {0xB9, 0xCD, 0xEE, 0x28, 0x2A, 0x1A, 0x4E, 0x04}};

// The room the host writes its answers of OPENCHAN, CLOSECHAN and CLONE in.
enum { AnswerRoom = 2048 };

// The host's answer in the buffer as a channel number; false when it is
// none (empty, other characters, or too long to be one).
bool AnswerNumber(const char* buffer, long* value) {
  // Nine digits at most keep the value within a 32-bit long: 999999999 fits, while ten digits
  // might not.
  const char* p = SkipBlanks(buffer);
  if (!IsDigits(p) || strlen(p) > 9) return false;
  *value = strtol(p, nullptr, 10);
  return true;
}

// Asks for the size first, then reads the property. The node is in the second DWORD, bytes 4 to 7,
// so fewer than 8 bytes cannot hold it. A failed read or a value other than 2 or 3 gives "ACTIVE".
std::string NodeOf(int channel) {
  DWORD record[42] = {};
  int size = QvGetProp(channel, &kNodeProp, 0, nullptr, 0);
  if (size < 8 || QvGetProp(channel, &kNodeProp, 0, record, sizeof record) <= 0) return "ACTIVE";
  return record[1] == 2 ? "A" : record[1] == 3 ? "B" : "ACTIVE";
}

}  // namespace

bool ValidChannelNumber(long n) { return n >= 1 && n <= QvGetFreeValue(5); }

// Returns the place after the argument, or null with the reason in msgBuf. It reports nothing
// itself; ExistingChannel passes the message on.
const char* TChannel::ChannelArg(const char* text, long* value) {
  const char* p = SkipBlanks(text);
  if (*p == '{') return ReadNumericRef(p, value, nullptr);
  const char* end;
  std::string word = WordAt(p, &end);
  if (word.empty()) return msgBuf = "Missing channel number", nullptr;
  if (!ParseInteger(word.c_str(), value)) return msgBuf = Format("Incorrect channel number '%s'", word.c_str()), nullptr;
  return SkipBlanks(end);
}

// Each failure is reported here, so callers just return 0 on null. The range is checked before the
// lookup, which gives a number beyond the limit its own message.
TChannel* TChannel::ExistingChannel(const char* args) {
  long n = 0;
  if (!ChannelArg(args, &n)) return Error(msgBuf), nullptr;
  if (!ValidChannelNumber(n)) return Error(Format("Incorrect channel number %ld", n)), nullptr;
  TChannel* target = FindScriptChannel((int)n);
  if (!target) return Error(Format("Channel %ld does not exist", n)), nullptr;
  return target;
}

int TChannel::SwitchChannel(const char* args) {
  TChannel* target = ExistingChannel(args);
  if (!target) return 0;
  int n = target->Number();
  // The host switches first. If it refuses, TakeOver is not reached and the script's state stays
  // with this channel.
  if (!Command(9, n, nullptr)) return Error(Format("Cannot switch to channel %ld", (long)n)), 0;
  target->TakeOver(this);
  Info(Format("Switched from channel %d", Number()));
  return 1;
}

int TChannel::OpenChannel(const char* args) {
  std::string argument;
  if (!ReadArgument(argument, args, true)) return Error("Parameter error"), 0;
  char buffer[AnswerRoom] = "";
  // The buffer works both ways: it takes the argument to the host and brings the answer back. An
  // argument over 2047 characters is cut.
  lstrcpynA(buffer, argument.c_str(), sizeof buffer);
  if (!Command(63, 0, buffer)) return Error(Format("Unable to open channel %s", argument.c_str())), 0;
  long n = 0;
  // The host names the channel it opened; anything else leaves the script
  // where it is, and says so.
  if (!AnswerNumber(buffer, &n))
    return Error(Format("Channel %s opened, but the active channel is not known", argument.c_str())), 0;
  TChannel* target = ValidChannelNumber(n) ? FindScriptChannel((int)n) : nullptr;
  if (!target) return Error(Format("New active channel %ld does not exist", n)), 0;
  // The answer names the channel the script is already on, so there is no state to move, and the
  // command counts as failed.
  if (target == this) return Error(Format("Active channel %ld unchanged", n)), 0;
  target->TakeOver(this);
  Info(Format("Switching to channel %d", (int)n));
  return 1;
}

int TChannel::CloseChannel(const char* args) {
  TChannel* target = ExistingChannel(args);
  if (!target) return 0;
  int n = target->Number();
  // The script runs on this channel, so closing it is refused before the host is asked.
  if (target == this) return Error(Format("Unable to close currently active channel: %d", n)), 0;
  char buffer[AnswerRoom];
  lstrcpynA(buffer, Format("%d", n).c_str(), sizeof buffer);
  if (!Command(64, 0, buffer)) return Error(Format("Cannot close channel %ld", (long)n)), 0;
  long m = 0;
  if (!AnswerNumber(buffer, &m))
    return Error(Format("Closed down channel %d, but the active channel is not known", n)), 0;
  // A number outside the range, such as 0, means that no channel became active. The close itself
  // worked, so this is a success.
  if (!ValidChannelNumber(m)) {
    Info(Format("Closed down channel %d", n));
    return 1;
  }
  // No TakeOver follows here: the script's state stays with this channel, and m is used only for
  // this check and the message.
  if (!FindScriptChannel((int)m)) return Error(Format("New active channel %ld does not exist", m)), 0;
  Info(Format("Closed down channel %d, switching to channel %d", n, (int)m));
  return 1;
}

int TChannel::Clone(const char* args) {
  if (!ParseRef(args)) return Error("Format error"), 0;
  // Name and index are saved before Command, since the host may call back into the plug-in and
  // overwrite the shared fields.
  std::string name = refName;
  int index = refIndex;
  char buffer[AnswerRoom] = "";
  if (!Command(66, AnswerRoom, buffer)) return Error("Failed to clone active channel"), 0;
  // Ends the text even if the host filled all 2048 bytes.
  buffer[AnswerRoom - 1] = 0;
  // An index below 0 means the reference named no element, so the variable as a whole is set.
  context->SetVariable(searchParents != 0, name.c_str(), buffer, 0, index >= 0, index);
  Info("Active channel sucessfully cloned");
  return 1;
}

int TChannel::Node(const char* args) {
  std::string name;
  if (!ReadArgument(name, args, true)) return Error("Parameter error"), 0;
  if (!Command(65, 0, name.c_str())) return Error(Format("Unable to switch to node %s", name.c_str())), 0;
  // The variable takes the node the host now reports, not the name that was asked for, so it holds
  // "A", "B" or "ACTIVE".
  nodeVar->ForceText(NodeOf(Number()).c_str());
  Info(Format("Switched to node %s", name.c_str()));
  return 1;
}

int TChannel::SelectChannel(const char* args) {
  const char* p = ParseRef(args);
  if (!p) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  // The old value goes before the dialog opens, so a cancelled choice does not leave an earlier
  // channel in the variable.
  if (TVar* old = Lookup(name.c_str(), searchParents != 0)) {
    old->Clear();
    context->RemoveVariable(name.c_str());
  }
  std::string title = "Select channel";
  p = SkipBlanks(p);
  // With neither a quoted text nor a reference the default title stays.
  if (*p == '"') {
    ParseQuoted(p, title, false);
  } else if (*p == '{') {
    if (!RefText(p, title)) return Error(msgBuf), 0;
  }
  std::string message = "No channel selected";
  if (NCHANNEL chosen = NCSelectChannel(ScriptMainWindow(), 3, title.c_str())) {
    std::string identifier;
    unsigned size = NCGetProp(chosen, &GUID_NC_CHANNEL_ID, 0, nullptr, 0);
    // An identifier of 0 bytes, or of 65536 and more, is not read; the variable is then set to an
    // empty text.
    if (size > 0 && size < 65536) {
      identifier.assign(size + 1, '\0');
      NCGetProp(chosen, &GUID_NC_CHANNEL_ID, 0, &identifier[0], size);
      // The buffer has one zero byte more than the property, so c_str() always finds an end.
      // Assigning from it drops the terminator and whatever follows it from the string's length.
      identifier = identifier.c_str();
    }
    context->SetVariable(searchParents != 0, name.c_str(), identifier.c_str(), 0, index >= 0, index);
    message = Format("Selected channel: %s", identifier.c_str());
    // Releases the chosen channel's handle once its identifier has been copied.
    NCDeselectChannel(chosen);
  }
  // A cancelled dialog also returns 1; the script sees the difference only in the message and the
  // variable.
  Info(message);
  return 1;
}

int TChannel::Comment(const char* args) {
  std::string text = SkipBlanks(args);
  if (text.size() > 3999) text.resize(3999);
  // A nonzero result from Substitute puts back the text as written, so the comment still appears,
  // with its references unreplaced.
  std::string written = text;
  if (Substitute(text, 0)) text = written;
  if (text.empty()) return 1;
  // Substitution can lengthen the text, so it is cut a second time, to 2047 characters.
  msgBuf = text.substr(0, 2047);
  Command(15, 0, msgBuf.c_str());
  return 1;
}

int TChannel::Beep(const char* args) {
  std::string text;
  // An argument that cannot be read means no beep, yet the command still succeeds.
  if (ReadArgument(text, args, true)) Command(29, 0, text.c_str());
  return 1;
}

int TChannel::Confirm(const char* args) {
  std::string text;
  bool read = ReadArgument(text, args, true);
  // The dialog is asked for even without a readable text; the host then gets null.
  Command(23, 0, read ? text.c_str() : nullptr);
  return 1;
}

int TChannel::Printer(const char* args) {
  std::string word = UpperCase(FirstWord(SkipBlanks(args)));
  // The comma drops the host's answer, so ON and OFF succeed whatever it returns.
  if (word == "ON") return Command(6, 1, nullptr), 1;
  if (word == "OFF") return Command(6, 0, nullptr), 1;
  Error("No ON or OFF specified");
  return 0;
}

int TChannel::RunProgram(const char* args, int keyword) {
  std::string argument;
  // The reader has reported what it could not read.
  if (!ReadArgument(argument, args, true)) return 0;
  // Reading can succeed and still give an empty text, which is refused before the host is asked to
  // run it.
  if (argument.empty()) return Error("Format error"), 0;
  bool macro = keyword == KW_MACRO;
  // The three commands differ only in this code and the wording: 61 for MACRO, 62 for EXECWAIT,
  // and 60 for any other keyword.
  int code = macro ? 61 : keyword == KW_EXECWAIT ? 62 : 60;
  if (!Command(code, 1, argument.c_str()))
    return Error(Format(macro ? "Cannot run macro '%s'" : "Cannot execute '%s'", argument.c_str())), 0;
  Info(Format(macro ? "'%s' has been run" : "'%s' executed", argument.c_str()));
  return 1;
}
