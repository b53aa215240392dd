// Lookups, building, texts, the tree iterator and the dump.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "xml4.h"
#include "xml4_helpers.h"

using namespace XML4;

// ===== Texts =====

TEST(Texts, DecodeEntitiesTable) {
  // The "&amp;" pass comes first, so "&amp;lt;" turns into "&lt;" and a later pass makes that "<".
  // "&amp;amp;amp;" shrinks within the one pass, first to "&amp;amp;", then "&amp;", then "&".
  // Numeric references and "&apos;" stay as written.
  struct Row {
    const char* text;
    const char* decoded;
  } rows[] = {
      {"&amp;lt;", "<"},                   // the passes run in order over the whole text
      {"&apos;", "&apos;"},
      {"&#65;&#x41;", "&#65;&#x41;"},
      {"&lt;&gt;&quot;&amp;", "<>\"&"},
      {"&amp;amp;amp;", "&"},               // each pass searches again from the start
      {"&amp;quot;", "\""},
      {"&lt;amp;", "<amp;"},                // "&amp;" ran before "&lt;" was decoded
      {"&&amp;lt;;", "&<;"},
      {"&am&amp;p;", "&am&p;"},
      {"a & b &amp c;", "a & b &amp c;"},
      {"", ""},
      {"plain", "plain"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.decoded, DecodeEntities(row.text)) << "text: " << row.text;
}

TEST(Texts, DecodeEntitiesOnALongText) {
  std::string text;
  // Each 12-character group needs two "&amp;" replacements and one "&lt;" replacement to become
  // "<", so 240,000 characters shrink to 20,000 through 60,000 replacements.
  for (int i = 0; i < 20000; ++i) text += "&amp;amp;lt;";
  EXPECT_EQ(std::string(20000, '<'), DecodeEntities(text));
}

TEST(Texts, EscapeText) {
  EXPECT_EQ("a&quot;b&amp;c&lt;d&gt;e'", EscapeText("a\"b&c<d>e'"));
  EXPECT_EQ("", EscapeText(""));
  // Text that is already escaped is escaped again. DecodeEntities turns this result into "<", not
  // back into "&lt;", so it does not exactly undo EscapeText.
  EXPECT_EQ("&amp;lt;", EscapeText("&lt;"));
}

TEST(Texts, Trimming) {
  EXPECT_EQ("x y", TrimText(" \t\n\v\f\r x y \r\n"));
  EXPECT_EQ("", TrimText(" \t "));
  EXPECT_EQ("", TrimText(""));
  // The second argument is a set of characters, not a prefix: x and y are removed from both ends
  // in whatever order they stand.
  EXPECT_EQ("ab", TrimChars("xyabyx", "xy"));
  EXPECT_EQ("", TrimChars("xx", "x"));
  EXPECT_EQ(" a ", TrimChars(" a ", "x"));
}

TEST(Texts, PathParts) {
  struct Row {
    const char* path;
    std::vector<std::string> parts;
  } rows[] = {
      {"", {}},
      {".", {}},
      {"...", {}},
      {"a", {"a"}},
      {"a.b", {"a", "b"}},
      {"..a...b..", {"a", "b"}},
      {"Orvel.Prompts.Target", {"Orvel", "Prompts", "Target"}},
  };
  for (const Row& row : rows) {
    // Empty parts between, before or after dots are not counted, so "..a...b.." has two.
    ASSERT_EQ((int)row.parts.size(), CountPathParts(row.path)) << "path: " << row.path;
    for (size_t i = 0; i < row.parts.size(); ++i)
      EXPECT_EQ(row.parts[i], GetPathPart(row.path, (int)i)) << "path: " << row.path << " part " << i;
    // An index just past the end or below zero gives an empty text rather than an error.
    EXPECT_EQ("", GetPathPart(row.path, (int)row.parts.size())) << "path: " << row.path;
    EXPECT_EQ("", GetPathPart(row.path, -1)) << "path: " << row.path;
  }
}

// ===== Lookups =====

TEST(Lookups, FindElementTable) {
  TParsed parsed = ParseText(
      "<r><a k='1'><b>one</b><B>two</B><c><d>deep</d></c></a><a k='2'/><e/></r>");
  ASSERT_TRUE(parsed.ok);
  Element* root = parsed.Root();
  Element* a = root->GetFirstChild();
  struct Row {
    const char* path;
    // The first path part is matched against this element and its following siblings, and later
    // parts among children. So "b" is found from a's first child, while "a" from the root is not.
    Element* start;
    const char* value;  // ReadSettingValue
    bool found;
  } rows[] = {
      {"r.a.b", nullptr, "one", true},
      {"R.A.B", nullptr, "one", true},
      {"..r...a.b.", nullptr, "one", true},
      {"r.a.c.d", nullptr, "deep", true},
      {"r.e", nullptr, "", true},            // found, no content
      {"r.x", nullptr, "", false},
      {"r.a.b.x", nullptr, "", false},       // b has no children
      {"a", nullptr, "", false},             // the root is r
      {"b", a->GetFirstChild(), "one", true},
      {"c.d", a->GetFirstChild(), "deep", true},
      {"e", a, "", true},                    // among a's following siblings
  };
  for (const Row& row : rows) {
    Element* found = root->FindElement(row.path, row.start);
    EXPECT_EQ(row.found, found != nullptr) << "path: " << row.path;
    // The value is empty both for r.e, which exists, and for r.x, which doesn't; only FindElement
    // tells them apart.
    EXPECT_EQ(row.value, root->ReadSettingValue(row.path, row.start)) << "path: " << row.path;
  }
  // A path without parts, empty or just dots, gives the start element itself.
  EXPECT_EQ(root, root->FindElement(""));
  EXPECT_EQ(a, root->FindElement("..", a));
  EXPECT_EQ("1", root->ReadAttribute("r.a", "K"));
  EXPECT_EQ("", root->ReadAttribute("r.a", "missing"));
  EXPECT_EQ("", root->ReadAttribute("r.x", "k"));
  // The start element is itself a candidate, and the search goes forward among siblings, never up
  // to the parent.
  EXPECT_EQ(a->GetNextSibling(), root->FindSibling(a->GetNextSibling(), "A"));
  EXPECT_EQ(nullptr, root->FindSibling(a, "r"));
  EXPECT_EQ(root, root->FindSibling(nullptr, "R"));
}

TEST(Lookups, FirstAttributeOfTheNameWins) {
  TParsed parsed = ParseText("<a x='1' X='2'/>");
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ("1", parsed.Root()->ReadAttribute("a", "x"));
}

TEST(Lookups, ReadArray) {
  TParsed parsed = ParseText(
      "<r>"
      "<list type='array'><item>one</item><item>t&amp;wo<!--c--></item>"
      "<group><item>three</item><x><ITEM>four</ITEM></x></group><item/><other>no</other></list>"
      "<plain><item>p</item></plain>"
      "<empty type='array'/>"
      "<wrong type='list'><item>w</item></wrong>"
      "</r>");
  ASSERT_TRUE(parsed.ok);
  // The stale entry shows that ReadArray clears the list before filling it.
  std::vector<std::string> list{"stale"};
  parsed.Root()->ReadArray("r.list", list);
  // Each content of an item is an entry of its own, so the comment follows "t&wo" separately.
  // Items are collected at any depth below the list, and the empty one adds nothing.
  EXPECT_EQ((std::vector<std::string>{"one", "t&wo", "<!--c-->", "three", "four"}), list);
  // In turn: no type attribute, no items, a type other than array, and no such element.
  for (const char* path : {"r.plain", "r.empty", "r.wrong", "r.missing"}) {
    list.assign(1, "stale");
    parsed.Root()->ReadArray(path, list);
    EXPECT_TRUE(list.empty()) << path;
  }
}

// ===== Building =====

TEST(Building, OperationsAppendInOrder) {
  Element root(" r ");
  EXPECT_EQ("r", root.GetName());
  Element* a = root.NewChildElement(" a\t");
  Element* b = root.NewChildElement("b");
  root.AddChild(new Element("c"));
  // The new sibling goes to the end of the chain, after c, not directly after a.
  Element* d = a->NewSiblingElement("d");
  root.AddAttribute(" n ", " v ");
  root.AddContent("  text  ");
  // Names, attribute values and texts lose their outer spaces, but a comment keeps them inside its
  // marks.
  root.AddComment("  note ");
  a->AddContent("&lt;");
  EXPECT_EQ("r @n=v 'text' '<!--  note -->' (a '&lt;', b, c, d)", Render(&root));
  EXPECT_EQ(d, b->GetNextSibling()->GetNextSibling());
  // Render above shows the raw "&lt;"; reading the value decodes it.
  EXPECT_EQ("<", root.ReadSettingValue("a", root.GetFirstChild()));
  EXPECT_EQ("v", root.ReadAttribute("r", "N"));
}

// ===== Tree iterator =====

TEST(TreeIterator, OrderAndDepth) {
  TParsed parsed = ParseText("<r><a><b/><c><x/></c></a><d><e/></d></r>");
  ASSERT_TRUE(parsed.ok);
  // Joins each name with its depth. Current already gives the start element, so Next is called
  // only after it has been used.
  auto walk = [](Element* start) {
    std::string out;
    XmlTreeIterator it(start);
    for (Element* element = it.Current(); element; element = it.Next())
      out += element->GetName() + std::to_string(it.Depth()) + " ";
    return out;
  };
  EXPECT_EQ("r0 a1 b2 c2 x3 d1 e2 ", walk(parsed.Root()));
  // From a child: its subtree, then its following siblings at depth 0.
  EXPECT_EQ("a0 b1 c1 x2 d0 e1 ", walk(parsed.Root()->GetFirstChild()));
  Element* d = parsed.Root()->GetFirstChild()->GetNextSibling();
  EXPECT_EQ("d0 e1 ", walk(d));
  EXPECT_EQ("", walk(nullptr));
  XmlTreeIterator it(d->GetFirstChild());
  // Starting at e, the walk does not climb to d or beyond, and further calls after the end keep
  // returning null.
  EXPECT_EQ(nullptr, it.Next());
  EXPECT_EQ(nullptr, it.Next());
}

// ===== Dump =====

TEST(Dump, WritesTreeIndentedByDepth) {
  TParsed parsed = ParseText("<a x=\"&lt;1\">t&amp;<b>u</b><!--c--></a>");
  ASSERT_TRUE(parsed.ok);
  std::ostringstream captured;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  DumpTree(parsed.Root());
  // Restored before the comparison, so that a failure message reaches the real output and
  // std::cout doesn't keep a buffer that dies with this test.
  std::cout.rdbuf(old);
  // An element's contents are printed before its children, so the comment precedes b although it
  // follows b in the document. Attribute values and texts appear decoded.
  EXPECT_EQ(
      "Tag Name: a\n"
      "attribute: x='<1'\n"
      "content: 't&'\n"
      "content: '<!--c-->'\n"
      "\tTag Name: b\n"
      "\tcontent: 'u'\n",
      captured.str());
}
