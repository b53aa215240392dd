// The kind-name visitor.
#include "m3lVisitor.h"
#include "precondition.h"

// Names a node's class by having the node accept one shared visitor, whose matching visit stores
// the name that typeName returns.
rttiVis* rttiVis::instance() {
  static rttiVis* only = new rttiVis();
  return only;
}

const char* rttiVis::typeName(parseTreeNode& node) {
  name = nullptr;
  if (command_expression* cmd = node.asCommandExpression()) {
    command_expression& cmdExp = *cmd;
    APDI_REQUIRE(cmdExp.getStatus() == command_expression::success ||
                 cmdExp.getStatus() == command_expression::uninitialized);
    // accept requires a loaded command.
    if (cmdExp.getStatus() == command_expression::success) cmdExp.accept(*this);
    else visit(cmdExp);
  } else {
    node.accept(*this);
  }
  return name;
}
