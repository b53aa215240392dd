// Regular expressions of the script commands: Perl syntax, the whole text
// must match. Boost reports refused patterns by exceptions; none leaves
// here.
#pragma once

#include <string>

#include <boost/regex.hpp>

class TPattern {
 public:
  // False when the library refuses the pattern.
  bool Compile(const std::string& pattern) {
    try {
      expression.assign(pattern, boost::regex::perl);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  // 1 when the whole text matches, 0 when not, -1 when the library gives
  // up on it (too complex for its limits).
  int Matches(const std::string& text) const {
    try {
      return boost::regex_match(text, expression) ? 1 : 0;
    } catch (const std::exception&) {
      return -1;
    }
  }

 private:
  boost::regex expression;
};
