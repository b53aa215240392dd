// Script texts on their own: sections, the hidden-line header, escapes and
// the bytes a response puts on the line.
#include <gtest/gtest.h>

#include <string>

#include "lescript.h"

namespace {

// Makes control and high bytes visible in failure messages: "a\r" becomes "a<0D>".
std::string Bytes(const std::string& text) {
  std::string shown;
  char hex[8];
  // With a signed char, bytes from 0x80 up would be negative and print as eight hex digits, which
  // the buffer would cut.
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      shown += (char)c;
    } else {
      snprintf(hex, sizeof hex, "<%02X>", c);
      shown += hex;
    }
  }
  return shown;
}

// Inverts each byte, as scripts do for hidden responses. Applying it twice gives the original
// back, so one function serves for both hiding and restoring.
std::string Complement(std::string text) {
  for (char& c : text) c = (char)~(unsigned char)c;
  return text;
}

TEST(Script, ParsesPromptsResponsesAndHiddenLines) {
  std::string text = "1\r\nPrompt:\r\nlogin:\r\npassword:\r\nResponse:\r\noper\r\n" + Complement("s3cret") + "\r\n";
  TLoginScript script;
  // The size includes the terminating NUL, which must not turn into an extra line or response. The
  // other tests pass the size without it.
  ASSERT_TRUE(ParseLoginScript(text.c_str(), text.size() + 1, script));
  ASSERT_EQ(2u, script.prompts.size());
  EXPECT_EQ("login:", script.prompts[0]);
  EXPECT_EQ("password:", script.prompts[1]);
  ASSERT_EQ(2u, script.responses.size());
  EXPECT_EQ("oper", script.responses[0]) << "only the listed line is restored";
  EXPECT_EQ("s3cret", script.responses[1]);
  EXPECT_FALSE(script.hidden[0]);
  EXPECT_TRUE(script.hidden[1]);
}

// Either line ending is accepted, and the last line needs none. Responses are filled up with empty
// strings to match the prompts, and anything after "Prompt:" or "Response:" on the same line is
// ignored. Both headings are required, in that order.
TEST(Script, SectionTable) {
  struct Row {
    const char* name;
    std::string text;
    bool ok;
    std::vector<std::string> prompts, responses;
  } rows[] = {
      {"edge-case script", "Prompt:\r\nlogin:\r\npassword:\r\nResponse:\r\noper\r\n*\r\n", true,
       {"login:", "password:"}, {"oper", "*"}},
      {"LF only, last response at the end", "Prompt:\nA\nB\nResponse:\n1\n2", true, {"A", "B"}, {"1", "2"}},
      {"missing responses are empty", "Prompt:\r\nA\r\nB\r\nResponse:\r\n1\r\n", true, {"A", "B"}, {"1", ""}},
      {"text before Prompt: is the header", "junk,text\r\nPrompt: rest\r\nA\r\nResponse: rest\r\nx\r\n", true,
       {"A"}, {"x"}},
      {"no lines", "Prompt:\r\nResponse:\r\n", true, {}, {}},
      {"no Prompt:", "login:\r\noper\r\n", false, {}, {}},
      {"no Response:", "Prompt:\r\nlogin:\r\noper\r\n", false, {}, {}},
      {"Response: before Prompt:", "Response:\r\nx\r\nPrompt:\r\nA\r\n", false, {}, {}},
      {"empty", "", false, {}, {}},
      {"lines cut at 255", "Prompt:\r\n" + std::string(300, 'p') + "\r\nResponse:\r\n" + std::string(300, 'r'), true,
       {std::string(255, 'p')}, {std::string(255, 'r')}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TLoginScript script;
    EXPECT_EQ(row.ok, ParseLoginScript(row.text.data(), row.text.size(), script));
    // A rejected text promises nothing about the contents of the script, so only the result is
    // checked.
    if (!row.ok) continue;
    EXPECT_EQ(row.prompts, script.prompts);
    EXPECT_EQ(row.responses, script.responses);
  }
}

// Both responses are complemented, but the header names only index 1. The first must therefore
// come back as raw bytes, which shows that numbers count from 0 and that the parser does not guess
// from the bytes.
TEST(Script, HeaderOneRestoresOnlyTheSecondLine) {
  std::string first = Complement("aa"), second = Complement("bb");
  std::string text = "1\r\nPrompt:\r\nA\r\nB\r\nResponse:\r\n" + first + "\r\n" + second + "\r\n";
  TLoginScript script;
  ASSERT_TRUE(ParseLoginScript(text.data(), text.size(), script));
  EXPECT_EQ(first, script.responses[0]);
  EXPECT_EQ("bb", script.responses[1]);
}

TEST(Script, HiddenHeaderNumbers) {
  EXPECT_EQ(std::vector<int>({1, 3}), ParseHiddenHeader("1,3"));
  // Spaces and repeated separators produce no entries, and a number ends at the first character
  // that is not a digit, so "12x" gives 12.
  EXPECT_EQ(std::vector<int>({0, 12}), ParseHiddenHeader(" 0;;12x"));
  EXPECT_EQ(std::vector<int>(), ParseHiddenHeader("\r\n"));
}

// A carriage return is added unless the response ends in \r or a numeric escape: "x\\r" sends one
// CR, and "\\3" sends just its byte. Numbers are decimal, so \65 is "A". Values above 255, unknown
// escapes and a lone final backslash are sent literally, followed by the CR.
TEST(Script, ResponseBytesTable) {
  struct Row {
    const char* response;
    std::string bytes;
  } rows[] = {
      {"oper", "oper\r"},
      {"\\r", "\r"},
      {"\\3", std::string(1, '\3')},
      {"\\003", std::string(1, '\3')},
      {"a^Mb", "a\r\nb\r"},
      {"x\\r", "x\r"},
      {"\\\\", "\\\r"},
      {"a\\65b", "aAb\r"},
      {"\\256", "\\256\r"},
      {"\\q", "\\q\r"},
      {"end\\", "end\\\r"},
      {"", "\r"},
      {"\\0", std::string(1, '\0')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.response);
    // Both sides go through Bytes so that a wrong CR or NUL can be read in the failure message.
    EXPECT_EQ(Bytes(row.bytes), Bytes(ResponseBytes(row.response)));
  }
}

TEST(Script, PromptsDecodeTheSameEscapes) {
  EXPECT_EQ("user\r\nname", DecodeEscapes("user^Mname"));
  // The number is decimal, so 27 is 0x1B, and it ends at the bracket. Unlike a response, a decoded
  // prompt gets no carriage return at the end.
  EXPECT_EQ(std::string("\x1b[") , DecodeEscapes("\\27["));
  EXPECT_EQ("a\\b", DecodeEscapes("a\\\\b"));
}

// The names must match exactly: a trailing space or different case makes the text an ordinary one.
TEST(Script, InternalCommands) {
  EXPECT_TRUE(IsPauseCommand("LE_Pause"));
  EXPECT_TRUE(IsPauseCommand("Orvel_Pause_LE"));
  EXPECT_FALSE(IsPauseCommand("LE_Pause "));
  EXPECT_TRUE(IsSendCommand("LE_Send"));
  EXPECT_FALSE(IsSendCommand("le_send"));
}

TEST(Script, TargetTypeKeys) {
  EXPECT_STREQ("none", TargetTypeKey(0));
  EXPECT_STREQ("ravix11", TargetTypeKey(1));
  EXPECT_STREQ("sarnex40", TargetTypeKey(7));
  EXPECT_STREQ("hexoncli", TargetTypeKey(12));
  // Numbers beyond the known types get the same key as type 7, not "none", which belongs to 0.
  EXPECT_STREQ("sarnex40", TargetTypeKey(13));
  EXPECT_STREQ("sarnex40", TargetTypeKey(0xFFFFFFFF));
}

}  // namespace

TEST(Script, BuiltTextReadsBackTheSame) {
  TLoginScript script;
  script.prompts = {"login:", "Password:", "$", "PIN:"};
  script.responses = {"admin", "secret", "", "1234"};
  script.hidden = {true, false, false, true};
  std::string text = BuildLoginScript(script);
  // Rows 0 and 3 are hidden, hence the header "0,3". The complemented bytes are written out, for
  // example "a" 0x61 as 0x9E and "1" 0x31 as 0xCE, so the check does not lean on the parser. The
  // empty response of "$" keeps its own line; without it "1234" would move up to the wrong prompt.
  EXPECT_EQ("0,3\r\nPrompt:\r\nlogin:\r\nPassword:\r\n$\r\nPIN:\r\nResponse:\r\n" + std::string("\x9e\x9b\x92\x96\x91") +
                "\r\nsecret\r\n\r\n" + std::string("\xce\xcd\xcc\xcb") + "\r\n",
            text);
  TLoginScript back;
  ASSERT_TRUE(ParseLoginScript(text.data(), text.size(), back));
  EXPECT_EQ(script.prompts, back.prompts);
  EXPECT_EQ(script.responses, back.responses);
  EXPECT_EQ(script.hidden, back.hidden);
}

TEST(Script, BuiltTextHasNoHeaderWithoutHiddenRows) {
  TLoginScript script;
  script.prompts = {"login:"};
  script.responses = {"admin"};
  script.hidden = {false};
  EXPECT_EQ("Prompt:\r\nlogin:\r\nResponse:\r\nadmin\r\n", BuildLoginScript(script));
  // An empty script still gets both headings, because the parser refuses a text that lacks either.
  EXPECT_EQ("Prompt:\r\nResponse:\r\n", BuildLoginScript(TLoginScript()));
}
