// The command node: root of one command's grammar model, with its help
// table, its load status and the factories every node is made through.
#pragma once

#include "cmbnodes.h"

class CMB_builder;
class CMI_CompleteSettings;

class command_expression : public parseTreeNode {
 public:
  enum Status {
    uninitialized = 0,
    success = 1,
    fileNotFound = 2,
    openFailed = 3,
    syntaxError = 4,
  };

  command_expression();
  ~command_expression() override;

  void accept(m3lVisitor& visitor) override;
  const command_expression* asCommandExpression() const override { return this; }
  command_expression* asCommandExpression() override { return this; }

  // Node factories: a derived command may supply derived node classes.
  // Each answers null when the node cannot be allocated.
  virtual alphanumeric* createAlphanumeric(const char* name, int andAnd, unsigned char listOptional,
                                           unsigned char quoted);
  virtual alternation_exp* createAlternationExp(expression* first, bool optional);
  virtual alternative* createAlternative(param_arg* first);
  virtual atLeastOne_exp* createAtLeastOneExp(expression* first);
  virtual hyphenList* createHyphenList(const char* name, param_arg* first);
  virtual literal* createLiteral(const char* name);
  virtual numeral* createNumeral(const char* name, int rangeApplicable, int rangeFrom, int rangeTo,
                                 int defaultApplicable, int defaultValue, int andAnd, unsigned char listOptional);
  virtual paraAtLeast1* createParaAtLeast1(param_arg* first);
  virtual parameter_exp* createParameterExp(const char* name, param_arg* argument, bool optional);
  virtual promptedExpr* createPromptedExpr(param_arg* keyword, expression* prompted);
  virtual sequence_exp* createSequenceExp(expression* first, bool optional);

  // Reads the model from a grammar file; the new status. Once, right after
  // construction.
  int load(const char* pathName);

  int getStatus() const { return status; }
  // The command code and description line of a loaded model, else null.
  const char* getName() const { return status == success ? name : nullptr; }
  const char* getDescription() const { return status == success ? description : nullptr; }
  int getVersion() const { return version; }
  int getCloseFailed() const { return closeFailed; }
  int getErrorNumber() const { return errorNumber; }
  expression* getRoot() const { return root; }
  void visitRoot(m3lVisitor& visitor);

  // Copies both texts; grows both arrays by 50 slots when full.
  void addHelp(const char* helpName, const char* text);
  int getHelpCount() const { return helpCount; }
  int getHelpCapacity() const { return helpCapacity; }
  const char* getHelpText(int i) const { return helpTexts[i]; }
  const char* getHelpName(int i) const { return helpNames[i]; }

 private:
  friend class CMB_builder;
  friend class CMI_CompleteSettings;

  char name[11];
  char description[205];
  expression* root;
  int status;
  int closeFailed;
  int errorNumber;
  int version;
  char** helpTexts;
  char** helpNames;
  int helpCount;
  int helpCapacity;
};
