// The state a channel keeps for sending and receiving, on the module's own
// objects: the rules that hold it together (the busy retries, the hold a
// connect ends, the error handled once, the character sets each way, the
// receive buffer's bound) rather than the channel's traffic, which the
// channel and transmission tests drive end to end.
#include <gtest/gtest.h>
#include <ctype.h>
#include <string.h>

#include <string>
#include <vector>

#include "mmlint.h"
#include "source.h"
#include "textutil.h"

// ------------------------------------------------------------- TSender

TEST(Sender, TransactionFlags) {
  TSender sender;
  // The set starts out empty. Has answers for the bits it is given taken as any-of, so one set bit
  // is enough, while Take reads a bit and clears it in the same call.
  EXPECT_EQ(0u, sender.Flags());
  sender.Set(TF_SEQUENCING | TF_RESUME_AT_PROMPT);
  EXPECT_TRUE(sender.Has(TF_RESUME_AT_PROMPT | TF_PAUSED)) << "any of them";
  EXPECT_FALSE(sender.Has(TF_PAUSED | TF_SENDING));
  EXPECT_TRUE(sender.Take(TF_RESUME_AT_PROMPT));
  EXPECT_FALSE(sender.Take(TF_RESUME_AT_PROMPT)) << "taken once";
  // Take removed just the bit it was asked for; TF_SEQUENCING, set together with it, is still
  // there.
  EXPECT_EQ((DWORD)TF_SEQUENCING, sender.Flags());
  // Begin replaces the whole set where Set adds to it, so TF_SEQUENCING from before is gone
  // afterwards.
  sender.Begin(TF_AUTO_CONFIRM);
  EXPECT_EQ((DWORD)TF_AUTO_CONFIRM, sender.Flags()) << "a new command starts with exactly its flags";
}

// Derives the flags of a command from a settings block. autoConfirm maps straight to its flag; of
// orderedHandling the lowest bit decides, so 1 and 3 give TF_WATCH_ORDERED while 2 gives nothing.
TEST(Sender, FlagsOfASettingsBlock) {
  struct {
    DWORD autoConfirm, orderedHandling, flags;
  } cases[] = {
      {0, 0, 0},
      {1, 0, TF_AUTO_CONFIRM},
      {0, 1, TF_WATCH_ORDERED},
      {0, 2, 0},
      {1, 3, TF_AUTO_CONFIRM | TF_WATCH_ORDERED},
  };
  for (const auto& row : cases) {
    TrafficSettings block;
    // The whole block is zeroed first, so the two fields set below are the sole difference from
    // one row to the next.
    memset(&block, 0, sizeof block);
    block.autoConfirm = row.autoConfirm;
    block.orderedHandling = row.orderedHandling;
    EXPECT_EQ(row.flags, TSender::FlagsFor(&block)) << row.autoConfirm << "/" << row.orderedHandling;
  }
}

// The sender owns two settings blocks and a choice between them: Use(true) puts the simple one in
// force, Use(false) the source's, and both return the block now in force. Addresses are compared,
// so a copy with equal contents would fail.
TEST(Sender, TheSimpleInterfaceHasItsOwnBlock) {
  TSender sender;
  EXPECT_EQ(&sender.SourceSettings(), sender.Settings()) << "the source's block is in force at first";
  EXPECT_EQ(&sender.SimpleSettings(), sender.Use(true));
  EXPECT_EQ(&sender.SimpleSettings(), sender.Settings());
  // The two blocks start with different defaults, 3 and 3 against 1 and 1, so mixing them up
  // changes how a command is handled.
  EXPECT_EQ(3u, sender.SimpleSettings().orderedHandling);
  EXPECT_EQ(3u, sender.SimpleSettings().afterRelease);
  EXPECT_EQ(1u, sender.SourceSettings().orderedHandling);
  EXPECT_EQ(1u, sender.SourceSettings().afterRelease);
  EXPECT_EQ((DWORD)sizeof(TrafficSettings), sender.SourceSettings().size);
  EXPECT_EQ(&sender.SourceSettings(), sender.Use(false));
}

// A busy answer puts the sender on hold as long as a retry is left. BusyRetry both counts the
// answer and sets the hold, so calling it merely to ask would use up a retry.
TEST(Sender, BusyAnswersHoldUntilTheRetriesAreUsedUp) {
  TSender sender;
  for (int i = 0; i < TSender::BUSY_RETRIES; ++i) {
    ASSERT_TRUE(sender.BusyRetry()) << i;
    EXPECT_TRUE(sender.Held());
    // The flag records that the hold came from a busy answer, which tells it apart from one set
    // through SetHold.
    EXPECT_TRUE(sender.Has(TF_BUSY_HOLD));
  }
  EXPECT_FALSE(sender.BusyRetry()) << "the ninth busy answer is an error";

  // A resume ends the hold and starts the count afresh.
  sender.EndBusyHold();
  EXPECT_FALSE(sender.Held());
  EXPECT_FALSE(sender.Has(TF_BUSY_HOLD));
  EXPECT_TRUE(sender.BusyRetry());

  // A hold of another cause outlasts a resume.
  TSender other;
  // SetHold raises a hold without a busy answer behind it. EndBusyHold must leave such a hold
  // standing, or a resume would let commands out that another cause is holding back.
  other.SetHold(true);
  other.EndBusyHold();
  EXPECT_TRUE(other.Held());
}

// ConnectBegins clears three flags whatever the hold, but lifts the hold just when
// TF_HOLD_AFTER_RELEASE was among the flags. The second row shows the difference: its
// TF_AWAIT_RESULT goes, yet the hold stays.
TEST(Sender, AConnectEndsOnlyTheHoldAfterARelease) {
  const DWORD afterRelease = TF_AWAIT_RESULT | TF_HOLD_AFTER_RELEASE | TF_SPONTANEOUS_OPEN;
  struct {
    const char* name;
    DWORD flags;
    bool held, heldAfter;
  } cases[] = {
      {"held after the release", TF_HOLD_AFTER_RELEASE | TF_SEQUENCING, true, false},
      {"held for another cause", TF_AWAIT_RESULT | TF_SEQUENCING, true, true},
      {"not held", afterRelease | TF_SEQUENCING, false, false},
  };
  for (const auto& row : cases) {
    TSender sender;
    // Begin comes first because it sets the flags to exactly the row's; the hold is set
    // separately, which allows the row with the release flag but no hold.
    sender.Begin(row.flags);
    sender.SetHold(row.held);
    sender.ConnectBegins();
    EXPECT_EQ(row.heldAfter, sender.Held()) << row.name;
    // Has is true for any one of the bits, so false here proves that the three are gone together.
    EXPECT_FALSE(sender.Has(afterRelease)) << row.name;
    EXPECT_TRUE(sender.Has(TF_SEQUENCING)) << row.name << ": the rest stays";
  }
}

// Compares the two ways of clearing a sender. Settle ends the running state (flags, hold, pause,
// busy count) but keeps the texts and the queued command; Reset drops those as well.
TEST(Sender, SettleAndReset) {
  TSender sender;
  // Gives a value to each piece of state the checks below look at, so that an empty one afterwards
  // was really cleared and not just never set.
  auto fill = [&] {
    sender.Begin(TF_SEQUENCING | TF_PAUSED);
    sender.BusyRetry();
    sender.PauseBeforeNext(true);
    sender.RememberCommand("alcap;");
    sender.SetTransmitLine("NEXT;");
    // The command is made with new and handed over: the sender keeps it until TakeQueued gives it
    // back, and nothing here deletes it.
    sender.Queue(new TQueuedCommand{"Q;", 0, SENDER_SOURCE, 1});
  };
  fill();
  sender.Settle();
  EXPECT_EQ(0u, sender.Flags());
  EXPECT_FALSE(sender.Held());
  EXPECT_FALSE(sender.PausesBeforeNext());
  // This call raises the hold and the busy flag again, so the checks that both are clear have to
  // stand before it.
  EXPECT_TRUE(sender.BusyRetry()) << "the busy count starts afresh";
  EXPECT_STREQ("ALCAP;", sender.LastCommand()) << "what was sent stays";
  EXPECT_STREQ("NEXT;", sender.TransmitLine());
  EXPECT_TRUE(sender.HasQueued());

  // Filling again also queues a second command over the one that Settle left in place.
  fill();
  sender.Reset();
  EXPECT_EQ(0u, sender.Flags());
  EXPECT_FALSE(sender.Held());
  EXPECT_STREQ("", sender.LastCommand());
  EXPECT_STREQ("", sender.TransmitLine());
  EXPECT_FALSE(sender.HasQueued());
  // With nothing queued the answer is null, so a caller has to test it before use.
  EXPECT_EQ(nullptr, sender.TakeQueued());
}

// The queue has a single place. Queuing SECOND while FIRST still waits replaces it, and after one
// TakeQueued nothing is left.
TEST(Sender, OneQueuedCommand) {
  TSender sender;
  sender.Queue(new TQueuedCommand{"FIRST;", 0, SENDER_SOURCE, 1});
  sender.Queue(new TQueuedCommand{"SECOND;", TF_AUTO_CONFIRM, SENDER_SIMPLE, 2});
  TQueuedCommand* command = sender.TakeQueued();
  // An ASSERT, not an EXPECT: the lines below read through the pointer.
  ASSERT_NE(nullptr, command);
  EXPECT_EQ("SECOND;", command->text) << "a later command takes the place";
  EXPECT_EQ(2u, command->number);
  EXPECT_FALSE(sender.HasQueued());
  // Taking the command passes ownership to the caller, who has to delete it.
  delete command;
}

// Command numbers count up from 1. The remembered command is kept in upper case, the transmit line
// as it was given, and both are cut to the line size.
TEST(Sender, LinesAndNumbers) {
  TSender sender;
  EXPECT_EQ(1u, sender.NextCommandNumber());
  EXPECT_EQ(2u, sender.NextCommandNumber());

  sender.RememberCommand("disp alarm: no=1;");
  EXPECT_STREQ("DISP ALARM: NO=1;", sender.LastCommand());
  // 300 characters are more than a line holds: MML_LINE_SIZE - 1 of them are kept, the last place
  // being needed for the ending NUL.
  std::string longer(300, 'c');
  sender.RememberCommand(longer.c_str());
  EXPECT_EQ(std::string(MML_LINE_SIZE - 1, 'C'), sender.LastCommand());
  sender.SetTransmitLine(longer.c_str());
  EXPECT_EQ(std::string(MML_LINE_SIZE - 1, 'c'), sender.TransmitLine()) << "kept as sent";
}

// The sender holds a source and a transmission side by side. Whether it is active or paused
// follows from the transmission's state, and both objects go back to the caller when taken or
// detached.
TEST(Sender, SourceAndTransmission) {
  TSender sender;
  EXPECT_FALSE(sender.Active());
  EXPECT_FALSE(sender.Paused());
  TSourceFile* source = new TSourceFile(0, "no such file.mml", 1);
  sender.Attach(source);
  EXPECT_EQ(source, sender.Source());

  // A copy with its own address, so the pointer checks below can tell the transmission's block
  // from the sender's. The transmission refers to this very block, which therefore has to outlive
  // it.
  TrafficSettings block = sender.SourceSettings();
  TTransmission* run = new TTransmission(&block, source);
  sender.Run(run);
  EXPECT_TRUE(sender.Active());
  EXPECT_FALSE(sender.Paused());
  EXPECT_EQ(&block, sender.RunSettings()) << "a transmission runs with the block it started with";
  EXPECT_EQ(&sender.SourceSettings(), sender.Settings());
  // The state is written directly into the transmission and the sender sees it at once: it asks
  // the object and keeps no copy. Paused still counts as active; TS_NONE does not, even while the
  // object is attached.
  run->state = TS_PAUSED;
  EXPECT_TRUE(sender.Active());
  EXPECT_TRUE(sender.Paused());
  run->state = TS_NONE;
  EXPECT_FALSE(sender.Active()) << "an ended transmission not yet taken";

  // Taking the transmission leaves the sender without one, and RunSettings then falls back to the
  // block in force.
  EXPECT_EQ(run, sender.TakeTransmission());
  EXPECT_EQ(nullptr, sender.Transmission());
  EXPECT_EQ(sender.Settings(), sender.RunSettings());
  // The taken transmission belongs to the caller.
  delete run;

  TSourceFile* other = new TSourceFile(0, "other.mml", 1);
  // Forget compares before it lets go: given a source that is not attached, it changes nothing.
  sender.Forget(other);
  EXPECT_EQ(source, sender.Source()) << "only the attached source is forgotten";
  // A source is given up through Release, not with delete.
  other->Release();
  // Detach hands the source back and clears the sender's pointer. It comes before the Release
  // below, so the sender is not left pointing at a source that was given up.
  EXPECT_EQ(source, sender.Detach());
  EXPECT_EQ(nullptr, sender.Source());
  source->Release();
}

// ----------------------------------------------------------- TReceiver

TEST(Receiver, CharacterSetsEachWay) {
  TReceiver receiver;
  // 0x81 is u-umlaut in the exchanges' OEM set, 0xFC in the screen's.
  const char read[] = {'A', '\x81', '\r', '\x01', '\xff'};
  // The array has no ending NUL, so the length alone bounds the read. Of its five bytes just 0x81
  // changes, to 0xFC; the letter, the return, 0x01 and 0xFF pass through.
  receiver.Take(read, sizeof read);
  ASSERT_EQ((int)sizeof read, receiver.ChunkLength());
  EXPECT_EQ(std::string("A\xfc\r\x01\xff"), std::string(receiver.Chunk(), sizeof read));
  // The receiver puts a NUL of its own behind the chunk, so it can also be read as a C string.
  EXPECT_EQ(0, receiver.Chunk()[sizeof read]);
  // The way back to the exchange is the inverse: 0xFC becomes 0x81 again, while plain letters and
  // the tab stay.
  EXPECT_EQ('\x81', receiver.ToExchange('\xfc'));
  EXPECT_EQ('A', receiver.ToExchange('A'));
  EXPECT_EQ('\t', receiver.ToExchange('\t'));
}

// Plain text is looked at several characters a step: a character the sets
// change is translated wherever it stands, and the text around it stays.
TEST(Receiver, AHighCharacterIsTranslatedAtEveryPlace) {
  ASSERT_TRUE(ProcessorHasSse2()) << "the sixteen-character steps would go untested";
  // Past the four groups asked at once, and a step of them more.
  std::string plain;
  // Four times 40 characters make 160, more than two rounds of four sixteen-character groups
  // (128). Since the lengths run from 1 up, what remains after the last full step takes each
  // possible size.
  for (int i = 0; i < 4; ++i) plain += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  for (size_t length = 1; length <= plain.size(); ++length)
    for (size_t at = 0; at < length; ++at)
      for (int sse2 = 0; sse2 < 2; ++sse2) {
        // Both strings start equal and differ from the plain text at one place, so a neighbour
        // changed by mistake shows as well as a character missed.
        std::string read = plain.substr(0, length), expected = read;
        read[at] = '\x81';
        expected[at] = '\xfc';
        TReceiver receiver;
        // The bytes go straight into the receiver's room and Received is then told how many there
        // are. Its second argument chooses the step width, so both ways run on the same text.
        memcpy(receiver.ReadRoom(), read.data(), read.size());
        receiver.Received((int)read.size(), sse2 != 0);
        EXPECT_EQ(expected, std::string(receiver.Chunk(), (size_t)receiver.ChunkLength()))
            << "at " << at << " of " << length << (sse2 ? ", sixteen a step" : ", eight a step");
      }
}

// The buffer takes at most RECEIVE_UNIT characters, whether they come through Take or Append. What
// does not fit is dropped without an error, and ChunkLength tells what was kept.
TEST(Receiver, TheBufferHoldsOneReadUnit) {
  const int unit = TReceiver::RECEIVE_UNIT;
  std::string text((size_t)unit + 400, 'x');
  TReceiver receiver;
  EXPECT_TRUE(receiver.Empty());
  receiver.Take(text.data(), (int)text.size());
  EXPECT_EQ(unit, receiver.ChunkLength());
  // The NUL stands at index unit, so a full buffer needs one byte more than the unit.
  EXPECT_EQ(0, receiver.Chunk()[unit]);
  // ChunkDone empties the buffer, and Chunk then reads as an empty string rather than as the old
  // text.
  receiver.ChunkDone();
  EXPECT_TRUE(receiver.Empty());
  EXPECT_STREQ("", receiver.Chunk());

  // A read into the buffer's own room is translated where it lies.
  TReceiver direct;
  // The literal is split because a hex escape runs on over hex digits: C or D directly after \x81
  // would be read as part of the number.
  const char read[] = "AB\x81" "C\x81\x81\x81\x81" "D";
  // sizeof counts the literal's ending NUL; without it nine bytes are read.
  memcpy(direct.ReadRoom(), read, sizeof read - 1);
  direct.Received((int)sizeof read - 1);
  EXPECT_EQ(std::string("AB\xfc" "C\xfc\xfc\xfc\xfc" "D"), std::string(direct.Chunk(), (size_t)direct.ChunkLength()));

  // Text handed back goes behind what waits, as far as there is room.
  struct {
    const char* name;
    int waiting, handed, length;
  } cases[] = {
      {"into an empty buffer", 0, 10, 10},
      {"behind waiting text", 100, 50, 150},
      {"cut at the end", unit - 100, 200, unit},
      {"a full buffer takes nothing", unit, 5, unit},
  };
  for (const auto& row : cases) {
    TReceiver receiver;
    // The string lives just until the end of this statement, so the receiver has to have copied
    // the text by then.
    if (row.waiting) receiver.Take(std::string(row.waiting, 'w').data(), row.waiting);
    receiver.Append((const unsigned char*)text.data(), row.handed);
    EXPECT_EQ(row.length, receiver.ChunkLength()) << row.name;
    // The full text is built first and then cut to the row's length. In the third row 100 of the
    // 200 characters handed back still fit, in the last one none.
    std::string expected = std::string(row.waiting, 'w') + std::string(row.handed, 'x');
    EXPECT_EQ(expected.substr(0, row.length), receiver.Chunk()) << row.name;
  }
}

// An error carries two states: seen, which lasts until ClearError, and handled, which lets
// HandleError say true once after an ErrorSeen. Code that merely wants to know of an error asks
// ErrorPending, which uses nothing up.
TEST(Receiver, AnErrorIsHandledOnce) {
  TReceiver receiver;
  EXPECT_FALSE(receiver.HandleError()) << "none seen";
  receiver.ErrorSeen();
  EXPECT_TRUE(receiver.ErrorPending());
  EXPECT_TRUE(receiver.HandleError());
  EXPECT_FALSE(receiver.HandleError());
  EXPECT_TRUE(receiver.ErrorPending()) << "handled, it still counts as seen";
  receiver.ErrorSeen();
  EXPECT_TRUE(receiver.HandleError()) << "a new error is handled again";
  receiver.ClearError();
  EXPECT_FALSE(receiver.ErrorPending());
}

// A list is a block of texts, each ended by a NUL, with an empty text at the end. The literal's
// own NUL after the written one forms that end.
TEST(Receiver, StringLists) {
  static const char prompts[] = "<\0";
  static const char subPrompts[] = ":\0";
  static const char executed[] = "EXECUTED\0DONE\0";
  TReceiver receiver;
  receiver.SetList(TRG_LIST_PROMPTS, prompts);
  receiver.SetList(TRG_LIST_SUBPROMPTS, subPrompts);
  receiver.SetList(TRG_LIST_EXECUTED, executed);
  // KeyLists prepares the look-ups from the lists as they stand, so it follows the SetList calls
  // and comes before the first question.
  receiver.KeyLists();
  // The same address comes back: the receiver keeps the caller's pointer, not a copy, so the block
  // has to stay alive. Here it is static.
  EXPECT_EQ(executed, receiver.List(TRG_LIST_EXECUTED));
  // Lists are numbered from 1 to LIST_COUNT; a number on either side of that range gives null.
  EXPECT_EQ(nullptr, receiver.List(0));
  EXPECT_EQ(nullptr, receiver.List(TReceiver::LIST_COUNT + 1));

  struct {
    const char* line;
    const char* text;
  } texts[] = {
      {"EXECUTED", "EXECUTED"}, {"  \tDONE", "DONE"}, {"DONE ", 0}, {"NOT DONE", 0}, {"", 0},
  };
  // Blanks and tabs before the text are skipped, but the rest has to match to its end: \"
  // \tDONE\" is found, while \"DONE \" fails on its last blank.
  for (const auto& row : texts) {
    const char* found = receiver.ListTextOf(TRG_LIST_EXECUTED, row.line, (int)strlen(row.line));
    EXPECT_STREQ(row.text, found) << row.line;
  }
  EXPECT_EQ(nullptr, receiver.ListTextOf(0, "DONE", 4));

  struct {
    const char* line;
    bool prompt;
    int kind;
  } endings[] = {{"<", true, 0}, {"EXCHANGE<", true, 0}, {"NAME:", true, 1}, {"< ", false, -1}, {"", false, -1}};
  for (const auto& row : endings) {
    // Starts at -1 to show that a line without a prompt leaves it untouched. A match sets 0 for a
    // text of the prompts and 1 for one of the subprompts.
    int kind = -1;
    EXPECT_EQ(row.prompt, receiver.EndsWithPrompt(row.line, (int)strlen(row.line), &kind)) << row.line;
    EXPECT_EQ(row.kind, kind) << row.line;
  }

  // The keys are built again after the lists are cleared, so that the check does not answer from
  // the old ones.
  receiver.ClearLists();
  receiver.KeyLists();
  EXPECT_FALSE(receiver.EndsWithPrompt("<", 1, 0)) << "no target, no prompts";
}

// The list checks of a line look once at whether any list may hold it:
// every answer agrees with the list's block compared text by text, for
// every list, also after the lists change.
TEST(Receiver, TheJoinedListKeysAgreeWithEachBlock) {
  static const char executed[] = "EXECUTED\0DONE\0";
  // The single letter E is also the start of EXECUTED, so the line \"E\" has to be found in this
  // list and missed in the other.
  static const char rejected[] = "NOT ACCEPTED\0UNKNOWN COMMAND\0E\0";
  static const char busy[] = "FUNCTION BUSY\0";
  // Longer than the texts of the first round, so a longest length kept from there would wrongly
  // turn its line away.
  static const char longer[] = "A TEXT LONGER THAN EVERY OTHER OF THE LISTS\0";
  // Besides the texts themselves there are near misses: one character short (\"FUNCTION BUS\"),
  // one too many (\"NOT ACCEPTEDD\"), and a blank before or behind.
  const char* lines[] = {
      "EXECUTED", "  \tDONE", "DONE ", "NOT DONE", "", " ", "E", " E", "\tE", "NOT ACCEPTED", "NOT ACCEPTEDD",
      "UNKNOWN COMMAND", "FUNCTION BUSY", "FUNCTION BUS", "A TEXT LONGER THAN EVERY OTHER OF THE LISTS",
      "A TEXT LONGER THAN EVERY OTHER OF THE LISTSS", "0000001  BULK DATA  ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDE",
  };
  struct {
    const char* name;
    std::vector<std::pair<int, const char*>> lists;
  } rounds[] = {
      {"three lists", {{TRG_LIST_EXECUTED, executed}, {TRG_LIST_REJECTED, rejected}, {TRG_LIST_BUSY, busy}}},
      {"the lists change", {{TRG_LIST_BUSY, longer}, {TRG_LIST_PRINTOUT_END, executed}}},
      {"no lists", {}},
  };
  // One receiver goes through the three rounds, so anything left of an earlier round's keys would
  // show as a wrong answer.
  TReceiver receiver;
  for (const auto& round : rounds) {
    receiver.ClearLists();
    for (const auto& list : round.lists) receiver.SetList(list.first, list.second);
    receiver.KeyLists();
    for (const char* line : lines) {
      int length = (int)strlen(line);
      // Prepared once for a line and then asked for each list number. The look-up that takes the
      // line and its length has to give the same answers.
      TReceiver::TListLine listLine = receiver.ListLine(line, length);
      for (int n = 1; n <= TReceiver::LIST_COUNT; ++n) {
        // The plain search through the block is the measure. The results are pointers, so both
        // ways have to find the same text in the same block, not just an equal one.
        const char* expected = FindListText(line, length, receiver.List(n), BLANKS_SPACES_AND_TABS);
        EXPECT_EQ(expected, receiver.ListTextOf(n, line, length)) << round.name << ", list " << n << ": " << line;
        EXPECT_EQ(expected, receiver.ListTextOf(n, listLine)) << round.name << ", list " << n << ": " << line;
      }
    }
  }
}

// The prompt check keeps the command of the last line that was none: a
// command is copied once, and a new one (or none after a reset) replaces it.
TEST(Receiver, ThePromptRemembersTheLatestCommand) {
  TSender sender;
  TPrompt prompt;
  // The version goes along with the text and lets the prompt tell a new command from the one it
  // already holds.
  auto remember = [&] { prompt.Remember(sender.LastCommand(), sender.CommandVersion()); };
  sender.RememberCommand("  alcap;  ");
  remember();
  EXPECT_STREQ("  ALCAP;  ", prompt.Remembered());
  // The trimmed command is a place and a length within the kept text, which still has its blanks
  // behind it, so it must not be read as a C string.
  EXPECT_EQ(std::string("ALCAP;"), std::string(sender.TrimmedCommand(), sender.TrimmedCommandLength()));
  sender.RememberCommand("caclp;");
  remember();
  EXPECT_STREQ("CACLP;", prompt.Remembered());
  sender.RememberCommand("caclp;");
  remember();
  EXPECT_STREQ("CACLP;", prompt.Remembered()) << "the same command sent again";
  sender.Reset();
  // After a reset the empty command has to reach the prompt too, or it would go on holding CACLP;
  // which the sender no longer has.
  remember();
  EXPECT_STREQ("", prompt.Remembered());
  EXPECT_EQ(0u, sender.TrimmedCommandLength());
}

// The line builder keeps the raw text and the piece, and what it gathers
// of the piece as it goes agrees with the piece itself: the line checks
// rely on it in place of scanning the piece.
TEST(Receiver, TheLineBuilderKnowsWhatItsPieceHolds) {
  // A row gives the text in two parts, the control character to watch for (-1 for none) and what
  // is expected. exact turns false once a backspace removes a character: \"A;\b\" leaves A, though
  // a semicolon was noted. A backspace at the start removes nothing and keeps it true.
  struct Row {
    const char* name;
    const char* first;
    const char* second;  // appended after the first
    int mark;
    const char* raw;
    const char* piece;
    bool pieceIsRaw, exact, markSeen;
  } rows[] = {
      {"printable", "ABC DEF", "", -1, "ABC DEF", "ABC DEF", true, true, false},
      {"blanks", "   ", "", -1, "   ", "   ", true, true, false},
      {"empty", "", "", -1, "", "", true, true, false},
      {"semicolon", "X;Y", "", -1, "X;Y", "X;Y", true, true, false},
      {"backspace", "AB\bC", "", -1, "AB\bC", "AC", false, false, false},
      {"backspace at the start", "\bA", "", -1, "\bA", "A", false, true, false},
      {"backspace over the semicolon", "A;\b", "", -1, "A;\b", "A", false, false, false},
      {"mark", "AB\x04" "CD", "", 4, "AB\x04" "CD", "ABCD", false, true, true},
      {"control but no mark", "AB\x04" "CD", "", -1, "AB\x04" "CD", "ABCD", false, true, false},
      {"NUL as the mark", "A", "", 0, "A", "A", true, true, false},
      {"high characters", "\xE9t\xE9", "", -1, "\xE9t\xE9", "\xE9t\xE9", true, true, false},
      {"high characters only", "\xE9\xE9", "", -1, "\xE9\xE9", "\xE9\xE9", true, true, false},
      {"in two parts", "AB;", "\x01 x", -1, "AB;\x01 x", "AB; x", false, true, false},
      {"raw then control", "ABC", "\x07", 7, "ABC\x07", "ABC", false, true, true},
      {"line feed first", "\nAB", "", -1, "\nAB", "AB", false, true, false},
      {"controls first, then text in two parts", "\n\x01", "\bA;", -1, "\n\x01\bA;", "A;", false, true, false},
      {"line feed first, control within", "\nAB", "\x01" "C", -1, "\nAB\x01" "C", "ABC", false, true, false},
  };
  for (const Row& row : rows) {
    TLineBuilder line;
    line.Clear();
    const char* ends[2] = {row.first, row.second};
    for (const char* part : ends) {
      const char* stop = part + strlen(part);
      // Append returns where it stopped, so the end of the part means that it took the whole of
      // it. An empty second part is taken the same way.
      EXPECT_EQ(stop, line.Append(part, stop, row.mark)) << row.name;
    }
    EXPECT_EQ(std::string(row.raw), std::string(line.raw, (size_t)line.rawLength)) << row.name;
    EXPECT_STREQ(row.piece, line.Piece()) << row.name;
    EXPECT_EQ((int)strlen(row.piece), line.pieceLength) << row.name;
    EXPECT_EQ(row.pieceIsRaw, line.PieceIsRaw()) << row.name;
    EXPECT_EQ(row.exact, line.factsExact) << row.name;
    EXPECT_EQ(row.markSeen, line.markSeen) << row.name;
    // After a backspace the facts may still tell of a character that is gone, so they are compared
    // just where the builder calls them exact.
    if (!line.factsExact) continue;
    const char* piece = line.Piece();
    bool semicolon = strchr(piece, ';') != 0, notBlank = false, letter = false, high = false;
    for (const char* c = piece; *c; ++c) {
      unsigned char u = (unsigned char)*c;
      notBlank = notBlank || u != ' ';
      // The range is tested before isalnum, so high characters never count as letters here,
      // whatever the locale says of them.
      letter = letter || (u < 128 && isalnum(u));
      high = high || u >= 128;
    }
    EXPECT_EQ(semicolon, (line.facts & TLineBuilder::FACT_SEMICOLON) != 0) << row.name;
    EXPECT_EQ(notBlank, (line.facts & TLineBuilder::FACT_NOT_BLANK) != 0) << row.name;
    EXPECT_EQ(letter, (line.facts & TLineBuilder::FACT_ASCII_LETTER_OR_DIGIT) != 0) << row.name;
    EXPECT_EQ(high, (line.facts & TLineBuilder::FACT_HIGH) != 0) << row.name;
  }

  // A run longer than a piece stops at 255 counted characters, whether the
  // piece is the raw text or its own.
  for (const char* head : {"", "\x01"}) {
    // With the control character in front, 255 characters are taken as well, but it counts without
    // entering the piece, which leaves 254 letters in it.
    std::string text = std::string(head) + std::string(300, 'Q');
    TLineBuilder line;
    line.Clear();
    const char* stop = text.data() + text.size();
    const char* at = line.Append(text.data(), stop);
    EXPECT_EQ(255, line.counted) << (*head ? "own piece" : "raw piece");
    EXPECT_EQ(text.data() + 255, at) << (*head ? "own piece" : "raw piece");
    EXPECT_EQ(std::string(*head ? 254 : 255, 'Q'), line.Piece());
  }
}

namespace {

// What taking one character at a time builds.
struct TExpected {
  std::string raw, piece;
  // rawTextLength is the raw text's length up to its first NUL. counted covers the piece and also
  // control characters other than the backspace, so it can exceed the piece's length.
  int rawTextLength = 0, counted = 0;
  unsigned facts = 0;
  bool exact = true, markSeen = false, own = false;
  // One character; false where the builder stops before it.
  bool Take(unsigned char c, int mark) {
    // Three things stop the builder: the count is full, the raw text is full, or a return comes.
    // The raw text needs its own bound because a backspace lengthens it while lowering the count.
    if (counted >= MML_LINE_SIZE - 1 || (int)raw.size() >= MML_LINE_SIZE - 1 || c == '\r') return false;
    // Has to run before the character is added: the length grows while it still equals the raw
    // size. With A, NUL, B it stays at 1, since the size has moved on to 2.
    if (rawTextLength == (int)raw.size() && c != 0) ++rawTextLength;
    raw += (char)c;
    if (c >= 32) {
      piece += (char)c;
      ++counted;
      if (c == ';') facts |= TLineBuilder::FACT_SEMICOLON;
      if (c != ' ') facts |= TLineBuilder::FACT_NOT_BLANK;
      if (c < 128 && isalnum(c)) facts |= TLineBuilder::FACT_ASCII_LETTER_OR_DIGIT;
      if (c >= 128) facts |= TLineBuilder::FACT_HIGH;
      return true;
    }
    // The first control character ends the time when the piece and the raw text are the same.
    own = true;
    if ((int)c == mark) markSeen = true;
    if (c == 8) {
      // On an empty piece a backspace changes neither the count nor the facts; it just stands in
      // the raw text.
      if (!piece.empty()) {
        piece.erase(piece.size() - 1);
        --counted;
        // Facts are added and never taken back, so a removed character can leave one behind that
        // no longer holds.
        exact = false;
      }
    } else {
      ++counted;
    }
    return true;
  }
};

// Compares a builder with what one character at a time builds; empty when
// they agree, else what differs.
std::string Disagreement(const TLineBuilder& line, const TExpected& expected) {
  // Checks the ending NUL along with the text, since both are also read as C strings.
  if (expected.raw != std::string(line.raw, (size_t)line.rawLength) || line.raw[line.rawLength] != 0) return "raw";
  if (expected.piece != std::string(line.Piece(), (size_t)line.pieceLength) || line.Piece()[line.pieceLength] != 0)
    return "piece";
  if (expected.rawTextLength != line.rawTextLength) return "raw text length";
  if (expected.counted != line.counted) return "counted";
  if (expected.facts != line.facts) return "facts " + std::to_string(line.facts);
  if (expected.exact != line.factsExact) return "exact";
  if (expected.markSeen != line.markSeen) return "mark";
  // The two have opposite senses, so equal values mean that they disagree.
  if (expected.own == line.PieceIsRaw()) return "piece is raw";
  return "";
}

}  // namespace

// The builder takes four characters a step while none is a control
// character: what it builds is what taking one character at a time builds,
// whatever the text's alignment, its runs and where a call ends.
TEST(Receiver, TheLineBuilderAgreesWithOneCharacterAtATime) {
  // Characters that stand here several times are drawn more often: of 26 places 18 are plain
  // ASCII, two are high and six are control characters, the return being one of them.
  const char set[] = "AAaa99    ;;;;----\xe9\x81\x01\x08\x04\r\n\t";
  // A fixed start makes each run draw the same texts, so a round named in a failure can be
  // repeated.
  unsigned seed = 4711;
  auto next = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    // The upper half is used because the low bits of such a generator repeat after few steps. n
    // must not be 0.
    return (seed >> 16) % n;
  };
  // Large enough: the loop below adds at most 12 characters to a text of at most 318, which makes
  // 330, and the offset adds up to 3.
  std::vector<char> buffer(600);
  for (int round = 0; round < 4000; ++round) {
    // Mostly long runs of one kind of character, so that words hold them.
    std::string text;
    unsigned length = next(320);
    while (text.size() < length) {
      char c = set[next(sizeof set - 1)];
      // Two times in three a run of 1 to 12 of the character, otherwise a single one.
      text.append(next(3) ? 1 + next(12) : 1, c);
    }
    int mark = next(2) ? 4 : -1;
    size_t offset = next(4);
    memcpy(buffer.data() + offset, text.data(), text.size());
    const char* begin = buffer.data() + offset;
    const char* end = begin + text.size();

    TExpected expected;
    size_t taken = 0;
    while (taken < text.size() && expected.Take((unsigned char)text[taken], mark)) ++taken;
    for (int sse2 = 0; sse2 < 2; ++sse2) {
      TLineBuilder line;
      line.Clear();
      // In parts cut anywhere, as reads cut the text.
      const char* at = begin;
      while (at < end) {
        // At least one character a part, so the loop moves on, and at most what is left.
        const char* cut = at + 1 + next((unsigned)(end - at));
        const char* stopped = line.Append(at, cut, mark, sse2 != 0);
        at = stopped;
        // A stop before the cut is final, at a return or a full line; asking again from there
        // would not get any further.
        if (stopped < cut) break;
      }
      std::string name = "round " + std::to_string(round) + (sse2 ? ", sixteen a step" : ", four a step");
      ASSERT_EQ(taken, (size_t)(at - begin)) << name;
      ASSERT_EQ(expected.raw, std::string(line.raw, (size_t)line.rawLength)) << name;
      ASSERT_EQ(0, line.raw[line.rawLength]) << name;
      ASSERT_EQ(expected.piece, std::string(line.Piece(), (size_t)line.pieceLength)) << name;
      ASSERT_EQ(0, line.Piece()[line.pieceLength]) << name;
      ASSERT_EQ(expected.rawTextLength, line.rawTextLength) << name;
      ASSERT_EQ(expected.counted, line.counted) << name;
      ASSERT_EQ(expected.facts, line.facts) << name;
      ASSERT_EQ(expected.exact, line.factsExact) << name;
      ASSERT_EQ(expected.markSeen, line.markSeen) << name;
      ASSERT_EQ(!expected.own, line.PieceIsRaw()) << name;
      // The prompt check passes over the piece when the raw text ends with it.
      if (line.PieceEndsRawText()) {
        // A NUL in the raw text would end it early, so the text's length has to be the whole raw
        // length. The size check below keeps the subtraction from wrapping.
        ASSERT_EQ((int)expected.raw.size(), expected.rawTextLength) << name;
        ASSERT_GE(expected.raw.size(), expected.piece.size()) << name;
        ASSERT_EQ(expected.piece, expected.raw.substr(expected.raw.size() - expected.piece.size())) << name;
      }
    }
  }
}

// One character of each kind the builder tells apart at every place of
// plain texts around the sixteen- and four-character steps, both ways of
// stepping: each builds what one character at a time builds.
TEST(Receiver, TheLineBuilderTakesEachKindOfCharacterAtEveryPlace) {
  ASSERT_TRUE(ProcessorHasSse2()) << "the sixteen-character steps would go untested";
  // A plain array, not a string, so the NUL in it is one of the 14 kinds and the loop reaches it.
  const char kinds[] = {';',    ' ',    'x',  '\xe9', '\x81', '\xff', '\x01',
                        '\x08', '\x04', '\n', '\r',   '\0',   '\x1f', '\x7f'};
  // Letters and digits, blanks, and signs that are neither: the facts of the surrounding text
  // differ, so a fact the one character adds shows on at least one base.
  const char* bases[] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefgh", "                                            ",
                         "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-="};
  char buffer[64];
  for (const char* base : bases)
    for (int length = 0; length <= 40; ++length)
      for (int at = -1; at < length; ++at)
        for (char kind : kinds) {
          if (at < 0 && kind != kinds[0]) continue;  // the plain text alone once
          std::string text(base, (size_t)length);
          if (at >= 0) text[(size_t)at] = kind;
          // The four offsets shift the text against the word boundaries that the steps may depend
          // on.
          for (int offset = 0; offset < 4; ++offset) {
            memcpy(buffer + offset, text.data(), text.size());
            TExpected expected;
            size_t taken = 0;
            while (taken < text.size() && expected.Take((unsigned char)text[taken], 4)) ++taken;
            for (int sse2 = 0; sse2 < 2; ++sse2) {
              TLineBuilder line;
              line.Clear();
              const char* stopped = line.Append(buffer + offset, buffer + offset + length, 4, sse2 != 0);
              // The place where it stopped is compared first, then the contents; an empty string
              // stands for agreement in both.
              std::string differs = stopped == buffer + offset + taken ? Disagreement(line, expected) : "stop";
              ASSERT_EQ("", differs) << "character " << (int)(unsigned char)kind << " at " << at << " of " << length
                                     << " in \"" << std::string(base, 4) << "...\", offset " << offset
                                     << (sse2 ? ", sixteen a step" : ", four a step");
            }
          }
        }
}

// A line's copy at every length a line has, from every offset of a block:
// each byte comes over and none outside the count is written.
TEST(Receiver, ALineCopyTakesExactlyItsBytes) {
  // The copy reads up to offset 15 plus MML_LINE_SIZE bytes, which the 32 extra bytes cover.
  char from[MML_LINE_SIZE + 32];
  // Neighbouring bytes differ, so a copy shifted by one place is noticed.
  for (size_t i = 0; i < sizeof from; ++i) from[i] = (char)(i * 7 + 1);
  for (int count = 0; count <= MML_LINE_SIZE; ++count)
    for (int offset = 0; offset < 16; offset += 5) {
      char to[MML_LINE_SIZE + 64];
      // The target is filled with a marker and the copy begins at least 16 bytes in, so a write
      // before or behind the counted bytes changes a marker.
      memset(to, '#', sizeof to);
      CopyLineText(to + 16 + offset, from + offset, count);
      for (int i = 0; i < (int)sizeof to; ++i) {
        // The byte's place counted from the start of the copy: negative before it, count or more
        // behind it.
        int at = i - 16 - offset;
        char expected = at >= 0 && at < count ? from[offset + at] : '#';
        ASSERT_EQ(expected, to[i]) << "count " << count << ", offset " << offset << ", byte " << at;
      }
    }
}

// Where the raw text ends with the piece, and where it does not: a NUL
// ends the raw text early, a control character after the piece began
// makes it a text of its own.
TEST(Receiver, TheLineBuilderTellsWhenTheRawTextEndsWithThePiece) {
  // The text is a std::string because one row begins with a NUL, where a C string would end at
  // once. An empty piece counts as ending the raw text, as the row with controls alone shows.
  struct Row {
    const char* name;
    std::string text;
    const char* piece;
    bool endsRaw;
  } rows[] = {
      {"printable", "AB <", "AB <", true},
      {"line feed first", "\n<", "<", true},
      {"controls first", "\n\x01\x08 <", " <", true},
      {"NUL first", std::string("\0<", 2), "<", false},
      {"control within", "\nA\x01<", "A<", false},
      {"backspace within", "AB\b<", "A<", false},
      {"controls only", "\n\x01", "", true},
  };
  for (const Row& row : rows) {
    TLineBuilder line;
    line.Clear();
    const char* stop = row.text.data() + row.text.size();
    EXPECT_EQ(stop, line.Append(row.text.data(), stop)) << row.name;
    EXPECT_STREQ(row.piece, line.Piece()) << row.name;
    // Wider than PieceIsRaw: with a line feed in front the piece is no longer the whole raw text
    // but is still its end.
    EXPECT_EQ(row.endsRaw, line.PieceEndsRawText()) << row.name;
  }
}

// A carriage return ends the line: the builder stops before it, having
// taken what came first, and leaves it to the caller.
TEST(Receiver, TheLineBuilderStopsAtAReturn) {
  // Named and kept through the test because a row points into it with c_str().
  const std::string full(255, 'Q');
  struct Row {
    const char* name;
    std::string text;
    size_t taken;  // characters taken before it stopped
    std::string raw;
    const char* piece;
  } rows[] = {
      {"return after text", "AB\rCD", 2, "AB", "AB"},
      {"return first", "\rAB", 0, "", ""},
      {"controls before the return", "A\bB\x01\rC", 4, "A\bB\x01", "B"},
      {"line feed is no end", "\nAB\r", 3, "\nAB", "AB"},
      {"full piece then return", full + "\rX", 255, full, full.c_str()},
      {"no return", "ABC", 3, "ABC", "ABC"},
  };
  for (const Row& row : rows) {
    TLineBuilder line;
    line.Clear();
    const char* stop = row.text.data() + row.text.size();
    const char* at = line.Append(row.text.data(), stop);
    // The returned place is the return itself, not the character after it: 2 for \"AB\rCD\" and 0
    // where the return comes first. In the row with the full piece the line's bound is reached at
    // the same place.
    EXPECT_EQ(row.taken, (size_t)(at - row.text.data())) << row.name;
    EXPECT_EQ(row.raw, std::string(line.raw, (size_t)line.rawLength)) << row.name;
    EXPECT_STREQ(row.piece, line.Piece()) << row.name;
  }
}

// A receiver keeps text in three places: the chunk, the line being built and the last ordinary
// line. Each is filled first, so the checks show that Reset empties them together and nothing of
// the old traffic runs into the next.
TEST(Receiver, AResetDropsTheChunkAndTheLines) {
  TReceiver receiver;
  receiver.Take("ABC", 3);
  const char part[] = "PART";
  // Line gives access to the receiver's own builder, so what is appended here is what Reset has to
  // clear.
  receiver.Line().Append(part, part + 4);
  receiver.NoteOrdinary("LAST LINE", 9);
  receiver.Reset();
  EXPECT_TRUE(receiver.Empty());
  EXPECT_EQ(0, receiver.Line().rawLength);
  EXPECT_EQ(0, receiver.Line().pieceLength);
  EXPECT_STREQ("", receiver.LastOrdinary());
}
