// CALC: the one command with floating-point arithmetic, precedence and
// functions, a recursive descent over a one-token lookahead.
#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "channel.h"

namespace {

// The order matters: the lexer compares tokens by value, from kPlus to kComma, to tell a sign from
// a subtraction. A token added inside that range changes how a following minus is read.
enum Token {
  kEndStatement = 0, kPoint, kPlus, kMinus, kMultiply, kDivide, kAssign, kOpen, kClose, kComma, kName, kNumber,
  kPower = 13, kFunction, kEnd = 99
};

const char* const kFunctions[] = {"pow", "div", "mod", "exp", "min", "max"};

// Thrown by the lexer and the parser at any depth and caught in Evaluate, which turns it into a
// message and a false result.
struct CalcFailure {
  std::string message;
};

}  // namespace

// Each Next leaves one token in current, with its value in number or its lower-case letters in
// name. References in braces are resolved through the channel and come out as plain numbers, so
// the parser never sees a variable.
class CalcLexer {
 public:
  CalcLexer(const char* text, TChannel* channel) : text(text), pos(text), channel(channel) {}

  void Next() {
    previous = current;
    while (IsBlank(*pos)) ++pos;
    char c = *pos;
    if (isalpha((unsigned char)c)) {
      // Letters alone make up a name and case is dropped, so "MAX(" gives "max" and stops at the
      // parenthesis.
      name.clear();
      while (isalpha((unsigned char)*pos)) name += (char)tolower((unsigned char)*pos++);
      current = kName;
      if (name.size() > 1)
        for (const char* f : kFunctions)
          if (name == f) current = kFunction;
      return;
    }
    // A number has to begin with a digit. ".5" gives kPoint first, which Primary rejects.
    if (isdigit((unsigned char)c)) return ReadNumber(false);
    ++pos;
    switch (c) {
      // Steps back onto the terminating zero, so that further calls return kEnd again instead of
      // reading past the text.
      case 0: --pos; current = kEnd; return;
      case '(': current = kOpen; return;
      case ')': current = kClose; return;
      case '+': current = kPlus; return;
      case ',': current = kComma; return;
      case '.': current = kPoint; return;
      case '/': current = kDivide; return;
      case ';': current = kEndStatement; return;
      case '=': current = kAssign; return;
      case '*':
        if (*pos == '*') {
          ++pos;
          current = kPower;
        } else {
          current = kMultiply;
        }
        return;
      case '-':
        // The token before decides. In "3*-2" the minus follows kMultiply and the number -2 is
        // read; in "3-2" it follows kNumber and is the operator. A sign needs a digit right after
        // it, so "-{N}" at the start fails.
        if (previous >= kPlus && previous <= kComma) {
          if (!isdigit((unsigned char)*pos)) throw CalcFailure{"Expecting number or ("};
          return ReadNumber(true);
        }
        current = kMinus;
        return;
      case '{': {
        double x = 0;
        // pos has already passed the brace, hence pos - 1: the reader wants the reference from its
        // "{" on and returns the place after it.
        const char* after = channel->ReadFloatRef(pos - 1, &x, nullptr);
        if (!after) {
          const char* close = strchr(pos, '}');
          throw CalcFailure{"Cannot find variable " +
                            UpperCase(close ? std::string(pos, close) : std::string(pos))};
        }
        pos = after;
        number = x;
        current = kNumber;
        return;
      }
    }
    throw CalcFailure{std::string("Illegal character ") + c};
  }

  Token current = kAssign;  // the token before the first counts as "="
  Token previous = kAssign;
  long double number = 0;
  std::string name;

 private:
  // Digits and points; the conversion stops at a second point.
  void ReadNumber(bool negative) {
    // A minus has been consumed before this point, so the sign comes from the flag. "1.2.3" is
    // skipped as a whole, but its value is 1.2.
    const char* start = pos;
    while (isdigit((unsigned char)*pos) || *pos == '.') ++pos;
    number = strtold(std::string(start, pos).c_str(), nullptr);
    if (negative) number = -number;
    current = kNumber;
  }

  const char* text;
  const char* pos;
  TChannel* channel;
};

// Precedence comes from the nesting: Expression adds Terms, Term multiplies Primaries, and Primary
// goes back to Expression for parentheses and arguments. Each returns with lex->current on the
// first token it did not use, and its caller relies on that.
class CalcParser {
 public:
  explicit CalcParser(TChannel* channel) : channel(channel) {}

  // The value of text; false with the message in error.
  bool Evaluate(const char* text, long double* result, std::string* error) {
    try {
      CalcLexer lexer(text, channel);
      // Points at a local, so lex is valid only while Evaluate runs.
      lex = &lexer;
      lex->Next();
      *result = Expression();
      return true;
    } catch (const CalcFailure& failure) {
      *error = failure.message;
      return false;
    }
  }

 private:
  long double Expression() {
    // For "2+3*4" the first Term returns 2, the second takes all of 3*4 and returns 12, and the
    // sum is 14.
    long double sum = Term();
    while (lex->current == kPlus || lex->current == kMinus) {
      Token op = lex->current;
      lex->Next();
      long double t = Term();
      // Each sum is rounded to double, while products and quotients in Term are not.
      sum = (double)(op == kPlus ? sum + t : sum - t);
    }
    return sum;
  }

  long double Term() {
    // Works from left to right: "8/4/2" gives 2, then 1.
    long double product = Primary();
    while (lex->current == kMultiply || lex->current == kDivide) {
      Token op = lex->current;
      lex->Next();
      long double p = Primary();
      if (op == kMultiply) {
        product *= p;
      } else {
        if (p == 0) throw CalcFailure{"Cannot divide by zero"};
        product /= p;
      }
    }
    return product;
  }

  long double Primary() {
    if (lex->current == kNumber) {
      long double x = lex->number;
      lex->Next();
      return x;
    }
    if (lex->current == kOpen) {
      lex->Next();
      long double x = Expression();
      if (lex->current == kComma) return x;
      if (lex->current != kClose) throw CalcFailure{"Missing ')'"};
      lex->Next();
      return x;
    }
    if (lex->current == kFunction) {
      // Copied because reading the arguments can overwrite lex->name, as the inner call in
      // "max(min(1,2),3)" does.
      std::string function = lex->name;
      lex->Next();
      if (lex->current != kOpen) throw CalcFailure{"Missing '('"};
      lex->Next();
      // A missing second argument counts as 0, so "max(-5)" gives 0 and "div(7)" fails as a
      // division by zero.
      long double x = Expression(), y = 0;
      if (lex->current == kComma) {
        lex->Next();
        y = Expression();
      }
      // The end of the text may close a function's list: "max(1,2" gives 2. A plain parenthesis in
      // the branch above must be closed.
      if (lex->current != kClose && lex->current != kEnd) throw CalcFailure{"Missing ')'"};
      if (lex->current == kClose) lex->Next();
      return Apply(function, x, y);
    }
    throw CalcFailure{"Expecting number or ("};
  }

  // 32-bit conversion for div and mod: out-of-range values saturate
  // instead of being undefined.
  static long ToInt32(long double x) {
    if (x >= 2147483647.0L) return 2147483647L;
    if (x <= -2147483648.0L) return (long)0x80000000L;
    return (long)x;
  }

  static long double Apply(const std::string& function, long double x, long double y) {
    if (function == "pow") return powl(x, y);
    if (function == "exp") return expl(x);
    if (function == "min") return x < y ? x : y;
    if (function == "max") return x > y ? x : y;
    // Just div and mod get this far. Both work on whole numbers, so 7.9 counts as 7 and a divisor
    // of 0.5 counts as 0.
    long a = ToInt32(x), b = ToInt32(y);
    if (b == 0) throw CalcFailure{"Cannot divide by zero"};
    // -2147483648 / -1 does not fit a 32-bit long, so the negation is done in floating point and
    // gives 2147483648. The remainder by -1 is 0 for any value.
    if (b == -1) return function == "div" ? -(long double)a : 0;
    // Integer division cuts toward zero: div(-7,2) is -3 and mod(-7,2) is -1.
    return function == "div" ? a / b : a % b;
  }

  TChannel* channel;
  CalcLexer* lex = nullptr;
};

int TChannel::Calc(const char* args) {
  const char* after = ParseRef(args);
  if (!after) return Error("Format error: "), 0;
  // Kept in a local because reading references in the expression can overwrite refName, and the
  // name is needed again for the second lookup.
  std::string name = refName;
  after = SkipBlanks(after);
  if (*after != '=') return Error("Missing equal sign"), 0;
  TVar* v = Lookup(name.c_str(), searchParents != 0);
  // The target is created before the expression is evaluated, so it exists even when the
  // evaluation then fails.
  if (!v) {
    v = context->SetVariable(searchParents != 0, name.c_str(), "", 0, false, -1);
    v->Clear();
  }
  long double result = 0;
  std::string error;
  CalcParser parser(this);
  if (!parser.Evaluate(SkipBlanks(after + 1), &result, &error)) return Error(error), 0;
  // The reference reader may have created or moved variables: find it again.
  v = Lookup(name.c_str(), searchParents != 0);
  if (!v) return Error(Format("Cannot find variable %s", name.c_str())), 0;
  v->SetNumber((double)result, -1);
  Info(Format("Calculated result: %s", v->text.c_str()));
  return 1;
}
