// The command node, its factories and load, and the accept operations of
// every node kind.
#include "command_expression.h"

#include <new>

#include "cmb_builder.h"
#include "m3lVisitor.h"
#include "precondition.h"

// Carries a command from construction through load to its visitors. load hands the command to the
// process-wide builder, then copies the status and error details back; accept and visitRoot
// require the success status. Each node's accept passes the node on with its concrete type, which
// selects the matching visit overload. The factories only allocate, so their caller has to test
// for null. Help names and texts sit in two arrays that share one index and one count.
void alphanumeric::accept(m3lVisitor& visitor) { visitor.visit(*this); }
void numeral::accept(m3lVisitor& visitor) { visitor.visit(*this); }
void hyphenList::accept(m3lVisitor& visitor) { visitor.visit(*this); }
void literal::accept(m3lVisitor& visitor) { visitor.visit(*this); }
void alternative::accept(m3lVisitor& visitor) { visitor.visit(*this); }
void paraAtLeast1::accept(m3lVisitor& visitor) { visitor.visit(*this); }
void promptedExpr::accept(m3lVisitor& visitor) { visitor.visit(*this); }
void sequence_exp::accept(m3lVisitor& visitor) { visitor.visit(*this); }
void atLeastOne_exp::accept(m3lVisitor& visitor) { visitor.visit(*this); }
void alternation_exp::accept(m3lVisitor& visitor) { visitor.visit(*this); }
void parameter_exp::accept(m3lVisitor& visitor) { visitor.visit(*this); }

promptedExpr::promptedExpr(param_arg* keyword, expression* prompted)
    : param_arg(CMB_PROMPTEDEXPR), keyword(keyword), prompted(prompted) {}

promptedExpr::~promptedExpr() {
  delete keyword;
  delete prompted;
}

namespace {

enum { kHelpGrowth = 50 };

// text must not be null. Answers null when memory runs out, else an array that its owner frees
// with delete[].
char* CopyText(const char* text) {
  size_t length = strlen(text) + 1;
  char* copy = new (std::nothrow) char[length];
  if (copy) memcpy(copy, text, length);
  return copy;
}

}  // namespace

command_expression::command_expression()
    : parseTreeNode(CMB_COMMAND_EXPRESSION),
      root(nullptr),
      status(uninitialized),
      closeFailed(0),
      errorNumber(0),
      version(0),
      helpTexts(new char*[kHelpGrowth]()),
      helpNames(new char*[kHelpGrowth]()),
      helpCount(0),
      helpCapacity(kHelpGrowth) {
  name[0] = 0;
  description[0] = 0;
}

command_expression::~command_expression() {
  // The tree goes first, because its parameters point into the help texts freed below.
  delete root;
  for (int i = 0; i < helpCount; ++i) {
    delete[] helpTexts[i];
    delete[] helpNames[i];
  }
  delete[] helpTexts;
  delete[] helpNames;
}

void command_expression::accept(m3lVisitor& visitor) {
  // Holds for loaded commands only; rttiVis therefore calls visit directly on a command not yet
  // loaded.
  APDI_REQUIRE(getStatus() == success);
  visitor.visit(*this);
}

void command_expression::visitRoot(m3lVisitor& visitor) {
  APDI_REQUIRE(getStatus() == success);
  // A command without parameters loads successfully with a null root.
  if (root) root->accept(visitor);
}

void command_expression::addHelp(const char* helpName, const char* text) {
  // The 51st entry finds all 50 slots taken and moves the table to arrays of 100.
  if (helpCount == helpCapacity) {
    int capacity = helpCapacity + kHelpGrowth;
    char** texts = new char*[capacity]();
    char** names = new char*[capacity]();
    // Only the pointers move. The texts keep their addresses, so help texts already handed out
    // stay valid.
    memcpy(texts, helpTexts, sizeof(char*) * helpCount);
    memcpy(names, helpNames, sizeof(char*) * helpCount);
    delete[] helpTexts;
    delete[] helpNames;
    helpTexts = texts;
    helpNames = names;
    helpCapacity = capacity;
  }
  helpNames[helpCount] = CopyText(helpName);
  helpTexts[helpCount] = CopyText(text);
  ++helpCount;
}

int command_expression::load(const char* pathName) {
  APDI_REQUIRE(getStatus() == uninitialized);
  APDI_REQUIRE(pathName);
  APDI_REQUIRE(pathName[0]);
  CMB_builder* builder = CMB_builder::instance();
  // The builder's results carry the same numbers as Status (built is 1, like success), so the
  // value is stored without conversion. It is never uninitialized again, which limits load to one
  // call per object.
  status = builder->build(pathName, *this);
  // Fills in an empty description; after a failed load it is cleared again below.
  if (!description[0]) strcpy(description, "DEFAULT");
  // Copied at once, because the builder is shared by the whole process and a later build may
  // change these values.
  closeFailed = builder->getCloseFailed();
  errorNumber = builder->getErrorNumber();
  if (status != success) {
    version = 0;
    root = nullptr;  // the builder deleted what it built
    name[0] = 0;
    description[0] = 0;
  }
  return status;
}

alphanumeric* command_expression::createAlphanumeric(const char* name, int andAnd, unsigned char listOptional,
                                                      unsigned char quoted) {
  return new (std::nothrow) alphanumeric(name, andAnd, listOptional, quoted);
}
// When a factory answers null, nothing was constructed and the children passed in still belong to
// the caller; otherwise the new node owns them.
alternation_exp* command_expression::createAlternationExp(expression* first, bool optional) {
  return new (std::nothrow) alternation_exp(first, optional);
}
alternative* command_expression::createAlternative(param_arg* first) { return new (std::nothrow) alternative(first); }
atLeastOne_exp* command_expression::createAtLeastOneExp(expression* first) {
  return new (std::nothrow) atLeastOne_exp(first);
}
hyphenList* command_expression::createHyphenList(const char* name, param_arg* first) {
  return new (std::nothrow) hyphenList(name, first);
}
literal* command_expression::createLiteral(const char* name) { return new (std::nothrow) literal(name); }
numeral* command_expression::createNumeral(const char* name, int rangeApplicable, int rangeFrom, int rangeTo,
                                           int defaultApplicable, int defaultValue, int andAnd,
                                           unsigned char listOptional) {
  return new (std::nothrow)
      numeral(name, rangeApplicable, rangeFrom, rangeTo, defaultApplicable, defaultValue, andAnd, listOptional);
}
paraAtLeast1* command_expression::createParaAtLeast1(param_arg* first) {
  return new (std::nothrow) paraAtLeast1(first);
}
parameter_exp* command_expression::createParameterExp(const char* name, param_arg* argument, bool optional) {
  return new (std::nothrow) parameter_exp(name, argument, optional);
}
promptedExpr* command_expression::createPromptedExpr(param_arg* keyword, expression* prompted) {
  return new (std::nothrow) promptedExpr(keyword, prompted);
}
sequence_exp* command_expression::createSequenceExp(expression* first, bool optional) {
  return new (std::nothrow) sequence_exp(first, optional);
}
