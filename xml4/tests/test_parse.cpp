// Parsing: trees built from good documents, the verdict on damaged ones,
// and line and column tracking.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xml4.h"
#include "xml4_helpers.h"

using namespace XML4;

namespace {

// Where the lexer stands once it has consumed the whole text.
void EndPosition(const std::string& text, int& line, int& column) {
  line = 1;
  column = 1;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

}  // namespace

// ===== Documents that parse =====

TEST(ParseGood, TreeTable) {
  struct Row {
    const char* name;
    const char* document;
    // What Render gives: name, attributes after @, contents in quotes, then children in
    // parentheses. Contents come before children whatever their order in the document, so
    // <a>x<b/>'' </a> reads a 'x' '' (b).
    const char* tree;
  } rows[] = {
      {"siblings", "<a><b>x</b><b>y</b></a>", "a (b 'x', b 'y')"},
      {"attribute trimmed", "<a x=' 1 '/>", "a @x=1"},
      {"text trimmed", "<a>  text  </a>", "a 'text'"},
      {"entity kept raw", "<a>(3)&lt;</a>", "a '(3)&lt;'"},
      {"comment", "<a><!-- note --></a>", "a '<!-- note -->'"},
      {"end tag name not compared", "<a>x</b>", "a 'x'"},
      {"declaration and instruction", "<?xml version=\"1.0\"?>\n<a>x<?pi stuff?>y</a>", "a 'x' 'y'"},
      {"instruction between elements", "<a><?pi?><b/></a>", "a (b)"},
      {"both quote kinds", "<a x=\"1\" y='2' z=\"it's\" w='say \"hi\"'/>", "a @x=1 @y=2 @z=it's @w=say \"hi\""},
      {"attribute entities raw", "<a x=\"&lt;&amp;&gt;&quot;\"/>", "a @x=&lt;&amp;&gt;&quot;"},
      {"nested and siblings", "<r><a><b/><c>t</c></a><d/></r>", "r (a (b, c 't'), d)"},
      {"leading quotes lost", "<a>\"hi\" there</a>", "a 'hi there'"},
      {"texts around comment", "<a>one<!--c-->two</a>", "a 'one' '<!--c-->' 'two'"},
      {"lone dash dropped", "<a><!-- a-b --></a>", "a '<!-- ab -->'"},
      {"text from slash", "<a>/path/x</a>", "a '/path/x'"},
      {"markup characters in text", "<a>1 > 0 = true</a>", "a '1 > 0 = true'"},
      {"name characters", "<x:a-b.c_d _e='1'/>", "x:a-b.c_d @_e=1"},
      {"space before empty close", "<a />", "a"},
      {"unquoted value", "<a x=1/>", "a @x=1"},
      {"CR LF between tags", "<a>\r\n<b>\r\n</b>\r\n</a>", "a (b)"},
      {"line break inside text", "<a>line1\nline2</a>", "a 'line1\nline2'"},
      {"unknown entities kept", "<a>&bogus;&#65;&apos; &amp x & y</a>", "a '&bogus;&#65;&apos; &amp x & y'"},
      {"rest after root not read", "<a/>trailing <<<", "a"},
      {"CDATA-like inside content is text", "<a><![CDATA[x]]></a>", "a 'CDATA[x]]>'"},
      {"empty quoted then blanks", "<a>x<b/>'' </a>", "a 'x' '' (b)"},
  };
  for (const Row& row : rows) {
    TParsed parsed = ParseText(row.document);
    // Filled by GetError within the failure message, which is evaluated only when the check fails.
    int line, column;
    EXPECT_TRUE(parsed.ok) << row.name << ": error " << parsed.parser->GetError(line, column) << " at "
                           << line << ":" << column;
    EXPECT_EQ(0, parsed.code) << row.name;
    EXPECT_EQ(row.tree, Render(parsed.Root())) << row.name;
  }
}

// The tree keeps entities raw and the lookups decode them, so several documents of the table above
// are read again here through ReadSettingValue and ReadAttribute.
TEST(ParseGood, LookupsFromTheEdgeCases) {
  TParsed parsed = ParseText("<a><b>x</b><b>y</b></a>");
  ASSERT_TRUE(parsed.ok);
  // Of two siblings with the same name the first one answers.
  EXPECT_EQ("x", parsed.Root()->ReadSettingValue("a.b"));
  EXPECT_EQ("x", parsed.Root()->ReadSettingValue("A.B"));

  parsed = ParseText("<a x=' 1 '/>");
  ASSERT_TRUE(parsed.ok);
  // The blanks round the value went at parsing, and the attribute name matches without regard to
  // case.
  EXPECT_EQ("1", parsed.Root()->ReadAttribute("a", "X"));

  parsed = ParseText("<a>&amp;lt;</a>");
  ASSERT_TRUE(parsed.ok);
  // Decoding reaches the result of an earlier replacement: &amp;lt; becomes &lt; and that becomes
  // "<".
  EXPECT_EQ("<", parsed.Root()->ReadSettingValue("a"));

  parsed = ParseText("<a>&apos;</a>");
  ASSERT_TRUE(parsed.ok);
  // &apos; is not among the entities decoded, so it comes back as written.
  EXPECT_EQ("&apos;", parsed.Root()->ReadSettingValue("a"));

  parsed = ParseText("<a>(3)&lt;</a>");
  ASSERT_TRUE(parsed.ok);
  // Only the entity is decoded; a "(n)" group stays as it is, for callers that pass the text on to
  // DecodeCharCodes.
  EXPECT_EQ("(3)<", parsed.Root()->ReadSettingValue("a"));

  parsed = ParseText("<a><!-- note --></a>");
  ASSERT_TRUE(parsed.ok);
  // A comment is stored as content, so it is also returned as the value of an element that holds
  // nothing else.
  EXPECT_EQ("<!-- note -->", parsed.Root()->ReadSettingValue("a"));

  parsed = ParseText("<a x=\"&lt;&amp;&gt;&quot;\"/>");
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ("<&>\"", parsed.Root()->ReadAttribute("a", "x"));
}

TEST(ParseGood, FileReadInTextModeJoinsCrLf) {
  char temp[MAX_PATH];
  ASSERT_TRUE(GetTempPathA(sizeof temp, temp));
  char name[MAX_PATH];
  // With 0 as its number the call picks an unused name and creates the file, which is why the test
  // deletes it below.
  ASSERT_TRUE(GetTempFileNameA(temp, "x4", 0, name));
  // Binary mode puts CR LF on the disk as written; the joining is left to the stream that reads
  // the file.
  FILE* file = fopen(name, "wb");
  ASSERT_TRUE(file);
  fputs("<a>\r\n<b>one\r\ntwo</b>\r\n<c x='1'>\r\n", file);  // c left open
  fclose(file);
  TParsed parsed;
  {
    // The stream lives in its own block so that the file is closed before DeleteFileA, which fails
    // on a file still open this way.
    std::ifstream input(name);
    ASSERT_TRUE(input.good());
    parsed.ok = parsed.parser->Parse(input);
    parsed.code = parsed.parser->GetError(parsed.line, parsed.column);
  }
  DeleteFileA(name);
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(1, parsed.code);
  // Four line ends, each one character: the error stands at line 5.
  EXPECT_EQ(5, parsed.line);
  EXPECT_EQ(1, parsed.column);
  // The error does not discard what was built: the open c is in the tree, and the line break
  // within the text is a single LF.
  EXPECT_EQ("a (b 'one\ntwo', c @x=1)", Render(parsed.Root()));
}

// ===== Damaged documents =====

TEST(ParseDamaged, VerdictTable) {
  struct Row {
    const char* name;
    const char* document;
    // Code 2 goes with documents in which no element begins, code 1 with faults after that. The
    // position is where the lexer stood when the error was recorded: "<a>x" has four characters
    // and fails at column 5, while "<a><!-x--></a>" fails at column 7, right after "<!-".
    int code, line, column;
    const char* tree;  // what is built anyway; null: no root
  } rows[] = {
      {"empty", "", 2, 1, 1, nullptr},
      {"white space only", "  \n  ", 2, 2, 3, nullptr},
      {"declaration only", "<?xml version=\"1.0\"?>", 2, 1, 22, nullptr},
      {"declarations and blanks", "<?xml version='1.0'?> \n <?other?>\t", 2, 2, 12, nullptr},
      {"unterminated declaration", "<?xml never ends", 2, 1, 17, nullptr},
      {"no end tag", "<a>x", 1, 1, 5, "a 'x'"},
      {"missing equals", "<a x '1'/>", 1, 1, 9, "a @x=1"},
      {"raw less-than in text", "<a>(3)<</a>", 1, 1, 12, "a '(3)' ( @</=a)"},
      {"doctype first", "<!DOCTYPE a><a/>", 1, 1, 15, " @=OCTYPE @a=> @<=a"},
      {"CDATA first", "<![CDATA[x]]>", 1, 1, 14, " @=CDATA @[=x @]=]"},
      {"unterminated quote", "<a x=\"abc", 1, 1, 10, "a @x=abc"},
      {"unterminated comment", "<a><!-- never closed", 1, 1, 21, "a"},
      {"comment without >", "<a><!-- x --</a>", 1, 1, 13, "a"},
      {"comment opener with one dash", "<a><!-x--></a>", 1, 1, 7, "a"},
      {"unterminated instruction", "<a><?pi never ends", 1, 1, 19, "a"},
      {"unclosed inner tags", "<a><b><c></a>", 1, 1, 14, "a (b (c))"},
      {"only a name", "<a", 1, 1, 3, "a"},
      {"only a bracket", "<", 1, 1, 2, ""},
      {"bad comment among attributes", "<a x='1' <!-- c", 1, 1, 16, "a @x=1"},
      {"lines counted on CR and LF", "<a>\n<b>\r\n", 1, 4, 1, "a (b)"},
  };
  for (const Row& row : rows) {
    TParsed parsed = ParseText(row.document);
    EXPECT_FALSE(parsed.ok) << row.name;
    EXPECT_EQ(row.code, parsed.code) << row.name;
    EXPECT_EQ(row.line, parsed.line) << row.name;
    EXPECT_EQ(row.column, parsed.column) << row.name;
    // Null and empty differ: a lone "<" already makes an element, with an empty name, and renders
    // as "".
    if (row.tree)
      EXPECT_EQ(row.tree, Render(parsed.Root())) << row.name;
    else
      EXPECT_EQ(nullptr, parsed.Root()) << row.name;
  }
}

TEST(ParseDamaged, EveryTruncationFails) {
  const std::string document =
      "<?xml version=\"1.0\"?>\r\n"
      "<Orvel a='1' b=\"&lt;2&gt;\">\n"
      "  <Prompts><!-- the lists -->\n"
      "    <Target name=\"ravix11\"><item>PASSWORD:(32)</item><item/></Target>\n"
      "  </Prompts>\n"
      "</Orvel>";
  // The whole document has to parse, or the failures below would prove nothing about the cuts.
  ASSERT_TRUE(ParseText(document).ok);
  const size_t rootStart = document.find("<Orvel");
  for (size_t cut = 0; cut < document.size(); ++cut) {
    std::string part = document.substr(0, cut);
    TParsed parsed = ParseText(part);
    int line, column;
    EndPosition(part, line, column);
    EXPECT_FALSE(parsed.ok) << "cut " << cut;
    // Before the root starts only the end of input is wrong; after it the
    // missing end tag is the last error. Both are recorded at the end. A
    // lone "<" (the declaration cut after one character) opens an element.
    int code = cut <= rootStart && cut != 1 ? 2 : 1;
    EXPECT_EQ(code, parsed.code) << "cut " << cut;
    EXPECT_EQ(line, parsed.line) << "cut " << cut;
    EXPECT_EQ(column, parsed.column) << "cut " << cut;
  }
}

TEST(ParseDamaged, GarbageNeverCrashes) {
  // A fixed seed makes the same documents on each run, so a failing round can be repeated by its
  // number.
  unsigned seed = 12345;
  auto next = [&seed]() {
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The result is taken
    // from the upper bits, 0 to 32767, because the low bits of such a generator repeat after short
    // periods.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  // Characters that mean something to the lexer, so that random picks often form tags, quotes and
  // comments. The pick below uses sizeof less one to leave out the terminating NUL.
  const char markup[] = "<>/!-?='\"a: \n\r&;x";
  for (int round = 0; round < 3000; ++round) {
    std::string document;
    size_t length = next() % 200;
    bool binary = round % 2 == 0;
    // Taken with the parity above, six rounds cover both alphabets with and without an open root:
    // 0 and 3 start with "<a>", the other four do not.
    if (round % 3 == 0) document = "<a>";
    for (size_t i = 0; i < length; ++i)
      document += binary ? (char)(next() & 0xFF) : markup[next() % (sizeof markup - 1)];
    TParsed parsed = ParseText(document);
    // The verdict and the error code must agree, whatever the input.
    EXPECT_EQ(parsed.ok, parsed.code == 0) << "round " << round;
    EXPECT_TRUE(parsed.code >= 0 && parsed.code <= 2) << "round " << round;
    int line, column;
    EndPosition(document, line, column);
    // Just an upper bound, since parsing may stop early: what follows a closed root is not read.
    EXPECT_LE(parsed.line, line) << "round " << round;
    if (!parsed.ok) {
      EXPECT_GE(parsed.column, 1) << "round " << round;
    }
  }
}

// ===== Deep nesting and long chains =====

namespace {

// Carries the document to the worker thread and the results back. There is no lock: the test reads
// the results after waiting for the thread. The code starts at -1, which no parse in these tests
// expects, so a job that never ran is not taken for a good one.
struct TDeepJob {
  std::string document;
  int code = -1, line = 0, column = 0;
  int depth = 0;
  bool ok = false;
};

DWORD WINAPI ParseDeep(void* parameter) {
  TDeepJob* job = static_cast<TDeepJob*>(parameter);
  {
    TParsed parsed = ParseText(job->document);
    job->ok = parsed.ok;
    job->code = parsed.code;
    job->line = parsed.line;
    job->column = parsed.column;
    int depth = 0;
    // Follows first children only, in a loop that needs no stack of its own. For Nested(n) this is
    // the number of levels parsed; for a root with many siblings below it, 2.
    for (XML4::Element* element = parsed.Root(); element; element = element->GetFirstChild()) ++depth;
    job->depth = depth;
  }  // the tree is destroyed on this thread too
  return 0;
}

// Runs the parse on a thread with the stack that Wine gives a main thread.
void RunOnOneMegabyteStack(TDeepJob& job) {
  // Without the flag the size would be the memory committed at the start, and the reserved stack
  // could be larger than the test means it to be.
  HANDLE thread = CreateThread(nullptr, 1024 * 1024, ParseDeep, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  // Leaves only this function, not the calling test, whose checks then run on the starting values
  // of the job.
  ASSERT_TRUE(thread != nullptr);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 300000));
  // Starts as a failure; only a thread that reached the end of ParseDeep reports 0.
  DWORD exitCode = 1;
  GetExitCodeThread(thread, &exitCode);
  CloseHandle(thread);
  EXPECT_EQ(0u, exitCode);
}

// Nested(2) is "<a><a></a></a>". All opening tags come first, three characters each, and the
// column expected at the limit is worked out from that.
std::string Nested(int levels) {
  std::string document;
  for (int i = 0; i < levels; ++i) document += "<a>";
  for (int i = 0; i < levels; ++i) document += "</a>";
  return document;
}

}  // namespace

TEST(ParseDeep, NestingBeyondTheLimitIsRefused) {
  // Without a limit 20000 levels (60 KB of text) exhaust a 1 MB stack.
  TDeepJob job;
  job.document = Nested(20000);
  RunOnOneMegabyteStack(job);
  EXPECT_FALSE(job.ok);
  EXPECT_EQ(1, job.code);
  // Recorded on the "<" that would open one level too many.
  EXPECT_EQ(1, job.line);
  // The permitted tags fill 3 * kMaxDepth columns, the next "<" is one more, and the position is
  // the one after it. With a limit of 2, "<a><a><" has 7 characters and the column would be 8.
  EXPECT_EQ(3 * Parser::kMaxDepth + 2, job.column);
  // The levels up to the limit stay in the tree after the refusal.
  EXPECT_EQ(Parser::kMaxDepth, job.depth);
}

// The other side of the boundary: exactly kMaxDepth levels must parse, and be freed, within the
// same 1 MB stack.
TEST(ParseDeep, NestingAtTheLimitParses) {
  TDeepJob job;
  job.document = Nested(Parser::kMaxDepth);
  RunOnOneMegabyteStack(job);
  EXPECT_TRUE(job.ok) << "error " << job.code << " at " << job.line << ":" << job.column;
  EXPECT_EQ(Parser::kMaxDepth, job.depth);
}

// The depth limit does not bound the number of siblings, so building and freeing them must not
// recurse from one to the next: 50000 nested calls would have about 20 bytes of stack each.
TEST(ParseDeep, LongSiblingChainIsBuiltAndFreed) {
  TDeepJob job;
  job.document = "<r>";
  for (int i = 0; i < 50000; ++i) job.document += "<i/>";
  job.document += "</r>";
  RunOnOneMegabyteStack(job);
  EXPECT_TRUE(job.ok);
  // The root and its first child; the siblings add no depth.
  EXPECT_EQ(2, job.depth);
}

// ===== Lexer =====

TEST(Lexer, TokenTable) {
  struct Row {
    const char* input;
    // The kinds are written as the numbers of their enumerators, so renumbering those changes
    // every row. Text may be empty, as in "16:" for the end of input, or begin with a colon
    // itself, as in "13::z".
    const char* tokens;  // kind:text pairs
  } rows[] = {
      {"<a x=\"1\" y='2'/>", "2:< 13:a 13:x 10:= 14:1 13:y 10:= 14:2 6:/> 16:"},
      {"</a >", "3:</ 13:a 5:> 16:"},
      {"<!DOCTYPE", "8: 13:OCTYPE 16:"},
      {"<!--c-->", "9:c 16:"},
      {"<!--c--x", "17:c 13:x 16:"},
      {"<!--c", "17:c 16:"},
      {"= > ; /x", "10:= 5:> 15:; 4:/x 16:"},
      {"<?pi?>\n<?pi2 ?><a", "2:< 13:a 16:"},
      {"'unterminated", "14:unterminated 16:"},
      {"a-b.c 9x _y :z -w", "13:a-b.c 13:9x 13:_y 13::z 15:- 13:w 16:"},
      {"/<", "4:/ 2:< 16:"},
      {"\xE9t\xE9", "15:\xE9 13:t 15:\xE9 16:"},
  };
  for (const Row& row : rows) {
    std::istringstream input(row.input);
    Lexer lexer;
    lexer.Reset(&input);
    std::string got;
    // The cap ends the loop if the end of input is never reported; the row then fails on the
    // missing "16:".
    for (int i = 0; i < 50; ++i) {
      XmlToken token = lexer.NextToken();
      if (!got.empty()) got += " ";
      got += std::to_string((int)token.kind) + ":" + token.text;
      if (token.kind == XT_END_OF_INPUT) break;
    }
    EXPECT_EQ(row.tokens, got) << "input: " << row.input;
  }
}

TEST(Lexer, LineAndColumn) {
  struct Row {
    const char* input;
    int tokens;  // read this many
    int line, column;
  } rows[] = {
      {"ab cd", 1, 1, 3},      // the blank after the name is pushed back
      {"ab cd", 2, 1, 6},
      {"ab\ncd", 1, 1, 3},     // a pushed-back line end does not count twice
      {"ab\ncd", 2, 2, 3},
      {"ab\rcd", 2, 2, 3},
      {"ab\r\ncd", 2, 3, 3},   // CR and LF each count when not joined by text mode
      {"<a", 1, 1, 2},         // the name after "<" is pushed back
      {"\t\t=", 1, 1, 4},
      {"'x\ny'", 1, 2, 3},
  };
  for (const Row& row : rows) {
    std::istringstream input(row.input);
    Lexer lexer;
    lexer.Reset(&input);
    // The tokens themselves are dropped; only the movement of the position matters here.
    for (int i = 0; i < row.tokens; ++i) lexer.NextToken();
    EXPECT_EQ(row.line, lexer.GetLine()) << row.input << " after " << row.tokens;
    EXPECT_EQ(row.column, lexer.GetColumn()) << row.input << " after " << row.tokens;
  }
}

TEST(Lexer, ContentTextEndsBeforeLessThan) {
  std::istringstream input("x y > z<b");
  Lexer lexer;
  lexer.Reset(&input);
  XmlToken token = lexer.NextToken();
  // Extends the token already read, "x", with the raw text up to the next "<". The ">" is taken as
  // plain text, and the "<" is left for the following NextToken.
  lexer.ReadContentText(token);
  EXPECT_EQ(XT_NAME, token.kind);
  EXPECT_EQ("x y > z", token.text);
  EXPECT_EQ(XT_START_TAG, lexer.NextToken().kind);

  std::istringstream rest("x y");
  // The same lexer goes on to a new stream although the "b" of the first was never read.
  lexer.Reset(&rest);
  token = lexer.NextToken();
  lexer.ReadContentText(token);
  // Text that runs into the end of input turns the token into the end marker, so a caller can tell
  // unclosed content from text that a tag follows.
  EXPECT_EQ(XT_END_OF_INPUT, token.kind);
}
