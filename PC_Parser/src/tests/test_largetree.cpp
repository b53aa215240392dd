// Large printouts of every test model parse into exactly the trees that
// models/large_trees.tar.xz holds. Those dumps were written by the same
// code (tree_dump.h) with the parser as it was before its speed work, so
// they pin down every node: kind, name or type, text, line and column.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "apdi.h"
#include "pxtest_dir.h"
#include "tree_dump.h"

namespace {

std::string ReadFile(const std::string& path) { return ReadFileBytes(path); }

// The first line where two dumps differ, with its number.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string x, y;
  for (int line = 1;; ++line) {
    bool moreA = (bool)std::getline(a, x), moreB = (bool)std::getline(b, y);
    if (!moreA && !moreB) return "none";
    if (!moreA || !moreB || x != y)
      return "line " + std::to_string(line) + ": expected '" + (moreA ? x : "(end)") +
             "', got '" + (moreB ? y : "(end)") + "'";
  }
}

TEST(LargeTrees, SameAsBefore) {
  for (const char* model : {"table", "columns", "nested", "paramlist"}) {
    std::string expected = ReadFile(std::string("ppm/large_") + model + ".tree");
    ASSERT_FALSE(expected.empty()) << model << ": no dump in bin/ppm";
    Vexa_APDI apdi;
    ASSERT_EQ(0, apdi.loadGrammar((std::string("ppm/") + model + ".ppm").c_str(), 0)) << model;
    std::istringstream in(LargePrintout(model, 1000));
    APDI_ParseResult result;
    APDI_ParsedPrintout parsed;
    ASSERT_EQ(0, apdi.parsePrintout(in, result, parsed)) << model;
    std::string actual = DumpTree(parsed.root());
    EXPECT_TRUE(expected == actual) << model << ": " << FirstDifference(expected, actual);
    // The front end's own tree, parsed twice, is the same.
    std::istringstream again(LargePrintout(model, 1000));
    ASSERT_EQ(0, apdi.parse(again, result));
    std::istringstream third(LargePrintout(model, 1000));
    ASSERT_EQ(0, apdi.parse(third, result));
    EXPECT_TRUE(expected == DumpTree(apdi.parsedPrintout()->root())) << model;
  }
}

}  // namespace
