// The reader of ".pcm" grammar files: builds one command's tree from the
// postfix node lines of its file, with the help block before them.
#pragma once

#include <stddef.h>

#include <string>

#include "command_expression.h"

// Where the builder's message for a broken file goes besides the standard
// error stream (lost in a program with windows).
class CMB_MessageSink {
 public:
  virtual void builderMessage(const char* text) = 0;

 protected:
  ~CMB_MessageSink() {}
};

class CMB_builder {
 public:
  enum { kStackSize = 1000 };
  // Results of a build (the command's new status).
  enum { built = 1, fileNotFound = 2, openFailed = 3, syntaxError = 4 };

  // The process-wide builder, created on first request.
  static CMB_builder* instance();
  static void destroyInstance();
  static bool exists();

  int build(const char* pathName, command_expression& command);
  // The same over the bytes of a file already read; name is for messages.
  int buildFromText(const char* text, size_t size, command_expression& command);

  int getErrorNumber() const { return errorNumber; }
  int getCloseFailed() const { return closeFailed; }
  // The message of the last build that failed on the file's contents.
  const std::string& getLastMessage() const { return lastMessage; }
  void setMessageSink(CMB_MessageSink* sink) { this->sink = sink; }

  ~CMB_builder();

 private:
  CMB_builder();
  struct TLines;
  struct TAbort {};

  int read(TLines& lines, command_expression& command);
  // Whether the line was the command line.
  bool nodeLine(char* line, TLines& lines, command_expression& command);
  [[noreturn]] void fail(const std::string& message);
  void push(parseTreeNode* node);
  bool topIs(bool wantExpression) const;
  parseTreeNode* pop();
  param_arg* popArg();
  expression* popExp();
  template <class T>
  T* made(T* node);
  void discard(command_expression& command);

  parseTreeNode* stack[kStackSize];
  int count;
  // Nodes a line has taken before it made its own node, or the node it made.
  parseTreeNode* held[2];
  parseTreeNode* pendingRoot;
  char* help;
  size_t helpCapacity;
  int errorNumber;
  int closeFailed;
  std::string lastMessage;
  CMB_MessageSink* sink;
};
