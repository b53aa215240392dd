// The counted string: construction and its blocks, tests, searches, pieces,
// the class library's string both ways, words taken off the string and
// read from streams, and the misuse reports, which never reach outside the
// text.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kqstring.h"
#include "wfstring.h"

namespace {

// Exercises the counted string with GoogleTest, mostly through tables of cases whose text or label
// is printed when a row fails. S copies the counted bytes into a std::string, so a length that
// disagrees with the text shows in the comparison, and it reads a missing block as empty. Where no
// block and an empty block must be told apart, the tests look at the text pointer itself.
// TErrorCapture diverts the standard error stream for its lifetime, which lets the misuse tests
// compare the reported messages.
std::string S(const KqString& s) { return s.Text() ? std::string(s.Text(), s.Length()) : std::string(); }

// What the string class wrote to the standard error stream meanwhile.
class TErrorCapture {
 public:
  // Relies on m_text being declared before m_old: members are built in declaration order, so the
  // capturing buffer exists before cerr is pointed at it.
  TErrorCapture() : m_old(std::cerr.rdbuf(m_text.rdbuf())) {}
  // The destructor body runs before the members are destroyed, so cerr gets its old buffer back
  // while m_text still exists; otherwise it would be left with a dangling one.
  ~TErrorCapture() { std::cerr.rdbuf(m_old); }
  std::string Text() const { return m_text.str(); }

 private:
  std::ostringstream m_text;
  std::streambuf* m_old;
};

TEST(KqString, ConstructionKeepsItsBlocks) {
  KqString none;
  EXPECT_EQ(nullptr, none.Text());
  EXPECT_EQ(0u, none.Length());
  KqString fromNull((const char*)nullptr), fromEmpty("");
  ASSERT_NE(nullptr, fromNull.Text()) << "a one-byte block";
  EXPECT_STREQ("", fromNull.Text());
  EXPECT_STREQ("", fromEmpty.Text());
  EXPECT_EQ("x", S(KqString('x')));
  EXPECT_EQ("abc", S(KqString("abcdef", 3)));
  EXPECT_EQ("ab", S(KqString("ab", 10))) << "never past the text's zero";
  EXPECT_EQ(0u, KqString("abc", 0).Length());
  EXPECT_EQ(0u, KqString(nullptr, 4).Length());
  EXPECT_EQ("-42", S(KqString(-42L)));
  EXPECT_EQ("2.5", S(KqString(2.5)));
  // A stream shows six significant digits by default and turns to scientific notation once the
  // decimal exponent reaches 6, as it does for 1000000.
  EXPECT_EQ("1e+06", S(KqString(1000000.0))) << "as the stream writes it";
  KqString copy(fromEmpty);
  EXPECT_EQ(0u, copy.Length());
  KqString a("text");
  // Source and target share one block here, so an assignment that freed the old text before
  // copying would lose it.
  a = a;
  EXPECT_EQ("text", S(a));
  a = "";
  // Unlike construction from "", which keeps a one-byte block, this leaves a null pointer; code
  // that reads Text() has to cope with both forms of empty.
  EXPECT_EQ(nullptr, a.Text()) << "an empty assignment keeps no block";
  // The temporary string is gone after this statement, so the copy must be a block of its own,
  // released with delete[] below.
  char* dup = KqString("dup").Duplicate();
  EXPECT_STREQ("dup", dup);
  delete[] dup;
}

TEST(KqString, TestsAndComparisons) {
  struct Case {
    const char* text;
    bool digits, hex, number;
  } cases[] = {
      {"0123", true, true, true}, {"12aF", false, true, false}, {"-1.5e+3", false, false, true},
      {"12 3", false, false, false}, {"g", false, false, false},
  };
  for (const Case& c : cases) {
    KqString s(c.text);
    EXPECT_EQ(c.digits, s.IsDigits()) << c.text;
    EXPECT_EQ(c.hex, s.IsHexDigits()) << c.text;
    EXPECT_EQ(c.number, s.IsNumberText()) << c.text;
  }
  struct Numeric {
    const char* text;
    bool numeric;
  } numerics[] = {{"", true}, {"0042", true}, {"-1", false}, {"4 2", false}, {"x", false}};
  for (const Numeric& n : numerics) EXPECT_EQ(n.numeric, KqString(n.text).IsNumeric()) << "'" << n.text << "'";
  EXPECT_TRUE(KqString().IsNumeric()) << "no block";
  EXPECT_TRUE(KqString("abc") == KqString("abc"));
  EXPECT_FALSE(KqString("abc") == KqString("abd"));
  // Equality goes by content: a string without a block equals one that holds only the zero.
  EXPECT_TRUE(KqString() == KqString(""));
  EXPECT_TRUE(KqString("ab") < KqString("abc"));
  // As an unsigned byte \xe9 is 233, above 'z' at 122; as a signed char it would be -23 and sort
  // below.
  EXPECT_TRUE(KqString("a\xe9") > KqString("az")) << "bytes compare unsigned";
  EXPECT_TRUE(KqString("b") >= KqString("b"));
  EXPECT_TRUE(KqString() <= KqString("a"));
}

TEST(KqString, SearchesAndCounts) {
  // The commas stand at 1, 3 and 4 and "c" at 5, with length 6. A search from 2 therefore finds 3,
  // a count from 2 gives 2, and a start at 6 is already past the last character.
  KqString s("a,b,,c");
  struct Case {
    const char* what;
    int got, expected;
  } cases[] = {
      {"Find ','", s.Find(','), 1},
      {"Find ',' from 2", s.Find(',', 2), 3},
      {"Find ',' from the end", s.Find(',', 6), -1},
      {"Find ',' in an empty string", KqString().Find(','), -1},
      {"Find \",,\"", s.Find(",,"), 3},
      {"Find an empty text", s.Find(""), -1},
      {"Count ','", s.Count(','), 3},
      {"Count ',' from 2", s.Count(',', 2), 2},
      {"Count \"aa\" in \"aaa\" (one character on)", KqString("aaa").Count("aa"), 2},
      {"Position of \"c\"", s.Position(KqString("c")), 5},
      {"Position of a missing text", s.Position(KqString("x")), 0},
      {"Position of an empty text", s.Position(KqString()), 0},
      {"Find string \",c\"", s.Find(KqString(",c")), 4},
      {"Find string \",\" from 2", s.Find(KqString(","), 2), 3},
      {"Find string from past the end", s.Find(KqString("c"), 7), -1},
      {"Find an empty string", s.Find(KqString()), -1},
      {"Find string longer than the text", KqString("ab").Find(KqString("abc")), -1},
      {"Find a backslash at 2", KqString("C:\\dir\\f").Find('\\', 0), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
}

TEST(KqString, PiecesAndJoins) {
  // Indexes run from 0 to 5. Substring includes both ends, After(3) begins at index 4, and Left(7)
  // asks for more than there is and gets nothing instead of the whole text.
  KqString s("abcdef");
  struct Case {
    const char* what;
    KqString got;
    const char* expected;
  } cases[] = {
      {"Substring 1..3", s.Substring(1, 3), "bcd"},
      {"Left 2", s.Left(2), "ab"},
      {"Left length", s.Left(6), "abcdef"},
      {"Left length + 1", s.Left(7), ""},
      {"Right 0", s.Right(0), ""},
      {"Right 2", s.Right(2), "ef"},
      {"After 3", s.After(3), "ef"},
      {"After the last", s.After(5), ""},
      {"string + C string", s + "!", "abcdef!"},
      {"C string + string", "<" + s, "<abcdef"},
      {"string + char", s + 'g', "abcdefg"},
      {"char + string", '_' + s, "_abcdef"},
      {"integer + string", 12 + s, "12abcdef"},
      {"string + integer", s + -3, "abcdef-3"},
      {"Repeat", KqString::Repeat(KqString("ab"), 3), "ababab"},
      {"Spaces 2 (three blanks)", KqString::Spaces(2), "   "},
      {"upper", KqString("aB1").ToUpper(), "AB1"},
      {"lower", KqString("aB1").ToLower(), "ab1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, S(c.got)) << c.what;
  KqString empty;
  empty.Append(KqString()).Append("");
  EXPECT_EQ(nullptr, empty.Text()) << "an empty append to an empty string keeps no block";
  KqString added("a");
  added += KqString("b");
  added += "c";
  added += KqString();
  EXPECT_EQ("abc", S(added));
  KqString self("ab");
  // The appended text is the string's own block, so both halves must be copied before that block
  // is released.
  self.Append(self);
  EXPECT_EQ("abab", S(self));
  EXPECT_EQ(1234, KqString("1234").ToInt());
}

// The pieces of a four-character string at the edges of their ranges.
TEST(KqString, PiecesOfAFourCharacterString) {
  // A count outside 0 to 4 gives an empty piece, not a shortened one. After(-1) answers the whole
  // text, since the piece begins one past the given position, at index 0.
  const KqString s("wxyz");
  struct Case {
    const char* what;
    KqString got;
    const char* expected;
  } cases[] = {
      {"Right 3", s.Right(3), "xyz"},
      {"Right 4", s.Right(4), "wxyz"},
      {"Right 5", s.Right(5), ""},
      {"Right -1", s.Right(-1), ""},
      {"Left 0", s.Left(0), ""},
      {"Left 1", s.Left(1), "w"},
      {"Left 5", s.Left(5), ""},
      {"After 1", s.After(1), "yz"},
      {"After 2", s.After(2), "z"},
      {"After 3", s.After(3), ""},
      {"After -1", s.After(-1), "wxyz"},
      {"After 7", s.After(7), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, S(c.got)) << c.what;
  EXPECT_EQ(2, KqString("C:\\dir\\file").Find('\\', 0)) << "the first backslash, the third character";
  EXPECT_EQ('w', s.At(0));
  EXPECT_EQ('z', s.At(3));
  // Comparing two char pointers with EXPECT_EQ compares addresses, so this checks that both
  // accessors answer the same block, not merely equal text.
  EXPECT_EQ(s.Text(), s.CStr());
  EXPECT_EQ(nullptr, KqString().CStr()) << "no block";
}

TEST(KqString, UpperCaseChangesOnlyTheAsciiLetters) {
  // Even where the runtime's own conversion would change the accented ones.
  const char* western = setlocale(LC_CTYPE, ".1252");
  // The three accented bytes are lower-case letters in code page 1252. If that locale is
  // unavailable, setlocale answers null and changes nothing; the expectation holds either way, and
  // the name only labels a failure.
  KqString mixed("az AZ 09 \xe4\xf6\xfc _{}");
  EXPECT_EQ("AZ AZ 09 \xe4\xf6\xfc _{}", S(mixed.ToUpper())) << (western ? western : "C");
  // The locale belongs to the whole process, so it is set to "C" again for the tests that follow.
  // EXPECT macros carry on after a failure, so this line is still reached.
  setlocale(LC_CTYPE, "C");
  KqString empty;
  EXPECT_EQ(0u, empty.ToUpper().Length());
  EXPECT_EQ(nullptr, empty.CStr()) << "an empty string stays empty";
}

TEST(KqString, ClassLibraryStringBothWays) {
  CString text("frame text");
  KqString from(text);
  EXPECT_EQ("frame text", S(from));
  EXPECT_EQ(10u, from.Length());
  // Built in steps because a literal would be cut at its own zero: cut ends up with five
  // characters and a zero at index 2, and the conversion must keep only the first two.
  CString cut("ab");
  cut += '\0';
  cut += "cd";
  EXPECT_EQ("ab", S(KqString(cut))) << "up to the first zero";
  EXPECT_EQ(0u, KqString(CString()).Length());
  EXPECT_STREQ("frame text", from.ToCString());
  CString none = KqString().ToCString();
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_STREQ("", none);
}

TEST(KqString, NextWordTakesWordsAndPunctuation) {
  struct Case {
    const char* text;
    std::vector<std::string> words;  // each call's word, then what is left
    const char* left;
  } cases[] = {
      {"  ,abc", {","}, "abc"},
      {"abc,def", {"abc", ","}, "def"},
      {"  DSP  PART ", {"DSP", "PART"}, " "},
      {"last", {"last"}, ""},
  };
  for (const Case& c : cases) {
    // All words of a row come off the same string, so each call depends on what the previous one
    // left. A delimiter that ends a word stays behind: "abc,def" gives "abc" first and "," on the
    // next call.
    KqString s(c.text);
    for (const std::string& expected : c.words) EXPECT_EQ(expected, S(s.NextWord())) << c.text;
    EXPECT_EQ(c.left, S(s)) << c.text;
  }
  KqString blanks("   ");
  // An empty word marks the end even though the string still has length 3, so a loop over the
  // words has to test the word and not the remaining string.
  EXPECT_EQ(0u, blanks.NextWord().Length());
  EXPECT_EQ("   ", S(blanks)) << "only blanks: the string stays";
  KqString last("x");
  last.NextWord();
  EXPECT_EQ(nullptr, last.Text()) << "nothing left: the text is freed";
}

TEST(KqString, StreamWords) {
  std::istringstream in("(a,b)\n\t[ cd ]");
  std::vector<std::string> words;
  // The loop below tests the word's length, not the stream's state: the read that finds nothing
  // more must leave the word empty, or the loop would not end.
  KqString word;
  while (in >> word, word.Length()) words.push_back(S(word));
  EXPECT_EQ(std::vector<std::string>({"(", "a", ",", "b", ")", "[", "cd", "]"}), words);

  std::ostringstream out;
  KqString().Write(out, 2);
  out << '|' << KqString("x");
  EXPECT_EQ("  NullString|x", out.str());
}

TEST(KqString, MisuseIsReportedAndStaysInsideTheText) {
  KqString s("abc");
  struct Case {
    const char* what;
    // Kept as a function so that the misuse happens inside the capture in the loop below; a value
    // computed while the table is built would report to the real error stream.
    std::function<std::string()> call;
    // The character cases add '0' to the answered byte, so a zero byte shows as the printable "0".
    std::string result, message;
  } cases[] = {
      {"end beyond", [&] { return S(s.Substring(1, 3)); }, "", "Illegal Substring Values 1 to 3\n"},
      {"start beyond", [&] { return S(s.Substring(5, 6)); }, "", "Illegal Substring Values 5 to 6\n"},
      {"end before start", [&] { return S(s.Substring(2, 1)); }, "", "Illegal Substring Values 2 to 1\n"},
      {"negative start", [&] { return S(s.Substring(-2, 1)); }, "", "Illegal Substring Values -2 to 1\n"},
      {"ToInt of nothing", [&] { return std::to_string(KqString().ToInt()); }, "0",
       "Cannot convert a zero length string  to a numeric\n"},
      {"ToInt of letters", [&] { return std::to_string(s.ToInt()); }, "0",
       "Cannot convert string [abc] to an integer numeric string\n"},
      {"CharAt the length", [&] { return std::string(1, *s.CharAt(3) + '0'); }, "0",
       "Cannot access character 3of string abc\n"},
      {"At the length", [&] { return std::string(1, s.At(3) + '0'); }, "0", "Cannot access character 3of string abc\n"},
      {"At of nothing", [&] { return std::string(1, KqString().At(0) + '0'); }, "0",
       "Cannot access character 0of string \n"},
  };
  for (const Case& c : cases) {
    // Made anew for each row, so the text compared holds that row's message alone.
    TErrorCapture error;
    EXPECT_EQ(c.result, c.call()) << c.what;
    EXPECT_EQ(c.message, error.Text()) << c.what;
  }
  // A write through a refused character lands outside every text.
  *s.CharAt(100) = 'X';
  EXPECT_EQ("abc", S(s));
  // An 'X' was just written through the same refused index, so a refused call has to clear the
  // scratch byte again before answering it.
  EXPECT_EQ(0, *s.CharAt(100));
  EXPECT_EQ('b', *s.CharAt(1));

  // Set up only after the refused calls above, whose messages go to the real error stream, so the
  // text compared below is that of the overlong word alone.
  TErrorCapture error;
  // Of the 85 characters the first 80 are kept, the limit in kMaxStreamWord. The other five must
  // be dropped and not handed out as a word of their own, or the second read would give "wwwww".
  std::istringstream in(std::string(85, 'w') + " next");
  KqString word;
  in >> word;
  EXPECT_EQ(std::string(80, 'w'), S(word));
  EXPECT_EQ("Input string is too long  [" + std::string(80, 'w') + "]\n", error.Text());
  in >> word;
  EXPECT_EQ("next", S(word)) << "the rest of the long word is read past";
}

}  // namespace
