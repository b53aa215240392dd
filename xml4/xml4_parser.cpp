// The lexer and the lenient recursive-descent parser.
#include "xml4.h"

#include <string>

namespace XML4 {

namespace {

// The end mark is negative and Get() hands out bytes as 0 to 255, so the two can't be confused.
const int kEnd = std::char_traits<char>::eof();

// Letters and digits as the C locale knows them, whatever locale is set.
bool IsAlnumC(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// A digit may start a name, so the unquoted value in width=10 comes out as the name token "10".
bool StartsName(int c) { return IsAlnumC(c) || c == ':' || c == '_'; }
bool InName(int c) { return IsAlnumC(c) || c == '-' || c == '.' || c == ':' || c == '_'; }

XmlToken MakeToken(XmlTokenKind kind, const std::string& text) {
  XmlToken token;
  token.kind = kind;
  token.text = text;
  return token;
}

}  // namespace

// ----- Lexer -----

void Lexer::Reset(std::istream* stream) {
  // The lexer reads straight from the stream's buffer, which must stay alive while tokens are
  // read. A null stream reads as empty input.
  input = stream ? stream->rdbuf() : nullptr;
  line = 1;
  column = 1;
  pushed = -1;
  savedLine = 1;
  savedColumn = 1;
}

// Returns the pushed-back character first, if there is one. The position before each character is
// saved so that PushBack() can restore it; at the end of input the position stays as it is.
int Lexer::Get() {
  int c;
  if (pushed >= 0) {
    c = pushed;
    pushed = -1;
  } else {
    c = input ? input->sbumpc() : kEnd;
    if (c == kEnd) return kEnd;
    // Bytes above 127 must stay non-negative, because a negative value in pushed means that
    // nothing is waiting.
    c = (unsigned char)c;
  }
  savedLine = line;
  savedColumn = column;
  if (c == '\r' || c == '\n') {
    ++line;
    column = 1;
  } else {
    ++column;
  }
  return c;
}

// Only the last character read is ever pushed back; going back to the
// position before it keeps a pushed-back line end from counting twice.
void Lexer::PushBack(int c) {
  // The end is not stored: the next Get() asks the buffer again. Callers can therefore push back
  // whatever stopped them without testing for it.
  if (c == kEnd) return;
  pushed = c;
  line = savedLine;
  column = savedColumn;
}

// Skips up to and including the next "?>"; false when the input ends first.
bool Lexer::SkipProcessingInstruction() {
  // Starting from 0 leaves out the '?' of the opening "<?", so "<?>" is not taken as already
  // closed.
  int previous = 0;
  for (;;) {
    int c = Get();
    if (c == kEnd) return false;
    if (previous == '?' && c == '>') return true;
    previous = c;
  }
}

// Called after "<!--".
XmlToken Lexer::ReadComment() {
  std::string body;
  for (;;) {
    int c = Get();
    if (c == kEnd) return MakeToken(XT_BAD_COMMENT, body);
    // A '<' ends the comment as malformed. It is pushed back and stays the next character to read.
    if (c == '<') {
      PushBack(c);
      return MakeToken(XT_BAD_COMMENT, body);
    }
    if (c == '-') {
      c = Get();
      if (c == '-') break;
      // A lone '-' is dropped; the character after it is part of the body.
      if (c == kEnd) return MakeToken(XT_BAD_COMMENT, body);
      if (c == '<') {
        PushBack(c);
        return MakeToken(XT_BAD_COMMENT, body);
      }
    }
    body += (char)c;
  }
  int c = Get();
  // After "--" the comment must close at once: "a--b" gives a malformed comment with the body "a",
  // and "b" is still to be read.
  if (c == '>') return MakeToken(XT_COMMENT, body);
  PushBack(c);
  return MakeToken(XT_BAD_COMMENT, body);
}

// Skips white space, then picks the token kind by its first character. Reading stops at most one
// character too far, and that one is pushed back, which lets ReadContentText() go on exactly where
// the token ended.
XmlToken Lexer::NextToken() {
  for (;;) {
    int c = Get();
    while (c == '\t' || c == '\n' || c == '\r' || c == ' ') c = Get();
    if (c == kEnd) return MakeToken(XT_END_OF_INPUT, "");

    if (c == '"' || c == '\'') {
      // An unterminated string ends at the end of input.
      const int quote = c;
      std::string text;
      while ((c = Get()) != kEnd && c != quote) text += (char)c;
      return MakeToken(XT_STRING, text);
    }
    if (StartsName(c)) {
      std::string text(1, (char)c);
      while ((c = Get()) != kEnd && InName(c)) text += (char)c;
      PushBack(c);
      return MakeToken(XT_NAME, text);
    }
    // A '/' without '>' starts plain text that runs up to the next '<' or the end.
    if (c == '/') {
      c = Get();
      if (c == '>') return MakeToken(XT_EMPTY_CLOSE, "/>");
      std::string text("/");
      while (c != kEnd && c != '<') {
        text += (char)c;
        c = Get();
      }
      PushBack(c);
      return MakeToken(XT_TEXT, text);
    }
    if (c == '<') {
      c = Get();
      if (c == '/') return MakeToken(XT_END_TAG, "</");
      if (c == '!') {
        c = Get();
        if (c != '-') return MakeToken(XT_DECLARATION, "");
        c = Get();
        if (c == '-') return ReadComment();
        // "<!-" without the second '-' is a comment opener gone wrong.
        PushBack(c);
        return MakeToken(XT_BAD_COMMENT, "");
      }
      if (c == '?') {
        // Declarations and processing instructions are skipped wherever
        // they stand.
        SkipProcessingInstruction();
        // If the input ended inside the instruction, the next Get() reports the end again, so the
        // result of the skip isn't needed here.
        continue;
      }
      PushBack(c);
      return MakeToken(XT_START_TAG, "<");
    }
    if (c == '=') return MakeToken(XT_EQUALS, "=");
    if (c == '>') return MakeToken(XT_CLOSE, ">");
    return MakeToken(XT_CHAR, std::string(1, (char)c));
  }
}

// Extends a token already read to the whole text up to the next '<'. For "12 apples</x>" the token
// holds "12" and " apples" is added, inner white space included. Text cut off by the end of input
// stays in the token.
void Lexer::ReadContentText(XmlToken& token) {
  for (;;) {
    int c = Get();
    if (c == kEnd) {
      token.kind = XT_END_OF_INPUT;
      return;
    }
    if (c == '<') {
      PushBack(c);
      return;
    }
    token.text += (char)c;
  }
}

// ----- Parser -----

bool Parser::Parse(std::istream& stream) {
  root.reset();
  input = &stream;
  lexer.Reset(input);
  errorCode = 0;
  errorLine = 0;
  errorColumn = 0;
  abandoned = false;

  // The parse functions look at the current token, so the first one must be loaded before they
  // run.
  Advance();
  if (token.kind == XT_END_OF_INPUT) {
    RecordError(2);
  } else {
    // The tree built so far is kept even when errors were recorded; the return value tells the two
    // cases apart.
    root = ParseElement(1);
  }
  return errorCode == 0;
}

int Parser::GetError(int& line, int& column) const {
  line = errorLine;
  column = errorColumn;
  return errorCode;
}

void Parser::Advance() {
  if (abandoned) {
    token = XmlToken();
    return;
  }
  token = lexer.NextToken();
}

// A token that doesn't match is not consumed: the caller's next step sees it again.
void Parser::Expect(XmlTokenKind kind) {
  if (token.kind == kind)
    Advance();
  else
    RecordError(1);
}

void Parser::RecordError(int code) {
  if (abandoned) return;
  errorCode = code;
  errorLine = lexer.GetLine();
  errorColumn = lexer.GetColumn();
}

std::unique_ptr<Element> Parser::ParseElement(int depth) {
  std::unique_ptr<Element> element(new Element(""));
  ParseStartTag(*element);
  ParseContent(*element, depth);
  ParseEnd();
  return element;
}

void Parser::ParseStartTag(Element& element) {
  Expect(XT_START_TAG);
  if (token.kind == XT_NAME) {
    element.name = TrimText(token.text);
    Advance();
  } else {
    RecordError(1);
  }
  if (token.kind != XT_CLOSE && token.kind != XT_EMPTY_CLOSE) ParseAttributes(element);
  // "/>" is left as the current token. ParseContent() then has nothing to do and ParseEnd()
  // consumes it.
  if (token.kind != XT_EMPTY_CLOSE) Expect(XT_CLOSE);
}

// The end of input and a malformed comment end a list of attributes or
// contents, each with its error.
bool Parser::EndsList() {
  if (token.kind == XT_END_OF_INPUT) {
    RecordError(2);
    return true;
  }
  if (token.kind == XT_BAD_COMMENT) {
    RecordError(1);
    return true;
  }
  return false;
}

void Parser::ParseAttributes(Element& element) {
  while (token.kind != XT_CLOSE && token.kind != XT_EMPTY_CLOSE) {
    if (EndsList()) return;
    std::string name = token.text;
    Advance();
    Expect(XT_EQUALS);
    // The value is taken from the token whatever its kind, so quoted and unquoted values both
    // work. Each round advances at least twice, so the loop ends even when '=' is absent.
    std::string value = token.text;
    Advance();
    element.AddAttribute(name, value);
  }
}

void Parser::ParseContent(Element& element, int depth) {
  Element* lastChild = nullptr;  // children are appended without walking the chain
  while (token.kind != XT_END_TAG && token.kind != XT_EMPTY_CLOSE) {
    if (EndsList()) return;
    if (token.kind == XT_START_TAG) {
      // The root has depth 1. The limit bounds the recursion and with it the use of stack.
      if (depth >= kMaxDepth) {
        // The error must be recorded before abandoned is set, since RecordError() ignores calls
        // after that. This keeps the depth error from being replaced while the callers return.
        RecordError(1);
        abandoned = true;
        token = XmlToken();
        return;
      }
      std::unique_ptr<Element> child = ParseElement(depth + 1);
      // The plain pointer is taken before ownership moves into the tree; it marks where the next
      // child is linked.
      Element* added = child.get();
      if (lastChild)
        lastChild->next = std::move(child);
      else
        element.AddChild(child.release());
      lastChild = added;
    } else if (token.kind == XT_COMMENT) {
      element.AddComment(token.text);
      Advance();
    } else {
      XmlToken text = token;
      // This must come before Advance(), which would split the rest of the text into tokens and
      // lose the white space between them.
      lexer.ReadContentText(text);
      if (!text.text.empty()) element.AddContent(text.text);
      Advance();
    }
  }
}

void Parser::ParseEnd() {
  if (token.kind == XT_EMPTY_CLOSE) {
    Advance();
    return;
  }
  Expect(XT_END_TAG);
  Expect(XT_NAME);
  Expect(XT_CLOSE);
}

}  // namespace XML4
