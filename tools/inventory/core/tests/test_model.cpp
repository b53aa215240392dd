// The record model on the SQLite data source: the meta tables read (rows
// numbered beyond the tables left out, the operator's own columns), the
// queries of child view programs with their joins, conditions and errors,
// the older outer-join form through a source that refuses "right join",
// the rows read, the pattern texts, the next search number, and rounds
// that leave no statement, handle or block behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbsetup.h"
#include "ivbuffers.h"
#include "ivdbtest.h"
#include "ivmodel.h"
#include "ivops.h"
#include "ivmodelfixture.h"
#include "pxtest_handles.h"

namespace {

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

// A source that refuses statements holding "right join", as older
// databases do, and keeps every text it was given.
class TRefusingDb : public ISqlDb {
 public:
  // Only borrows the real source: no reference is taken on it, so it must outlive this wrapper.
  explicit TRefusingDb(ISqlDb* real) : m_real(real) {}
  HRESULT __stdcall QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts never delete anything, because the object lives on the test's stack. Starting from
  // 1, m_refs shows afterwards whether the code under test gave back every reference it took.
  ULONG __stdcall AddRef() override { return ++m_refs; }
  ULONG __stdcall Release() override { return --m_refs; }
  long __stdcall ExecuteDirect(const char* sql) override { return m_real->ExecuteDirect(sql); }
  long __stdcall Prepare(const char* sql, ISqlStmt** stmt) override {
    // Recorded before the refusal below, so a refused text is kept as well as an accepted one.
    // Texts going through ExecuteDirect or PrepareBound are passed on unrecorded.
    texts.push_back(sql);
    // The match is case-sensitive, so the refusal depends on the model writing the words in lower
    // case.
    if (strstr(sql, "right join")) {
      *stmt = nullptr;
      // Leaves an error text pending along with the failure code, so that the caller sees both
      // signs of a refused statement.
      SetErrorText("syntax error near \"right join\"");
      return kOdbcPrepareFailed;
    }
    return m_real->Prepare(sql, stmt);
  }
  long __stdcall PrepareBound(const char* sql, const char* p, const char* c, ISqlStmt** stmt) override {
    return m_real->PrepareBound(sql, p, c, stmt);
  }
  std::vector<std::string> texts;
  ULONG m_refs = 1;

 private:
  ISqlDb* m_real;
};

typedef ivmodelfix::ModelDbTest ModelTest;

// Either a semicolon or a comma ends a value, and a data source name may hold spaces. A key must
// match as a whole: "XUID=no" is not taken for UID. A missing user becomes "unknown", while a
// missing DSN stays empty, and a null string is treated like one with neither.
TEST(ModelIdentity, ConnectString) {
  struct Case {
    const char* connect;
    const char* dsn;
    const char* user;
  } cases[] = {{"DSN=Access HVX;UID=ops;PWD=x", "Access HVX", "ops"},
               {"DSN=Inv,UID=admin", "Inv", "admin"},
               {"DRIVER=SQLite3;Database=x.db", "", "unknown"},
               {"XUID=no;DSN=A", "A", "unknown"},
               {nullptr, "", "unknown"}};
  for (const Case& c : cases) {
    std::string dsn, user;
    ParseConnectIdentity(c.connect, &dsn, &user);
    EXPECT_EQ(c.dsn, dsn) << (c.connect ? c.connect : "(null)");
    EXPECT_EQ(c.user, user) << (c.connect ? c.connect : "(null)");
  }
}

TEST_F(ModelTest, LoadsTheMetaTables) {
  // Rows numbered beyond the model's tables are left out, never indexed.
  Exec("insert into HvxViews (zViewNo,zLabel) values (400,'Far')");
  // These rows have to be in place before Load, which is what reads the meta tables into the
  // model.
  Exec("insert into HvxChViews (zChViewNo,zLabel) values (300,'Far')");
  Exec("insert into HvxAttribs (zAttribNo,zLabel) values (1000,'zFar')");
  Exec("insert into HvxTables (zTableNo,zLabel) values (65535,'Far')");
  // Only the number and label are given, so type, size and width are NULL and the load has to
  // supply its defaults, checked below as 0, 16 and 16.
  Exec("insert into HvxAttribs (zAttribNo,zLabel) values (107,'zBare')");
  ASSERT_EQ(0, Load()) << PendingMessage();
  EXPECT_EQ(db, model.db);
  EXPECT_EQ("tester", model.userId);
  ASSERT_NE(nullptr, model.GetTable(21));
  EXPECT_STREQ("Boards", model.GetTableName(21));
  EXPECT_EQ(20, model.GetTable(21)->parent);
  EXPECT_EQ((std::vector<uint16_t>{100, 101, 102}), model.GetTable(21)->primary);
  EXPECT_EQ((std::vector<uint16_t>{103, 104}), model.GetTable(21)->update);
  const TAttributeEntry* type = model.GetAttribute(103);
  ASSERT_NE(nullptr, type);
  EXPECT_EQ("zBoardType", type->column);
  EXPECT_EQ("Board type", type->name);
  EXPECT_EQ("Type", type->abbreviation);
  EXPECT_EQ("0;1;2", type->extra);
  EXPECT_EQ(15, type->size);
  EXPECT_EQ(17, model.GetAttributeType(104));
  const TAttributeEntry* bare = model.GetAttribute(107);
  ASSERT_NE(nullptr, bare);
  EXPECT_EQ(0, bare->type) << "NULL type";
  EXPECT_EQ(16, bare->size) << "NULL size";
  EXPECT_EQ(16, bare->width) << "NULL width";
  // Sort lists are signed, unlike the column lists, so that an entry can carry a direction besides
  // the attribute number.
  EXPECT_EQ((std::vector<int16_t>{-102}), model.GetView(3)->sort);
  // The list holds pairs of attribute and width: 101 with 0, then 105 with 20. A width of 0 leaves
  // the choice to the list, which is why the list test sees 4 for attribute 101 but 20 for 105.
  EXPECT_EQ((std::vector<uint16_t>{101, 0, 105, 20}), model.GetView(2)->columns);
  EXPECT_EQ("Board %s %s", model.GetChildView(3)->briefPattern);
  EXPECT_EQ((std::vector<uint16_t>{102, 103}), model.GetChildView(3)->briefAttributes);
  EXPECT_EQ(4, model.GetChildView(3)->icon);
  // Each getter must check its bounds by itself: the same four numbers go to all three, including
  // a negative one.
  for (int n : {300, 400, 1000, -1}) {
    EXPECT_EQ(nullptr, model.GetView(n)) << n;
    EXPECT_EQ(nullptr, model.GetChildView(n)) << n;
    EXPECT_EQ(nullptr, model.GetTable(n)) << n;
  }
  EXPECT_EQ(nullptr, model.GetAttribute(1000));
  // A number without a table gives a null name, not an empty string, so callers have to test it
  // before use.
  EXPECT_EQ(nullptr, model.GetTableName(299));
  // The walk over the children starts with 0 and goes on from the number returned last: below view
  // 2 it runs 3, 4 and then 0 for the end. View 3 has no children, so its first call already gives
  // 0.
  EXPECT_EQ(3, model.NextChildView(2, 0));
  EXPECT_EQ(4, model.NextChildView(2, 3));
  EXPECT_EQ(0, model.NextChildView(2, 4));
  EXPECT_EQ(0, model.NextChildView(3, 0));
  // The second argument counts the tables of the child view's program from 0, the main table
  // first. For child view 3 that is 21 (Boards), then 20 (Magazines), and -1 past the end. Here -1
  // is the end mark, not 0 as in NextChildView.
  EXPECT_EQ(21, model.QueryTable(3, 0));
  EXPECT_EQ(20, model.QueryTable(3, 1));
  EXPECT_EQ(-1, model.QueryTable(3, 2));
  EXPECT_EQ(22, model.QueryTable(4, 2));
  EXPECT_TRUE(model.TableHasAttribute(21, 105));
  EXPECT_FALSE(model.TableHasAttribute(21, 106));
  EXPECT_TRUE(model.IsPrimaryAttribute(21, 102));
  EXPECT_FALSE(model.IsPrimaryAttribute(21, 103));
  // Same kind of walk as NextChildView: 0 starts it and 0 ends it, here 1, 2, 0.
  EXPECT_EQ(1, model.NextSearchableView(0));
  EXPECT_EQ(2, model.NextSearchableView(1));
  EXPECT_EQ(0, model.NextSearchableView(2));
}

TEST_F(ModelTest, OperatorsOwnColumnsReplaceTheViews) {
  ISqlStmt* stmt = nullptr;
  // The type string has one entry for each question mark, in the same order. The last text is null
  // because an insert returns no columns to bind.
  ASSERT_EQ(0, db->PrepareBound("insert into HvxUsViews (zUserId,zViewNo,zSort,zProj) values (?,?,?,?)",
                                "A#31;N2;I2#62;N2#254", nullptr, &stmt));
  uint16_t view = 2;
  int16_t sort[] = {-101};
  uint16_t columns[] = {105, 30};
  stmt->SetParam(0, "tester", 6);
  stmt->SetParam(1, &view, 2);
  stmt->SetParam(2, sort, sizeof sort);
  stmt->SetParam(3, columns, sizeof columns);
  ASSERT_EQ(0, stmt->Execute()) << PendingMessage();
  // Only the user and the view are set anew, and the two lists are left as they were for the first
  // row. If the load took this row by mistake, view 3 would sort by -101 instead of -102.
  view = 3;
  stmt->SetParam(0, "other", 5);
  stmt->SetParam(1, &view, 2);
  ASSERT_EQ(0, stmt->Execute());
  stmt->Free();
  ASSERT_EQ(0, Load()) << PendingMessage();
  // The row is matched by the model's user, "tester", and replaces both the sort list and the
  // columns of view 2.
  EXPECT_EQ((std::vector<int16_t>{-101}), model.GetView(2)->sort);
  EXPECT_EQ((std::vector<uint16_t>{105, 30}), model.GetView(2)->columns);
  EXPECT_EQ((std::vector<int16_t>{-102}), model.GetView(3)->sort) << "another operator's row";
}

// Dropping a single meta table is enough to fail the load, and the model must then hold nothing at
// all, not even the tables that could still be read.
TEST_F(ModelTest, FailedLoadLeavesTheModelEmpty) {
  Exec("drop table HvxChViews");
  // The zero is the first argument, so this asks for a negative result.
  EXPECT_GT(0, Load());
  EXPECT_EQ(nullptr, model.db) << "the reference is given back";
  EXPECT_EQ(nullptr, model.GetTable(21));
  EXPECT_EQ(nullptr, model.GetView(2));
  EXPECT_NE(std::string(), PendingMessage());
}

TEST_F(ModelTest, QueriesReadTheChildRows) {
  ASSERT_EQ(0, Load()) << PendingMessage();
  TRecord parent;
  // The parent record supplies the values for the question marks: attribute 100 of the record goes
  // into "zNodeId=?".
  Parent(&parent, {{100, "NODE1"}});
  TQuery query;
  ASSERT_EQ(0, BuildQuery(&model, Program(2).data(), Program(2).size(), parent.Data(), nullptr, &query))
      << PendingMessage();
  EXPECT_EQ("select zNodeId,zMagNo,zInstalled from Magazines where zNodeId=?", query.sql);
  TRecord row;
  ASSERT_EQ(0, ReadRow(query.stmt, kKindRow, 2, query.selected, &row));
  uint16_t kind = 0, view = 0;
  ASSERT_TRUE(RecordHeader(row.Data(), &kind, &view));
  EXPECT_EQ(kKindRow, kind);
  EXPECT_EQ(2, view);
  ASSERT_NE(nullptr, row.Find(101));
  // Only the first byte of the value is compared, which is enough for the small magazine numbers
  // used here.
  EXPECT_EQ(1, *row.Find(101)->Value());
  EXPECT_NE(nullptr, row.Find(105));
  // Reads into the record that still holds the first row. That row had attribute 105, so finding
  // none below also proves that nothing of the old row stays behind.
  ASSERT_EQ(0, ReadRow(query.stmt, kKindRow, 2, query.selected, &row));
  EXPECT_EQ(2, *row.Find(101)->Value());
  EXPECT_EQ(nullptr, row.Find(105)) << "a NULL column is left out";
  // The end of the rows has a result code of its own, so a caller can tell it from a failure.
  EXPECT_EQ(kIvNoMoreData, ReadRow(query.stmt, kKindRow, 2, query.selected, &row));

  // Two tables: a column both have carries the first one's name.
  TRecord magazine;
  Parent(&magazine, {{100, "NODE1"}, {101, "1"}});
  ASSERT_EQ(0, BuildQuery(&model, Program(3).data(), Program(3).size(), magazine.Data(), nullptr, &query))
      << PendingMessage();
  // Only names found in both tables get a prefix: zNodeId and zMagNo are written with Boards,
  // while zBoardNo and zBoardType stay bare.
  EXPECT_EQ(
      "select Boards.zNodeId,Boards.zMagNo,zBoardNo,zBoardType from Boards right join Magazines on "
      "Magazines.zNodeId=Boards.zNodeId and Magazines.zMagNo=Boards.zMagNo where Boards.zNodeId=? and "
      "Boards.zMagNo=?",
      query.sql);
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), Rows(&query, 3, 102));

  // A saved search's condition narrows the rows.
  ASSERT_EQ(0, BuildQuery(&model, Program(3).data(), Program(3).size(), magazine.Data(), "I[(103;6;LI%)]", &query))
      << PendingMessage();
  EXPECT_NE(std::string::npos, query.sql.find("and zBoardType like ?")) << query.sql;
  EXPECT_EQ((std::vector<std::string>{"LIC"}), Rows(&query, 3, 103));
  // An empty value tests for NULL; an odd operator for not NULL.
  ASSERT_EQ(0, BuildQuery(&model, Program(3).data(), Program(3).size(), magazine.Data(), "[(104;1;)]", &query));
  EXPECT_NE(std::string::npos, query.sql.find("and zPorts is not null")) << query.sql;
  EXPECT_EQ((std::vector<std::string>{"1"}), Rows(&query, 3, 102));
  // Without a parent value a program condition tests for NULL.
  ASSERT_EQ(0, BuildQuery(&model, Program(2).data(), Program(2).size(), nullptr, nullptr, &query));
  EXPECT_EQ("select zNodeId,zMagNo,zInstalled from Magazines where zNodeId is null", query.sql);
  // The query is valid but finds nothing, because the magazines read here all name their node.
  EXPECT_TRUE(Rows(&query, 2, 101).empty());
}

// The programs are lists of numbers cut into sections by negative ones: -1 heads the selected
// attributes, -2 a table, -3 a condition. The first -2 takes the main table alone; a later one
// takes the new table, the table it is joined to and the join attributes, as in "-2, 21, 20, 999".
// Each case breaks one of these rules and has to be told apart by its own result.
TEST_F(ModelTest, QueryErrors) {
  ASSERT_EQ(0, Load()) << PendingMessage();
  struct Case {
    std::vector<int16_t> program;
    const char* condition;
    long result;
  } cases[] = {
      {{1, -2, 20}, nullptr, -2001},
      {{1, -1, 100, -2, 20, 21}, nullptr, -2010},
      {{1, -1, 100, -2}, nullptr, -2010},
      {{1, -1, 100, -2, 250}, nullptr, -2011},
      {{1, -1, 100, -2, 20, -2, 251, 20, 100}, nullptr, -2012},
      {{3, -1, 100, -2, 20}, nullptr, -2005},
      {{1, -1, 999, -2, 20}, nullptr, -2015},
      {{1, -1, 106, -2, 20}, nullptr, -2020},
      {{1, -1, 100, -2, 20, -2, 21, 20, 999}, nullptr, -2025},
      {{1, -1, 100, -2, 20, -3, 999, 0}, nullptr, -2062},
      {{1, -1, 100, -2, 20}, "[(999;0;x)]", -2013},
      {{1, -1, 100, -2, 20}, "[(101;0;x)]", -2014},
      {{1, -1, 100, -2, 20}, "[(106;0;x)]", kQuerySkipped},
  };
  for (const Case& c : cases) {
    // Clears the text of the case before, so that the message compared below can only come from
    // this one.
    SetErrorText(nullptr);
    TQuery query;
    EXPECT_EQ(c.result, BuildQuery(&model, c.program.data(), c.program.size(), nullptr, c.condition, &query))
        << c.result;
    // A failed build must not hand out a statement, whichever section it failed in.
    EXPECT_EQ(nullptr, query.stmt) << c.result;
    // A skipped query is no error and brings no message: attribute 106 exists, but the table of
    // this query lacks it. An unknown attribute such as 999 is an error.
    if (c.result != kQuerySkipped) {
      // The message carries the result without its sign, for example 2001 for -2001.
      EXPECT_EQ("[Logic] Internal query error (" + std::to_string(-c.result) + ")", PendingMessage()) << c.result;
    }
  }
  // A program condition on an attribute no table of the query has is left out.
  std::vector<int16_t> program = {1, -1, 101, -2, 20, -3, 106, 0};
  TQuery query;
  // The same attribute 106 makes a saved search skip the whole query, but in the program's own
  // condition it only loses that condition. As it was the only one, the text ends without a
  // "where".
  ASSERT_EQ(0, BuildQuery(&model, program.data(), program.size(), nullptr, nullptr, &query)) << PendingMessage();
  EXPECT_EQ("select zMagNo from Magazines", query.sql);
}

TEST_F(ModelTest, RefusedRightJoinTakesTheOlderForm) {
  ASSERT_EQ(0, Load()) << PendingMessage();
  TRefusingDb refusing(db);
  // Set without taking a reference, so the real source has to be put back before the wrapper goes
  // out of scope and before the model is cleared.
  model.db = &refusing;
  TRecord magazine;
  Parent(&magazine, {{100, "NODE1"}, {101, "1"}});
  TQuery query;
  // SQLite knows no "*=": the access layer's failure comes back.
  EXPECT_EQ(kOdbcPrepareFailed,
            BuildQuery(&model, Program(3).data(), Program(3).size(), magazine.Data(), nullptr, &query));
  // Two texts mean that the "right join" form was tried first and the older form only after its
  // refusal.
  ASSERT_EQ(2u, refusing.texts.size());
  EXPECT_EQ(
      "select Boards.zNodeId,Boards.zMagNo,zBoardNo,zBoardType from Boards,Magazines where "
      "Boards.zNodeId*=Magazines.zNodeId and Boards.zMagNo*=Magazines.zMagNo and Boards.zNodeId=? and "
      "Boards.zMagNo=?",
      refusing.texts[1]);
  // Both attempts failed, so no statement may remain in the query.
  EXPECT_EQ(nullptr, query.stmt);

  // Three tables: the first join in parentheses. A bound value of another
  // table than the main one cannot go into the older form.
  refusing.texts.clear();
  TRecord rack;
  Parent(&rack, {{106, "R1"}});
  // The condition is on zRackName of Racks, while the main table is Boards. The build therefore
  // stops after the first refusal with a result of its own, and the source sees one text only.
  EXPECT_EQ(kRightJoinRefused, BuildQuery(&model, Program(4).data(), Program(4).size(), rack.Data(), nullptr, &query));
  ASSERT_EQ(1u, refusing.texts.size());
  EXPECT_EQ(
      "select zBoardNo from (Boards right join Magazines on Magazines.zNodeId=Boards.zNodeId) right join Racks on "
      "Racks.zNodeId=Magazines.zNodeId where zRackName=?",
      refusing.texts[0]);
  EXPECT_EQ(
      "Your database system do not support the\n\"right join\" query used!\n\nTry to remove attributes that are not "
      "defined\nin table 'Boards'",
      std::string(PendingMessage()));
  // From here on the model uses the real source again. The count checked next is back at 1 only if
  // the failed builds kept no reference to the wrapper.
  model.db = db;
  EXPECT_EQ(1u, refusing.m_refs);

  // The real source runs the three-table form.
  ASSERT_EQ(0, BuildQuery(&model, Program(4).data(), Program(4).size(), rack.Data(), nullptr, &query))
      << PendingMessage();
  EXPECT_TRUE(Rows(&query, 4, 102).empty()) << "no racks";
}

TEST_F(ModelTest, PatternTexts) {
  ASSERT_EQ(0, Load()) << PendingMessage();
  TRecord record;
  std::string longText(200, 'x'), mid(140, 'm');
  Parent(&record, {{102, "7"}, {103, "LIC"}, {10, mid.c_str()}});
  record.Append(11, longText.data(), longText.size());
  // The cases cover each way a place can go wrong. A place without an attribute becomes empty, an
  // attribute missing from the record becomes "?", and a value of 200 characters is dropped whole,
  // not cut. Two values of 140 are cut at the limit of the whole text: 140 + 10 = 150. A lone
  // percent sign at the end is copied as it stands.
  struct Case {
    const char* pattern;
    std::vector<uint16_t> attributes;
    std::string text;
  } cases[] = {
      {"Board %s %s", {102, 103}, "Board 7 LIC"},
      {"Board %s of %s", {102}, "Board 7 of "},
      {"Port %s", {104}, "Port ?"},
      {"Long %s.", {11}, "Long ."},
      {"%s%s", {10, 10}, mid + mid.substr(0, 10)},
      {"no places", {}, "no places"},
      {"", {102}, ""},
      {"100%", {}, "100%"},
  };
  for (const Case& c : cases) {
    std::string text;
    FormatPattern(&model, record.Data(), c.pattern, c.attributes, &text);
    EXPECT_EQ(c.text, text) << c.pattern;
    EXPECT_LE(text.size(), kPatternTextSize) << c.pattern;
  }
  std::string text;
  // The pattern's own 160 characters already pass the limit, so the text is full before the place
  // for attribute 102 is reached.
  FormatPattern(&model, record.Data(), (std::string(160, 'p') + "%s").c_str(), {102}, &text);
  EXPECT_EQ(std::string(150, 'p'), text) << "a long pattern stops at 150";
}

TEST_F(ModelTest, NextSearchNumberFillsTheFirstGap) {
  ASSERT_EQ(0, Load()) << PendingMessage();
  uint16_t number = 0;
  ASSERT_EQ(0, NextSearchNumber(&model, &number)) << PendingMessage();
  EXPECT_EQ(1, number) << "none saved";
  // Saved out of order on purpose: the tester has 4, 1 and 2, and number 3 belongs to another
  // operator. The answer 3 shows that the numbers are counted per operator and that the gap is
  // found whatever the order of the rows.
  Exec("insert into HvxSearches (zUserId,zSearchNo,zSeName) values ('tester',4,'d')");
  Exec("insert into HvxSearches (zUserId,zSearchNo,zSeName) values ('tester',1,'a')");
  Exec("insert into HvxSearches (zUserId,zSearchNo,zSeName) values ('other',3,'c')");
  Exec("insert into HvxSearches (zUserId,zSearchNo,zSeName) values ('tester',2,'b')");
  ASSERT_EQ(0, NextSearchNumber(&model, &number)) << PendingMessage();
  EXPECT_EQ(3, number);
}

TEST_F(ModelTest, RoundsLeaveNothingBehind) {
  ASSERT_EQ(0, Load()) << PendingMessage();
  // One load and clear come before the counts are taken, so that anything set up once on first use
  // is not mistaken for a leak.
  ClearModel(&model);
  int handles = OpenHandleCount();
  long blocks = LiveBlockCount();
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(0, Load()) << PendingMessage();
    TRecord magazine;
    Parent(&magazine, {{100, "NODE1"}, {101, "1"}});
    TQuery query;
    ASSERT_EQ(0, BuildQuery(&model, Program(3).data(), Program(3).size(), magazine.Data(), nullptr, &query));
    EXPECT_EQ(2u, Rows(&query, 3, 102).size());
    // Freed by hand, as the live objects are counted at the end of the round, before the
    // destructors run.
    query.Free();
    magazine.Free();
    ClearModel(&model);
    EXPECT_EQ(1, OdbcLiveObjects()) << "only the test's connection";
  }
  // Compared after five rounds, so even one handle or block kept per round would show as a
  // difference.
  EXPECT_EQ(handles, OpenHandleCount());
  EXPECT_EQ(blocks, LiveBlockCount());
}

}  // namespace
