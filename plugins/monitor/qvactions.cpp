// The built-in action kinds: settings in stored order and what each does
// for an event. Failures only reach the trace; the pages are in
// qvactiondlgs.cpp.
#include "qvactions.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "plkit.h"
#include "pxprint.h"
#include "qvdde.h"
#include "qverrbook.h"
#include "qvformat.h"
#include "qvkinds.h"
#include "qvmail.h"
#include "qvstorage.h"
#include "soundout.h"

namespace {

// A stored flag comes back as 0 or 1, so 5 is read as 1. That matters because the Execute methods
// compare flags with 1. When the read fails the flag keeps its value.
int ReadFlag(QvStorage& store, int& flag) {
  int value = 0;
  if (!store.ReadInt(value)) return 0;
  flag = value != 0;
  return 1;
}

int ReadNumber(QvStorage& store, int& number) { return store.ReadInt(number); }

// The text is read into a local string first, so a failed read leaves the setting as it was.
int ReadText(QvStorage& store, QvString& text) {
  QvString read;
  if (!store.ReadString(read)) return 0;
  text.AssignString(read);
  return 1;
}

// Gives an empty text in place of null. The pointer belongs to the QvString, so it must not be
// used after that string changes or ends.
const char* Text(const QvString& text) { return text.Text() ? text.Text() : ""; }

// Fills the format in with the event's values and returns a string of its own, independent of the
// local buffer.
std::string Expanded(const QvString& format, QvEvent& event) {
  QvString out;
  QvFormatString(format.Text()).Expand(event, out);
  return Text(out);
}

std::string SystemError(DWORD code) {
  QvString text;
  text.FormatError(code);
  return Text(text);
}

}  // namespace


// The kind number is one above the index of its name, and 155 is the resource id that QvAction3Dlg
// uses too. The other constructors follow the same pattern.
QvAction3::QvAction3() : QvAction(3, QvActionKindNames[2], 155) {}

// The fields are read in exactly the order in which Save writes them; a change to one needs the
// same change in the other. The results of the reads are not passed on: a field that cannot be
// read keeps its value and Load still returns 1. This holds for every Load below.
int QvAction3::Load(QvStorage& store) {
  ReadFlag(store, failIfExists);
  ReadFlag(store, append);
  ReadText(store, fileName);
  ReadText(store, format);
  return 1;
}

int QvAction3::Save(QvStorage& store) {
  // The base class writes its part first. Load begins with the action's own fields, so whatever
  // the base wrote must have been read before Load is called.
  QvEveMonComponentInterface::Save(store);
  store.WriteInt(failIfExists);
  store.WriteInt(append);
  store.WriteString(fileName);
  store.WriteString(format);
  return 1;
}

int QvAction3::Execute(QvEvent& event) {
  const char* name = fileName.Text() ? fileName.Text() : "";
  // This refusal returns 0 without a trace; the failures further down leave one.
  if (failIfExists && GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) return 0;
  QvString text;
  QvFormatString(format.Text()).Expand(event, text);
  // With failIfExists set the file does not exist at this point, so "w" is used whatever append
  // says. Only append without failIfExists gives "a".
  const char* mode = append && !failIfExists ? "a" : "w";
  FILE* file = fopen(name, mode);
  if (!file) {
    QvString error;
    error.FormatError(GetLastError());
    QV_TRACE("fopen('%s', '%s') failed.\n Channel: %d\n Error Text: %s", name, mode, event.Channel(), error.Text());
    return 0;
  }
  int length = text.Length();
  int wrote = fprintf(file, "%s\n", text.Text() ? text.Text() : "");
  // The count includes the added newline: a text of 10 characters should give 11. A negative
  // result means an error and is caught by the same test. A failed write is traced, but the action
  // still returns 1.
  if (wrote < length) QV_TRACE("fprintf(<'%s'>, '%s') failed. Channel: %d", name, text.Text(), event.Channel());
  fclose(file);
  return 1;
}


// ------------------------------------------------- Pause/Stop transmission

QvAction1::QvAction1() : QvAction(1, QvActionKindNames[0], 153) {}

int QvAction1::Load(QvStorage& store) {
  ReadText(store, reason);
  ReadFlag(store, stop);
  return 1;
}

int QvAction1::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(reason);
  store.WriteInt(stop);
  return 1;
}

int QvAction1::Execute(QvEvent& event) {
  // One setting chooses between the two host operations; the reason goes along with either. The
  // host's answer decides the result.
  int code = stop == 1 ? QVEX_STOP : QVEX_PAUSE;
  if (QvExecute(code, event.Channel(), Text(reason))) return 1;
  QV_TRACE(stop == 1 ? "QvExecute(QVEX_STOP, %d, '%s') failed" : "QvExecute(QVEX_PAUSE, %d, '%s') failed",
           event.Channel(), Text(reason));
  return 0;
}

// ------------------------------------------------------------ Beep / Sound

QvAction2::QvAction2() : QvAction(2, QvActionKindNames[1], 154) {}

int QvAction2::Load(QvStorage& store) {
  ReadFlag(store, systemBeep);
  ReadText(store, waveFile);
  return 1;
}

int QvAction2::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteInt(systemBeep);
  store.WriteString(waveFile);
  return 1;
}

int QvAction2::Execute(QvEvent&) {
  // The beep counts as done without a check; only the wave file can make this action fail.
  if (systemBeep == 1) {
    SoundOutput().Beep(MB_OK);
    return 1;
  }
  if (SoundOutput().PlayFile(Text(waveFile), true)) return 1;
  QV_TRACE("PlaySound('%s',,) failed", Text(waveFile));
  return 0;
}

// ------------------------------------------------------------- Print event

QvAction4::QvAction4() : QvAction(4, QvActionKindNames[3], 156) {}

int QvAction4::Load(QvStorage& store) {
  ReadText(store, format);
  return 1;
}

int QvAction4::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(format);
  return 1;
}

std::vector<std::string> QvPrintLines(const char* text) {
  std::vector<std::string> lines;
  std::string line;
  // A null text gives an empty list. A carriage return ends a line and the line feed after it is
  // dropped, so "a\r\nb" gives "a" and "b". Two returns in a row give an empty entry, which keeps
  // the blank line on paper.
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n') continue;
    if (*p == '\r') {
      lines.push_back(line);
      line.clear();
      continue;
    }
    line += *p;
    if (line.size() == 79) {
      lines.push_back(line);
      return lines;
    }
  }
  // The last line needs no line end of its own; nothing is added when the text stopped right after
  // one.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int QvAction4::Execute(QvEvent& event) {
  // Nothing to print is a success, settled before a printer is asked for or a document started.
  if (format.IsEmpty()) return 1;
  char printer[260] = "";
  if (!QvGetFileInfo(768, printer, sizeof printer) || !printer[0]) {
    QV_TRACE("No Tellarc printer selected, action execution fails");
    return 0;
  }
  TPrinterDC dc(printer);
  // The device context is tested first, so no document is started on a printer that could not be
  // opened. From here on a failure is traced but no longer changes the result.
  if (!dc.hDC || dc.StartDocA("Tellarc/Monitor") <= 0) {
    QV_TRACE("dc.StartDoc returned '%s')", SystemError(GetLastError()).c_str());
    return 0;
  }
  if (dc.StartPage() <= 0) QV_TRACE("dc.StartPage returned '%s')", SystemError(GetLastError()).c_str());
  std::string text = Expanded(format, event);
  TEXTMETRICA tm = {};
  if (!dc.TextMetrics(tm)) QV_TRACE("TextMetrics(tm)returned '%s')", SystemError(GetLastError()).c_str());
  // The margin is six average characters, and the first line starts one line height down. With a
  // character width of 8, a height of 16 and a leading of 2, x is 48 and the lines stand at y =
  // 18, 36, 54.
  int x = 6 * tm.tmAveCharWidth, step = tm.tmHeight + tm.tmExternalLeading, y = step;
  for (const std::string& line : QvPrintLines(text.c_str())) {
    if (!TextOutA(dc.hDC, x, y, line.c_str(), (int)line.size())) {
      QV_TRACE("dc.TextOut(%d, %d, '%s' returned '%s')", x, y, line.c_str(), SystemError(GetLastError()).c_str());
      // A failed line ends the output, but the page and the document are still closed below.
      break;
    }
    y += step;
  }
  if (dc.EndPage() <= 0) QV_TRACE("dc.EndPage returned '%s')", SystemError(GetLastError()).c_str());
  if (dc.EndDoc() <= 0) QV_TRACE("dc.EndDoc returned '%s')", SystemError(GetLastError()).c_str());
  return 1;
}

// ------------------------------------------------------ Launch application

QvAction5::QvAction5() : QvAction(5, QvActionKindNames[4], 157) {}

int QvAction5::Load(QvStorage& store) {
  ReadText(store, application);
  ReadText(store, directory);
  ReadText(store, state);
  ReadText(store, format);
  return 1;
}

int QvAction5::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(application);
  store.WriteString(directory);
  store.WriteString(state);
  store.WriteString(format);
  return 1;
}

// CreateProcess gets no separate program name and takes it from the start of this line, so a path
// with blanks needs quotes: C:\My Tools\x.exe becomes "C:\My Tools\x.exe". The expanded format
// follows after a blank, outside the quotes.
std::string QvAction5::CommandLine(QvEvent& event) {
  std::string app = Text(application);
  // A path already quoted stays as it is.
  std::string line = app.size() >= 2 && app.front() == '"' ? app : "\"" + app + "\"";
  if (!format.IsEmpty()) line += " " + Expanded(format, event);
  return line;
}

int QvAction5::Execute(QvEvent& event) {
  std::string line = CommandLine(event);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  // Normal is the default, so an empty or unknown state also starts the program in a normal
  // window.
  startup.wShowWindow = SW_SHOWNORMAL;
  if (!lstrcmpiA(Text(state), "Maximized")) startup.wShowWindow = SW_SHOWMAXIMIZED;
  if (!lstrcmpiA(Text(state), "Minimized")) startup.wShowWindow = SW_SHOWMINIMIZED;
  // CreateProcessA takes a pointer to writable characters, so the line is copied into a buffer
  // with its own closing zero.
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  PROCESS_INFORMATION process = {};
  // A null directory lets the new process start in the current directory of this one.
  const char* dir = directory.IsEmpty() ? nullptr : Text(directory);
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, dir, &startup, &process)) {
    std::string error = SystemError(GetLastError());
    QV_TRACE("CreateProcess('%s', '%s') failed. Channel:%d; Directory: '%s', Error Text: '%s'",
             application.IsEmpty() ? "NULL" : Text(application), line.c_str(), event.Channel(), dir ? dir : "NULL",
             error.c_str());
    return 0;
  }
  // Closing the handles does not end the program. The action does not wait for it: success means
  // that it was started, not that it finished.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}

// --------------------------------------------------------------- Run macro

QvAction6::QvAction6() : QvAction(6, QvActionKindNames[5], 148) {}

int QvAction6::Load(QvStorage& store) {
  ReadText(store, macro);
  ReadText(store, parameters);
  return 1;
}

int QvAction6::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(macro);
  store.WriteString(parameters);
  return 1;
}

// The parameters travel in the operation's one text, after a blank; the
// host's macro operation is the one to take them apart.
int QvAction6::Execute(QvEvent& event) {
  std::string text = Text(macro);
  // The blank is added only along with parameters, so a macro without any is passed on by name
  // alone.
  if (!parameters.IsEmpty()) text += " " + Expanded(parameters, event);
  if (QvExecute(QVEX_MACRO, event.Channel(), text.c_str())) return 1;
  QV_TRACE("QvExecute(QVEX_MACRO, %d, '%s') failed", event.Channel(), text.c_str());
  return 0;
}

// --------------------------------------------------- Transmit command file

QvAction7::QvAction7() : QvAction(7, QvActionKindNames[6], 161) {}

int QvAction7::Load(QvStorage& store) {
  ReadText(store, file);
  // Two more values follow the file name in the store. They are read and written back in the same
  // places, so their positions must be kept; the second returns as 0 or 1.
  ReadNumber(store, spare1);
  ReadFlag(store, spare2);
  return 1;
}

int QvAction7::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(file);
  store.WriteInt(spare1);
  store.WriteInt(spare2);
  return 1;
}

int QvAction7::Execute(QvEvent& event) {
  // The file name is passed on as it is stored, without expanding event values in it.
  if (QvExecute(QVEX_TRANSMIT, event.Channel(), Text(file))) return 1;
  QV_TRACE("QvExecute(QVEX_TRANSMIT, %d, '%s') failed", event.Channel(), Text(file));
  return 0;
}

// --------------------------------------------- Message into message window

QvAction8::QvAction8() : QvAction(8, QvActionKindNames[7], 162) {}

int QvAction8::Load(QvStorage& store) {
  ReadText(store, type);
  ReadText(store, error);
  ReadText(store, cause);
  ReadNumber(store, icon);
  return 1;
}

int QvAction8::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(type);
  store.WriteString(error);
  store.WriteString(cause);
  store.WriteInt(icon);
  return 1;
}

int QvAction8::Execute(QvEvent&) {
  QvUserMsg message = {};
  // The structure starts out all zero and carries its own size. Its text pointers lead into the
  // action's strings, which are left unchanged until the call is over.
  message.size = sizeof message;
  // The value chosen in the page's icon list is passed on unchanged as the message flags.
  message.flags = (DWORD)icon;
  message.number = 0;
  message.title = Text(type);
  message.text = Text(error);
  message.cause = cause.IsEmpty() ? nullptr : Text(cause);
  if (QvAddUserMsg(nullptr, &message)) return 1;
  QV_TRACE("error calling QvAddUserMsg(NULL, dwFlags=%ld, iLine=%d, szType='%s', szError='%s', szCause='%s'",
           (long)message.flags, 0, message.title, message.text, Text(cause));
  return 0;
}

// -------------------------------------------------------- Send MML command

QvAction9::QvAction9() : QvAction(9, QvActionKindNames[8], 164) {}

int QvAction9::Load(QvStorage& store) {
  ReadText(store, command);
  ReadFlag(store, autoConnect);
  return 1;
}

int QvAction9::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(command);
  store.WriteInt(autoConnect);
  return 1;
}

int QvAction9::Execute(QvEvent& event) {
  // A failed connect is only traced; the command is sent all the same, and the result of that send
  // alone decides what the action returns.
  if (autoConnect == 1 && !QvExecute(QVEX_CONNECT, event.Channel(), nullptr))
    QV_TRACE("QvExecute(QVEX_CONNECT, %d, NULL) failed", event.Channel());
  if (QvExecute(QVEX_SEND, event.Channel(), Text(command))) return 1;
  QV_TRACE("QvExecute(QVEX_SEND, %d, '%s') failed", event.Channel(), Text(command));
  return 0;
}

// -------------------------------------------------------- Send DDE message

QvAction12::QvAction12() : QvAction(12, QvActionKindNames[11], 167) {}

int QvAction12::Load(QvStorage& store) {
  ReadText(store, server);
  ReadText(store, topic);
  ReadText(store, function);
  ReadText(store, item);
  ReadText(store, data);
  return 1;
}

int QvAction12::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(server);
  store.WriteString(topic);
  store.WriteString(function);
  store.WriteString(item);
  store.WriteString(data);
  return 1;
}

int QvAction12::Execute(QvEvent& event) {
  DDETransaction dde;
  const char *s = Text(server), *t = Text(topic);
  // The steps build on each other: initialise, connect, one transaction, disconnect, release. Each
  // failure up to the transaction is traced with the DDE error and ends the action with 0.
  if (!dde.Initialize(s, t)) {
    QV_TRACE("dde init failed; server='%s', topic='%s', error=%d", s, t, dde.LastError());
    return 0;
  }
  if (!dde.Connect()) {
    QV_TRACE("dde open failed; server='%s', topic='%s', error=%d", s, t, dde.LastError());
    return 0;
  }
  // Only the data is expanded with the event; server, topic and item are used as stored. An empty
  // result counts as a failure, so nothing is sent for it.
  std::string text = Expanded(data, event);
  if (text.empty()) {
    QV_TRACE("dde item formatting failed; server='%s', topic='%s', error=%d", s, t, dde.LastError());
    return 0;
  }
  // Execute sends the text as the command and uses the item only in its trace. Poke writes the
  // text to the item, with a length that leaves out the closing zero.
  if (function.Equals("Execute")) {
    if (!dde.Execute(text.c_str())) {
      QV_TRACE("dde execute failed; server='%s', topic='%s', execute='%s', prms='%s', error=%d", s, t, Text(item),
               text.c_str(), dde.LastError());
      return 0;
    }
  } else if (function.Equals("Poke")) {
    if (!dde.Poke(Text(item), text.c_str(), (int)text.size())) {
      QV_TRACE("dde poke failed; server='%s', topic='%s', poke='%s', data='%s', error=%d", s, t, Text(item),
               text.c_str(), dde.LastError());
      return 0;
    }
  } else {
    QV_TRACE("dde action='%s' not handled", Text(function));
    return 0;
  }
  // The transaction has already gone through, so a failed disconnect is traced but the action
  // still succeeds.
  if (!dde.Disconnect()) QV_TRACE("dde close failed; server='%s', topic='%s', error=%d", s, t, dde.LastError());
  dde.Release();
  return 1;
}

// ---------------------------------------------------- Post Windows message

QvAction13::QvAction13() : QvAction(13, QvActionKindNames[12], 168) {}

int QvAction13::Load(QvStorage& store) {
  ReadText(store, message);
  ReadText(store, windowClass);
  ReadText(store, title);
  return 1;
}

int QvAction13::Save(QvStorage& store) {
  QvEveMonComponentInterface::Save(store);
  store.WriteString(message);
  store.WriteString(windowClass);
  store.WriteString(title);
  return 1;
}

// Reads a message number in hexadecimal, with or without 0x and with blanks around it: "400" gives
// 4 * 256 = 1024. It returns 0 for text with other characters in it, or with no digit at all such
// as "0x", and then leaves number as it was. Execute takes such text as a message name.
int QvMessageNumber(const char* text, UINT& number) {
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  if (!isxdigit((unsigned char)*p)) return 0;
  unsigned long value = 0;
  for (; isxdigit((unsigned char)*p); ++p) {
    // Letters count from ten: F becomes 'f' - 'a' + 10 = 15, so "1F" gives 1 * 16 + 15 = 31.
    int digit = isdigit((unsigned char)*p) ? *p - '0' : tolower((unsigned char)*p) - 'a' + 10;
    value = value * 16 + digit;
    if (value > 0xFFFFFFFFul) return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 0;
  number = (UINT)value;
  return 1;
}

int QvAction13::Execute(QvEvent& event) {
  // Without a class and a title the message goes to all top-level windows. Once either is given, a
  // window that cannot be found ends the action; it does not fall back to the broadcast.
  HWND target = HWND_BROADCAST;
  if (!windowClass.IsEmpty() || !title.IsEmpty()) {
    // A null class or title matches any window, so an empty setting does not narrow the search.
    target = FindWindowA(windowClass.IsEmpty() ? nullptr : Text(windowClass), title.IsEmpty() ? nullptr : Text(title));
    if (!target) {
      QV_TRACE("FindWindow('%s', '%s') failed. Channel: %d.", Text(windowClass), Text(title), event.Channel());
      return 0;
    }
  }
  UINT number = 0;
  if (!QvMessageNumber(Text(message), number)) {
    // Windows gives the same number to every program that registers the same name, so the receiver
    // has to register this very text.
    number = RegisterWindowMessageA(Text(message));
    if (!number) {
      QV_TRACE("RegisterWindowMessage('%s') failed. Channel: %d.", Text(message), event.Channel());
      return 0;
    }
  }
  // The message is queued without waiting for the receiver. Both parameters are zero, so the
  // number is all that is passed.
  PostMessageA(target, number, 0, 0);
  return 1;
}

// ------------------------------------------------------------------ factory

QvAction* QvCreateAction(int index) {
  // The index is one below the kind number, in the order of QvActionKindNames: 0 creates QvAction1
  // and 12 creates QvAction13. The caller owns the new object. Any other index gives null, so the
  // result needs a check.
  switch (index) {
    case 0: return new QvAction1;
    case 1: return new QvAction2;
    case 2: return new QvAction3;
    case 3: return new QvAction4;
    case 4: return new QvAction5;
    case 5: return new QvAction6;
    case 6: return new QvAction7;
    case 7: return new QvAction8;
    case 8: return new QvAction9;
    case 9: return new QvAction10;
    case 10: return new QvAction11;
    case 11: return new QvAction12;
    case 12: return new QvAction13;
  }
  return nullptr;
}
