// File, URL and transfer commands: the output and script logs, deleting
// and choosing files, sending files, templates, includes of files and
// URLs, fetching and storing by URL, and X-modem transfers.
#include <windows.h>

#include <commdlg.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "channel.h"
#include "cmdtext.h"
#include "ftpurl.h"
#include "plkit.h"
#include "utiltext.h"

namespace {

// A colon counts too, so "c:notes.txt" is left as it is and not joined to another directory.
bool HasDirectoryPart(const std::string& path) { return path.find_first_of("\\/:") != std::string::npos; }

// True for directories as well as files.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The include record the host reads for an include of a downloaded file.
#pragma pack(push, 1)
struct IncludeRecord {
  // The fields add up to 4 + 260 + 2084 = 2348 bytes without padding; the packing and the assert
  // below keep it so, because the host reads the record by layout.
  DWORD kind;
  char file[260];
  char url[2084];
};
#pragma pack(pop)
static_assert(sizeof(IncludeRecord) == 2348, "include record layout");

// A quoted string or the next word; empty when there is neither.
const char* QuotedOrWord(const char* text, std::string& out) {
  const char* p = SkipBlanks(text);
  if (*p == '"') return ParseQuoted(p, out, false);
  const char* end;
  out = WordAt(p, &end);
  return end;
}

}  // namespace

// Only a bare name is moved: with the command directory C:\cmd, "a.txt" becomes C:\cmd\a.txt,
// while "sub\a.txt" stays as given. Without a command directory the name is returned unchanged.
std::string TChannel::InCommandDirectory(const std::string& file) {
  if (HasDirectoryPart(file)) return file;
  std::string dir = CommandDirectory();
  return dir.empty() ? file : dir + "\\" + file;
}

// ------------------------------------------------------------------ logs

int TChannel::Log(const char* args, bool scriptLog) {
  const char* p = SkipBlanks(args);
  const char* end;
  std::string word = UpperCase(WordAt(p, &end));
  // The numbers are also the mode passed to the host: 2 opens and 3 appends. Zero marks an unknown
  // word.
  int number = word == "OFF" ? 1 : word == "ON" ? 2 : word == "APPEND" ? 3 : 0;
  if (!number) return Error("No ON, OFF or APPEND specified"), 0;
  int code = scriptLog ? 90 : 1;
  const char* kind = scriptLog ? "script log file" : "log file";
  // OFF needs no file name, so it leaves before the argument is read.
  if (number == 1) return CloseLog(code == 90), 1;
  std::string file;
  if (!ReadArgument(file, end, true)) return Error("Incorrect file name specified"), 0;
  if (file.empty()) return Error("No log file name specified"), 0;
  // Environment variables are expanded for the output log only; the script log's name goes to the
  // host as read.
  if (!scriptLog) file = UtilExpandEnv(file);
  if (!Command(code, number, file.c_str())) return Error(Format("Cannot open %s %s", kind, file.c_str())), 0;
  std::string shown = Format("%s %s opened", kind, file.c_str());
  // The kind is written in lower case to fit inside the error text, so its first letter is raised
  // here where it begins the message. The cast keeps toupper within its valid range.
  shown[0] = (char)toupper((unsigned char)shown[0]);
  Info(shown);
  return 1;
}

int TChannel::CloseLog(bool scriptLog) {
  // Both answers are information: a log that was not open is no fault.
  if (Command(scriptLog ? 90 : 1, 1, nullptr))
    Info(scriptLog ? "Script log file closed" : "Log file closed");
  else
    Info(scriptLog ? "Cannot close script log file" : "Cannot close log file");
  return 1;
}

// ----------------------------------------------------------------- files

int TChannel::Erase(const char* args) {
  const char* p = SkipBlanks(args);
  std::string file;
  if (*p == '"') {
    ParseQuoted(p, file, false);
  } else if (*p == '{') {
    // RefText leaves its reason in msgBuf; an invalid variable is reported as a plain format
    // error, other reasons as they are.
    if (!RefText(p, file)) return Error(msgBuf == "Invalid variable" ? "Format error" : msgBuf), 0;
  } else if (!LineEnds(p)) {
    return Error("Format error"), 0;
  }
  if (file.empty()) return Error("Filename expected"), 0;
  file = InCommandDirectory(UtilExpandEnv(file));
  // A failed deletion is only reported as information and the command still returns 1. Exists is
  // asked after the failure to tell a missing file from one that could not be removed.
  if (DeleteFileA(file.c_str()))
    Info(Format("File '%s' successfully deleted", file.c_str()));
  else
    Info(Format(Exists(file) ? "Failed to delete file '%s'" : "File '%s' not found", file.c_str()));
  return 1;
}

int TChannel::SelectFile(const char* args) {
  const char* p = ParseRef(args);
  if (!p) return Error("Format error"), 0;
  // Copied at once, because parsing another reference below may set refName again.
  std::string name = refName;
  // Title, initial directory and filters: each a quoted string or a
  // reference, in this order.
  std::string texts[3];
  // Reading stops at the first thing that is neither form; the texts not reached stay empty and
  // get their defaults below.
  for (std::string& text : texts) {
    p = SkipBlanks(p);
    if (*p == '"') {
      p = ParseQuoted(p, text, false);
    } else if (*p == '{') {
      if (!(p = RefText(p, text))) return Error(msgBuf), 0;
    } else {
      break;
    }
  }
  std::string& title = texts[0];
  std::string directory = texts[1].empty() ? CommandDirectory() : texts[1];
  std::string filters;
  if (!texts[2].empty()) {
    int count = UtilCountTokens(texts[2], ";");
    if (count == 0) return Error(Format("Custom filters must be given as pair values: '%s'", texts[2].c_str())), 0;
    // Tokens are taken in pairs of description and pattern. "Text;*.txt;Other" gives Text with
    // *.txt and Other with *.*, since the last one has no partner.
    for (int i = 0; i < count; i += 2) {
      std::string pattern = i + 1 < count ? UtilToken(texts[2], ";", i + 1, false) : "";
      filters += UtilToken(texts[2], ";", i, false) + '\0' + (pattern.empty() ? "*.*" : pattern) + '\0';
    }
    filters += std::string("All files (*.*)") + '\0' + "*.*" + '\0';
  } else {
    const char kDefault[] =
        "Command files (*.cmd)\0*.cmd\0Log files (*.log)\0*.LOG\0Text files (*.txt)\0*.TXT\0All files (*.*)\0*.*\0";
    // The explicit length keeps the zero bytes inside the list, where a plain assignment would
    // stop at the first. The -1 drops only the literal's own terminator.
    filters.assign(kDefault, sizeof kDefault - 1);
  }
  // The dialog reads the filter list up to an empty string, so one more zero byte has to close it.
  filters += '\0';
  // The old variable goes before the dialog opens. Cancelling therefore leaves the script without
  // it, and a shorter selection cannot keep elements of an earlier one.
  if (TVar* old = Lookup(name.c_str(), searchParents != 0)) {
    old->Clear();
    context->RemoveVariable(name.c_str());
  }
  // Zero-filled because the dialog takes the buffer's initial content as the preset file name.
  std::vector<char> buffer(2048, '\0');
  OPENFILENAMEA dialog;
  memset(&dialog, 0, sizeof dialog);
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = ScriptMainWindow();
  dialog.lpstrFilter = filters.c_str();
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = (DWORD)buffer.size();
  dialog.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.Flags = 0x82A0C;
  if (!GetOpenFileNameA(&dialog)) return Info("No file selected"), 1;
  // One file: its full path. Several: the folder, then the names.
  std::vector<std::string> parts;
  // The names are separated by zero bytes and end with an empty one. C:\data, x.txt, y.txt become
  // C:\data\x.txt and C:\data\y.txt.
  for (const char* q = buffer.data(); *q; q += strlen(q) + 1) parts.push_back(q);
  std::vector<std::string> chosen;
  if (parts.size() == 1) {
    chosen = parts;
  } else {
    std::string folder = parts[0];
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    for (size_t i = 1; i < parts.size(); ++i) chosen.push_back(folder + parts[i]);
  }
  for (size_t i = 0; i < chosen.size(); ++i) {
    // Each path is stored under its own index from 0, in the order the dialog gave them.
    context->SetVariable(searchParents != 0, name.c_str(), chosen[i].c_str(), 0, true, (int)i);
    Info(Format("Selected file: %s", chosen[i].c_str()));
  }
  return 1;
}

// Works through the line from left to right and sends each file as it is reached, so files before
// a later error have already been handed to the host.
int TChannel::SendFile(const char* args) {
  // BINARY or TEXT holds for the files after it until the next such word: in "a" BINARY "b" the
  // first goes with 0 and the second with 1.
  int binary = 0;
  const char* p = SkipBlanks(args);
  while (!LineEnds(p)) {
    std::vector<std::string> files;
    if (*p == '"') {
      std::string file;
      p = ParseQuoted(p, file, false);
      files.push_back(file);
    } else if (*p == '{') {
      const char* after = ParseRef(p);
      if (!after) return Error("Format error"), 0;
      std::string name = refName;
      std::string text(p, after);
      // Line variables are not looked up in the pool; their text comes from substitution below,
      // and so they cannot be reported as missing.
      TVar* v = IsLineVariableName(name) ? nullptr : FindPool(name.c_str());
      if (!v && !IsLineVariableName(name)) return Error(Format("Cannot find variable %s", name.c_str())), 0;
      // A variable with fewer than two elements is substituted as one text. With two or more, each
      // element is substituted and sent as a file of its own.
      if (!v || v->Count() < 2) {
        if (!SubstituteString(text)) return 0;
        files.push_back(text);
      } else {
        for (const std::string& item : ListItems(v)) {
          std::string element = item;
          if (!SubstituteString(element)) return 0;
          files.push_back(element);
        }
      }
      p = after;
    } else {
      const char* end;
      std::string word = UpperCase(WordAt(p, &end));
      if (word != "BINARY" && word != "TEXT") return Error("Format error"), 0;
      binary = word == "BINARY";
      p = end;
    }
    for (const std::string& file : files) {
      Command(57, binary, file.c_str());
      Info(Format("Sent file: %s", file.c_str()));
    }
    p = SkipBlanks(p);
  }
  return 1;
}

int TChannel::Template(const char* args) {
  std::string file;
  if (!ReadArgument(file, args, false) || file.empty()) return Error("Missing template file"), 0;
  if (!Command(40, 0, file.c_str())) return Error(Format("Cannot load template file '%s'", file.c_str())), 0;
  Info(Format("Template file '%s' loaded", file.c_str()));
  return 1;
}

int TChannel::Include(const char* args, int nested) {
  std::string line = args;
  size_t last = line.find_last_not_of(" \t\r\n");
  // Trailing blanks and line ends are cut before reading; a line of nothing else becomes empty.
  line.erase(last == std::string::npos ? 0 : last + 1);
  std::string argument;
  if (!ReadArgument(argument, line.c_str(), false)) return 0;
  if (!IsUrl(argument)) {
    if (argument.empty()) return Error("Missing file to include"), 0;
    return Command(5, nested, argument.c_str());
  }
  std::string local = InCommandDirectory("_url_data.cmd");
  // All URL includes share this file name, and CREATE_NEW fails on an existing file, so the copy
  // of the previous include has to go first.
  DeleteFileA(local.c_str());
  DWORD bytes = 0;
  std::string shown = MaskUrlPasswords(argument);
  if (!DownloadUrl(argument, local, &bytes, CREATE_NEW))
    return Error(Format("Cannot get data from URL : %s", shown.c_str())), 0;
  IncludeRecord record;
  memset(&record, 0, sizeof record);
  record.kind = 5;
  lstrcpynA(record.file, local.c_str(), sizeof record.file);
  // The host is given the masked URL, so the password does not travel with the record. lstrcpynA
  // cuts longer text to the field and still terminates it.
  lstrcpynA(record.url, shown.c_str(), sizeof record.url);
  return QvScriptCommand2(hostContext, 5, nested, &record);
}

// ------------------------------------------------------------------ URLs

// The messages of GETFILE and PUTFILE never show a URL's password.
int TChannel::GetFile(const char* args) {
  std::string rest = args;
  // Built from the arguments before substitution, for the error messages; the URL actually used is
  // masked separately below.
  std::string command = MaskUrlPasswords(std::string("@GETFILE") + args);
  // Substitute answers nonzero on failure, the opposite of SubstituteString in SendFile.
  if (Substitute(rest, 0)) return Error(Format("Format error : %s", command.c_str())), 0;
  std::string url, file;
  const char* p = QuotedOrWord(rest.c_str(), url);
  p = SkipBlanks(p);
  if (*p == '"') {
    ParseQuoted(p, file, false);
  } else {
    // An unquoted file name takes the rest of the line, blanks inside it included, and loses only
    // its trailing blanks.
    file = p;
    size_t end = file.find_last_not_of(" \t\r\n");
    file.erase(end == std::string::npos ? 0 : end + 1);
  }
  if (url.empty()) return Error(Format("URL expected : %s", command.c_str())), 0;
  if (file.empty()) return Error(Format("Filename expected : %s", command.c_str())), 0;
  file = InCommandDirectory(UtilExpandEnv(file));
  std::string shown = MaskUrlPasswords(url);
  // The fetch goes to a new file; the old one is replaced only by a
  // complete copy.
  std::string fresh = file + ".part";
  // Removes what an interrupted fetch may have left, since CREATE_NEW would refuse to write over
  // it.
  DeleteFileA(fresh.c_str());
  bool fetched = false;
  if (url.find("ftp://") != std::string::npos) {
    FtpUrl ftp;
    if (!ftp.Crack(url)) return Error(Format("Invalid URL : %s", shown.c_str())), 0;
    // Only host and port are shown here, which keeps the user name and password out of the
    // message.
    if (!ftp.Connect()) return Error(Format("Failed to connect to URL : %s:%u", ftp.hostName, ftp.port)), 0;
    fetched = ftp.Get(fresh);
  } else {
    DWORD bytes = 0;
    fetched = DownloadUrl(url, fresh, &bytes, CREATE_NEW);
  }
  // A failed move counts as a failed fetch: the partial copy is deleted below and the old file
  // stays in place.
  if (fetched) fetched = MoveFileExA(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
  if (!fetched) {
    DeleteFileA(fresh.c_str());
    return Error(Format("Failed to fetch data from URL : %s", shown.c_str())), 0;
  }
  Info(Format("URL '%s' has been written to file '%s'", shown.c_str(), file.c_str()));
  return 1;
}

// The arguments come in the reverse order of GETFILE, file first, and the file name needs quotes
// if it contains blanks. The URL always goes through FtpUrl; there is no plain download branch
// here.
int TChannel::PutFile(const char* args) {
  std::string rest = args;
  std::string command = MaskUrlPasswords(std::string("@PUTFILE") + args);
  if (Substitute(rest, 0)) return Error(Format("Format error : %s", command.c_str())), 0;
  std::string file, url;
  const char* p = QuotedOrWord(rest.c_str(), file);
  QuotedOrWord(p, url);
  if (file.empty()) return Error(Format("Filename expected : %s", command.c_str())), 0;
  if (url.empty()) return Error(Format("URL expected : %s", command.c_str())), 0;
  std::string shown = MaskUrlPasswords(url);
  FtpUrl ftp;
  if (!ftp.Crack(url)) return Error(Format("Invalid URL : %s", shown.c_str())), 0;
  file = InCommandDirectory(UtilExpandEnv(file));
  if (!ftp.Connect()) return Error(Format("Failed to connect to URL : %s:%u", ftp.hostName, ftp.port)), 0;
  if (!ftp.Put(file)) return Error(Format("Failed to write data to URL : %s", shown.c_str())), 0;
  Info(Format("File '%s' has been written to URL '%s'", file.c_str(), shown.c_str()));
  return 1;
}

// -------------------------------------------------------------- X-modem

int TChannel::XModem(const char* args, bool receive) {
  std::string file;
  // The reader has reported what it could not read.
  if (!ReadArgument(file, args, false)) return 0;
  if (file.empty()) return Error("Format error"), 0;
  file = UtilLower(file);
  // The mere existence of the variable postpones the transfer; its value is not looked at. The
  // command then returns 1 with nothing started.
  if (context->FindVariable("_XMODEMWAIT", searchParents != 0)) {
    xmodemPending = receive ? 2 : 1;
    // The channel owns this string. A second postponed command replaces the first, and free
    // accepts the null of a channel that had none.
    free(xmodemFile);
    xmodemFile = _strdup(file.c_str());
    return 1;
  }
  // Host command 7 receives and 8 sends, whereas the pending field above uses 2 and 1 for the same
  // pair.
  if (!Command(receive ? 7 : 8, 0, file.c_str())) return Error(Format("Cannot transfer file '%s'", file.c_str())), 0;
  return 1;
}
