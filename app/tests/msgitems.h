// The user items of the frame's message window as lines of text, for the
// tests of the parts that add them: "Message <icon kind> <name>: <text> /
// <cause>", then " (#<channel> <file> <line>)" when one of those is set.
#pragma once

#include <string>
#include <vector>

#include "msgwin.h"

inline std::vector<std::string> MessageItems() {
  std::vector<std::string> lines;
  if (!MessageWindow) return lines;
  for (TMsgItem* i = MessageWindow->Head(); i; i = i->next) {
    TMsgItemUser* user = dynamic_cast<TMsgItemUser*>(i);
    if (!user) continue;
    std::string line = "Message " + std::to_string(user->iconKind) + " " + (user->name ? user->name : "") + ": " +
                       user->text + " / " + user->cause;
    if (user->channel || user->sourceFile || user->sourceLine)
      line += " (#" + std::to_string(user->channel) + " " + (user->sourceFile ? user->sourceFile : "") + " " +
              std::to_string(user->sourceLine) + ")";
    lines.push_back(line);
  }
  return lines;
}

// The lines that begin with the text.
inline std::vector<std::string> MessageItemsStarting(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : MessageItems())
    if (line.compare(0, text.size(), text) == 0) out.push_back(line);
  return out;
}
