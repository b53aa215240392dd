// The built-in event kinds: which events each handler's settings fire for,
// the events' properties, and the placeholders of the actions' texts.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "monitorhost.h"
#include "qvactions.h"
#include "qvevents.h"
#include "qvformat.h"
#include "qvstorage.h"

namespace {

// Sets each pair of flags as opposites, so an event is either paused or finished, and either by
// user or automatic. Passing 0, 0 gives finished and automatic.
QvEvent1 Transmission(int paused, int byUser) {
  QvEvent1 event;
  event.paused = paused;
  event.finished = !paused;
  event.byUser = byUser;
  event.automatically = !byUser;
  return event;
}

TEST(Kinds, TransmissionFiresForTheCheckedCombinations) {
  QvEvent1Handler handler;
  // Only two of the four flags are cleared here; the other two keep the values the handler is
  // constructed with. An event must pass both pairs: 0, 1 is finished, which is checked, but by
  // user, which is not, so it does not fire.
  handler.paused = 0;
  handler.byUser = 0;  // only Finished and Automatically
  struct {
    int paused, byUser, fires;
  } cases[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  for (const auto& c : cases) {
    QvEvent1 event = Transmission(c.paused, c.byUser);
    EXPECT_EQ(c.fires, handler.Matches(event)) << c.paused << c.byUser;
  }
  // A handler is also offered events of other types and has to answer 0 for them.
  QvEvent6 other;
  EXPECT_EQ(0, handler.Matches(other));
}

// The command is compared with the start of the cause, up to its first colon or semicolon, and
// only when specificCommand is set. A fault code that is not empty must match as well, so the last
// case fires because X equals x and both fault texts agree.
TEST(Kinds, CommandErrorsByCommandNameAndFaultCode) {
  struct {
    int specific;
    const char* command;
    const char* fault;
    const char* cause;
    const char* eventFault;
    int fires;
  } cases[] = {
      {1, "rlcmp", "", "RLCMP:ABC=1;", nullptr, 1},        // cut at the colon, any case
      {1, "RLCMP", "", "rlcmp;", nullptr, 1},              // cut at the semicolon
      {1, "RLCMP", "", "RLCMPX:A;", nullptr, 0},
      {0, "", "", "ANYTHING;", nullptr, 1},
      {0, "", "14", "X;", "FAULT CODE 14", 0},             // a bare number never fires
      {0, "", "FAULT CODE 14", "X;", "FAULT CODE 14", 1},
      {0, "", "FAULT CODE 14", "X;", nullptr, 0},          // no fault text never matches one
      {1, "X", "FAULT CODE 3", "x:1;", "FAULT CODE 3", 1},
  };
  for (const auto& c : cases) {
    QvEvent2Handler handler;
    handler.specificCommand = c.specific;
    handler.command.Assign(c.command);
    handler.faultCode.Assign(c.fault);
    QvEvent2 event;
    event.cause.Assign(c.cause);
    // With nullptr the event keeps the fault code it was constructed with, which stands for an
    // error that brought no fault text.
    if (c.eventFault) event.faultCode.Assign(c.eventFault);
    EXPECT_EQ(c.fires, handler.Matches(event)) << c.command << " / " << c.fault << " for " << c.cause;
  }
  // A cause past the 256-byte copy is cut, never read beyond it.
  QvEvent2Handler handler;
  // Command and cause are the same 300 letters, so an uncut comparison would fire. The answer 0
  // shows that the cut copy is what gets compared.
  handler.specificCommand = 1;
  handler.command.Assign(std::string(300, 'A').c_str());
  QvEvent2 event;
  event.cause.Assign(std::string(300, 'A').c_str());
  EXPECT_EQ(0, handler.Matches(event));
}

// The lines a text handler sees, and on which of them it fires.
std::string Fires(QvEvent3Handler& handler, std::vector<const char*> lines) {
  // Gives one digit per line, 1 where the handler fired. The same handler must see all lines in
  // order, because its countdown carries over from one call of Matches to the next, while each
  // line is a new event.
  std::string out;
  for (const char* line : lines) {
    QvEvent3 event;
    event.receivedText.Assign(line);
    out += handler.Matches(event) ? '1' : '0';
  }
  return out;
}

TEST(Kinds, TextReceivedWithItsCountdown) {
  struct {
    const char* text;
    int allowOther, received, afterLines;
    const char* additional;
    std::vector<const char*> lines;
    const char* fires;
  } cases[] = {
      // The text anywhere, then the additional text two lines later.
      {"LINK", 1, 1, 2, "DOWN", {"x LINK y", "a", "b DOWN", "LINK", "c", "d"}, "001000"},
      // Marked not received: fires when it is absent on that line.
      {"LINK", 1, 0, 1, "DOWN", {"LINK", "fine", "LINK", "DOWN"}, "0100"},
      // Anywhere, no additional text: at once, whatever the count.
      {"LINK", 1, 1, 5, "", {"LINK 1", "no", "LINK 2"}, "101"},
      // The whole line, after lines 0: at once even with an additional text.
      {"END", 0, 1, 0, "X", {"END", "END ", "END"}, "101"},
      // The whole line, no additional text: on the n-th line after it.
      {"END", 0, 1, 2, "", {"END", "a", "b", "c"}, "0010"},
      // Anywhere with after lines 0 looks at the next line.
      {"A", 1, 1, 0, "B", {"A", "B", "A", "C"}, "0100"},
      // An empty line never holds the text.
      {"", 1, 1, 0, "", {"", "x"}, "01"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so that a count left running by one case cannot fire in the next.
    QvEvent3Handler handler;
    handler.text.Assign(c.text);
    handler.allowOther = c.allowOther;
    handler.received = c.received;
    handler.afterLines = c.afterLines;
    handler.additional.Assign(c.additional);
    EXPECT_EQ(c.fires, Fires(handler, c.lines)) << c.text << "/" << c.additional;
  }
}

TEST(Kinds, AlarmsByFlagClassCategoryAndName) {
  // Settings left empty are not compared: this handler fires for an alarm that also has a category
  // and a name.
  QvEvent4Handler classOnly;
  classOnly.alarmClass.Assign("A2");
  QvEvent4 alarm, ceasing, otherClass;
  alarm.alarmClass.Assign("A2");
  alarm.category.Assign("EQUIP");
  alarm.alarmName.Assign("LINK FAULT");
  // Has the class the handler asks for, so only the cleared alarm flag can turn it down.
  ceasing.alarm = 0;
  ceasing.alarmClass.Assign("A2");
  otherClass.alarmClass.Assign("A1");
  EXPECT_EQ(1, classOnly.Matches(alarm));
  EXPECT_EQ(0, classOnly.Matches(ceasing));
  EXPECT_EQ(0, classOnly.Matches(otherClass));
  QvEvent4Handler named;
  named.alarmName.Assign("LINK FAULT");
  named.category.Assign("EQUIP");
  EXPECT_EQ(1, named.Matches(alarm));
  // The category is compared with its case, unlike the command names of a command error.
  named.category.Assign("equip");
  EXPECT_EQ(0, named.Matches(alarm));
}

// A DDE function name must match in case too. A port event fires through a flag set in both the
// event and the handler, so a closed port without an error is nothing to a handler that has
// portClosed cleared.
TEST(Kinds, DdeAndPortEvents) {
  QvEvent5Handler dde;
  dde.function.Assign("Alert");
  QvEvent5 alert, other;
  alert.function.Assign("Alert");
  other.function.Assign("alert");
  EXPECT_EQ(1, dde.Matches(alert));
  EXPECT_EQ(0, dde.Matches(other));

  QvEvent6Handler onlyErrors;
  onlyErrors.portClosed = 0;
  QvEvent6 closed;
  closed.portClosed = 1;
  closed.portError = 0;
  EXPECT_EQ(0, onlyErrors.Matches(closed));
  QvEvent6Handler both;
  EXPECT_EQ(1, both.Matches(closed));
}

TEST(Kinds, HandlersStoreTheirSettingsInOrder) {
  QvEvent3Handler text;
  text.text.Assign("abc");
  text.afterLines = 7;
  text.additional.Assign("z");
  QvStorage store(256);
  ASSERT_TRUE(text.Save(store));
  // Without a buffer CopyOut only gives the number of bytes, which sizes the string for the second
  // call.
  std::string image(store.CopyOut(nullptr, 256, 1), '\0');
  store.CopyOut(&image[0], (int)image.size(), 1);
  // Kind 2 and type 3 come first, then the settings. A string is its length, a space and its
  // characters with nothing after them, so abc runs straight into the next number.
  EXPECT_EQ("2 3 3 abc1 1 7 1 z", image);
  // Skips the four characters of kind and type, since Load begins at the settings.
  QvStorage back(image.data() + 4, (int)image.size() - 4);
  QvEvent3Handler loaded;
  // The countdown is not stored. Planting 3 shows that Load puts it back to -1, so a count begun
  // under the old settings does not go on under the new ones.
  loaded.countdown = 3;
  ASSERT_TRUE(loaded.Load(back));
  EXPECT_STREQ("abc", loaded.text.Text());
  EXPECT_EQ(7, loaded.afterLines);
  EXPECT_STREQ("z", loaded.additional.Text());
  EXPECT_EQ(-1, loaded.countdown);
}

TEST(Kinds, EventsWriteAndReadTheirFields) {
  QvEvent2 error;
  error.SetChannel(4);
  error.cause.Assign("RLCMP;");
  error.faultCode.Assign("FAULT CODE 9");
  QvStorage store(256);
  ASSERT_TRUE(error.Write(store));
  std::string image(store.CopyOut(nullptr, 256, 1), '\0');
  store.CopyOut(&image[0], (int)image.size(), 1);
  // The lengths 6 and 12 count every character of the text, its semicolon and spaces included.
  // Unlike a handler's Load, Read takes the image from its very first number.
  EXPECT_EQ("2 4 0 6 RLCMP;12 FAULT CODE 9", image);
  QvStorage back(image.data(), (int)image.size());
  QvEvent2 read;
  ASSERT_TRUE(read.Read(back));
  EXPECT_EQ(4, read.Channel());
  EXPECT_STREQ("FAULT CODE 9", read.faultCode.Text());
}

TEST(Kinds, PropertiesByNameInAnyCase) {
  QvEvent1 paused = Transmission(1, 0);
  QvEvent4 alarm;
  alarm.alarmName.Assign("LINK FAULT");
  struct {
    QvEvent* event;
    const char* name;
    int known;
    const char* value;
  } cases[] = {
      {&paused, "PAUSED", 1, "True"},  {&paused, "finished", 1, "False"}, {&paused, "ByUser", 1, "False"},
      {&paused, "channelnr", 1, "-1"}, {&alarm, "alarmname", 1, "LINK FAULT"}, {&alarm, "paused", 0, ""},
  };
  // Flags read as the words True and False, and a channel that was never set reads as -1. The
  // alarm has no paused property, so it answers 0 and the value is not checked.
  for (const auto& c : cases) {
    QvString value;
    EXPECT_EQ(c.known, c.event->GetProperty(c.name, value)) << c.name;
    if (c.known) EXPECT_STREQ(c.value, value.Text()) << c.name;
  }
}

TEST(Kinds, FormatStringsExpandTheEventsProperties) {
  QvEvent4 alarm;
  alarm.SetChannel(3);
  alarm.alarmName.Assign("LINK FAULT");
  QvEvent1 paused = Transmission(1, 1);
  struct {
    QvEvent* event;
    const char* format;
    const char* expanded;
  } cases[] = {
      {&alarm, "Alarm <%alarmname%> on channel <%channelnr%>", "Alarm LINK FAULT on channel 3"},
      {&alarm, "<%CHANNELNR%>", "3"},
      {&alarm, "a<%%>b", "a"},
      {&alarm, "a<%>b", "a"},
      {&alarm, "a<%channelnr", "a"},
      {&alarm, "x<%nosuch%>y", "xy"},
      {&alarm, "line one\r\nline two", "line one\r\nline two"},
      {&alarm, "<%paused%>!", "!"},
      {&paused, "<%paused%>", "True"},
      {&alarm, "<%channelnr%><%channelnr%>", "33"},
  };
  // An unknown name expands to nothing and the text after it stays, so x and y join. An empty name
  // or a marker that is never closed ends the result there: of a<%>b only the a is left.
  for (const auto& c : cases) {
    // Starts with text in it to show that Expand replaces what the string held and does not append
    // to it.
    QvString out("old");
    EXPECT_STREQ(c.expanded, QvFormatString(c.format).Expand(*c.event, out)) << c.format;
  }
  QvString out("old");
  EXPECT_STREQ("", QvFormatString(nullptr).Expand(alarm, out));
}

// Reads in binary mode, so the \r\n pairs arrive as they are on disk. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string FileText(const std::string& path) {
  std::string out;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, got);
    fclose(f);
  }
  return out;
}

// "Write event to a file": append, truncate, and fail-if-exists, which
// writes a missing file once and then leaves it alone.
TEST(Actions, WriteEventToAFile) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The process id keeps test runs going on at the same time out of each other's file.
  std::string path = std::string(temp) + "monitor-write-" + std::to_string(GetCurrentProcessId()) + ".txt";
  struct {
    int failIfExists, append;
    const char* expected;
  } cases[] = {
      {0, 1, "line 1 on 3\r\nline 2 on 3\r\n"},
      {0, 0, "line 2 on 3\r\n"},
      {1, 1, "line 1 on 3\r\n"},
  };
  for (const auto& c : cases) {
    // Each case must start without the file: one left by the case before would stop the
    // fail-if-exists case from writing at all.
    DeleteFileA(path.c_str());
    QvAction3 action;
    action.failIfExists = c.failIfExists;
    action.append = c.append;
    action.fileName.Assign(path.c_str());
    for (int n = 1; n <= 2; ++n) {
      // The format has no line end, so the \r\n in the expected text is the action's own. A
      // different text for each of the two writes shows which of them reached the file.
      action.format.Assign(("line " + std::to_string(n) + " on <%channelnr%>").c_str());
      QvEvent3 event;
      event.SetChannel(3);
      action.Execute(event);
    }
    EXPECT_EQ(c.expected, FileText(path)) << c.failIfExists << c.append;
  }
  DeleteFileA(path.c_str());
  // A folder that does not exist: nothing written, nothing thrown.
  QvAction3 broken;
  broken.fileName.Assign((std::string(temp) + "no-such-folder\\x.txt").c_str());
  QvEvent3 event;
  EXPECT_EQ(0, broken.Execute(event));
}

}  // namespace
