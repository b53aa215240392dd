// The grammar-file reader. A syntax error leaves the reading at once from
// any depth; every node built or taken so far is deleted and the build
// answers 4.
#include "cmb_builder.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <new>

#include "m3lVisitor.h"

namespace {

// Reads a PCM text line by line into the tree of a command. Node lines come in postfix order: a
// leaf is pushed on a stack, a composite line takes its children off it, and the closing
// command_expression line takes the remaining expression as root. An optional help block comes
// first and is matched to the parameters once the tree stands. Off the stack, a node is kept in
// held or pendingRoot until it has an owner, so that discard can delete it after fail throws.
CMB_builder* g_builder = nullptr;

// Limits in characters, the closing zero not counted. kAlphaWritten is kName plus the four
// characters of Q_ and _Q.
enum {
  kFirstLine = 6,
  kNodeLine = 198,
  kDescriptionLine = 201,
  kCommandName = 10,
  kLiteralWritten = 48,
  kAlphaWritten = 34,
  kName = 30,
  kHelpGrowth = 700,
  kHelpSlack = 101,
};

// strtok over one line, without its hidden state.
class TWords {
 public:
  explicit TWords(char* line) : rest(line) {}
  // Words are cut in place and point into the caller's line. The delimiters may change between
  // calls: on "pop:3 &&", next(":") gives "pop" and next(" \n") then gives "3". After the last
  // word the answer stays null.
  char* next(const char* delimiters) {
    if (!rest) return nullptr;
    rest += strspn(rest, delimiters);
    if (!*rest) {
      rest = nullptr;
      return nullptr;
    }
    char* word = rest;
    rest += strcspn(rest, delimiters);
    if (*rest) *rest++ = 0;
    else rest = nullptr;
    return word;
  }

 private:
  char* rest;
};

// A decimal integer: an optional sign and the leading digits; 0 without.
int Number(const char* word) {
  // Where long is wider than int, the two tests bring the value within plus or minus 2147483647.
  // "12x" gives 12.
  long value = strtol(word, nullptr, 10);
  if (value > 0x7FFFFFFFL) return 0x7FFFFFFF;
  if (value < -0x7FFFFFFFL) return -0x7FFFFFFF;
  return (int)value;
}

bool StartsWith(const char* text, const char* part) { return strncmp(text, part, strlen(part)) == 0; }
bool EndsWith(const char* text, const char* part) {
  size_t n = strlen(text), m = strlen(part);
  return n >= m && strcmp(text + n - m, part) == 0;
}

std::string DecodeLiteral(const char* name) {
  size_t length = strlen(name);
  // N_123_N becomes 123. Asking for five characters keeps the two marks from overlapping and
  // leaves at least the digit between them.
  if (length >= 5 && StartsWith(name, "N_") && name[2] >= '0' && name[2] <= '9' && EndsWith(name, "_N"))
    return std::string(name + 2, length - 4);
  // A_X_A_Y becomes X&Y: the leading A_ is dropped and the inner _A_ turns into an ampersand.
  // Without an inner _A_ the name stays as written.
  if (StartsWith(name, "A_") && strstr(name + 2, "_A_")) {
    std::string out;
    for (const char* p = name + 2; *p;) {
      if (StartsWith(p, "_A_")) {
        out += '&';
        p += 3;
      } else {
        out += *p++;
      }
    }
    return out;
  }
  return name;
}

}  // namespace

// The lines of a file: reads of at most a given number of characters, the
// line end among them, as the runtime's line reads do in text mode.
struct CMB_builder::TLines {
  // Borrowed and not necessarily zero-ended; its owner must keep it alive while lines are read.
  const char* text;
  size_t size;
  size_t at;

  // False at the end of the text; else the piece, zero-ended, in out.
  bool get(char* out, size_t most) {
    // The caller's out needs room for most + 1 characters. A line longer than most comes in
    // pieces, the rest with the next call.
    if (at >= size) return false;
    size_t n = 0;
    while (n < most && at < size) {
      char c = text[at++];
      // The file is opened in binary, so CR LF becomes a lone line end here; the dropped CR does
      // not count towards most.
      if (c == '\r' && at < size && text[at] == '\n') continue;
      out[n++] = c;
      if (c == '\n') break;
    }
    out[n] = 0;
    return true;
  }
};

CMB_builder* CMB_builder::instance() {
  if (!g_builder) g_builder = new CMB_builder();
  return g_builder;
}

void CMB_builder::destroyInstance() {
  delete g_builder;
  // Cleared so that exists answers false and the next instance call makes a new builder.
  g_builder = nullptr;
}

bool CMB_builder::exists() { return g_builder != nullptr; }

CMB_builder::CMB_builder()
    : count(0),
      pendingRoot(nullptr),
      help(new char[kHelpGrowth]),
      helpCapacity(kHelpGrowth),
      errorNumber(0),
      closeFailed(0),
      sink(nullptr) {
  held[0] = held[1] = nullptr;
}

CMB_builder::~CMB_builder() { delete[] help; }

// The whole file is read into memory and closed before parsing, so no file is open when a syntax
// error is thrown.
int CMB_builder::build(const char* pathName, command_expression& command) {
  closeFailed = 0;
  errorNumber = 0;
  FILE* file = fopen(pathName, "rb");
  if (!file) {
    errorNumber = errno;
    // A folder on the path that is a file: the runtime under some systems
    // answers "not found" for it.
    if (errorNumber == ENOENT) {
      // Tries the folders from the longest prefix to the shortest; the first that exists decides.
      // For a/b/c.pcm with a plain file named a, the test of a/b fails, a turns out to be no
      // folder, and errorNumber becomes ENOTDIR. The answer is fileNotFound either way.
      std::string prefix = pathName;
      for (size_t cut = prefix.find_last_of("\\/"); cut != std::string::npos && cut > 0;
           cut = prefix.find_last_of("\\/", cut - 1)) {
        struct stat info;
        if (stat(prefix.substr(0, cut).c_str(), &info) == 0) {
          if (!(info.st_mode & S_IFDIR)) errorNumber = ENOTDIR;
          break;
        }
      }
    }
    return (errorNumber == ENOENT || errorNumber == ENOTDIR) ? fileNotFound : openFailed;
  }
  std::string bytes;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  if (fclose(file) != 0) {
    // The bytes are already in memory, so a failed close is recorded and parsing goes on.
    closeFailed = 1;
    errorNumber = errno;
    fprintf(stderr, "CM Builder: could not close %s\n", pathName);
  }
  TLines lines = {bytes.data(), bytes.size(), 0};
  int result;
  try {
    result = read(lines, command);
  } catch (const TAbort&) {
    discard(command);
    result = syntaxError;
  }
  return result;
}

int CMB_builder::buildFromText(const char* text, size_t size, command_expression& command) {
  closeFailed = 0;
  errorNumber = 0;
  TLines lines = {text, size, 0};
  try {
    return read(lines, command);
  } catch (const TAbort&) {
    discard(command);
    return syntaxError;
  }
}

// A node is in one place at a time, on the stack, in held or in pendingRoot, so it is not deleted
// twice. Name, description and version already put into the command are left there.
void CMB_builder::discard(command_expression& command) {
  while (count > 0) delete stack[--count];
  for (parseTreeNode*& node : held) {
    delete node;
    node = nullptr;
  }
  // The command must lose its root before the tree is deleted, or it would keep a pointer to freed
  // nodes.
  if (command.root == pendingRoot) command.root = nullptr;
  delete pendingRoot;
  pendingRoot = nullptr;
}

// Does not return: TAbort unwinds to build or buildFromText. Callers rely on this and use the
// tested value without a further check.
void CMB_builder::fail(const std::string& message) {
  lastMessage = message + "!";
  fprintf(stderr, "CM Builder: PCM file syntax error:\n%s\n", lastMessage.c_str());
  fflush(stderr);
  if (sink) sink->builderMessage(lastMessage.c_str());
  throw TAbort();
}

void CMB_builder::push(parseTreeNode* node) {
  // With a full stack the node is still in held, so discard deletes it. held is emptied after the
  // stack has the node, so a node line starts with held empty.
  if (count == kStackSize) fail("more than 1000 nodes pending");
  stack[count++] = node;
  held[0] = held[1] = nullptr;
}

bool CMB_builder::topIs(bool wantExpression) const {
  // pop makes no check of its own, so a topIs test that refuses an empty stack must come before
  // it.
  if (count == 0) return false;
  parseTreeNode* top = stack[count - 1];
  return wantExpression ? top->asExpression() != nullptr : top->asParamArg() != nullptr;
}

parseTreeNode* CMB_builder::pop() { return stack[--count]; }
param_arg* CMB_builder::popArg() { return pop()->asParamArg(); }
expression* CMB_builder::popExp() { return pop()->asExpression(); }

// The new node owns what the line took; until it is pushed it is the one
// thing to delete on a failure.
template <class T>
T* CMB_builder::made(T* node) {
  // On null the children taken from the stack are still in held, where discard finds them.
  if (!node) fail("out of memory");
  held[0] = node;
  held[1] = nullptr;
  return node;
}

int CMB_builder::read(TLines& lines, command_expression& command) {
  char line[kHelpSlack + kDescriptionLine + 1];
  if (!lines.get(line, kFirstLine) || strcmp(line, "#@PCM\n") != 0) fail("this is not a PCM file");
  if (!lines.get(line, kNodeLine)) fail("expected more tokens");
  if (strcmp(line, "#@HELP\n") == 0) {
    if (!lines.get(line, kNodeLine)) fail("expected more tokens");
    // One round takes one entry: a line with the parameter name, the text lines, and #@END.
    while (strcmp(line, "#@HEND\n") != 0) {
      TWords words(line);
      const char* word = words.next(" \n");
      if (!word) fail("expected a parameter name");
      std::string name = word;
      size_t length = 0;
      for (;;) {
        // Keeps at least 101 characters free, so that the #@END line fits in one read. At length
        // 600 of 700 only 100 are free, and the buffer grows to 1400.
        if (helpCapacity - length < kHelpSlack) {
          char* grown = new char[helpCapacity + kHelpGrowth];
          // The closing zero need not be copied, since the next get writes at help + length.
          memcpy(grown, help, length);
          delete[] help;
          help = grown;
          helpCapacity += kHelpGrowth;
        }
        if (!lines.get(help + length, helpCapacity - length - 1)) fail("expected more tokens");
        if (strcmp(help + length, "#@END\n") == 0) break;
        length += strlen(help + length);
      }
      // Drops the last line end and keeps the inner ones; the zero below then cuts off the #@END
      // line read behind the text. An entry without text lines gives an empty string.
      if (length > 0 && help[length - 1] == '\n') --length;
      help[length] = 0;
      command.addHelp(name.c_str(), help);
      if (!lines.get(line, kNodeLine)) fail("expected more tokens");
    }
    if (!lines.get(line, kNodeLine)) fail("expected more tokens");
  }
  bool commandDone = false;
  for (;;) {
    // At this point line holds a node line not yet parsed. The command_expression branch reads its
    // description line itself, so the get below sees what follows that; even a blank line there
    // fails.
    commandDone = nodeLine(line, lines, command);
    if (!lines.get(line, kNodeLine)) break;
    if (commandDone) fail("no more tokens expected after the COD name");
  }
  if (!commandDone) fail("expected more tokens");
  // Needs the whole tree and the help entries, so it runs last. pendingRoot is still set, so a
  // parameter without help text gets the tree deleted.
  CMI_CompleteSettings settings(command.helpTexts, command.helpNames, command.helpCount);
  settings.visit(command);
  if (!settings.isValid()) fail("Could not find help texts for all parameters");
  // From here on discard no longer touches the tree; it stays with the command.
  pendingRoot = nullptr;
  return built;
}

// Cuts line into words in place and pushes the finished node. The answer is true for
// command_expression alone, which pushes nothing.
bool CMB_builder::nodeLine(char* line, TLines& lines, command_expression& command) {
  TWords words(line);
  const char* kind = words.next(" \n");
  if (!kind) fail("expected more tokens");
  std::string k = kind;

  // The words after the node's own: "pop", N, and the optional word.
  auto popWord = [&](const char* missing, const std::string& notPop) {
    // The word runs up to the colon, leading blanks included, so exactly one blank must stand
    // before pop; with two the word is " pop" and is refused.
    const char* word = words.next(":");
    if (!word) fail(missing);
    if (strcmp(word, "pop") != 0) fail(notPop + word);
  };
  auto countWord = [&](const char* missing) {
    const char* word = words.next(" \n");
    if (!word) fail(missing);
    return Number(word);
  };
  auto optionalWord = [&]() {
    const char* word = words.next(" \n");
    if (word && strcmp(word, "optional") != 0) fail(std::string("expected optional, not ") + word);
    return word != nullptr;
  };
  auto andAndAndListOptional = [&](int& andAnd, unsigned char& listOptional) {
    // The order is fixed, && before listOptional, and either may be absent.
    const char* word = words.next(" \n");
    andAnd = 0;
    listOptional = 0;
    if (word && strcmp(word, "&&") == 0) {
      andAnd = 1;
      word = words.next(" \n");
    }
    if (word) {
      if (strcmp(word, "listOptional") != 0) fail(std::string("expected listOptional not ") + word);
      listOptional = 1;
    }
  };
  // The first child is taken before the loop, so taken starts at 1: pop:3 takes two more. A count
  // below 1, as from pop:0, keeps the loop going until no fitting node is on top and fail ends it.
  auto more = [](int n, int taken) { return n < 1 || taken < n; };

  if (k == "literal") {
    const char* name = words.next(" \n");
    if (!name) fail("a literal with no name");
    if (strlen(name) > kLiteralWritten) fail(std::string("a literal with a too long name: ") + name);
    // The marks do not count towards the name, so the length is tested as written, up to 48, and
    // again after decoding, up to 30.
    std::string decoded = DecodeLiteral(name);
    if (decoded.size() > kName) fail("a literal with a too long name: " + decoded);
    push(made(command.createLiteral(decoded.c_str())));
  } else if (k == "numeral") {
    const char* name = words.next(" ");
    if (!name) fail("a numeral with no name");
    if (strlen(name) > kName) fail(std::string("a numeral with a too long name: ") + name);
    const char* word = words.next(" ");
    if (!word) fail("range applicable not specified for numeral");
    // The flags decide how many words follow. After the name, "1 5 99 0" means a range from 5 to
    // 99 and no default; "0 1 7" means no range and the default 7. Values not given are passed as
    // 0.
    int range = Number(word), from = 0, to = 0, value = 0;
    if (range) {
      if (!(word = words.next(" "))) fail("range from not specified for numeral");
      from = Number(word);
      if (!(word = words.next(" "))) fail("range to not specified for numeral");
      to = Number(word);
    }
    if (!(word = words.next(" \n"))) fail("default applicable not specified for numeral");
    int byDefault = Number(word);
    if (byDefault) {
      if (!(word = words.next(" \n"))) fail("default value not specified for numeral");
      value = Number(word);
    }
    int andAnd;
    unsigned char listOptional;
    andAndAndListOptional(andAnd, listOptional);
    push(made(command.createNumeral(name, range, from, to, byDefault, value, andAnd, listOptional)));
  } else if (k == "alphanumeric") {
    const char* name = words.next(" \n");
    if (!name) fail("expected a name for alphanumeric");
    size_t length = strlen(name);
    if (length > kAlphaWritten) fail(std::string("an alphanumeric with a too long name: ") + name);
    std::string decoded = name;
    unsigned char quoted = 0;
    // Four characters at least, so that the marks cannot share an underscore, as in Q_Q, and
    // length - 4 cannot go below zero. Q_Abc_Q gives Abc.
    if (length >= 4 && StartsWith(name, "Q_") && EndsWith(name, "_Q")) {
      decoded.assign(name + 2, length - 4);
      quoted = 1;
    }
    if (decoded.size() > kName) fail("an alphanumeric with a too long name: " + decoded);
    int andAnd;
    unsigned char listOptional;
    andAndAndListOptional(andAnd, listOptional);
    push(made(command.createAlphanumeric(decoded.c_str(), andAnd, listOptional, quoted)));
  } else if (k == "hyphenList") {
    if (!topIs(false)) fail("a hyphenList with no arguments");
    // The child written last comes off first. After children a, b, c and a count of 3, the node is
    // created with c, then b and a are appended. The other list nodes work alike.
    held[0] = popArg();
    const char* name = words.next(" ");
    if (!name) fail("a hyphenList with no name");
    if (strlen(name) > kName) fail(std::string("a hyphenList with a too long name: ") + name);
    // Made before the count is read; node stays in held until push, so a failure in between
    // deletes it.
    hyphenList* node = made(command.createHyphenList(name, held[0]->asParamArg()));
    popWord("expected pop in hyphenList", "expected pop in hyphenList, not ");
    int n = countWord("expected a number after pop: in hyphenList ");
    for (int taken = 1; more(n, taken); ++taken) {
      if (!topIs(false)) fail("a hyphenList with too few arguments");
      node->append(popArg());
    }
    if (const char* word = words.next(" \n")) {
      if (strcmp(word, "&&") != 0) fail(std::string("expected &&, not ") + word);
      node->setAndAnd(1);
    }
    push(node);
  } else if (k == "alternative") {
    // topIs would refuse an empty stack too; the separate test gives that case its own message.
    if (count == 0) fail("an alternative with no arguments");
    if (!topIs(false)) fail("an alternative with an unvalid argument");
    held[0] = popArg();
    alternative* node = made(command.createAlternative(held[0]->asParamArg()));
    popWord("expected a pop in alternative", "expected pop, not ");
    int n = countWord("expected a number after pop: in alternative");
    for (int taken = 1; more(n, taken); ++taken) {
      if (count == 0) fail("an alternative with too few arguments");
      if (!topIs(false)) fail("an alternative with an unvalid argument");
      node->append(popArg());
    }
    push(node);
  } else if (k == "paraAtLeast1") {
    if (!topIs(false)) fail("a paraAtLeast1 with no arguments");
    held[0] = popArg();
    paraAtLeast1* node = made(command.createParaAtLeast1(held[0]->asParamArg()));
    popWord("expected pop in paraAtLeast1", "expected pop in paraAtLeast1, not ");
    int n = countWord("no integer after pop: in paraAtLeast1");
    for (int taken = 1; more(n, taken); ++taken) {
      if (!topIs(false)) fail("a paraAtLeast1 with too few arguments");
      node->append(popArg());
    }
    push(node);
  } else if (k == "promptedExpr") {
    // The keyword is on top, so in the text the expression comes first, then the literal, then
    // this line.
    if (!topIs(false) || !stack[count - 1]->asLiteral()) fail("a prompted expression with no keyword");
    held[0] = pop();
    if (!topIs(true)) fail("a prompted expression with no expression");
    held[1] = pop();
    param_arg* keyword = held[0]->asParamArg();
    expression* prompted = held[1]->asExpression();
    push(made(command.createPromptedExpr(keyword, prompted)));
  } else if (k == "parameter_exp") {
    const char* name = words.next(" ");
    if (!name) fail("a parameter expression with no name");
    if (strlen(name) > kName) fail(std::string("a parameter_exp with a too long name: ") + name);
    popWord("a parameter expression with no pop", "expected pop, not ");
    const char* d = words.next(" \n");
    if (!d) fail("no integer after pop: in parameter_exp");
    // The first character alone decides: 1 takes an argument off the stack, 0 takes none and
    // leaves held[0] null, which is how the missing argument is seen below.
    if (d[0] == '1') {
      if (!topIs(false)) fail("expected an argument in parameter_exp");
      held[0] = pop();
    } else if (d[0] != '0') {
      fail(std::string("expected 0, not ") + d);
    }
    bool optional = optionalWord();
    param_arg* argument = held[0] ? held[0]->asParamArg() : nullptr;
    push(made(command.createParameterExp(name, argument, optional)));
  } else if (k == "sequence_exp") {
    if (!topIs(true)) fail("a sequence_exp with no expression");
    held[0] = pop();
    popWord("a sequence_exp with no pop", "expected pop in sequence_exp, not ");
    int n = countWord("expected a number after pop in sequence_exp");
    bool optional = optionalWord();
    sequence_exp* node = made(command.createSequenceExp(held[0]->asExpression(), optional));
    for (int taken = 1; more(n, taken); ++taken) {
      if (!topIs(true)) fail("a sequence_exp with too few expressions");
      node->append(popExp());
    }
    push(node);
  } else if (k == "atLeastOne_exp") {
    if (!topIs(true)) fail("an atLeastOne_exp with no expressions");
    held[0] = pop();
    atLeastOne_exp* node = made(command.createAtLeastOneExp(held[0]->asExpression()));
    popWord("expected pop in atLeastOne expression", "expected popin atLeastOne expression, not ");
    int n = countWord("expected a number after pop, in atLeastOne expression");
    for (int taken = 1; more(n, taken); ++taken) {
      if (!topIs(true)) fail("an atLeastOne_exp with too few expressions");
      node->append(popExp());
    }
    // This node has no optional form, so a word after the count is refused.
    if (const char* word = words.next(" \n")) fail(std::string("unexpected token ") + word);
    push(node);
  } else if (k == "alternation_exp") {
    if (count == 0) fail("an alternation_exp with no expression");
    popWord("an alternation_exp with no pop", "expected pop in alternation_exp, not ");
    int n = countWord("expected a number after pop: in alternation_exp");
    if (!topIs(true)) fail("an alternation_exp with no expression");
    // Read before the first expression is taken; on a failure that expression is still on the
    // stack for discard.
    bool optional = optionalWord();
    held[0] = pop();
    alternation_exp* node = made(command.createAlternationExp(held[0]->asExpression(), optional));
    for (int taken = 1; more(n, taken); ++taken) {
      if (!topIs(true)) fail("an alternation_exp with too few expressions");
      node->append(popExp());
    }
    push(node);
  } else if (k == "command_expression") {
    char description[kDescriptionLine + 1];
    // The description is the next line of the text and gets its own buffer, because words still
    // points into line. It may take 201 characters with its line end; the remainder of a longer
    // one is left for read, which then fails.
    if (!lines.get(description, kDescriptionLine) || !description[0] || strcmp(description, "\n") == 0)
      fail("Expected a COD name");
    size_t length = strlen(description);
    if (description[length - 1] == '\n') description[--length] = 0;
    const char* name = words.next(" \n");
    if (!name) fail("the command has no name");
    if (strlen(name) > kCommandName) fail("the command name is too long");
    const char* version = words.next(" \n");
    // Number gives 0 for a word without leading digits, so such a version is refused like 0
    // itself.
    if (!version || Number(version) == 0) fail("the command has no version number");
    // With an empty stack the command is built without a root.
    if (count > 0) {
      if (!topIs(true)) fail(std::string("found ") + rttiVis::instance()->typeName(*stack[count - 1]) +
                             " when expecting an expression");
      pendingRoot = pop();
    }
    strcpy(command.name, name);
    memcpy(command.description, description, length + 1);
    command.version = Number(version);
    command.root = pendingRoot ? pendingRoot->asExpression() : nullptr;
    // One expression may be the root, so leftovers are an error. By now command.root is set;
    // discard clears it and deletes both the tree and the leftovers.
    if (count > 0) fail("too many tokens");
    return true;
  } else {
    fail("unknown token: " + k);
  }
  return false;
}
