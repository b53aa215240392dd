// Text and token utilities.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "textutil.h"
#include "widetext.h"

namespace {

// A buffer filled with a guard byte, to see how far a routine wrote.
struct Guarded {
  // The cast gives the constant the same type as the array elements, so the comparison in
  // UntouchedFrom holds whether char is signed or not.
  static const char kGuard = (char)0xA5;
  // The longest output written here is 2043 characters and a NUL from GetKeyValue, so guard bytes
  // remain behind it.
  char data[4096];
  Guarded() { memset(data, kGuard, sizeof data); }
  // True when no byte from index on was written.
  bool UntouchedFrom(size_t index) const {
    // The index is the number of bytes the routine may write, counting the NUL: for "bbbb" that is
    // 5, since the text and its NUL take bytes 0 to 4.
    for (size_t i = index; i < sizeof data; ++i)
      if (data[i] != kGuard) return false;
    return true;
  }
};

// Steps from entry to entry by length plus one and stops at the first empty entry, so the block
// must end in two NULs. "one\0two\0\0" becomes "[one][two]"; an empty entry in the middle would
// end the walk early.
std::string Multi(const char* block) {  // renders a multi-text block
  std::string out;
  for (const char* p = block; *p; p += strlen(p) + 1) out += std::string("[") + p + "]";
  return out;
}

}  // namespace

// ===== Edge cases =====

TEST(TextEdge, GetTokenRunsOfDelimiters) {
  char buf[64];
  // A whole run of delimiters is skipped before each token, so the leading ";;" gives no empty
  // tokens: token 0 starts at index 2 and token 1 at index 4.
  EXPECT_TRUE(GetToken(buf, ";;a;b c;;", ";", 0, 0));
  EXPECT_STREQ("a", buf);
  EXPECT_TRUE(GetToken(buf, ";;a;b c;;", ";", 1, 0));
  EXPECT_STREQ("b c", buf);
  // After "b c" just delimiters remain, so the search reaches the NUL and fails. GetToken empties
  // the buffer before it searches, which is why the old "b c" is gone.
  EXPECT_FALSE(GetToken(buf, ";;a;b c;;", ";", 2, 0));
  EXPECT_STREQ("", buf);
}

TEST(TextEdge, GetTokenQuoted) {
  char buf[64];
  // With quotes on, each quote character switches splitting off or on. The blank inside the quotes
  // does not end the token, and the quotes themselves stay in the result.
  EXPECT_TRUE(GetToken(buf, "x \"a b\" y", "; ", 1, 1));
  EXPECT_STREQ("\"a b\"", buf);
}

TEST(TextEdge, GetKeyValue) {
  char buf[64];
  // The item is trimmed before its key is compared without regard to case, so the blank after the
  // comma does no harm. The quotes around the value are removed.
  EXPECT_TRUE(GetKeyValue(buf, "host=alpha, port=\"23\"", "PORT", ","));
  EXPECT_STREQ("23", buf);
  strcpy(buf, "junk");
  // "hos" agrees with the first three characters of the item, but the next one is 't' and not '=',
  // so the item is passed over.
  EXPECT_FALSE(GetKeyValue(buf, "host=alpha, port=\"23\"", "hos", ","));
  EXPECT_STREQ("", buf);
}

TEST(TextEdge, WildcardMatch) {
  // The first star takes "File", the literal " (" follows, and the second star takes "2" up to the
  // closing parenthesis.
  EXPECT_TRUE(WildcardMatch("File (2)", "* (*)"));
  // An empty pattern is accepted before the text is looked at, so it matches any text, not just an
  // empty one.
  EXPECT_TRUE(WildcardMatch("abc", ""));
  EXPECT_FALSE(WildcardMatch("", "?"));
  EXPECT_TRUE(WildcardMatch("abc", "A*"));
}

TEST(TextEdge, TrimRightKeepsFirstCharacter) {
  char a[8] = "   ";
  // TrimRight stops while one character is left, so a text of blanks keeps its first blank.
  TrimRight(a);
  EXPECT_STREQ(" ", a);
  char b[8] = "   ";
  // TrimBoth trims the left side first. That step has no such limit, so nothing is left for
  // TrimRight to keep.
  EXPECT_EQ(0, TrimBoth(b));
  EXPECT_STREQ("", b);
}

TEST(TextEdge, IsDecimalNumber) {
  // The test looks for a character that is not a digit; an empty text has none and passes.
  EXPECT_TRUE(IsDecimalNumber("", 0));
  EXPECT_TRUE(IsDecimalNumber("+5", 1));
  EXPECT_FALSE(IsDecimalNumber("+5", 0));
  EXPECT_FALSE(IsDecimalNumber("5a", 0));
  EXPECT_FALSE(IsDecimalNumber("5a", 1));
}

TEST(TextEdge, MakePrintableAndDecode) {
  char buf[64];
  // A blank lies outside the range 33 to 126 that is copied as it is, so its code is written in
  // parentheses.
  EXPECT_STREQ("a(32)b", MakePrintable(buf, "a b", 20));
  // 65 is decoded to 'A', 256 is above 255 and stays as text, and "(7" stays because no closing
  // parenthesis follows.
  EXPECT_STREQ("xA(256)(7", DecodeCharCodes(buf, "x(65)(256)(7"));
}

TEST(TextEdge, RemoveToken) {
  char t[16] = "a b c";
  // The token's own characters go, but the delimiters on both sides stay, which leaves two blanks.
  EXPECT_TRUE(RemoveToken(t, " ", 1));
  EXPECT_STREQ("a  c", t);
}

TEST(TextEdge, TruncateString) {
  char a[16] = "abcdefgh";
  // The dots count towards the length: 6 - 3 = 3 letters are kept and three dots follow.
  TruncateString(a, 6, 1);
  EXPECT_STREQ("abc...", a);
  char b[16] = "abcdefgh";
  TruncateString(b, 6, 0);
  EXPECT_STREQ("abcdef", b);
}

TEST(TextEdge, StripLineEndAlone) {
  char t[8] = "\r\n";
  // Unlike TrimRight, this loop may remove the first character too, so a lone line end becomes an
  // empty text.
  StripLineEnd(t);
  EXPECT_STREQ("", t);
}

// ===== Tokens =====

struct TokenRow {
  const char* text;
  const char* delimiters;
  // Counted from 0, from the start of the text in GetTokenTable and from its end in
  // GetTokenFromEndTable.
  int n;
  int quotes;
  int result;
  // Empty when result is 0, because both routines clear the destination before they search.
  const char* token;
};

TEST(TextToken, GetTokenTable) {
  const TokenRow rows[] = {
      {"a b c", " ", 0, 0, 1, "a"},
      {"a b c", " ", 2, 0, 1, "c"},
      {"a b c", " ", 3, 0, 0, ""},
      {"  a   b  ", " ", 0, 0, 1, "a"},      // leading delimiters
      {"  a   b  ", " ", 1, 0, 1, "b"},      // run of delimiters
      {"  a   b  ", " ", 2, 0, 0, ""},       // trailing delimiters
      {"a,;b", ",;", 1, 0, 1, "b"},          // mixed run
      {"", " ", 0, 0, 0, ""},                // empty text
      {";;;", ";", 0, 0, 0, ""},             // delimiters only
      {"abc", ";", 0, 0, 1, "abc"},          // no delimiter
      {"abc", "", 0, 0, 1, "abc"},           // empty delimiter set
      {"a;b", ";", -1, 0, 0, ""},            // negative number
      {"x \"a b\" y", " ", 1, 0, 1, "\"a"},  // quotes off: blanks split
      {"x \"a b\" y", " ", 2, 0, 1, "b\""},
      {"x \"a b\" y", " ", 2, 1, 1, "y"},
      {"\"a;b\";c", ";", 0, 1, 1, "\"a;b\""},
      {"\"a;b\";c", ";", 1, 1, 1, "c"},
      {"k=\"1 2\" z", " ", 0, 1, 1, "k=\"1 2\""},  // quote inside a token
      {"a \"b c", " ", 1, 1, 1, "\"b c"},          // unclosed quote runs to the end
      {"\"\" x", " ", 0, 1, 1, "\"\""},            // empty quotes are a token
      {"\"\" x", " ", 1, 1, 1, "x"},
  };
  for (const TokenRow& r : rows) {
    char buf[64];
    // With no NUL left in the buffer, the terminator that the comparison relies on must come from
    // the routine, also when it fails.
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(r.result, GetToken(buf, r.text, r.delimiters, r.n, r.quotes))
        << "'" << r.text << "' n=" << r.n << " q=" << r.quotes;
    EXPECT_STREQ(r.token, buf) << "'" << r.text << "' n=" << r.n << " q=" << r.quotes;
  }
}

// The backward scan switches its quoted state at the closing quote first, so paired quotes protect
// their delimiters as they do going forward. In p="1;2";q=3 the semicolon between 1 and 2 does not
// split.
TEST(TextToken, GetTokenFromEndTable) {
  const TokenRow rows[] = {
      {"a b c", " ", 0, 0, 1, "c"},
      {"a b c", " ", 2, 0, 1, "a"},
      {"a b c", " ", 3, 0, 0, ""},
      {";;a;b c;;", ";", 0, 0, 1, "b c"},  // trailing run ignored
      {";;a;b c;;", ";", 1, 0, 1, "a"},
      {";;a;b c;;", ";", 2, 0, 0, ""},     // leading run ignored
      {"abc", ";", 0, 0, 1, "abc"},        // normal order
      {"", ";", 0, 0, 0, ""},
      {";;", ";", 0, 0, 0, ""},
      {"x \"a b\" y", "; ", 1, 1, 1, "\"a b\""},
      {"x \"a b\" y", "; ", 2, 1, 1, "x"},
      {"x \"a b\" y", "; ", 1, 0, 1, "b\""},
      {"p=\"1;2\";q=3", ";", 1, 1, 1, "p=\"1;2\""},
      {"p=\"1;2\";q=3", ";", 0, 1, 1, "q=3"},
  };
  for (const TokenRow& r : rows) {
    char buf[64];
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(r.result, GetTokenFromEnd(buf, r.text, r.delimiters, r.n, r.quotes))
        << "'" << r.text << "' n=" << r.n << " q=" << r.quotes;
    EXPECT_STREQ(r.token, buf) << "'" << r.text << "' n=" << r.n << " q=" << r.quotes;
  }
}

TEST(TextToken, GetTokenNullText) {
  char buf[8] = "junk";
  // Null text is refused after the destination has been cleared, so "junk" must be gone.
  EXPECT_FALSE(GetToken(buf, nullptr, ";", 0, 0));
  EXPECT_STREQ("", buf);
  strcpy(buf, "junk");
  EXPECT_FALSE(GetTokenFromEnd(buf, nullptr, ";", 0, 0));
  EXPECT_STREQ("", buf);
}

TEST(TextToken, GetTokenWritesOnlyTheToken) {
  Guarded g;
  EXPECT_TRUE(GetToken(g.data, "aa bbbb c", " ", 1, 0));
  EXPECT_STREQ("bbbb", g.data);
  EXPECT_TRUE(g.UntouchedFrom(5));
}

TEST(TextToken, CountTokens) {
  EXPECT_EQ(3, CountTokens("a b c", " "));
  EXPECT_EQ(2, CountTokens(";;a;b c;;", ";"));
  // Each character of the set is a delimiter by itself, so "b c" splits at its blank and the count
  // rises from 2 to 3.
  EXPECT_EQ(3, CountTokens(";;a;b c;;", "; "));
  EXPECT_EQ(0, CountTokens("", ";"));
  EXPECT_EQ(0, CountTokens(";;;", ";"));
  EXPECT_EQ(0, CountTokens(nullptr, ";"));
  EXPECT_EQ(4, CountTokens("x \"a b\" y", " "));  // no quote handling
  // With an empty set no character is a delimiter, so the whole text is one token.
  EXPECT_EQ(1, CountTokens("abc", ""));
}

TEST(TextToken, RemoveTokenTable) {
  struct Row {
    const char* text;
    const char* delimiters;
    int n;
    int result;
    // The whole text after the call, with its delimiters kept: taking "bb" out of ";;aa;;bb;;"
    // leaves ";;aa;;;;".
    const char* after;
  } rows[] = {
      {"a b c", " ", 0, 1, " b c"},
      {"a b c", " ", 2, 1, "a b "},
      {"a b c", " ", 3, 0, "a b c"},
      {";;aa;;bb;;", ";", 1, 1, ";;aa;;;;"},
      {";;aa;;bb;;", ";", 0, 1, ";;;;bb;;"},
      {"", " ", 0, 0, ""},
      {"   ", " ", 0, 0, "   "},
      {"a b", " ", -1, 0, "a b"},
      {"\"x y\" z", " ", 0, 1, " y\" z"},  // no quote handling
  };
  for (const Row& r : rows) {
    char t[32];
    // RemoveToken edits its argument, and a string literal must not be written to, so each row
    // works on a copy.
    strcpy(t, r.text);
    EXPECT_EQ(r.result, RemoveToken(t, r.delimiters, r.n)) << "'" << r.text << "' n=" << r.n;
    EXPECT_STREQ(r.after, t) << "'" << r.text << "' n=" << r.n;
  }
}

// ===== Key=value lists =====

TEST(TextKeyValue, Table) {
  struct Row {
    const char* list;
    const char* key;
    const char* delimiters;
    int result;
    // Runs of quotes at both ends of the value are stripped; a quote between other characters
    // stays.
    const char* value;
  } rows[] = {
      {"host=alpha, port=\"23\"", "host", ",", 1, "alpha"},
      {"host=alpha, port=\"23\"", "HOST", ",", 1, "alpha"},   // key case
      {"HOST=alpha", "host", ",", 1, "alpha"},                // item case
      {"host=alpha, port=\"23\"", "port", ",", 1, "23"},      // quoted value
      {"host=alpha, port=\"23\"", "hos", ",", 0, ""},         // prefix of a key
      {"host=alpha, port=\"23\"", "ost", ",", 0, ""},         // key only at the start
      {"hostname=x,host=y", "host", ",", 1, "y"},             // longer key skipped
      {"host = a", "host", ",", 0, ""},                       // '=' must follow the key
      {"  host=a  ", "host", ",", 1, "a"},                    // item trimmed
      {"host=a b ,x=1", "host", ",", 1, "a b"},               // inner blanks stay
      {"host=, port=1", "host", ",", 1, ""},                  // empty value
      {"host=\"\", port=1", "host", ",", 1, ""},              // empty quoted value
      {"host", "host", ",", 0, ""},                           // missing '='
      {"host;port=2", "host", ";", 0, ""},                    // missing '='
      {"a=1,a=2", "a", ",", 1, "1"},                          // duplicates: first wins
      {"a=,a=2", "a", ",", 1, ""},                            // first wins even empty
      {"t=\"x,y\",u=2", "t", ",", 1, "x,y"},                  // delimiter inside quotes
      {"t=\"x,y\",u=2", "u", ",", 1, "2"},
      {"t=\"\"\"v\"\"\"", "t", ",", 1, "v"},                  // runs of quotes
      {"t=a\"b", "t", ",", 1, "a\"b"},                        // inner quote stays
      {"t=a=b", "t", ",", 1, "a=b"},                          // text after the first '='
      {"t=1;u=2 v=3", "v", "; ", 1, "3"},                     // several delimiters
      {"", "t", ",", 0, ""},
      {",,,", "t", ",", 0, ""},
      {"=x", "", ",", 1, "x"},                                // empty key
  };
  for (const auto& r : rows) {
    char buf[64];
    // Some rows succeed with an empty value, so the buffer starts with text to tell a written
    // empty value from an untouched buffer.
    strcpy(buf, "junk");
    // Items are split with quotes respected, then trimmed, and '=' must come straight after the
    // key. In "hostname=x,host=y" the first item has 'n' there, so the search goes on to the
    // second.
    EXPECT_EQ(r.result, GetKeyValue(buf, r.list, r.key, r.delimiters))
        << "'" << r.list << "' key '" << r.key << "'";
    EXPECT_STREQ(r.value, buf) << "'" << r.list << "' key '" << r.key << "'";
  }
}

TEST(TextKeyValue, NullList) {
  char buf[8] = "junk";
  EXPECT_FALSE(GetKeyValue(buf, nullptr, "a", ","));
  EXPECT_STREQ("", buf);
}

TEST(TextKeyValue, LongTokenIsCutSafely) {
  // An item far longer than the 2048-byte token buffer: the value comes back
  // cut (at most 2047 characters of the item), and the next item is still found.
  std::string list = "big=" + std::string(5000, 'v') + ",small=1";
  Guarded g;
  EXPECT_TRUE(GetKeyValue(g.data, list.c_str(), "big", ","));
  size_t n = strlen(g.data);
  EXPECT_GT(n, 2000u);
  // "big=" takes 4 of the 2047 characters kept, which leaves at most 2043 for the value.
  EXPECT_LE(n, 2047u - 4u);
  EXPECT_EQ(std::string(n, 'v'), std::string(g.data));
  // The NUL stands at index n, so n + 1 bytes may have been written.
  EXPECT_TRUE(g.UntouchedFrom(n + 1));

  char buf[16];
  // The search position moves along the list itself and not along the cut copy, so the next item
  // starts behind all 5000 characters.
  EXPECT_TRUE(GetKeyValue(buf, list.c_str(), "small", ","));
  EXPECT_STREQ("1", buf);

  // A long item that is not the key, then the key.
  std::string list2 = std::string(9000, 'x') + ",k=ok";
  // The cut copy of the 9000 characters does not match the key, and the loop goes on to the next
  // item.
  EXPECT_TRUE(GetKeyValue(buf, list2.c_str(), "k", ","));
  EXPECT_STREQ("ok", buf);
}

// ===== Wildcards =====

TEST(TextWildcard, Table) {
  struct Row {
    const char* text;
    const char* pattern;
    int result;
  } rows[] = {
      {"abc", "abc", 1},
      {"abc", "ABC", 1},  // case
      {"ABC", "abc", 1},
      {"abc", "abd", 0},
      {"abc", "ab", 0},   // pattern used up first
      {"ab", "abc", 0},   // text used up first
      {"abc", "*", 1},
      {"", "*", 1},       // '*' matches an empty run
      {"", "**", 1},
      {"", "", 1},        // empty pattern, empty text
      {"", "a", 0},
      {"", "?", 0},
      {"a", "?", 1},
      {"ab", "?", 0},
      {"abc", "a?c", 1},
      {"ac", "a?c", 0},
      {"abc", "???", 1},
      {"abc", "????", 0},
      {"abc", "a*", 1},
      {"abc", "*c", 1},
      {"abc", "*b*", 1},
      {"abc", "abc*", 1}, // trailing star, empty run
      {"abc", "*abc", 1}, // leading star, empty run
      {"abc", "*d", 0},
      {"abcbc", "*bc", 1},
      {"abcbd", "*bc", 0},
      {"a.b.c", "*.*.*", 1},  // several stars
      {"a.b", "*.*.*", 0},
      {"axbxc", "a*b*c", 1},
      {"axbx", "a*b*c", 0},
      {"abc", "a**c", 1},     // adjacent stars
      {"abc", "*?", 1},
      {"", "*?", 0},
      {"FILE (12)", "* (*)", 1},
      {"File ()", "* (*)", 1},
      {"File", "* (*)", 0},
      {"name_7", "*_*", 1},
      {" AD-5 TIME 123456 7890 x", "* AD-* TIME ?????? ???? *", 1},
      {"x AD-5 TIME 123456 7890 ", "* AD-* TIME ?????? ???? *", 1},
      {"x AD-5 TIME 12345 7890 y", "* AD-* TIME ?????? ???? *", 0},
  };
  // The matcher returns exactly 0 or 1, so its result can be compared with the row's number
  // directly.
  for (const auto& r : rows)
    EXPECT_EQ(r.result, WildcardMatch(r.text, r.pattern))
        << "'" << r.text << "' vs '" << r.pattern << "'";
}

// The plain definition, without the matcher's single way back and its
// searches: a star takes none or one more character, anything else one.
bool DefinitionMatch(const char* t, const char* p) {
  // The star must be tried before the end of the text is tested, because it can match an empty
  // run. Testing *t first keeps the second branch from stepping over the NUL.
  if (*p == '*') return DefinitionMatch(t, p + 1) || (*t && DefinitionMatch(t + 1, p));
  if (*p == 0) return *t == 0;
  if (*t == 0) return false;
  // toupper needs a value in the range of unsigned char; without the casts a byte such as 0xE9
  // would be negative where char is signed.
  if (*p != '?' && toupper((unsigned char)*p) != toupper((unsigned char)*t)) return false;
  return DefinitionMatch(t + 1, p + 1);
}

// The matcher searches four characters a step once the text is aligned: the
// same answers as the definition at every alignment, whatever lies behind
// the terminator (here the letters searched for).
TEST(TextWildcard, SearchesAgreeWithTheDefinition) {
  // What follows a star decides how the matcher goes on. For a character below 128 it searches in
  // words of four bytes, for a letter in both cases; for \xe9 it compares one character at a time;
  // before '?' it does not search at all.
  const char* patterns[] = {
      "*TIME ?????? ???? *", "* AD-* TIME ?????? ???? *", "*t*", "*T", "*tim", "*e*e*", "*?t*", "**x*",
      "*\xe9*",              "*;*",                       "* *", "*1",  "*ab*ba*", "a*", "*", "",
  };
  // "TIME 20122 1030 x" is a near miss: the sixth '?' takes the blank after the five digits, and
  // the pattern's own blank then meets '1'.
  const char* texts[] = {
      "",
      "T",
      "t",
      "x",
      "0001234  BULK DATA  ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUV",
      "SX01 XYZ-1 TIME 201224 1030 PAGE 1",
      "time 201224 1030 x",
      "TIME 20122 1030 x",
      "   TIME 201224 1030 ",
      "tttttttt",
      "abtTtTba",
      "\xe9\xc9 e\xe9",
      "a;b",
      "12341",
      "ab ba",
      " AD-5 TIME 123456 7890 x",
  };
  // The longest text has 78 characters, so at offset 3 it ends, with its NUL, within 82 bytes. A
  // word read that reaches past the NUL stays inside the buffer.
  std::vector<char> buffer(128);
  for (const char* pattern : patterns) {
    for (const char* text : texts) {
      size_t length = strlen(text);
      // Offsets 0 to 3 give each remainder of a division by four. A search that begins at offset 1
      // looks at three single characters before its first aligned word.
      for (size_t offset = 0; offset < 4; ++offset) {
        // The fill is renewed each round, because a longer text from the round before would leave
        // its own characters behind the new NUL.
        memset(buffer.data(), 't', buffer.size());
        memcpy(buffer.data() + offset, text, length + 1);
        // The matcher accepts any text for an empty pattern, while the definition accepts just an
        // empty text, so this case is decided before the definition is asked.
        bool expected = !*pattern || DefinitionMatch(text, pattern);
        EXPECT_EQ(expected, WildcardMatch(buffer.data() + offset, pattern) != 0)
            << "'" << text << "' at " << offset << " vs '" << pattern << "'";
      }
    }
  }
  // Texts and patterns made of the characters the searches stop at.
  const char textSet[] = "tTiImMeE x\xe9\xc9";
  // '*' and '?' stand in the set twice, so each comes up about twice as often as any other
  // character.
  const char patternSet[] = "**??tTe \xe9";
  // A fixed seed gives the same 3000 cases on every run, so a failure can be repeated.
  unsigned seed = 12345;
  auto next = [&](unsigned n) {
    // Unsigned arithmetic wraps on overflow by definition, which this generator relies on.
    seed = seed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after short periods.
    // n must not be 0.
    return (seed >> 16) % n;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string text, pattern;
    // The length is 0 to 13. The - 1 leaves out the set's own NUL, which would end the text early.
    for (unsigned n = next(14); n > 0; --n) text += textSet[next(sizeof textSet - 1)];
    // The length is 1 to 6, so an empty pattern does not occur and the definition can be compared
    // without the exception made above.
    for (unsigned n = 1 + next(6); n > 0; --n) pattern += patternSet[next(sizeof patternSet - 1)];
    size_t offset = next(4);
    memset(buffer.data(), 'T', buffer.size());
    memcpy(buffer.data() + offset, text.c_str(), text.size() + 1);
    EXPECT_EQ(DefinitionMatch(text.c_str(), pattern.c_str()), WildcardMatch(buffer.data() + offset, pattern.c_str()) != 0)
        << "'" << text << "' at " << offset << " vs '" << pattern << "'";
  }
}

TEST(TextWildcard, MatchAtPositions) {
  EXPECT_TRUE(WildcardMatchAt("xxabc", 2, "yyA?C", 2));
  // From index 1 the text has 'x' where the pattern has 'A', and there is no star to go back to.
  EXPECT_FALSE(WildcardMatchAt("xxabc", 1, "yyA?C", 2));
  EXPECT_TRUE(WildcardMatchAt("xxabc", 2, "*c", 0));
  // Pattern position 2 is the star, and a star at the end of the pattern matches the empty rest of
  // the text.
  EXPECT_TRUE(WildcardMatchAt("abc", 3, "ab*", 2));  // both at their ends
  EXPECT_TRUE(WildcardMatchAt("abc", 0, "", 0));
}

// ===== Searching and testing =====

TEST(TextSearch, IsEmptyOrBlank) {
  EXPECT_TRUE(IsEmptyOrBlank(nullptr));
  EXPECT_TRUE(IsEmptyOrBlank(""));
  EXPECT_TRUE(IsEmptyOrBlank(" \t\r\n\v\f"));
  EXPECT_FALSE(IsEmptyOrBlank("  x "));
}

TEST(TextSearch, FindTextNoCase) {
  const char* t = "Hello World";
  EXPECT_EQ(t + 6, FindTextNoCase(t, "wORLD"));
  EXPECT_EQ(t + 2, FindTextNoCase(t, "L"));
  // The text ends one character before "worlds" does, and the NUL does not match the 's'.
  EXPECT_EQ(nullptr, FindTextNoCase(t, "worlds"));
  EXPECT_EQ(t, FindTextNoCase(t, ""));
  // An empty text is refused before the sought text is looked at, so the result differs from the
  // line above, where an empty sought text is found at the start.
  EXPECT_EQ(nullptr, FindTextNoCase("", ""));
  EXPECT_EQ(nullptr, FindTextNoCase("", "a"));
  EXPECT_EQ(nullptr, FindTextNoCase(nullptr, "a"));
}

TEST(TextSearch, EndsWith) {
  const char* t = "report.TXT";
  // The ending must start at 10 - 4 = 6.
  EXPECT_EQ(t + 6, EndsWith(t, ".txt", 0));
  EXPECT_EQ(nullptr, EndsWith(t, ".txt", 1));
  EXPECT_EQ(t + 6, EndsWith(t, ".TXT", 1));
  // A text shorter than the ending is refused before the lengths are subtracted; the unsigned
  // difference would wrap around.
  EXPECT_EQ(nullptr, EndsWith("xt", ".txt", 0));
  EXPECT_EQ(nullptr, EndsWith(nullptr, "a", 0));
  EXPECT_EQ(t, EndsWith(t, "REPORT.txt", 0));
}

TEST(TextSearch, SkipBlanksFindBlank) {
  const char* t = " \t ab c";
  EXPECT_EQ(t + 3, SkipBlanks(t));
  // The text starts with a blank, so the search stops where it began.
  EXPECT_EQ(t + 0, FindBlank(t));
  EXPECT_EQ(t + 5, FindBlank(t + 3));
  const char* u = "abc";
  // Without a blank the result points to the terminator and is not null.
  EXPECT_EQ(u + 3, FindBlank(u));
  const char* w = "   ";
  EXPECT_EQ(w + 3, SkipBlanks(w));
  EXPECT_EQ(nullptr, SkipBlanks(nullptr));
  EXPECT_EQ(nullptr, FindBlank(nullptr));
}

TEST(TextSearch, SkipPastFirstLast) {
  const char* t = "a=b=c";
  EXPECT_EQ(t + 2, SkipPastFirst(t, "="));
  EXPECT_EQ(t + 4, SkipPastLast(t, "="));
  // When nothing is found the result is an empty string and not null, so a caller can read it
  // without a test.
  EXPECT_STREQ("", SkipPastFirst(t, "x"));
  EXPECT_STREQ("", SkipPastLast(t, "x"));
  EXPECT_STREQ("", SkipPastFirst(nullptr, "x"));
  EXPECT_STREQ("", SkipPastLast(t, nullptr));
  EXPECT_STREQ("", SkipPastFirst(t, "B"));  // case-sensitive
  const char* u = "aaa";
  // The search resumes one character after each hit, so overlapping hits count: "aa" is found at 0
  // and 1, and 1 + 2 = 3.
  EXPECT_EQ(u + 3, SkipPastLast(u, "aa"));
}

TEST(TextSearch, SkipPastAnyOf) {
  // The literal's own NUL follows the written one and forms the empty entry that ends the list.
  const char multi[] = "xyz\0World\0Hello\0";
  const char* t = "Hello World";
  // "World" is tried before "Hello" and found at 6, so the result is 6 + 5 = 11.
  EXPECT_EQ(t + 11, SkipPastAnyOf(t, multi, 1));  // entry order wins, not position
  EXPECT_EQ(nullptr, SkipPastAnyOf("hello", multi, 1));
  const char* h = "hello";
  EXPECT_EQ(h + 5, SkipPastAnyOf(h, multi, 0));
  // The first entry is already empty, so the list has no entries and nothing can be found.
  EXPECT_EQ(nullptr, SkipPastAnyOf(t, "\0", 0));
}

TEST(TextSearch, StringInList) {
  // The null pointer ends the list; the search has no other way to know its size.
  const char* const list[] = {"alpha", "Beta", nullptr};
  EXPECT_TRUE(StringInList("beta", list, 0));
  EXPECT_FALSE(StringInList("beta", list, 1));
  EXPECT_TRUE(StringInList("Beta", list, 1));
  // Lengths must be equal before the characters are compared, so neither a prefix nor a longer
  // text matches.
  EXPECT_FALSE(StringInList("alph", list, 0));
  EXPECT_FALSE(StringInList("alphas", list, 0));
  const char* const empty[] = {nullptr};
  EXPECT_FALSE(StringInList("a", empty, 0));
  EXPECT_FALSE(StringInList("a", nullptr, 0));
}

TEST(TextSearch, ConsistsOfAndCountChar) {
  EXPECT_TRUE(ConsistsOf("", "abc"));
  EXPECT_TRUE(ConsistsOf("abba", "ab"));
  EXPECT_FALSE(ConsistsOf("abc", "ab"));
  EXPECT_EQ(3, CountChar("a,b,,c", ','));
  EXPECT_EQ(0, CountChar("abc", ','));
  EXPECT_EQ(0, CountChar(nullptr, ','));
}

TEST(TextSearch, IsDecimalNumberMore) {
  EXPECT_TRUE(IsDecimalNumber("0123456789", 0));
  EXPECT_TRUE(IsDecimalNumber("-", 1));  // empty rest counts
  EXPECT_FALSE(IsDecimalNumber("-", 0));
  // One sign is skipped at most, so the '-' is tested as a digit and fails.
  EXPECT_FALSE(IsDecimalNumber("+-5", 1));
  EXPECT_FALSE(IsDecimalNumber(" 5", 0));
  EXPECT_FALSE(IsDecimalNumber("1.5", 1));
}

// ===== Copying and building =====

TEST(TextCopy, CopyStringN) {
  Guarded g;
  // The size includes the NUL, so 5 leaves room for four characters.
  EXPECT_EQ(g.data, CopyStringN(g.data, "abcdefgh", 5));
  EXPECT_STREQ("abcd", g.data);
  EXPECT_TRUE(g.UntouchedFrom(5));

  Guarded h;
  CopyStringN(h.data, "ab", 5);
  EXPECT_STREQ("ab", h.data);
  EXPECT_EQ(0, h.data[4]);           // NUL at size - 1 always
  // Byte 3 keeps its guard value, but the NUL at byte 4 is written, so the untouched part starts
  // at 5 and not behind the short text.
  EXPECT_TRUE(h.UntouchedFrom(5));

  Guarded k;
  CopyStringN(k.data, "abcd", 5);   // exactly fits
  EXPECT_STREQ("abcd", k.data);
  EXPECT_TRUE(k.UntouchedFrom(5));

  Guarded one;
  CopyStringN(one.data, "abc", 1);
  EXPECT_STREQ("", one.data);
  EXPECT_TRUE(one.UntouchedFrom(1));
}

TEST(TextCopy, DuplicateString) {
  // The block has 3 + 4 + 1 = 8 bytes, just enough for the seven characters after strcat and their
  // NUL.
  char* a = DuplicateString("abc", 4, 1);
  ASSERT_NE(nullptr, a);
  EXPECT_STREQ("abc", a);
  strcat(a, "defg");  // the extra room is usable
  EXPECT_STREQ("abcdefg", a);
  // The third argument was 1, so the block came from malloc and must go back through free.
  free(a);
  char* b = DuplicateString("xyz", 0, 0);
  ASSERT_NE(nullptr, b);
  EXPECT_STREQ("xyz", b);
  // With 0 the block came from new[], so delete[] is the matching release.
  delete[] b;
  EXPECT_EQ(nullptr, DuplicateString(nullptr, 3, 1));
  EXPECT_EQ(nullptr, DuplicateString(nullptr, 3, 0));
}

TEST(TextCopy, CopyUntilChar) {
  char buf[16];
  EXPECT_STREQ("server", CopyUntilChar(buf, "server:389", ':'));
  EXPECT_STREQ("server", CopyUntilChar(buf, "server", ':'));
  EXPECT_STREQ("", CopyUntilChar(buf, ":x", ':'));
  strcpy(buf, "junk");
  EXPECT_STREQ("", CopyUntilChar(buf, nullptr, ':'));
}

TEST(TextCopy, MakePrintableForms) {
  char buf[64];
  // The code is written as a signed char: 0xE4 is 228, and 228 - 256 = -28.
  EXPECT_STREQ("(-28)", MakePrintable(buf, "\xE4", 20));
  EXPECT_STREQ("(127)(9)!~", MakePrintable(buf, "\x7F\t!~", 20));
  EXPECT_STREQ("(-128)", MakePrintable(buf, "\x80", 20));
  EXPECT_STREQ("", MakePrintable(buf, "", 20));
}

TEST(TextCopy, MakePrintableMaximum) {
  // Plain text is cut at the maximum.
  Guarded a;
  MakePrintable(a.data, "abcdefghij", 4);
  EXPECT_STREQ("abcd", a.data);
  EXPECT_TRUE(a.UntouchedFrom(4 + 7));

  // A group started just below the maximum is cut, and nothing is written
  // beyond maximum + 7 bytes.
  for (int max = 0; max < 12; ++max) {
    Guarded g;
    MakePrintable(g.data, "abc\x80\x80\x80\x80", max);
    // A group starts at max - 1 at the latest, so its six characters and the NUL end at index max
    // + 5, inside the tested limit.
    EXPECT_TRUE(g.UntouchedFrom((size_t)max + 7)) << "max " << max;
    EXPECT_LE(strlen(g.data), (size_t)max) << "max " << max;
    // The final NUL may fall inside a group: a maximum of 5 leaves "abc(-". Two groups give 15
    // characters, enough for the largest maximum of 11.
    EXPECT_EQ(std::string("abc(-128)(-128)").substr(0, max), std::string(g.data)) << "max " << max;
  }
}

TEST(TextCopy, DecodeCharCodes) {
  char buf[64];
  EXPECT_STREQ("A B", DecodeCharCodes(buf, "A(32)B"));
  EXPECT_STREQ("(-28)", DecodeCharCodes(buf, "(-28)"));   // signed form not decoded
  EXPECT_STREQ("\xFF", DecodeCharCodes(buf, "(255)"));
  EXPECT_STREQ("(x)(", DecodeCharCodes(buf, "(x)("));
  EXPECT_STREQ("(A", DecodeCharCodes(buf, "((65)"));     // scanning goes on behind '('
  // The digit 1 is followed by '(' and not ')', so the first parenthesis is copied as text and
  // decoding starts anew at the second.
  EXPECT_STREQ("(1A", DecodeCharCodes(buf, "(1(65)"));
  EXPECT_STREQ("A", DecodeCharCodes(buf, "(000065)"));   // six digits
  EXPECT_STREQ("(0000065)", DecodeCharCodes(buf, "(0000065)"));  // seven: not decoded
  EXPECT_STREQ("(12a)", DecodeCharCodes(buf, "(12a)"));
  EXPECT_STREQ("", DecodeCharCodes(buf, ""));
  // '(0)' writes a NUL.
  memset(buf, 'Z', sizeof buf);
  DecodeCharCodes(buf, "a(0)b");
  // The bytes are checked one by one, because a string comparison would stop at the decoded NUL.
  EXPECT_EQ('a', buf[0]);
  EXPECT_EQ(0, buf[1]);
  EXPECT_EQ('b', buf[2]);
  EXPECT_EQ(0, buf[3]);
  // Round trip.
  char p[64], d[64];
  const char* original = "tab\there \xE9t\xE9";
  MakePrintable(p, original, 60);
  EXPECT_STREQ("tab(9)here(32)(-23)t(-23)", p);
  // The negative forms stay; the positive ones come back.
  EXPECT_STREQ("tab\there (-23)t(-23)", DecodeCharCodes(d, p));
  // In place.
  char q[16] = "x(65)y";
  // Each step writes at most as many characters as it reads, so the output does not overtake the
  // input in the shared buffer.
  EXPECT_STREQ("xAy", DecodeCharCodes(q, q));
}

TEST(TextCopy, TextBefore) {
  // The result lies in a static string that the next call finding a separator overwrites, so it is
  // compared at once.
  EXPECT_STREQ("server", TextBefore("server:389", ":"));
  const char* t = "server";
  // Without a separator the argument itself is returned, not a copy.
  EXPECT_EQ(t, TextBefore(t, ":"));
  EXPECT_STREQ("", TextBefore(":389", ":"));
  EXPECT_STREQ("a", TextBefore("a::b::c", "::"));
  EXPECT_EQ(nullptr, TextBefore(nullptr, ":"));
  EXPECT_EQ(t, TextBefore(t, nullptr));
}

TEST(TextCopy, JoinToMultiString) {
  EXPECT_EQ(nullptr, JoinToMultiString({}));
  char* b = JoinToMultiString({"one", "two", "three"});
  ASSERT_NE(nullptr, b);
  EXPECT_EQ("[one][two][three]", Multi(b));
  // 4 + 4 + 6 bytes for the entries with their NULs and one more NUL make 15; memcmp also covers
  // the NULs that a string comparison would stop at.
  EXPECT_EQ(0, memcmp(b, "one\0two\0three\0\0", 15));
  free(b);
}

TEST(TextCopy, ToWide) {
  wchar_t wide[8];
  struct {
    const char* text;
    // The count includes the terminating zero: with 8, "abcdefg" is accepted and "abcdefgh" is
    // refused.
    int characters;
    // The same byte 0xE5 is expected as U+00E5 under 1252 and as U+03C3 under 437.
    unsigned codePage;
    const wchar_t* want;  // null: refused
  } cases[] = {
      {"abc", 8, CP_ACP, L"abc"},
      {"", 1, CP_ACP, L""},
      // One character more than the buffer holds with its zero.
      {"abcdefgh", 8, CP_ACP, nullptr},
      {"abcdefg", 8, CP_ACP, L"abcdefg"},
      {"\xe5", 8, 1252, L"\x00e5"},
      {"\xe5", 8, 437, L"\x03c3"},
      // A lead byte of the Japanese code page without its second byte.
      {"\x82", 8, 932, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The buffer starts without a zero, so the empty text expected after a refusal must have been
    // written by the call.
    wmemset(wide, L'#', 8);
    wchar_t* result = ToWide(wide, c.text, c.characters, c.codePage);
    if (c.want) {
      EXPECT_EQ(wide, result);
      EXPECT_EQ(std::wstring(c.want), std::wstring(wide));
    } else {
      EXPECT_EQ(nullptr, result);
      EXPECT_EQ(L'\0', wide[0]);
    }
  }
  EXPECT_EQ(nullptr, ToWide(nullptr, "a", 8, CP_ACP));
  EXPECT_EQ(nullptr, ToWide(wide, nullptr, 8, CP_ACP));
}

// ===== Editing in place =====

TEST(TextEdit, CaseConversion) {
  char t[16] = "AbC1-z";
  // The result is the length of the text, and the digit and the hyphen count although they do not
  // change.
  EXPECT_EQ(6, StrToLower(t));
  EXPECT_STREQ("abc1-z", t);
  EXPECT_EQ(6, StrToUpper(t));
  EXPECT_STREQ("ABC1-Z", t);
  char e[1] = "";
  EXPECT_EQ(0, StrToUpper(e));
  EXPECT_EQ(0, StrToLower(nullptr));
}

TEST(TextEdit, Trims) {
  struct Row {
    const char* text;
    // 0 stands for white space; any other value trims exactly that character.
    char c;
    const char* left;
    const char* right;
    const char* both;
  } rows[] = {
      {"  ab  ", 0, "ab  ", "  ab", "ab"},
      {"\t\r\nab \v\f", 0, "ab \v\f", "\t\r\nab", "ab"},
      {"ab", 0, "ab", "ab", "ab"},
      {"", 0, "", "", ""},
      {" ", 0, "", " ", ""},
      {"   ", 0, "", " ", ""},
      {"xxaxx", 'x', "axx", "xxa", "a"},
      {"xxx", 'x', "", "x", ""},
      {"  a  ", 'x', "  a  ", "  a  ", "  a  "},
      {"a", 0, "a", "a", "a"},
  };
  for (const auto& r : rows) {
    char t[32];
    strcpy(t, r.text);
    TrimLeft(t, r.c);
    EXPECT_STREQ(r.left, t) << "left '" << r.text << "'";
    // Each trim changes the text, so it is copied afresh before the next one.
    strcpy(t, r.text);
    TrimRight(t, r.c);
    EXPECT_STREQ(r.right, t) << "right '" << r.text << "'";
    strcpy(t, r.text);
    EXPECT_EQ((int)strlen(r.both), TrimBoth(t, r.c)) << "both '" << r.text << "'";
    EXPECT_STREQ(r.both, t) << "both '" << r.text << "'";
  }
  EXPECT_EQ(0, TrimBoth(nullptr));
  TrimLeft(nullptr);
  TrimRight(nullptr);
}

TEST(TextEdit, TrimChars) {
  char a[16] = "--ab--";
  EXPECT_TRUE(TrimLeftChars(a, "-"));
  EXPECT_STREQ("ab--", a);
  EXPECT_TRUE(TrimRightChars(a, "-"));
  EXPECT_STREQ("ab", a);
  // The return value says whether anything was removed, and a text with nothing to trim is left as
  // it is.
  EXPECT_FALSE(TrimLeftChars(a, "-"));
  EXPECT_FALSE(TrimRightChars(a, "-"));
  EXPECT_STREQ("ab", a);
  char b[16] = "._._";
  // This trim may remove the first character too, unlike TrimRight.
  EXPECT_TRUE(TrimRightChars(b, "._"));  // the whole text
  EXPECT_STREQ("", b);
  char c[16] = "._x";
  EXPECT_TRUE(TrimLeftChars(c, "_."));
  EXPECT_STREQ("x", c);
  char d[16] = "__";
  EXPECT_TRUE(TrimLeftChars(d, "_"));
  EXPECT_STREQ("", d);
  char e[4] = "";
  EXPECT_FALSE(TrimLeftChars(e, "_"));
  EXPECT_FALSE(TrimRightChars(e, "_"));
  char f[4] = "a";
  EXPECT_FALSE(TrimLeftChars(f, ""));
  EXPECT_FALSE(TrimRightChars(f, nullptr));
  EXPECT_FALSE(TrimLeftChars(nullptr, "a"));
}

TEST(TextEdit, TrimStdString) {
  std::string s = " \t ab c \r\n";
  TrimStdString(s);
  EXPECT_EQ("ab c", s);
  std::string w = "   ";
  // The left index runs up to the end, so the right loop does nothing and an empty piece is taken.
  TrimStdString(w);
  EXPECT_EQ("", w);
  std::string e;
  TrimStdString(e);
  EXPECT_EQ("", e);
}

TEST(TextEdit, StripLineEnd) {
  char a[16] = "line\r\n\n\r";
  // Carriage returns and line feeds are removed in any mixture and order, not just as pairs.
  StripLineEnd(a);
  EXPECT_STREQ("line", a);
  char b[16] = "a\rb\n";
  // The scan from the end stops at 'b', so the carriage return inside the text stays.
  StripLineEnd(b);
  EXPECT_STREQ("a\rb", b);
  char c[16] = "x \n";
  StripLineEnd(c);
  EXPECT_STREQ("x ", c);
}

TEST(TextEdit, ApplyBackspaces) {
  char a[16] = "abc\b\bd";
  // The write position goes 3, 2, 1 after the two backspaces, and 'd' then replaces 'b'.
  ApplyBackspaces(a);
  EXPECT_STREQ("ad", a);
  char b[16] = "\b\bab";
  // A backspace at the start is dropped; the write position is unsigned and must not go below 0.
  ApplyBackspaces(b);
  EXPECT_STREQ("ab", b);
  char c[16] = "a\b\b\bc";
  ApplyBackspaces(c);
  EXPECT_STREQ("c", c);
  char d[16] = "ab\b";
  ApplyBackspaces(d);
  EXPECT_STREQ("a", d);
}

TEST(TextEdit, TruncateStringMore) {
  char a[16] = "abcdef";
  TruncateString(a, 6, 1);  // at most the length: unchanged
  EXPECT_STREQ("abcdef", a);
  char b[16] = "abcd";
  // With length 3 the dots start at 0 and leave no room for letters.
  TruncateString(b, 3, 1);
  EXPECT_STREQ("...", b);
  char c[16] = "abcd";
  TruncateString(c, 0, 0);
  EXPECT_STREQ("", c);
}

TEST(TextEdit, CenterString) {
  char a[16] = "ab";
  // Blanks are added on the left side alone, so the result has 4 characters and not 7.
  CenterString(a, 7);  // (7 - 2) / 2 = 2
  EXPECT_STREQ("  ab", a);
  char b[16] = "abc";
  CenterString(b, 3);
  EXPECT_STREQ("abc", b);
  char c[16] = "abc";
  CenterString(c, 4);  // (4 - 3) / 2 = 0
  EXPECT_STREQ("abc", c);
  char d[16] = "";
  CenterString(d, 4);
  EXPECT_STREQ("  ", d);
}

TEST(TextEdit, InsertString) {
  char a[16] = "ac";
  EXPECT_EQ(a, InsertString(a, "b", 1));
  EXPECT_STREQ("abc", a);
  InsertString(a, "__", 0);
  EXPECT_STREQ("__abc", a);
  // Position 5 is the length of the text, so this appends.
  InsertString(a, "!", 5);
  EXPECT_STREQ("__abc!", a);
  EXPECT_EQ(nullptr, InsertString(nullptr, "x", 0));
}

TEST(TextEdit, RemoveSubstring) {
  char a[16] = "abXYabxy";
  // Just the first match is removed: "XY" goes because case is ignored, and the later "xy" stays.
  EXPECT_TRUE(RemoveSubstring(a, "xy", 0));
  EXPECT_STREQ("ababxy", a);
  EXPECT_TRUE(RemoveSubstring(a, "xy", 1));
  EXPECT_STREQ("abab", a);
  EXPECT_FALSE(RemoveSubstring(a, "XY", 1));
  EXPECT_FALSE(RemoveSubstring(a, "q", 0));
  EXPECT_STREQ("abab", a);
}

TEST(TextEdit, DeleteCharsBounds) {
  struct Row {
    const char* text;
    int position;
    int count;
    const char* after;
  } rows[] = {
      {"abcdef", 1, 2, "adef"},
      {"abcdef", 0, 6, ""},
      {"abcdef", 4, 2, "abcd"},      // exactly to the end
      {"abcdef", 4, 100, "abcd"},    // fewer remain
      {"abcdef", 5, 1, "abcde"},     // last character
      {"abcdef", 6, 1, "abcdef"},    // position at the terminator
      {"abcdef", 7, 1, "abcdef"},    // position beyond
      {"abcdef", -1, 2, "abcdef"},   // negative position
      {"abcdef", 2, 0, "abcdef"},    // zero count
      {"abcdef", 2, -3, "abcdef"},   // negative count
      {"", 0, 1, ""},                // empty text
  };
  for (const auto& r : rows) {
    Guarded g;
    strcpy(g.data, r.text);
    // At position 4 of 6 characters 2 remain, so a count of 2 or of 100 simply puts a NUL at index
    // 4.
    DeleteChars(g.data, r.position, r.count);
    EXPECT_STREQ(r.after, g.data) << "'" << r.text << "' " << r.position << "," << r.count;
    EXPECT_TRUE(g.UntouchedFrom(strlen(r.text) + 1));
  }
}

TEST(TextEdit, ReplaceChar) {
  char a[16] = "aAbA";
  EXPECT_EQ(a, ReplaceChar(a, 'a', '-', 1));
  EXPECT_STREQ("-AbA", a);
  // With case ignored, 'a' also replaces both remaining 'A's; the first call, with case respected,
  // had left them.
  ReplaceChar(a, 'a', '+', 0);
  EXPECT_STREQ("-+b+", a);
}

TEST(TextEdit, ReplaceAllTable) {
  struct Row {
    const char* text;
    const char* sought;
    const char* replacement;
    int caseSensitive;
    const char* after;
  } rows[] = {
      {"a.b.c", ".", "::", 1, "a::b::c"},
      {"aXbxc", "x", "-", 1, "aXb-c"},        // case-sensitive
      {"aXbxc", "x", "-", 0, "a-b-c"},        // case-insensitive
      {"abc", "q", "-", 0, "abc"},
      {"aa", "a", "ab", 1, "abab"},           // replacement begins with the sought text
      {"xax", "a", "ab", 1, "xabx"},
      {"a.A", "a", "aB", 0, "aB.aB"},         // case flag off, replacement starts with it
      {"C:\\Users\\Me\\x", "c:\\users\\me", "%USERPROFILE%", 0, "%USERPROFILE%\\x"},
      {"abab", "ab", "", 1, ""},              // empty replacement
      {"aab", "a", "", 1, "b"},
      {"xyz", "xyz", "xyz", 1, "xyz"},
      {"", "a", "b", 1, ""},
      {"abc", "", "x", 1, "abc"},             // empty searched text: unchanged
  };
  for (const auto& r : rows) {
    // ReplaceAll is not told the buffer size, so the array must have room for the grown text.
    char t[64];
    strcpy(t, r.text);
    // After each replacement the search resumes one character behind its start. For "aa" with "a"
    // to "ab" the text becomes "aba", the search goes on at 1, finds the 'a' at 2 and ends with
    // "abab".
    EXPECT_EQ(t, ReplaceAll(t, r.sought, r.replacement, r.caseSensitive));
    EXPECT_STREQ(r.after, t) << "'" << r.text << "' '" << r.sought << "' -> '"
                             << r.replacement << "' cs=" << r.caseSensitive;
  }
}

TEST(TextEdit, CollapseRepeats) {
  char a[32] = "a  b   c ";
  // A character is dropped when it equals the last one kept, so the first of each run stays, also
  // at the start and the end of the text.
  CollapseRepeats(a, ' ');
  EXPECT_STREQ("a b c ", a);
  char b[32] = "__x__y_";
  CollapseRepeats(b, '_');
  EXPECT_STREQ("_x_y_", b);
  char c[32] = "aaa";
  CollapseRepeats(c, 'a');
  EXPECT_STREQ("a", c);
}
