// The tokenizer's natives on jtokens.dll as the Java runtime calls them, on
// printout models made from the parser's test grammars (bin/ppm).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "jnihost.h"
#include "pxtest_dir.h"

using jnihost::Native;
using jnihost::Vm;

namespace {

const char kTokenizer[] = "se/norvalis/nyxo/form/PrintOutTokenizer";

class Tokenizer : public ::testing::Test {
 protected:
  Tokenizer() {
    jnihost::Class& cls = host.Define(kTokenizer);
    // "I" marks an int field and "Z" a boolean one, as in JNI signatures. A field the natives
    // start to use has to be added here.
    for (const char* field : {"apdiPtr", "parsedPrintoutPtr", "iteratorPtr", "errorType", "row", "column"})
      cls.Field(field, "I");
    cls.Field("alarmParse", "Z").Field("throwException", "Z");
    host.Define("se/norvalis/nyxo/form/AlarmTokenizer");
    self = (jobject)host.New(kTokenizer);
  }
  ~Tokenizer() override { EXPECT_EQ(0, host.OpenChars()) << "every Java string read is released"; }

  // The folder is made once and shared, and the counter gives each call its own file. Binary mode
  // keeps the line ends as the test wrote them. The stream is a temporary that closes at the end
  // of its statement, so the file is complete when the path is returned.
  static std::string File(const std::string& content) {
    static std::string folder = NewTestFolder("jtokens");
    static int serial = 0;
    std::string path = folder + "\\printout" + std::to_string(++serial) + ".txt";
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  bool Parse(const std::string& model, const std::string& printout, bool alarm = false) {
    // Has to be set before the call, since invokeParser reads it to choose where the tree goes.
    Vm::SetInt(self, "alarmParse", alarm);
    return invokeParser(host, self, host.Str(model), host.Str(printout), 0);
  }
  jint Field(const char* name) { return Vm::Int(self, name); }
  // Every value of the parameters named so, through a fresh iterator.
  std::vector<std::string> Values(const char* name) {
    jint it = connect(host, self, Field("apdiPtr"));
    EXPECT_NE(0, Field("iteratorPtr"));
    setSingle(host, self, host.Str(name), Field("iteratorPtr"));
    std::vector<std::string> values;
    while (hasMore(host, self, Field("iteratorPtr"))) values.push_back(Vm::Text(nextToken(host, self, Field("iteratorPtr"))));
    (void)it;
    return values;
  }

  Vm host;
  jobject self;
  // Members are initialised in the order they are declared, so the library must stay above the
  // functions that are looked up in it.
  HMODULE dll = LoadLibraryA("jtokens.dll");
  // The first type is the native's result and the rest are its Java arguments; the environment and
  // the object are passed at each call.
  Native<jstring> getVersion{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_getVersion"};
  Native<jboolean, jstring, jstring, jint> invokeParser{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_invokeParser"};
  Native<jint, jint> connect{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeConnectIterator"};
  Native<jint, jint> connectMulti{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeConnectMultiIterator"};
  Native<jboolean, jint> hasMore{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeHasMoreElements"};
  Native<jstring, jint> nextToken{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeNextToken"};
  Native<jstring, jint> tokenName{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeGetTokenName"};
  Native<jstring, jint> tokenType{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeGetTokenType"};
  Native<jboolean, jint> position{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeGetPosition"};
  Native<void, jstring, jint> setSingle{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeSetSingleParam"};
  Native<void, jint> reset{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeReset"};
  Native<jboolean, jint, jint> done{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeDone"};
  Native<jstring, jint> errorMessage{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeGetErrorMessage"};
  Native<jstring, jint> nextMulti{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeNextMultiToken"};
  Native<void, jobjectArray, jint> setMulti{dll, "Java_se_norvalis_nyxo_form_PrintOutTokenizer_nativeSetMultiParam"};
  Native<jstring, jint> subPrintout{dll, "Java_se_norvalis_nyxo_form_AlarmTokenizer_nativeGetSubPrintOut"};
  Native<jstring, jstring> getHeader{dll, "Java_se_norvalis_nyxo_form_PrintOutScanner_getHeader"};
};

// This path and the printouts beside it are relative, so the tests must run from the folder that
// holds ppm.
const char kModel[] = "ppm/paramlist.ppm";

}  // namespace

TEST_F(Tokenizer, VersionNamesKitVersionDateAndTag) {
  ASSERT_TRUE(dll);
  // The expected tag is longer than the fallback in jtokens.cpp, so this passes only in a build
  // that sets JTOKENS_BUILD_TAG.
  EXPECT_EQ("Orvel 1.1 1998-11-30 tellarc-7.2", Vm::Text(getVersion(host, self)));
}

TEST_F(Tokenizer, WalksTheParametersOfAPrintoutAndStartsAgainAfterReset) {
  ASSERT_TRUE(Parse(kModel, "ppm/paramlist_1.txt"));
  EXPECT_EQ(1, Field("errorType"));
  // One iterator is connected, so the count of 1 less one gives 0.
  EXPECT_EQ(0, connect(host, self, Field("apdiPtr"))) << "the slot of the first iterator";
  jint it = Field("iteratorPtr");
  setSingle(host, self, host.Str("STATE"), it);
  std::vector<std::string> states;
  // Only hasMore steps the iterator. Name, type and value in the body are therefore read from the
  // same token, in whatever order they are asked.
  while (hasMore(host, self, it)) {
    EXPECT_EQ("STATE", Vm::Text(tokenName(host, self, it)));
    EXPECT_EQ("VARIABLE", Vm::Text(tokenType(host, self, it)));
    states.push_back(Vm::Text(nextToken(host, self, it)));
  }
  // Two STATE parameters are found, in the order they stand in the printout; the third hasMore
  // returns false and ends the loop.
  EXPECT_EQ((std::vector<std::string>{"WO", "BL"}), states);
  EXPECT_TRUE(Vm::Bool(self, "throwException"));
  EXPECT_FALSE(hasMore(host, self, it)) << "asking again at the end";
  EXPECT_EQ("", host.PendingClass());

  // The name filter is not set again afterwards, so finding "WO" also shows that a reset keeps it.
  reset(host, self, it);
  EXPECT_FALSE(Vm::Bool(self, "throwException"));
  ASSERT_TRUE(hasMore(host, self, it));
  EXPECT_EQ("WO", Vm::Text(nextToken(host, self, it))) << "the first token again";
  EXPECT_TRUE(done(host, self, Field("apdiPtr"), it));
  // The natives take objects by these numbers, so none may remain once the objects are freed.
  for (const char* field : {"apdiPtr", "iteratorPtr", "parsedPrintoutPtr"}) EXPECT_EQ(0, Field(field)) << field;
}

TEST_F(Tokenizer, TokenTypesPositionsAndTheBlankType) {
  ASSERT_TRUE(Parse(kModel, "ppm/paramlist_1.txt"));
  connect(host, self, Field("apdiPtr"));
  jint it = Field("iteratorPtr");
  struct Case {
    const char* name;
    // Also the number of hasMore calls needed to stand on the token.
    int occurrence;  // 1 the first
    const char* type;
    bool positioned;  // line and column both non-zero
    int row, column;
  } cases[] = {
      {"SNT", 1, "UNSIGNED", true, 4, 11},
      {"MASK", 2, "HEX_4", true, 15, 11},
      {"DEVAOpt", 1, "COMPLEX", false, 6, 0},
      {"snt", 2, "COMPLEX", false, 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same iterator serves all cases, so it must go back to the start before the next name is
    // searched for.
    reset(host, self, it);
    setSingle(host, self, host.Str(c.name), it);
    for (int i = 0; i < c.occurrence; ++i) ASSERT_TRUE(hasMore(host, self, it));
    EXPECT_EQ(c.type, Vm::Text(tokenType(host, self, it)));
    // A value no token can have, so that a row left over from the case before cannot pass for a
    // fresh one.
    Vm::SetInt(self, "row", -1);
    EXPECT_EQ(c.positioned, (bool)position(host, self, it));
    EXPECT_EQ(c.row, Field("row"));
    EXPECT_EQ(c.column, Field("column"));
  }
  // The absent DEV of the second block has no type.
  reset(host, self, it);
  setSingle(host, self, host.Str("DEVAOpt"), it);
  // Two steps reach the second DEVAOpt; the && stops at once if the first is missing.
  ASSERT_TRUE(hasMore(host, self, it) && hasMore(host, self, it));
  EXPECT_EQ(" ", Vm::Text(tokenType(host, self, it)));
  done(host, self, Field("apdiPtr"), it);
}

TEST_F(Tokenizer, ParseErrorsAndAMissingModelKeepTheLastMessage) {
  // Flag 0 returns null before the shared result is looked at, so this holds whatever was parsed
  // earlier in the process.
  EXPECT_EQ(nullptr, errorMessage(host, self, 0));

  EXPECT_FALSE(Parse(kModel, "ppm/paramlist_3.txt"));
  EXPECT_EQ(2, Field("errorType"));
  std::string message = Vm::Text(errorMessage(host, self, 1));
  EXPECT_EQ("Parse error occurred in line 4, character 5.\n", message);
  // A failed parse has still stored two objects, so each one here is followed by done. No iterator
  // was connected, so done would report an incomplete set, and its result is not checked.
  done(host, self, Field("apdiPtr"), Field("iteratorPtr"));

  EXPECT_FALSE(Parse("ppm/no-such-model.ppm", "ppm/paramlist_1.txt"));
  EXPECT_EQ(11, Field("errorType"));
  EXPECT_EQ(message, Vm::Text(errorMessage(host, self, 1))) << "loading a model leaves the result alone";
  // Although 0 comes back, an unconnected iterator is now in iteratorPtr, and the done below frees
  // it.
  EXPECT_EQ(0, connect(host, self, Field("apdiPtr"))) << "no parse tree";
  done(host, self, Field("apdiPtr"), Field("iteratorPtr"));

  EXPECT_FALSE(Parse(kModel, File(""))) << "an empty printout is a parse error in line 0";
  EXPECT_EQ(2, Field("errorType"));
  EXPECT_EQ("Parse error occurred in line 0, character 0.\n", Vm::Text(errorMessage(host, self, 1)));
  done(host, self, Field("apdiPtr"), Field("iteratorPtr"));
  // Together with the empty file above this keeps two failures apart: an empty printout is
  // errorType 2, one that cannot be opened is 4.
  EXPECT_FALSE(Parse(kModel, "ppm/no-such-printout.txt"));
  EXPECT_EQ(4, Field("errorType")) << "a printout that cannot be read";
  done(host, self, Field("apdiPtr"), Field("iteratorPtr"));
}

TEST_F(Tokenizer, DoneFreesOnlyAWholeSetAndClearsTheFields) {
  ASSERT_TRUE(Parse(kModel, "ppm/paramlist_1.txt"));
  jint apdi = Field("apdiPtr");
  connect(host, self, apdi);
  jint it = Field("iteratorPtr");
  // The iterator is missing from the arguments, so the result is false. The objects are freed all
  // the same, the iterator through its field, which the refusal at the end of the test confirms.
  EXPECT_FALSE(done(host, self, apdi, 0));
  for (const char* field : {"apdiPtr", "iteratorPtr", "parsedPrintoutPtr"}) EXPECT_EQ(0, Field(field)) << field;
  // Zeros with cleared fields match nothing in the handle table, so a second done does nothing and
  // throws nothing.
  EXPECT_FALSE(done(host, self, 0, 0));
  EXPECT_EQ("", host.PendingClass());
  // What was freed is no longer taken.
  EXPECT_FALSE(hasMore(host, self, it));
  EXPECT_EQ("java/lang/IllegalArgumentException", host.PendingClass());
}

TEST_F(Tokenizer, ValuesNeverHandedOutAreRefused) {
  ASSERT_TRUE(Parse(kModel, "ppm/paramlist_1.txt"));
  jint apdi = Field("apdiPtr");
  connect(host, self, apdi);
  jint it = Field("iteratorPtr");
  // Each call passes either a real handle of the wrong kind or a number that was not registered.
  // `it + 4` lies close to a real object, which shows that only exact handles are accepted.
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"front end as iterator", [&] { hasMore(host, self, apdi); }},
      {"iterator as front end", [&] { connect(host, self, it); }},
      {"made-up iterator", [&] { nextToken(host, self, 0x1234560); }},
      {"made-up type query", [&] { tokenType(host, self, it + 4); }},
      {"made-up reset", [&] { reset(host, self, 77); }},
      {"made-up filter", [&] { setSingle(host, self, host.Str("SNT"), -8); }},
      {"made-up sub-printout", [&] { subPrintout(host, self, 12345); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    EXPECT_EQ("java/lang/IllegalArgumentException", host.PendingClass());
    // The exception stays pending until cleared, and would otherwise let the next case pass
    // without throwing.
    host.ClearPending();
  }
  // True needs all three objects. The refused connect above returned before replacing anything, so
  // `it` is still the tokenizer's iterator.
  EXPECT_TRUE(done(host, self, apdi, it)) << "the real ones still work";
}

TEST_F(Tokenizer, QueriesOffATokenReportTheBrokenPrecondition) {
  ASSERT_TRUE(Parse(kModel, "ppm/paramlist_1.txt"));
  connect(host, self, Field("apdiPtr"));
  jint it = Field("iteratorPtr");
  EXPECT_EQ(nullptr, nextToken(host, self, it)) << "just connected: reset, on no token";
  EXPECT_EQ("java/lang/IllegalStateException", host.PendingClass());
  std::string message = host.PendingMessage();
  EXPECT_NE(std::string::npos, message.find("jtokens.cpp line ")) << message;
  // The condition appears as REQUIRE quotes it from the source, blanks included.
  EXPECT_NE(std::string::npos, message.find(": Failed precondition '!iterator->isReset ( )'")) << message;
  host.ClearPending();
  // No name was set, so this runs through the parameters to the end, where isReset no longer fails
  // and isDone does.
  while (hasMore(host, self, it)) {
  }
  EXPECT_EQ(nullptr, tokenName(host, self, it)) << "done";
  EXPECT_NE(std::string::npos, host.PendingMessage().find("isDone")) << host.PendingMessage();
  host.ClearPending();
  done(host, self, Field("apdiPtr"), it);

  EXPECT_FALSE(Parse("ppm/no-such-model.ppm", "ppm/paramlist_1.txt"));
  // The failed load leaves a front end without a tree. The single iterator returns 0 quietly in
  // that state, but this one throws.
  EXPECT_EQ(0, connectMulti(host, self, Field("apdiPtr")));
  EXPECT_NE(std::string::npos, host.PendingMessage().find("Failed precondition 'frontEnd->hasParseTree ( )'"))
      << host.PendingMessage();
  host.ClearPending();
  done(host, self, Field("apdiPtr"), Field("iteratorPtr"));
}

TEST_F(Tokenizer, UnusedMethodsThrowNoSuchMethodError) {
  nextMulti(host, self, 0);
  EXPECT_EQ("java/lang/NoSuchMethodError", host.PendingClass());
  EXPECT_EQ("Not used method called in jtokens.dll", host.PendingMessage());
  host.ClearPending();
  // The arguments do not matter: both natives throw before using them.
  setMulti(host, self, host.Array({"SNT", "DEV"}), 0);
  EXPECT_EQ("java/lang/NoSuchMethodError", host.PendingClass());
}

TEST_F(Tokenizer, AlarmModeParsesIntoItsOwnPrintoutAndRebuildsSubPrintouts) {
  ASSERT_TRUE(Parse(kModel, "ppm/paramlist_1.txt", true)) << Vm::Text(errorMessage(host, self, 1));
  connect(host, self, Field("apdiPtr"));
  jint it = Field("iteratorPtr");
  setSingle(host, self, host.Str("block"), it);
  // Two steps reach the second block, whose SNT is 13.
  ASSERT_TRUE(hasMore(host, self, it) && hasMore(host, self, it));
  std::string text = Vm::Text(subPrintout(host, self, it));
  // The comparison starts at SNT, leaving out whatever precedes it. The padding before each '='
  // shows that the text is rebuilt by column and not just joined.
  EXPECT_EQ("SNT      = 13\nEQUIP    = 1-2-4\nSTATE    = BL\nNAME     = COIN BOX\nMASK     = H'0F0F\n",
            text.substr(text.find("SNT")))
      << "tokens at their lines and columns, ending with a line feed";
  EXPECT_EQ(nullptr, subPrintout(host, self, 0));
  EXPECT_EQ("", host.PendingClass());
  EXPECT_TRUE(done(host, self, Field("apdiPtr"), it));

  // A double quote turns into '$' before the parse, which this model's
  // scanner refuses where the quote stood.
  EXPECT_FALSE(Parse(kModel, File("SUBSCRIBER DATA\n\nSNT      = 12\nEQUIP    = 1-2-3\nSTATE    = WO\n"
                                  "NAME     = \"QUOTED\"\nMASK     = H'00FF\nEND\n"),
                     true));
  EXPECT_EQ(3, Field("errorType"));
  EXPECT_EQ("Scan error occurred in line 6, character 11.\n", Vm::Text(errorMessage(host, self, 1)));
  done(host, self, Field("apdiPtr"), Field("iteratorPtr"));
}

TEST_F(Tokenizer, HeaderIsTheFirstLineAfterPageHeadersAndBlanks) {
  // The page and alarm header lines and lines of blanks or control characters are passed over, and
  // the header loses the blanks around it. A file with no header gives an empty string, whereas
  // the null name after the loop gives null.
  struct Case {
    const char* what;
    std::string content;
    const char* header;
  } cases[] = {
      {"page header and blanks", "XCH1 AD-100 TIME 981130 1200  PAGE    1\n\n \t\r\n\a\n   SUBSCRIBER DATA  \t\nSNT = 1\n",
       "SUBSCRIBER DATA"},
      {"alarm header", "    *** ALARM 123 A2/APT \"X\" 981130 1200\n  FAULT LIST\n", "FAULT LIST"},
      {"only blanks", "\n   \n\t\n", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.header, Vm::Text(getHeader(host, self, host.Str(File(c.content)))));
  }
  EXPECT_EQ(nullptr, getHeader(host, self, nullptr));
}
