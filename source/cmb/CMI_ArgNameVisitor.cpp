// The help-name generator: the candidate names of one parameter, in the
// order of preference, one per request.
#include <string.h>

#include <string>
#include <vector>

#include "m3lVisitor.h"
#include "precondition.h"

CMI_ArgNameVisitor::CMI_ArgNameVisitor()
    : produced(false), mode(0), writePoint(nullptr), bufferStart(nullptr), valid(false) {
  lowerCopy[0] = 0;
  joined[0] = 0;
}

void CMI_ArgNameVisitor::request(int mode, char* bufferStart, char* writePoint) {
  this->mode = mode;
  this->bufferStart = bufferStart;
  this->writePoint = writePoint;
  produced = false;
}

void CMI_ArgNameVisitor::lowerParam() {
  size_t length = (size_t)(writePoint - bufferStart);
  if (length > sizeof lowerCopy - 1) length = sizeof lowerCopy - 1;
  for (size_t i = 0; i < length; ++i) {
    char c = bufferStart[i];
    lowerCopy[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
  }
  lowerCopy[length] = 0;
}

// Replaces the buffer's contents.
void CMI_ArgNameVisitor::put(const char* text) {
  size_t length = strlen(text);
  if (length > kBufferSize - 1) length = kBufferSize - 1;
  memmove(bufferStart, text, length);
  bufferStart[length] = 0;
  produced = true;
}

// PARAM=text, written after the name already in the buffer.
void CMI_ArgNameVisitor::putAfterName(const char* text) {
  size_t room = kBufferSize - (size_t)(writePoint - bufferStart);
  if (room < 2) return;
  writePoint[0] = '=';
  size_t length = strlen(text);
  if (length > room - 2) length = room - 2;
  memmove(writePoint + 1, text, length);
  writePoint[1 + length] = 0;
  produced = true;
}

void CMI_ArgNameVisitor::visit(parameter_exp& node) {
  APDI_REQUIRE(bufferStart && writePoint && mode >= 1);
  if (node.getArgument()) {
    node.getArgument()->accept(*this);
    return;
  }
  lowerParam();
  switch (mode) {
    case 1: *writePoint = 0; produced = true; break;
    case 2: put(lowerCopy); break;
    case 3: putAfterName(lowerCopy); break;
  }
}

// PARAM=name; PARAM=param; name; param; PARAM.
void CMI_ArgNameVisitor::named(const char* name) {
  lowerParam();
  switch (mode) {
    case 1: putAfterName(name); break;
    case 2: putAfterName(lowerCopy); break;
    case 3: put(name); break;
    case 4: put(lowerCopy); break;
    case 5: *writePoint = 0; produced = true; break;
  }
}

void CMI_ArgNameVisitor::visit(literal& node) { named(node.getName()); }
void CMI_ArgNameVisitor::visit(alphanumeric& node) { named(node.getName()); }

// The element names joined by "-". An element with no name of its own
// makes the walk's result invalid.
const char* CMI_ArgNameVisitor::joinedName(hyphenList& list) {
  std::string text;
  for (param_arg* e = list.getHead(); e; e = e->getNext()) {
    if (e != list.getHead()) text += '-';
    if (literal* l = e->asLiteral()) text += l->getName();
    else if (alphanumeric* a = e->asAlphanumeric()) text += a->getName();
    else if (numeral* n = e->asNumeral()) text += n->getName();
    else if (hyphenList* h = e->asHyphenList()) text += h->getName();
    else if (promptedExpr* p = e->asPromptedExpr()) {
      if (literal* keyword = p->getKeyword()->asLiteral()) text += keyword->getName();
      valid = false;
    } else {
      valid = false;  // an alternative or a paraAtLeast1 has no name
    }
  }
  size_t length = text.size() < sizeof joined - 1 ? text.size() : sizeof joined - 1;
  memcpy(joined, text.data(), length);
  joined[length] = 0;
  return joined;
}

// PARAM=joined; PARAM=name; joined; name; PARAM.
void CMI_ArgNameVisitor::visit(hyphenList& node) {
  lowerParam();
  const char* all = joinedName(node);
  switch (mode) {
    case 1: putAfterName(all); break;
    case 2: putAfterName(node.getName()); break;
    case 3: put(all); break;
    case 4: put(node.getName()); break;
    case 5: *writePoint = 0; produced = true; break;
  }
}

// PARAM=param; PARAM=e for each element e named in lower case; param; each
// such e alone; PARAM.
void CMI_ArgNameVisitor::visit(alternative& node) {
  lowerParam();
  std::vector<std::string> names;
  for (param_arg* e = node.getHead(); e; e = e->getNext()) {
    std::string name;
    if (alphanumeric* a = e->asAlphanumeric()) name = a->getName();
    else if (hyphenList* h = e->asHyphenList()) name = joinedName(*h);
    else continue;
    if (name[0] >= 'a' && name[0] <= 'z') names.push_back(name);
  }
  int n = (int)names.size();
  std::string lower = lowerCopy;
  if (mode == 1) putAfterName(lower.c_str());
  else if (mode <= 1 + n) putAfterName(names[mode - 2].c_str());
  else if (mode == 2 + n) put(lower.c_str());
  else if (mode <= 2 + 2 * n) put(names[mode - 3 - n].c_str());
  else if (mode == 3 + 2 * n) {
    *writePoint = 0;
    produced = true;
  }
}

// No candidates are defined for these arguments: such a parameter finds no
// help text.
void CMI_ArgNameVisitor::visit(numeral&) {}
void CMI_ArgNameVisitor::visit(paraAtLeast1&) {}
void CMI_ArgNameVisitor::visit(promptedExpr&) {}

// Only a parameter and its argument are asked for names.
void CMI_ArgNameVisitor::visit(command_expression& node) { APDI_REQUIRE(node.asParamArg()); }
void CMI_ArgNameVisitor::visit(atLeastOne_exp& node) { APDI_REQUIRE(node.asParamArg()); }
void CMI_ArgNameVisitor::visit(sequence_exp& node) { APDI_REQUIRE(node.asParamArg()); }
void CMI_ArgNameVisitor::visit(alternation_exp& node) { APDI_REQUIRE(node.asParamArg()); }
