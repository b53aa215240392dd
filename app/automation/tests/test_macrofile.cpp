// Macro files: the compiler's errors with their lines, the files it
// writes, the loader's refusals, the decoding of damaged code, the macro
// parameters and the completion of the command text.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "apptest.h"
#include "macrofile.h"

namespace {

// Splits at each "\n" and keeps empty lines, so an index plus one is the line number that the
// compiler reports. An empty text gives one empty line, and a final "\n" gives an empty line after
// it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// One call of the compiler's writer, kept so that a test can look at the path, title, version and
// code without touching the disk.
struct TWritten {
  std::string path, title;
  int version = 0;
  std::vector<unsigned char> code;
};

// Compiles into memory: the macros handed to the writer.
TMacroCompileResult Compile(const std::string& text, std::vector<TWritten>* out = nullptr, int writes = 1) {
  // Names without a folder are completed with C:\macros. The value of writes is what the writer
  // reports back: 1 for a written file, 0 for a failure.
  return CompileMacros(Lines(text), "C:\\macros",
                       [&](const std::string& path, const std::string& title, int version,
                           const std::vector<unsigned char>& code) {
                         // Recorded before the result is returned, so a write that is told to fail
                         // is counted as well.
                         if (out) out->push_back({path, title, version, code});
                         return writes;
                       });
}

// Takes int values so that character literals and numbers above 127 can stand in one list.
std::vector<unsigned char> Bytes(std::initializer_list<int> values) {
  std::vector<unsigned char> bytes;
  for (int v : values) bytes.push_back((unsigned char)v);
  return bytes;
}

std::string WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  return path;
}

// A macro file's bytes: header fields as given, then title and code.
std::string MacroBytes(const char* head6, int version, int codeSize, const std::string& title,
                       const std::string& code) {
  // The header takes 18 bytes: 6 of head6, 6 more for the rest of the name and its zero, version
  // and code size with the low byte first, the title's length and a zero. Version 1296 is 0x0510
  // and becomes 0x10, 0x05. The code size is given by the caller, not measured, so a test can make
  // it wrong.
  std::string bytes(head6, 6);
  bytes += std::string("llarc\0", 6);
  bytes += (char)(version & 0xFF);
  bytes += (char)(version >> 8);
  bytes += (char)(codeSize & 0xFF);
  bytes += (char)(codeSize >> 8);
  bytes += (char)title.size();
  bytes += '\0';
  return bytes + title + code;
}

// Has no ending zero, so it may only be used with its length of 6, as MacroBytes does. The name's
// remaining letters are added there.
const char Head[] = {'M', 'A', 'C', 3, 'T', 'e'};

TEST(MacroCompiler, ErrorsCarryTheirCodeAndLine) {
  // Lines count from 1, and blank and comment lines count too. A missing END is reported on the
  // last line of the text, or on the line whose command cannot stand inside a macro, such as a
  // second MACRO.
  struct Case {
    const char* source;
    int error, line;
  } cases[] = {
      {"MACRO(\"t\",\"a\")\nSend(\"x\");", 13, 2},  // no END; at the end of the text
      {"MACRO(\"t\",\"a\")\nSend(\"x\");\n\n! note", 13, 4},
      {"MACRO(\"t\",\"a\")\nMiscOptions();\nEND;", 13, 2},
      {"MACRO(\"t\",\"a\")\nMACRO(\"u\",\"b\")", 13, 2},
      {"MACRO(\"t\",\"a\")\nViewOptions();\nEND;", 11, 2},
      {"MACRO(\"t\",\"a\")\nSetBook(1);\nEND;", 11, 2},
      {"MACRO(\"t\",\"a\")\nSend(\"x\")\nEND;", 8, 2},
      {"MACRO(\"t\",\"a\")\nSend(\"x\"\nEND;", 3, 2},
      {"MACRO(\"t\",\"a\")\nSend(x);\nEND;", 4, 2},
      {"MACRO(\"t\",\"a\")\nSend(\"x);\nEND;", 4, 2},
      {"MACRO(\"t\",\"a\")\nSend(\"\");\nEND;", 6, 2},
      {"MACRO(\"t\",\"a\")\nOpenChannel(1 \"x.chn\");\nEND;", 7, 2},
      {"MACRO(\"t\",\"a\")\nWait(x);\nEND;", 10, 2},
      {"MACRO(\"t\",\"a\")\nWait(40000);\nEND;", 10, 2},
      {"MACRO(\"t\",\"a\")\n@GOTO X\nEND;", 12, 2},
      {"MACRO(\"t\",\"a\")\nfoo();\nEND;", 1, 2},
      {"MACRO(\"t\",\"a\")\nsend(\"x\");\nEND;", 1, 2},
      {"MACRO(\"t\",\"a\")\nSend(\"x\"); more\nEND;", 1, 2},
      {"MACRO(\"t\",\"a\")\nSend(\"x\");\nEND; more", 1, 3},
      {"Send(\"x\");", 14, 1},
      {"\n\nMACRO \"t\",\"a\")", 2, 3},
      {"MACRO(t,\"a\")", 4, 1},
      {"MACRO(\"t\" \"a\")", 7, 1},
      {"MACRO(\"t\",\"a\"", 3, 1},
      {"MACRO(\"t\",\"a\") x", 5, 1},
      {"MACRO(\"123456789012345678901234567890123\",\"a\")", 4, 1},
  };
  for (const Case& c : cases) {
    TMacroCompileResult result = Compile(c.source);
    EXPECT_EQ(c.error, result.error) << c.source;
    EXPECT_EQ(c.line, result.line) << c.source;
    // Each code in the table must have a text to show; 15, below, is a number without one.
    EXPECT_NE(nullptr, MacroCompileErrorText(c.error));
  }
  EXPECT_STREQ("Error: macro terminator 'END;' expected", MacroCompileErrorText(13));
  EXPECT_STREQ("Syntax error", MacroCompileErrorText(1));
  EXPECT_EQ(nullptr, MacroCompileErrorText(15));
}

TEST(MacroCompiler, AcceptsBlanksCommentsAndOptionalArguments) {
  std::vector<TWritten> out;
  TMacroCompileResult result = Compile(
      "! a comment\n"
      "  macro ( \"Night\" , \"night\" ) ;\n"
      "\tSend (\"DISP;\") ; ! comment\n"
      "SendLine(\"A\");\n"
      "SendLine(\"B\", 30);\n"
      "OpenFile();\n"
      "Text(\"^[x^@^^\"\"\");\n"
      "END;\n"
      "MACRO(\"Two\",\"D:\\other\\two.qvm\")\n"
      "END;",
      &out);
  ASSERT_EQ(0, result.error) << result.line;
  ASSERT_EQ(2u, out.size());
  // The name "night" got both the folder and the ending .qvm.
  EXPECT_EQ("C:\\macros\\night.qvm", out[0].path);
  EXPECT_EQ("Night", out[0].title);
  EXPECT_EQ(MacroVersionPlain, out[0].version);
  EXPECT_EQ("D:\\other\\two.qvm", out[1].path) << "a name with a folder stays; .qvm is not doubled";
  // A macro without commands is still written: its code is only the two zero bytes that end each
  // macro.
  EXPECT_EQ(Bytes({0, 0}), out[1].code);
  // Send, SendLine without its timeout (-1), with it, OpenFile with an
  // empty name, and the carets' control codes.
  std::vector<unsigned char> expected = Bytes({0x00, 0x11, 'D', 'I', 'S', 'P', ';', 0,    0x10, 0x11, 'A', 0,
                                               0xFF, 0xFF, 0x10, 0x11, 'B', 0,   30,  0,    0x48, 0x10, 0,
                                               0x3D, 0x10, 27,   'x',  1,   '^', '"', 0,    0,    0});
  // A command is a 16-bit code with the low byte first, then its arguments: texts end with a zero,
  // and numbers take two bytes. The missing timeout is -1, stored as 0xFF, 0xFF, and 30 is stored
  // as 30, 0. "^@" becomes 1, since a 0 would end the text early.
  EXPECT_EQ(expected, out[0].code);
}

TEST(MacroCompiler, TimeAndDateRaiseTheVersion) {
  for (const char* command : {"Time();", "Date();"}) {
    std::vector<TWritten> out;
    // BeginLine alone would stay at the plain version, so the raise comes from the one clock
    // command after it.
    ASSERT_EQ(0, Compile(std::string("MACRO(\"c\",\"c\")\nBeginLine();\n") + command + "\nEND;", &out).error);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(MacroVersionClock, out[0].version) << command;
  }
}

TEST(MacroCompiler, EmptyTextsAndAHeaderAloneWriteNothing) {
  // A header followed only by blanks or comments is no error. Once a command has followed, the
  // missing END is error 13, as the error table shows.
  for (const char* source : {"", "\n  \n! only a comment", "MACRO(\"t\",\"a\")", "MACRO(\"t\",\"a\")\n\n! c"}) {
    std::vector<TWritten> out;
    TMacroCompileResult result = Compile(source, &out);
    EXPECT_EQ(0, result.error) << source;
    EXPECT_TRUE(out.empty()) << source;
  }
}

TEST(MacroCompiler, ATooBigMacroStops) {
  std::string source = "MACRO(\"big\",\"big\")\n";
  // Each line gives 2 bytes of code, 20 digits and a zero. 200 lines would make 4600 bytes, well
  // past the limit.
  for (int i = 0; i < 200; ++i) source += "Text(\"01234567890123456789\");\n";
  TMacroCompileResult result = Compile(source + "END;");
  EXPECT_EQ(9, result.error);
  // 23 code bytes a line: after 174 lines the code is beyond 3996 bytes.
  EXPECT_EQ(1 + 174 + 1, result.line);
}

TEST(MacroCompiler, AFailedWriteStopsWithoutABox) {
  std::vector<TWritten> out;
  TMacroCompileResult result = Compile("MACRO(\"a\",\"a\")\nEND;\nMACRO(\"b\",\"b\")\nEND;", &out, 0);
  // -1 stands apart from the positive codes, which have an error text to show.
  EXPECT_EQ(-1, result.error);
  EXPECT_EQ(1u, out.size()) << "the first failure stops";
}

TEST(MacroFiles, WrittenFilesLoadBack) {
  std::string folder = NewTestFolder("macrofile");
  std::string path = folder + "\\clock.qvm";
  // One command without arguments, 0x106C, and the two zero bytes of the end.
  std::vector<unsigned char> code = Bytes({0x6C, 0x10, 0, 0});
  ASSERT_EQ(1, WriteMacroFile(path, "Clock", MacroVersionClock, code));
  std::string bytes = ReadFileBytes(path);
  // 18 bytes of header, 5 of title and 4 of code, with nothing between or after them.
  ASSERT_EQ(18u + 5 + 4, bytes.size());
  EXPECT_EQ(std::string("MAC\3Tellarc\0", 12), bytes.substr(0, 12));
  // The low byte comes first: 0x90, 0x05 is 0x0590, or 1424, the version of a macro that uses the
  // clock.
  EXPECT_EQ(0x90, (unsigned char)bytes[12]);
  EXPECT_EQ(0x05, (unsigned char)bytes[13]);
  EXPECT_EQ(4, bytes[14]);
  EXPECT_EQ(5, bytes[16]);
  EXPECT_EQ("Clock", bytes.substr(18, 5));
  TLoadedMacro macro;
  ASSERT_EQ(MacroLoadOk, LoadMacroFile(path.c_str(), macro));
  EXPECT_EQ("Clock", macro.title);
  EXPECT_EQ(code, macro.code);
  EXPECT_EQ("Clock", ReadMacroTitle(path.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + ".new").c_str())) << "no file left beside it";
}

TEST(MacroFiles, TheLoaderRefusesWrongHeadersAndShortFiles) {
  std::string folder = NewTestFolder("macroload");
  // The length must be given, because a plain "\0\0" would make an empty string.
  const std::string code("\0\0", 2);
  // Most cases change one thing in a good file. "codepast" announces 40 bytes of code where 2
  // follow, and "titlepast" is cut to 19 bytes although header and title need 20. Versions 912 and
  // 1296 load, while 900 is too old and 1500 too new.
  struct Case {
    const char* name;
    std::string bytes;
    int result;
  } cases[] = {
      {"plain", MacroBytes(Head, 1296, 2, "T", code), MacroLoadOk},
      {"oldest", MacroBytes(Head, 912, 2, "T", code), MacroLoadOk},
      {"v900", MacroBytes(Head, 900, 2, "T", code), MacroLoadOldVersion},
      {"v1500", MacroBytes(Head, 1500, 2, "T", code), MacroLoadNewVersion},
      {"product", MacroBytes("MAC\3Qu", 1296, 2, "T", code), MacroLoadFailed},
      {"kind", MacroBytes("MAC\4Te", 1296, 2, "T", code), MacroLoadFailed},
      {"codepast", MacroBytes(Head, 1296, 40, "T", code), MacroLoadFailed},
      {"titlepast", MacroBytes(Head, 1296, 0, "TT", "").substr(0, 19), MacroLoadFailed},
      {"short", std::string("MAC\3Tel", 7), MacroLoadFailed},
  };
  for (const Case& c : cases) {
    // The case's name becomes the file's name, and product.qvm is read again below, so renaming
    // that case would break the last check.
    std::string path = WriteFile(folder + "\\" + c.name + ".qvm", c.bytes);
    TLoadedMacro macro;
    EXPECT_EQ(c.result, LoadMacroFile(path.c_str(), macro)) << c.name;
    // A refused file must leave no code behind that a caller could run by mistake.
    if (c.result != MacroLoadOk) EXPECT_TRUE(macro.code.empty()) << c.name;
  }
  TLoadedMacro none;
  EXPECT_EQ(MacroLoadFailed, LoadMacroFile((folder + "\\none.qvm").c_str(), none));
  // A title that cannot be read gives the word "Macro", whether the file is missing or its header
  // is wrong.
  EXPECT_EQ("Macro", ReadMacroTitle((folder + "\\none.qvm").c_str()));
  EXPECT_EQ("Macro", ReadMacroTitle((folder + "\\product.qvm").c_str()));
}

TEST(MacroCode, DamagedCodeIsNeverReadPastItsEnd) {
  // A step is good only if its code is known and all its arguments lie inside the bytes. 0x1109
  // needs a two-byte number and finds one byte; 0x1110 needs a number after its text and finds
  // none. Even empty code is bad, since the end must be marked by its two zeros.
  struct Case {
    const char* name;
    std::vector<unsigned char> code;
    int result;
  } cases[] = {
      {"end", Bytes({0, 0}), MacroStepEnd},
      {"send", Bytes({0x00, 0x11, 'x', 0, 0, 0}), MacroStepOk},
      {"string without its zero", Bytes({0x00, 0x11, 'x', 'y'}), MacroStepBad},
      {"number past the end", Bytes({0x09, 0x11, 5}), MacroStepBad},
      {"second argument past the end", Bytes({0x10, 0x11, 'A', 0}), MacroStepBad},
      {"unknown code", Bytes({0x34, 0x12, 0, 0}), MacroStepBad},
      {"half a word", Bytes({0x00}), MacroStepBad},
      {"nothing", Bytes({}), MacroStepBad},
  };
  for (const Case& c : cases) {
    TMacroStep step;
    EXPECT_EQ(c.result, DecodeMacroStep(c.code, 0, step)) << c.name;
  }
  TMacroStep step;
  std::vector<unsigned char> code = Bytes({0x16, 0x11, 3, 0, 'a', '.', 'c', 'h', 'n', 0, 0, 0});
  ASSERT_EQ(MacroStepOk, DecodeMacroStep(code, 0, step));
  // 0x16, 0x11 is 0x1116, or 4374.
  EXPECT_EQ(4374, step.code);
  EXPECT_EQ(3, step.numbers[0]);
  EXPECT_EQ("a.chn", step.texts[0]);
  // 2 bytes of code, 2 of number and 6 of text with its zero make 10, where the end mark starts.
  // Decoding goes on from there.
  EXPECT_EQ(10u, step.next);
  EXPECT_EQ(MacroStepEnd, DecodeMacroStep(code, step.next, step));
}

TEST(MacroCommandText, ParametersAreSplitAtEveryBlank) {
  // Parameters count from 1, so 0 finds nothing. Two blanks in a row enclose an empty parameter
  // that counts as found, but a blank at the very end does not start another one.
  struct Case {
    const char* params;
    int n;
    bool found;
    const char* value;
  } cases[] = {
      {"a b", 1, true, "a"}, {"a b", 2, true, "b"},   {"a b", 3, false, ""}, {"a  b", 2, true, ""},
      {"a  b", 3, true, "b"}, {"", 1, false, ""},     {"a ", 2, false, ""},  {"a", 0, false, ""},
      {"1 2 3 4 5 6 7 8 9 10", 10, true, "10"},
  };
  for (const Case& c : cases) {
    std::string value = "?";
    EXPECT_EQ(c.found, MacroParameter(c.params, c.n, value)) << c.params << " " << c.n;
    // The value is compared only when a parameter was found; what it holds otherwise is not laid
    // down here.
    if (c.found) EXPECT_EQ(c.value, value) << c.params << " " << c.n;
  }
}

TEST(MacroCommandText, NamesAreCompletedAndParametersKept) {
  struct Case {
    const char* text;
    const char* folder;
    bool ok;
    const char* completed;
    const char* file;
    const char* params;
  } cases[] = {
      {"night.qvm A B", "C:\\macros", true, "C:\\macros\\night.qvm A B", "C:\\macros\\night.qvm", "A B"},
      {"sub\\x.qvm", "C:\\macros\\", true, "C:\\macros\\sub\\x.qvm", "C:\\macros\\sub\\x.qvm", ""},
      {"D:\\m\\x.qvmP", "C:\\macros", true, "D:\\m\\x.qvmP", "D:\\m\\x.qvm", "P"},
      {"x.qvm", "C:\\my macros", true, "\"C:\\my macros\\x.qvm\"", "C:\\my macros\\x.qvm", ""},
      {"\"C:\\a b\\x.qvm\" 1 2", "C:\\macros", true, "\"C:\\a b\\x.qvm\" 1 2", "C:\\a b\\x.qvm", "1 2"},
      {"noext", "C:\\macros", true, "C:\\macros\\noext", "C:\\macros\\noext", ""},
  };
  // The completed text goes straight into the split, so both must agree on quotes: a path with a
  // blank is put in quotes by the first and freed of them by the second. The file name ends at
  // .qvm even without a blank, so "x.qvmP" has the parameter P. A name without .qvm does not get
  // one.
  for (const Case& c : cases) {
    std::string out, file, params;
    ASSERT_EQ(c.ok, CompleteMacroName(c.text, c.folder, out)) << c.text;
    EXPECT_EQ(c.completed, out) << c.text;
    SplitMacroCommand(out, file, params);
    EXPECT_EQ(c.file, file) << c.text;
    EXPECT_EQ(c.params, params) << c.text;
  }
  std::string out = "kept";
  // 251 + 4 characters of name and the 5 of "C:\m\" make exactly 260, the first length that is
  // refused.
  std::string longName = std::string(251, 'n') + ".qvm";
  EXPECT_FALSE(CompleteMacroName(longName.c_str(), "C:\\m", out)) << "260 characters or more";
  // A refusal leaves the caller's text as it was.
  EXPECT_EQ("kept", out);
  std::string params = std::string("x.qvm ") + std::string(3000, 'p');
  std::string file, rest;
  SplitMacroCommand(params, file, rest);
  // 3000 characters of parameters are cut to the limit and not refused.
  EXPECT_EQ((size_t)MacroParamsMax, rest.size());
}

}  // namespace
